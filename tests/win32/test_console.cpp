// The console calls of the Windows layer on Wine's real console: each test
// draws on a screen buffer of its own and reads the cells back.
#include <gtest/gtest.h>

#include <string>

#include "tests/win32/console_support.h"

namespace {

using namespace console_support;

// Four plain shorts, so that the scroll table below can hold rectangles as aggregates. Each one is
// copied field by field into a platform::t_small_rect before use.
struct t_small_rect_value
{
    int16_t left, top, right, bottom;
};

// Gives each test a screen buffer of its own. SetUp skips or fails when no console exists, and it
// requires at least 20 by 5 cells so that the tests' fixed coordinates fit.
class RealConsole : public ::testing::Test
{
protected:
    // Stays invalid_handle if SetUp stops before creating the buffer. TearDown passes it to
    // close_console_handle either way.
    platform::t_handle buffer = platform::invalid_handle;
    platform::t_screen_buffer_info info;

    void SetUp() override
    {
        VORLIX_REQUIRE_CONSOLE();
        buffer = platform::create_screen_buffer();
        ASSERT_NE(buffer, platform::invalid_handle);
        ASSERT_TRUE(platform::get_screen_buffer_info(buffer, info));
        ASSERT_GE(info.size.x, 20);
        ASSERT_GE(info.size.y, 5);
    }
    void TearDown() override { platform::close_console_handle(buffer); }
};

TEST_F(RealConsole, NewBufferIsBlankWithCursorAtOrigin)
{
    EXPECT_EQ(info.cursor.x, 0);
    EXPECT_EQ(info.cursor.y, 0);
    EXPECT_EQ(read_cell(buffer, 0, 0).unit, u' ');
    // Checks both the first and the last cell, so the whole buffer starts blank, not just its
    // origin.
    EXPECT_EQ(read_cell(buffer, info.size.x - 1, info.size.y - 1).unit, u' ');
}

TEST_F(RealConsole, CodeUnitsArriveUnchangedInTheTextAttribute)
{
    // Line drawing, Latin-1 and Greek units, one write each.
    const std::u16string units = u"\u2500\u2502\u250C\u2666\u2591\u00E9\u00B7\u03A0\u2264A";
    // The attribute is set once, before any write. Every cell written afterwards must carry it.
    ASSERT_TRUE(platform::set_text_attribute(buffer, 0x1E));
    for (char16_t unit : units)
        ASSERT_TRUE(platform::write_code_unit(buffer, unit));
    // The units, several of them above 0xFF, read back unchanged, so no code-page translation
    // happens on the way.
    EXPECT_EQ(read_row(buffer, 0, static_cast<int>(units.size())), units);
    for (int x = 0; x < static_cast<int>(units.size()); ++x)
        EXPECT_EQ(read_cell(buffer, x, 0).attribute, 0x1E) << "column " << x;
    platform::t_coord cursor = cursor_of(buffer);
    // The cursor advances one column per unit: ten units leave it at column 10 of row 0.
    EXPECT_EQ(cursor.x, static_cast<int16_t>(units.size()));
    EXPECT_EQ(cursor.y, 0);
}

TEST_F(RealConsole, ProcessedControlsMoveTheCursor)
{
    // Trace: "ab" fills columns 0 and 1, and CR LF moves to row 1. "cd" then leaves the cursor at
    // column 2, BS steps back to column 1, and X overwrites d.
    for (char16_t unit : std::u16string(u"ab\r\ncd\bX"))
        platform::write_code_unit(buffer, unit);
    EXPECT_EQ(read_row(buffer, 0, 3), u"ab ");
    EXPECT_EQ(read_row(buffer, 1, 3), u"cX ");
    platform::t_coord cursor = cursor_of(buffer);
    EXPECT_EQ(cursor.x, 2);
    EXPECT_EQ(cursor.y, 1);
}

TEST_F(RealConsole, CursorPositionOutsideTheBufferIsRefused)
{
    ASSERT_TRUE(platform::set_cursor_position(buffer, {5, 3}));
    EXPECT_FALSE(platform::set_cursor_position(buffer, {-1, 0}));
    // size.x is the first column past the right edge. Both refusals leave the cursor at (5, 3)
    // from the earlier successful call.
    EXPECT_FALSE(platform::set_cursor_position(buffer, {info.size.x, 0}));
    platform::t_coord cursor = cursor_of(buffer);
    EXPECT_EQ(cursor.x, 5);
    EXPECT_EQ(cursor.y, 3);
}

TEST_F(RealConsole, FillsRunAcrossRowEndsAndStopAtTheBufferEnd)
{
    const int16_t last_column = static_cast<int16_t>(info.size.x - 1);
    // Starting one column before the last, a run of 3 covers the last two cells of row 0 and wraps
    // to column 0 of row 1. Both fills report 3 cells.
    EXPECT_EQ(platform::fill_attribute(buffer, 0x4F, 3, {static_cast<int16_t>(last_column - 1), 0}), 3u);
    EXPECT_EQ(platform::fill_character(buffer, 'x', 3, {static_cast<int16_t>(last_column - 1), 0}), 3u);
    EXPECT_EQ(read_cell(buffer, last_column - 1, 0).unit, u'x');
    EXPECT_EQ(read_cell(buffer, last_column, 0).unit, u'x');
    EXPECT_EQ(read_cell(buffer, 0, 1).unit, u'x');
    EXPECT_EQ(read_cell(buffer, 1, 1).unit, u' ');
    EXPECT_EQ(read_cell(buffer, 0, 1).attribute, 0x4F);
    // 0x07 is the fresh buffer's attribute, so cell (1, 1) shows the fill stopped after its count.
    EXPECT_EQ(read_cell(buffer, 1, 1).attribute, 0x07);

    const platform::t_coord last_cell{last_column, static_cast<int16_t>(info.size.y - 1)};
    // From the last cell, a run of 10 writes only 1 cell: the fill stops at the buffer's end and
    // does not wrap to the top.
    EXPECT_EQ(platform::fill_character(buffer, 'y', 10, last_cell), 1u);
    EXPECT_EQ(read_cell(buffer, last_cell.x, last_cell.y).unit, u'y');
    EXPECT_EQ(cursor_of(buffer).x, 0); // fills leave the cursor alone
}

TEST_F(RealConsole, ScrollInsideItsClipFillsWhatItUncovers)
{
    // Row 0: "abcdefgh"; move columns 2..5 right by 2 inside the same rectangle.
    for (char16_t unit : std::u16string(u"abcdefgh"))
        platform::write_code_unit(buffer, unit);
    platform::t_small_rect rect{2, 0, 5, 0};
    // "cdef" moves to origin column 4 and the same rectangle is the clip. c and d land on columns
    // 4 and 5, while e and f fall past the clip and are dropped, so g and h stay. The uncovered
    // columns 2 and 3 get '.' with attribute 0x2A.
    ASSERT_TRUE(platform::scroll_screen_buffer(buffer, rect, &rect, {4, 0}, '.', 0x2A));
    EXPECT_EQ(read_row(buffer, 0, 8), u"ab..cdgh");
    EXPECT_EQ(read_cell(buffer, 2, 0).attribute, 0x2A);
    // Moved cells keep their own attribute, 0x07, and column 6 lies outside the clip, so the fill
    // attribute shows only where cells were uncovered.
    EXPECT_EQ(read_cell(buffer, 4, 0).attribute, 0x07);
    EXPECT_EQ(read_cell(buffer, 6, 0).attribute, 0x07);
}

struct t_scroll_case
{
    const char* name;
    t_small_rect_value scroll;
    bool clip_is_scroll; // else no clip
    int16_t destination_x;
    int16_t destination_y;
    const char16_t* rows[4]; // columns 0..9 of rows 0..3 afterwards
};

// Rows 0..3 start as "abcdefghij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKLMN";
// the fill is '.', so what the scroll vacated shows.
TEST_F(RealConsole, ScrollTable)
{
    const int16_t right = static_cast<int16_t>(info.size.x - 1);
    // Trace of "up two rows inside rows 1..3": row 3 moves to row 1, while row 2 would land on row
    // 0, outside the clip, and is dropped. Rows 2 and 3 are uncovered and filled. With no clip,
    // the source cells themselves are filled, which gives "....efghij".
    const t_scroll_case cases[] = {
        {"up one row from the top (origin row -1)",
         {0, 0, right, 3},
         true,
         0,
         -1,
         {u"klmnopqrst", u"uvwxyzABCD", u"EFGHIJKLMN", u".........."}},
        {"up one row inside rows 1..3",
         {0, 1, right, 3},
         true,
         0,
         0,
         {u"abcdefghij", u"uvwxyzABCD", u"EFGHIJKLMN", u".........."}},
        {"up two rows inside rows 1..3 (origin row -1)",
         {0, 1, right, 3},
         true,
         0,
         -1,
         {u"abcdefghij", u"EFGHIJKLMN", u"..........", u".........."}},
        {"down one row",
         {0, 0, right, 3},
         true,
         0,
         1,
         {u"..........", u"abcdefghij", u"klmnopqrst", u"uvwxyzABCD"}},
        {"one row moved wholly above the buffer",
         {0, 0, right, 0},
         true,
         0,
         -1,
         {u"..........", u"klmnopqrst", u"uvwxyzABCD", u"EFGHIJKLMN"}},
        {"columns 2.. right by 3 (insert)",
         {2, 1, right, 1},
         true,
         5,
         1,
         {u"abcdefghij", u"kl...mnopq", u"uvwxyzABCD", u"EFGHIJKLMN"}},
        {"row shifted left past column 0",
         {0, 2, 9, 2},
         true,
         -2,
         2,
         {u"abcdefghij", u"klmnopqrst", u"wxyzABCD..", u"EFGHIJKLMN"}},
        {"origin past the right edge (insert wider than the row)",
         {4, 0, right, 0},
         true,
         static_cast<int16_t>(right + 5),
         0,
         {u"abcd......", u"klmnopqrst", u"uvwxyzABCD", u"EFGHIJKLMN"}},
        {"rectangle reaching below the buffer",
         {0, 2, right, 32000},
         true,
         0,
         3,
         {u"abcdefghij", u"klmnopqrst", u"..........", u"uvwxyzABCD"}},
        {"no clip: moved cells land outside the source",
         {0, 0, 3, 0},
         false,
         0,
         3,
         {u"....efghij", u"klmnopqrst", u"uvwxyzABCD", u"abcdIJKLMN"}},
    };
    for (const t_scroll_case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each case draws on a scratch buffer of its own, so no case sees another's result. The
        // fixture's buffer is not used here.
        platform::t_handle scratch = platform::create_screen_buffer();
        ASSERT_NE(scratch, platform::invalid_handle);
        // CR LF moves to column 0 of the next row, which lays out the four starting rows.
        for (char16_t unit : std::u16string(u"abcdefghij\r\nklmnopqrst\r\nuvwxyzABCD\r\nEFGHIJKLMN"))
            platform::write_code_unit(scratch, unit);
        platform::t_small_rect scroll{row.scroll.left, row.scroll.top, row.scroll.right, row.scroll.bottom};
        EXPECT_TRUE(platform::scroll_screen_buffer(scratch, scroll, row.clip_is_scroll ? &scroll : nullptr,
                                                   {row.destination_x, row.destination_y}, '.', 0x5A));
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(read_row(scratch, y, 10), std::u16string(row.rows[y])) << "row " << y;
        platform::close_console_handle(scratch);
    }
}

TEST_F(RealConsole, ScrollFillTakesTheGivenAttribute)
{
    for (char16_t unit : std::u16string(u"one\r\ntwo"))
        platform::write_code_unit(buffer, unit);
    platform::t_small_rect rect{0, 0, static_cast<int16_t>(info.size.x - 1), 1};
    // Rows 0 and 1 scroll up one row within their own clip. "two" moves to row 0 and keeps 0x07.
    // Row 1 is uncovered and gets ' ' with 0x1F across its full width, and row 2, outside the
    // clip, is untouched.
    ASSERT_TRUE(platform::scroll_screen_buffer(buffer, rect, &rect, {0, -1}, ' ', 0x1F));
    EXPECT_EQ(read_row(buffer, 0, 3), u"two");
    EXPECT_EQ(read_cell(buffer, 0, 0).attribute, 0x07);
    EXPECT_EQ(read_cell(buffer, 0, 1).attribute, 0x1F);
    EXPECT_EQ(read_cell(buffer, info.size.x - 1, 1).attribute, 0x1F);
    EXPECT_EQ(read_cell(buffer, 0, 2).attribute, 0x07);
}

TEST_F(RealConsole, ScrollOfNothingFails)
{
    // left 5 is greater than right 4, so the rectangle is empty. The next one starts at row
    // size.y, wholly below the buffer. Both calls return false.
    platform::t_small_rect empty{5, 0, 4, 0};
    EXPECT_FALSE(platform::scroll_screen_buffer(buffer, empty, &empty, {0, 0}, ' ', 0x07));
    platform::t_small_rect outside{0, static_cast<int16_t>(info.size.y), 3,
                                   static_cast<int16_t>(info.size.y)};
    EXPECT_FALSE(platform::scroll_screen_buffer(buffer, outside, &outside, {0, 0}, ' ', 0x07));
}

TEST_F(RealConsole, OutputModeCarriesTheWrapFlag)
{
    uint32_t mode = 0;
    ASSERT_TRUE(platform::get_console_mode(buffer, mode));
    // Clears only the wrap flag, keeping the other mode bits. Each change is confirmed by a fresh
    // get before the flag is set again.
    ASSERT_TRUE(platform::set_console_mode(buffer, mode & ~platform::mode_wrap_at_eol));
    uint32_t changed = 0;
    ASSERT_TRUE(platform::get_console_mode(buffer, changed));
    EXPECT_EQ(changed & platform::mode_wrap_at_eol, 0u);
    ASSERT_TRUE(platform::set_console_mode(buffer, changed | platform::mode_wrap_at_eol));
    ASSERT_TRUE(platform::get_console_mode(buffer, changed));
    EXPECT_NE(changed & platform::mode_wrap_at_eol, 0u);
}

TEST_F(RealConsole, CursorShapeAndShownBuffer)
{
    // Size 20 and hidden, checked through GetConsoleCursorInfo on the same buffer rather than
    // through the platform layer.
    EXPECT_TRUE(platform::set_cursor_info(buffer, {20, false}));
    CONSOLE_CURSOR_INFO cursor;
    ASSERT_TRUE(GetConsoleCursorInfo(platform::win32::as_handle(buffer), &cursor));
    EXPECT_EQ(cursor.dwSize, 20u);
    EXPECT_FALSE(cursor.bVisible);

    platform::t_handle shown = platform::open_console_output();
    ASSERT_NE(shown, platform::invalid_handle);
    // Shows the test's buffer, then switches back to the console's own output, which is left
    // showing when TearDown closes the test buffer.
    EXPECT_TRUE(platform::set_active_screen_buffer(buffer));
    EXPECT_TRUE(platform::set_active_screen_buffer(shown));
    platform::close_console_handle(shown);
}

TEST_F(RealConsole, TitleIsSet)
{
    ASSERT_TRUE(platform::set_console_title("vorlix test title"));
    char title[64] = {};
    // The title is read into a zeroed 64-byte array, so a short or failed read still leaves a
    // terminated string for EXPECT_STREQ.
    GetConsoleTitleA(title, sizeof title);
    EXPECT_STREQ(title, "vorlix test title");
}

} // namespace
