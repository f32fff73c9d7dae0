// Host and port text to an IPv4 address.
#include <gtest/gtest.h>

#include <array>

#include "app/resolve.h"

namespace {

// The 16 bytes are copied into an array so that one comparison checks the whole address, padding
// included.
std::array<uint8_t, 16> bytes_of(const platform::t_ipv4_address& address)
{
    std::array<uint8_t, 16> bytes{};
    for (int k = 0; k < 16; ++k)
        bytes[k] = address.bytes[k];
    return bytes;
}

TEST(Resolve, ADottedAddressAndANumericPort)
{
    platform::t_ipv4_address address;
    platform::t_ipv4_address& result = resolve_address("23", "127.0.0.1", address);
    EXPECT_EQ(&result, &address);
    // Family 2 sits in the first two bytes and the port in network order in bytes 2 and 3. Port 23
    // gives 0 and 23, then the four address bytes follow, and the rest stays zero.
    EXPECT_EQ(bytes_of(address),
              (std::array<uint8_t, 16>{2, 0, 0, 23, 127, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Bytes 2 and 3 are checked only when the name resolved. An unknown name leaves byte 0 at zero.
TEST(Resolve, AServiceNameGivesItsPort)
{
    platform::t_ipv4_address address;
    resolve_address("telnet", "127.0.0.1", address);
    // Where the services database knows the name; without one the address stays empty.
    if (address.bytes[0] != 0) {
        EXPECT_EQ(address.bytes[2], 0);
        EXPECT_EQ(address.bytes[3], 23);
    }
}

// 8023 is 0x1F53, so byte 2 holds 0x1F and byte 3 holds 0x53.
TEST(Resolve, APortAbove255IsInNetworkOrder)
{
    platform::t_ipv4_address address;
    resolve_address("8023", "127.0.0.1", address);
    EXPECT_EQ(address.bytes[2], 8023 >> 8);
    EXPECT_EQ(address.bytes[3], 8023 & 0xFF);
}

TEST(Resolve, LocalhostIsTheLoopbackAddress)
{
    platform::t_ipv4_address address;
    resolve_address("23", "localhost", address);
    EXPECT_EQ(address.bytes[0], 2);
    EXPECT_EQ(address.bytes[4], 127);
}

// Texts that must leave the destination as it was.
TEST(Resolve, FailuresLeaveTheDestinationUntouched)
{
    // Both ends of the destination carry marker bytes, which a partial write would change. Ports
    // outside 0..65535 fail even with leading zeros, as 70000 does.
    const struct
    {
        const char* host;
        const char* port;
    } rows[] = {
        {"::1", "23"},                         // IPv6 only
        {"no-such-host.invalid", "23"},        // does not resolve
        {"127.0.0.1", "no-such-service-name"}, // unknown service
        {"127.0.0.1", "-5"},
        {"127.0.0.1", "65536"}, // not taken modulo 65536
        {"127.0.0.1", "99999"},
        {"127.0.0.1", "000000000000000000070000"},
        {"127.0.0.1.5.6", "23"},
        {"", "23"},
    };
    for (const auto& row : rows) {
        platform::t_ipv4_address address;
        address.bytes[0] = 0xAB;
        address.bytes[15] = 0xCD;
        resolve_address(row.port, row.host, address);
        EXPECT_EQ(address.bytes[0], 0xAB) << row.host << ":" << row.port;
        EXPECT_EQ(address.bytes[15], 0xCD) << row.host << ":" << row.port;
    }
}

// 65535 is the top port, FF FF. Leading zeros are read as decimal, so "0023" gives 23.
TEST(Resolve, TheHighestPortAndLeadingZeros)
{
    platform::t_ipv4_address address;
    resolve_address("65535", "127.0.0.1", address);
    EXPECT_EQ(address.bytes[2], 0xFF);
    EXPECT_EQ(address.bytes[3], 0xFF);
    resolve_address("0023", "127.0.0.1", address);
    EXPECT_EQ(address.bytes[2], 0);
    EXPECT_EQ(address.bytes[3], 23);
}

// A 5000-byte host fails to resolve, leaving byte 0 at zero.
TEST(Resolve, AnOverlongHostFails)
{
    std::string host(5000, 'a');
    platform::t_ipv4_address address;
    resolve_address("23", host.c_str(), address);
    EXPECT_EQ(address.bytes[0], 0);
}

} // namespace
