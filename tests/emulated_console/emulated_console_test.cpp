// The emulated console through the platform's console calls: processed
// output and the pending wrap, fills, scrolls with a clip, refused
// positions, several buffers, resize and the frames handed to the sink.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/emulated_console/emulated_console.h"
#include "platform/platform.h"
#include "tests/support/emulated_screen.h"

namespace {

using platform::t_coord;
using platform::t_handle;
using platform::t_small_rect;
using test_support::captured_frame;
using test_support::shown_row;
using test_support::shown_rows;
namespace emulated = platform::emulated;

// Fixture: each test gets a fresh 80 by 25 console with frames presented to the capture sink,
// which is cleared first. out caches the standard output handle, and TearDown removes the sink so
// no later test presents into it.
class EmulatedConsole : public ::testing::Test
{
protected:
    void SetUp() override
    {
        emulated::reset(80, 25);
        platform::emulated::set_frame_sink(test_support::capture_frame);
        captured_frame() = {};
        out = platform::std_output_handle();
    }
    void TearDown() override { platform::emulated::set_frame_sink(nullptr); }

    // A default argument cannot name the member out, so -2 stands for out. Each UTF-16 unit goes
    // to write_code_unit on its own.
    void write(const std::u16string& units, t_handle buffer = -2)
    {
        for (char16_t unit : units)
            platform::write_code_unit(buffer == -2 ? out : buffer, unit);
    }
    // Reads a buffer's cursor from its screen-buffer info.
    t_coord cursor(t_handle buffer = -2)
    {
        platform::t_screen_buffer_info info;
        EXPECT_TRUE(platform::get_screen_buffer_info(buffer == -2 ? out : buffer, info));
        return info.cursor;
    }
    void expect_cursor(int x, int y, t_handle buffer = -2)
    {
        t_coord at = cursor(buffer);
        EXPECT_EQ(at.x, x);
        EXPECT_EQ(at.y, y);
    }
    // Reads, changes one bit and writes back, so only the wrap flag of out changes and processed
    // output stays set.
    void set_wrap(bool on)
    {
        uint32_t mode = 0;
        ASSERT_TRUE(platform::get_console_mode(out, mode));
        mode = on ? (mode | platform::mode_wrap_at_eol) : (mode & ~platform::mode_wrap_at_eol);
        ASSERT_TRUE(platform::set_console_mode(out, mode));
    }
    // A small screen of letters: row y holds columns x as 'a' + 6y + x.
    void letters(int columns, int rows)
    {
        // The reset rebuilds the screen at the new size, and out is read again afterwards.
        emulated::reset(columns, rows);
        out = platform::std_output_handle();
        for (int y = 0; y < rows; ++y) {
            // Each row starts at an explicit position. A full row leaves a wrap pending and the
            // accepted position drops it, so no row wraps into the next and the last row never
            // scrolls.
            platform::set_cursor_position(out, {0, static_cast<int16_t>(y)});
            for (int x = 0; x < columns; ++x)
                platform::write_code_unit(out, static_cast<char16_t>('a' + y * columns + x));
        }
        // The scroll tests expect the cursor still here, since no scroll moves it.
        platform::set_cursor_position(out, {0, 0});
    }

