// The frame writer against a model of the user's terminal: what the screen
// shows after the bytes it sends, and how few bytes those are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/tty/frame_writer.h"
#include "tests/support/terminal_model.h"

using namespace platform::posix;
using test_support::t_terminal_model;

namespace {

// A screen buffer as the emulated console would hand it over.
struct t_buffer
{
    int columns;
    int rows;
    std::vector<t_cell> cells;
    std::vector<uint8_t> written;

    t_buffer(int columns_, int rows_)
        : columns(columns_), rows(rows_), cells(columns_ * rows_), written(columns_ * rows_, 0)
    {}

    void put(int x, int y, const std::u16string& text, uint16_t attribute = 0x07)
    {
        for (char16_t unit : text) {
            cells[y * columns + x] = {unit, attribute};
            written[y * columns + x] = 1;
            ++x;
        }
    }

    // A wide character at (x, y): its left half, and its right half after it.
    void put_wide(int x, int y, char32_t character, uint16_t attribute = 0x07)
    {
        cells[y * columns + x] = {character, attribute, 2};
        cells[y * columns + x + 1] = {0, attribute, 0};
        written[y * columns + x] = written[y * columns + x + 1] = 1;
    }

    // The whole buffer moved up n rows, blank rows in at the bottom.
    void scroll(int n)
    {
        cells.erase(cells.begin(), cells.begin() + n * columns);
        cells.resize(columns * rows, t_cell{});
        written.erase(written.begin(), written.begin() + n * columns);
        written.resize(columns * rows, 1);
    }

