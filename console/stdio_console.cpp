// t_stdio_console: every drawing operation is one or a few platform console
// calls on the buffer shown; attributes, reverse video, the character tables
// and the two screen buffers live here.
#include "console/stdio_console.h"

#include <algorithm>
#include <limits>

std::atomic<t_stdio_console*> console_instance{nullptr};

namespace {

// Text goes to the screen buffer in pieces of at most this many characters,
// translated on the stack.
constexpr std::size_t text_chunk = 256;

constexpr std::array<char16_t, 256> make_normal_table()
{
    std::array<char16_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<char16_t>(i);
    return table;
}

// DEC special graphics over 0x5F..0x7E. The entries for 0x62-0x65 and 0x68
// are the controls themselves (HT, FF, CR, LF), so the console acts on them.
constexpr char16_t dec_graphics[32] = {
    0x0020, // 0x5F blank
    0x2666, // 0x60 diamond
    0x2591, // 0x61 checkerboard
    0x0009, // 0x62 HT
    0x000C, // 0x63 FF
    0x000D, // 0x64 CR
    0x000A, // 0x65 LF
    0x00B0, // 0x66 degree
    0x00B1, // 0x67 plus-minus
    0x000A, // 0x68 NL
    0x0020, // 0x69 VT (blank)
    0x2518, // 0x6A lower right corner
    0x2510, // 0x6B upper right corner
    0x250C, // 0x6C upper left corner
    0x2514, // 0x6D lower left corner
    0x253C, // 0x6E crossing lines
    0x2500, // 0x6F scan line 1
    0x2500, // 0x70 scan line 3
    0x2500, // 0x71 scan line 5 (horizontal line)
    0x2500, // 0x72 scan line 7
    0x2500, // 0x73 scan line 9
    0x251C, // 0x74 left tee
    0x2524, // 0x75 right tee
    0x2534, // 0x76 bottom tee
    0x252C, // 0x77 top tee
    0x2502, // 0x78 vertical bar
    0x2264, // 0x79 less than or equal
    0x2265, // 0x7A greater than or equal
    0x03A0, // 0x7B pi
    0x2260, // 0x7C not equal
    0x00A3, // 0x7D pound sign
    0x00B7, // 0x7E centred dot
};

constexpr std::array<char16_t, 256> make_line_drawing_table()
{
    std::array<char16_t, 256> table = make_normal_table();
    for (int i = 0; i < 32; ++i)
        table[static_cast<std::size_t>(0x5F + i)] = dec_graphics[i];
    return table;
}

// The three-bit colour codes of the eight colours, foreground position
// (the background is the same code shifted left by 4).
constexpr uint16_t black = 0x0, red = 0x4, green = 0x2, yellow = 0x6, blue = 0x1, magenta = 0x5, cyan = 0x3,
                   white = 0x7;

int16_t low_16_bits(int64_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

} // namespace

const std::array<char16_t, 256> t_stdio_console::normal_table = make_normal_table();
const std::array<char16_t, 256> t_stdio_console::line_drawing_table = make_line_drawing_table();

t_stdio_console::t_stdio_console() : char_table(normal_table.data())
{
    stop_event = platform::create_event(true, false);
    screen_buffers[0] = platform::open_console_output();
    console_instance = this;
    stdout_handle = platform::std_output_handle();
    stdin_handle = platform::std_input_handle();
    platform::set_console_mode(stdin_handle, platform::mode_window_input | platform::mode_mouse_input);
    // Still on the "CONOUT$" handle.
    set_wrap(true);
    platform::t_screen_buffer_info info;
    if (platform::get_screen_buffer_info(stdout_handle, info)) {
        default_attribute = info.attribute;
        current_attribute = info.attribute;
    }
    platform::add_ctrl_handler(ctrl_handler);
    console_output_handle = screen_buffers[0];
    screen_buffers[0] = stdout_handle;
    screen_buffers[1] = platform::create_screen_buffer();
    apply();
}

t_stdio_console::~t_stdio_console()
{
    if (active_buffer != 0) {
        active_buffer = 0;
        platform::set_active_screen_buffer(screen_buffers[0]);
        apply();
        // Where the screen is drawn at presents, show the console's own
        // screen again now.
        platform::present_console();
    }
    platform::remove_ctrl_handler(ctrl_handler);
    // Where removing a handler does not wait for a call in progress, the
    // lock does.
    {
        std::lock_guard lock(binding_mutex);
        console_instance = nullptr;
    }
    platform::close_console_handle(screen_buffers[0]);
    platform::close_event(stop_event);
    platform::close_console_handle(screen_buffers[1]);
    platform::close_console_handle(console_output_handle);
}

uint16_t t_stdio_console::effective_attribute() const
{
    if (!reverse)
        return current_attribute;
    // Colours change places; the intensity bits and the high byte stay.
    return static_cast<uint16_t>((current_attribute & 0xFF88) | ((current_attribute & 0x07) << 4) |
                                 ((current_attribute & 0x70) >> 4));
}

void t_stdio_console::apply()
{
    platform::set_text_attribute(shown_buffer(), effective_attribute());
}

void t_stdio_console::flush()
{
    platform::present_console();
}

void t_stdio_console::request_stop()
{
    platform::set_event(stop_event);
}

void t_stdio_console::set_title(const char* text)
{
    platform::set_console_title(text);
}

void t_stdio_console::show_cursor(bool visible)
{
    platform::set_cursor_info(shown_buffer(), {20, visible});
}

t_point t_stdio_console::get_size()
{
    platform::t_screen_buffer_info info;
    if (!platform::get_screen_buffer_info(shown_buffer(), info))
        return {0, 0};
    return {info.window.right + 1, info.window.bottom + 1};
}

int t_stdio_console::put_char(uint8_t c)
{
    platform::write_code_unit(shown_buffer(), char_table[c]);
    return 0;
}

void t_stdio_console::put_code_point(char32_t code_point, int width)
{
    platform::write_character(shown_buffer(), code_point, width);
}

void t_stdio_console::put_text(const uint8_t* text, std::size_t count)
{
    char16_t units[text_chunk];
    while (count > 0) {
        std::size_t n = std::min(count, text_chunk);
        for (std::size_t i = 0; i < n; ++i)
            units[i] = char_table[text[i]];
        platform::write_code_units(shown_buffer(), units, static_cast<uint32_t>(n));
        text += n;
        count -= n;
    }
}

void t_stdio_console::put_characters(const char32_t* code_points, const uint8_t* widths, std::size_t count)
{
    // ASCII goes through the byte table (the line-drawing set maps it), as
    // put_char does; other characters are shown as they are. The normal
    // table shows every byte as itself: nothing to translate.
    if (char_table == normal_table.data()) {
        platform::write_characters(shown_buffer(), code_points, widths, static_cast<uint32_t>(count));
        return;
    }
    char32_t shown[text_chunk];
    while (count > 0) {
        std::size_t n = std::min(count, text_chunk);
        for (std::size_t i = 0; i < n; ++i)
            shown[i] = code_points[i] < 0x80 ? char_table[code_points[i]] : code_points[i];
        platform::write_characters(shown_buffer(), shown, widths, static_cast<uint32_t>(n));
        code_points += n;
        widths += n;
        count -= n;
    }
}

void t_stdio_console::reset_attributes()
{
    current_attribute = default_attribute;
    reverse = false;
    apply();
}

void t_stdio_console::set_bold(bool on)
{
    if (on)
        current_attribute |= 0x08;
    else
        current_attribute &= static_cast<uint16_t>(~0x08);
    apply();
}

void t_stdio_console::set_reverse(bool on)
{
    reverse = on;
    apply();
}

void t_stdio_console::set_foreground(uint16_t value)
{
    current_attribute = static_cast<uint16_t>((current_attribute & ~0x07) | value);
    apply();
}

void t_stdio_console::set_background(uint16_t value)
{
    current_attribute = static_cast<uint16_t>((current_attribute & ~0x70) | (value << 4));
    apply();
}

void t_stdio_console::set_default_foreground()
{
    set_foreground(default_attribute & 0x07);
}

void t_stdio_console::set_foreground_black()
{
    set_foreground(black);
}
void t_stdio_console::set_foreground_red()
{
    set_foreground(red);
}
void t_stdio_console::set_foreground_green()
{
    set_foreground(green);
}
void t_stdio_console::set_foreground_yellow()
{
    set_foreground(yellow);
}
void t_stdio_console::set_foreground_blue()
{
    set_foreground(blue);
}
void t_stdio_console::set_foreground_magenta()
{
    set_foreground(magenta);
}
void t_stdio_console::set_foreground_cyan()
{
    set_foreground(cyan);
}
void t_stdio_console::set_foreground_white()
{
    set_foreground(white);
}

void t_stdio_console::set_default_background()
{
    set_background(static_cast<uint16_t>((default_attribute & 0x70) >> 4));
}

void t_stdio_console::set_background_black()
{
    set_background(black);
}
void t_stdio_console::set_background_red()
{
    set_background(red);
}
void t_stdio_console::set_background_green()
{
    set_background(green);
}
void t_stdio_console::set_background_yellow()
{
    set_background(yellow);
}
void t_stdio_console::set_background_blue()
{
    set_background(blue);
}
void t_stdio_console::set_background_magenta()
{
    set_background(magenta);
}
void t_stdio_console::set_background_cyan()
{
    set_background(cyan);
}
void t_stdio_console::set_background_white()
{
    set_background(white);
}

void t_stdio_console::set_cursor(const t_point& position)
{
    // No clamping: the console refuses a position outside the buffer.
    platform::set_cursor_position(shown_buffer(), {low_16_bits(position.x), low_16_bits(position.y)});
}

t_stdio_console::t_cursor_and_size t_stdio_console::cursor_and_size()
{
    // As get_cursor and get_size: both 0, 0 when the console cannot say.
    platform::t_screen_buffer_info info;
    if (!platform::get_screen_buffer_info(shown_buffer(), info))
        return {{0, 0}, {0, 0}};
    return {{info.cursor.x, info.cursor.y}, {info.window.right + 1, info.window.bottom + 1}};
}

void t_stdio_console::move_cursor(int dx, int dy)
{
    // One look at the buffer for both the position and the size: CR and LF
    // come here once per line.
    auto [at, size] = cursor_and_size();
    // Wide arithmetic: a host can ask for a move of any int.
    int64_t x = static_cast<int64_t>(at.x) + dx;
    int64_t y = static_cast<int64_t>(at.y) + dy;
    if (x >= size.x)
        x = size.x - 1;
    if (x < 0)
        x = 0;
    if (y >= size.y)
        y = size.y - 1;
    if (y < 0)
        y = 0;
    set_cursor({static_cast<int32_t>(x), static_cast<int32_t>(y)});
}

t_point t_stdio_console::get_cursor()
{
    platform::t_screen_buffer_info info;
    if (!platform::get_screen_buffer_info(shown_buffer(), info))
        return {0, 0};
    return {info.cursor.x, info.cursor.y};
}

void t_stdio_console::blank_run(platform::t_coord start, uint32_t count, bool both_use_count)
{
    // The character fill covers the cells the attribute fill wrote, unless
    // both use count; fills stop at the buffer's end alike, so the two
    // differ only when the attribute fill stops short, and then the
    // characters are filled again over the whole count.
    uint32_t attributes = platform::fill_cells(shown_buffer(), ' ', effective_attribute(), count, start);
    if (both_use_count && attributes < count)
        platform::fill_character(shown_buffer(), ' ', count, start);
}

namespace {

// A run length as the fill calls take it; a negative length is no run.
uint32_t run_length(int64_t n)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(n, 0, std::numeric_limits<uint32_t>::max()));
}

