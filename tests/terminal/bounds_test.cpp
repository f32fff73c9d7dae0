// What a hostile host cannot do: grow the terminal's buffers past their
// bounds, stall it with huge counts, or push the cursor off screens of any
// size. Bytes in through the terminal on the emulated console; the screen,
// the cursor and the kept state out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/stdio_console.h"
#include "platform/emulated_console/emulated_console.h"
#include "platform/posix/tty/frame_writer.h"
#include "terminal/terminal.h"
#include "tests/support/emulated_screen.h"
#include "tests/support/replay.h"

namespace {

using platform::emulated::shown_buffer;

// One terminal on a fresh emulated console of the given size.
struct t_session
{
    t_stdio_console* console = nullptr;
    t_terminal* terminal = nullptr;

    t_session(int columns, int rows)
    {
        platform::emulated::reset(columns, rows);
        console = new t_stdio_console;
        terminal = new t_terminal(console);
    }
    ~t_session()
    {
        delete terminal;
        delete console;
    }
    t_session(const t_session&) = delete;
    t_session& operator=(const t_session&) = delete;

    void feed(const std::string& bytes)
    {
        for (char c : bytes)
            terminal->receive_byte(static_cast<uint8_t>(c));
        console->flush();
    }
    void feed_repeated(const std::string& bytes, std::size_t times)
    {
        for (std::size_t i = 0; i < times; ++i)
            for (char c : bytes)
                terminal->receive_byte(static_cast<uint8_t>(c));
        console->flush();
    }
    std::string cursor() const
    {
        return std::to_string(shown_buffer().cursor_x()) + " " + std::to_string(shown_buffer().cursor_y());
    }
};

constexpr std::size_t million = 1000000;

TEST(Bounds, AnOscStringThatNeverEndsKeepsOnlyItsBound)
{
    t_session session(80, 25);
    session.feed("ab\x1b]0;");
    session.feed_repeated("x", million);
    EXPECT_LE(session.terminal->seq_text.size(), t_terminal::max_seq_text);
    // Nothing of the string reached the screen; the title is not set yet.
    EXPECT_EQ(test_support::shown_row(0), "ab");
    EXPECT_EQ(session.cursor(), "2 0");
    EXPECT_EQ(platform::emulated::title(), "");

    // When it ends at last, the title is the part that was kept, and the
    // terminal goes on as before.
    session.feed("\acd");
    EXPECT_EQ(platform::emulated::title(), std::string(t_terminal::max_seq_text - 2, 'x'));
    EXPECT_EQ(test_support::shown_row(0), "abcd");
    EXPECT_EQ(session.terminal->parser_state, t_terminal::state_ground);
}

TEST(Bounds, AControlSequenceWithAMillionDigitsActsAsItsKeptPart)
{
    // Digits past the bound are dropped: the sequence acts as the one made
    // of the first max_seq_text bytes, and then ends at its final as usual.
    const std::string kept(t_terminal::max_seq_text, '1');
    for (const char* final_byte : {"A", "H", "m", "r", "b", "X", "@", "P", "L", "M", "G", "d", "J"}) {
        SCOPED_TRACE(final_byte);
        const std::string before = "\x1b[5;10Hx\x1b[1;1Hhello\x1b[12;40H";
        t_session session(80, 25);
        session.feed(before + "\x1b[");
        session.feed_repeated("1", million);
        EXPECT_LE(session.terminal->seq_text.size(), t_terminal::max_seq_text);
        session.feed(std::string(final_byte) + "Z");
        std::vector<std::string> rows = test_support::shown_rows();
        std::string cursor = session.cursor();

        test_support::t_screen expected = test_support::replay(before + "\x1b[" + kept + final_byte + "Z");
        EXPECT_EQ(rows, expected.rows);
        EXPECT_EQ(cursor, expected.cursor());
    }

    // A million separators, then a final: the parser is back on the ground.
    t_session session(80, 25);
    session.feed("\x1b[");
    session.feed_repeated(";", million);
    session.feed("HZ");
    EXPECT_EQ(test_support::shown_row(0), "Z");
    EXPECT_EQ(session.terminal->parser_state, t_terminal::state_ground);
}

TEST(Bounds, AMillionSavedCursorsKeepTheNewestOnly)
{
    t_session session(80, 25);
    session.feed("\x1b[3;4H\x1b"
                 "7\x1b[10;20H");
    session.feed_repeated("\x1b"
                          "7",
                          million);
    EXPECT_EQ(session.console->saved_cursors.size(), t_console::max_saved_cursors);

    // Every kept position is the newest one; the first save fell off the
    // bottom of the stack, so once the stack is empty ESC 8 does nothing.
    session.feed("\x1b[1;1H");
    session.feed_repeated("\x1b"
                          "8",
                          t_console::max_saved_cursors);
    EXPECT_EQ(session.cursor(), "19 9");
    session.feed("\x1b[1;1H\x1b"
                 "8");
    EXPECT_EQ(session.cursor(), "0 0");
    EXPECT_TRUE(session.console->saved_cursors.empty());
}

struct t_cursor_row
{
    const char* bytes;
    const char* cursor; // after "\x1b[6;11H" (column 10, row 5) and the bytes
};

TEST(Bounds, HugeParametersLeaveTheCursorOnTheScreen)
{
    // Readings beyond 32 bits keep their low 32 bits (4294967297 is 1,
    // 99999999999 is 1215752191); positions the screen cannot take are
    // refused and clamped moves stop at the edges.
    const t_cursor_row rows[] = {
        {"\x1b[4294967297A", "10 4"},
        {"\x1b[99999999999A", "10 0"},
        {"\x1b[99999999999B", "10 24"},
        {"\x1b[99999999999C", "79 5"},
        {"\x1b[4294967297D", "9 5"},
        {"\x1b[99999999999D", "0 5"},
        {"\x1b[4294967297;4294967297H", "0 0"},
        {"\x1b[99999999999;99999999999H", "79 24"},
        {"\x1b[4294967297G", "0 5"},
        {"\x1b[99999999999G", "10 5"},
        {"\x1b[4294967297d", "10 0"},
        {"\x1b[99999999999d", "10 5"},
        {"\x1b[99999999999@", "10 5"},
        {"\x1b[99999999999P", "10 5"},
        {"\x1b[99999999999L", "10 5"},
        {"\x1b[99999999999M", "10 5"},
        {"\x1b[99999999999X", "10 5"},
        {"\x1b[99999999999J", "10 5"},
        {"\x1b[4294967297;99999999999r\n\n", "10 7"},
    };
    for (const t_cursor_row& row : rows) {
        SCOPED_TRACE(row.bytes);
        t_session session(80, 25);
        session.feed(std::string("\x1b[6;11H") + row.bytes);
        EXPECT_EQ(session.cursor(), row.cursor);
    }
}

TEST(Bounds, AHugeRepeatCountLeavesTheScreenThatCountWould)
{
    // 99999999999 repeats are 1215752191 writes of x after the first: the
    // rows above the last end full of x, the last one up to the last x, and
    // the cursor is where that many writes put it.
    t_session session(80, 25);
    session.feed("\x1b[6;11Hx\x1b[99999999999b");
    for (int y = 0; y < 24; ++y)
        EXPECT_EQ(test_support::shown_row(y), std::string(80, 'x')) << "row " << y;
    const int64_t last = 10 + 1215752191; // linear position of the last x
    const int column = static_cast<int>(last % 80);
    EXPECT_EQ(test_support::shown_row(24), std::string(static_cast<std::size_t>(column) + 1, 'x'));
    EXPECT_EQ(session.cursor(), std::to_string(column == 79 ? 79 : column + 1) + " 24");
}

struct t_edge_row
{
    int columns;
    int rows;
    const char* bytes;
    std::vector<std::string> screen; // rows as shown, trailing empty rows left out
    const char* cursor;
};

TEST(Bounds, RowsAndColumnsAtTheEdges)
{
    const t_edge_row table[] = {
        // The last cell: the cursor waits there, the next byte wraps and scrolls.
        {80, 25, "\x1b[25;80HX", {}, "79 24"},
        {80, 25, "\x1b[25;80HXY", {}, "1 24"},
        // Without wrap the last column is overwritten.
        {10, 2, "\x1b[?7l\x1b[1;10HXYZ", {"         Z"}, "9 0"},
        // A tab in the last column stays there.
        {10, 2, "\x1b[1;10H\tA", {"         A"}, "9 0"},
        // Deleting or inserting at the last column blanks that cell.
        {10, 2, "\x1b[1;10HX\x1b[2P", {}, "9 0"},
        {10, 2, "\x1b[1;9HAB\x1b[1;9H\x1b[5@", {}, "8 0"},
        // Erasing past the end of a row wraps into the next one.
        {10, 3, "\x1b[2;1HHello\x1b[1;8H\x1b[5X", {"", "  llo"}, "7 0"},
        // A one-row region on the last row scrolls only that row.
        {10, 3, "top\x1b[3;3r\x1b[3;1HA\nB", {"top", "", " B"}, "2 2"},
        // Lines inserted at the last row push it out.
        {10, 3, "\x1b[3;1HA\x1b[L", {}, "1 2"},
        // Huge positions on a large screen stop at its corner.
        {500, 200, "\x1b[99999;99999H#", {}, "499 199"},
        // The one-cell screen: each byte scrolls the last away.
        {1, 1, "abc", {"c"}, "0 0"},
        {1, 1, "\x1b[5;5H\x1b[9C\x1b[9B\x1b[2Lq\x1b[3Pr\x1b[1;1r\nz", {"z"}, "0 0"},
    };
    for (const t_edge_row& row : table) {
        SCOPED_TRACE(testing::Message() << row.columns << "x" << row.rows << " " << row.bytes);
        test_support::t_screen screen = test_support::replay(row.bytes, 0, row.columns, row.rows);
        if (row.columns == 80 && row.rows == 25 && std::string(row.bytes) == "\x1b[25;80HX") {
            EXPECT_EQ(screen.rows[24], std::string(79, ' ') + "X");
        } else if (row.columns == 80 && row.rows == 25) {
            EXPECT_EQ(screen.rows[23], std::string(79, ' ') + "X");
            EXPECT_EQ(screen.rows[24], "Y");
        } else if (row.columns == 500) {
            EXPECT_EQ(screen.rows[199], std::string(499, ' ') + "#");
        } else {
            std::string expected;
            for (const std::string& line : row.screen)
                expected += line + "\n";
            EXPECT_EQ(screen.text(), expected);
        }
        EXPECT_EQ(screen.cursor(), row.cursor);
    }
}

TEST(Bounds, EveryScreenSizeTakesHostileOutputSplitAnywhere)
{
    // Sequences that reach the edges, on the smallest and largest screens and
    // thin ones: the screen is the same however the bytes arrive, and the
    // cursor never leaves it.
    const std::string hostile =
        "\x1b[?1049h\x1b[99999;99999H*\x1b[1;99999r\x1bM\x1b[L\x1b[M\n\n\x1b[0;0r\x1b[4294967297@"
        "\x1b[99P\x1b[9X\x1b[1;1Hab\tc\x1b[?7l"
        "0123456789\x1b[?7h\x1b[99999b\x1b]0;t\x07\x1b[2J"
        "\x1b[?1049l\x1b(0lqk\x1b(B\x1b[5;5H\x1b[K\x1b[1K\x1b[2K\x1b[J\x1b[2Jend";
    const int sizes[][2] = {{1, 1}, {1, 25}, {80, 1}, {2, 2}, {500, 200}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        std::string whole = test_support::replay_text(hostile, 0, size[0], size[1]);
        for (std::size_t chunk : {1u, 2u, 3u, 7u}) {
            EXPECT_EQ(test_support::replay_text(hostile, chunk, size[0], size[1]), whole)
                << "chunk " << chunk;
        }
        test_support::t_screen screen = test_support::parse_screen(whole, size[1]);
        EXPECT_GE(screen.cursor_x, 0);
        EXPECT_LT(screen.cursor_x, size[0]);
        EXPECT_GE(screen.cursor_y, 0);
        EXPECT_LT(screen.cursor_y, size[1]);
    }
}

TEST(Bounds, ASizeBeyondTheLargestIsCut)
{
    platform::emulated::reset(100000, 100000);
    EXPECT_EQ(shown_buffer().columns(), platform::emulated::max_columns);
    EXPECT_EQ(shown_buffer().rows(), platform::emulated::max_rows);
    platform::emulated::resize(0, -5);
    EXPECT_EQ(shown_buffer().columns(), 1);
    EXPECT_EQ(shown_buffer().rows(), 1);
    platform::emulated::reset(80, 25);
}

} // namespace
