// The socket streams: every socket call leaves its result in the shared
// record, and a negative result there is the end of the input stream.
#include "io/socket_stream.h"

namespace io {

t_socket_input_stream::t_socket_input_stream(t_socket* record) : socket(record), buffer(new uint8_t[capacity])
{}

t_socket_input_stream::~t_socket_input_stream()
{
    delete[] buffer;
}

platform::t_handle t_socket_input_stream::get_event()
{
    // Arms read-ready and closed readiness and makes the socket non-blocking.
    socket->status = platform::socket_select_events(socket->handle, socket->event);
    return socket->event;
}

void t_socket_input_stream::close()
{
    if (socket->handle == platform::invalid_handle)
        return;
    platform::socket_close(socket->handle);
    socket->handle = platform::invalid_handle;
}

namespace {

// What the buffer holds, then refills by one recv each while more is asked.
// Not inlined: its registers would otherwise be saved on every one-byte read.
[[gnu::noinline]] uint32_t read_and_refill(t_socket_input_stream& stream, uint8_t* destination,
                                           uint32_t count)
{
    uint32_t remaining = count;
    while (remaining > 0) {
        while (stream.read_pos != stream.fill_end && remaining > 0) {
            *destination++ = *stream.read_pos++;
            --remaining;
        }
        if (remaining == 0)
            break;
        // Refill with whatever the socket holds, up to the whole buffer.
        int result =
            platform::socket_recv(stream.socket->handle, stream.buffer, static_cast<int>(stream.capacity));
        stream.socket->status = result;
        stream.read_pos = stream.buffer;
        stream.fill_end = stream.buffer + (result > 0 ? result : 0);
        if (result <= 0)
            break;
    }
    uint32_t delivered = count - remaining;
    if (delivered == 0)
        stream.at_end = true;
    return delivered;
}

} // namespace

uint32_t t_socket_input_stream::read(uint8_t* destination, uint32_t count)
{
    // The telnet loop's read, once per received byte: one byte served from
    // the buffer, kept apart from the refill so that it stays this short.
    if (count == 1 && read_pos != fill_end) {
        *destination = *read_pos++;
        return 1;
    }
    return read_and_refill(*this, destination, count);
}

bool t_socket_input_stream::eof()
{
    return socket->status < 0 || at_end;
}

uint32_t t_socket_input_stream::available()
{
    return static_cast<uint32_t>(fill_end - read_pos);
}

int32_t t_socket_output_stream::write(const uint8_t* source, int32_t count)
{
    int result = platform::socket_send(socket->handle, source, count);
    socket->status = result;
    return result < 0 ? 0 : result;
}

platform::t_handle t_socket_output_stream::get_write_event()
{
    return platform::socket_writable_handle(socket->handle);
}

} // namespace io