platform::t_coord coord_of(const t_point& p)
{
    return {low_16_bits(p.x), low_16_bits(p.y)};
}

} // namespace

void t_stdio_console::erase_screen()
{
    set_cursor({0, 0});
    t_point size = get_size();
    blank_run({0, 0}, run_length(static_cast<int64_t>(size.x) * size.y), true);
    set_cursor({0, 0});
}

void t_stdio_console::erase_below()
{
    auto [at, size] = cursor_and_size();
    int64_t n = static_cast<int64_t>(size.y - at.y) * size.x - at.x;
    blank_run(coord_of(at), run_length(n), true);
}

void t_stdio_console::erase_right(int count)
{
    auto [at, size] = cursor_and_size();
    int64_t n = count == -1 ? static_cast<int64_t>(size.x) - at.x : count;
    blank_run(coord_of(at), run_length(n), false);
}

void t_stdio_console::erase_left()
{
    t_point at = get_cursor();
    blank_run({0, low_16_bits(at.y)}, run_length(static_cast<int64_t>(at.x) + 1), false);
}

void t_stdio_console::erase_line()
{
    // The whole cursor row, in the effective attribute.
    auto [at, size] = cursor_and_size();
    blank_run({0, low_16_bits(at.y)}, run_length(size.x), false);
}

