// The socket streams: every socket call leaves its result in the shared
// record, and a negative result there is the end of the input stream.
#include "io/socket_stream.h"

#include <algorithm>
#include <cstring>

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

uint32_t t_socket_input_stream::read(uint8_t* destination, uint32_t count)
{
    // What the buffer holds, then a refill by one recv each while more is
    // asked. The telnet loop asks for one byte when the connection is ready
    // (the refill), then for the rest of what arrived.
    uint32_t remaining = count;
    while (remaining > 0) {
        auto held = static_cast<uint32_t>(fill_end - read_pos);
        uint32_t taken = std::min(held, remaining);
        if (taken > 0) {
            std::memcpy(destination, read_pos, taken);
            destination += taken;
            read_pos += taken;
            remaining -= taken;
        }
        if (remaining == 0)
            break;
        // Refill with whatever the socket holds, up to the whole buffer.
        int result = platform::socket_recv(socket->handle, buffer, static_cast<int>(capacity));
        socket->status = result;
        read_pos = buffer;
        fill_end = buffer + (result > 0 ? result : 0);
        if (result <= 0)
            break;
    }
    uint32_t delivered = count - remaining;
    if (delivered == 0)
        at_end = true;
    return delivered;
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
