// The frame of the shown buffer, put together at each present and handed to
// the frame sink, and what it points into until the next present: a copy of
// the shown cells, and the lines the console's own screen scrolled off.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/emulated_console/frame.h"
#include "platform/emulated_console/scrolled_off_lines.h"

namespace platform::emulated {

class t_emulated_console;
class t_screen_buffer;

class t_frame_assembly
{
public:
    // Where frames go from now on; with none, presents hand nothing on and
    // the console's own screen keeps no line it scrolls off.
    void set_sink(t_frame_sink sink, t_screen_buffer& standard_output);
    // The console's own screen started over or took a new size: the lines
    // kept from before go.
    void restart(t_screen_buffer& standard_output);
    // Hands the frame of the console's shown buffer to the sink; false when
    // there is none.
    bool hand_on(t_emulated_console& console);
    // The lines scrolled off since the last present are on their way.
    void forget_scrolled_off() { scrolled_off_.clear(); }

private:
    t_frame_sink sink_ = nullptr;
    t_scrolled_off_lines scrolled_off_;
    std::vector<t_cell> cells_;
    std::vector<uint8_t> written_;
};

} // namespace platform::emulated
