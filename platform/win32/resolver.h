// Name resolution on Windows: the system resolver's three calls, taken from
// the first system library that has them all, or our own IPv4 set built on
// the older lookup calls when none has.
#pragma once

#include "platform/win32/win32_internal.h"

namespace platform::win32 {

using t_get_address_info = int(WSAAPI*)(const char* host, const char* service, const addrinfo* hints,
                                        addrinfo** result);
using t_get_name_info = int(WSAAPI*)(const sockaddr* address, socklen_t address_length, char* host,
                                     DWORD host_capacity, char* service, DWORD service_capacity, int flags);
using t_free_address_info = void(WSAAPI*)(addrinfo* list);

struct t_resolver
{
    t_get_address_info get_address_info = nullptr;
    t_get_name_info get_name_info = nullptr;
    t_free_address_info free_address_info = nullptr;
    HMODULE library = nullptr; // kept loaded while its calls are in use; null for the fallback
};

// Tries each library, named by the text put after the system directory (as
// "\\ws2_32"), in order. The first one that has "getaddrinfo" decides: with
// "getnameinfo" and "freeaddrinfo" too its three calls are taken and the
// library stays loaded; otherwise it is released and the fallback set is used.
t_resolver find_resolver(const char* const* library_names, int count);

// The resolver of this process, found at the first call from "\\ws2_32" then
// "\\wship6" and kept from then on.
const t_resolver& process_resolver();

// The fallback set: IPv4 only, on getservbyname, inet_addr, gethostbyname,
// getservbyport and gethostbyaddr. Results and error codes as getaddrinfo,
// getnameinfo and freeaddrinfo give them.
int WSAAPI fallback_get_address_info(const char* host, const char* service, const addrinfo* hints,
                                     addrinfo** result);
int WSAAPI fallback_get_name_info(const sockaddr* address, socklen_t address_length, char* host,
                                  DWORD host_capacity, char* service, DWORD service_capacity, int flags);
void WSAAPI fallback_free_address_info(addrinfo* list);

} // namespace platform::win32
