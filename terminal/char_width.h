// How many cells a character takes on the screen: 0 for a combining or
// other zero-width character (it joins the one before), 2 for East Asian
// wide and fullwidth characters and emoji, 1 for the rest. Unicode 15 data;
// see char_width_table.cpp for where the table comes from.
#pragma once

namespace unicode {

// The look-up in the generated table, out of line: two steps through blocks
// of 256 code points, built from the table at start-up.
int table_width(char32_t code_point);

inline int char_width(char32_t code_point)
{
    // Below the first combining mark every character takes one cell.
    if (code_point < 0x300)
        return 1;
    return table_width(code_point);
}

} // namespace unicode
