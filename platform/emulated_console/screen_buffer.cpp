// The screen buffer of the emulated console: processed output with the
// pending wrap at the last column, fills, scrolls with a clip rectangle.
#include "platform/emulated_console/screen_buffer.h"

#include <algorithm>
#include <cstring>

namespace platform::emulated {

t_screen_buffer::t_screen_buffer(int columns, int rows, bool written_from_start)
    : column_count(std::max(columns, 1)), row_count(std::max(rows, 1)), new_cells_written(written_from_start),
      may_hold_unwritten(!written_from_start),
      cells(static_cast<std::size_t>(column_count) * static_cast<std::size_t>(row_count)),
      written(cells.size(), written_from_start ? 1 : 0)
{
    reset_row_map();
}

void t_screen_buffer::reset_row_map()
{
    auto rows = static_cast<std::size_t>(row_count);
    row_map.resize(2 * rows);
    for (std::size_t y = 0; y < rows; ++y) {
        row_map[y] = y * static_cast<std::size_t>(column_count);
        row_map[y + rows] = row_map[y];
    }
    row_top = 0;
    shown_rows = row_map.data();
}

void t_screen_buffer::copy_row_map(int top, int bottom)
{
    // The rows sit in one or two runs of row_map: before its middle (their
    // copies after it) and after it (their copies before it).
    auto rows = static_cast<std::size_t>(row_count);
    std::size_t first = row_top + static_cast<std::size_t>(top);
    std::size_t end = row_top + static_cast<std::size_t>(bottom) + 1;
    std::size_t* map = row_map.data();
    if (first < rows) {
        std::size_t stop = std::min(end, rows);
        std::memcpy(map + first + rows, map + first, (stop - first) * sizeof *map);
        first = stop;
    }
    if (first < end)
        std::memcpy(map + first - rows, map + first, (end - first) * sizeof *map);
}

void t_screen_buffer::write_slowly(char32_t character)
{
    // The processed controls move the cursor and store nothing; each of
    // them drops a pending wrap.
    switch (character) {
    case 0x07:
        ++bells;
        pending_wrap = false;
        return;
    case 0x08:
        pending_wrap = false;
        if (cursor.x > 0)
            --cursor.x;
        return;
    case 0x09:
        pending_wrap = false;
        cursor.x = std::min(column_count - 1, (cursor.x / 8 + 1) * 8);
        return;
    case 0x0A:
        pending_wrap = false;
        cursor.x = 0;
        line_feed();
        return;
    case 0x0D:
        pending_wrap = false;
        cursor.x = 0;
        return;
    default: break;
    }

    take_pending_wrap();
    store(character);
}

void t_screen_buffer::take_pending_wrap()
{
    // The wrap left pending by the last column happens now, if wrap is on
    // now; with wrap off the character overwrites the last column instead.
    if (pending_wrap) {
        pending_wrap = false;
        if (mode & mode_wrap_at_eol) {
            cursor.x = 0;
            line_feed();
        }
    }
}

void t_screen_buffer::write_character(char32_t character, int width)
{
    if (width == 0)
        join(character);
    else if (width == 2)
        store_wide(character);
    else
        write(character);
}

void t_screen_buffer::write_characters(const char32_t* characters, const uint8_t* widths, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        char32_t character = characters[i];
        // Nearly always a character of one or two cells lands within the
        // row over plain cells: stored here; anything else as one call would.
        if (widths[i] == 1 && store_in_row(character))
            continue;
        if (widths[i] == 2 && store_wide_in_row(character))
            continue;
        write_character(character, widths[i]);
    }
}

bool t_screen_buffer::store_in_row(char32_t character)
{
    if (pending_wrap || cursor.x + 1 >= column_count || character < 0x20)
        return false;
    std::size_t at = index(cursor.x, cursor.y);
    t_cell& cell = cells[at];
    if (cell.width != 1 || cell.mark_count != 0)
        return false;
    cell.code_point = character;
    cell.attribute = attribute;
    written[at] = 1;
    ++cursor.x;
    return true;
}

bool t_screen_buffer::store_wide_in_row(char32_t character)
{
    if (pending_wrap || cursor.x + 2 >= column_count)
        return false;
    std::size_t at = index(cursor.x, cursor.y);
    if (cells[at].width != 1 || cells[at + 1].width != 1)
        return false;
    cells[at] = {character, attribute, 2};
    cells[at + 1] = {0, attribute, 0};
    written[at] = 1;
    written[at + 1] = 1;
    cursor.x += 2;
    return true;
}

