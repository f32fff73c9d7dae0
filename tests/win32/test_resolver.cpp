// The resolver of the Windows layer: which set of calls a process takes, the
// built-in IPv4 set (forward, reverse, release) and resolve_ipv4 on top.
// Only numeric addresses and names from the hosts file are looked up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/resolver.h"

namespace {

using namespace platform::win32;

// Each test runs between socket_startup and socket_cleanup. SetUp asserts that startup returned 0,
// so no lookup below runs on a layer that failed to start.
class Resolver : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(platform::socket_startup(), 0); }
    void TearDown() override { platform::socket_cleanup(); }
};

// One entry of a lookup list, copied into owned values so the checks can run after the list has
// been released.
struct t_result
{
    int family = 0;
    int socket_type = 0;
    int protocol = 0;
    // In host order, converted from sin_port by lookup, so 23 reads as 23.
    unsigned port = 0;
    std::string address;
    std::string canonical_name;
};

std::string dotted(const sockaddr_in& address)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.sin_addr);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

// Runs the fallback lookup and turns its list into values, releasing it.
int lookup(const char* host, const char* service, const addrinfo* hints, std::vector<t_result>& results)
{
    // Starts null, so a failed call that leaves it unset gives an empty loop and a null release,
    // which FallbackReleaseTakesNull expects to be accepted.
    addrinfo* list = nullptr;
    int code = fallback_get_address_info(host, service, hints, &list);
    // Every item is copied before the single release below. The code is returned unchanged, so
    // callers can check that a failure also gave no items.
    for (const addrinfo* item = list; item; item = item->ai_next) {
        t_result result;
        result.family = item->ai_family;
        result.socket_type = item->ai_socktype;
        result.protocol = item->ai_protocol;
        // Each item is expected to hold exactly an IPv4 sockaddr_in, whatever family or hints were
        // asked for.
        EXPECT_EQ(item->ai_addrlen, sizeof(sockaddr_in));
        sockaddr_in address;
        std::memcpy(&address, item->ai_addr, sizeof address);
        EXPECT_EQ(address.sin_family, AF_INET);
        result.port = ntohs(address.sin_port);
        result.address = dotted(address);
        // A null ai_canonname leaves canonical_name empty, which the tests read as no name given.
        if (item->ai_canonname)
            result.canonical_name = item->ai_canonname;
        results.push_back(result);
    }
    // Released once, after the loop; the vector holds copies, so nothing in results points into
    // the freed list.
    fallback_free_address_info(list);
    return code;
}

// Hints for IPv4 only, with every other field zero, which means any socket type and protocol;
// flags is the only field callers vary.
addrinfo ipv4_hints(int flags = 0)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_flags = flags;
    return hints;
}

// One row of the forward table: the inputs and the expected code. Address and port are compared
// only for rows whose code is 0.
struct t_forward_case
{
    const char* host;
    const char* service;
    int flags;
    int code;
    const char* address; // of the first result when code is 0
    unsigned port;
};

