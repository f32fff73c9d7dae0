// The frame writer: only changed cells, real scrolls for whole-screen
// scrolls, SGR colours, UTF-8, never a raw control from the host.
#include "platform/posix/tty/frame_writer.h"

#include <algorithm>

#include "platform/emulated_console/screen_text.h"

namespace platform::posix {

using emulated::append_utf8;
using emulated::next_code_point;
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

// Code points a tty draws two cells wide or none at all; any of them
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

char32_t tty_character(const t_cell& cell)
{
    char32_t c = shown_character(cell.code_point);
    // A wide character is drawn as the console holds it: over two cells.
    return cell.width == 2 || fits_one_cell(c) ? c : 0xFFFD;
}

bool width_may_differ(const t_cell& cell)
{
    // Wide characters, emoji and combined characters: ttys disagree on how
    // many columns some of them take.
    char32_t c = cell.code_point;
    return cell.width == 2 || cell.mark_count != 0 || (c >= 0x2600 && c < 0x2800) || c >= 0x1F000;
}

// Always from a reset, so nothing of an earlier attribute lingers. The
// console's grey on black is the tty's own default colours, so a light
// tty stays light.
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
    for (std::size_t at = 0; at < title.size();) {
        char32_t c = next_code_point(title, at);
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

void t_frame_writer::put_cell(int x, int y, const t_cell& cell, const t_cell* right_half, std::string& out)
{
    move_to(x, y, out);
    set_attribute(cell.attribute, out);
    append_utf8(out, tty_character(cell));
    for (char32_t mark : cell.marks) {
        if (mark != 0)
            append_utf8(out, mark);
    }
    std::size_t i = shown_index(x, y);
    shown_[i] = cell;
    known_[i] = 1;
    int next = x + 1;
    if (right_half != nullptr) {
        // The right half of a wide character is drawn with it.
        shown_[i + 1] = *right_half;
        known_[i + 1] = 1;
        next = x + 2;
    }
    // After the last column ttys differ (pending wrap), and after a
    // character whose width they may judge otherwise: place it anew, so that
    // a disagreement cannot shift the rest of the row.
    cursor_x_ = next < columns_ && !width_may_differ(cell) ? next : -1;
}

void t_frame_writer::forget_top_rows(int lines)
{
    top_ = (top_ + lines) % rows_;
    for (int y = rows_ - lines; y < rows_; ++y) {
        auto first = static_cast<std::ptrdiff_t>(shown_index(0, y));
        std::fill_n(shown_.begin() + first, columns_, t_cell{U' ', default_attribute});
        std::fill_n(known_.begin() + first, columns_, uint8_t{1});
    }
}

// Line feeds on the bottom row: the tty's top lines go into its
// scrollback.
void t_frame_writer::feed_lines(int lines, std::string& out)
{
    int n = std::min(lines, rows_);
    if (n <= 0)
        return;
    // New lines come in blank in the attribute in force: the default one.
    set_attribute(default_attribute, out);
    if (cursor_y_ != rows_ - 1)
        move_to(0, rows_ - 1, out);
    else if (cursor_x_ != 0)
        out += '\r'; // shorter than a CUP, and it ends a pending wrap
    out.append(static_cast<std::size_t>(n), '\n');
    // Column 0 whether or not the tty turns LF into CR LF.
    cursor_x_ = 0;
    cursor_y_ = rows_ - 1;
    forget_top_rows(n);
}

// Deleting lines at the top scrolls without feeding the scrollback.
void t_frame_writer::delete_top_lines(int lines, std::string& out)
{
    int n = std::min(lines, rows_);
    if (n <= 0)
        return;
    set_attribute(default_attribute, out);
    move_to(0, 0, out);
    out += "\x1b[";
    append_number(out, n);
    out += 'M';
    cursor_x_ = -1;
    cursor_y_ = -1;
    forget_top_rows(n);
}

// The console's own screen moved up: the tty scrolls as many lines, so that
// the lines that left the top reach its scrollback, each as it was when it
// left (all of it drawn when every_cell: nothing of before us is left).
// A line is drawn on the tty before the line feed that takes it off
// the top: those on the screen now where they are, the later ones on the
// bottom row as the feeds bring it in.
void t_frame_writer::push_scrolled_off(const t_frame& frame, bool every_cell, std::string& out)
{
    const emulated::t_lines& lines = frame.scrolled_off;
    // The oldest lines the console let go of: the tty's top lines go as
    // it shows them.
    feed_lines(std::min(std::max(frame.scrolled_off_count - lines.count, 0), rows_), out);
    for (int k = 0; k < std::min(lines.count, rows_); ++k)
        draw_line(k, lines, k, every_cell, out);
    for (int k = 0; k < lines.count; ++k) {
        feed_lines(1, out);
        if (k + rows_ < lines.count)
            draw_line(rows_ - 1, lines, k + rows_, every_cell, out);
    }
}

void t_frame_writer::draw_line(int y, const emulated::t_lines& lines, int k, bool every_cell,
                               std::string& out)
{
    // The line at the full width, its trailing blanks back.
    std::size_t from = lines.starts[k];
    std::size_t length =
        std::min<std::size_t>(lines.starts[k + 1] - from, static_cast<std::size_t>(columns_));
    line_cells_.assign(lines.cells + from, lines.cells + from + length);
    line_written_.assign(lines.written + from, lines.written + from + length);
    line_cells_.resize(static_cast<std::size_t>(columns_), t_cell{});
    line_written_.resize(static_cast<std::size_t>(columns_), uint8_t{1});
    draw_row(y, line_cells_.data(), line_written_.data(), every_cell, out);
}

void t_frame_writer::draw_row(int y, const t_cell* cells, const uint8_t* written, bool every_cell,
                              std::string& out)
{
    std::size_t first = shown_index(0, y);
    for (int x = 0; x < columns_; ++x) {
        if (!every_cell && written != nullptr && written[x] == 0)
            continue; // never written: leave it as it shows
        std::size_t i = first + static_cast<std::size_t>(x);
        const t_cell& cell = cells[x];
        // A wide character is drawn whole, from its left half: when either
        // half differs. A right half without its left is drawn as a blank.
        if (cell.width == 0 && x > 0 && cells[x - 1].width == 2)
            continue;
        bool wide = cell.width == 2 && x + 1 < columns_;
        if (known_[i] && shown_[i] == cell && (!wide || (known_[i + 1] && shown_[i + 1] == cells[x + 1])))
            continue;
        if (cell.width == 1 || wide)
            put_cell(x, y, cell, wide ? &cells[x + 1] : nullptr, out);
        else
            put_cell(x, y, t_cell{U' ', cell.attribute}, nullptr, out);
    }
}

void t_frame_writer::switch_screen(bool alternate, bool& every_cell, std::string& out)
{
    std::size_t count = shown_.size();
    if (alternate) {
        out += "\x1b[?1049h";
        saved_shown_ = shown_;
        saved_known_ = known_;
        saved_top_ = top_;
        saved_valid_ = true;
        shown_.assign(count, t_cell{});
        known_.assign(count, 0);
        top_ = 0;
        every_cell = true;
    } else {
        out += "\x1b[?1049l";
        if (saved_valid_) {
            shown_ = std::move(saved_shown_);
            known_ = std::move(saved_known_);
            top_ = saved_top_;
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
    // tty no longer shows what it showed before us: after a resize, or when
    // it was used by others.
    bool again = started_ && start_again_;
    start_again_ = false;
    bool resized = started_ && (frame.columns != columns_ || frame.rows != rows_ || frame.resized);
    bool every_cell = resized || again;
    if (!started_ || resized || again) {
        started_ = true;
        columns_ = frame.columns;
        rows_ = frame.rows;
        std::size_t count = static_cast<std::size_t>(columns_) * rows_;
        shown_.assign(count, t_cell{});
        known_.assign(count, 0);
        top_ = 0;
        saved_valid_ = false;
        cursor_x_ = cursor_y_ = -1;
    }
    bool alternate = frame.buffer != 0;
    // The lines of the console's own screen scroll on the tty's normal
    // screen: it comes back for them (and for the normal buffer shown) ...
    bool lines = !resized && !again && frame.scrolled_off_count > 0;
    if (use_alternate_screen_ && alternate_shown_ && (!alternate || lines))
        switch_screen(false, every_cell, out);
    // The first frame scrolls as any other: the tty's rows are those the
    // console started on. Without an alternate screen of its own the tty
    // may show the host's alternate buffer, nothing of before us.
    if (lines && !alternate_shown_)
        push_scrolled_off(frame, every_cell || drawn_buffer_ != 0, out);
    // ... and is left after them.
    if (use_alternate_screen_ && alternate && !alternate_shown_)
        switch_screen(true, every_cell, out);
    else if (frame.buffer_switched && !use_alternate_screen_)
        every_cell = true;
    else if (!resized && !again && alternate && !frame.buffer_switched && frame.scrolled_lines > 0)
        delete_top_lines(frame.scrolled_lines, out);
    drawn_buffer_ = frame.buffer;
    // Nor is the normal screen under the alternate one ours any more.
    if (again)
        saved_valid_ = false;

    if (frame.title_changed || (again && title_sent_)) {
        append_title(out, frame.title);
        title_sent_ = true;
    }

    for (int y = 0; y < rows_; ++y) {
        std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_);
        draw_row(y, frame.cells + row, frame.written != nullptr ? frame.written + row : nullptr, every_cell,
                 out);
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

void t_frame_writer::start_again()
{
    start_again_ = true;
    // leave() went back to the normal screen; after a SIGSTOP the tty may
    // still show the alternate one, which switching to it again only clears.
    alternate_shown_ = false;
    cursor_x_ = cursor_y_ = -1;
    attribute_ = -1;
    cursor_visible_ = -1;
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
