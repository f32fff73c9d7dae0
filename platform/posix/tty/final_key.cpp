// The single-key read at the end of a session: one key from the tty,
// unbuffered and without echo. With no tty to read from it returns at once,
// so a run with standard input redirected never hangs here.
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/tty/mode.h"

namespace platform {

void wait_for_key()
{
    if (!::isatty(STDIN_FILENO))
        return;
    // Signals that end the program must not leave the tty without echo
    // (the signal thread hands it back), also when no session ran.
    posix::start_signal_thread();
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
}

} // namespace platform