    t_handle out = platform::invalid_handle;
};

// A new buffer's window covers the whole 80 by 25 buffer, each cell is a space in 0x07, and the
// mode is exactly processed output plus wrap at end of line.
TEST_F(EmulatedConsole, NewConsoleIsBlankWithTheCursorAtTheOrigin)
{
    platform::t_screen_buffer_info info;
    ASSERT_TRUE(platform::get_screen_buffer_info(out, info));
    EXPECT_EQ(info.size.x, 80);
    EXPECT_EQ(info.size.y, 25);
    EXPECT_EQ(info.window.right, 79);
    EXPECT_EQ(info.window.bottom, 24);
    EXPECT_EQ(info.attribute, 0x07);
    expect_cursor(0, 0);
    EXPECT_EQ(test_support::shown_attribute(40, 12), 0x07);
    EXPECT_EQ(emulated::shown_buffer().cell(40, 12).code_point, U' ');
    uint32_t mode = 0;
    ASSERT_TRUE(platform::get_console_mode(out, mode));
    EXPECT_EQ(mode, platform::mode_processed_output | platform::mode_wrap_at_eol);
}

// Each cell keeps the attribute in force when it was written; changing the attribute later does
// not recolour it.
TEST_F(EmulatedConsole, TextIsStoredInTheBufferAttribute)
{
    platform::set_text_attribute(out, 0x1E);
    write(u"ab");
    platform::set_text_attribute(out, 0x07);
    write(u"c");
    EXPECT_EQ(shown_row(0), "abc");
    EXPECT_EQ(test_support::shown_attribute(0, 0), 0x1E);
    EXPECT_EQ(test_support::shown_attribute(1, 0), 0x1E);
    EXPECT_EQ(test_support::shown_attribute(2, 0), 0x07);
    expect_cursor(3, 0);
}

// Backspace moves left without erasing and stops at column 0. A tab goes to the next multiple of
// 8, so from column 2 to 8. CR and LF both return to column 0, and LF also moves down a row. The
// bell stores nothing. Other C0 units and 0x7F are each stored as one visible symbol cell, and the
// C1 units 0x85 and 0x9F as U+FFFD.
TEST_F(EmulatedConsole, ProcessedControlsMoveTheCursor)
{
    struct t_row
    {
        std::u16string units;
        int x, y;
        std::string row0, row1;
    };
    const std::vector<t_row> table = {
        {u"abc\b", 2, 0, "abc", ""},
        {u"\b\b", 0, 0, "", ""}, // not past column 0
        {u"ab\tc", 9, 0, "ab      c", ""},
        {u"\t\t", 16, 0, "", ""},
        {u"abc\rX", 1, 0, "Xbc", ""},
        {u"abc\nX", 1, 1, "abc", "X"}, // LF also returns to column 0
        {u"ab\aX", 3, 0, "abX", ""},   // the bell stores nothing
        {u"a\x01\x7f\x0c", 4, 0, "a\u2401\u2421\u240c", ""},
        {u"\x85\x9f", 2, 0, "\ufffd\ufffd", ""},
    };
    for (const t_row& row : table) {
        // The units are narrowed to chars only so the trace can print them.
        SCOPED_TRACE(testing::PrintToString(std::string(row.units.begin(), row.units.end())));
        emulated::reset(80, 25);
        write(row.units);
        expect_cursor(row.x, row.y);
        EXPECT_EQ(shown_row(0), row.row0);
        EXPECT_EQ(shown_row(1), row.row1);
    }
}

// From column 75 a tab stops at the last column, 79, and a tab there stays put instead of
// wrapping.
TEST_F(EmulatedConsole, TabStopsAtTheLastColumn)
{
    platform::set_cursor_position(out, {75, 0});
    write(u"\t");
    expect_cursor(79, 0);
    write(u"\t");
    expect_cursor(79, 0);
}

// The 80th unit leaves the cursor on column 79 with a wrap pending; the next unit then lands at
// the start of row 1.
TEST_F(EmulatedConsole, TheLastColumnLeavesAPendingWrap)
{
    write(std::u16string(80, u'x'));
    expect_cursor(79, 0);
    EXPECT_TRUE(emulated::shown_buffer().wrap_pending());
    write(u"y");
    EXPECT_EQ(shown_row(0), std::string(80, 'x'));
    EXPECT_EQ(shown_row(1), "y");
    expect_cursor(1, 1);
}

// What follows a write to the last column: the pending wrap is dropped by
// every processed control and by an accepted cursor position.
TEST_F(EmulatedConsole, PendingWrapThenControlsAndMoves)
{
    struct t_row
    {
        const char* name;
        std::u16string after; // written after the 80th unit
        int set_x, set_y;     // cursor position set in between (-9: none)
        int x, y;             // cursor at the end
        std::string row0, row1;
    };
    const std::string full(80, 'x');
    const std::string but_last = full.substr(0, 79);
    // CR drops the wrap and A overwrites column 0. BS goes to 78, where A lands, leaving the
    // cursor at 79. A tab at the last column stays there, so A overwrites column 79. Any accepted
    // position, even the same one, drops the wrap. A refused position such as (-1, 0) or (0, 25)
    // keeps it, so A wraps to row 1.
    const std::vector<t_row> table = {
        {"CR", u"\rA", -9, 0, 1, 0, "A" + full.substr(1), ""},
        {"LF", u"\nA", -9, 0, 1, 1, full, "A"},
        {"CR LF", u"\r\nA", -9, 0, 1, 1, full, "A"},
        {"BS", u"\bA", -9, 0, 79, 0, full.substr(0, 78) + "Ax", ""},
        {"HT", u"\tA", -9, 0, 79, 0, but_last + "A", ""},
        {"BEL", u"\aA", -9, 0, 79, 0, but_last + "A", ""},
        {"same position", u"A", 79, 0, 79, 0, but_last + "A", ""},
        {"moved", u"A", 10, 0, 11, 0, full.substr(0, 10) + "A" + full.substr(11), ""},
        {"refused position", u"A", -1, 0, 1, 1, full, "A"},
        {"refused position below", u"A", 0, 25, 1, 1, full, "A"},
    };
    for (const t_row& row : table) {
        SCOPED_TRACE(row.name);
        emulated::reset(80, 25);
        write(std::u16string(80, u'x'));
        if (row.set_x != -9)
            platform::set_cursor_position(out,
                                          {static_cast<int16_t>(row.set_x), static_cast<int16_t>(row.set_y)});
        write(row.after);
        expect_cursor(row.x, row.y);
        EXPECT_EQ(shown_row(0), row.row0);
        EXPECT_EQ(shown_row(1), row.row1);
    }
}

TEST_F(EmulatedConsole, FillsAndScrollsLeaveThePendingWrapAsTheySay)
{
    // A fill keeps it...
    write(std::u16string(80, u'x'));
    // Both fills report 3 cells and leave the pending wrap set.
    EXPECT_EQ(platform::fill_attribute(out, 0x07, 3, {0, 5}), 3u);
    EXPECT_EQ(platform::fill_character(out, ' ', 3, {0, 5}), 3u);
    EXPECT_TRUE(emulated::shown_buffer().wrap_pending());
    // ...a scroll of a rectangle drops it: the line feed the terminal does
    // as a scroll at the bottom leaves the cursor on the last column.
    emulated::reset(80, 25);
    platform::set_cursor_position(out, {0, 24});
    write(std::u16string(80, u'x'));
    t_small_rect all{0, 0, 79, 24};
    // Scrolling the whole screen up one moves the x row to 23 and drops the wrap, so A overwrites
    // column 79 of the blank row 24 instead of wrapping.
    platform::scroll_screen_buffer(out, all, &all, {0, -1}, ' ', 0x07);
    EXPECT_FALSE(emulated::shown_buffer().wrap_pending());
    write(u"A");
    expect_cursor(79, 23 + 1);
    EXPECT_EQ(shown_row(23), std::string(80, 'x'));
    EXPECT_EQ(shown_row(24), std::string(79, ' ') + "A");
}

// With wrap off nothing wraps: A, B and C each land on column 79, C is the one left, and row 1
// stays blank.
TEST_F(EmulatedConsole, WrapOffOverwritesTheLastColumn)
{
    set_wrap(false);
    write(std::u16string(79, u'x') + u"ABC");
    EXPECT_EQ(shown_row(0), std::string(79, 'x') + "C");
    EXPECT_EQ(shown_row(1), "");
    expect_cursor(79, 0);
}

TEST_F(EmulatedConsole, APendingWrapWaitsForWrapToBeOnAtTheNextUnit)
{
    write(std::u16string(80, u'x'));
    set_wrap(false);
    // Wrap is off when A arrives, so the pending wrap is not acted on: A overwrites column 79 and
    // nothing stays pending.
    write(u"A");
    EXPECT_EQ(shown_row(0), std::string(79, 'x') + "A");
    expect_cursor(79, 0);
    // Turned on again: nothing was pending any more, the next unit
    // overwrites, and only then is a wrap pending.
    set_wrap(true);
    write(u"BC");
    EXPECT_EQ(shown_row(0), std::string(79, 'x') + "B");
    EXPECT_EQ(shown_row(1), "C");
}

// On the last row, the wrap before y and then the LF each scroll the whole buffer up one. top
// leaves the screen, the new row is blank in the current attribute 0x1F, and the next frame counts
// the two scrolls as 2.
TEST_F(EmulatedConsole, WrapAndLineFeedOnTheLastRowScrollTheWholeBuffer)
{
    write(u"top");
    platform::set_cursor_position(out, {0, 24});
    platform::set_text_attribute(out, 0x1F);
    write(std::u16string(80, u'x') + u"y");
    EXPECT_EQ(shown_row(0), "");
    EXPECT_EQ(shown_row(23), std::string(80, 'x'));
    EXPECT_EQ(shown_row(24), "y");
    // The new row is blank in the buffer's attribute.
    EXPECT_EQ(test_support::shown_attribute(40, 24), 0x1F);
    expect_cursor(1, 24);
    write(u"\nz");
    EXPECT_EQ(shown_row(22), std::string(80, 'x'));
    EXPECT_EQ(shown_row(24), "z");
    platform::present_console();
    EXPECT_EQ(captured_frame().frame.scrolled_lines, 2);
}

// A fill runs on across rows and stops at the buffer's end, returning the cells it reached. 4 from
// (78, 0) covers two cells on each of rows 0 and 1, 10 from (78, 24) reaches only 2, and
// 0xFFFFFFFF from (0, 24) reaches 80. The cursor never moves.
TEST_F(EmulatedConsole, FillsRunAcrossRowsAndStopAtTheEnd)
{
    platform::set_cursor_position(out, {5, 5});
    EXPECT_EQ(platform::fill_character(out, 'a', 4, {78, 0}), 4u);
    EXPECT_EQ(shown_row(0), std::string(78, ' ') + "aa");
    EXPECT_EQ(shown_row(1), "aa");
    EXPECT_EQ(platform::fill_attribute(out, 0x4F, 10, {78, 24}), 2u);
    EXPECT_EQ(test_support::shown_attribute(78, 24), 0x4F);
    EXPECT_EQ(test_support::shown_attribute(79, 24), 0x4F);
    EXPECT_EQ(test_support::shown_attribute(77, 24), 0x07);
    EXPECT_EQ(platform::fill_character(out, 'b', 0xFFFFFFFFu, {0, 24}), 80u);
    EXPECT_EQ(platform::fill_character(out, 'b', 2000, {0, 0}), 2000u);
    // Starts outside the buffer write nothing.
    EXPECT_EQ(platform::fill_character(out, 'c', 5, {80, 0}), 0u);
    EXPECT_EQ(platform::fill_character(out, 'c', 5, {0, 25}), 0u);
    EXPECT_EQ(platform::fill_attribute(out, 0x10, 5, {-1, 0}), 0u);
    EXPECT_EQ(platform::fill_attribute(out, 0x10, 5, {0, -1}), 0u);
    expect_cursor(5, 5);
    // The character fill takes a byte of the Latin-1 code page.
    EXPECT_EQ(platform::fill_character(out, '\xe9', 1, {0, 0}), 1u);
    EXPECT_EQ(emulated::shown_buffer().cell(0, 0).code_point, U'\u00e9');
}

// One fill of characters and attributes together leaves what the attribute
// fill and then the character fill leave: cells, widths, combining
// characters and written flags, for runs that cut wide characters at either
// end, cross rows, reach the buffer's end or start outside it.
TEST(EmulatedScreenBuffer, OneFillOfCellsIsBothFills)
{
    // A 5 by 3 buffer lets the loops below try every start cell with runs up to and past its 15
    // cells.
    constexpr int columns = 5;
    constexpr int rows = 3;
    // Wide characters at odd and even columns, each character in its own
    // attribute, a combining mark, and cells nothing wrote.
    auto draw = [](emulated::t_screen_buffer& buffer) {
        const std::vector<std::vector<std::pair<char32_t, int>>> text = {
            {{U'日', 2}, {U'本', 2}, {U'a', 1}, {0x301, 0}},
            {{U'b', 1}, {U'日', 2}, {U'本', 2}},
            {{U'語', 2}},
        };
        for (int y = 0; y < rows; ++y) {
            buffer.set_cursor(0, y);
            for (auto [character, width] : text[static_cast<std::size_t>(y)]) {
                buffer.attribute = static_cast<uint16_t>(buffer.attribute + 0x10);
                buffer.write_character(character, width);
            }
        }
    };
    // start runs from -1 to 15. -1 maps to (-1, 0), left of the buffer, 15 maps to (0, 3), below
    // it, and start 7 maps to (2, 1).
    for (int start = -1; start <= columns * rows; ++start) {
        int x = start < 0 ? start : start % columns;
        int y = start < 0 ? 0 : start / columns;
        for (uint32_t count : {0u, 1u, 2u, 3u, 4u, 6u, 9u, 14u, 15u, 100u, 0xFFFFFFFFu}) {
            SCOPED_TRACE("start " + std::to_string(x) + "," + std::to_string(y) + ", count " +
                         std::to_string(count));
            emulated::t_screen_buffer one(columns, rows, false);
            emulated::t_screen_buffer two(columns, rows, false);
            draw(one);
            draw(two);
            // fill_cells on one buffer must match an attribute fill then a character fill on the
            // other. The character fill gets exactly the count the attribute fill reached, and all
            // three counts must agree.
            uint32_t reached = one.fill_cells(U' ', 0x4E, count, x, y);
            uint32_t attributes = two.fill_attribute(0x4E, count, x, y);
            EXPECT_EQ(two.fill_character(U' ', attributes, x, y), attributes);
            EXPECT_EQ(reached, attributes);
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    EXPECT_EQ(one.cell(column, row), two.cell(column, row))
                        << "cell " << column << "," << row;
                    EXPECT_EQ(one.is_written(column, row), two.is_written(column, row))
                        << "cell " << column << "," << row;
                }
            }
        }
    }
}

