// The wait on several handles: poll with no time limit, the first ready
// handle in the order given.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_internal.h"

namespace platform {
namespace {

std::mutex state_mutex;
std::set<int> ended_fds;
std::map<t_handle, std::vector<int>> groups;

} // namespace

namespace posix {

void mark_ended(int fd)
{
    std::lock_guard lock(state_mutex);
    ended_fds.insert(fd);
}

bool is_ended(int fd)
{
    std::lock_guard lock(state_mutex);
    return ended_fds.count(fd) != 0;
}

void clear_ended(int fd)
{
    std::lock_guard lock(state_mutex);
    ended_fds.erase(fd);
}

void set_handle_group(t_handle handle, std::vector<int> fds)
{
    std::lock_guard lock(state_mutex);
    if (fds.empty())
        groups.erase(handle);
    else
        groups[handle] = std::move(fds);
}

void add_to_handle_group(t_handle handle, int fd)
{
    std::lock_guard lock(state_mutex);
    std::vector<int>& fds = groups[handle];
    if (fds.empty())
        fds.push_back(static_cast<int>(handle));
    if (std::find(fds.begin(), fds.end(), fd) == fds.end())
        fds.push_back(fd);
}

std::vector<int> handle_group(t_handle handle)
{
    std::lock_guard lock(state_mutex);
    auto found = groups.find(handle);
    if (found != groups.end())
        return found->second;
    return {static_cast<int>(handle)};
}

} // namespace posix

int wait_any(const t_handle* handles, int count)
{
    if (count <= 0)
        return -1;
    // One pollfd per descriptor; owner[i] is the index of the handle it belongs to.
    std::vector<pollfd> fds;
    std::vector<int> owner;
    for (int i = 0; i < count; ++i) {
        if (posix::is_writable_handle(handles[i])) {
            int fd = static_cast<int>(handles[i] - posix::writable_handle_base);
            fds.push_back({posix::is_ended(fd) ? -1 : fd, POLLOUT, 0});
            owner.push_back(i);
            continue;
        }
        for (int fd : posix::handle_group(handles[i])) {
            // Ended or invalid descriptors take part as "never ready" (fd -1).
            bool usable = fd >= 0 && !posix::is_ended(fd);
            fds.push_back({usable ? fd : -1, POLLIN, 0});
            owner.push_back(i);
        }
    }
    for (;;) {
        // With nothing left that could ever become ready the wait would never
        // return: report it as failed instead.
        bool any_usable = false;
        for (const pollfd& entry : fds)
            any_usable = any_usable || entry.fd >= 0;
        if (!any_usable)
            return -1;
        int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            if (fds[k].revents & POLLNVAL) {
                // A descriptor that is not open never becomes ready: leave it
                // out of this wait and keep waiting on the others.
                fds[k].fd = -1;
                continue;
            }
            if (posix::is_auto_reset_event(fds[k].fd))
                posix::consume_event(fds[k].fd);
            return owner[k];
        }
    }
}

} // namespace platform
