// The frame writer: only changed cells, real scrolls for whole-screen
// scrolls, SGR colours, UTF-8, never a raw control from the host.
#include "platform/posix/tty/frame_writer.h"

#include <algorithm>

#include "platform/emulated_console/screen_text.h"

namespace platform::posix {

using emulated::append_utf8;
using emulated::shown_character;

namespace {

// Console colour bits (blue 1, green 2, red 4) to the ANSI colour digit.
constexpr char ansi_digit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

void append_number(std::string& out, int value)
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        out += digits[--count];
}

// Code points a terminal draws two cells wide or none at all; any of them
// would shift the rest of the row.
bool fits_one_cell(char32_t c)
{
    if (c >= 0x0300 && c <= 0x036F) // combining marks
        return false;
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F))
        return false; // zero width and direction controls
    if (c >= 0x1100 && c <= 0x115F)
        return false; // Hangul jamo (wide)
    if (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F)
        return false; // CJK
    if ((c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F))
        return false;
    if ((c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6))
        return false; // fullwidth forms
    if (c == 0xFEFF)
        return false;
    return true;
}

} // namespace

char32_t terminal_character(char16_t unit)
{
    char32_t c = shown_character(unit);
    return fits_one_cell(c) ? c : 0xFFFD;
}

// Always from a reset, so nothing of an earlier attribute lingers. The
// console's grey on black is the terminal's own default colours, so a light
// terminal stays light.
void append_sgr(std::string& out, uint16_t attribute)
{
    out += "\x1b[0";
    if (attribute & 0x0008)
        out += ";1"; // foreground intensity
    if (attribute & 0x8000)
        out += ";4"; // underscore
    if (attribute & 0x4000)
        out += ";7"; // reverse video
    int foreground = attribute & 0x07;
    if (foreground != 7) {
        out += ";3";
        out += ansi_digit[foreground];
    }
    int background = (attribute >> 4) & 0x07;
    if (attribute & 0x0080) {
        out += ";10"; // background intensity: bright background
        out += ansi_digit[background];
    } else if (background != 0) {
        out += ";4";
        out += ansi_digit[background];
    }
    out += 'm';
}

void append_title(std::string& out, const std::string& title)
{
    out += "\x1b]2;";
    for (char byte : title) {
        auto c = static_cast<uint8_t>(byte);
        // C0, DEL and C1 could end or break the OSC: none goes out.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            continue;
        append_utf8(out, c);
    }
    out += '\x07';
}

void t_frame_writer::move_to(int x, int y, std::string& out)
{
    if (x == cursor_x_ && y == cursor_y_)
        return;
    if (y == cursor_y_ && cursor_x_ >= 0 && x > cursor_x_) {
        out += "\x1b["; // CUF: shorter than a CUP
        if (x - cursor_x_ > 1)
            append_number(out, x - cursor_x_);
        out += 'C';
    } else {
        out += "\x1b["; // CUP
        append_number(out, y + 1);
        if (x > 0) {
            out += ';';
            append_number(out, x + 1);
        }
        out += 'H';
    }
    cursor_x_ = x;
    cursor_y_ = y;
}

void t_frame_writer::set_attribute(uint16_t attribute, std::string& out)
{
    if (attribute_ == attribute)
        return;
    append_sgr(out, attribute);
    attribute_ = attribute;
}

void t_frame_writer::put_cell(int x, int y, const t_cell& cell, std::string& out)
{
    move_to(x, y, out);
    set_attribute(cell.attribute, out);
    append_utf8(out, terminal_character(cell.unit));
    std::size_t i = static_cast<std::size_t>(y) * columns_ + x;
    shown_[i] = cell;
    known_[i] = 1;
    // After the last column terminals differ (pending wrap): place it anew.
    cursor_x_ = x + 1 < columns_ ? x + 1 : -1;
}

