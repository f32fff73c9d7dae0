// The UTF-8 decoder: bytes in, code points out, malformed input replaced by
// maximal subparts; each row also fed in two reads cut at every byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/utf8_decoder.h"
#include "tests/support/escaped.h"

namespace {

struct t_decode_case
{
    std::string bytes;
    std::u32string expected;
};

constexpr char32_t bad = t_utf8_decoder::replacement;

std::u32string decode(t_utf8_decoder& decoder, const std::string& bytes)
{
    std::u32string out;
    for (unsigned char c : bytes)
        decoder.feed(c, [&](char32_t code_point) { out += code_point; });
    return out;
}

const std::vector<t_decode_case> decode_table = {
    // Well-formed: one to four bytes, the edges of each length.
    {"A", U"A"},
    {"\x7f", U"\x7f"},
    {"\xc2\x80", U"\x80"},
    {"\xc3\xa9", U"\xe9"},
    {"\xdf\xbf", U"\x7ff"},
    {"\xe0\xa0\x80", U"\x800"},
    {"\xe2\x94\x80", U"\x2500"},
    {"\xe6\x97\xa5", U"\x65e5"},
    {"\xed\x9f\xbf", U"\xd7ff"},
    {"\xee\x80\x80", U"\xe000"},
    {"\xef\xbf\xbd", U"\xfffd"},
    {"\xef\xbf\xbf", U"\xffff"},
    {"\xf0\x90\x80\x80", U"\x10000"},
    {"\xf0\x9f\x98\x80", U"\x1f600"},
    {"\xf4\x8f\xbf\xbf", U"\x10ffff"},
    {"a\xc3\xa9z", U"a\xe9z"},
    // Stray continuation bytes and bytes that start nothing: one each.
    {"\x80", {bad}},
    {"\xbf\x80", {bad, bad}},
    {"\xc0\x80", {bad, bad}}, // overlong NUL
    {"\xc1\xbf", {bad, bad}},
    {"\xf5\x80\x80\x80", {bad, bad, bad, bad}},
    {"\xff", {bad}},
    {"\xfe\xfe\xff\xff", {bad, bad, bad, bad}},
    // Overlong forms break off at their second byte.
    {"\xe0\x80\xaf", {bad, bad, bad}},
    {"\xe0\x9f\xbf", {bad, bad, bad}},
    {"\xf0\x8f\xbf\xbf", {bad, bad, bad, bad}},
    // Surrogates and values above U+10FFFF likewise.
    {"\xed\xa0\x80", {bad, bad, bad}},
    {"\xed\xbf\xbf", {bad, bad, bad}},
    {"\xf4\x90\x80\x80", {bad, bad, bad, bad}},
    // A sequence cut short is one U+FFFD, then the byte that cut it.
    {"\xc3"
     "A",
     U"\xfffd"
     "A"},
    {"\xe2\x94"
     "A",
     U"\xfffd"
     "A"},
    {"\xf0\x9f\x98"
     "A",
     U"\xfffd"
     "A"},
    {"\xe2\x94\xc3\xa9", U"\xfffd\xe9"},
    {"\xe2\xe2\x94\x80", U"\xfffd\x2500"},
    {"\xc3\x1b[m", U"\xfffd\x1b[m"},
    {"\xf0\x9f\x0d", U"\xfffd\x0d"},
    // Unicode's own example of maximal subparts.
    {"\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64",
     {0x61, bad, bad, bad, 0x62, bad, 0x63, bad, bad, 0x64}},
};

} // namespace

TEST(Utf8Decoder, DecodesWholeAndCutIntoTwoReads)
{
    for (const t_decode_case& row : decode_table) {
        SCOPED_TRACE("bytes \"" + escaped(row.bytes) + "\"");
        t_utf8_decoder whole;
        EXPECT_EQ(decode(whole, row.bytes), row.expected);
        for (std::size_t split = 1; split < row.bytes.size(); ++split) {
            SCOPED_TRACE("split at " + std::to_string(split));
            t_utf8_decoder decoder;
            std::u32string out = decode(decoder, row.bytes.substr(0, split));
            out += decode(decoder, row.bytes.substr(split));
            EXPECT_EQ(out, row.expected);
        }
    }
}

