// The IPv4 resolver set used where the system has no getaddrinfo: ports by
// digits or getservbyname, hosts by inet_addr or gethostbyname, the reverse
// lookup by getservbyport and gethostbyaddr, and the release of a result list.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/resolver.h"

namespace platform::win32 {
namespace {

// Empty text gives false, so an empty service is looked up in the services database instead of
// being read as a number.
bool all_digits(const char* text)
{
    if (!*text)
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// Every dot counts, so "1.2.3.4." has four and is not taken as a numeric address.
int count_dots(const char* text)
{
    int dots = 0;
    for (; *text; ++text)
        dots += *text == '.';
    return dots;
}

// The port in network order, from digits or the services database.
int find_port(const char* service, u_short& port)
{
    // A null service succeeds with port 0, so a host given alone still resolves.
    if (!service) {
        port = 0;
        return 0;
    }
    if (all_digits(service)) {
        // Leading zeros included ("000023" is 23): only the value decides,
        // read digit by digit so that no length of text overflows it.
        unsigned long value = 0;
        for (const char* digit = service; *digit; ++digit) {
            // Checked after each digit: for "65536" the value runs 6, 65, 655, 6553, then 65536
            // exceeds the limit and gives EAI_SERVICE.
            value = value * 10 + static_cast<unsigned long>(*digit - '0');
            if (value > 65535)
                return EAI_SERVICE;
        }
        port = htons(static_cast<u_short>(value));
        return 0;
    }
    // TCP is tried before UDP; s_port already holds network order, so it is stored without htons.
    const servent* entry = getservbyname(service, "tcp");
    if (!entry)
        entry = getservbyname(service, "udp");
    if (!entry)
        return EAI_SERVICE;
    port = static_cast<u_short>(entry->s_port);
    return 0;
}

// "a.b.c.d" as inet_addr reads it; inet_addr's failure value is also the
// broadcast address, which is only taken when written out.
bool numeric_address(const char* host, in_addr& address)
{
    // Exactly three dots are required, so shorter forms that inet_addr would also read, such as
    // "10.1", are looked up as names instead.
    if (count_dots(host) != 3)
        return false;
    unsigned long value = inet_addr(host);
    if (value == INADDR_NONE && std::strcmp(host, "255.255.255.255") != 0)
        return false;
    address.s_addr = value;
    return true;
}

int lookup_error()
{
    // Meant to run just after a failed gethostbyname; any error other than these three becomes
    // EAI_FAIL.
    switch (WSAGetLastError()) {
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA: return EAI_NONAME;
    case WSATRY_AGAIN: return EAI_AGAIN;
    default: return EAI_FAIL;
    }
}

// One result: the node and its socket address in one block, so one free
// releases both.
addrinfo* new_result(const addrinfo* hints, in_addr address, u_short port)
{
    // info comes first, so the addrinfo pointer handed out is also the start of the block that
    // fallback_free_address_info frees.
    struct t_block
    {
        addrinfo info;
        sockaddr_in socket_address;
    };
    // calloc leaves ai_next, ai_canonname and ai_flags zero, which the list building and the
    // release depend on.
    auto* block = static_cast<t_block*>(std::calloc(1, sizeof(t_block)));
    if (!block)
        return nullptr;
    block->socket_address.sin_family = AF_INET;
    block->socket_address.sin_port = port;
    block->socket_address.sin_addr = address;
    block->info.ai_family = AF_INET;
    // Without hints the socket type and protocol stay zero.
    if (hints) {
        block->info.ai_socktype = hints->ai_socktype;
        block->info.ai_protocol = hints->ai_protocol;
    }
    block->info.ai_addrlen = sizeof(sockaddr_in);
    block->info.ai_addr = reinterpret_cast<sockaddr*>(&block->socket_address);
    return &block->info;
}

// Allocated with malloc because the release frees ai_canonname with free; null when memory runs
// out.
char* copy_text(const char* text)
{
    std::size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(length));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

// Copies text into a caller's buffer of capacity bytes, NUL included.
int put_text(const char* text, std::size_t length, char* buffer, DWORD capacity)
{
    // The text and its NUL must fit: "http" has length 4 and needs a capacity of 5, so a capacity
    // of 4 gives WSAEFAULT.
    if (length + 1 > capacity)
        return WSAEFAULT;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return 0;
}

} // namespace

int WSAAPI fallback_get_address_info(const char* host, const char* service, const addrinfo* hints,
                                     addrinfo** result)
{
    // The result is set to null first, so every failure below leaves the caller with no list.
    if (!result)
        return EAI_FAIL;
    *result = nullptr;
    if (!host && !service)
        return EAI_NONAME;
    int flags = hints ? hints->ai_flags : 0;
    if (hints && hints->ai_family != AF_UNSPEC && hints->ai_family != AF_INET)
        return EAI_FAMILY;

    u_short port = 0;
    // The service is resolved before the host, so a bad service fails without any host lookup.
    if (int code = find_port(service, port))
        return code;

    in_addr address;
    if (!host) {
        // No host: AI_PASSIVE asks for the any address, otherwise the loopback address is used,
        // both put into network order.
        address.s_addr = htonl((flags & AI_PASSIVE) ? INADDR_ANY : INADDR_LOOPBACK);
    } else if (numeric_address(host, address)) {
    } else if (flags & AI_NUMERICHOST) {
        // A name that is not a dotted quad is refused without a lookup when only numeric hosts are
        // allowed.
        return EAI_NONAME;
    } else {
        const hostent* entry = gethostbyname(host);
        if (!entry)
            return lookup_error();
        // Only answers of 4-byte IPv4 addresses with at least one entry are used.
        if (entry->h_addrtype != AF_INET || entry->h_length != sizeof(in_addr) || !entry->h_addr_list ||
            !entry->h_addr_list[0])
            return EAI_NONAME;
        // tail points at the link to fill next, first *result and then each node's ai_next, so the
        // nodes keep the answer's order.
        addrinfo** tail = result;
        for (char** item = entry->h_addr_list; *item; ++item) {
            std::memcpy(&address, *item, sizeof address);
            *tail = new_result(hints, address, port);
            if (!*tail) {
                // The nodes built so far are released, so an allocation failure leaves nothing
                // behind.
                fallback_free_address_info(*result);
                *result = nullptr;
                return EAI_MEMORY;
            }
            tail = &(*tail)->ai_next;
        }
        // The canonical name, from h_name, goes on the first node only.
        if ((flags & AI_CANONNAME) && entry->h_name) {
            (*result)->ai_canonname = copy_text(entry->h_name);
            if (!(*result)->ai_canonname) {
                fallback_free_address_info(*result);
                *result = nullptr;
                return EAI_MEMORY;
            }
        }
        return 0;
    }

    *result = new_result(hints, address, port);
    if (!*result)
        return EAI_MEMORY;
    // For a numeric host the canonical name is the host text as given; with no host none is set.
    if ((flags & AI_CANONNAME) && host) {
        (*result)->ai_canonname = copy_text(host);
        if (!(*result)->ai_canonname) {
            fallback_free_address_info(*result);
            *result = nullptr;
            return EAI_MEMORY;
        }
    }
    return 0;
}

int WSAAPI fallback_get_name_info(const sockaddr* address, socklen_t address_length, char* host,
                                  DWORD host_capacity, char* service, DWORD service_capacity, int flags)
{
    // The length must cover a whole sockaddr_in before it is copied below.
    if (!address || address_length < static_cast<socklen_t>(sizeof(sockaddr_in)))
        return WSAEFAULT;
    if (address->sa_family != AF_INET)
        return EAI_FAMILY;
    // A null buffer or a zero capacity means that part is not asked for; asking for neither gives
    // EAI_NONAME.
    bool want_host = host && host_capacity > 0;
    bool want_service = service && service_capacity > 0;
    if (!want_host && !want_service)
        return EAI_NONAME;
    // A numeric host can never satisfy a demand for a name, so the pair is refused.
    if ((flags & NI_NUMERICHOST) && (flags & NI_NAMEREQD))
        return EAI_BADFLAGS;
    sockaddr_in ipv4;
    std::memcpy(&ipv4, address, sizeof ipv4);

    if (want_service) {
        const servent* entry = nullptr;
        if (!(flags & NI_NUMERICSERV))
            entry = getservbyport(ipv4.sin_port, (flags & NI_DGRAM) ? "udp" : "tcp");
        int code = 0;
        if (entry) {
            code = put_text(entry->s_name, std::strlen(entry->s_name), service, service_capacity);
        } else {
            char digits[6]; // "65535"
            // The port in host order as decimal: 23 gives "23", and the largest, 65535, fills five
            // characters plus the NUL.
            int length = std::snprintf(digits, sizeof digits, "%u", ntohs(ipv4.sin_port));
            code = put_text(digits, static_cast<std::size_t>(length), service, service_capacity);
        }
        // The service is written before the host; when it fails, the host buffer is left
        // untouched.
        if (code)
            return code;
    }

    if (want_host) {
        const hostent* entry = nullptr;
        if (!(flags & NI_NUMERICHOST)) {
            entry =
                gethostbyaddr(reinterpret_cast<const char*>(&ipv4.sin_addr), sizeof ipv4.sin_addr, AF_INET);
            // Without NI_NAMEREQD a failed reverse lookup falls through to the numeric text below.
            if (!entry && (flags & NI_NAMEREQD))
                return EAI_NONAME;
        }
        if (entry && entry->h_name) {
            std::size_t length = std::strlen(entry->h_name);
            // With NI_NOFQDN only the part before the first dot is kept: "host.example.org" gives
            // length 4, "host".
            if (flags & NI_NOFQDN) {
                if (const char* dot = std::strchr(entry->h_name, '.'))
                    length = static_cast<std::size_t>(dot - entry->h_name);
            }
            return put_text(entry->h_name, length, host, host_capacity);
        }
        const char* text = inet_ntoa(ipv4.sin_addr);
        if (!text)
            return EAI_FAIL;
        return put_text(text, std::strlen(text), host, host_capacity);
    }
    return 0;
}

void WSAAPI fallback_free_address_info(addrinfo* list)
{
    // Each node frees its canonical name, which may be null, then its own block; this only fits
    // lists built by new_result.
    while (list) {
        addrinfo* next = list->ai_next;
        std::free(list->ai_canonname);
        std::free(list); // the start of its block
        list = next;
    }
}

} // namespace platform::win32
