// The connection's socket, and the addresses tried where the first fails.
#include "app/connect.h"

#include <optional>
#include <vector>

namespace {

// About a minute of silence, then a probe every 15 seconds; four unanswered
// probes end the connection: two minutes after the host went away.
constexpr int keepalive_idle_seconds = 60;
constexpr int keepalive_interval_seconds = 15;
constexpr int keepalive_probes = 4;

platform::t_handle with_keepalive(platform::t_handle socket)
{
    if (socket != platform::invalid_handle)
        platform::socket_keep_alive(socket, keepalive_idle_seconds, keepalive_interval_seconds,
                                    keepalive_probes);
    return socket;
}

// The address in the 16-byte layout in our terms; none when it was never
// filled in (the host has no IPv4 address).
std::optional<platform::t_ip_address> address_of(const platform::t_ipv4_address& ipv4)
{
    constexpr uint8_t family_ipv4 = 2; // AF_INET, low byte first
    if (ipv4.bytes[0] != family_ipv4 || ipv4.bytes[1] != 0)
        return std::nullopt;
    platform::t_ip_address address;
    address.port = static_cast<uint16_t>(ipv4.bytes[2] << 8 | ipv4.bytes[3]);
    for (int k = 0; k < 4; ++k)
        address.address[k] = ipv4.bytes[4 + k];
    return address;
}

// A socket of the address's family in place of the record's last one.
void replace_socket(t_socket& record, const platform::t_ip_address& address)
{
    if (record.handle != platform::invalid_handle)
        platform::socket_close(record.handle);
    platform::socket_close_event(record.event);
    record.handle = open_tcp_socket(address);
    record.status = record.handle != platform::invalid_handle ? 0 : -1;
    record.event = platform::socket_event_for(record.handle);
}

} // namespace

platform::t_handle open_tcp_socket()
{
    return with_keepalive(platform::socket_create_tcp());
}

platform::t_handle open_tcp_socket(const platform::t_ip_address& address)
{
    return with_keepalive(platform::socket_create_tcp(address));
}

int32_t connect_to_other_addresses(t_socket& record, const char* host, const char* port,
                                   const platform::t_ipv4_address& tried)
{
    std::vector<platform::t_ip_address> addresses;
    if (platform::resolve_addresses(host, port, addresses) != 0)
        return record.status;
    std::optional<platform::t_ip_address> first = address_of(tried);
    for (const platform::t_ip_address& address : addresses) {
        if (first && address == *first)
            continue;
        replace_socket(record, address);
        record.status = platform::socket_connect(record.handle, address);
        if (record.status == 0)
            break;
    }
    return record.status;
}