TEST_F(Resolver, FallbackForwardTable)
{
    const t_forward_case cases[] = {
        {"127.0.0.1", "23", 0, 0, "127.0.0.1", 23},
        {"10.1.2.3", "65535", 0, 0, "10.1.2.3", 65535},
        {"192.168.0.1", "0", 0, 0, "192.168.0.1", 0},
        {"127.0.0.1", "telnet", 0, 0, "127.0.0.1", 23}, // from the services database
        {"255.255.255.255", "1", 0, 0, "255.255.255.255", 1},
        {"localhost", "80", 0, 0, "127.0.0.1", 80}, // gethostbyname, hosts file
        {"127.0.0.1", "65536", 0, EAI_SERVICE, nullptr, 0},
        {"127.0.0.1", "000023", 0, 0, "127.0.0.1", 23}, // leading zeros: any digits are a number
        {"127.0.0.1", "0000000000000000000065535", 0, 0, "127.0.0.1", 65535},
        {"127.0.0.1", "0000065536", 0, EAI_SERVICE, nullptr, 0},
        {"127.0.0.1", "99999999999999999999", 0, EAI_SERVICE, nullptr, 0},
        {"127.0.0.1", "no-such-service-here", 0, EAI_SERVICE, nullptr, 0},
        {"127.0.0.1", "", 0, EAI_SERVICE, nullptr, 0},
        {"127.0.0.1", "-1", 0, EAI_SERVICE, nullptr, 0},
        {"localhost", "23", AI_NUMERICHOST, EAI_NONAME, nullptr, 0},
        {nullptr, nullptr, 0, EAI_NONAME, nullptr, 0},
        {nullptr, "23", 0, 0, "127.0.0.1", 23},
        {nullptr, "23", AI_PASSIVE, 0, "0.0.0.0", 23},
        {"127.0.0.1", nullptr, 0, 0, "127.0.0.1", 0},
    };
    for (const t_forward_case& row : cases) {
        // A null pointer cannot build a std::string, so nulls are shown as "(null)" in the failure
        // label.
        SCOPED_TRACE(std::string(row.host ? row.host : "(null)") + " / " +
                     (row.service ? row.service : "(null)"));
        addrinfo hints = ipv4_hints(row.flags);
        std::vector<t_result> results;
        int code = lookup(row.host, row.service, &hints, results);
        EXPECT_EQ(code, row.code);
        // A failing lookup must also return no items; only successes go on to compare their first
        // result.
        if (row.code != 0) {
            EXPECT_TRUE(results.empty());
            continue;
        }
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results[0].family, AF_INET);
        EXPECT_EQ(results[0].address, row.address);
        EXPECT_EQ(results[0].port, row.port);
    }
}

// AF_INET6 in the hints is refused with EAI_FAMILY instead of giving an empty success.
TEST_F(Resolver, FallbackRefusesOtherFamilies)
{
    addrinfo hints = ipv4_hints();
    hints.ai_family = AF_INET6;
    std::vector<t_result> results;
    EXPECT_EQ(lookup("127.0.0.1", "23", &hints, results), EAI_FAMILY);
    EXPECT_TRUE(results.empty());
}

// Null hints act as IPv4 with any socket type: exactly one result, with socket type and protocol
// both 0.
TEST_F(Resolver, FallbackWithoutHintsTakesIpv4)
{
    std::vector<t_result> results;
    ASSERT_EQ(lookup("127.0.0.1", "23", nullptr, results), 0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].socket_type, 0);
    EXPECT_EQ(results[0].protocol, 0);
}

// Socket type and protocol come from the hints into each result. With AI_CANONNAME a numeric host
// gets its own text as the canonical name. A name from the hosts file must give a non-empty one,
// and every result it returns carries the service port.
TEST_F(Resolver, FallbackCopiesSocketTypeAndCanonicalName)
{
    addrinfo hints = ipv4_hints(AI_CANONNAME);
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    std::vector<t_result> results;
    ASSERT_EQ(lookup("127.0.0.1", "23", &hints, results), 0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].socket_type, SOCK_STREAM);
    EXPECT_EQ(results[0].protocol, IPPROTO_TCP);
    EXPECT_EQ(results[0].canonical_name, "127.0.0.1");

    results.clear();
    ASSERT_EQ(lookup("localhost", "23", &hints, results), 0);
    ASSERT_FALSE(results.empty());
    EXPECT_FALSE(results[0].canonical_name.empty());
    for (const t_result& result : results)
        EXPECT_EQ(result.port, 23u);
}

// Releasing a null list must be accepted without a crash.
TEST_F(Resolver, FallbackReleaseTakesNull)
{
    fallback_free_address_info(nullptr);
}

// inet_addr and htons put the address and the host-order port into network order, as the lookup's
// own output would hold them.
sockaddr_in ipv4_address(const char* dotted_text, unsigned port)
{
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = inet_addr(dotted_text);
    return address;
}

// One reverse row. A capacity of 0 also passes a null buffer. A null expected text means that
// buffer must still read "untouched".
struct t_reverse_case
{
    const char* address;
    unsigned port;
    int flags;
    DWORD host_capacity;
    DWORD service_capacity;
    int code;
    const char* host;
    const char* service;
};

