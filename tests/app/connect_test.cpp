// The connection's socket and the addresses tried after the first: numeric
// hosts resolved in our terms, an IPv6 host reached where the IPv4 attempt
// failed, and keepalive on every socket.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "app/connect.h"
#include "platform/platform.h"

namespace {

platform::t_ip_address ipv4(std::initializer_list<uint8_t> bytes, uint16_t port)
{
    platform::t_ip_address address;
    std::copy(bytes.begin(), bytes.end(), address.address);
    address.port = port;
    return address;
}

platform::t_ip_address ipv6_loopback(uint16_t port)
{
    platform::t_ip_address address;
    address.ipv6 = true;
    address.address[15] = 1;
    address.port = port;
    return address;
}

TEST(ResolveAddresses, NumericHostsOfBothFamilies)
{
    struct t_row
    {
        const char* host;
        const char* port;
        std::vector<platform::t_ip_address> addresses; // empty: refused
    };
    const t_row rows[] = {
        {"127.0.0.1", "23", {ipv4({127, 0, 0, 1}, 23)}},
        {"10.1.2.3", "8023", {ipv4({10, 1, 2, 3}, 8023)}},
        {"::1", "23", {ipv6_loopback(23)}},
        {"::1", "65535", {ipv6_loopback(65535)}},
        {"::1", "99999", {}},
        {"::1", "not-a-port", {}},
        {"1::2::3", "23", {}},
    };
    for (const t_row& row : rows) {
        std::vector<platform::t_ip_address> found;
        int result = platform::resolve_addresses(row.host, row.port, found);
        EXPECT_EQ(result == 0, !row.addresses.empty()) << row.host << " " << row.port;
        EXPECT_EQ(found, row.addresses) << row.host << " " << row.port;
    }
}

// A listener on ::1 only; port 0 when the machine has no IPv6 loopback.
struct t_ipv6_listener
{
    int fd = -1;
    uint16_t port = 0;

    t_ipv6_listener()
    {
        fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 4) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin6_port);
    }
    ~t_ipv6_listener() { ::close(fd); }
};

TEST(ConnectToOtherAddresses, AnIpv6HostIsReachedWhereTheIpv4AttemptFailed)
{
    t_ipv6_listener host;
    if (host.port == 0)
        GTEST_SKIP() << "no IPv6 loopback";
    std::string port = std::to_string(host.port);
    t_socket record;
    record.handle = open_tcp_socket();
    record.event = platform::socket_event_for(record.handle);
    platform::t_ipv4_address unfilled; // ::1 has no IPv4 address
    ASSERT_NE(platform::socket_connect(record.handle, unfilled), 0);
    EXPECT_EQ(connect_to_other_addresses(record, "::1", port.c_str(), unfilled), 0);
    EXPECT_EQ(record.status, 0);
    EXPECT_NE(record.handle, platform::invalid_handle);
    EXPECT_EQ(record.event, platform::socket_event_for(record.handle));
    platform::socket_close(record.handle);
}

TEST(ConnectToOtherAddresses, TheAddressAlreadyTriedIsNotTriedAgain)
{
    t_ipv6_listener refused; // closed again at once: nothing listens on its port
    uint16_t free_port = refused.port;
    if (free_port == 0)
        GTEST_SKIP() << "no IPv6 loopback";
    ::close(refused.fd);
    refused.fd = -1;
    std::string port = std::to_string(free_port);
    // 127.0.0.1 was the first address, and it was refused; it is the only
    // one of the answer, so nothing else is tried.
    platform::t_ipv4_address tried;
    const uint8_t layout[16] = {
        2, 0, static_cast<uint8_t>(free_port >> 8), static_cast<uint8_t>(free_port), 127, 0, 0, 1};
    std::copy(layout, layout + 16, tried.bytes);
    t_socket record;
    record.handle = open_tcp_socket();
    record.status = platform::socket_connect(record.handle, tried);
    ASSERT_NE(record.status, 0);
    platform::t_handle first = record.handle;
    EXPECT_EQ(connect_to_other_addresses(record, "127.0.0.1", port.c_str(), tried), record.status);
    EXPECT_NE(record.status, 0);
    EXPECT_EQ(record.handle, first); // no new socket
    // The other addresses of an answer are tried, and refused here.
    EXPECT_NE(connect_to_other_addresses(record, "::1", port.c_str(), tried), 0);
    platform::socket_close(record.handle);
}

TEST(OpenTcpSocket, KeepaliveIsOnWithAnIdleTimeOfAMinute)
{
    for (platform::t_handle socket : {open_tcp_socket(), open_tcp_socket(ipv6_loopback(23))}) {
        if (socket == platform::invalid_handle)
            continue; // no IPv6 here
        int fd = static_cast<int>(socket);
        int on = 0, idle = 0, interval = 0, probes = 0;
        socklen_t length = sizeof on;
        ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &length);
        ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &length);
        ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &length);
        ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, &length);
        EXPECT_EQ(on, 1);
        EXPECT_EQ(idle, 60);
        EXPECT_GT(interval, 0);
        EXPECT_GE(probes, 2);
        EXPECT_LE(idle + interval * probes, 180); // noticed within minutes
        platform::socket_close(socket);
    }
}

} // namespace
