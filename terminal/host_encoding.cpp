// Characters from the user to the host's set.
#include "terminal/host_encoding.h"

#include <cstdint>

#include "terminal/cp437.h"

namespace host_encoding {

void append_utf8(char32_t code_point, std::string& out)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
        return;
    }
    // Continuation bytes after the lead: 1, 2 or 3; the lead's high bits
    // say how many (110, 1110, 11110).
    int extra = code_point < 0x800 ? 1 : code_point < 0x10000 ? 2 : 3;
    unsigned lead = (0xFF00u >> (extra + 1)) & 0xFFu;
    out += static_cast<char>(lead | (code_point >> (6 * extra)));
    for (int shift = 6 * (extra - 1); shift >= 0; shift -= 6)
        out += static_cast<char>(0x80 | ((code_point >> shift) & 0x3F));
}

void append(t_charset charset, char32_t code_point, std::string& out)
{
    // A C1 control is no character the user means to send: as the key
    // decoder does with a typed one, it becomes '?' in every set.
    if (code_point >= 0x80 && code_point <= 0x9F) {
        out += unmappable;
        return;
    }
    switch (charset) {
    case t_charset::utf8: append_utf8(code_point, out); return;
    case t_charset::cp437: {
        uint8_t byte = 0;
        out += cp437::from_code_point(code_point, byte) ? static_cast<char>(byte) : unmappable;
        return;
    }
    case t_charset::latin1: out += code_point <= 0xFF ? static_cast<char>(code_point) : unmappable; return;
    }
}

} // namespace host_encoding

void t_text_encoder::convert(t_charset charset, std::string_view utf8, std::string& out)
{
    for (char c : utf8)
        decoder.feed(static_cast<uint8_t>(c),
                     [&](char32_t code_point) { host_encoding::append(charset, code_point, out); });
}
