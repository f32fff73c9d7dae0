// Finding the system resolver once per process, and resolving the host and
// port of the command line with it: into one IPv4 socket address, or into
// every address of the answer.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/resolver.h"
// After the socket headers, which it needs.
#include "platform/socket_address.h"

namespace platform {
namespace win32 {
namespace {

t_resolver fallback_resolver()
{
    // The library field is null, so the fallback holds nothing to release.
    return {fallback_get_address_info, fallback_get_name_info, fallback_free_address_info, nullptr};
}

template <typename t_function>
t_function find_function(HMODULE library, const char* name)
{
    // GetProcAddress gives a generic function pointer; the casts go through
    // void* as the system's own headers do.
    return reinterpret_cast<t_function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

} // namespace

t_resolver find_resolver(const char* const* library_names, int count)
{
    char directory[MAX_PATH + 1] = {};
    // The length excludes the NUL; a result above MAX_PATH means the buffer was too small and the
    // fallback is used.
    UINT length = GetSystemDirectoryA(directory, MAX_PATH);
    if (length == 0 || length > MAX_PATH)
        return fallback_resolver();
    for (int i = 0; i < count; ++i) {
        // The full path keeps the load in the system directory; with no extension given,
        // LoadLibraryA adds ".dll".
        std::string path = std::string(directory, length) + library_names[i];
        HMODULE library = LoadLibraryA(path.c_str());
        if (!library)
            continue;
        auto get_address_info = find_function<t_get_address_info>(library, "getaddrinfo");
        // A library without getaddrinfo is released and the next name is tried.
        if (!get_address_info) {
            FreeLibrary(library);
            continue;
        }
        auto get_name_info = find_function<t_get_name_info>(library, "getnameinfo");
        auto free_address_info = find_function<t_free_address_info>(library, "freeaddrinfo");
        if (get_name_info && free_address_info)
            return {get_address_info, get_name_info, free_address_info, library};
        // A library with getaddrinfo but lacking either of the other two ends the search: it is
        // released and the fallback is used.
        FreeLibrary(library);
        break;
    }
    return fallback_resolver();
}

const t_resolver& process_resolver()
{
    static const char* const names[] = {"\\ws2_32", "\\wship6"};
    // Initialised once, on the first call, and safe for threads as a local static; the library it
    // loads is never freed.
    static const t_resolver resolver = find_resolver(names, 2);
    return resolver;
}

} // namespace win32

int resolve_ipv4(const char* host, const char* port, t_ipv4_address& destination)
{
    const win32::t_resolver& resolver = win32::process_resolver();
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    addrinfo* results = nullptr;
    int code = resolver.get_address_info(host, port, &hints, &results);
    // Only the first result is used, and its address must be at least as long as the destination's
    // bytes; otherwise the call fails with EAI_FAIL.
    if (code == 0 && (!results || !results->ai_addr ||
                      static_cast<std::size_t>(results->ai_addrlen) < sizeof destination.bytes))
        code = EAI_FAIL;
    // The code is also left as the thread's last socket error, whether or not the call succeeded.
    WSASetLastError(code);
    if (code == 0)
        std::memcpy(destination.bytes, results->ai_addr, sizeof destination.bytes);
    if (results)
        resolver.free_address_info(results);
    return code;
}

int resolve_addresses(const char* host, const char* port, std::vector<t_ip_address>& addresses)
{
    const win32::t_resolver& resolver = win32::process_resolver();
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    // Both families are asked for, restricted to stream sockets.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    int code = resolver.get_address_info(host, port, &hints, &results);
    WSASetLastError(code);
    if (code != 0)
        return code;
    // Entries that from_socket_address cannot convert are skipped, and an address already in the
    // vector, from an earlier entry or an earlier call, is not added again.
    for (const addrinfo* entry = results; entry; entry = entry->ai_next) {
        t_ip_address address;
        if (!from_socket_address(entry->ai_addr, static_cast<socklen_t>(entry->ai_addrlen), address))
            continue;
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    // On success the list is released only after every entry has been copied out.
    if (results)
        resolver.free_address_info(results);
    return 0;
}

} // namespace platform