// Each coordinate outside 0..79 by 0..24, the int16 extremes included, is refused and leaves the
// cursor where it was.
TEST_F(EmulatedConsole, CursorPositionsOutsideTheBufferAreRefused)
{
    ASSERT_TRUE(platform::set_cursor_position(out, {10, 10}));
    for (t_coord position :
         std::vector<t_coord>{{-1, 0}, {0, -1}, {80, 0}, {0, 25}, {-32768, -32768}, {32767, 5}}) {
        EXPECT_FALSE(platform::set_cursor_position(out, position));
        expect_cursor(10, 10);
    }
    EXPECT_TRUE(platform::set_cursor_position(out, {79, 24}));
    expect_cursor(79, 24);
}

// Scrolls on a 6 x 4 screen of letters:
//   abcdef / ghijkl / mnopqr / stuvwx
TEST_F(EmulatedConsole, ScrollMovesCellsInsideTheClip)
{
    struct t_row
    {
        const char* name;
        t_small_rect scroll;
        bool has_clip;
        t_small_rect clip;
        t_coord destination;
        bool moved;
        std::vector<std::string> rows;
    };
    // Rectangles are inclusive left, top, right, bottom. Moved cells land only inside the clip,
    // and source cells inside it that nothing moved onto take '.'. In row right two, bcd go to
    // columns 3 to 5 and columns 1 and 2 become '.'. In row left two, ij would land on columns 0
    // and 1, outside the clip, so gh stay, kl land on 2 and 3, and columns 4 and 5 fill.
    const std::vector<t_row> table = {
        {"whole screen up one",
         {0, 0, 5, 3},
         true,
         {0, 0, 5, 3},
         {0, -1},
         true,
         {"ghijkl", "mnopqr", "stuvwx", "......"}},
        {"whole screen up one, no clip",
         {0, 0, 5, 3},
         false,
         {},
         {0, -1},
         true,
         {"ghijkl", "mnopqr", "stuvwx", "......"}},
        {"whole screen up one, clip a row short",
         {0, 0, 5, 3},
         true,
         {0, 0, 5, 2},
         {0, -1},
         true,
         {"ghijkl", "mnopqr", "stuvwx", "stuvwx"}},
        {"whole screen up one, rectangle past the edge",
         {0, 0, 6, 3},
         true,
         {0, 0, 5, 3},
         {0, -1},
         true,
         {"ghijkl", "mnopqr", "stuvwx", "......"}},
        {"region up, clip equal to it",
         {0, 1, 5, 3},
         true,
         {0, 1, 5, 3},
         {0, 0},
         true,
         {"abcdef", "mnopqr", "stuvwx", "......"}},
        {"region up, no clip",
         {0, 1, 5, 3},
         false,
         {},
         {0, 0},
         true,
         {"ghijkl", "mnopqr", "stuvwx", "......"}},
        {"region down two",
         {0, 0, 5, 2},
         true,
         {0, 0, 5, 2},
         {0, 2},
         true,
         {"......", "......", "abcdef", "stuvwx"}},
        {"row right two, clipped",
         {1, 0, 5, 0},
         true,
         {1, 0, 5, 0},
         {3, 0},
         true,
         {"a..bcd", "ghijkl", "mnopqr", "stuvwx"}},
        {"row left two",
         {2, 1, 5, 1},
         true,
         {2, 1, 5, 1},
         {0, 1},
         true,
         {"abcdef", "ghkl..", "mnopqr", "stuvwx"}},
        {"rectangle partly outside",
         {-2, 0, 2, 0},
         false,
         {},
         {0, 0},
         true,
         {"..abcf", "ghijkl", "mnopqr", "stuvwx"}},
        {"clip smaller than source",
         {0, 0, 5, 3},
         true,
         {0, 0, 5, 0},
         {0, -1},
         true,
         {"ghijkl", "ghijkl", "mnopqr", "stuvwx"}},
        {"destination outside",
         {0, 0, 1, 1},
         false,
         {},
         {20, 20},
         true,
         {"..cdef", "..ijkl", "mnopqr", "stuvwx"}},
        {"clip outside the buffer",
         {0, 0, 5, 3},
         true,
         {10, 10, 12, 12},
         {0, -1},
         true,
         {"abcdef", "ghijkl", "mnopqr", "stuvwx"}},
        {"empty rectangle", {3, 0, 2, 3}, false, {}, {0, 0}, false, {"abcdef", "ghijkl", "mnopqr", "stuvwx"}},
        {"rectangle outside the buffer",
         {6, 0, 9, 3},
         false,
         {},
         {0, 0},
         false,
         {"abcdef", "ghijkl", "mnopqr", "stuvwx"}},
        {"diagonal", {0, 0, 2, 1}, false, {}, {3, 2}, true, {"...def", "...jkl", "mnoabc", "stughi"}},
    };
    for (const t_row& row : table) {
        SCOPED_TRACE(row.name);
        letters(6, 4);
        // In this table false comes only from an empty rectangle or one wholly outside the buffer;
        // a clip or destination outside still counts as a move. Diagonal: abc and ghi land at
        // columns 3 to 5 of rows 2 and 3, and their old cells fill with '.'.
        EXPECT_EQ(platform::scroll_screen_buffer(out, row.scroll, row.has_clip ? &row.clip : nullptr,
                                                 row.destination, '.', 0x20),
                  row.moved);
        std::vector<std::string> rows = shown_rows();
        EXPECT_EQ(rows, row.rows);
        // No scroll moves the cursor, which letters left at the origin.
        expect_cursor(0, 0);
    }
}

