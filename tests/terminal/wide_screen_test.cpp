// The host's UTF-8 and code page 437 on the emulated console: wide characters
// at the margin, halves overwritten, erased, inserted and deleted through,
// combining characters, REP, malformed input. Every row runs whole, byte by
// byte and in chunks of 7, with a flush after each chunk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/escaped.h"
#include "tests/support/replay.h"

namespace {

using test_support::replay;
using test_support::t_screen;

const std::size_t chunkings[] = {0, 1, 7};
constexpr int columns = 10;
constexpr int rows = 4;

struct t_wide_case
{
    std::string input;
    std::string text;   // the rows down to the last one not empty, "\n" after each
    std::string cursor; // "X Y"
    t_charset charset = t_charset::utf8;
};

// 日 本 語: three wide characters.
const std::string sun = "\xe6\x97\xa5", book = "\xe6\x9c\xac", word = "\xe8\xaa\x9e";
const std::string acute = "\xcc\x81", circumflex = "\xcc\x82", tilde = "\xcc\x83";

const std::vector<t_wide_case> wide_cases = {
    {sun + book, "日本\n", "4 0"},
    {"a\xc3\xa9z", "aéz\n", "3 0"},
    {"\xf0\x9f\x98\x80!", "😀!\n", "3 0"},
    // At the last column a wide character wraps first, leaving it blank...
    {"abcdefghi" + sun, "abcdefghi\n日\n", "2 1"},
    {"abcdefghi" + sun + book, "abcdefghi\n日本\n", "4 1"},
    // ...and one that ends on the last column leaves a pending wrap.
    {"abcdefgh" + sun, "abcdefgh日\n", "9 0"},
    {"abcdefgh" + sun + "x", "abcdefgh日\nx\n", "1 1"},
    {"abcdefgh" + sun + "\rx", "xbcdefgh日\n", "1 0"},
    // With wrap off it takes the last two columns, as in xterm.
    {"\x1b[?7labcdefghi" + sun, "abcdefgh日\n", "9 0"},
    {"\x1b[?7labcdefgh" + sun + book, "abcdefgh本\n", "9 0"},
    // Writing over either half blanks the whole character.
    {sun + book + "\x1b[1Gx", "x 本\n", "1 0"},
    {sun + book + "\x1b[2Gx", " x本\n", "2 0"},
    {sun + book + "\x1b[2G" + word, " 語\n", "3 0"},
    {sun + book + "\x1b[1G" + word, "語本\n", "2 0"},
    // Erases through a half blank the whole character.
    {sun + book + word + "\x1b[2G\x1b[X", "  本語\n", "1 0"},
    {sun + book + word + "\x1b[4G\x1b[K", "日\n", "3 0"},
    {sun + book + word + "\x1b[3G\x1b[1K", "    語\n", "2 0"},
    {sun + book + word + "\x1b[2G\x1b[2K", "", "1 0"},
    // Inserts and deletes that split one blank it.
    {sun + book + word + "\x1b[2G\x1b[@", "   本語\n", "1 0"},
    {sun + book + word + "\x1b[2G\x1b[P", " 本語\n", "1 0"},
    {sun + book + word + "\x1b[3G\x1b[2P", "日語\n", "2 0"},
    {"abcdefgh" + sun + "\x1b[1G\x1b[@", " abcdefgh\n", "0 0"},
    // Combining characters join the character before the cursor.
    {"e" + acute + "x", "e\u0301x\n", "2 0"},
    {sun + acute, "日\u0301\n", "2 0"},
    {acute + "a", "a\n", "1 0"},
    {"abcdefghij" + acute, "abcdefghij\u0301\n", "9 0"},
    {"a" + acute + circumflex + tilde, "a\u0301\u0302\n", "1 0"},
    {"a" + acute + "\x1b[1Gb", "b\n", "1 0"},
    // REP repeats the last character with its width.
    {sun + "\x1b[4b", "日日日日日\n", "9 0"},
    {sun + "\x1b[5b", "日日日日日\n日\n", "2 1"},
    {"e" + acute + "\x1b[2b", "e\u0301\u0301\n", "1 0"},
    // Malformed input, and a control that cuts a sequence.
    {"\xe6\x97x", "\ufffdx\n", "2 0"},
    {"\xc0\xaf!", "\ufffd\ufffd!\n", "3 0"},
    // A sequence still open at the end waits for its next byte.
    {"\xe6\x97\r\n\xe6", "\ufffd\n", "0 1"},
    // C1 bytes are no controls: a lone 0x9B is malformed, C2 9B a character.
    {"\x9b"
     "1m",
     "\ufffd1m\n", "3 0"},
    {"\xc2\x9b"
     "1m",
     "\ufffd1m\n", "3 0"},
    // The line-drawing set still maps the ASCII bytes.
    {"\x1b(0lqk\x1b(B\xe2\x94\x80", "┌─┐─\n", "4 0"},
    // Code page 437: its glyphs, 0x80..0x9F letters, controls as ever.
    {"\xc9\xcd\xbb\r\n\xba\x82\xba", "╔═╗\n║é║\n", "3 1", t_charset::cp437},
    {"\x9b"
     "1m\x1b[1;5H\xdb\xb0",
     "¢1m █░\n", "6 0", t_charset::cp437},
    // The same bytes in Latin-1, as they were.
    {"\xc9\xcd\xbb", "ÉÍ»\n", "3 0", t_charset::latin1},
};

} // namespace

TEST(WideScreen, TextAndCursor)
{
    for (const t_wide_case& row : wide_cases) {
        for (std::size_t chunk : chunkings) {
            SCOPED_TRACE("input \"" + escaped(row.input) + "\", chunk " + std::to_string(chunk));
            t_screen screen = replay(row.input, chunk, columns, rows, row.charset);
            EXPECT_EQ(screen.text(), row.text);
            EXPECT_EQ(screen.cursor(), row.cursor);
        }
    }
}

TEST(WideScreen, TitlesAreUtf8)
{
    t_screen screen = replay("\x1b]0;caf\xc3\xa9 \xe6\x97\xa5\x07", 0, columns, rows, t_charset::utf8);
    EXPECT_EQ(screen.title, "café 日");
    screen = replay("\x1b]0;\x82\x07", 0, columns, rows, t_charset::cp437);
    EXPECT_EQ(screen.title, "é");
}

// A screen one column wide has no room for a wide character.
TEST(WideScreen, OneColumnShowsAReplacement)
{
    t_screen screen = replay("\xe6\x97\xa5", 0, 1, 2, t_charset::utf8);
    EXPECT_EQ(screen.text(), "\ufffd\n");
}

// A wide character keeps both halves whatever scrolls the region: lines
// inserted and deleted move whole rows.
TEST(WideScreen, LinesMoveWideCharactersWhole)
{
    t_screen screen =
        replay("\xe6\x97\xa5\xe6\x9c\xac\r\nx\x1b[1;1H\x1b[L", 0, columns, rows, t_charset::utf8);
    EXPECT_EQ(screen.text(), "\n日本\nx\n");
    screen = replay("a\r\n\xe6\x97\xa5\x1b[1;1H\x1b[M", 0, columns, rows, t_charset::utf8);
    EXPECT_EQ(screen.text(), "日\n");
}
