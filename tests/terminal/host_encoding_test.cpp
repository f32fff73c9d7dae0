// The host character sets by name, code page 437's table, and the user's
// characters encoded for the host: keys one at a time, pastes in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/charset.h"
#include "terminal/cp437.h"
#include "terminal/host_encoding.h"
#include "tests/support/escaped.h"

// Names match exactly as written: the rows "UTF-8", "latin-1" and "utf-8 " show that case, hyphen
// placement and a trailing space each make a name unknown. Each out starts at cp437, so the
// unknown rows check that a false result leaves it holding cp437.
TEST(Charset, KnowsTheNamesOfTheThreeSets)
{
    struct t_name_case
    {
        const char* name;
        bool known;
        t_charset charset;
    };
    const std::vector<t_name_case> table = {
        {"latin1", true, t_charset::latin1},  {"utf-8", true, t_charset::utf8},
        {"utf8", true, t_charset::utf8},      {"cp437", true, t_charset::cp437},
        {"UTF-8", false, t_charset::cp437},   {"", false, t_charset::cp437},
        {"latin-1", false, t_charset::cp437}, {"utf-8 ", false, t_charset::cp437},
    };
    for (const t_name_case& row : table) {
        t_charset out = t_charset::cp437;
        EXPECT_EQ(charset_from_name(row.name, out), row.known) << row.name;
        EXPECT_EQ(out, row.charset) << row.name;
    }
}

// 0x41 and 0x1B come back as the same code point, while the upper half maps to letters and box
// glyphs; 0x9B gives the cent sign U+00A2, so in this set it is never the C1 control CSI.
TEST(Cp437, MapsTheUpperHalfAndBack)
{
    EXPECT_EQ(cp437::to_code_point(0x41), U'A');
    EXPECT_EQ(cp437::to_code_point(0x1B), 0x1Bu);
    EXPECT_EQ(cp437::to_code_point(0x80), 0xC7u);   // Ç
    EXPECT_EQ(cp437::to_code_point(0x82), 0xE9u);   // é
    EXPECT_EQ(cp437::to_code_point(0x9B), 0xA2u);   // ¢, not CSI
    EXPECT_EQ(cp437::to_code_point(0xB0), 0x2591u); // light shade
    EXPECT_EQ(cp437::to_code_point(0xC4), 0x2500u); // ─
    EXPECT_EQ(cp437::to_code_point(0xC9), 0x2554u); // ╔
    EXPECT_EQ(cp437::to_code_point(0xDB), 0x2588u); // full block
    EXPECT_EQ(cp437::to_code_point(0xE1), 0xDFu);   // ß
    EXPECT_EQ(cp437::to_code_point(0xFE), 0x25A0u); // ■
    EXPECT_EQ(cp437::to_code_point(0xFF), 0xA0u);
    // Round trip over all 256 bytes: from_code_point must undo to_code_point for every byte, which
    // also requires that no two bytes share a code point.
    for (int byte = 0; byte < 256; ++byte) {
        uint8_t back = 0;
        ASSERT_TRUE(cp437::from_code_point(cp437::to_code_point(static_cast<uint8_t>(byte)), back));
        EXPECT_EQ(back, byte);
    }
    uint8_t none = 0;
    EXPECT_FALSE(cp437::from_code_point(0x65E5, none));
}

// Latin-1 sends code points up to 0xFF as one byte and '?' above. The C1 control 0x85 becomes '?'
// in every set, UTF-8 included. The UTF-8 rows sit on the length limits: 0x7FF is the last of two
// bytes, 0xFFFF the last of three, and 0x1F600 takes four. In cp437 þ (0xFE) has no byte, so it
// becomes '?' although Latin-1 holds it.
TEST(HostEncoding, EncodesACharacterInEachSet)
{
    struct t_encode_case
    {
        t_charset charset;
        char32_t code_point;
        std::string bytes;
    };
    const std::vector<t_encode_case> table = {
        {t_charset::latin1, U'a', "a"},
        {t_charset::latin1, 0xE9, "\xe9"},
        {t_charset::latin1, 0xFF, "\xff"},
        {t_charset::latin1, 0x20AC, "?"}, // €
        {t_charset::latin1, 0x85, "?"},   // C1: not a character to send
        {t_charset::utf8, U'a', "a"},
        {t_charset::utf8, 0xE9, "\xc3\xa9"},
        {t_charset::utf8, 0x7FF, "\xdf\xbf"},
        {t_charset::utf8, 0x20AC, "\xe2\x82\xac"},
        {t_charset::utf8, 0xFFFF, "\xef\xbf\xbf"},
        {t_charset::utf8, 0x1F600, "\xf0\x9f\x98\x80"},
        {t_charset::utf8, 0x85, "?"},
        {t_charset::cp437, U'a', "a"},
        {t_charset::cp437, 0xE9, "\x82"},
        {t_charset::cp437, 0x2554, "\xc9"},
        {t_charset::cp437, 0xFE, "?"}, // þ: not in the set
        {t_charset::cp437, 0x65E5, "?"},
    };
    for (const t_encode_case& row : table) {
        std::string out;
        host_encoding::append(row.charset, row.code_point, out);
        EXPECT_EQ(escaped(out), escaped(row.bytes)) << std::hex << static_cast<uint32_t>(row.code_point);
    }
}

// Each text is converted in two calls, cut at every offset from 0 to its full size. A UTF-8
// sequence split across the calls must be carried in the encoder and give the same bytes as one
// call would. In "\xc3\r" the lead byte without its continuation yields one '?', and the CR still
// goes out.
TEST(HostEncoding, ConvertsPastedTextCutAnywhere)
{
    struct t_paste_case
    {
        t_charset charset;
        std::string utf8;
        std::string bytes;
    };
    const std::vector<t_paste_case> table = {
        {t_charset::latin1, "caf\xc3\xa9 \xe6\x97\xa5", "caf\xe9 ?"},
        {t_charset::utf8, "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
        {t_charset::cp437, "caf\xc3\xa9 \xe2\x94\x80", "caf\x82 \xc4"},
        // Malformed input: U+FFFD, so '?' in the 8-bit sets.
        {t_charset::latin1, "a\xe9z", "a?z"},
        {t_charset::utf8, "a\xe9z", "a\xef\xbf\xbdz"},
        {t_charset::cp437, "\xc3\r", "?\r"},
    };
    for (const t_paste_case& row : table) {
        SCOPED_TRACE("text \"" + escaped(row.utf8) + "\"");
        for (std::size_t split = 0; split <= row.utf8.size(); ++split) {
            // A new encoder for each split keeps a partial sequence from an earlier split out of
            // this one.
            t_text_encoder encoder;
            std::string out;
            encoder.convert(row.charset, row.utf8.substr(0, split), out);
            encoder.convert(row.charset, row.utf8.substr(split), out);
            EXPECT_EQ(escaped(out), escaped(row.bytes)) << "split at " << split;
        }
    }
}