// The vacated row 3 takes the fill attribute 0x4E, while the rows moved into place and row 0
// outside the region keep the 0x07 they were written in.
TEST_F(EmulatedConsole, ScrollFillTakesTheGivenAttribute)
{
    letters(6, 4);
    t_small_rect region{0, 1, 5, 3};
    platform::scroll_screen_buffer(out, region, &region, {0, 0}, ' ', 0x4E);
    EXPECT_EQ(test_support::shown_attribute(0, 3), 0x4E);
    EXPECT_EQ(test_support::shown_attribute(0, 2), 0x07);
    EXPECT_EQ(test_support::shown_attribute(0, 0), 0x07);
}

TEST_F(EmulatedConsole, ManyWholeScreenScrollsKeepRowsInOrder)
{
    for (int i = 0; i < 1000; ++i) {
        write(u"line " + std::u16string(1, static_cast<char16_t>('0' + i % 10)));
        if (i != 999)
            write(u"\r\n");
    }
    for (int y = 0; y < 25; ++y)
        EXPECT_EQ(shown_row(y), "line " + std::string(1, static_cast<char>('0' + (975 + y) % 10)));
    // A partial region and a whole scroll interleaved keep the picture.
    t_small_rect region{0, 10, 79, 14};
    platform::scroll_screen_buffer(out, region, &region, {0, 9}, ' ', 0x07);
    EXPECT_EQ(shown_row(9), "line 4");
    EXPECT_EQ(shown_row(10), "line 6");
    EXPECT_EQ(shown_row(13), "line 9");
    EXPECT_EQ(shown_row(14), "");
    EXPECT_EQ(shown_row(15), "line 0");

    // Whole scrolls after it, more than a screen of them (the screen's first
    // row passes the last of the buffer's rows and comes round to the
    // fourth), then a region scroll down over the rows where it came round,
    // a resize, another whole scroll.
    for (int i = 0; i < 28; ++i)
        write(u"\nnew " + std::u16string(1, static_cast<char16_t>('a' + i % 26)));
    for (int y = 0; y < 25; ++y)
        EXPECT_EQ(shown_row(y), "new " + std::string(1, static_cast<char>('a' + (3 + y) % 26))) << y;
    t_small_rect lower{0, 20, 79, 24};
    // Rows 20 to 22 move down to 22 to 24 inside the clip, so row 24 gets z from row 22, row 22
    // gets x from row 20, and rows 20 and 21 are blanked.
    platform::scroll_screen_buffer(out, lower, &lower, {0, 22}, ' ', 0x07);
    EXPECT_EQ(shown_row(19), "new w");
    EXPECT_EQ(shown_row(20), "");
    EXPECT_EQ(shown_row(21), "");
    EXPECT_EQ(shown_row(22), "new x");
    EXPECT_EQ(shown_row(24), "new z");
    // Growing by one row keeps every row in place and adds a blank row 25; the LF written from
    // there scrolls all 26 rows up one.
    emulated::resize(80, 26);
    EXPECT_EQ(shown_row(0), "new d");
    EXPECT_EQ(shown_row(24), "new z");
    EXPECT_EQ(shown_row(25), "");
    platform::set_cursor_position(out, {0, 25});
    write(u"\nend");
    EXPECT_EQ(shown_row(0), "new e");
    EXPECT_EQ(shown_row(23), "new z");
    EXPECT_EQ(shown_row(24), "");
    EXPECT_EQ(shown_row(25), "end");
}

