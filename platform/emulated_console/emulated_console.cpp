// The platform's console screen-buffer calls on POSIX, over the emulated
// console: handles name screen buffers, the console shows one of them, and
// present_console hands the shown one to the frame sink.
#include "platform/emulated_console/emulated_console.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/emulated_console/frame.h"
#include "platform/platform.h"

namespace platform::emulated {
namespace {

// Console handles sit far above any file descriptor. Slot 0 is standard
// output, the console's own screen: it lasts as long as the process.
constexpr t_handle handle_base = 0x40000000;

struct t_owned_buffer
{
    std::unique_ptr<t_screen_buffer> buffer;
    int handles = 0;
};

struct t_console_state
{
    int columns = 80;
    int rows = 25;
    std::vector<t_owned_buffer> buffers; // [0] is standard output
    t_screen_buffer* shown = nullptr;
    std::string title; // as given, in UTF-8
    bool title_changed = false;
    bool buffer_switched = false;
    bool resized = false;
    // A frame went to the sink since the start: the user's terminal shows
    // what we drew, and a resize changes that.
    bool presented = false;
    uint32_t input_mode = 0x0007;
    t_scrolled_off_lines scrolled_off;
    std::vector<t_cell> frame_cells;
    std::vector<uint8_t> frame_written;
};

t_console_state& state();

// Handle slots are never reused, across resets too, so a stale handle
// names nothing rather than some newer buffer.
std::vector<t_screen_buffer*> slots;
// The handle looked up last and its buffer: the console's calls come in long
// runs on one buffer (a call per written character). Forgotten whenever a
// slot is emptied.
t_handle last_handle = invalid_handle;
t_screen_buffer* last_buffer = nullptr;
t_frame_sink frame_sink = nullptr;

// With no handle remembered, a look-up of invalid_handle itself must still
// find nothing: the buffer goes too (it may be gone).
void forget_last_handle()
{
    last_handle = invalid_handle;
    last_buffer = nullptr;
}

void start(t_console_state& console, int columns, int rows)
{
    console = t_console_state{};
    console.columns = std::clamp(columns, 1, max_columns);
    console.rows = std::clamp(rows, 1, max_rows);
    console.buffers.push_back({std::make_unique<t_screen_buffer>(console.columns, console.rows, false), 1});
    console.shown = console.buffers[0].buffer.get();
    std::fill(slots.begin(), slots.end(), nullptr);
    forget_last_handle();
    if (slots.empty())
        slots.push_back(nullptr);
    slots[0] = console.shown;
    console.scrolled_off.start(console.columns, console.rows);
}

t_console_state& state()
{
    static t_console_state console;
    static bool started = false;
    if (!started) {
        started = true;
        start(console, 80, 25);
    }
    return console;
}

t_screen_buffer* standard_output_buffer()
{
    return state().buffers[0].buffer.get();
}

t_owned_buffer* owner_of(t_screen_buffer* buffer)
{
    for (auto& owned : state().buffers) {
        if (owned.buffer.get() == buffer)
            return &owned;
    }
    return nullptr;
}

// A buffer goes when no handle names it and it is not shown; the console's
// own screen never goes.
void release_if_unused(t_screen_buffer* buffer)
{
    t_console_state& console = state();
    if (buffer == standard_output_buffer() || buffer == console.shown)
        return;
    auto found = std::find_if(console.buffers.begin(), console.buffers.end(),
                              [buffer](const t_owned_buffer& owned) { return owned.buffer.get() == buffer; });
    if (found != console.buffers.end() && found->handles <= 0)
        console.buffers.erase(found);
}

t_handle new_handle(t_screen_buffer* buffer)
{
    slots.push_back(buffer);
    if (t_owned_buffer* owned = owner_of(buffer))
        ++owned->handles;
    return handle_base + static_cast<t_handle>(slots.size() - 1);
}

// The console's code page is Latin-1: a byte is the code unit of its value.
char16_t from_code_page(char character)
{
    return static_cast<char16_t>(static_cast<unsigned char>(character));
}

// The console's own screen keeps the lines it scrolls off while something
// draws them: they travel with the next frame to the user's scrollback.
void keep_scrolled_off_lines()
{
    t_console_state& console = state();
    console.buffers[0].buffer->keep_scrolled_off = frame_sink ? &console.scrolled_off : nullptr;
}

} // namespace

void set_frame_sink(t_frame_sink sink)
{
    frame_sink = sink;
    keep_scrolled_off_lines();
}

void reset(int columns, int rows)
{
    start(state(), columns, rows);
}

void resize(int columns, int rows)
{
    t_console_state& console = state();
    console.columns = std::clamp(columns, 1, max_columns);
    console.rows = std::clamp(rows, 1, max_rows);
    for (auto& owned : console.buffers)
        owned.buffer->resize(console.columns, console.rows);
    console.scrolled_off.start(console.columns, console.rows);
    if (console.presented) {
        // The user's terminal is drawn anew at its new size.
        for (auto& owned : console.buffers)
            owned.buffer->mark_all_written();
        console.resized = true;
    } else {
        // Nothing drawn yet: the console takes the size of the terminal it
        // starts on, whose rows are still those it will scroll.
        for (auto& owned : console.buffers)
            owned.buffer->scrolled_lines = 0;
    }
}

const t_screen_buffer& shown_buffer()
{
    return *state().shown;
}

bool shown_is_standard_output()
{
    return state().shown == standard_output_buffer();
}

t_screen_buffer* buffer_for(t_handle handle)
{
    if (handle == last_handle)
        return last_buffer;
    t_handle slot = handle - handle_base;
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size())
        return nullptr;
    // Slot 0 names the console's own screen from the first start on (every
    // call that hands out a handle starts the console).
    t_screen_buffer* buffer = slots[static_cast<std::size_t>(slot)];
    if (buffer) {
        last_handle = handle;
        last_buffer = buffer;
    }
    return buffer;
}

