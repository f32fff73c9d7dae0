// Windows Sockets 2: start-up, one TCP socket, and its readiness through an
// event object that WSAEventSelect signals on data, on close and on room to
// send (the wait tells them apart, socket_readiness.cpp).
#include <cstring>

#include "platform/win32/win32_internal.h"
// After the socket headers, which they need.
#include <mstcpip.h>

#include "platform/socket_address.h"

namespace platform {

using win32::as_socket;

int socket_startup()
{
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
}

void socket_cleanup()
{
    WSACleanup();
}

t_handle socket_create_tcp()
{
    SOCKET handle = WSASocketA(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    return handle == INVALID_SOCKET ? invalid_handle : static_cast<t_handle>(handle);
}

int socket_connect(t_handle socket, const t_ipv4_address& address)
{
    sockaddr_in destination;
    static_assert(sizeof destination == sizeof address.bytes);
    std::memcpy(&destination, address.bytes, sizeof destination);
    return connect(as_socket(socket), reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
}

int socket_select_events(t_handle socket, t_handle event)
{
    // WSAEventSelect also makes the socket non-blocking.
    win32::note_socket_events(as_socket(socket), win32::as_handle(event));
    return WSAEventSelect(as_socket(socket), win32::as_handle(event), FD_READ | FD_WRITE | FD_CLOSE);
}

int socket_recv(t_handle socket, uint8_t* buffer, int count)
{
    return recv(as_socket(socket), reinterpret_cast<char*>(buffer), count, 0);
}

int socket_send(t_handle socket, const uint8_t* buffer, int count)
{
    // The rest of a partial send is offered again at once: only a send that
    // would block arms the signal for room to send, which the bytes held
    // for later wait on.
    int taken = 0;
    while (taken < count) {
        int sent = send(as_socket(socket), reinterpret_cast<const char*>(buffer + taken), count - taken, 0);
        if (sent == SOCKET_ERROR) {
            // A full send buffer only means the host is slow to read; a
            // failure after a partial send shows at the next send.
            if (WSAGetLastError() == WSAEWOULDBLOCK || taken > 0)
                return taken;
            return SOCKET_ERROR;
        }
        if (sent == 0)
            break;
        taken += sent;
    }
    return taken;
}

t_handle socket_writable_handle(t_handle socket)
{
    return win32::from_handle(win32::writable_event_of(as_socket(socket)));
}

void socket_close(t_handle socket)
{
    closesocket(as_socket(socket));
}

t_handle socket_event_for(t_handle socket)
{
    (void)socket;
    // Auto-reset and unsignalled: the wait that reports it takes the signal,
    // and the socket layer signals it again for the next network event.
    return create_event(false, false);
}

void socket_close_event(t_handle event)
{
    if (event == invalid_handle || event == null_handle)
        return;
    win32::forget_socket_events(win32::as_handle(event));
    WSACloseEvent(win32::as_handle(event));
}

// Sockets of either family, for the addresses tried after the first.
t_handle socket_create_tcp(const t_ip_address& address)
{
    SOCKET handle = WSASocketA(address.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    return handle == INVALID_SOCKET ? invalid_handle : static_cast<t_handle>(handle);
}

int socket_connect(t_handle socket, const t_ip_address& address)
{
    sockaddr_storage destination;
    socklen_t length = to_socket_address(address, destination);
    return connect(as_socket(socket), reinterpret_cast<const sockaddr*>(&destination), length);
}

int socket_keep_alive(t_handle socket, int idle_seconds, int interval_seconds, int probes)
{
    // The idle time and the interval in one call; the number of probes where
    // the system takes it (TCP_KEEPCNT, from Windows 10 1703; older systems
    // send 10).
    constexpr int tcp_keepcnt = 16;
    tcp_keepalive values;
    values.onoff = 1;
    values.keepalivetime = static_cast<ULONG>(idle_seconds) * 1000;
    values.keepaliveinterval = static_cast<ULONG>(interval_seconds) * 1000;
    DWORD returned = 0;
    if (WSAIoctl(as_socket(socket), SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned,
                 nullptr, nullptr) != 0)
        return -1;
    DWORD count = static_cast<DWORD>(probes);
    setsockopt(as_socket(socket), IPPROTO_TCP, tcp_keepcnt, reinterpret_cast<const char*>(&count),
               sizeof count);
    return 0;
}

} // namespace platform
