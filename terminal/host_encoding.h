// The user's characters in the host's character set: what a typed key and
// pasted text send. The user's own text arrives as Unicode (a key's code
// point, a paste in UTF-8); the host gets UTF-8, or the one byte Latin-1 or
// code page 437 has for the character, or '?' where the set has none.
#pragma once

#include <string>
#include <string_view>

#include "terminal/charset.h"
#include "terminal/utf8_decoder.h"

namespace host_encoding {

constexpr char unmappable = '?';

void append_utf8(char32_t code_point, std::string& out);
// One character in the host's set.
void append(t_charset charset, char32_t code_point, std::string& out);

} // namespace host_encoding

// UTF-8 text converted to the host's set as it comes, piece by piece: a
// character split between two pieces (a long paste is handed on in pieces)
// is converted whole. Malformed UTF-8 becomes U+FFFD first, so '?' in the
// 8-bit sets.
class t_text_encoder
{
public:
    void convert(t_charset charset, std::string_view utf8, std::string& out);

private:
    t_utf8_decoder decoder;
};
