// One screen buffer of the emulated console: a grid of cells, a cursor with
// its pending wrap, the attribute writes use, the output mode and the cursor
// shape. Rows are reached through a row map so that scrolls of whole rows
// move row indices, not cells.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/emulated_console/frame.h"
#include "platform/emulated_console/scrolled_off_lines.h"
#include "platform/platform.h"

namespace platform::emulated {

class t_screen_buffer
{
public:
    // A blank buffer: spaces in attribute 0x07, cursor (0, 0), wrap on,
    // cursor visible. written_from_start marks every cell as written (all
    // buffers but the console's own screen, whose untouched cells are left
    // as the user's terminal shows them).
    t_screen_buffer(int columns, int rows, bool written_from_start);
    // The row map is reached through a pointer into itself.
    t_screen_buffer(const t_screen_buffer&) = delete;
    t_screen_buffer& operator=(const t_screen_buffer&) = delete;

    int columns() const { return column_count; }
    int rows() const { return row_count; }
    const t_cell& cell(int x, int y) const { return cells[index(x, y)]; }
    bool is_written(int x, int y) const { return written[index(x, y)] != 0; }
    int cursor_x() const { return cursor.x; }
    int cursor_y() const { return cursor.y; }
    bool wrap_pending() const { return pending_wrap; }

    uint16_t attribute = 0x07;
    uint32_t mode = mode_processed_output | mode_wrap_at_eol;
    t_cursor_info cursor_info;

    // Whole-screen scrolls up since the changes were last taken (-1: a
    // resize came between), and bells rung.
    int scrolled_lines = 0;
    int bells = 0;
    // Where the rows that whole-screen scrolls up take off the top go, oldest
    // first; null when nobody keeps them.
    t_scrolled_off_lines* keep_scrolled_off = nullptr;

    // Processed output of one character of one cell at the cursor (a code
    // unit written through write_code_unit). Text with no wrap pending,
    // nearly every call, is stored here, inlined into the console call;
    // controls and wraps are in write_slowly.
    void write(char32_t character)
    {
        if (character < 0x20 || pending_wrap) {
            write_slowly(character);
            return;
        }
        store(character);
    }
    // A character with its width: 1 as write; 2 takes two cells, wrapping
    // first when only the last column is left (which is blanked) or, with
    // wrap off, ending on the last column; 0 joins the character before the
    // cursor (the last one written), or nothing at column 0.
    void write_character(char32_t character, int width);
    // A run of characters of one cell each, as write on each in turn: the
    // part that fits before the row's last column is stored in one loop
    // (store_in_row per character costs plain text a third more).
    template <typename t_unit>
    void write_run(const t_unit* characters, std::size_t count)
    {
        const t_unit* end = characters + count;
        while (characters != end) {
            auto room = static_cast<std::size_t>(pending_wrap ? 0 : column_count - 1 - cursor.x);
            characters += store_run(characters, std::min(room, static_cast<std::size_t>(end - characters)));
            if (characters != end)
                write(*characters++);
        }
    }
    // A run of characters with their widths, as write_character on each.
    void write_characters(const char32_t* characters, const uint8_t* widths, std::size_t count);
    // Refuses (false, nothing changes) a position outside the buffer.
    bool set_cursor(int x, int y);
    // Runs of cells from (x, y), row after row, up to the buffer's end; the
    // number of cells written. The cursor and a pending wrap stay.
    uint32_t fill_attribute(uint16_t value, uint32_t count, int x, int y);
    uint32_t fill_character(char32_t character, uint32_t count, int x, int y);
    // Both fills over the same run in one pass: what fill_attribute then
    // fill_character leave.
    uint32_t fill_cells(char32_t character, uint16_t value, uint32_t count, int x, int y);
    // Moves the cells of scroll (cut to the buffer) by the offset from its
    // top-left corner to destination; only cells inside clip (cut to the
    // buffer; the whole buffer when null) change; source cells nothing lands
    // on take the fill. False when the scroll rectangle covers no cell.
    bool scroll(const t_small_rect& scroll, const t_small_rect* clip, t_coord destination, t_cell fill);
    // New size: contents kept from the top-left, cut or padded with blanks,
    // the cursor clamped.
    void resize(int columns, int rows);
    // Every cell counts as written from now on: the user's terminal was
    // drawn anew and shows nothing of before us.
    void mark_all_written();

