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

    // A whole well-formed sequence of two bytes or more from bytes on, read
    // at once (the same character feed would make of them, with no sequence
    // open): its length, and the character in decoded. 0 when there is no
    // whole one before end: a malformed start, or one end cuts off, which
    // feed then takes a byte at a time.
    static int decode_whole(const uint8_t* bytes, const uint8_t* end, char32_t& decoded)
    {
        t_lead lead = lead_of(bytes[0]);
        if (lead.needed == 0 || end - bytes <= lead.needed)
            return 0;
        uint8_t second = bytes[1];
        if (second < lead.lower || second > lead.upper)
            return 0;
        char32_t bits = (lead.bits << 6) | (second & 0x3F);
        for (int i = 2; i <= lead.needed; ++i) {
            if ((bytes[i] & 0xC0) != 0x80)
                return 0;
            bits = (bits << 6) | (bytes[i] & 0x3F);
        }
        decoded = bits;
        return lead.needed + 1;
    }

private:
    // What a byte that starts a sequence says of it: the continuation bytes
    // to come (0: the byte starts none), the range the first of them must be
    // in, and the lead's own bits of the character.
    struct t_lead
    {
        uint8_t needed = 0;
        uint8_t lower = 0x80;
        uint8_t upper = 0xBF;
        char32_t bits = 0;
    };

    // Overlong forms, surrogates and values above U+10FFFF break off at
    // their second byte, whose range the lead limits.
    static t_lead lead_of(uint8_t byte)
    {
        if (byte >= 0xC2 && byte <= 0xDF)
            return {1, 0x80, 0xBF, static_cast<char32_t>(byte & 0x1F)};
        if (byte >= 0xE0 && byte <= 0xEF) {
            // E0: below A0 is overlong; ED: above 9F are surrogates.
            return {2, static_cast<uint8_t>(byte == 0xE0 ? 0xA0 : 0x80),
                    static_cast<uint8_t>(byte == 0xED ? 0x9F : 0xBF), static_cast<char32_t>(byte & 0x0F)};
        }
        if (byte >= 0xF0 && byte <= 0xF4) {
            // F0: below 90 is overlong; F4: above 8F is past U+10FFFF.
            return {3, static_cast<uint8_t>(byte == 0xF0 ? 0x90 : 0x80),
                    static_cast<uint8_t>(byte == 0xF4 ? 0x8F : 0xBF), static_cast<char32_t>(byte & 0x07)};
        }
        // ASCII, a continuation byte with no lead, C0 and C1 (overlong
        // leads), F5..FF (no code point that high).
        return {};
    }

    template <typename t_emit>
    void start(uint8_t byte, t_emit&& emit)
    {
        if (byte < 0x80) {
            emit(static_cast<char32_t>(byte));
            return;
        }
        t_lead lead = lead_of(byte);
        if (lead.needed == 0) {
            emit(replacement);
            return;
        }
        needed = lead.needed;
        lower = lead.lower;
        upper = lead.upper;
        code_point = lead.bits;
    }

    char32_t code_point = 0; // the bits gathered so far
    uint8_t needed = 0;      // continuation bytes still to come
    uint8_t lower = 0x80;    // the range the next continuation byte must be in
    uint8_t upper = 0xBF;
};