// The whole screen moved up: the terminal does the same, so the lines that
// leave the top of the normal buffer go into its scrollback.
void t_frame_writer::scroll_up(int lines, int buffer, std::string& out)
{
    int n = std::min(lines, rows_);
    // New lines come in blank in the attribute in force: the default one.
    out += "\x1b[0m";
    attribute_ = default_attribute;
    if (buffer == 0) {
        move_to(0, rows_ - 1, out);
        out.append(static_cast<std::size_t>(n), '\n');
        cursor_x_ = -1; // CR or not depends on the tty's output mode
        cursor_y_ = rows_ - 1;
    } else {
        // Deleting lines at the top scrolls without feeding the scrollback.
        move_to(0, 0, out);
        out += "\x1b[";
        append_number(out, n);
        out += 'M';
        cursor_x_ = -1;
        cursor_y_ = -1;
    }
    std::size_t moved = static_cast<std::size_t>(n) * columns_;
    std::rotate(shown_.begin(), shown_.begin() + static_cast<std::ptrdiff_t>(moved), shown_.end());
    std::rotate(known_.begin(), known_.begin() + static_cast<std::ptrdiff_t>(moved), known_.end());
    std::fill(shown_.end() - static_cast<std::ptrdiff_t>(moved), shown_.end(),
              t_cell{u' ', default_attribute});
    std::fill(known_.end() - static_cast<std::ptrdiff_t>(moved), known_.end(), uint8_t{1});
}

void t_frame_writer::switch_screen(bool alternate, bool& every_cell, std::string& out)
{
    std::size_t count = shown_.size();
    if (alternate) {
        out += "\x1b[?1049h";
        saved_shown_ = shown_;
        saved_known_ = known_;
        saved_valid_ = true;
        shown_.assign(count, t_cell{});
        known_.assign(count, 0);
        every_cell = true;
    } else {
        out += "\x1b[?1049l";
        if (saved_valid_) {
            shown_ = std::move(saved_shown_);
            known_ = std::move(saved_known_);
        } else {
            known_.assign(count, 0);
            every_cell = true;
        }
        saved_valid_ = false;
    }
    alternate_shown_ = alternate;
    // Switching saves or restores the cursor and its attributes.
    cursor_x_ = cursor_y_ = -1;
    attribute_ = -1;
}

void t_frame_writer::draw(const t_frame& frame, std::string& out)
{
    if (frame.columns <= 0 || frame.rows <= 0 || frame.cells == nullptr)
        return;
    // Every cell is drawn (not only those written since start-up) once the
    // terminal no longer shows what it showed before us.
    bool every_cell = false;
    bool fresh = false;
    if (!started_ || frame.columns != columns_ || frame.rows != rows_ || frame.resized) {
        every_cell = started_;
        fresh = true;
        started_ = true;
        columns_ = frame.columns;
        rows_ = frame.rows;
        std::size_t count = static_cast<std::size_t>(columns_) * rows_;
        shown_.assign(count, t_cell{});
        known_.assign(count, 0);
        saved_valid_ = false;
        cursor_x_ = cursor_y_ = -1;
    }
    bool alternate = frame.buffer != 0;
    if (use_alternate_screen_ && alternate != alternate_shown_)
        switch_screen(alternate, every_cell, out);
    else if (frame.buffer_switched && !use_alternate_screen_)
        every_cell = true;
    else if (!fresh && !frame.buffer_switched && frame.scrolled_lines > 0)
        scroll_up(frame.scrolled_lines, frame.buffer, out);

    if (frame.title_changed)
        append_title(out, frame.title);

    for (int y = 0; y < rows_; ++y) {
        std::size_t row = static_cast<std::size_t>(y) * columns_;
        for (int x = 0; x < columns_; ++x) {
            std::size_t i = row + x;
            if (!every_cell && frame.written != nullptr && frame.written[i] == 0)
                continue; // never written: leave it as it shows
            if (known_[i] && shown_[i] == frame.cells[i])
                continue;
            put_cell(x, y, frame.cells[i], out);
        }
    }

    int x = std::clamp(frame.cursor_x, 0, columns_ - 1);
    int y = std::clamp(frame.cursor_y, 0, rows_ - 1);
    move_to(x, y, out);
    frame_cursor_y_ = y;
    if (cursor_visible_ != static_cast<int>(frame.cursor_visible)) {
        out += frame.cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
        cursor_visible_ = frame.cursor_visible;
    }
    // One bell for a batch: several at once sound as one anyway.
    if (frame.bells > 0)
        out += '\x07';
}

void t_frame_writer::leave(std::string& out) const
{
    if (alternate_shown_) {
        // Back to the normal screen, where the cursor was when it was left.
        out += "\x1b[?1049l\x1b[0m\x1b[?25h\r\n";
        return;
    }
    out += "\x1b[0m\x1b[?25h";
    if (started_) {
        out += "\x1b[";
        append_number(out, frame_cursor_y_ + 1);
        out += "H\r\n";
    }
}

} // namespace platform::posix
