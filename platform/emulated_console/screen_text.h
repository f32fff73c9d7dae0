// The shown screen buffer of the emulated console as text: the picture the
// replay tool prints and the screen-level tests compare.
#pragma once

#include <string>

namespace platform::emulated {

// The character a cell's code unit is shown as: control units below 0x20 and
// 0x7F as control pictures, C1 units and lone surrogates as U+FFFD.
char32_t shown_character(char16_t unit);
void append_utf8(std::string& out, char32_t character);

// The rows (trailing spaces removed), then "cursor: X Y", "visible: 0|1",
// "buffer: 0|1" and "title: TEXT", one per line; with attributes,
// "attributes:" and per row two lowercase hex digits per cell (low byte).
std::string screen_text(bool with_attributes);

} // namespace platform::emulated
