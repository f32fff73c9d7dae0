// The tty's mode: raw mode on, the kept mode back, and the closing bytes
// kept ready for a signal handler, which may only write and set the mode.
#include "platform/posix/tty/mode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace platform::posix {
namespace {

// Read by signal handlers and by more than one thread: the flags are
// lock-free atomics, set after the data they stand for.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::size_t>::is_always_lock_free);
termios kept_mode{};
std::atomic<bool> mode_kept{false}; // kept_mode holds the mode before ours
std::atomic<bool> raw_set{false};   // the tty is in raw mode now
bool raw_paused = false;            // raw mode is off while the program is stopped
// Orders the mode's changes outside signal handlers: the main thread's
// against the signal thread's stop and continue.
std::mutex mode_mutex;

char leaving_bytes[512];
std::atomic<std::size_t> leaving_length{0};
std::atomic<bool> leaving_armed{false};

termios raw_from(const termios& mode)
{
    termios raw = mode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | PARMRK);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

} // namespace

bool enter_raw_mode()
{
    std::lock_guard lock(mode_mutex);
    raw_paused = false;
    if (!mode_kept) {
        if (::tcgetattr(STDIN_FILENO, &kept_mode) != 0)
            return false;
        mode_kept = true;
    }
    termios raw = raw_from(kept_mode);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
        return false;
    raw_set = true;
    return true;
}

void leave_raw_mode()
{
    std::lock_guard lock(mode_mutex);
    raw_paused = false;
    if (raw_set.exchange(false))
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &kept_mode);
}

void pause_raw_mode()
{
    std::lock_guard lock(mode_mutex);
    if (raw_set.exchange(false)) {
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &kept_mode);
        raw_paused = true;
    }
}

void resume_raw_mode()
{
    std::lock_guard lock(mode_mutex);
    if (!raw_paused && !raw_set)
        return;
    raw_paused = false;
    termios raw = raw_from(kept_mode);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0)
        raw_set = true;
}

void arm_leaving_bytes(const char* bytes, std::size_t count)
{
    leaving_armed = false;
    std::size_t length = std::min(count, sizeof leaving_bytes);
    std::memcpy(leaving_bytes, bytes, length);
    leaving_length = length;
    leaving_armed = true;
}

void disarm_leaving_bytes()
{
    leaving_armed = false;
}

void hand_back_tty()
{
    if (leaving_armed.exchange(false)) {
        ssize_t written = ::write(STDOUT_FILENO, leaving_bytes, leaving_length);
        (void)written;
    }
    if (raw_set.exchange(false))
        ::tcsetattr(STDIN_FILENO, TCSANOW, &kept_mode);
}

void end_by_signal(int signal_number)
{
    hand_back_tty();
    ::signal(signal_number, SIG_DFL);
    // Blocked while its handler runs, or in every thread while the signal
    // thread waits for it: it must reach this thread now.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number); // not reached: each signal sent here ends the process
}

} // namespace platform::posix
