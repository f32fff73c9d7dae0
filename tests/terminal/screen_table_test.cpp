// Screen-level tables: host bytes through the terminal onto the emulated
// console, compared with the screen a user would see. Every row runs whole
// and again in chunks of 1 and of 7 bytes with a flush after each chunk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/escaped.h"
#include "tests/support/replay.h"

namespace {

using test_support::replay;
using test_support::t_screen;

const std::size_t chunkings[] = {0, 1, 7};

std::string repeat(char c, int n)
{
    return std::string(static_cast<std::size_t>(n), c);
}

struct t_text_case
{
    std::string input;
    std::string text;   // the rows down to the last one not empty, "\n" after each
    std::string cursor; // "X Y"
};

// Rows of 80 x's and friends, for the wrap cases.
const std::string xs = repeat('x', 80);

const std::vector<t_text_case> text_cases = {
    {"hello", "hello\n", "5 0"},
    {"a\r\nb", "a\nb\n", "1 1"},
    {"ab\x08\x08"
     "c",
     "cb\n", "1 0"},
    {"\x08\x08"
     "a",
     "a\n", "1 0"},
    {"a\tb\tc", "a       b       c\n", "17 0"},
    {"\x1b[1;76H\tX\tY", repeat(' ', 79) + "Y\n", "79 0"},
    // Line feed keeps the column; at the bottom the screen scrolls.
    {"ab\ncd", "ab\n  cd\n", "4 1"},
    {"top\x1b[25;1Ha\nb", repeat('\n', 23) + "a\n b\n", "2 24"},
    // The last column leaves a pending wrap...
    {xs + "y", xs + "\ny\n", "1 1"},
    {xs, xs + "\n", "79 0"},
    // ...which CR, LF, BS, HT and cursor moves drop.
    {xs + "\rA", "A" + xs.substr(1) + "\n", "1 0"},
    {xs + "\r\nA", xs + "\nA\n", "1 1"},
    {xs + "\nA", xs + "\n" + repeat(' ', 79) + "A\n", "79 1"},
    {xs + "\x08"
          "A",
     repeat('x', 78) + "Ax\n", "79 0"},
    {xs + "\tA", repeat('x', 79) + "A\n", "79 0"},
    {xs + "\x1b[1;80HA", repeat('x', 79) + "A\n", "79 0"},
    {xs + "\x1b[DA", repeat('x', 78) + "Ax\n", "79 0"},
    {xs + "\x1b[BA", xs + "\n" + repeat(' ', 79) + "A\n", "79 1"},
    // A line feed at the bottom is a scroll: the cursor stays in the last
    // column and the next character does not scroll again.
    {"\x1b[25;1H" + xs + "\ny", repeat('\n', 23) + xs + "\n" + repeat(' ', 79) + "y\n", "79 24"},
    {"\x1b[25;1H" + xs + "yz", repeat('\n', 23) + xs + "\nyz\n", "2 24"},
    // Wrap off: the last column is overwritten.
    {"\x1b[?7l" + xs + "abc", repeat('x', 79) + "c\n", "79 0"},
    {"\x1b[?7l" + xs +
         "\x1b[?7h"
         "ab",
     repeat('x', 79) + "a\nb\n", "1 1"},
    // Cursor positioning; positions off the screen are refused.
    {"\x1b[5;10HX", repeat('\n', 4) + repeat(' ', 9) + "X\n", "10 4"},
    {"ab\x1b[0;0HX", "abX\n", "3 0"},
    {"ab\x1b[99;99HX", "ab" + repeat('\n', 24) + repeat(' ', 79) + "X\n", "79 24"},
    {"ab\x1b[3;0fX", "abX\n", "3 0"},
    {"\x1b[10;10H\x1b[99A\x1b[99DX", "X\n", "1 0"},
    {"\x1b[10;10H\x1b[2A\x1b[3C\x1b[1BX", repeat('\n', 8) + repeat(' ', 12) + "X\n", "13 8"},
    {"\x1b[5GX\x1b[3dY", "    X\n\n     Y\n", "6 2"},
    {"abc\x1b"
     "7\x1b[5;5Hxy\x1b"
     "8Z",
     "abcZ\n\n\n\n    xy\n", "4 0"},
    // Erasing.
    {"abcdef\x1b[3D\x1b[K", "abc\n", "3 0"},
    {"abcdef\x1b[3D\x1b[0K", "abc\n", "3 0"},
    {"abcdef\x1b[3D\x1b[1K", "    ef\n", "3 0"},
    {"abcdef\x1b[3D\x1b[2K", "", "3 0"},
    {"abcdef\x1b[1;80H\x1b[K", "abcdef\n", "79 0"},
    {"abcdef\x1b[1K", "", "6 0"},
    {"abc\r\ndef\r\nghi\x1b[2;2H\x1b[J", "abc\nd\n", "1 1"},
    {"abc\r\ndef\x1b[2J", "", "0 0"},
    {"abcdef\x1b[2G\x1b[2X", "a  def\n", "1 0"},
    // Inserting and deleting characters and lines.
    {"abcdef\x1b[4G\x1b[2@", "abc  def\n", "3 0"},
    {"abcdef\x1b[4G\x1b[99@", "abc\n", "3 0"},
    {"abcdef\x1b[2G\x1b[2P", "adef\n", "1 0"},
    {"\x1b[1;78Habc\x1b[1;76H\x1b[P", repeat(' ', 76) + "abc\n", "75 0"},
    {"1\r\n2\r\n3\r\n4\x1b[2;1H\x1b[L", "1\n\n2\n3\n4\n", "0 1"},
    {"1\r\n2\r\n3\r\n4\x1b[2;1H\x1b[2M", "1\n4\n", "0 1"},
    // Scroll regions, reverse index.
    {"\x1b[2;4r"
     "1\r\n2\r\n3\r\n4\r\n5\r\n6",
     "1\n4\n5\n6\n", "1 3"},
    {"\x1b[2;4r"
     "1\r\n2\r\n3\r\n4\x1b[2;1H\x1bMx",
     "1\nx\n2\n3\n", "1 1"},
    {"a\r\nb\x1b[H\x1bM", "\na\nb\n", "0 0"},
    {"a\r\nb\x1b[2;1H\x1bMc", "c\nb\n", "1 0"},
    // The alternate screen keeps its own contents and cursor.
    {"normal\x1b[?1049h"
     "alt",
     "alt\n", "3 0"},
    {"normal\x1b[?1049h"
     "alt\x1b[?1049l!",
     "normal!\n", "7 0"},
    {"normal\x1b[?47h"
     "alt\x1b[?47lN\x1b[?47hA",
     "altA\n", "4 0"},
    // Character sets: DEC line drawing, and its control entries.
    {"\x1b(0lqqk\x1b(Bq", "\u250c\u2500\u2500\u2510q\n", "5 0"},
    {"\x1b(0`afgjmnotuvwxyz{|}~_\x1b(B",
     "\u2666\u2591\u00b0\u00b1\u2518\u2514\u253c\u2500\u251c\u2524\u2534\u252c\u2502\u2264\u2265\u03a0\u2260"
     "\u00a3\u00b7\n",
     "20 0"},
    {"\x0elqk\x0fq", "\u250c\u2500\u2510q\n", "4 0"},
    {"a\x1b(0"
     "b\x1b(B"
     "c",
     "a       c\n", "9 0"},
    {"ab\x1b(0"
     "e\x1b(B"
     "c",
     "ab\nc\n", "1 1"},
    {"ab\x1b(0"
     "h\x1b(B"
     "c",
     "ab\nc\n", "1 1"},
    {"abc\x1b(0"
     "d\x1b(B"
     "X",
     "Xbc\n", "1 0"},
    {"a\x1b(0"
     "c\x1b(B"
     "b",
     "a\u240cb\n", "3 0"},
    {"caf\xe9 \xa3\xff", "caf\u00e9 \u00a3\u00ff\n", "7 0"},
};

TEST(ScreenTable, TextAndCursor)
{
    for (const t_text_case& row : text_cases) {
        for (std::size_t chunk : chunkings) {
            SCOPED_TRACE("input \"" + escaped(row.input) + "\", chunk " + std::to_string(chunk));
            t_screen screen = replay(row.input, chunk);
            EXPECT_EQ(screen.text(), row.text);
            EXPECT_EQ(screen.cursor(), row.cursor);
        }
    }
}

struct t_mode_case
{
    std::string input;
    bool visible;
    int buffer;
    std::string title;
};

TEST(ScreenTable, CursorVisibilityBufferAndTitle)
{
    const std::vector<t_mode_case> table = {
        {"", true, 0, ""},
        {"\x1b[?25l", false, 0, ""},
        {"\x1b[?25l\x1b[?25h", true, 0, ""},
        {"\x1b[?1049h", true, 1, ""},
        {"\x1b[?1049h\x1b[?1049h\x1b[?1049l", true, 0, ""},
        {"\x1b]0;my title\x07", true, 0, "my title"},
        {"\x1b]2;other\x07", true, 0, ""},
        {"\x1b]0;\x07", true, 0, ""},
        // Visibility belongs to each buffer's cursor.
        {"\x1b[?1049h\x1b[?25l\x1b[?1049l", true, 0, ""},
    };
    for (const t_mode_case& row : table) {
        for (std::size_t chunk : chunkings) {
            SCOPED_TRACE("input \"" + escaped(row.input) + "\", chunk " + std::to_string(chunk));
            t_screen screen = replay(row.input, chunk);
            EXPECT_EQ(screen.visible, row.visible);
            EXPECT_EQ(screen.buffer, row.buffer);
            EXPECT_EQ(screen.title, row.title);
        }
    }
}

struct t_attribute_case
{
    std::string input;
    int x, y;
    unsigned attribute;
};

TEST(ScreenTable, Attributes)
{
    const std::vector<t_attribute_case> table = {
        {"X", 0, 0, 0x07},
        {"", 40, 20, 0x07},
        {"\x1b[31mX", 0, 0, 0x04},
        {"\x1b[1;31mX", 0, 0, 0x0C},
        {"\x1b[32;44mX", 0, 0, 0x12},
        {"\x1b[1;33;44mX", 0, 0, 0x1E},
        // Reverse video swaps the colours only; the intensity stays put.
        {"\x1b[1;33;44;7mX", 0, 0, 0x69},
        {"\x1b[7mX", 0, 0, 0x70},
        {"\x1b[1;7mX", 0, 0, 0x78},
        {"\x1b[7;31mX", 0, 0, 0x40},
        {"\x1b[7;1;31;42mX", 0, 0, 0x4A},
        {"\x1b[7mX\x1b[0mY", 1, 0, 0x07},
        {"\x1b[7;31m\x1b[mY", 0, 0, 0x07},
        {"\x1b[7mX\x1b[27mY", 1, 0, 0x07},
        {"\x1b[1;32m\x1b[39mX", 0, 0, 0x0F},
        {"\x1b[1;32m\x1b[22mX", 0, 0, 0x02},
        {"\x1b[45;36m\x1b[49mX", 0, 0, 0x03},
        // Erasing, scrolling and inserting blank in the effective attribute.
        {"\x1b[41m\x1b[2J", 79, 24, 0x47},
        {"\x1b[44mab\x1b[K", 79, 0, 0x17},
        {"\x1b[44mab\x1b[K", 1, 0, 0x17},
        {"\x1b[44mab\x1b[0m\x1b[1K", 1, 0, 0x07},
        {"\x1b[7mabc\x1b[2K", 70, 0, 0x70},
        {"\x1b[43m\x1b[25H\n", 10, 24, 0x67},
        {"\x1b[43m\x1b[25H\n", 10, 23, 0x07},
        {"\x1b[5;10r\x1b[46m\x1b[10H\n", 0, 9, 0x37},
        {"abc\x1b[H\x1b[42m\x1b[2@", 1, 0, 0x27},
        {"abc\x1b[H\x1b[42m\x1b[2@", 2, 0, 0x07},
        {"\x1b[44m\x1b[J", 0, 24, 0x17},
        // The alternate screen starts blank in 0x07 and takes the attribute
        // in force.
        {"\x1b[41m\x1b[?1049hX", 0, 0, 0x47},
        {"\x1b[41m\x1b[?1049hX", 1, 0, 0x07},
    };
    for (const t_attribute_case& row : table) {
        for (std::size_t chunk : chunkings) {
            SCOPED_TRACE("input \"" + escaped(row.input) + "\", chunk " + std::to_string(chunk));
            t_screen screen = replay(row.input, chunk);
            EXPECT_EQ(screen.attribute(row.x, row.y), row.attribute);
        }
    }
}

TEST(ScreenTable, ANarrowScreen)
{
    // G takes its column unclamped: the console refuses column 8.
    t_screen screen = replay("abcdefghij\r\nk\x1b[9Gz", 0, 8, 3);
    EXPECT_EQ(screen.rows, (std::vector<std::string>{"abcdefgh", "ij", "kz"}));
    EXPECT_EQ(screen.cursor(), "2 2");
    screen = replay("abcdefghij\r\nk\x1b[3;8Hz", 0, 8, 3);
    EXPECT_EQ(screen.rows, (std::vector<std::string>{"abcdefgh", "ij", "k      z"}));
    EXPECT_EQ(screen.attribute_rows.size(), 3u);
    EXPECT_EQ(screen.attribute_rows[0], "0707070707070707");
}

TEST(ScreenTable, ControlUnitsAreShownAsPictures)
{
    // The line-drawing set hands the console a form feed, which it stores.
    std::string text = test_support::replay_text("\x1b(0"
                                                 "c\x1b(B",
                                                 0, 4, 1, false);
    EXPECT_EQ(text, "\u240c\ncursor: 1 0\nvisible: 1\nbuffer: 0\ntitle: \n");
}

TEST(ScreenTable, ArbitraryBytesLeaveAConsistentScreen)
{
    // Every byte value in many orders: the screen keeps its size and the
    // cursor stays on it.
    std::string bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        uint8_t byte = static_cast<uint8_t>(state >> 16);
        // Lean towards the bytes that start and shape sequences.
        static const char shaping[] = "\x1b[;0123456789?HJKLMPr@hlm\r\n\x08\t(0B]\x07";
        if ((state >> 8) % 5 == 0)
            byte = static_cast<uint8_t>(shaping[(state >> 3) % (sizeof shaping - 1)]);
        bytes += static_cast<char>(byte);
    }
    for (std::size_t chunk : {std::size_t{0}, std::size_t{7}}) {
        t_screen screen = replay(bytes, chunk, 40, 12);
        EXPECT_EQ(screen.rows.size(), 12u);
        EXPECT_EQ(screen.attribute_rows.size(), 12u);
        EXPECT_GE(screen.cursor_x, 0);
        EXPECT_LT(screen.cursor_x, 40);
        EXPECT_GE(screen.cursor_y, 0);
        EXPECT_LT(screen.cursor_y, 12);
    }
}

} // namespace
