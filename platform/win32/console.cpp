// Console screen buffers on the Windows console: each call is the one system
// call of the same name, with our coordinates and handles converted. (The
// input side is console_input.cpp: vorlix-replay takes this file's calls
// from the emulated console instead and keeps that one.)
#include <algorithm>
#include <string>

#include "platform/win32/win32_internal.h"

namespace platform {

using win32::as_handle;
using win32::from_handle;

namespace {

COORD as_coord(t_coord position)
{
    return COORD{position.x, position.y};
}

SMALL_RECT as_small_rect(const t_small_rect& rect)
{
    return SMALL_RECT{rect.left, rect.top, rect.right, rect.bottom};
}

// A character as UTF-16 at units: one unit, or the surrogate pair of one
// beyond U+FFFF; U+FFFD for what is no character. Returns the units used.
DWORD to_utf16(char32_t code_point, wchar_t* units)
{
    if (code_point > 0xFFFF && code_point <= 0x10FFFF) {
        units[0] = static_cast<wchar_t>(0xD800 + ((code_point - 0x10000) >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
        return 2;
    }
    units[0] = static_cast<wchar_t>(code_point <= 0xFFFF ? code_point : 0xFFFD);
    return 1;
}

} // namespace

t_handle std_output_handle()
{
    return from_handle(GetStdHandle(STD_OUTPUT_HANDLE));
}

t_handle open_console_output()
{
    return from_handle(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
}

t_handle create_screen_buffer()
{
    return from_handle(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                 CONSOLE_TEXTMODE_BUFFER, nullptr));
}

void close_console_handle(t_handle handle)
{
    if (handle != invalid_handle && handle != null_handle)
        CloseHandle(as_handle(handle));
}

bool get_console_mode(t_handle handle, uint32_t& mode)
{
    DWORD value = 0;
    if (!GetConsoleMode(as_handle(handle), &value))
        return false;
    mode = value;
    return true;
}

bool set_console_mode(t_handle handle, uint32_t mode)
{
    return SetConsoleMode(as_handle(handle), mode) != 0;
}

bool get_screen_buffer_info(t_handle buffer, t_screen_buffer_info& info)
{
    CONSOLE_SCREEN_BUFFER_INFO system_info;
    if (!GetConsoleScreenBufferInfo(as_handle(buffer), &system_info))
        return false;
    info.size = {system_info.dwSize.X, system_info.dwSize.Y};
    info.cursor = {system_info.dwCursorPosition.X, system_info.dwCursorPosition.Y};
    info.attribute = system_info.wAttributes;
    info.window = {system_info.srWindow.Left, system_info.srWindow.Top, system_info.srWindow.Right,
                   system_info.srWindow.Bottom};
    return true;
}

bool set_text_attribute(t_handle buffer, uint16_t attribute)
{
    return SetConsoleTextAttribute(as_handle(buffer), attribute) != 0;
}

bool write_code_unit(t_handle buffer, char16_t unit)
{
    wchar_t text = static_cast<wchar_t>(unit);
    DWORD written = 0;
    return WriteConsoleW(as_handle(buffer), &text, 1, &written, nullptr) != 0;
}

bool write_character(t_handle buffer, char32_t code_point, int width)
{
    // The console counts the cells itself; characters beyond U+FFFF go as
    // their surrogate pair, in one write.
    (void)width;
    wchar_t units[2];
    DWORD written = 0;
    return WriteConsoleW(as_handle(buffer), units, to_utf16(code_point, units), &written, nullptr) != 0;
}

bool write_code_units(t_handle buffer, const char16_t* units, uint32_t count)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    DWORD written = 0;
    return WriteConsoleW(as_handle(buffer), reinterpret_cast<const wchar_t*>(units), count, &written,
                         nullptr) != 0;
}

bool write_characters(t_handle buffer, const char32_t* code_points, const uint8_t* widths, uint32_t count)
{
    // As write_character: the console counts the cells itself. The run goes
    // as UTF-16 in writes of a few hundred units.
    (void)widths;
    constexpr uint32_t piece = 256;
    wchar_t units[2 * piece];
    bool ok = true;
    for (uint32_t done = 0; done < count;) {
        DWORD used = 0;
        for (uint32_t end = std::min(count, done + piece); done < end; ++done)
            used += to_utf16(code_points[done], units + used);
        DWORD written = 0;
        ok = WriteConsoleW(as_handle(buffer), units, used, &written, nullptr) != 0 && ok;
    }
    return ok;
}

void ring_bell(t_handle buffer)
{
    // The console rings for BEL without moving the cursor.
    write_code_unit(buffer, u'\a');
}

bool set_cursor_position(t_handle buffer, t_coord position)
{
    return SetConsoleCursorPosition(as_handle(buffer), as_coord(position)) != 0;
}

bool set_cursor_info(t_handle buffer, const t_cursor_info& info)
{
    CONSOLE_CURSOR_INFO system_info{info.size, info.visible};
    return SetConsoleCursorInfo(as_handle(buffer), &system_info) != 0;
}

uint32_t fill_attribute(t_handle buffer, uint16_t attribute, uint32_t count, t_coord start)
{
    DWORD written = 0;
    if (!FillConsoleOutputAttribute(as_handle(buffer), attribute, count, as_coord(start), &written))
        return 0;
    return written;
}

uint32_t fill_character(t_handle buffer, char character, uint32_t count, t_coord start)
{
    DWORD written = 0;
    if (!FillConsoleOutputCharacterA(as_handle(buffer), character, count, as_coord(start), &written))
        return 0;
    return written;
}

uint32_t fill_cells(t_handle buffer, char character, uint16_t attribute, uint32_t count, t_coord start)
{
    uint32_t written = fill_attribute(buffer, attribute, count, start);
    fill_character(buffer, character, written, start);
    return written;
}

namespace {

SMALL_RECT small_rect_of(const t_cell_rect& area)
{
    return SMALL_RECT{static_cast<SHORT>(area.left), static_cast<SHORT>(area.top),
                      static_cast<SHORT>(area.right), static_cast<SHORT>(area.bottom)};
}

// The same scroll with every rectangle and the origin inside the buffer. The
// Windows console takes a scroll rectangle or origin that reaches outside it
// (moving rows up to origin row -1 is the usual scroll up); some consoles
// (Wine's) refuse those. Here only the cells that land inside the clip are
// moved, and the vacated cells the console then would not fill are filled
// here, so the result is the one the original call gives.
bool scroll_inside_buffer(HANDLE buffer, const t_small_rect& scroll, const t_small_rect* clip,
                          t_coord destination, char fill_character, uint16_t fill_attribute)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(buffer, &info))
        return false;
    const t_cell_rect whole{0, 0, info.dwSize.X - 1, info.dwSize.Y - 1};
    const t_cell_rect source = intersect(widened(scroll), whole);
    const t_cell_rect kept = intersect(clip ? widened(*clip) : whole, whole);
    if (source.empty() || kept.empty())
        return false;
    const int dx = destination.x - scroll.left;
    const int dy = destination.y - scroll.top;
    // Source cells whose destination lies inside the clip, and where they go.
    const t_cell_rect moved = intersect(source, moved_by(kept, -dx, -dy));
    const t_cell_rect landed = moved_by(moved, dx, dy);
    if (!moved.empty()) {
        SMALL_RECT moved_rect = small_rect_of(moved);
        SMALL_RECT clip_rect = small_rect_of(kept);
        CHAR_INFO fill;
        fill.Char.AsciiChar = fill_character;
        fill.Attributes = fill_attribute;
        COORD origin{static_cast<SHORT>(landed.left), static_cast<SHORT>(landed.top)};
        if (!ScrollConsoleScreenBufferA(buffer, &moved_rect, &clip_rect, origin, &fill))
            return false;
    }
    // Vacated cells outside what was moved: no console call above covers them.
    const t_cell_rect vacated = intersect(source, kept);
    for (int y = vacated.top; y <= vacated.bottom; ++y) {
        int x = vacated.left;
        while (x <= vacated.right) {
            auto needs_fill = [&](int column) {
                return !moved.contains(column, y) && !landed.contains(column, y);
            };
            if (!needs_fill(x)) {
                ++x;
                continue;
            }
            int run_start = x;
            while (x <= vacated.right && needs_fill(x))
                ++x;
            DWORD written = 0;
            COORD start{static_cast<SHORT>(run_start), static_cast<SHORT>(y)};
            DWORD length = static_cast<DWORD>(x - run_start);
            FillConsoleOutputCharacterA(buffer, fill_character, length, start, &written);
            FillConsoleOutputAttribute(buffer, fill_attribute, length, start, &written);
        }
    }
    return true;
}

} // namespace