// Each created buffer has its own cursor, attribute and mode. Attribute 0x1F and wrap off on the
// second buffer leave out at 0x07 with wrap on, and out's cursor stays at (6, 0).
TEST_F(EmulatedConsole, EachBufferKeepsItsOwnCursorAttributeAndMode)
{
    t_handle second = platform::create_screen_buffer();
    ASSERT_NE(second, platform::invalid_handle);
    write(u"normal");
    platform::set_text_attribute(second, 0x1F);
    // The LF returns to column 0 of row 1, so X lands at (0, 1).
    write(u"alt\nX", second);
    uint32_t mode = 0;
    ASSERT_TRUE(platform::get_console_mode(second, mode));
    ASSERT_TRUE(platform::set_console_mode(second, mode & ~platform::mode_wrap_at_eol));

    EXPECT_EQ(shown_row(0), "normal");
    EXPECT_TRUE(platform::set_active_screen_buffer(second));
    EXPECT_FALSE(emulated::shown_is_standard_output());
    EXPECT_EQ(shown_row(0), "alt");
    EXPECT_EQ(shown_row(1), "X");
    expect_cursor(1, 1, second);
    expect_cursor(6, 0);
    EXPECT_EQ(test_support::shown_attribute(0, 0), 0x1F);

    ASSERT_TRUE(platform::get_console_mode(out, mode));
    EXPECT_TRUE(mode & platform::mode_wrap_at_eol);
    EXPECT_TRUE(platform::set_active_screen_buffer(out));
    EXPECT_EQ(shown_row(0), "normal");
    platform::close_console_handle(second);
}

