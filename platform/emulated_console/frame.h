// What the emulated console hands to whoever draws it (on POSIX the frame
// writer, on the user's terminal) at each present: the shown screen buffer
// as it is now, and what happened to it since the last present. Every field
// states its encoding; the one who draws converts nothing again.
#pragma once

#include <cstdint>
#include <string>

namespace platform::emulated {

// Combining characters a cell keeps with its own; more are dropped.
constexpr int max_marks = 2;

// One cell of a screen buffer.
struct t_cell
{
    // One character as a Unicode code point, stored as written: control
    // characters, C1 controls and lone surrogates included (whoever shows a
    // cell picks a picture for those; see shown_character). 0 in the right
    // half of a wide character.
    char32_t code_point = U' ';
    // A console attribute: bits 0-2 the foreground colour (blue 1, green 2,
    // red 4), 0x08 its intensity, bits 4-6 the background colour, 0x80 its
    // intensity, 0x4000 reverse video, 0x8000 underscore.
    uint16_t attribute = 0x07;
    // Cells the character takes: 1; 2 for the left half of a wide character,
    // whose right half, the next cell, holds 0. A wide character is never cut:
    // whatever overwrites or erases one of its halves blanks the other.
    uint8_t width = 1;
    // How many of marks are in use.
    uint8_t mark_count = 0;
    // Combining characters joined to this one, in the order written; 0 for
    // none.
    char32_t marks[max_marks] = {};
    friend bool operator==(const t_cell&, const t_cell&) = default;
};

// Lines of cells, each as it was when it left the screen: line k is the
// cells from cells + starts[k] up to cells + starts[k + 1], with their written
// flags (as t_frame::written) at the same places in written; the rest of the
// frame's width is blank (t_cell{}, written): trailing blanks are not kept.
struct t_lines
{
    const t_cell* cells = nullptr;
    const uint8_t* written = nullptr;
    const uint32_t* starts = nullptr; // count + 1 offsets
    int count = 0;
};

struct t_frame
{
    int columns = 0;
    int rows = 0;
    const t_cell* cells = nullptr; // rows * columns, row after row
    // Per cell, non-zero: the user's terminal is to show the cell as it is
    // held here. Zero: nothing of ours has been there since start-up, and the
    // terminal shows what it showed before us (the banner, the progress
    // line), moved only by the whole-screen scrolls up counted below. Any
    // other move, and a resize once a frame was drawn, makes cells written.
    const uint8_t* written = nullptr;
    int cursor_x = 0; // 0 .. columns - 1
    int cursor_y = 0; // 0 .. rows - 1
    bool cursor_visible = true;
    // Lines the shown buffer's whole screen moved up since the last present
    // (scrolls of every row and column, by whole rows), when it was shown
    // then too; -1 when the shown buffer changed or the size did.
    int scrolled_lines = 0;
    // The console's own screen (buffer 0), shown or not: the lines its
    // whole-screen scrolls up took off the top since the last present, all
    // bound for the scrollback of the user's terminal (0 after a resize).
    int scrolled_off_count = 0;
    // The newest of them (all of them unless they were more than the bounds
    // below), oldest first.
    t_lines scrolled_off;
    bool buffer_switched = false; // the shown buffer changed: redraw it all
    // Index of the shown buffer: 0 the console's own screen (standard
    // output), 1 any other. Only the first has a scrollback.
    int buffer = 0;
    bool resized = false; // the size changed: redraw it all
    bool title_changed = false;
    // The title as last set, in UTF-8 as given (the console takes titles in
    // UTF-8), control characters kept: whoever draws it drops them.
    std::string title;
    int bells = 0; // processed 0x07 written since the last present
};

// The lines scrolled off between two presents are held up to this many
// cells (17 bytes each; trailing blanks take none) and this many lines (the
// line feeds of a whole 64 KiB read), and never fewer than a screen. Past
// either the oldest are dropped, so they miss the scrollback.
constexpr int max_scrolled_off_cells = 128 * 1024;
constexpr int max_scrolled_off_lines = 64 * 1024;

// Installed by whoever draws on the user's terminal; called by
// platform::present_console() with the frame of the shown buffer. With no
// sink, presents hand nothing on and no scrolled-off line is kept.
using t_frame_sink = void (*)(const t_frame& frame);
void set_frame_sink(t_frame_sink sink);

} // namespace platform::emulated