void t_stdio_console::scroll_rect(const t_rect& area, int dx, int dy)
{
    platform::t_small_rect rect{low_16_bits(area.left), low_16_bits(area.top),
                                low_16_bits(static_cast<int64_t>(area.left) + area.width - 1),
                                low_16_bits(static_cast<int64_t>(area.top) + area.height - 1)};
    platform::t_coord destination{low_16_bits(static_cast<int64_t>(area.left) + dx),
                                  low_16_bits(static_cast<int64_t>(area.top) + dy)};
    // The clip is the area itself: nothing outside it changes.
    platform::scroll_screen_buffer(shown_buffer(), rect, &rect, destination, ' ', effective_attribute());
}

void t_stdio_console::repeat_fill(int count)
{
    for (int i = 0; i < count; ++i)
        put_char(fill_char);
}

void t_stdio_console::insert_chars(uint8_t c, int count)
{
    auto [at, size] = cursor_and_size();
    scroll_rect({at.x, at.y, size.x - at.x, 1}, count, 0);
    if (c != ' ') {
        for (int i = 0; i < count; ++i)
            put_char(c);
    }
    set_cursor(at);
}

void t_stdio_console::bell() {}

void t_stdio_console::set_keypad_mode(bool application)
{
    (void)application;
}

void t_stdio_console::set_wrap(bool on)
{
    if (on == wrap)
        return;
    wrap = on;
    // Only the buffer shown now changes; the flag is recorded regardless.
    uint32_t mode = 0;
    if (!platform::get_console_mode(shown_buffer(), mode))
        return;
    if (on)
        mode |= platform::mode_wrap_at_eol;
    else
        mode &= ~platform::mode_wrap_at_eol;
    platform::set_console_mode(shown_buffer(), mode);
}

void t_stdio_console::reserved_hook_1() {}
void t_stdio_console::reserved_hook_2() {}

int t_stdio_console::get_active_buffer()
{
    return active_buffer;
}

void t_stdio_console::select_buffer(unsigned index)
{
    if (index > 1 || static_cast<int32_t>(index) == active_buffer)
        return;
    active_buffer = static_cast<int32_t>(index);
    platform::set_active_screen_buffer(shown_buffer());
    apply();
}

void t_stdio_console::set_charset(int set)
{
    char_table = set == 1 ? line_drawing_table.data() : normal_table.data();
}
