// Vorlix's receive path driven in-process: the host's bytes placed in the
// socket input stream's buffer one arrival at a time (where a recv would put
// them), each served by the telnet loop's own receive_batch: through the
// telnet receive state machine into the terminal and t_stdio_console, then
// one flush. No frame sink: nothing is drawn.
#include "bench/core_vorlix.h"

#include <algorithm>
#include <cstring>

#include "console/stdio_console.h"
#include "io/socket_stream.h"
#include "platform/emulated_console/emulated_console.h"
#include "telnet/telnet.h"
#include "terminal/terminal.h"

namespace bench {
namespace {

class t_null_stream : public io::t_output_stream
{
public:
    int32_t write(const uint8_t*, int32_t count) override { return count; }
};

} // namespace

std::string telnet_escape(const std::string& stream)
{
    std::string escaped;
    escaped.reserve(stream.size());
    for (char c : stream) {
        escaped += c;
        if (static_cast<uint8_t>(c) == telnet::cmd_iac)
            escaped += c;
    }
    return escaped;
}

uint64_t run_vorlix(const std::string& escaped, int columns, int rows, std::size_t chunk_size, bool utf8)
{
    platform::emulated::reset(columns, rows);
    uint64_t sum = 0;
    {
        t_stdio_console console;
        t_terminal terminal(&console);
        if (utf8)
            terminal.set_host_charset(t_charset::utf8);
        t_socket connection; // no socket: every byte comes from the buffer
        io::t_socket_input_stream host(&connection);
        t_null_stream replies;
        t_telnet telnet(&host, &replies, &terminal);
        std::size_t arrival = std::min<std::size_t>(chunk_size, host.capacity);
        for (std::size_t at = 0; at < escaped.size(); at += arrival) {
            std::size_t length = std::min(arrival, escaped.size() - at);
            std::memcpy(host.buffer, escaped.data() + at, length);
            host.read_pos = host.buffer;
            host.fill_end = host.buffer + length;
            // One arrival, as the telnet loop serves it.
            telnet.receive_batch();
        }
        const auto& shown = platform::emulated::shown_buffer();
        for (int y = 0; y < shown.rows(); ++y)
            sum += shown.cell(0, y).code_point;
    }
    return sum;
}

} // namespace bench