    t_frame frame() const
    {
        t_frame f;
        f.columns = columns;
        f.rows = rows;
        f.cells = cells.data();
        f.written = written.data();
        return f;
    }
};

TEST(FrameWriter, NeverWrittenCellsKeepWhatTheTerminalShowed)
{
    t_terminal_model screen(20, 5);
    screen.set_line(0, U"Vorlix v0.02b");
    screen.set_line(2, U"Connecting...OK");
    t_buffer buffer(20, 5);
    buffer.put(0, 4, u"login:");
    t_frame_writer writer;
    std::string out;
    t_frame f = buffer.frame();
    f.cursor_x = 7;
    f.cursor_y = 4;
    writer.draw(f, out);
    screen.feed(out);
    EXPECT_TRUE(screen.faults.empty());
    EXPECT_EQ(screen.line(0), U"Vorlix v0.02b");
    EXPECT_EQ(screen.line(2), U"Connecting...OK");
    EXPECT_EQ(screen.line(4), U"login:");
    EXPECT_EQ(screen.cells_drawn, 6);
    EXPECT_EQ(screen.x, 7);
    EXPECT_EQ(screen.y, 4);
}

TEST(FrameWriter, OnlyChangedCellsAreDrawn)
{
    t_buffer buffer(20, 5);
    buffer.put(0, 0, u"hello world");
    t_frame_writer writer;
    std::string out;
    writer.draw(buffer.frame(), out);

    // The same frame again: nothing to send.
    std::string again;
    writer.draw(buffer.frame(), again);
    EXPECT_EQ(again, "");

    // One letter changed: one cell drawn.
    buffer.put(6, 0, u"W");
    std::string change;
    writer.draw(buffer.frame(), change);
    t_terminal_model screen(20, 5);
    screen.feed(out);
    int before = screen.cells_drawn;
    screen.feed(change);
    EXPECT_EQ(screen.cells_drawn - before, 1);
    EXPECT_EQ(screen.line(0), U"hello World");
    EXPECT_LT(change.size(), 16u);
}

TEST(FrameWriter, ControlUnitsAreShownAsPicturesNeverRaw)
{
    t_buffer buffer(40, 2);
    std::u16string units;
    for (char16_t u = 0; u < 0x20; ++u)
        units += u;
    units += u'\x7f';
    units += u'\x85';
    units += u'\x9b';
    units += u'\xe9';
    units += u'\x2500';
    units += u'\xd800';
    buffer.put(0, 0, units);
    t_frame_writer writer;
    std::string out;
    writer.draw(buffer.frame(), out);
    t_terminal_model screen(40, 2);
    screen.feed(out);
    EXPECT_TRUE(screen.faults.empty()) << screen.faults.front();
    std::u32string expected;
    for (char32_t c = 0x2400; c < 0x2420; ++c)
        expected += c;
    expected += U"\x2421\xfffd\xfffd\xe9\x2500\xfffd";
    EXPECT_EQ(screen.line(0), expected);
    // Apart from ESC starting our own sequences, no byte below 0x20 goes out.
    for (char c : out)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\x1b') << int(c);
}

TEST(FrameWriter, WholeScreenScrollIsARealScroll)
{
    t_terminal_model screen(10, 4);
    screen.set_line(0, U"banner");
    t_buffer buffer(10, 4);
    t_frame_writer writer;
    std::string out;
    buffer.put(0, 1, u"one");
    buffer.put(0, 2, u"two");
    buffer.put(0, 3, u"three");
    writer.draw(buffer.frame(), out);
    screen.feed(out);

    // Two lines scrolled off the top, one new line written at the bottom.
    buffer.scroll(2);
    buffer.put(0, 3, u"four");
    t_frame f = buffer.frame();
    f.scrolled_lines = 2;
    f.scrolled_off_count = 2;
    f.cursor_y = 3;
    out.clear();
    writer.draw(f, out);
    screen.feed(out);
    EXPECT_TRUE(screen.faults.empty());
    ASSERT_EQ(screen.scrollback.size(), 2u);
    EXPECT_EQ(screen.scrollback[0].substr(0, 6), U"banner");
    EXPECT_EQ(screen.scrollback[1].substr(0, 3), U"one");
    EXPECT_EQ(screen.line(0), U"two");
    EXPECT_EQ(screen.line(1), U"three");
    EXPECT_EQ(screen.line(3), U"four");
    // Only the new line's text was drawn after the scroll.
    EXPECT_EQ(out.find("two"), std::string::npos);
}

TEST(FrameWriter, ScrollOfTheAlternateBufferSkipsTheScrollback)
{
    t_buffer buffer(10, 3);
    buffer.put(0, 0, u"a");
    buffer.put(0, 1, u"b");
    buffer.put(0, 2, u"c");
    t_frame_writer writer;
    writer.use_alternate_screen(false);
    std::string out;
    t_frame f = buffer.frame();
    f.buffer = 1;
    f.buffer_switched = true;
    writer.draw(f, out);
    buffer.scroll(1);
    buffer.put(0, 2, u"d");
    f = buffer.frame();
    f.buffer = 1;
    f.scrolled_lines = 1;
    writer.draw(f, out);
    t_terminal_model screen(10, 3);
    screen.feed(out);
    EXPECT_TRUE(screen.scrollback.empty());
    EXPECT_EQ(screen.line(0), U"b");
    EXPECT_EQ(screen.line(1), U"c");
    EXPECT_EQ(screen.line(2), U"d");
}

TEST(FrameWriter, ScrollOfMoreThanAScreen)
{
    t_buffer buffer(10, 3);
    buffer.put(0, 0, u"x");
    t_frame_writer writer;
    std::string out;
    writer.draw(buffer.frame(), out);
    buffer.scroll(3);
    buffer.put(0, 0, u"new");
    t_frame f = buffer.frame();
    f.scrolled_lines = 40;
    f.scrolled_off_count = 40;
    writer.draw(f, out);
    t_terminal_model screen(10, 3);
    screen.feed(out);
    ASSERT_EQ(screen.scrollback.size(), 3u);
    EXPECT_EQ(screen.scrollback[0].substr(0, 1), U"x");
    EXPECT_EQ(screen.line(0), U"new");
}

TEST(FrameWriter, AlternateBufferOnTheTerminalsAlternateScreen)
{
    t_terminal_model screen(10, 3);
    screen.set_line(0, U"banner");
    t_buffer normal(10, 3);
    normal.put(0, 2, u"prompt$");
    t_frame_writer writer;
    std::string out;
    writer.draw(normal.frame(), out);

    t_buffer alternate(10, 3);
    alternate.put(0, 1, u"editor");
    t_frame f = alternate.frame();
    f.buffer = 1;
    f.buffer_switched = true;
    writer.draw(f, out);
    screen.feed(out);
    EXPECT_TRUE(screen.faults.empty());
    EXPECT_TRUE(screen.alternate);
    EXPECT_EQ(screen.line(0), U"");
    EXPECT_EQ(screen.line(1), U"editor");

    // Back: the terminal shows its normal screen again, the banner included,
    // and only what changed meanwhile is drawn.
    normal.put(0, 1, u"new");
    f = normal.frame();
    f.buffer_switched = true;
    std::string back;
    writer.draw(f, back);
    screen.feed(back);
    EXPECT_FALSE(screen.alternate);
    EXPECT_EQ(screen.line(0), U"banner");
    EXPECT_EQ(screen.line(1), U"new");
    EXPECT_EQ(screen.line(2), U"prompt$");
    EXPECT_EQ(back.find("prompt"), std::string::npos);
}

TEST(FrameWriter, LeavingOnTheAlternateScreenGoesBackToTheNormalOne)
{
    t_buffer alternate(10, 3);
    alternate.put(0, 0, u"vi");
    t_frame_writer writer;
    std::string out;
    t_frame f = alternate.frame();
    f.buffer = 1;
    writer.draw(f, out);
    writer.leave(out);
    t_terminal_model screen(10, 3);
    screen.set_line(0, U"banner");
    screen.feed(out);
    EXPECT_FALSE(screen.alternate);
    EXPECT_EQ(screen.line(0), U"banner");
    EXPECT_TRUE(screen.cursor_visible);
}

TEST(FrameWriter, WithoutAlternateScreenBufferSwitchRedrawsEveryCell)
{
    t_terminal_model screen(10, 3);
    screen.set_line(0, U"banner");
    t_buffer normal(10, 3);
    normal.put(0, 2, u"prompt$");
    t_frame_writer writer;
    writer.use_alternate_screen(false);
    std::string out;
    writer.draw(normal.frame(), out);

    t_buffer alternate(10, 3);
    alternate.put(0, 1, u"editor");
    t_frame f = alternate.frame();
    f.buffer = 1;
    f.buffer_switched = true;
    writer.draw(f, out);
    screen.feed(out);
    EXPECT_EQ(screen.line(0), U"");
    EXPECT_EQ(screen.line(1), U"editor");
    EXPECT_EQ(screen.line(2), U"");

    f = normal.frame();
    f.buffer_switched = true;
    std::string back;
    writer.draw(f, back);
    screen.feed(back);
    EXPECT_EQ(screen.line(1), U"");
    EXPECT_EQ(screen.line(2), U"prompt$");
}

// The program was stopped and someone else drew on the tty (after the
// writer left it, as a stop does, or without that, as after SIGSTOP): the
// next frame draws every cell, the title and the cursor anew, and coming
// back from the alternate screen later draws every cell of the normal one.
TEST(FrameWriter, StartingAgainDrawsTheWholeScreen)
{
    for (bool left : {true, false}) {
        for (int shown : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "left " << left << ", buffer " << shown);
            t_buffer normal(10, 3);
            normal.put(0, 1, u"shell$");
            t_buffer alternate(10, 3);
            alternate.put(0, 0, u"editor");
            t_buffer& buffer = shown == 0 ? normal : alternate;
            t_frame_writer writer;
            t_terminal_model screen(10, 3);
            std::string out;
            t_frame f = buffer.frame();
            f.buffer = shown;
            f.title_changed = true;
            f.title = "host";
            f.cursor_visible = false;
            writer.draw(f, out);
            if (left)
                writer.leave(out);
            screen.feed(out);
            for (int row = 0; row < 3; ++row)
                screen.set_line(row, U"##########");
            screen.title = "user";
            screen.cursor_visible = true;

            writer.start_again();
            f.title_changed = false;
            out.clear();
            writer.draw(f, out);
            screen.feed(out);
            EXPECT_TRUE(screen.faults.empty());
            EXPECT_EQ(screen.alternate, shown == 1);
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(screen.lines[row].find(U'#'), std::u32string::npos) << row;
            EXPECT_EQ(screen.line(shown == 0 ? 1 : 0), shown == 0 ? U"shell$" : U"editor");
            EXPECT_EQ(screen.title, "host");
            EXPECT_FALSE(screen.cursor_visible);

            if (shown == 1) {
                f = normal.frame();
                f.buffer_switched = true;
                out.clear();
                writer.draw(f, out);
                screen.feed(out);
                EXPECT_FALSE(screen.alternate);
                for (int row = 0; row < 3; ++row)
                    EXPECT_EQ(screen.lines[row].find(U'#'), std::u32string::npos) << row;
                EXPECT_EQ(screen.line(1), U"shell$");
            }
        }
    }
}

