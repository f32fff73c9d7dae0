// What the files of the Windows layer share: the system headers in the order
// they need, and the conversions between our handles and the system's.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/platform.h"

namespace platform::win32 {

inline HANDLE as_handle(t_handle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

inline t_handle from_handle(HANDLE handle)
{
    return reinterpret_cast<t_handle>(handle);
}

inline SOCKET as_socket(t_handle handle)
{
    return static_cast<SOCKET>(handle);
}

// The network events of a socket on its one event object (socket_readiness.cpp).
// Notes the event selected for socket, and gives it an event for room to send.
void note_socket_events(SOCKET socket, HANDLE network_event);
// The event signalled when socket can take bytes again; null before its
// events are selected.
HANDLE writable_event_of(SOCKET socket);
void forget_socket_events(HANDLE network_event);
// Called by the wait for a handle that ended it: false when it is a socket's
// event that only reported room to send (passed on to the writable event).
bool brings_data_or_close(HANDLE event);

} // namespace platform::win32