const std::string& title()
{
    return state().title;
}

} // namespace platform::emulated

namespace platform {

using emulated::buffer_for;

t_handle std_output_handle()
{
    emulated::state();
    return emulated::handle_base;
}

t_handle open_console_output()
{
    return emulated::new_handle(emulated::state().shown);
}

t_handle create_screen_buffer()
{
    emulated::t_console_state& console = emulated::state();
    console.buffers.push_back(
        {std::make_unique<emulated::t_screen_buffer>(console.columns, console.rows, true), 0});
    return emulated::new_handle(console.buffers.back().buffer.get());
}

void close_console_handle(t_handle handle)
{
    emulated::t_screen_buffer* buffer = buffer_for(handle);
    t_handle slot = handle - emulated::handle_base;
    if (!buffer || slot == 0)
        return;
    emulated::slots[static_cast<std::size_t>(slot)] = nullptr;
    emulated::forget_last_handle();
    if (emulated::t_owned_buffer* owned = emulated::owner_of(buffer))
        --owned->handles;
    emulated::release_if_unused(buffer);
}

bool get_console_mode(t_handle handle, uint32_t& mode)
{
    if (emulated::t_screen_buffer* buffer = buffer_for(handle)) {
        mode = buffer->mode;
        return true;
    }
    if (handle == std_input_handle()) {
        mode = emulated::state().input_mode;
        return true;
    }
    return false;
}

bool set_console_mode(t_handle handle, uint32_t mode)
{
    if (emulated::t_screen_buffer* buffer = buffer_for(handle)) {
        // Output is always processed here.
        buffer->mode = mode | mode_processed_output;
        return true;
    }
    if (handle == std_input_handle()) {
        emulated::state().input_mode = mode;
        return true;
    }
    return false;
}

bool get_screen_buffer_info(t_handle handle, t_screen_buffer_info& info)
{
    emulated::t_screen_buffer* buffer = buffer_for(handle);
    if (!buffer)
        return false;
    info.size = {static_cast<int16_t>(buffer->columns()), static_cast<int16_t>(buffer->rows())};
    info.cursor = {static_cast<int16_t>(buffer->cursor_x()), static_cast<int16_t>(buffer->cursor_y())};
    info.attribute = buffer->attribute;
    // The window always shows the whole buffer.
    info.window = {0, 0, static_cast<int16_t>(buffer->columns() - 1),
                   static_cast<int16_t>(buffer->rows() - 1)};
    return true;
}

bool set_text_attribute(t_handle handle, uint16_t attribute)
{
    emulated::t_screen_buffer* buffer = buffer_for(handle);
    if (!buffer)
        return false;
    buffer->attribute = attribute;
    return true;
}

bool write_code_unit(t_handle handle, char16_t unit)
{
    emulated::t_screen_buffer* buffer = buffer_for(handle);
    if (!buffer)
        return false;
    buffer->write(unit);
    return true;
}

bool write_character(t_handle handle, char32_t code_point, int width)
{
    emulated::t_screen_buffer* buffer = buffer_for(handle);
    if (!buffer)
        return false;
    buffer->write_character(code_point, width);
    return true;
}

void ring_bell(t_handle handle)
{
    if (emulated::t_screen_buffer* buffer = buffer_for(handle))
        ++buffer->bells;
}

bool set_cursor_position(t_handle handle, t_coord position)
{
    emulated::t_screen_buffer* buffer = buffer_for(handle);
    return buffer && buffer->set_cursor(position.x, position.y);
}

bool set_cursor_info(t_handle handle, const t_cursor_info& info)
{
    emulated::t_screen_buffer* buffer = buffer_for(handle);
    if (!buffer || info.size < 1 || info.size > 100)
        return false;
    buffer->cursor_info = info;
    return true;
}

uint32_t fill_attribute(t_handle handle, uint16_t attribute, uint32_t count, t_coord start)
{
    emulated::t_screen_buffer* buffer = buffer_for(handle);
    return buffer ? buffer->fill_attribute(attribute, count, start.x, start.y) : 0;
}

uint32_t fill_character(t_handle handle, char character, uint32_t count, t_coord start)
{
    emulated::t_screen_buffer* buffer = buffer_for(handle);
    return buffer ? buffer->fill_character(emulated::from_code_page(character), count, start.x, start.y) : 0;
}

bool scroll_screen_buffer(t_handle handle, const t_small_rect& scroll, const t_small_rect* clip,
                          t_coord destination, char fill_character, uint16_t fill_attribute)
{
    emulated::t_screen_buffer* buffer = buffer_for(handle);
    if (!buffer)
        return false;
    return buffer->scroll(scroll, clip, destination,
                          {emulated::from_code_page(fill_character), fill_attribute});
}

bool set_active_screen_buffer(t_handle handle)
{
    emulated::t_screen_buffer* buffer = buffer_for(handle);
    if (!buffer)
        return false;
    emulated::t_console_state& console = emulated::state();
    if (buffer != console.shown) {
        emulated::t_screen_buffer* previous = console.shown;
        console.shown = buffer;
        console.buffer_switched = true;
        emulated::release_if_unused(previous);
    }
    return true;
}

bool set_console_title(const char* title)
{
    emulated::t_console_state& console = emulated::state();
    console.title = title ? title : "";
    console.title_changed = true;
    return true;
}

void present_console()
{
    emulated::t_console_state& console = emulated::state();
    emulated::t_screen_buffer& shown = *console.shown;
    if (emulated::frame_sink) {
        shown.copy_out(console.frame_cells, console.frame_written);
        emulated::t_frame frame;
        frame.columns = shown.columns();
        frame.rows = shown.rows();
        frame.cells = console.frame_cells.data();
        frame.written = console.frame_written.data();
        frame.cursor_x = shown.cursor_x();
        frame.cursor_y = shown.cursor_y();
        frame.cursor_visible = shown.cursor_info.visible;
        frame.scrolled_lines = console.buffer_switched || console.resized ? -1 : shown.scrolled_lines;
        frame.buffer_switched = console.buffer_switched;
        frame.buffer = console.shown == emulated::standard_output_buffer() ? 0 : 1;
        frame.resized = console.resized;
        frame.title_changed = console.title_changed;
        frame.scrolled_off_count = std::max(emulated::standard_output_buffer()->scrolled_lines, 0);
        if (frame.scrolled_off_count > 0)
            frame.scrolled_off = console.scrolled_off.oldest_first();
        frame.title = console.title;
        for (auto& owned : console.buffers)
            frame.bells += owned.buffer->bells;
        emulated::frame_sink(frame);
        console.presented = true;
    }
    for (auto& owned : console.buffers) {
        owned.buffer->scrolled_lines = 0;
        owned.buffer->bells = 0;
    }
    console.buffer_switched = false;
    console.resized = false;
    console.title_changed = false;
    console.scrolled_off.clear();
}

} // namespace platform
