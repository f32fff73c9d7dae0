// The single-key read at the end of a session: one key from the terminal,
// unbuffered and without echo. With no terminal to read from it returns at
// once, so a run with standard input redirected never hangs here.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/posix/tty/session.h"

namespace platform {
namespace {

// The mode to put back if a signal ends the process during the wait.
termios saved_mode{};
volatile sig_atomic_t mode_changed = 0;

void restore_and_reraise(int signal_number)
{
    if (mode_changed)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

} // namespace

void wait_for_key()
{
    // The session on the terminal is over: hand it back first, the last
    // screen still showing, then read the key.
    posix::end_terminal_session();
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved_mode) != 0)
        return;

    // Signals that end the process must not leave the terminal without echo.
    const int ending_signals[] = {SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction restore
    {};
    restore.sa_handler = restore_and_reraise;
    sigemptyset(&restore.sa_mask);
    struct sigaction previous[3]{};
    for (int k = 0; k < 3; ++k)
        ::sigaction(ending_signals[k], &restore, &previous[k]);

    // Raw enough for one key: no line editing, no echo, and Ctrl+C is a key
    // like any other rather than a signal.
    termios raw = saved_mode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    mode_changed = 1;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        unsigned char key = 0;
        for (;;) {
            ssize_t got = ::read(STDIN_FILENO, &key, 1);
            if (got >= 0 || errno != EINTR)
                break;
        }
        // The rest of a multi-byte key (an arrow's escape sequence) is part
        // of the same key press: do not leave it for the shell to read.
        ::tcflush(STDIN_FILENO, TCIFLUSH);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    mode_changed = 0;
    for (int k = 0; k < 3; ++k)
        ::sigaction(ending_signals[k], &previous[k], nullptr);
}

} // namespace platform