TEST(FrameWriter, ResizeRedrawsEveryCellAtTheNewSize)
{
    t_buffer small(5, 2);
    small.put(0, 0, u"ab");
    t_frame_writer writer;
    std::string out;
    writer.draw(small.frame(), out);
    t_buffer big(8, 3);
    big.put(0, 0, u"ab");
    t_frame f = big.frame();
    f.resized = true;
    out.clear();
    writer.draw(f, out);
    t_terminal_model screen(8, 3, U'#');
    screen.feed(out);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(screen.lines[row].find(U'#'), std::u32string::npos) << row;
    EXPECT_EQ(screen.line(0), U"ab");
}

TEST(FrameWriter, AttributesBecomeSgr)
{
    struct t_case
    {
        uint16_t attribute;
        std::string sgr;
    };
    const t_case cases[] = {
        {0x07, "\x1b[0m"},         // the terminal's own colours
        {0x0F, "\x1b[0;1m"},       // intensity as bold
        {0x04, "\x1b[0;31m"},      // red
        {0x0E, "\x1b[0;1;33m"},    // bright yellow
        {0x1E, "\x1b[0;1;33;44m"}, // bright yellow on blue
        {0x70, "\x1b[0;30;47m"},   // reverse of the default
        {0x87, "\x1b[0;100m"},     // bright black background
        {0xC2, "\x1b[0;32;101m"},  // green on bright red
        {0x4007, "\x1b[0;7m"},
    };
    for (const t_case& c : cases) {
        std::string out;
        append_sgr(out, c.attribute);
        EXPECT_EQ(out, c.sgr) << std::hex << c.attribute;
    }
}

