// Host and port text to the IPv4 address the program connects to.
#pragma once

#include "platform/platform.h"

// Fills destination with the first IPv4 address of host and port (a number
// or a service name) and returns it; leaves it untouched when resolution
// fails, so a connection to it fails in turn.
platform::t_ipv4_address& resolve_address(const char* port, const char* host,
                                          platform::t_ipv4_address& destination);
