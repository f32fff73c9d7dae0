// Code page 437, the character set of the PC's text mode that bulletin-board
// hosts still send: its upper half as code points, and back.
#pragma once

#include <array>
#include <cstdint>

namespace cp437 {

// The characters of bytes 0x80..0xFF, in order: accented letters, box
// drawing, blocks, Greek and mathematical signs.
extern const std::array<char16_t, 128> upper_half;

// The character a byte stands for. Below 0x80 it is the ASCII character
// (the controls stay controls; the terminal acts on them).
inline char32_t to_code_point(uint8_t byte)
{
    return byte < 0x80 ? byte : upper_half[byte - 0x80];
}

// The byte for a character; false when code page 437 has none for it.
bool from_code_point(char32_t code_point, uint8_t& byte);

} // namespace cp437
