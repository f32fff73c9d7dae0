// Files on POSIX: the session log's file, created for its owner alone.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace platform {

t_handle create_private_file(const char* path, int& error)
{
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        error = errno;
        return invalid_handle;
    }
    return fd;
}

long write_file(t_handle file, const uint8_t* bytes, std::size_t count, int& error)
{
    for (;;) {
        ssize_t written = ::write(static_cast<int>(file), bytes, count);
        if (written > 0)
            return written;
        if (written < 0 && errno == EINTR)
            continue;
        // Nothing taken and no error: a full device, as it would say.
        error = written < 0 ? errno : ENOSPC;
        return -1;
    }
}

void close_file(t_handle file)
{
    if (file >= 0)
        ::close(static_cast<int>(file));
}

std::string error_text(int error)
{
    return std::strerror(error);
}

} // namespace platform