// open_console_output names the buffer shown when it is opened, here the second one. That buffer
// stays reachable through it after the second handle is closed. Only once this handle is closed
// too does buffer_for return null and writes and switches fail.
TEST_F(EmulatedConsole, ConsoleOutputNamesTheShownBuffer)
{
    t_handle second = platform::create_screen_buffer();
    platform::set_active_screen_buffer(second);
    t_handle console_output = platform::open_console_output();
    write(u"via CONOUT", console_output);
    EXPECT_EQ(shown_row(0), "via CONOUT");
    platform::set_active_screen_buffer(out);
    EXPECT_EQ(shown_row(0), "");
    platform::close_console_handle(second);
    // Still named by the console output handle.
    platform::set_active_screen_buffer(console_output);
    EXPECT_EQ(shown_row(0), "via CONOUT");
    platform::set_active_screen_buffer(out);
    platform::close_console_handle(console_output);
    EXPECT_EQ(emulated::buffer_for(console_output), nullptr);
    EXPECT_FALSE(platform::write_code_unit(console_output, u'x'));
    EXPECT_FALSE(platform::set_active_screen_buffer(console_output));
}

// Even with its handle closed, writes through std_output_handle still reach the shown screen.
TEST_F(EmulatedConsole, ClosingStandardOutputKeepsTheConsoleScreen)
{
    platform::close_console_handle(out);
    EXPECT_TRUE(platform::write_code_unit(platform::std_output_handle(), u'k'));
    EXPECT_EQ(shown_row(0), "k");
}

// Invalid, 0, 1 and an arbitrary number are each refused by every call, and nothing reaches the
// screen.
TEST_F(EmulatedConsole, UnknownHandlesAreRefused)
{
    for (t_handle bad : {platform::invalid_handle, t_handle{0}, t_handle{1}, t_handle{123456}}) {
        platform::t_screen_buffer_info info;
        EXPECT_FALSE(platform::get_screen_buffer_info(bad, info));
        EXPECT_FALSE(platform::write_code_unit(bad, u'x'));
        EXPECT_FALSE(platform::set_cursor_position(bad, {0, 0}));
        EXPECT_EQ(platform::fill_character(bad, 'x', 4, {0, 0}), 0u);
        EXPECT_FALSE(platform::set_active_screen_buffer(bad));
    }
    EXPECT_EQ(shown_row(0), "");
}

// Size 20 hidden is accepted. Sizes 0 and 101 are refused and change nothing, so the cursor stays
// hidden.
TEST_F(EmulatedConsole, CursorShape)
{
    EXPECT_TRUE(emulated::shown_buffer().cursor_info.visible);
    EXPECT_TRUE(platform::set_cursor_info(out, {20, false}));
    EXPECT_FALSE(emulated::shown_buffer().cursor_info.visible);
    EXPECT_FALSE(platform::set_cursor_info(out, {0, true}));
    EXPECT_FALSE(platform::set_cursor_info(out, {101, true}));
    EXPECT_FALSE(emulated::shown_buffer().cursor_info.visible);
}

// A resize applies to every buffer. The top-left text stays, the shown cursor at (70, 20) clamps
// to (9, 4), and the second buffer also becomes 10 by 5. Growing again keeps the text, and the
// next frame reports resized with scrolled_lines -1. Sizes below 1 clamp to 1 by 1.
TEST_F(EmulatedConsole, ResizeKeepsTheTopLeftAndClampsTheCursor)
{
    t_handle second = platform::create_screen_buffer();
    write(u"hello\r\nworld");
    platform::set_cursor_position(out, {70, 20});
    // A frame is presented before resizing, since a resize ahead of the first frame is not
    // reported as one.
    platform::present_console();
    emulated::resize(10, 5);
    EXPECT_EQ(shown_rows(), (std::vector<std::string>{"hello", "world", "", "", ""}));
    expect_cursor(9, 4);
    expect_cursor(0, 0, second);
    platform::t_screen_buffer_info info;
    ASSERT_TRUE(platform::get_screen_buffer_info(second, info));
    EXPECT_EQ(info.size.x, 10);
    EXPECT_EQ(info.size.y, 5);
    emulated::resize(12, 6);
    EXPECT_EQ(shown_row(0), "hello");
    EXPECT_EQ(emulated::shown_buffer().rows(), 6);
    platform::present_console();
    EXPECT_TRUE(captured_frame().frame.resized);
    EXPECT_EQ(captured_frame().frame.scrolled_lines, -1);
    emulated::resize(0, -3);
    EXPECT_EQ(emulated::shown_buffer().columns(), 1);
    EXPECT_EQ(emulated::shown_buffer().rows(), 1);
    platform::close_console_handle(second);
}