TEST(Utf8Decoder, HoldsAnOpenSequenceUntilItEnds)
{
    t_utf8_decoder decoder;
    EXPECT_EQ(decode(decoder, "\xf0\x9f"), U"");
    EXPECT_TRUE(decoder.in_sequence());
    EXPECT_EQ(decode(decoder, "\x98"), U"");
    EXPECT_EQ(decode(decoder, "\x80"), U"\x1f600");
    EXPECT_FALSE(decoder.in_sequence());
    decode(decoder, "\xe2");
    decoder.reset();
    EXPECT_EQ(decode(decoder, "A"), U"A");
}

// Every one- and two-byte input against a plain reading of the well-formed
// byte table: the count of U+FFFD and the characters must agree.
TEST(Utf8Decoder, AgreesWithTheWellFormedTableOnEveryTwoBytes)
{
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            t_utf8_decoder decoder;
            std::u32string out = decode(decoder, {static_cast<char>(first), static_cast<char>(second)});
            std::u32string expected;
            bool lead2 = first >= 0xC2 && first <= 0xDF;
            bool opens = first >= 0xE0 && first <= 0xF4;
            bool continues = second >= 0x80 && second <= 0xBF;
            if (first < 0x80)
                expected += static_cast<char32_t>(first);
            if (lead2 && continues) {
                expected += static_cast<char32_t>(((first & 0x1F) << 6) | (second & 0x3F));
            } else if (first >= 0x80) {
                int low = first == 0xE0 ? 0xA0 : first == 0xF0 ? 0x90 : 0x80;
                int high = first == 0xED ? 0x9F : first == 0xF4 ? 0x8F : 0xBF;
                if (opens && second >= low && second <= high)
                    continue; // still open: nothing to compare yet
                expected += bad;
            }
            if (!(lead2 && continues)) {
                if (second < 0x80)
                    expected += static_cast<char32_t>(second);
                else if (!(second >= 0xC2 && second <= 0xF4))
                    expected += bad;
            }
            ASSERT_EQ(out, expected) << first << " " << second;
        }
    }
}

// A whole sequence read at once is the character feed makes of the same
// bytes, and every sequence feed completes without a U+FFFD is read whole:
// every lead and second byte, with the bytes after them from each range
// the decoder tells apart.
TEST(Utf8Decoder, ReadsAWholeSequenceAsFeedDoes)
{
    const uint8_t later[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xFF};
    for (int first = 0x80; first < 0x100; ++first) {
        for (int second = 0; second < 0x100; ++second) {
            for (uint8_t third : later) {
                for (uint8_t fourth : later) {
                    const uint8_t bytes[] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second), third,
                                             fourth};
                    // What feed makes of the bytes up to the first character.
                    t_utf8_decoder decoder;
                    std::u32string fed;
                    int used = 0;
                    while (fed.empty() && used < 4)
                        decoder.feed(bytes[used++], [&](char32_t c) { fed += c; });
                    char32_t whole = 0;
                    int length = t_utf8_decoder::decode_whole(bytes, bytes + 4, whole);
                    bool well_formed = fed.size() == 1 && fed[0] != t_utf8_decoder::replacement;
                    ASSERT_EQ(length, well_formed ? used : 0) << first << " " << second << " " << int(third);
                    if (length != 0) {
                        ASSERT_EQ(whole, fed[0]);
                        // Cut one byte short, it is never whole.
                        ASSERT_EQ(t_utf8_decoder::decode_whole(bytes, bytes + length - 1, whole), 0);
                    }
                }
            }
        }
    }
}
