// Cursor movement, erasing, character and line insertion and deletion, the
// repeat and the scroll region. Positions come from the console at the
// moment the sequence ends; values pass to the console unclamped unless a
// handler clamps them itself.
#include <algorithm>

#include "terminal/parameters.h"
#include "terminal/terminal.h"

using terminal::leading_number;
using terminal::two_numbers;
using terminal::whole_number;
using terminal::wrapping_add;
using terminal::wrapping_sub;

namespace {

int32_t negated(int32_t n)
{
    return wrapping_sub(0, n);
}

} // namespace

void t_terminal::csi_cursor_up()
{
    console->move_cursor(0, negated(leading_number(seq_text, 1)));
}

void t_terminal::csi_cursor_down()
{
    console->move_cursor(0, leading_number(seq_text, 1));
}

void t_terminal::csi_cursor_forward()
{
    console->move_cursor(leading_number(seq_text, 1), 0);
}

void t_terminal::csi_cursor_back()
{
    console->move_cursor(negated(whole_number(seq_text, 1)), 0);
}

// G and the grave accent: a column of 0 reaches the console as -1.
void t_terminal::csi_cursor_column()
{
    t_point p = console->get_cursor();
    console->set_cursor({wrapping_sub(whole_number(seq_text, 1), 1), p.y});
}

void t_terminal::csi_cursor_line()
{
    t_point p = console->get_cursor();
    console->set_cursor({p.x, wrapping_sub(whole_number(seq_text, 1), 1)});
}

// Clamped to the screen from above only: a 0 still reaches the console as -1.
void t_terminal::csi_cursor_position()
{
    t_point s = console->get_size();
    int32_t row = 1;
    int32_t column = 1;
    two_numbers(seq_text, row, column);
    row = std::min(row, s.y);
    column = std::min(column, s.x);
    console->set_cursor({wrapping_sub(column, 1), wrapping_sub(row, 1)});
}

void t_terminal::csi_erase_display()
{
    switch (leading_number(seq_text, 0)) {
    case 0: console->erase_below(); break;
    case 2: console->erase_screen(); break;
    default: break; // 1 (above) is not supported
    }
}

void t_terminal::csi_erase_line()
{
    switch (leading_number(seq_text, 0)) {
    case 0: console->erase_right(-1); break;
    case 1: console->erase_left(); break;
    case 2: console->erase_line(); break;
    default: break;
    }
}

void t_terminal::csi_insert_blanks()
{
    console->insert_chars(' ', whole_number(seq_text, 1));
}

void t_terminal::csi_delete_chars()
{
    t_point p = console->get_cursor();
    t_point s = console->get_size();
    console->scroll_rect({p.x, p.y, wrapping_sub(s.x, p.x), 1}, negated(whole_number(seq_text, 1)), 0);
}

// Spaces through the printable path (wrapping as text does), then back.
void t_terminal::csi_erase_chars()
{
    int32_t count = bounded_repeat(whole_number(seq_text, 1));
    t_point p = console->get_cursor();
    for (int32_t i = 0; i < count; ++i) {
        last_char = ' ';
        console->put_char(' ');
    }
    console->set_cursor(p);
}

// From the cursor row to the region's end, whether or not the cursor is in
// the region: below it the rectangle is empty and nothing moves.
void t_terminal::csi_insert_lines()
{
    t_rect r = effective_region();
    t_point p = console->get_cursor();
    int32_t end = wrapping_add(r.top, r.height);
    console->scroll_rect({r.left, p.y, r.width, wrapping_sub(end, p.y)}, 0, whole_number(seq_text, 1));
}

void t_terminal::csi_delete_lines()
{
    t_rect r = effective_region();
    t_point p = console->get_cursor();
    int32_t end = wrapping_add(r.top, r.height);
    if (p.y < r.top || p.y >= end)
        return;
    console->scroll_rect({r.left, p.y, r.width, wrapping_sub(end, p.y)}, 0,
                         negated(whole_number(seq_text, 1)));
}

// last_char starts as 0, so a repeat before any text writes NULs.
void t_terminal::csi_repeat()
{
    int32_t count = bounded_repeat(leading_number(seq_text, 0), last_char_width());
    for (int32_t i = 0; i < count; ++i)
        put_last_char();
}

// Stored as given, without any test; an empty text keeps the old region, so
// a region is replaced but never cleared.
void t_terminal::csi_set_scroll_region()
{
    if (seq_text.empty() || seq_text[0] == '?')
        return;
    t_point s = console->get_size();
    int32_t top = 1;
    int32_t bottom = s.y;
    two_numbers(seq_text, top, bottom);
    scroll_region = {0, wrapping_sub(top, 1), s.x, wrapping_add(wrapping_sub(bottom, top), 1)};
}

// CSI s (and CSI ? ... s) has no effect here.
void t_terminal::csi_save_ignored() {}

int32_t t_terminal::bounded_repeat(int32_t count, int width)
{
    // Writing one character over and over, the screen (text, attributes,
    // cursor, pending wrap) repeats with a period of one row once every row
    // it had has scrolled away: after 2 * columns * (rows + 1) writes at
    // most. A count beyond that is cut to the same point of the cycle, so a
    // host cannot stall the terminal with billions of writes. A row holds
    // columns characters, half as many wide ones; a combining character
    // joins the same cell each time, which keeps only a few, so the screen
    // settles at once.
    t_point s = console->get_size();
    int64_t columns = std::max<int64_t>(s.x, 1);
    int64_t rows = std::max<int64_t>(s.y, 1);
    int64_t settled = 2 * columns * (rows + 1);
    int64_t period = width == 0 ? 1 : width == 2 ? std::max<int64_t>(columns / 2, 1) : columns;
    if (count <= settled + period)
        return count;
    return static_cast<int32_t>(settled + (count - settled) % period);
}
