// Standard descriptors the process was started without (`vorlix HOST 0<&-`).
// A new descriptor takes the lowest free number: the socket would become
// "standard input" and be left out of the wait as the keyboard at its end,
// or become standard output and take the progress line (and a SIGPIPE).
// /dev/null holds each missing number instead.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

void open_missing_standard_streams()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The numbers below fd are open by now, so the new descriptor is fd.
        int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

} // namespace platform