    // The cells and written flags row after row, for a frame.
    void copy_out(std::vector<t_cell>& cell_copy, std::vector<uint8_t>& written_copy) const;

private:
    std::size_t index(int x, int y) const { return shown_rows[y] + static_cast<std::size_t>(x); }
    t_cell_rect whole() const { return {0, 0, column_count - 1, row_count - 1}; }
    // The cells of rect inside the buffer.
    t_cell_rect cut(const t_small_rect& rect) const { return intersect(widened(rect), whole()); }
    bool is_whole(const t_small_rect& rect) const { return widened(rect) == whole(); }
    // write() for controls and for a character that first wraps.
    void write_slowly(char32_t character);
    // The wrap a pending wrap holds back, if wrap is on now.
    void take_pending_wrap();
    // Stores a character of one cell at the cursor and advances it, leaving a
    // pending wrap at the last column when wrap is on.
    void store(char32_t character)
    {
        std::size_t at = index(cursor.x, cursor.y);
        t_cell& cell = cells[at];
        // Nearly always a plain cell is overwritten: its character and
        // attribute are all that change. A half of a wide character or a
        // cell with combining characters takes the way out of line.
        if (cell.width != 1 || cell.mark_count != 0) [[unlikely]] {
            store_over_special(character);
            return;
        }
        cell.code_point = character;
        cell.attribute = attribute;
        written[at] = 1;
        advance();
    }
    [[gnu::noinline]] void store_over_special(char32_t character);
    // Stores up to count characters from the cursor on along its row, which
    // has room for them, as store would; stops at a control or a cell that
    // store_over_special must take. Returns how many it stored.
    template <typename t_unit>
    std::size_t store_run(const t_unit* characters, std::size_t count)
    {
        std::size_t at = index(cursor.x, cursor.y);
        t_cell* cell = &cells[at];
        uint8_t* flag = &written[at];
        std::size_t stored = 0;
        for (; stored < count; ++stored) {
            char32_t character = characters[stored];
            if (character < 0x20 || cell[stored].width != 1 || cell[stored].mark_count != 0)
                break;
            cell[stored].code_point = character;
            cell[stored].attribute = attribute;
            flag[stored] = 1;
        }
        cursor.x += static_cast<int>(stored);
        return stored;
    }
    // The cursor past a cell just stored.
    void advance()
    {
        if (cursor.x < column_count - 1)
            ++cursor.x;
        else if (mode & mode_wrap_at_eol)
            pending_wrap = true;
    }
    void store_wide(char32_t character);
    // store and store_wide where they are simplest, nearly always: no wrap
    // to think of, plain cells of the row before its last column. False
    // (nothing changes) anywhere else.
    bool store_in_row(char32_t character);
    bool store_wide_in_row(char32_t character);
    void join(char32_t mark);
    // The cell at (x, y), a half of a wide character, is about to be
    // overwritten: the other half becomes a blank.
    void blank_other_half(int x, int y);
    // Keeps wide characters whole across the boundary between columns x - 1
    // and x of row y, after cells on one side changed: a left half without
    // its right one, or a right half without its left one, becomes a blank
    // (its attribute kept).
    void mend_pair(int x, int y);
    void mend_row(int y);
    void blank_cell(int x, int y);
    // Applies set to each cell of a run from (x, y), row after row, up to
    // the buffer's end; the number of cells it reached.
    template <typename t_set>
    uint32_t fill_run(uint32_t count, int x, int y, t_set set);
    // Wide characters cut at either end of a run of done cells from (x, y),
    // just filled, are blanked whole.
    void mend_run_ends(int x, int y, uint32_t done);
    // count cells from cells[start] (count at least 1) take the fill.
    void fill_span(std::size_t start, std::size_t count, t_cell fill);
    // Out of line: inlined, the fill loop is left unvectorised.
    [[gnu::noinline]] void blank_row(int y, t_cell fill);
    void line_feed();
    // The whole screen one row up, the new bottom row in the fill.
    void scroll_screen_up(t_cell fill);
    // Hands the top rows, as they are, to keep_scrolled_off if there is one.
    void let_go_of_top_rows(int count);
    void scroll_rows(int top, int bottom, int dy, t_cell fill);
    void scroll_cells(const t_cell_rect& source, const t_cell_rect& clip, int dx, int dy, t_cell fill);
    // Rows moved by anything but a whole-screen scroll up become written.
    void mark_rows_written(int top, int bottom);

    int column_count;
    int row_count;
    bool new_cells_written;
    // False once no cell can be unwritten: the moves that make cells written
    // (mark_rows_written) then cost nothing.
    bool may_hold_unwritten;
    std::vector<t_cell> cells;    // physical rows of column_count cells
    std::vector<uint8_t> written; // same layout as cells
    // Row on screen -> index of its first cell in cells (the physical row
    // times column_count), through shown_rows: the row_count entries from
    // row_top of row_map, which holds the map twice over (entry i equals
    // entry i + row_count). A whole-screen scroll of one row up moves
    // row_top on by one, nothing else.
    std::vector<std::size_t> row_map;
    std::size_t row_top = 0;
    std::size_t* shown_rows = nullptr;
    void reset_row_map();
    // Writes the rows top to bottom of shown_rows into their second copies.
    void copy_row_map(int top, int bottom);
    struct
    {
        int x = 0;
        int y = 0;
    } cursor;
    bool pending_wrap = false;
    // Reused by scrolls that move parts of rows.
    std::vector<t_cell> scratch_cells;
};

} // namespace platform::emulated
