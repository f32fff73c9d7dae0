// Control events on POSIX: a SIGINT sent to the process runs the newest
// registered handler with the Ctrl+C type, on a thread that is not the
// caller's, and a removed handler is never called again.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace {

std::atomic<int> first_calls{0};
std::atomic<int> second_calls{0};
std::atomic<uint32_t> last_type{99};
std::atomic<std::thread::id> handler_thread{};

bool first_handler(uint32_t type)
{
    last_type = type;
    ++first_calls;
    handler_thread = std::this_thread::get_id();
    return true;
}

bool second_handler(uint32_t type)
{
    last_type = type;
    ++second_calls;
    handler_thread = std::this_thread::get_id();
    return true;
}

// Bounded: only there so a broken handler thread fails the test instead of
// hanging it.
template <typename T_condition>
bool eventually(T_condition condition)
{
    for (int k = 0; k < 2000 && !condition(); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

TEST(ControlHandler, SigintRunsTheNewestHandlerOnAThreadOfOurs)
{
    ASSERT_TRUE(platform::add_ctrl_handler(first_handler));
    ASSERT_TRUE(platform::add_ctrl_handler(second_handler));

    ::kill(::getpid(), SIGINT);
    ASSERT_TRUE(eventually([] { return second_calls.load() == 1; }));
    EXPECT_EQ(first_calls.load(), 0); // handled by the newest
    EXPECT_EQ(last_type.load(), platform::ctrl_c_event);
    EXPECT_NE(handler_thread.load(), std::this_thread::get_id());

    // Removed: the older handler takes the next one.
    ASSERT_TRUE(platform::remove_ctrl_handler(second_handler));
    EXPECT_FALSE(platform::remove_ctrl_handler(second_handler));
    ::kill(::getpid(), SIGINT);
    ASSERT_TRUE(eventually([] { return first_calls.load() == 1; }));
    EXPECT_EQ(second_calls.load(), 1);

    // A window size change is not a control event.
    ::kill(::getpid(), SIGWINCH);
    ::kill(::getpid(), SIGINT);
    ASSERT_TRUE(eventually([] { return first_calls.load() == 2; }));
    EXPECT_EQ(last_type.load(), platform::ctrl_c_event);

    ASSERT_TRUE(platform::remove_ctrl_handler(first_handler));
}

} // namespace
