// Events on POSIX: an eventfd per event; the layer remembers which are
// auto-reset so the wait can take their signal when it reports them.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_internal.h"

namespace platform {
namespace {

std::mutex registry_mutex;
std::vector<int> auto_reset_events;

} // namespace

t_handle create_event(bool manual_reset, bool initially_signalled)
{
    int fd = eventfd(initially_signalled ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return invalid_handle;
    posix::clear_ended(fd);
    if (!manual_reset)
        posix::register_auto_reset_event(fd);
    return fd;
}

void set_event(t_handle event)
{
    if (event < 0)
        return;
    uint64_t one = 1;
    // A full counter is already signalled; nothing to add then.
    ssize_t written = ::write(static_cast<int>(event), &one, sizeof one);
    (void)written;
}

void close_event(t_handle event)
{
    if (event < 0)
        return;
    posix::unregister_event(static_cast<int>(event));
    ::close(static_cast<int>(event));
}

namespace posix {

void register_auto_reset_event(int fd)
{
    std::lock_guard lock(registry_mutex);
    auto_reset_events.push_back(fd);
}

void unregister_event(int fd)
{
    std::lock_guard lock(registry_mutex);
    std::erase(auto_reset_events, fd);
}

bool is_auto_reset_event(int fd)
{
    std::lock_guard lock(registry_mutex);
    return std::find(auto_reset_events.begin(), auto_reset_events.end(), fd) != auto_reset_events.end();
}

void consume_event(int fd)
{
    uint64_t counter = 0;
    ssize_t got = ::read(fd, &counter, sizeof counter);
    (void)got;
}

} // namespace posix
} // namespace platform
