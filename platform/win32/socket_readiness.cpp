// A socket's network events on Windows. A socket has one event selection, so
// data, close and room to send all signal the one event object the telnet
// loop waits on for the connection. When the wait sees that event it sorts
// out what happened: data or the close are reported as the connection's
// readiness; room to send is passed on to an event of the socket's own,
// which a sender holding bytes includes in its wait.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/win32/win32_internal.h"

namespace platform::win32 {
namespace {

struct t_socket_events
{
    SOCKET socket;
    HANDLE network_event;
    HANDLE writable_event; // auto-reset: taken by the wait that reports it
};

std::mutex registry_mutex;
std::vector<t_socket_events> registry;

auto find_event(HANDLE network_event)
{
    return std::find_if(registry.begin(), registry.end(),
                        [&](const t_socket_events& entry) { return entry.network_event == network_event; });
}

} // namespace

void note_socket_events(SOCKET socket, HANDLE network_event)
{
    std::lock_guard lock(registry_mutex);
    auto found = find_event(network_event);
    if (found != registry.end()) {
        found->socket = socket;
        return;
    }
    registry.push_back({socket, network_event, CreateEventA(nullptr, FALSE, FALSE, nullptr)});
}

HANDLE writable_event_of(SOCKET socket)
{
    std::lock_guard lock(registry_mutex);
    for (const t_socket_events& entry : registry)
        if (entry.socket == socket)
            return entry.writable_event;
    return nullptr;
}

void forget_socket_events(HANDLE network_event)
{
    std::lock_guard lock(registry_mutex);
    auto found = find_event(network_event);
    if (found == registry.end())
        return;
    if (found->writable_event)
        CloseHandle(found->writable_event);
    registry.erase(found);
}

bool brings_data_or_close(HANDLE event)
{
    SOCKET socket = INVALID_SOCKET;
    HANDLE writable_event = nullptr;
    {
        std::lock_guard lock(registry_mutex);
        auto found = find_event(event);
        if (found == registry.end())
            return true; // not a socket's: signalled is ready
        socket = found->socket;
        writable_event = found->writable_event;
    }
    WSANETWORKEVENTS happened{};
    // A socket that is gone cannot say: reported, so that a read finds out.
    if (WSAEnumNetworkEvents(socket, event, &happened) != 0)
        return true;
    if ((happened.lNetworkEvents & FD_WRITE) && writable_event)
        SetEvent(writable_event);
    return (happened.lNetworkEvents & (FD_READ | FD_CLOSE)) != 0;
}

} // namespace platform::win32
