// Control events on POSIX: a thread of our own waits for the signals that
// stand for them and runs the registered handlers, newest first, as the
// console would. SIGINT is the Ctrl+C event; SIGQUIT, SIGHUP and SIGTERM are
// the break, close and shutdown events, which, unhandled, end the process
// after the tty is handed back. SIGWINCH is the window size. SIGTSTP stops
// the program with the tty handed back; SIGCONT, after any stop, takes the
// tty again.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/tty/keyboard.h"
#include "platform/posix/tty/mode.h"
#include "platform/posix/tty/session.h"

namespace platform {
namespace {

constexpr uint32_t ctrl_break_event = 1;
constexpr uint32_t ctrl_close_event = 2;
constexpr uint32_t ctrl_shutdown_event = 6;

// Held while handlers run, so a handler is never removed in mid-call.
std::mutex handlers_mutex;
std::vector<t_ctrl_handler> handlers;
std::once_flag thread_started;
sigset_t watched;

bool run_handlers(uint32_t control_type)
{
    std::lock_guard lock(handlers_mutex);
    for (auto handler = handlers.rbegin(); handler != handlers.rend(); ++handler)
        if ((*handler)(control_type))
            return true;
    return false;
}

// The default action of the signal, after the tty is handed back. The
// session's end waits for a frame being drawn, so its closing bytes never
// land inside one.
[[noreturn]] void end_by(int signal_number)
{
    end_tty_session();
    posix::end_by_signal(signal_number);
}

// The default action of SIGTSTP (a stop), with the tty handed back for the
// time the program is stopped. In an orphaned process group the stop does
// not happen, and no SIGCONT follows: the tty is taken again at once.
void stop_by(int signal_number)
{
    posix::suspend_tty_session();
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
    ::pthread_sigmask(SIG_BLOCK, &only, nullptr);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    if (!sigismember(&pending, SIGCONT))
        posix::resume_tty_session();
}

void watch_signals()
{
    for (;;) {
        int signal_number = 0;
        if (::sigwait(&watched, &signal_number) != 0)
            continue;
        switch (signal_number) {
        case SIGWINCH: posix::note_tty_resized(); break;
        case SIGTSTP: stop_by(signal_number); break;
        case SIGCONT: posix::resume_tty_session(); break;
        case SIGINT:
            if (!run_handlers(ctrl_c_event))
                end_by(signal_number);
            // What the handler queued goes out at once.
            posix::wake_console_input();
            break;
        case SIGQUIT:
            if (!run_handlers(ctrl_break_event))
                end_by(signal_number);
            break;
        case SIGHUP:
            if (!run_handlers(ctrl_close_event))
                end_by(signal_number);
            break;
        case SIGTERM:
            if (!run_handlers(ctrl_shutdown_event))
                end_by(signal_number);
            break;
        default: break;
        }
    }
}

void start_thread()
{
    sigemptyset(&watched);
    for (int signal_number : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGWINCH, SIGTSTP, SIGCONT})
        sigaddset(&watched, signal_number);
    // Blocked here and in every thread started later, so only sigwait takes them.
    ::pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    std::thread(watch_signals).detach();
}

} // namespace

void posix::start_signal_thread()
{
    std::call_once(thread_started, start_thread);
}

bool add_ctrl_handler(t_ctrl_handler handler)
{
    if (!handler)
        return false;
    posix::start_signal_thread();
    std::lock_guard lock(handlers_mutex);
    handlers.push_back(handler);
    return true;
}

bool remove_ctrl_handler(t_ctrl_handler handler)
{
    std::lock_guard lock(handlers_mutex);
    auto found = std::find(handlers.rbegin(), handlers.rend(), handler);
    if (found == handlers.rend())
        return false;
    handlers.erase(std::next(found).base());
    return true;
}

} // namespace platform
