// The platform's console screen-buffer calls over the emulated console:
// handles name screen buffers, the console shows one of them, and
// present_console hands the shown one on as a frame.
#include <cstdint>

#include "platform/emulated_console/console_state.h"
#include "platform/platform.h"

namespace platform {
namespace {

using emulated::named_buffer;
using emulated::the_console;

// The console's code page is Latin-1: a byte is the character of its value.
char32_t from_code_page(char character)
{
    // The byte goes through unsigned char so that 0x80 to 0xFF become code points 128 to 255
    // rather than negative values; for example, 0xE9 gives U+00E9.
    return static_cast<unsigned char>(character);
}

} // namespace

t_handle std_output_handle()
{
    // The result is dropped, so the call is made only for whatever the_console does on the way;
    // the handle returned is the table's fixed standard-output entry, not one opened here.
    the_console();
    return emulated::t_handle_table::standard_output;
}

t_handle open_console_output()
{
    emulated::t_emulated_console& console = the_console();
    // Each call opens a new handle on the buffer that is shown at the moment of the call.
    return console.open(console.buffers.shown());
}

t_handle create_screen_buffer()
{
    emulated::t_emulated_console& console = the_console();
    // The new buffer takes the console's current columns and rows, so a buffer created after a
    // resize has the new size.
    return console.open(console.buffers.create(console.columns, console.rows));
}

void close_console_handle(t_handle handle)
{
    the_console().close(handle);
}

bool get_console_mode(t_handle handle, uint32_t& mode)
{
    // A handle is tried as a screen buffer first. Only a handle that names no buffer is compared
    // with standard input, and any other handle fails with mode left as it was.
    if (emulated::t_screen_buffer* buffer = named_buffer(handle)) {
        mode = buffer->mode;
        return true;
    }
    if (handle == std_input_handle()) {
        mode = the_console().input_mode;
        return true;
    }
    return false;
}

bool set_console_mode(t_handle handle, uint32_t mode)
{
    if (emulated::t_screen_buffer* buffer = named_buffer(handle)) {
        // Output is always processed here.
        buffer->mode = mode | mode_processed_output;
        return true;
    }
    if (handle == std_input_handle()) {
        the_console().input_mode = mode;
        return true;
    }
    return false;
}

bool get_screen_buffer_info(t_handle handle, t_screen_buffer_info& info)
{
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    if (!buffer)
        return false;
    // Size and cursor are narrowed to the 16-bit coordinates that the info record holds.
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
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    if (!buffer)
        return false;
    buffer->attribute = attribute;
    return true;
}

bool write_code_unit(t_handle handle, char16_t unit)
{
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    if (!buffer)
        return false;
    buffer->write(unit);
    return true;
}

bool write_character(t_handle handle, char32_t code_point, int width)
{
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    if (!buffer)
        return false;
    buffer->write_character(code_point, width);
    return true;
}

bool write_code_units(t_handle handle, const char16_t* units, uint32_t count)
{
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    if (!buffer)
        return false;
    buffer->write_run(units, count);
    return true;
}

bool write_characters(t_handle handle, const char32_t* code_points, const uint8_t* widths, uint32_t count)
{
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    if (!buffer)
        return false;
    buffer->write_characters(code_points, widths, count);
    return true;
}

void ring_bell(t_handle handle)
{
    // A bell on a handle that names no buffer is dropped. Otherwise the bell only counts up in
    // buffer->bells.
    if (emulated::t_screen_buffer* buffer = named_buffer(handle))
        ++buffer->bells;
}

bool set_cursor_position(t_handle handle, t_coord position)
{
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    // An unknown handle fails. Otherwise the result is whatever set_cursor reports, so a position
    // it refuses also returns false.
    return buffer && buffer->set_cursor(position.x, position.y);
}

bool set_cursor_info(t_handle handle, const t_cursor_info& info)
{
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    // Only a size from 1 to 100 is taken. A size of 0 or 101 fails and leaves the buffer's cursor
    // info unchanged.
    if (!buffer || info.size < 1 || info.size > 100)
        return false;
    buffer->cursor_info = info;
    return true;
}

uint32_t fill_attribute(t_handle handle, uint16_t attribute, uint32_t count, t_coord start)
{
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    // An unknown handle reports 0 cells filled, the same count as a fill that reached no cell.
    return buffer ? buffer->fill_attribute(attribute, count, start.x, start.y) : 0;
}

uint32_t fill_character(t_handle handle, char character, uint32_t count, t_coord start)
{
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    // The byte goes through from_code_page first, so fill character 0xB0 lands in the cells as
    // U+00B0.
    return buffer ? buffer->fill_character(from_code_page(character), count, start.x, start.y) : 0;
}

uint32_t fill_cells(t_handle handle, char character, uint16_t attribute, uint32_t count, t_coord start)
{
    // The two fills reach the same cells here, so one pass does both.
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    return buffer ? buffer->fill_cells(from_code_page(character), attribute, count, start.x, start.y) : 0;
}

bool scroll_screen_buffer(t_handle handle, const t_small_rect& scroll, const t_small_rect* clip,
                          t_coord destination, char fill_character, uint16_t fill_attribute)
{
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    if (!buffer)
        return false;
    // The fill byte is converted the same way and paired with fill_attribute, forming the single
    // cell value handed to scroll.
    return buffer->scroll(scroll, clip, destination, {from_code_page(fill_character), fill_attribute});
}

bool set_active_screen_buffer(t_handle handle)
{
    emulated::t_screen_buffer* buffer = named_buffer(handle);
    if (!buffer)
        return false;
    // Only a handle that names a buffer changes which buffer the console shows. A failed call
    // leaves the shown buffer as it was.
    the_console().show(buffer);
    return true;
}

bool set_console_title(const char* title)
{
    // This always reports success, since set_title gives back no result to pass on.
    the_console().set_title(title);
    return true;
}

void present_console()
{
    // This works on the console as a whole rather than on a handle, so no buffer is chosen here.
    the_console().present();
}

} // namespace platform
