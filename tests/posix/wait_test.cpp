// The wait on several handles: descriptors that can never become ready.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/posix_internal.h"

namespace {

// The closed write end keeps ends[0] readable for good, so the first wait reports index 0; once
// mark_ended is set, wait_any passes over it and the signalled event at index 1 is reported.
TEST(Wait, AnEndedDescriptorIsNeverReportedAgain)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[1]); // the read end is now at its end: always "readable"
    platform::t_handle event = platform::create_event(false, false);
    platform::t_handle handles[2] = {ends[0], event};

    EXPECT_EQ(platform::wait_any(handles, 2), 0);
    platform::posix::mark_ended(ends[0]);
    platform::set_event(event);
    EXPECT_EQ(platform::wait_any(handles, 2), 1);

    platform::close_event(event);
    ::close(ends[0]);
    // The ended mark is given by number, so it is cleared after the number is closed.
    platform::posix::clear_ended(ends[0]);
}

TEST(Wait, ADescriptorThatIsNotOpenDoesNotFailTheWait)
{
    // The wait below must return 1 at once, so this event starts out ready while ends[0] is a
    // number no longer open.
    platform::t_handle event = platform::create_event(false, true);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    ::close(ends[1]);
    platform::t_handle handles[2] = {ends[0], event};
    EXPECT_EQ(platform::wait_any(handles, 2), 1);
    platform::close_event(event);
}

TEST(Wait, AWaitOnNothingThatCanBecomeReadyFails)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[1]);
    platform::posix::mark_ended(ends[0]);
    // The only descriptor is marked ended and the other slot is invalid_handle, so nothing can
    // become ready and the wait returns -1 instead of blocking.
    platform::t_handle handles[2] = {ends[0], platform::invalid_handle};
    EXPECT_EQ(platform::wait_any(handles, 2), -1);
    ::close(ends[0]);
    platform::posix::clear_ended(ends[0]);
}

TEST(Wait, AnEventCreatedOnTheNumberOfAnEndedDescriptorTakesPart)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[1]);
    platform::posix::mark_ended(ends[0]);
    ::close(ends[0]);
    // The lowest free number is the one just closed.
    platform::t_handle event = platform::create_event(true, true);
    // The number still carries the ended mark, yet the event on it must be waited on.
    ASSERT_EQ(event, ends[0]);
    platform::t_handle handles[1] = {event};
    EXPECT_EQ(platform::wait_any(handles, 1), 0);
    platform::close_event(event);
}

} // namespace
