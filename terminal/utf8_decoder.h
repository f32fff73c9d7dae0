// UTF-8 from the host, decoded a byte at a time as it arrives, so that a
// character split across reads decodes as if it had come whole.
//
// Malformed input becomes U+FFFD by Unicode's recommended practice, the
// "maximal subparts": each longest start of a well-formed sequence that
// breaks off, and each byte that can start none (a stray continuation byte,
// C0, C1, F5..FF), is one U+FFFD. Overlong forms, surrogates and values
// above U+10FFFF break off at their second byte, whose range the lead byte
// limits (Unicode's table of well-formed byte sequences).
#pragma once

#include <cstdint>

class t_utf8_decoder
{
public:
    static constexpr char32_t replacement = 0xFFFD;

    // Takes one byte and calls emit(code point) for what it completes:
    // nothing while a sequence is open, one character, or a U+FFFD for a
    // sequence the byte breaks off followed by what the byte itself makes.
    // ASCII bytes (controls and ESC included) always come out at once.
    template <typename t_emit>
    void feed(uint8_t byte, t_emit&& emit)
    {
        if (needed != 0) {
            if (byte >= lower && byte <= upper) {
                code_point = (code_point << 6) | (byte & 0x3F);
                lower = 0x80;
                upper = 0xBF;
                if (--needed == 0)
                    emit(code_point);
                return;
            }
            needed = 0;
            emit(replacement);
        }
        start(byte, emit);
    }

    // Inside a sequence: more bytes are needed.
    bool in_sequence() const { return needed != 0; }

    // Forgets an open sequence without a U+FFFD.
    void reset() { needed = 0; }

private:
    template <typename t_emit>
    void start(uint8_t byte, t_emit&& emit)
    {
        if (byte < 0x80) {
            emit(static_cast<char32_t>(byte));
            return;
        }
        lower = 0x80;
        upper = 0xBF;
        if (byte >= 0xC2 && byte <= 0xDF) {
            needed = 1;
            code_point = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            needed = 2;
            code_point = byte & 0x0F;
            if (byte == 0xE0)
                lower = 0xA0; // below: overlong
            else if (byte == 0xED)
                upper = 0x9F; // above: surrogates
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            needed = 3;
            code_point = byte & 0x07;
            if (byte == 0xF0)
                lower = 0x90; // below: overlong
            else if (byte == 0xF4)
                upper = 0x8F; // above: past U+10FFFF
        } else {
            // A continuation byte with no lead, C0, C1 (overlong leads) or
            // F5..FF (no code point that high).
            emit(replacement);
        }
    }

    char32_t code_point = 0; // the bits gathered so far
    uint8_t needed = 0;      // continuation bytes still to come
    uint8_t lower = 0x80;    // the range the next continuation byte must be in
    uint8_t upper = 0xBF;
};