// The session gives the console the size of the user's terminal before
// anything is drawn: the first frame is no resize, and the lines that first
// batch scrolls off still go to the scrollback.
TEST_F(EmulatedConsole, ResizeBeforeTheFirstFrameIsNoResize)
{
    // Four lines on a 3-row screen scroll once. The frame reports one scrolled line and no resize,
    // and scrolled_off holds that line, whose first cell, found through starts[0], is the 1.
    emulated::resize(10, 3);
    write(u"1\n2\n3\n4");
    platform::present_console();
    const platform::emulated::t_frame& frame = captured_frame().frame;
    EXPECT_FALSE(frame.resized);
    EXPECT_EQ(frame.scrolled_lines, 1);
    ASSERT_EQ(frame.scrolled_off.count, 1);
    EXPECT_EQ(frame.scrolled_off.cells[frame.scrolled_off.starts[0]].code_point, U'1');
    emulated::resize(12, 3);
    platform::present_console();
    EXPECT_TRUE(captured_frame().frame.resized);
}

TEST_F(EmulatedConsole, FrameReportsWhatHappenedSinceTheLastPresent)
{
    platform::present_console();
    // This reference into the captured frame shows each later present without being taken again.
    const platform::emulated::t_frame& frame = captured_frame().frame;
    EXPECT_EQ(captured_frame().presents, 1);
    EXPECT_EQ(frame.columns, 80);
    EXPECT_EQ(frame.rows, 25);
    EXPECT_EQ(frame.scrolled_lines, 0);
    EXPECT_FALSE(frame.buffer_switched);
    EXPECT_FALSE(frame.title_changed);
    EXPECT_EQ(frame.bells, 0);

    // Each bell is counted, title_changed is set with the title kept as its UTF-8 bytes, and the
    // hidden cursor is reported. Cells run row by row, so cells[1] is (1, 0). A later present with
    // nothing new resets the bells and title_changed but keeps the title.
    write(u"ab\a\a");
    platform::set_console_title("caf\xc3\xa9");
    platform::set_cursor_info(out, {20, false});
    platform::present_console();
    EXPECT_EQ(frame.cells[0].code_point, U'a');
    EXPECT_EQ(frame.cells[1].code_point, U'b');
    EXPECT_EQ(frame.cursor_x, 2);
    EXPECT_EQ(frame.bells, 2);
    EXPECT_TRUE(frame.title_changed);
    EXPECT_EQ(frame.title, "caf\xc3\xa9");
    EXPECT_FALSE(frame.cursor_visible);
    // Untouched cells of the console's own screen are not written.
    EXPECT_EQ(frame.written[0], 1);
    EXPECT_EQ(frame.written[2], 0);

    platform::present_console();
    EXPECT_EQ(frame.bells, 0);
    EXPECT_FALSE(frame.title_changed);
    EXPECT_EQ(frame.title, "caf\xc3\xa9");
}

TEST_F(EmulatedConsole, FrameCountsWholeScreenScrollsUp)
{
    write(u"top\r\n\r\n\r\nfourth");
    platform::set_cursor_position(out, {0, 24});
    write(u"1\n2\n3\n");
    t_small_rect all{0, 0, 79, 24};
    platform::scroll_screen_buffer(out, all, &all, {0, -2}, ' ', 0x07);
    platform::present_console();
    EXPECT_EQ(captured_frame().frame.scrolled_lines, 5);
    // The rows scrolled in are written; the rows kept carry their flags.
    EXPECT_EQ(captured_frame().written[24 * 80], 1);
    EXPECT_EQ(captured_frame().written[0], 0);
    EXPECT_EQ(captured_frame().cells[19 * 80].code_point, U'1');
    // The lines that left the top, oldest first, never-written cells marked.
    ASSERT_EQ(captured_frame().frame.scrolled_off.count, 5);
    const std::string left[] = {"top", "", "", "fourth", ""};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(captured_frame().scrolled_off_line(k), left[k]) << k;
    EXPECT_EQ(captured_frame().scrolled_off_written_at(0, 2), 1);
    EXPECT_EQ(captured_frame().scrolled_off_written_at(0, 3), 0);

    // Other scrolls do not count, nor spoil the count; the cells they move
    // become written (the user's terminal does not move its own there).
    write(u"\n");
    t_small_rect region{0, 5, 79, 10};
    // The region scroll is not counted but both LFs are. The moved rows and the blank row it
    // leaves become written. The LF after it shifts them up one, so rows 4 to 9 read written at
    // column 40, where no text ever was, and row 10 does not.
    platform::scroll_screen_buffer(out, region, &region, {0, 4}, ' ', 0x07);
    write(u"\n");
    platform::present_console();
    EXPECT_EQ(captured_frame().frame.scrolled_lines, 2);
    EXPECT_EQ(captured_frame().frame.scrolled_off_count, 2);
    EXPECT_EQ(captured_frame().written[0], 0);
    EXPECT_EQ(captured_frame().written[4 * 80 + 40], 1);
    EXPECT_EQ(captured_frame().written[9 * 80 + 40], 1);
    EXPECT_EQ(captured_frame().written[10 * 80 + 40], 0);
    // A present with no scroll since the last one reports zero for both counts.
    platform::present_console();
    EXPECT_EQ(captured_frame().frame.scrolled_lines, 0);
    EXPECT_EQ(captured_frame().frame.scrolled_off_count, 0);
}