bool scroll_screen_buffer(t_handle buffer, const t_small_rect& scroll, const t_small_rect* clip,
                          t_coord destination, char fill_character, uint16_t fill_attribute)
{
    SMALL_RECT scroll_rect = as_small_rect(scroll);
    SMALL_RECT clip_rect{};
    if (clip)
        clip_rect = as_small_rect(*clip);
    CHAR_INFO fill;
    fill.Char.AsciiChar = fill_character;
    fill.Attributes = fill_attribute;
    if (ScrollConsoleScreenBufferA(as_handle(buffer), &scroll_rect, clip ? &clip_rect : nullptr,
                                   as_coord(destination), &fill))
        return true;
    return scroll_inside_buffer(as_handle(buffer), scroll, clip, destination, fill_character, fill_attribute);
}

bool set_active_screen_buffer(t_handle buffer)
{
    return SetConsoleActiveScreenBuffer(as_handle(buffer)) != 0;
}

bool set_console_title(const char* title)
{
    // UTF-8, as the terminal collects it.
    int units = MultiByteToWideChar(CP_UTF8, 0, title, -1, nullptr, 0);
    if (units <= 0)
        return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, title, -1, wide.data(), units);
    return SetConsoleTitleW(wide.c_str()) != 0;
}

void present_console()
{
    // The Windows console shows its buffers itself.
}

} // namespace platform