TEST(FrameWriter, AttributeChangesOnlyWhereTheyChange)
{
    t_buffer buffer(20, 1);
    buffer.put(0, 0, u"red", 0x04);
    buffer.put(3, 0, u"blue", 0x01);
    buffer.put(7, 0, u"x", 0x01);
    t_frame_writer writer;
    std::string out;
    writer.draw(buffer.frame(), out);
    t_terminal_model screen(20, 1);
    screen.feed(out);
    EXPECT_EQ(screen.sgr[0][0], "0;31");
    EXPECT_EQ(screen.sgr[0][2], "0;31");
    EXPECT_EQ(screen.sgr[0][3], "0;34");
    EXPECT_EQ(screen.sgr[0][7], "0;34");
    EXPECT_EQ(screen.line(0), U"redbluex");
    std::size_t sgr_count = 0;
    for (std::size_t at = out.find("m"); at != std::string::npos; at = out.find("m", at + 1))
        ++sgr_count;
    EXPECT_EQ(sgr_count, 2u);
}

TEST(FrameWriter, CursorTitleAndBell)
{
    t_buffer buffer(10, 3);
    t_frame_writer writer;
    std::string out;
    t_frame f = buffer.frame();
    f.cursor_x = 4;
    f.cursor_y = 2;
    f.cursor_visible = false;
    f.title_changed = true;
    // UTF-8, as the frame holds it: C0, DEL and C1 (U+009C) are dropped, a
    // malformed byte shows as U+FFFD, and nothing is converted twice.
    f.title = "vi \x1b]0;evil\x07 \x7f\xc2\x9c\xc3\xa9t\xc3\xa9 \x9c\xe2\x94\x80";
    f.bells = 3;
    writer.draw(f, out);
    t_terminal_model screen(10, 3);
    screen.feed(out);
    EXPECT_TRUE(screen.faults.empty());
    EXPECT_EQ(screen.x, 4);
    EXPECT_EQ(screen.y, 2);
    EXPECT_FALSE(screen.cursor_visible);
    EXPECT_EQ(screen.title, "vi ]0;evil \xc3\xa9t\xc3\xa9 \xef\xbf\xbd\xe2\x94\x80");
    EXPECT_EQ(screen.bells, 1);

    // Unchanged: no title, no visibility, no move, no bell.
    f.title_changed = false;
    f.bells = 0;
    std::string again;
    writer.draw(f, again);
    EXPECT_EQ(again, "");
}

