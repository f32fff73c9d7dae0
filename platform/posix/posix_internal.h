// Shared state of the POSIX layer's files: which descriptors are auto-reset
// events, which have ended for good, and handles that stand for a group of
// descriptors in the wait.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace platform::posix {

// Auto-reset events are eventfds that the wait drains once it reports them.
void register_auto_reset_event(int fd);
void unregister_event(int fd);
bool is_auto_reset_event(int fd);
// Takes the signal of an event (reads the eventfd counter to 0).
void consume_event(int fd);

// A descriptor that can never become ready again (standard input at its end)
// is left out of every later wait.
void mark_ended(int fd);
bool is_ended(int fd);
// Forgets that fd ended: called when a new descriptor takes its number.
void clear_ended(int fd);

// A handle that wait_any expands into several descriptors: it is reported
// ready when any of them is. Used for the console input, which covers
// standard input and the layer's own wake-ups.
void set_handle_group(t_handle handle, std::vector<int> fds);
std::vector<int> handle_group(t_handle handle);
// Adds fd to the handle's group (made of the handle itself when it has none);
// nothing when it is there already.
void add_to_handle_group(t_handle handle, int fd);

// The handle that stands for "fd can take bytes": the wait polls fd for
// writing. These handles lie in a range of their own, below the console's.
constexpr t_handle writable_handle_base = 0x20000000;
inline t_handle writable_handle(int fd)
{
    return writable_handle_base + fd;
}
inline bool is_writable_handle(t_handle handle)
{
    return handle >= writable_handle_base && handle < 2 * writable_handle_base;
}

// Starts the signal thread (control.cpp) once: from then on the signals that
// stand for control events, end or stop the program or resize the tty are
// taken by it alone. Called before the tty's mode changes and before any
// other thread starts, since threads take the blocked signals from theirs.
void start_signal_thread();

} // namespace platform::posix
