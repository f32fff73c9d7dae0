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

} // namespace platform::win32
