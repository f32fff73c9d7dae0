// Frame assembly: the shown buffer and what changed since the last present,
// as the frame states them.
#include "platform/emulated_console/frame_assembly.h"

#include <algorithm>

#include "platform/emulated_console/console_state.h"

namespace platform::emulated {

void t_frame_assembly::set_sink(t_frame_sink sink, t_screen_buffer& standard_output)
{
    sink_ = sink;
    restart(standard_output);
}

void t_frame_assembly::restart(t_screen_buffer& standard_output)
{
    scrolled_off_.start(standard_output.columns(), standard_output.rows());
    // The lines it scrolls off are kept only while something draws them:
    // they travel with the next frame to the user's scrollback.
    standard_output.keep_scrolled_off = sink_ ? &scrolled_off_ : nullptr;
}

bool t_frame_assembly::hand_on(t_emulated_console& console)
{
    if (!sink_)
        return false;
    const t_screen_buffer& shown = *console.buffers.shown();
    const t_screen_buffer& own_screen = *console.buffers.standard_output();
    shown.copy_out(cells_, written_);
    t_frame frame;
    frame.columns = shown.columns();
    frame.rows = shown.rows();
    frame.cells = cells_.data();
    frame.written = written_.data();
    frame.cursor_x = shown.cursor_x();
    frame.cursor_y = shown.cursor_y();
    frame.cursor_visible = shown.cursor_info.visible;
    frame.scrolled_lines = console.buffer_switched || console.resized ? -1 : shown.scrolled_lines;
    frame.scrolled_off_count = std::max(own_screen.scrolled_lines, 0);
    if (frame.scrolled_off_count > 0)
        frame.scrolled_off = scrolled_off_.oldest_first();
    frame.buffer_switched = console.buffer_switched;
    frame.buffer = &shown == &own_screen ? 0 : 1;
    frame.resized = console.resized;
    frame.title_changed = console.title_changed;
    frame.title = console.title;
    console.buffers.for_each([&frame](const t_screen_buffer& buffer) { frame.bells += buffer.bells; });
    sink_(frame);
    return true;
}

} // namespace platform::emulated