void t_screen_buffer::store_wide(char32_t character)
{
    take_pending_wrap();
    // Nowhere to put both halves: the character cannot be shown.
    if (column_count < 2) {
        store(0xFFFD);
        return;
    }
    if (cursor.x == column_count - 1) {
        if (mode & mode_wrap_at_eol) {
            // Only the last column left: it stays blank and the character
            // starts the next row, as in xterm.
            blank_other_half(cursor.x, cursor.y);
            cells[index(cursor.x, cursor.y)] = {U' ', attribute};
            written[index(cursor.x, cursor.y)] = 1;
            cursor.x = 0;
            line_feed();
        } else {
            // With wrap off xterm puts it in the last two columns.
            cursor.x = column_count - 2;
        }
    }
    for (int half = 0; half < 2; ++half) {
        if (cells[index(cursor.x + half, cursor.y)].width != 1)
            blank_other_half(cursor.x + half, cursor.y);
    }
    std::size_t at = index(cursor.x, cursor.y);
    cells[at] = {character, attribute, 2};
    cells[at + 1] = {0, attribute, 0};
    written[at] = 1;
    written[at + 1] = 1;
    if (cursor.x + 2 < column_count) {
        cursor.x += 2;
    } else {
        cursor.x = column_count - 1;
        if (mode & mode_wrap_at_eol)
            pending_wrap = true;
    }
}

void t_screen_buffer::join(char32_t mark)
{
    // The character before the cursor: the one in the last column while a
    // wrap is pending there, the left half of a wide one.
    int x = pending_wrap ? cursor.x : cursor.x - 1;
    if (x < 0)
        return;
    std::size_t at = index(x, cursor.y);
    if (cells[at].width == 0 && x > 0)
        --at;
    t_cell& cell = cells[at];
    if (cell.mark_count < max_marks) {
        cell.marks[cell.mark_count++] = mark;
        written[at] = 1;
    }
}

void t_screen_buffer::store_over_special(char32_t character)
{
    blank_other_half(cursor.x, cursor.y);
    std::size_t at = index(cursor.x, cursor.y);
    cells[at] = {character, attribute};
    written[at] = 1;
    advance();
}

void t_screen_buffer::blank_cell(int x, int y)
{
    t_cell& cell = cells[index(x, y)];
    cell = {U' ', cell.attribute};
}

void t_screen_buffer::blank_other_half(int x, int y)
{
    const t_cell& cell = cells[index(x, y)];
    if (cell.width == 2 && x + 1 < column_count)
        blank_cell(x + 1, y);
    else if (cell.width == 0 && x > 0)
        blank_cell(x - 1, y);
}

void t_screen_buffer::mend_pair(int x, int y)
{
    bool left_half = x > 0 && x <= column_count && cells[index(x - 1, y)].width == 2;
    bool right_half = x >= 0 && x < column_count && cells[index(x, y)].width == 0;
    if (left_half && !right_half)
        blank_cell(x - 1, y);
    else if (right_half && !left_half)
        blank_cell(x, y);
}

void t_screen_buffer::mend_row(int y)
{
    for (int x = 0; x <= column_count; ++x)
        mend_pair(x, y);
}

void t_screen_buffer::line_feed()
{
    if (cursor.y < row_count - 1) {
        ++cursor.y;
        return;
    }
    scroll_screen_up({U' ', attribute});
    if (scrolled_lines >= 0)
        ++scrolled_lines;
}

bool t_screen_buffer::set_cursor(int x, int y)
{
    if (x < 0 || y < 0 || x >= column_count || y >= row_count)
        return false;
    cursor.x = x;
    cursor.y = y;
    pending_wrap = false;
    return true;
}

template <typename t_set>
uint32_t t_screen_buffer::fill_run(uint32_t count, int x, int y, t_set set)
{
    if (x < 0 || y < 0 || x >= column_count || y >= row_count)
        return 0;
    uint32_t done = 0;
    while (done < count && y < row_count) {
        std::size_t row_start = index(0, y);
        for (; x < column_count && done < count; ++x, ++done) {
            set(cells[row_start + static_cast<std::size_t>(x)]);
            written[row_start + static_cast<std::size_t>(x)] = 1;
        }
        x = 0;
        ++y;
    }
    return done;
}

uint32_t t_screen_buffer::fill_attribute(uint16_t value, uint32_t count, int x, int y)
{
    return fill_run(count, x, y, [value](t_cell& cell) { cell.attribute = value; });
}

uint32_t t_screen_buffer::fill_character(char32_t character, uint32_t count, int x, int y)
{
    uint32_t done = fill_run(count, x, y, [character](t_cell& cell) { cell = {character, cell.attribute}; });
    mend_run_ends(x, y, done);
    return done;
}

