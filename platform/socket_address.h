// Socket addresses of both families to and from t_ip_address, written once
// for both systems: sockaddr_in and sockaddr_in6 are laid out alike there.
// Included by the platform files after the system's socket headers, which
// it needs and does not include itself.
#pragma once

#include <cstring>

#include "platform/platform.h"

namespace platform {

// An address of the resolver's answer in our terms; false for a family we
// do not connect to.
inline bool from_socket_address(const sockaddr* address, socklen_t length, t_ip_address& out)
{
    if (!address)
        return false;
    t_ip_address converted;
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        sockaddr_in ipv4;
        std::memcpy(&ipv4, address, sizeof ipv4);
        std::memcpy(converted.address, &ipv4.sin_addr, 4);
        converted.port = ntohs(ipv4.sin_port);
    } else if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        sockaddr_in6 ipv6;
        std::memcpy(&ipv6, address, sizeof ipv6);
        converted.ipv6 = true;
        std::memcpy(converted.address, &ipv6.sin6_addr, 16);
        converted.port = ntohs(ipv6.sin6_port);
        converted.scope_id = ipv6.sin6_scope_id;
    } else {
        return false;
    }
    out = converted;
    return true;
}

// The socket address to connect to; returns its length.
inline socklen_t to_socket_address(const t_ip_address& address, sockaddr_storage& out)
{
    std::memset(&out, 0, sizeof out);
    if (!address.ipv6) {
        sockaddr_in ipv4;
        std::memset(&ipv4, 0, sizeof ipv4);
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = htons(address.port);
        std::memcpy(&ipv4.sin_addr, address.address, 4);
        std::memcpy(&out, &ipv4, sizeof ipv4);
        return sizeof ipv4;
    }
    sockaddr_in6 ipv6;
    std::memset(&ipv6, 0, sizeof ipv6);
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(address.port);
    std::memcpy(&ipv6.sin6_addr, address.address, 16);
    ipv6.sin6_scope_id = address.scope_id;
    std::memcpy(&out, &ipv6, sizeof ipv6);
    return sizeof ipv6;
}

} // namespace platform
