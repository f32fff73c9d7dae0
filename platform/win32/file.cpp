// Files on Windows, through the runtime's descriptors: the session log's
// file, written as bytes.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/platform.h"

namespace platform {

t_handle create_private_file(const char* path, int& error)
{
    // An existing file is truncated; binary mode writes the bytes unchanged, and _O_NOINHERIT
    // keeps the descriptor out of child processes.
    int fd = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        error = errno;
        return invalid_handle;
    }
    return fd;
}

long write_file(t_handle file, const uint8_t* bytes, std::size_t count, int& error)
{
    // One call takes at most INT_MAX bytes; the caller sees the shorter count and writes the rest.
    unsigned part = count > INT_MAX ? INT_MAX : static_cast<unsigned>(count);
    int written = _write(static_cast<int>(file), bytes, part);
    if (written > 0)
        return written;
    // A write of zero bytes without an error is reported as ENOSPC, so -1 always comes with a
    // code.
    error = written < 0 ? errno : ENOSPC;
    return -1;
}

void close_file(t_handle file)
{
    // Negative descriptors are skipped.
    if (file >= 0)
        _close(static_cast<int>(file));
}

std::string error_text(int error)
{
    return std::strerror(error);
}

} // namespace platform
