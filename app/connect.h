// The connection: a TCP socket with keepalive, connected first as it always
// was, to the first IPv4 address of the host; where that fails, to the other
// addresses of the host, IPv6 included.
#pragma once

#include "io/socket_stream.h"
#include "platform/platform.h"

// A TCP socket (IPv4, or the family of address) with keepalive on, so that a
// host that vanishes without a word is noticed within minutes.
platform::t_handle open_tcp_socket();
platform::t_handle open_tcp_socket(const platform::t_ip_address& address);

// Called when connecting to tried (the first IPv4 address, or nothing when
// the host has none) has failed: every other address of host and port, in
// the resolver's order, each on a new socket in record, until one connects.
// Returns record's status: 0 when connected.
int32_t connect_to_other_addresses(t_socket& record, const char* host, const char* port,
                                   const platform::t_ipv4_address& tried);
