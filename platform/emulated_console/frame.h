// What the emulated console hands to the frame writer at each present: the
// shown screen buffer and what happened to it since the last present.
#pragma once

#include <cstdint>
#include <string>

namespace platform::emulated {

// One cell of a screen buffer: a UTF-16 code unit and a console attribute.
struct t_cell
{
    char16_t unit = u' ';
    uint16_t attribute = 0x07;
    friend bool operator==(const t_cell&, const t_cell&) = default;
};

struct t_frame
{
    int columns = 0;
    int rows = 0;
    const t_cell* cells = nullptr; // rows * columns, row after row
    // Per cell: non-zero once anything has written it since start-up. Cells
    // never written are left as the user's terminal shows them (the banner).
    const uint8_t* written = nullptr;
    int cursor_x = 0;
    int cursor_y = 0;
    bool cursor_visible = true;
    // Whole-screen scrolls up (a rectangle covering every row and column
    // moved up) since the last present, in lines; -1 when other scrolls or a
    // resize make the count meaningless.
    int scrolled_lines = 0;
    bool buffer_switched = false; // the shown buffer changed: redraw it all
    // Index of the shown buffer (0 the normal one). Whole-screen scrolls of
    // the normal buffer reach the terminal's scrollback; others do not.
    int buffer = 0;
    bool resized = false; // the size changed: redraw it all
    bool title_changed = false;
    std::string title; // UTF-8 (the console took Latin-1 bytes), controls kept
    int bells = 0;     // processed 0x07 written since the last present
};

// Installed by whoever draws on the user's terminal; called by
// platform::present_console() with the frame of the shown buffer.
using t_frame_sink = void (*)(const t_frame& frame);
void set_frame_sink(t_frame_sink sink);

} // namespace platform::emulated