TEST(FrameWriter, LastColumnThenTheNextCellIsPlacedAnew)
{
    t_buffer buffer(4, 2);
    buffer.put(0, 0, u"abcd");
    buffer.put(0, 1, u"e");
    t_frame_writer writer;
    std::string out;
    writer.draw(buffer.frame(), out);
    t_terminal_model screen(4, 2);
    screen.feed(out);
    EXPECT_EQ(screen.line(0), U"abcd");
    EXPECT_EQ(screen.line(1), U"e");
    EXPECT_TRUE(screen.scrollback.empty());
}

// A wide character is drawn once, over its two cells; after it, and after a
// character with combining marks, the next cell is placed anew so that a
// terminal that judges the width otherwise cannot shift the rest of the row.
TEST(FrameWriter, WideAndCombinedCharactersAreDrawnOnceThenThePlaceIsSetAgain)
{
    t_buffer buffer(8, 2);
    buffer.put_wide(0, 0, U'\u65e5');
    buffer.put(2, 0, u"a");
    buffer.put_wide(3, 0, U'\U0001F600');
    buffer.cells[5] = {U'e', 0x07, 1, 1, {U'\u0301', 0}};
    buffer.written[5] = 1;
    buffer.put(6, 0, u"z");
    buffer.put_wide(6, 1, U'\u672c'); // ends on the last column
    t_frame_writer writer;
    std::string out;
    writer.draw(buffer.frame(), out);
    t_terminal_model screen(8, 2);
    screen.feed(out);
    EXPECT_TRUE(screen.faults.empty());
    EXPECT_EQ(screen.line(0), U"\u65e5a\U0001F600ez");
    EXPECT_EQ(screen.line(1), U"      \u672c");
    EXPECT_EQ(screen.marks_drawn, 1);
    EXPECT_NE(out.find("\xe6\x97\xa5\x1b[1;3Ha"), std::string::npos) << out;
    EXPECT_NE(out.find("\xf0\x9f\x98\x80\x1b[1;6He\xcc\x81\x1b[1;7Hz"), std::string::npos) << out;
    // Drawn once: the same frame again sends nothing but the cursor.
    std::string again;
    writer.draw(buffer.frame(), again);
    EXPECT_EQ(again.find("\xe6"), std::string::npos) << again;
    // A wide character replaced by two narrow ones: both cells drawn.
    buffer.put(0, 0, u"xy");
    std::string changed;
    writer.draw(buffer.frame(), changed);
    screen.feed(changed);
    EXPECT_EQ(screen.line(0), U"xya\U0001F600ez");
}

TEST(FrameWriter, LeaveHandsTheTerminalBackBelowTheCursor)
{
    t_buffer buffer(10, 3);
    buffer.put(0, 0, u"Connection");
    t_frame_writer writer;
    std::string out;
    t_frame f = buffer.frame();
    f.cursor_x = 9;
    f.cursor_y = 0;
    f.cursor_visible = false;
    writer.draw(f, out);
    writer.leave(out);
    t_terminal_model screen(10, 3);
    screen.feed(out);
    EXPECT_TRUE(screen.cursor_visible);
    EXPECT_EQ(screen.current_sgr, "0");
    EXPECT_EQ(screen.x, 0);
    EXPECT_EQ(screen.y, 1);
    EXPECT_EQ(screen.line(0), U"Connection");
}

TEST(FrameWriter, FullColouredScreenIsAFewKilobytes)
{
    t_buffer buffer(80, 25);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; x += 8)
            buffer.put(x, y, u"coloured", static_cast<uint16_t>(((x / 8) % 7 + 1) | ((y % 8) << 4)));
    t_frame_writer writer;
    std::string out;
    writer.draw(buffer.frame(), out);
    EXPECT_LT(out.size(), 8u * 1024);
}

} // namespace
