// The shown screen buffer of the emulated console as text: the picture the
// replay tool prints and the screen-level tests compare.
#pragma once

#include <string>

#include "platform/emulated_console/screen_buffer.h"

namespace platform::emulated {

// The character a cell's character is shown as: controls below 0x20 and 0x7F
// as control pictures, C1 controls and lone surrogates as U+FFFD.
char32_t shown_character(char32_t character);
void append_utf8(std::string& out, char32_t character);
// The code point of UTF-8 text that starts at at, which moves past it;
// U+FFFD for a malformed byte, which is passed over alone.
char32_t next_code_point(const std::string& text, std::size_t& at);

// Row y as text: each character once (a wide one too), its combining
// characters after it, trailing blanks removed.
std::string row_text(const t_screen_buffer& buffer, int y);

// The rows (trailing spaces removed), then "cursor: X Y", "visible: 0|1",
// "buffer: 0|1" and "title: TEXT", one per line; with attributes,
// "attributes:" and per row two lowercase hex digits per cell (low byte).
std::string screen_text(bool with_attributes);

} // namespace platform::emulated