TEST_F(Resolver, FallbackReverseTable)
{
    const int numeric = NI_NUMERICHOST | NI_NUMERICSERV;
    const t_reverse_case cases[] = {
        {"127.0.0.1", 23, numeric, 64, 32, 0, "127.0.0.1", "23"},
        {"10.20.30.40", 65535, numeric, 64, 6, 0, "10.20.30.40", "65535"},
        {"10.20.30.40", 65535, numeric, 64, 5, WSAEFAULT, nullptr, nullptr},
        {"10.20.30.40", 1, numeric, 12, 2, 0, "10.20.30.40", "1"},
        {"10.20.30.40", 1, numeric, 12, 1, WSAEFAULT, nullptr, nullptr},
        {"10.20.30.40", 1, numeric, 11, 2, WSAEFAULT, nullptr, nullptr},
        {"127.0.0.1", 23, NI_NUMERICHOST, 64, 32, 0, "127.0.0.1", "telnet"},
        {"127.0.0.1", 23, NI_NUMERICSERV, 64, 32, 0, "localhost", "23"},
        {"127.0.0.1", 23, NI_NUMERICHOST | NI_NAMEREQD, 64, 32, EAI_BADFLAGS, nullptr, nullptr},
        {"127.0.0.1", 23, numeric, 0, 32, 0, nullptr, "23"},
        {"127.0.0.1", 23, numeric, 64, 0, 0, "127.0.0.1", nullptr},
        {"127.0.0.1", 23, numeric, 0, 0, EAI_NONAME, nullptr, nullptr},
    };
    for (const t_reverse_case& row : cases) {
        SCOPED_TRACE(std::string(row.address) + ":" + std::to_string(row.port) + " flags " +
                     std::to_string(row.flags) + " capacities " + std::to_string(row.host_capacity) + "/" +
                     std::to_string(row.service_capacity));
        sockaddr_in address = ipv4_address(row.address, row.port);
        // Pre-filled so a row can show that a buffer passed as null kept its text.
        char host[64] = "untouched";
        char service[32] = "untouched";
        int code = fallback_get_name_info(
            reinterpret_cast<const sockaddr*>(&address), sizeof address, row.host_capacity ? host : nullptr,
            row.host_capacity, row.service_capacity ? service : nullptr, row.service_capacity, row.flags);
        EXPECT_EQ(code, row.code);
        // Buffer contents are only compared on success.
        if (code != 0)
            continue;
        EXPECT_STREQ(host, row.host ? row.host : "untouched");
        EXPECT_STREQ(service, row.service ? row.service : "untouched");
    }
}

// An address one byte short of a sockaddr_in, or a null address, gives WSAEFAULT; a full-length
// address of another family gives EAI_FAMILY.
TEST_F(Resolver, FallbackReverseRefusesOtherAddresses)
{
    sockaddr_in address = ipv4_address("127.0.0.1", 23);
    char host[64];
    char service[32];
    EXPECT_EQ(fallback_get_name_info(reinterpret_cast<const sockaddr*>(&address), sizeof address - 1, host,
                                     sizeof host, service, sizeof service, 0),
              WSAEFAULT);
    EXPECT_EQ(fallback_get_name_info(nullptr, sizeof address, host, sizeof host, service, sizeof service, 0),
              WSAEFAULT);
    address.sin_family = AF_INET6;
    EXPECT_EQ(fallback_get_name_info(reinterpret_cast<const sockaddr*>(&address), sizeof address, host,
                                     sizeof host, service, sizeof service, 0),
              EAI_FAMILY);
}

// True only when all three calls are the built-in ones and no library was loaded for them.
bool is_fallback(const t_resolver& resolver)
{
    return resolver.get_address_info == fallback_get_address_info &&
           resolver.get_name_info == fallback_get_name_info &&
           resolver.free_address_info == fallback_free_address_info && !resolver.library;
}

// Names are passed as written; the first one that gives all three calls is taken along with its
// loaded library.
TEST_F(Resolver, SystemLibraryWithAllThreeCallsIsTaken)
{
    const char* const names[] = {"\\ws2_32", "\\wship6"};
    t_resolver resolver = find_resolver(names, 2);
    EXPECT_FALSE(is_fallback(resolver));
    EXPECT_NE(resolver.library, nullptr);
    EXPECT_NE(resolver.get_name_info, nullptr);
    EXPECT_NE(resolver.free_address_info, nullptr);
}

