// Abstract byte streams: the only way the telnet layer touches a connection.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace io {

class t_stream
{
public:
    virtual ~t_stream() = default;
    // The handle the telnet loop waits on; arms readiness where needed.
    virtual platform::t_handle get_event() { return platform::null_handle; }
    virtual void close() {}
};

class t_input_stream : public t_stream
{
public:
    virtual uint32_t read(uint8_t* destination, uint32_t count) = 0;
    virtual bool eof() = 0;
    virtual uint32_t available() = 0;
};

class t_output_stream : public t_stream
{
public:
    // Bytes accepted, 0 to count; fewer than count when the connection
    // cannot take more now or has failed.
    virtual int32_t write(const uint8_t* source, int32_t count) = 0;
    // A handle that becomes ready when a write that took fewer bytes than
    // asked can go on; null when there is none to wait on.
    virtual platform::t_handle get_write_event() { return platform::null_handle; }
};

} // namespace io
