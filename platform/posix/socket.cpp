// Sockets on POSIX with the Windows socket results the core expects. The
// readiness "event" of a socket is the socket itself: poll reports it ready
// when data has arrived, the peer has closed or an error is pending.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_internal.h"
#include "platform/socket_address.h"

namespace platform {
namespace {

// Sockets created and not yet closed. The socket layer's clean-up releases
// them, as it does on Windows, so a socket that no stream closed is not kept
// open past the end of the session.
std::mutex open_sockets_mutex;
std::vector<int> open_sockets;

void remember_socket(int fd)
{
    std::lock_guard lock(open_sockets_mutex);
    open_sockets.push_back(fd);
}

void forget_socket(int fd)
{
    std::lock_guard lock(open_sockets_mutex);
    auto found = std::find(open_sockets.begin(), open_sockets.end(), fd);
    if (found != open_sockets.end())
        open_sockets.erase(found);
}

// connect() interrupted by a signal goes on in the background: wait for it
// to finish and take its outcome.
int finish_interrupted_connect(int fd)
{
    pollfd pending{fd, POLLOUT, 0};
    for (;;) {
        int ready = ::poll(&pending, 1, -1);
        if (ready > 0)
            break;
        if (ready < 0 && errno != EINTR)
            return -1;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return -1;
    return 0;
}

// glibc takes a port number beyond 65535 modulo 65536, which would connect
// to some other port; the Windows resolver refuses it, and so do we.
bool port_number_out_of_range(const char* port)
{
    if (port == nullptr || *port == '\0')
        return false;
    unsigned long value = 0;
    for (const char* p = port; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false; // a service name: the resolver decides
        value = value * 10 + static_cast<unsigned long>(*p - '0');
        if (value > 65535)
            return true;
    }
    return false;
}

t_handle create_tcp_socket(int family)
{
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return invalid_handle;
    // A new descriptor may carry the number of one that ended earlier.
    posix::clear_ended(fd);
    remember_socket(fd);
    return fd;
}

int connect_socket(t_handle socket, const sockaddr* target, socklen_t length)
{
    if (socket < 0)
        return -1;
    int fd = static_cast<int>(socket);
    if (::connect(fd, target, length) == 0)
        return 0;
    if (errno == EINTR)
        return finish_interrupted_connect(fd);
    return -1;
}

} // namespace

int socket_startup()
{
    return 0;
}

void socket_cleanup()
{
    std::vector<int> still_open;
    {
        std::lock_guard lock(open_sockets_mutex);
        still_open.swap(open_sockets);
    }
    for (int fd : still_open)
        ::close(fd);
}

int resolve_ipv4(const char* host, const char* port, t_ipv4_address& destination)
{
    if (port_number_out_of_range(port))
        return EAI_SERVICE;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* results = nullptr;
    int result = ::getaddrinfo(host, port, &hints, &results);
    if (result != 0)
        return result;
    // Only the first answer is used; it is IPv4 because of the hints, but a
    // resolver that answers otherwise must not make us copy a foreign layout.
    if (results == nullptr || results->ai_family != AF_INET || results->ai_addr == nullptr ||
        results->ai_addrlen < sizeof(sockaddr_in)) {
        if (results != nullptr)
            ::freeaddrinfo(results);
        return EAI_FAIL;
    }
    sockaddr_in address{};
    std::memcpy(&address, results->ai_addr, sizeof address);
    ::freeaddrinfo(results);

    // The Windows layout: family (16 bits, little-endian), port and address
    // in network order, eight zero bytes.
    t_ipv4_address filled{};
    filled.bytes[0] = static_cast<uint8_t>(AF_INET & 0xFF);
    filled.bytes[1] = static_cast<uint8_t>((AF_INET >> 8) & 0xFF);
    std::memcpy(&filled.bytes[2], &address.sin_port, 2);
    std::memcpy(&filled.bytes[4], &address.sin_addr.s_addr, 4);
    destination = filled;
    return 0;
}

int resolve_addresses(const char* host, const char* port, std::vector<t_ip_address>& addresses)
{
    if (port_number_out_of_range(port))
        return EAI_SERVICE;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    int result = ::getaddrinfo(host, port, &hints, &results);
    if (result != 0)
        return result;
    for (const addrinfo* entry = results; entry != nullptr; entry = entry->ai_next) {
        t_ip_address address;
        if (!from_socket_address(entry->ai_addr, entry->ai_addrlen, address))
            continue;
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    ::freeaddrinfo(results);
    return 0;
}

t_handle socket_create_tcp()
{
    return create_tcp_socket(AF_INET);
}

t_handle socket_create_tcp(const t_ip_address& address)
{
    return create_tcp_socket(address.ipv6 ? AF_INET6 : AF_INET);
}

int socket_connect(t_handle socket, const t_ipv4_address& address)
{
    uint16_t family = static_cast<uint16_t>(address.bytes[0] | (address.bytes[1] << 8));
    if (family != AF_INET)
        return -1;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    std::memcpy(&target.sin_port, &address.bytes[2], 2);
    std::memcpy(&target.sin_addr.s_addr, &address.bytes[4], 4);
    return connect_socket(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target);
}

int socket_connect(t_handle socket, const t_ip_address& address)
{
    sockaddr_storage target;
    socklen_t length = to_socket_address(address, target);
    return connect_socket(socket, reinterpret_cast<const sockaddr*>(&target), length);
}

int socket_keep_alive(t_handle socket, int idle_seconds, int interval_seconds, int probes)
{
    if (socket < 0)
        return -1;
    int fd = static_cast<int>(socket);
    int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0)
        return -1;
    // The system's defaults (two hours of silence) notice nothing in a
    // session's time: the timing is ours.
    int result = 0;
    result |= ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle_seconds, sizeof idle_seconds);
    result |= ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval_seconds, sizeof interval_seconds);
    result |= ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    return result == 0 ? 0 : -1;
}

int socket_select_events(t_handle socket, t_handle event)
{
    (void)event; // the socket is its own readiness handle here
    if (socket < 0)
        return -1;
    int fd = static_cast<int>(socket);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return -1;
    return 0;
}

int socket_recv(t_handle socket, uint8_t* buffer, int count)
{
    if (socket < 0 || count < 0)
        return -1;
    for (;;) {
        ssize_t got = ::recv(static_cast<int>(socket), buffer, static_cast<size_t>(count), 0);
        if (got >= 0)
            return static_cast<int>(got);
        if (errno != EINTR)
            return -1;
    }
}

int socket_send(t_handle socket, const uint8_t* buffer, int count)
{
    if (socket < 0 || count < 0)
        return -1;
    for (;;) {
        // MSG_NOSIGNAL: a peer that has gone away is an error result, not a
        // SIGPIPE that ends the process.
        ssize_t sent = ::send(static_cast<int>(socket), buffer, static_cast<size_t>(count), MSG_NOSIGNAL);
        if (sent >= 0)
            return static_cast<int>(sent);
        // A full send buffer only means the host is slow to read.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

t_handle socket_writable_handle(t_handle socket)
{
    if (socket < 0)
        return null_handle;
    return posix::writable_handle(static_cast<int>(socket));
}

void socket_close(t_handle socket)
{
    if (socket < 0)
        return;
    int fd = static_cast<int>(socket);
    forget_socket(fd);
    ::close(fd);
}

t_handle socket_event_for(t_handle socket)
{
    return socket;
}

void socket_close_event(t_handle event)
{
    // The event is the socket: it is closed by socket_close or the clean-up.
    (void)event;
}

} // namespace platform