// A name that does not load and a library without the calls are both passed over, and the search
// moves to the next name. The library taken must be the ws2_32.dll already loaded in the process.
TEST_F(Resolver, LibrariesWithoutTheCallsAreSkipped)
{
    const char* const names[] = {"\\no-such-library-here", "\\kernel32", "\\ws2_32"};
    t_resolver resolver = find_resolver(names, 3);
    EXPECT_FALSE(is_fallback(resolver));
    EXPECT_EQ(resolver.library, GetModuleHandleA("ws2_32.dll"));
}

// With no name giving all three calls, or a count of 0, the built-in set comes back.
TEST_F(Resolver, NoLibraryWithTheCallsGivesTheFallback)
{
    const char* const names[] = {"\\kernel32", "\\no-such-library-here"};
    EXPECT_TRUE(is_fallback(find_resolver(names, 2)));
    EXPECT_TRUE(is_fallback(find_resolver(names, 0)));
}

// The same object comes back on each call, so the search runs once per process, and it is expected
// to find a system library here.
TEST_F(Resolver, ProcessResolverIsFoundOnce)
{
    const t_resolver& first = process_resolver();
    const t_resolver& second = process_resolver();
    EXPECT_EQ(&first, &second);
    EXPECT_FALSE(is_fallback(first));
}

TEST_F(Resolver, ResolvesIpv4AddressAndPort)
{
    platform::t_ipv4_address address;
    // On success the last error is left at 0.
    ASSERT_EQ(platform::resolve_ipv4("127.0.0.1", "23", address), 0);
    EXPECT_EQ(WSAGetLastError(), 0);
    sockaddr_in expected = ipv4_address("127.0.0.1", 23);
    EXPECT_EQ(std::memcmp(address.bytes, &expected, sizeof address.bytes), 0);
    // The bytes are a sockaddr_in image: the family first, then port 23 in network order at bytes
    // 2 and 3 (0, 23), then 127, 0, 0, 1. All 16 bytes are compared, so the padding must be zero.
    const uint8_t bytes[16] = {AF_INET, 0, 0, 23, 127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(address.bytes, bytes, sizeof bytes), 0);

    // Service names are looked up too: "telnet" gives 0 and 23 in the port bytes.
    ASSERT_EQ(platform::resolve_ipv4("127.0.0.1", "telnet", address), 0);
    EXPECT_EQ(address.bytes[2], 0);
    EXPECT_EQ(address.bytes[3], 23);
}

TEST_F(Resolver, FailureLeavesTheDestinationAndSetsTheLastError)
{
    platform::t_ipv4_address address;
    // Filled with 0xAB first so the loop below can show that no byte was written on failure.
    std::memset(address.bytes, 0xAB, sizeof address.bytes);
    int code = platform::resolve_ipv4("127.0.0.1", "no-such-service-here", address);
    EXPECT_NE(code, 0);
    // The non-zero code returned is also the value set as the last error.
    EXPECT_EQ(WSAGetLastError(), code);
    for (uint8_t byte : address.bytes)
        EXPECT_EQ(byte, 0xAB);
}

// The addresses tried after the first: both families, through the same
// resolver calls.
TEST_F(Resolver, ResolvesAddressesOfBothFamilies)
{
    std::vector<platform::t_ip_address> addresses;
    // Each entry carries ipv6, a host-order port and raw address bytes, 4 used for IPv4 and 16 for
    // IPv6. The vector is cleared before each call here, and a failure must add nothing.
    ASSERT_EQ(platform::resolve_addresses("127.0.0.1", "23", addresses), 0);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_FALSE(addresses[0].ipv6);
    EXPECT_EQ(addresses[0].port, 23);
    const uint8_t loopback_ipv4[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(addresses[0].address, loopback_ipv4, 4), 0);

    addresses.clear();
    ASSERT_EQ(platform::resolve_addresses("::1", "8023", addresses), 0);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_TRUE(addresses[0].ipv6);
    EXPECT_EQ(addresses[0].port, 8023);
    const uint8_t loopback_ipv6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(addresses[0].address, loopback_ipv6, 16), 0);

    addresses.clear();
    EXPECT_NE(platform::resolve_addresses("127.0.0.1", "no-such-service-here", addresses), 0);
    EXPECT_TRUE(addresses.empty());
}

} // namespace
