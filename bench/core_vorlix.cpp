// Vorlix's receive path driven in-process: the host's bytes handed out one
// arrival at a time, each read a byte at a time through the telnet receive
// state machine into the terminal and t_stdio_console, then one flush, as the
// telnet loop serves a batch. No frame sink: nothing is drawn.
#include "bench/core_vorlix.h"

#include "console/stdio_console.h"
#include "io/stream.h"
#include "platform/posix/emulated_console.h"
#include "telnet/telnet.h"
#include "terminal/terminal.h"

namespace bench {
namespace {

// Bytes from memory in arrivals of a fixed size; available() counts what is
// left of the current one, as the socket stream counts its buffer.
class t_memory_stream : public io::t_input_stream
{
public:
    const uint8_t* next;
    const uint8_t* end;
    const uint8_t* arrival_end;
    std::size_t arrival_size;

    t_memory_stream(const std::string& bytes, std::size_t chunk)
        : next(reinterpret_cast<const uint8_t*>(bytes.data())), end(next + bytes.size()),
          arrival_end(next), arrival_size(chunk)
    {
    }
    // The next arrival; false at the end of the bytes.
    bool arrive()
    {
        if (next == end)
            return false;
        arrival_end = next + std::min<std::size_t>(arrival_size, static_cast<std::size_t>(end - next));
        return true;
    }
    uint32_t read(uint8_t* destination, uint32_t count) override
    {
        uint32_t delivered = 0;
        while (delivered < count && next != arrival_end)
            destination[delivered++] = *next++;
        return delivered;
    }
    bool eof() override { return next == end; }
    uint32_t available() override { return static_cast<uint32_t>(arrival_end - next); }
};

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

uint64_t run_vorlix(const std::string& escaped, int columns, int rows, std::size_t chunk_size)
{
    platform::posix::emulated_console::reset(columns, rows);
    uint64_t sum = 0;
    {
        t_stdio_console console;
        t_terminal terminal(&console);
        t_memory_stream host(escaped, chunk_size);
        t_null_stream replies;
        t_telnet telnet(&host, &replies, &terminal);
        while (host.arrive()) {
            do {
                uint8_t c = 0;
                host.read(&c, 1);
                telnet.receive(c);
            } while (host.available() > 0);
            console.flush();
        }
        const auto& shown = platform::posix::emulated_console::shown_buffer();
        for (int y = 0; y < shown.rows(); ++y)
            sum += shown.cell(0, y).unit;
    }
    return sum;
}

} // namespace bench
