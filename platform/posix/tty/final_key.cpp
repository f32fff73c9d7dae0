// The single-key read at the end of a session: one key from the tty,
// unbuffered and without echo. With no tty to read from it returns at once,
// so a run with standard input redirected never hangs here.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/posix/tty/mode.h"

namespace platform {

void wait_for_key()
{
    if (!::isatty(STDIN_FILENO))
        return;

    // Signals that end the process must not leave the tty without echo.
    const int ending_signals[] = {SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction restore
    {};
    restore.sa_handler = posix::end_by_signal;
    sigemptyset(&restore.sa_mask);
    struct sigaction previous[3]{};
    for (int k = 0; k < 3; ++k)
        ::sigaction(ending_signals[k], &restore, &previous[k]);

    if (posix::enter_raw_mode()) {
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
    posix::leave_raw_mode();
    for (int k = 0; k < 3; ++k)
        ::sigaction(ending_signals[k], &previous[k], nullptr);
}

} // namespace platform
