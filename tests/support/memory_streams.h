// In-memory byte streams for driving the telnet loop without a network.
//
// t_script_input_stream delivers a list of arrivals the way the socket stream
// does: the first read of an arrival takes all of it into the "buffer",
// available() counts what is left of it, and a read with nothing left and no
// further arrival delivers nothing and sets the end. Its readiness handle is
// a manual-reset event that is signalled while there is something to read or
// the end to report, unless the test holds it back.
//
// t_recording_output_stream keeps every write as one string, so a test sees
// exactly how the bytes were split into calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "io/stream.h"
#include "platform/platform.h"

namespace test_support {

class t_script_input_stream : public io::t_input_stream
{
public:
    std::vector<std::string> arrivals;
    bool held = false; // while true the readiness handle stays unsignalled
    bool closed = false;
    int close_calls = 0;
    int reads = 0;
    platform::t_handle event;
    // Called with the number of reads made so far, before each read: lets a
    // test change the world at a chosen read. The telnet loop reads an
    // arrival's first byte, then the rest of it (in blocks of 16 KiB).
    std::function<void(int)> before_read;

    explicit t_script_input_stream(std::vector<std::string> script = {})
        : arrivals(std::move(script)), event(platform::create_event(true, false))
    {}
    ~t_script_input_stream() override { platform::close_event(event); }
    t_script_input_stream(const t_script_input_stream&) = delete;
    t_script_input_stream& operator=(const t_script_input_stream&) = delete;

    // Lets the loop see the arrivals (and after them, the end).
    void release()
    {
        held = false;
        platform::set_event(event);
    }

    platform::t_handle get_event() override
    {
        if (!held)
            platform::set_event(event);
        return event;
    }
    void close() override
    {
        ++close_calls;
        closed = true;
    }
    uint32_t read(uint8_t* destination, uint32_t count) override
    {
        if (before_read)
            before_read(reads);
        ++reads;
        uint32_t delivered = 0;
        while (delivered < count) {
            if (position == current.size()) {
                // A refill takes the next whole arrival, if any.
                if (next_arrival == arrivals.size())
                    break;
                current = arrivals[next_arrival++];
                position = 0;
                if (current.empty())
                    break;
            }
            destination[delivered++] = static_cast<uint8_t>(current[position++]);
        }
        if (delivered == 0)
            at_end = true;
        return delivered;
    }
    bool eof() override { return at_end || failed; }
    uint32_t available() override { return static_cast<uint32_t>(current.size() - position); }

    bool at_end = false;
    bool failed = false; // set by a test to stand for a negative socket status

private:
    std::string current;
    std::size_t position = 0;
    std::size_t next_arrival = 0;
};

class t_recording_output_stream : public io::t_output_stream
{
public:
    std::vector<std::string> writes;
    std::function<void()> after_write;

    int32_t write(const uint8_t* source, int32_t count) override
    {
        writes.emplace_back(reinterpret_cast<const char*>(source), static_cast<std::size_t>(count));
        if (after_write)
            after_write();
        return count;
    }

    std::string all() const
    {
        std::string joined;
        for (const std::string& w : writes)
            joined += w;
        return joined;
    }
};

} // namespace test_support