// The line feed at the bottom of the screen scrolls the whole screen one row
// up, once per line of plain text: what it leaves is what any scroll leaves.
TEST_F(EmulatedConsole, WholeScreenScrollOfOneRow)
{
    // Two whole-screen scrolls with fill attribute 0x1E, the first with a clip and the second with
    // none, move top to row 21 and the z row to 22. Row 23, blanked by the first and moved up by
    // the second, keeps 0x1E, and both scrolls count.
    t_small_rect all{0, 0, 79, 24};
    platform::set_cursor_position(out, {0, 23});
    write(u"top");
    // A full last row leaves a wrap pending; the scroll drops it.
    platform::set_cursor_position(out, {0, 24});
    write(std::u16string(80, u'z'));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(platform::scroll_screen_buffer(out, all, i == 0 ? &all : nullptr, {0, -1}, ' ', 0x1E));
    // The scrolls dropped the wrap the z row left, so ! overwrites column 79 of row 24 instead of
    // wrapping.
    write(u"!");
    EXPECT_EQ(shown_row(21), "top");
    EXPECT_EQ(shown_row(22), std::string(80, 'z'));
    EXPECT_EQ(shown_row(23), "");
    EXPECT_EQ(shown_row(24), std::string(79, ' ') + "!");
    expect_cursor(79, 24);
    EXPECT_EQ(test_support::shown_attribute(0, 23), 0x1E);
    EXPECT_EQ(test_support::shown_attribute(0, 22), 0x07);
    platform::present_console();
    EXPECT_EQ(captured_frame().frame.scrolled_lines, 2);
    // Rows scrolled in are written. Row 20 held nothing written before it moved up, so it stays
    // unwritten.
    EXPECT_EQ(captured_frame().written[23 * 80 + 40], 1);
    EXPECT_EQ(captured_frame().written[20 * 80 + 40], 0);

    // Another kind of scroll between them leaves the count as it is.
    t_small_rect region{0, 5, 79, 10};
    platform::scroll_screen_buffer(out, region, &region, {0, 4}, ' ', 0x07);
    // Only this whole-screen scroll, after the region scroll, is counted, so the count is 1.
    platform::scroll_screen_buffer(out, all, &all, {0, -1}, ' ', 0x07);
    platform::present_console();
    EXPECT_EQ(captured_frame().frame.scrolled_lines, 1);

    // A screen of one row: the row is blanked.
    emulated::reset(4, 1);
    out = platform::std_output_handle();
    write(u"abcd");
    t_small_rect line{0, 0, 3, 0};
    EXPECT_TRUE(platform::scroll_screen_buffer(out, line, &line, {0, -1}, '.', 0x07));
    EXPECT_EQ(shown_row(0), "....");
}

// A present after switching buffers reports buffer_switched, scrolled_lines -1 and every cell of
// the created buffer as written; the next present clears buffer_switched.
TEST_F(EmulatedConsole, FrameOfAnotherBuffer)
{
    t_handle second = platform::create_screen_buffer();
    platform::present_console();
    platform::set_active_screen_buffer(second);
    platform::present_console();
    EXPECT_TRUE(captured_frame().frame.buffer_switched);
    EXPECT_EQ(captured_frame().frame.scrolled_lines, -1);
    // Every cell of a created buffer counts as written.
    EXPECT_EQ(captured_frame().written[0], 1);
    EXPECT_EQ(captured_frame().written[80 * 25 - 1], 1);
    platform::present_console();
    EXPECT_FALSE(captured_frame().frame.buffer_switched);
    platform::set_active_screen_buffer(out);
    platform::close_console_handle(second);
}

// screen_text lists each row with trailing blanks dropped, so row 0 loses its final space and row
// 1 is an empty line. Then come the cursor, visibility, buffer index and title, with the title's
// ESC shown as U+241B. With true it adds each cell's attribute as two hex digits, here 1e at (3,
// 1) from the attribute fill.
TEST_F(EmulatedConsole, ScreenText)
{
    emulated::reset(4, 2);
    out = platform::std_output_handle();
    write(u"a\u2500\x01 ");
    // set_text_attribute affects only later writes, so every cell of row 0 keeps 07.
    platform::set_text_attribute(out, 0x1E);
    platform::fill_attribute(out, 0x1E, 1, {3, 1});
    platform::set_console_title("t\x1b"
                                "x\xc3\xa9");
    EXPECT_EQ(platform::emulated::screen_text(false),
              "a\u2500\u2401\n\ncursor: 3 0\nvisible: 1\nbuffer: 0\ntitle: t\u241bx\u00e9\n");
    EXPECT_EQ(platform::emulated::screen_text(true),
              "a\u2500\u2401\n\ncursor: 3 0\nvisible: 1\nbuffer: 0\ntitle: t\u241bx\u00e9\n"
              "attributes:\n07070707\n0707071e\n");
}

} // namespace
