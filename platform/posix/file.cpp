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

bool write_file(t_handle file, const uint8_t* bytes, std::size_t count, int& error)
{
    while (count > 0) {
        ssize_t written = ::write(static_cast<int>(file), bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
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