uint32_t t_screen_buffer::fill_cells(char32_t character, uint16_t value, uint32_t count, int x, int y)
{
    if (x < 0 || y < 0 || x >= column_count || y >= row_count)
        return 0;
    uint32_t done = 0;
    for (int row = y, column = x; done < count && row < row_count; ++row, column = 0) {
        uint32_t span = std::min(static_cast<uint32_t>(column_count - column), count - done);
        fill_span(index(column, row), span, {character, value});
        done += span;
    }
    mend_run_ends(x, y, done);
    return done;
}

void t_screen_buffer::mend_run_ends(int x, int y, uint32_t done)
{
    if (done == 0)
        return;
    uint64_t end =
        static_cast<uint64_t>(y) * static_cast<uint64_t>(column_count) + static_cast<uint64_t>(x) + done;
    mend_pair(x, y);
    mend_pair(static_cast<int>(((end - 1) % static_cast<uint64_t>(column_count)) + 1),
              static_cast<int>((end - 1) / static_cast<uint64_t>(column_count)));
}

bool t_screen_buffer::scroll(const t_small_rect& scroll_area, const t_small_rect* clip, t_coord destination,
                             t_cell fill)
{
    // A line feed at the bottom of the whole screen, once per line of plain
    // text: the screen as scroll and clip, one row up. The row map turns by
    // one (row_top moves on) and the new bottom row takes the fill; the same
    // as the general case below, without its rectangles.
    if (destination.x == 0 && destination.y == -1 && is_whole(scroll_area) && (!clip || is_whole(*clip))) {
        pending_wrap = false;
        if (scrolled_lines >= 0)
            ++scrolled_lines;
        scroll_screen_up(fill);
        return true;
    }
    t_cell_rect source = cut(scroll_area);
    if (source.empty())
        return false;
    t_cell_rect limit = clip ? cut(*clip) : whole();
    // The offset is taken from the rectangle as given, before the cut.
    int dx = destination.x - scroll_area.left;
    int dy = destination.y - scroll_area.top;
    pending_wrap = false;

    t_cell_rect all = whole();
    bool whole_screen_up = source == all && limit == all && dx == 0 && dy < 0;
    if (whole_screen_up) {
        let_go_of_top_rows(std::min(-dy, row_count));
        if (scrolled_lines >= 0)
            scrolled_lines += std::min(-dy, row_count);
    }
    if (limit.empty())
        return true;

    // Whole rows moving within themselves: move row indices.
    bool full_width =
        source.left == 0 && source.right == all.right && limit.left == 0 && limit.right == all.right;
    if (full_width && dx == 0 && limit.top == source.top && limit.bottom == source.bottom) {
        scroll_rows(source.top, source.bottom, dy, fill);
        // The user's terminal scrolls its whole screen up as this one does;
        // no other move reaches what it shows of before us.
        if (!whole_screen_up)
            mark_rows_written(source.top, source.bottom);
    } else {
        scroll_cells(source, limit, dx, dy, fill);
    }
    return true;
}

void t_screen_buffer::mark_rows_written(int top, int bottom)
{
    if (!may_hold_unwritten)
        return;
    for (int y = top; y <= bottom; ++y)
        std::memset(written.data() + index(0, y), 1, static_cast<std::size_t>(column_count));
    may_hold_unwritten = std::memchr(written.data(), 0, written.size()) != nullptr;
}

void t_screen_buffer::mark_all_written()
{
    std::fill(written.begin(), written.end(), uint8_t{1});
    may_hold_unwritten = false;
}

void t_screen_buffer::fill_span(std::size_t start, std::size_t count, t_cell fill)
{
    // The first cell, then the cells filled so far copied after themselves:
    // a few wide copies instead of a store or two per cell.
    t_cell* span = cells.data() + start;
    span[0] = fill;
    for (std::size_t done = 1; done < count;) {
        std::size_t more = std::min(done, count - done);
        std::memcpy(static_cast<void*>(span + done), span, more * sizeof(t_cell));
        done += more;
    }
    std::memset(written.data() + start, 1, count);
}

void t_screen_buffer::blank_row(int y, t_cell fill)
{
    fill_span(index(0, y), static_cast<std::size_t>(column_count), fill);
}

void t_screen_buffer::let_go_of_top_rows(int count)
{
    if (!keep_scrolled_off)
        return;
    for (int y = 0; y < count; ++y)
        keep_scrolled_off->push(&cells[index(0, y)], &written[index(0, y)]);
}

void t_screen_buffer::scroll_screen_up(t_cell fill)
{
    let_go_of_top_rows(1);
    // The top row becomes the bottom one.
    row_top = row_top + 1 == static_cast<std::size_t>(row_count) ? 0 : row_top + 1;
    shown_rows = row_map.data() + row_top;
    blank_row(row_count - 1, fill);
}

