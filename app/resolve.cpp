// Resolution is the platform resolver's first IPv4 answer, nothing more.
#include "app/resolve.h"

platform::t_ipv4_address& resolve_address(const char* port, const char* host,
                                          platform::t_ipv4_address& destination)
{
    // The outcome is not looked at: an address left unfilled fails to connect.
    (void)platform::resolve_ipv4(host, port, destination);
    return destination;
}
