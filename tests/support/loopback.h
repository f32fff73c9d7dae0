// A connected pair on 127.0.0.1 for tests: our side is a t_socket made by the
// platform layer as the program makes it, the other side a plain descriptor
// the test drives as the host.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/resolve.h"
#include "io/socket_stream.h"
#include "platform/platform.h"

namespace test_support {

// Long enough for any loopback arrival on a loaded machine; only there so a
// broken test fails instead of hanging.
constexpr int safety_timeout_ms = 20000;

// A listener on 127.0.0.1 at a free port.
struct t_listener
{
    int fd = -1;
    int port = 0;

    t_listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 4);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~t_listener()
    {
        if (fd >= 0)
            ::close(fd);
    }
    t_listener(const t_listener&) = delete;
    t_listener& operator=(const t_listener&) = delete;

    // The accepted connection, or -1 when none came in time.
    int accept_one()
    {
        pollfd pending{fd, POLLIN, 0};
        if (::poll(&pending, 1, safety_timeout_ms) <= 0)
            return -1;
        return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
};

// Waits until fd is readable (or the safety timeout passed).
inline bool wait_readable(int fd)
{
    pollfd pending{fd, POLLIN, 0};
    for (;;) {
        int ready = ::poll(&pending, 1, safety_timeout_ms);
        if (ready >= 0)
            return ready > 0;
        if (errno != EINTR)
            return false;
    }
}

inline bool send_all(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads from the host side until count bytes have come (or the timeout).
inline std::string receive_exactly(int fd, std::size_t count)
{
    std::string got;
    char chunk[4096];
    while (got.size() < count && wait_readable(fd)) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

// A t_socket connected as the program connects it, and the host's end.
struct t_connection
{
    t_listener listener;
    t_socket record;
    int host = -1;

    t_connection()
    {
        record.handle = platform::socket_create_tcp();
        if (record.handle != platform::invalid_handle)
            record.status = 0;
        record.event = platform::socket_event_for(record.handle);
        platform::t_ipv4_address address;
        resolve_address(std::to_string(listener.port).c_str(), "127.0.0.1", address);
        record.status = platform::socket_connect(record.handle, address);
        host = listener.accept_one();
    }
    ~t_connection()
    {
        if (host >= 0)
            ::close(host);
        if (record.handle != platform::invalid_handle)
            platform::socket_close(record.handle);
    }
    t_connection(const t_connection&) = delete;
    t_connection& operator=(const t_connection&) = delete;

    void close_host()
    {
        ::close(host);
        host = -1;
    }
};

} // namespace test_support
