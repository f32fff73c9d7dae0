// Turns successive frames of the shown screen buffer into the bytes that
// bring the user's tty from what it shows to what the frame holds. Pure:
// it only appends to a string; the session's frame sink writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulated_console/frame.h"

namespace platform::posix {

// The frame and its cells are the emulated console's.
using emulated::t_cell;
using emulated::t_frame;

class t_frame_writer
{
public:
    // Appends what draws frame over what the tty shows now.
    void draw(const t_frame& frame, std::string& out);
    // Appends what hands the tty back with the last frame still on it:
    // default attributes, the cursor shown, on a fresh line below its row.
    void leave(std::string& out) const;
    // The tty no longer shows what was drawn on it (the program was stopped
    // and the tty used meanwhile, after leave() or without it): the next
    // frame draws every cell, the cursor and the title anew.
    void start_again();

    // The attribute the tty's default colours stand for.
    static constexpr uint16_t default_attribute = 0x07;

    // With the tty's own alternate screen (on unless the tty has
    // none), the host's alternate buffer is drawn there, and coming back
    // finds the normal screen as it was, banner and scrollback included.
    // Without it every switch redraws every cell.
    void use_alternate_screen(bool use) { use_alternate_screen_ = use; }

private:
    int columns_ = 0;
    int rows_ = 0;
    bool started_ = false;
    bool start_again_ = false;
    bool title_sent_ = false;
    // What the tty shows, as far as we drew it; known_ is 0 for cells we
    // never drew (they show whatever was there before us). Row y of the
    // tty is row (top_ + y) % rows_ here, so that a scroll moves top_
    // rather than every cell.
    std::vector<t_cell> shown_;
    std::vector<uint8_t> known_;
    int top_ = 0;
    // The tty's cursor (-1: unknown, as after writing the last column),
    // the attribute in force (-1: unknown) and the cursor's visibility.
    int cursor_x_ = -1;
    int cursor_y_ = -1;
    int attribute_ = -1;
    int cursor_visible_ = -1;
    int frame_cursor_y_ = 0;
    bool use_alternate_screen_ = true;
    bool alternate_shown_ = false; // on the tty's own alternate screen
    int drawn_buffer_ = 0;         // the buffer of the last frame drawn
    // The normal screen's state while the alternate one is shown; not valid
    // after a resize, when the tty may have reflowed it.
    std::vector<t_cell> saved_shown_;
    std::vector<uint8_t> saved_known_;
    int saved_top_ = 0;
    bool saved_valid_ = false;

    void switch_screen(bool alternate, bool& every_cell, std::string& out);

    std::size_t shown_index(int x, int y) const
    {
        int row = top_ + y < rows_ ? top_ + y : top_ + y - rows_;
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(x);
    }
    // The tty's rows move up: what leaves its top goes to its scrollback
    // (feed_lines) or nowhere (delete_top_lines, for the alternate buffer).
    void feed_lines(int lines, std::string& out);
    void delete_top_lines(int lines, std::string& out);
    void forget_top_rows(int lines);
    void push_scrolled_off(const t_frame& frame, bool every_cell, std::string& out);
    // Draws the cells of a row of cells (with written flags) on row y that
    // differ from what the tty shows there; never-written cells stay.
    void draw_row(int y, const t_cell* cells, const uint8_t* written, bool every_cell, std::string& out);
    // The same for line k of lines.
    void draw_line(int y, const emulated::t_lines& lines, int k, bool every_cell, std::string& out);
    std::vector<t_cell> line_cells_;
    std::vector<uint8_t> line_written_;
    void move_to(int x, int y, std::string& out);
    void set_attribute(uint16_t attribute, std::string& out);
    // Draws one cell at (x, y), and with right_half the wide character whose
    // left half it is.
    void put_cell(int x, int y, const t_cell& cell, const t_cell* right_half, std::string& out);
};

// The character a cell is drawn as on the tty: as the replay tool shows it,
// and U+FFFD for what a cell of width 1 cannot show.
char32_t tty_character(const t_cell& cell);
// The SGR sequence that selects a console attribute.
void append_sgr(std::string& out, uint16_t attribute);
// The title (UTF-8) as an OSC 2, its control characters removed and any
// malformed byte shown as U+FFFD.
void append_title(std::string& out, const std::string& title);

} // namespace platform::posix
