// The emulated console object: starting over, resizes, handles opened and
// closed, the buffer shown, the title, presents; and the calls tools and
// tests make on it.
#include "platform/emulated_console/emulated_console.h"

#include <algorithm>

#include "platform/emulated_console/console_state.h"

namespace platform::emulated {

t_emulated_console console_instance;

t_emulated_console& the_console()
{
    if (!console_instance.started)
        console_instance.restart(80, 25);
    return console_instance;
}

void t_emulated_console::restart(int columns_, int rows_)
{
    columns = std::clamp(columns_, 1, max_columns);
    rows = std::clamp(rows_, 1, max_rows);
    buffers.restart(columns, rows);
    handles.restart(buffers.standard_output());
    frames.restart(*buffers.standard_output());
    title.clear();
    input_mode = 0x0007;
    title_changed = buffer_switched = resized = presented = false;
    started = true;
}

void t_emulated_console::resize(int columns_, int rows_)
{
    columns = std::clamp(columns_, 1, max_columns);
    rows = std::clamp(rows_, 1, max_rows);
    buffers.for_each([this](t_screen_buffer& buffer) { buffer.resize(columns, rows); });
    frames.restart(*buffers.standard_output());
    if (presented) {
        // The user's terminal is drawn anew at its new size.
        buffers.for_each([](t_screen_buffer& buffer) { buffer.mark_all_written(); });
        resized = true;
    } else {
        // Nothing drawn yet: the console takes the size of the terminal it
        // starts on, whose rows are still those it will scroll.
        buffers.for_each([](t_screen_buffer& buffer) { buffer.scrolled_lines = 0; });
    }
}

t_handle t_emulated_console::open(t_screen_buffer* buffer)
{
    buffers.named(buffer);
    return handles.add(buffer);
}

void t_emulated_console::close(t_handle handle)
{
    if (t_screen_buffer* buffer = handles.remove(handle))
        buffers.unnamed(buffer);
}

void t_emulated_console::show(t_screen_buffer* buffer)
{
    if (buffers.show(buffer))
        buffer_switched = true;
}

void t_emulated_console::set_title(const char* text)
{
    title = text ? text : "";
    title_changed = true;
}

void t_emulated_console::present()
{
    if (frames.hand_on(*this))
        presented = true;
    buffers.for_each([](t_screen_buffer& buffer) {
        buffer.scrolled_lines = 0;
        buffer.bells = 0;
    });
    frames.forget_scrolled_off();
    buffer_switched = resized = title_changed = false;
}

void set_frame_sink(t_frame_sink sink)
{
    t_emulated_console& console = the_console();
    console.frames.set_sink(sink, *console.buffers.standard_output());
}

void reset(int columns, int rows)
{
    console_instance.restart(columns, rows);
}

void resize(int columns, int rows)
{
    the_console().resize(columns, rows);
}

const t_screen_buffer& shown_buffer()
{
    return *the_console().buffers.shown();
}

bool shown_is_standard_output()
{
    t_emulated_console& console = the_console();
    return console.buffers.shown() == console.buffers.standard_output();
}

t_screen_buffer* buffer_for(t_handle handle)
{
    return named_buffer(handle);
}

const std::string& title()
{
    return the_console().title;
}

} // namespace platform::emulated
