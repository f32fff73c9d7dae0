// Command-line host and port texts, as anyone may type them, through the
// program entry's reading of its arguments and the resolution of host and
// port into the address it connects to.
//
// Input: up to three texts separated by NUL bytes, taken as the arguments
// after the program name. No name ever goes to the network: a host text is
// handed to the resolver only when the system reads it as a numeric IPv4
// address in full (then no lookup happens); any other host text stands
// aside for 127.0.0.1 so that the port text is still resolved. Port texts
// are numbers or service names, which come from the local services file.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/resolve.h"
#include "fuzz/fuzz_input.h"

namespace {

// True when getaddrinfo takes the text as a numeric IPv4 address and does
// no lookup: inet_aton accepts it and nothing follows the address (inet_aton
// itself stops at white space; the resolver would then look the whole text up).
bool numeric_ipv4(const std::string& text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' ||
              c == 'X' || c == '.'))
            return false;
    in_addr address{};
    return !text.empty() && inet_aton(text.c_str(), &address) != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // The arguments, as the shell would hand them over: NUL-terminated texts.
    std::vector<std::string> arguments(1, "vorlix");
    std::string text;
    for (std::size_t i = 0; i < size && arguments.size() < 4; ++i) {
        if (data[i] == 0) {
            arguments.push_back(text);
            text.clear();
        } else {
            text += static_cast<char>(data[i]);
        }
    }
    if (arguments.size() < 4 && size > 0 && data[size - 1] != 0)
        arguments.push_back(text);

    // The entry's reading: the first is the host, the second the port.
    std::string host;
    std::string port = "23";
    if (arguments.size() > 1)
        host = arguments[1];
    if (arguments.size() > 2)
        port = arguments[2];
    if (host.empty())
        return 0; // the usage line; nothing is resolved

    const std::string& resolved_host = numeric_ipv4(host) ? host : std::string("127.0.0.1");
    platform::t_ipv4_address address{};
    platform::t_ipv4_address untouched = address;
    resolve_address(port.c_str(), resolved_host.c_str(), address);
    // Either left as it was, or an IPv4 address in the layout the socket takes.
    if (std::memcmp(&address, &untouched, sizeof address) != 0) {
        uint16_t family = static_cast<uint16_t>(address.bytes[0] | (address.bytes[1] << 8));
        fuzz::check(family == AF_INET, "resolved to a family other than IPv4");
        for (int i = 8; i < 16; ++i)
            fuzz::check(address.bytes[i] == 0, "padding of the address not zero");
    }
    return 0;
}
