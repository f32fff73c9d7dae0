// The socket implementations of the byte streams and the record they share.
#pragma once

#include <cstdint>

#include "io/stream.h"
#include "platform/platform.h"

// One connection as the program entry sets it up; both streams borrow it.
struct t_socket
{
    // Result of the last socket call on this record: -1 at start, 0 once the
    // socket exists, then what connect, the event selection, recv and send
    // returned. Negative: the connection is unusable.
    int32_t status = -1;
    platform::t_handle handle = platform::invalid_handle; // invalid before creation and after close
    platform::t_handle event = platform::invalid_handle;  // readiness handle of the socket
};

namespace io {

// Received bytes from a 64 KiB buffer, refilled by one recv when the caller
// asks for more than it holds.
class t_socket_input_stream : public t_input_stream
{
public:
    t_socket* socket; // borrowed
    uint32_t capacity = 65536;
    uint8_t* buffer;             // owned, capacity bytes
    uint8_t* read_pos = nullptr; // next byte to deliver; null before the first refill
    uint8_t* fill_end = nullptr; // one past the last received byte
    bool at_end = false;         // a read delivered nothing; never cleared

    explicit t_socket_input_stream(t_socket* record);
    ~t_socket_input_stream() override;
    t_socket_input_stream(const t_socket_input_stream&) = delete;
    t_socket_input_stream& operator=(const t_socket_input_stream&) = delete;

    platform::t_handle get_event() override;
    void close() override;
    uint32_t read(uint8_t* destination, uint32_t count) override;
    bool eof() override;
    uint32_t available() override;
};

// Bytes to the host: one send per write, never waiting.
class t_socket_output_stream : public t_output_stream
{
public:
    t_socket* socket; // borrowed

    explicit t_socket_output_stream(t_socket* record) : socket(record) {}

    // A full socket takes 0 bytes and leaves status at 0: the connection
    // is still good.
    int32_t write(const uint8_t* source, int32_t count) override;
    platform::t_handle get_write_event() override;
};

} // namespace io