void t_screen_buffer::scroll_rows(int top, int bottom, int dy, t_cell fill)
{
    int height = bottom - top + 1;
    if (dy == 0)
        return;
    if (dy <= -height || dy >= height) {
        for (int y = top; y <= bottom; ++y)
            blank_row(y, fill);
        return;
    }
    std::size_t* first = shown_rows + top;
    std::size_t* last = shown_rows + bottom + 1;
    if (dy < 0) {
        std::rotate(first, first - dy, last);
        copy_row_map(top, bottom);
        for (int y = bottom + dy + 1; y <= bottom; ++y)
            blank_row(y, fill);
    } else {
        std::rotate(first, last - dy, last);
        copy_row_map(top, bottom);
        for (int y = top; y < top + dy; ++y)
            blank_row(y, fill);
    }
}

void t_screen_buffer::scroll_cells(const t_cell_rect& source, const t_cell_rect& clip, int dx, int dy,
                                   t_cell fill)
{
    int width = source.right - source.left + 1;
    int height = source.bottom - source.top + 1;
    std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    scratch_cells.resize(area);
    for (int y = 0; y < height; ++y) {
        std::size_t from = index(source.left, source.top + y);
        std::size_t to = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(from), width,
                    scratch_cells.begin() + static_cast<std::ptrdiff_t>(to));
    }

    // The source inside the clip takes the fill; moved cells then land on it.
    for (int y = std::max(source.top, clip.top); y <= std::min(source.bottom, clip.bottom); ++y) {
        for (int x = std::max(source.left, clip.left); x <= std::min(source.right, clip.right); ++x) {
            std::size_t at = index(x, y);
            cells[at] = fill;
            written[at] = 1;
        }
    }
    int left = std::max(source.left + dx, clip.left);
    int right = std::min(source.right + dx, clip.right);
    int top = std::max(source.top + dy, clip.top);
    int bottom = std::min(source.bottom + dy, clip.bottom);
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            std::size_t from =
                static_cast<std::size_t>(y - dy - source.top) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x - dx - source.left);
            std::size_t at = index(x, y);
            cells[at] = scratch_cells[from];
            // Moved, a cell is ours even if nothing had written it: the
            // user's terminal did not move what it showed there.
            written[at] = 1;
        }
    }
    // A wide character cut by the source's or the clip's edges is blanked
    // whole, as xterm does when an insert or delete splits one.
    for (int y = std::max(std::min(source.top, top), clip.top);
         y <= std::min(std::max(source.bottom, bottom), clip.bottom); ++y)
        mend_row(y);
}

void t_screen_buffer::resize(int columns, int rows)
{
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    std::size_t size = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    std::vector<t_cell> new_cells(size);
    std::vector<uint8_t> new_written(size, new_cells_written ? 1 : 0);
    int keep_columns = std::min(columns, column_count);
    for (int y = 0; y < std::min(rows, row_count); ++y) {
        std::size_t from = index(0, y);
        std::size_t to = static_cast<std::size_t>(y) * static_cast<std::size_t>(columns);
        std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(from), keep_columns,
                    new_cells.begin() + static_cast<std::ptrdiff_t>(to));
        std::copy_n(written.begin() + static_cast<std::ptrdiff_t>(from), keep_columns,
                    new_written.begin() + static_cast<std::ptrdiff_t>(to));
    }
    cells = std::move(new_cells);
    written = std::move(new_written);
    may_hold_unwritten = std::memchr(written.data(), 0, written.size()) != nullptr;
    column_count = columns;
    row_count = rows;
    reset_row_map();
    // A wide character the new right edge cuts is blanked.
    for (int y = 0; y < row_count; ++y)
        mend_pair(column_count, y);
    cursor.x = std::min(cursor.x, columns - 1);
    cursor.y = std::min(cursor.y, rows - 1);
    pending_wrap = false;
    scrolled_lines = -1;
    scratch_cells.clear();
    scratch_cells.shrink_to_fit();
}

void t_screen_buffer::copy_out(std::vector<t_cell>& cell_copy, std::vector<uint8_t>& written_copy) const
{
    cell_copy.resize(cells.size());
    written_copy.resize(written.size());
    for (int y = 0; y < row_count; ++y) {
        std::size_t from = index(0, y);
        std::size_t to = static_cast<std::size_t>(y) * static_cast<std::size_t>(column_count);
        std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(from), column_count,
                    cell_copy.begin() + static_cast<std::ptrdiff_t>(to));
        std::copy_n(written.begin() + static_cast<std::ptrdiff_t>(from), column_count,
                    written_copy.begin() + static_cast<std::ptrdiff_t>(to));
    }
}

} // namespace platform::emulated
