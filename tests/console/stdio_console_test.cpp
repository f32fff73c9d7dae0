// t_stdio_console on the emulated console: construction and destruction,
// attributes and reverse video, the character tables, the erase runs,
// insert_chars, set_wrap per shown buffer, select_buffer and the control
// handler.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "console/stdio_console.h"
#include "platform/emulated_console/emulated_console.h"
#include "terminal/terminal.h"
#include "tests/support/emulated_screen.h"

namespace {

using test_support::shown_attribute;
using test_support::shown_row;
namespace emulated = platform::emulated;

// Fixture: each test starts from a fresh emulated 80 by 25 console, and the helpers read results
// back through the platform calls or the emulated buffer, not through the console under test.
class StdioConsole : public ::testing::Test
{
protected:
    // fill_screen writes 80 * 25 characters and a blank screen counts 2000 cells, so the helpers
    // below depend on this size.
    void SetUp() override { emulated::reset(80, 25); }

    // The unsigned char loop variable makes bytes such as 0xE9 reach put_char as 233 rather than
    // as a negative char.
    static void put(t_console& console, const std::string& bytes)
    {
        for (unsigned char c : bytes)
            console.put_char(c);
    }
    // Reads the attribute the buffer itself holds, so a check sees what the console wrote to the
    // platform and not the console's own field.
    static uint16_t buffer_attribute(platform::t_handle buffer)
    {
        platform::t_screen_buffer_info info;
        EXPECT_TRUE(platform::get_screen_buffer_info(buffer, info));
        return info.attribute;
    }
    static uint32_t output_mode(platform::t_handle buffer)
    {
        uint32_t mode = 0;
        EXPECT_TRUE(platform::get_console_mode(buffer, mode));
        return mode;
    }
    // Fills the shown screen with '#' (the last cell leaves a pending wrap,
    // no scroll).
    static void fill_screen(t_console& console)
    {
        // Homing first makes the 2000 characters cover exactly the shown screen, wherever the
        // cursor was before.
        console.set_cursor({0, 0});
        for (int i = 0; i < 80 * 25; ++i)
            console.put_char('#');
    }
    // After fill_screen no cell holds a space, so this count is the number of cells an erase
    // blanked: 2000 for the whole screen.
    static int count_blank_cells()
    {
        int blanks = 0;
        const auto& shown = emulated::shown_buffer();
        for (int y = 0; y < shown.rows(); ++y) {
            for (int x = 0; x < shown.columns(); ++x)
                blanks += shown.cell(x, y).code_point == U' ';
        }
        return blanks;
    }
};

// The global console_instance points at a console only while it lives. Construction makes buffer 0
// standard output and buffer 1 a distinct new buffer. Buffer 0 is shown, wrap is on, reverse is
// off, the attribute is 0x07 and the normal table is in use.
TEST_F(StdioConsole, ConstructionSetsUpBothBuffersAndTheGlobal)
{
    EXPECT_EQ(console_instance.load(), nullptr);
    {
        t_stdio_console console;
        EXPECT_EQ(console_instance.load(), &console);
        EXPECT_EQ(console.screen_buffers[0], platform::std_output_handle());
        EXPECT_EQ(console.stdout_handle, platform::std_output_handle());
        EXPECT_NE(console.screen_buffers[1], platform::invalid_handle);
        EXPECT_NE(console.screen_buffers[1], console.screen_buffers[0]);
        EXPECT_EQ(console.active_buffer, 0);
        EXPECT_TRUE(console.wrap);
        EXPECT_FALSE(console.reverse);
        EXPECT_EQ(console.fill_char, 0);
        EXPECT_EQ(console.default_attribute, 0x07);
        EXPECT_EQ(console.current_attribute, 0x07);
        EXPECT_EQ(console.char_table, t_stdio_console::normal_table.data());
        EXPECT_EQ(console.terminal, nullptr);
        EXPECT_TRUE(emulated::shown_is_standard_output());
        EXPECT_EQ(console.get_size(), (t_point{80, 25}));
        uint32_t input_mode = 0;
        ASSERT_TRUE(platform::get_console_mode(console.stdin_handle, input_mode));
        // The mode is compared exactly, so construction must clear every other input flag, not
        // only add these two.
        EXPECT_EQ(input_mode, platform::mode_window_input | platform::mode_mouse_input);
        EXPECT_TRUE(output_mode(console.screen_buffers[0]) & platform::mode_wrap_at_eol);
    }
    EXPECT_EQ(console_instance.load(), nullptr);
}

// The attribute standard output holds when the console starts, here 0x1F, becomes the default.
// Reset and both default-colour calls return to it.
TEST_F(StdioConsole, TheStartUpAttributeIsTheDefault)
{
    platform::set_text_attribute(platform::std_output_handle(), 0x1F);
    t_stdio_console console;
    EXPECT_EQ(console.default_attribute, 0x1F);
    console.set_foreground_red();
    console.set_background_green();
    console.reset_attributes();
    EXPECT_EQ(console.current_attribute, 0x1F);
    console.set_foreground_red();
    console.set_default_foreground();
    console.set_background_green();
    console.set_default_background();
    EXPECT_EQ(console.current_attribute, 0x1F);
}

// Foreground calls replace only bits 0x07 with their code, and background calls only bits 0x70
// with code << 4. For red, code 4: 0xA5F8 becomes 0xA5FC and 0xA58F becomes 0xA5CF, with the upper
// byte and both intensity bits untouched.
TEST_F(StdioConsole, ColourOperationsSetTheirFieldsOnly)
{
    using t_op = void (*)(t_stdio_console&);
    struct t_row
    {
        t_op foreground;
        t_op background;
        uint16_t code;
    };
    const t_row table[] = {
        {[](t_stdio_console& c) { c.set_foreground_black(); },
         [](t_stdio_console& c) { c.set_background_black(); }, 0x0},
        {[](t_stdio_console& c) { c.set_foreground_red(); },
         [](t_stdio_console& c) { c.set_background_red(); }, 0x4},
        {[](t_stdio_console& c) { c.set_foreground_green(); },
         [](t_stdio_console& c) { c.set_background_green(); }, 0x2},
        {[](t_stdio_console& c) { c.set_foreground_yellow(); },
         [](t_stdio_console& c) { c.set_background_yellow(); }, 0x6},
        {[](t_stdio_console& c) { c.set_foreground_blue(); },
         [](t_stdio_console& c) { c.set_background_blue(); }, 0x1},
        {[](t_stdio_console& c) { c.set_foreground_magenta(); },
         [](t_stdio_console& c) { c.set_background_magenta(); }, 0x5},
        {[](t_stdio_console& c) { c.set_foreground_cyan(); },
         [](t_stdio_console& c) { c.set_background_cyan(); }, 0x3},
        {[](t_stdio_console& c) { c.set_foreground_white(); },
         [](t_stdio_console& c) { c.set_background_white(); }, 0x7},
    };
    t_stdio_console console;
    for (const t_row& row : table) {
        SCOPED_TRACE(row.code);
        // Other flags and both intensities stay as they are.
        console.current_attribute = 0xA5F8;
        row.foreground(console);
        EXPECT_EQ(console.current_attribute, (0xA5F8 & ~0x07) | row.code);
        console.current_attribute = 0xA58F;
        row.background(console);
        EXPECT_EQ(console.current_attribute, (0xA58F & ~0x70) | (row.code << 4));
        EXPECT_EQ(buffer_attribute(console.screen_buffers[0]), console.current_attribute);
    }
}

// Blue background 0x10, yellow 0x06 and bold 0x08 give 0x1E. Reverse swaps the two three-bit
// colour fields but not the intensity bits: 0x60 | 0x08 | 0x01 = 0x69. The stored attribute stays
// 0x1E.
TEST_F(StdioConsole, ReverseVideoSwapsColoursNotIntensities)
{
    t_stdio_console console;
    console.set_background_blue();
    console.set_foreground_yellow();
    console.set_bold(true);
    EXPECT_EQ(console.current_attribute, 0x1E);
    console.set_reverse(true);
    EXPECT_EQ(console.effective_attribute(), 0x69);
    EXPECT_EQ(buffer_attribute(console.screen_buffers[0]), 0x69);
    EXPECT_EQ(console.current_attribute, 0x1E);
    // The colour operations keep addressing the logical colours.
    console.set_foreground_red();
    // Red replaces the logical foreground, which after the swap is the background: 0x40 | 0x08 |
    // 0x01 = 0x49.
    EXPECT_EQ(console.effective_attribute(), 0x49);
    console.current_attribute = 0xAB9D;
    // Low byte 0x9D is background 1 with 0x80 and foreground 5 with 0x08. Swapped, that gives 0x80
    // | 0x50 | 0x08 | 0x01 = 0xD9, and the upper byte passes through.
    EXPECT_EQ(console.effective_attribute(), 0xABD9);
    // reset gives the default unswapped, reverse off.
    console.reset_attributes();
    EXPECT_FALSE(console.reverse);
    EXPECT_EQ(buffer_attribute(console.screen_buffers[0]), 0x07);
    // Text takes the effective attribute.
    console.set_reverse(true);
    put(console, "R");
    EXPECT_EQ(shown_attribute(0, 0), 0x70);
}

// The default calls restore only the colour field. Green plus bold is 0x0A, and default foreground
// makes it 0x0F. Red background with 0x80 is 0xCF, and default background makes it 0x8F. Clearing
// bold then leaves 0x87.
TEST_F(StdioConsole, BoldAndDefaults)
{
    t_stdio_console console;
    console.set_foreground_green();
    console.set_bold(true);
    console.set_default_foreground();
    EXPECT_EQ(console.current_attribute, 0x0F);
    console.set_background_red();
    console.current_attribute |= 0x80;
    console.set_default_background();
    EXPECT_EQ(console.current_attribute, 0x8F);
    console.set_bold(false);
    EXPECT_EQ(console.current_attribute, 0x87);
}

// Set 1 sends the following bytes through the line-drawing table, so q and x become box-drawing
// characters while A and 0xE9 pass unchanged. After set 2, q comes out plain, and set 0 returns to
// the normal table.
TEST_F(StdioConsole, CharacterTables)
{
    t_stdio_console console;
    put(console, "q\xe9");
    console.set_charset(1);
    put(console, "qA\xe9"
                 "x");
    console.set_charset(2);
    put(console, "q");
    console.set_charset(1);
    console.set_charset(0);
    put(console, "q");
    EXPECT_EQ(shown_row(0), "q\u00e9\u2500A\u00e9\u2502qq");

    // The normal table is the identity, the line-drawing one differs only at
    // 0x5F..0x7E.
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(t_stdio_console::normal_table[static_cast<std::size_t>(b)], b);
        if (b < 0x5F || b > 0x7E) {
            EXPECT_EQ(t_stdio_console::line_drawing_table[static_cast<std::size_t>(b)], b);
        }
    }
    EXPECT_EQ(t_stdio_console::line_drawing_table[0x62], 0x09);
    EXPECT_EQ(t_stdio_console::line_drawing_table[0x63], 0x0C);
    EXPECT_EQ(t_stdio_console::line_drawing_table[0x64], 0x0D);
    EXPECT_EQ(t_stdio_console::line_drawing_table[0x65], 0x0A);
    EXPECT_EQ(t_stdio_console::line_drawing_table[0x68], 0x0A);
    for (int b = 0x6F; b <= 0x73; ++b)
        EXPECT_EQ(t_stdio_console::line_drawing_table[static_cast<std::size_t>(b)], 0x2500);
}

// erase_below blanks from the cursor cell through the last cell and leaves the cursor where it
// was: from the origin all 2000 cells, from (79, 24) just one. The expected rows omit trailing
// blanks.
TEST_F(StdioConsole, EraseBelowRunsFromTheCursorToTheEnd)
{
    t_stdio_console console;
    fill_screen(console);
    console.set_cursor({0, 0});
    console.erase_below();
    EXPECT_EQ(count_blank_cells(), 2000);
    EXPECT_EQ(console.get_cursor(), (t_point{0, 0}));

    fill_screen(console);
    console.set_cursor({79, 24});
    console.erase_below();
    EXPECT_EQ(count_blank_cells(), 1);
    EXPECT_EQ(console.get_cursor(), (t_point{79, 24}));

    fill_screen(console);
    console.set_cursor({5, 23});
    console.set_background_blue();
    console.erase_below();
    EXPECT_EQ(shown_row(23), "#####");
    EXPECT_EQ(shown_row(24), "");
    // Blanked cells take the current attribute, a blue background over 0x07, while the five cells
    // before the cursor keep 0x07.
    EXPECT_EQ(shown_attribute(5, 23), 0x17);
    EXPECT_EQ(shown_attribute(4, 23), 0x07);
    EXPECT_EQ(console.get_cursor(), (t_point{5, 23}));
}

TEST_F(StdioConsole, EraseScreenHomesTheCursor)
{
    t_stdio_console console;
    fill_screen(console);
    console.set_cursor({40, 12});
    console.erase_screen();
    EXPECT_EQ(count_blank_cells(), 2000);
    EXPECT_EQ(console.get_cursor(), (t_point{0, 0}));
}

// At column x, erase_right(-1) blanks to the row's end, a positive count blanks that many cells,
// and zero or another negative count blanks nothing. erase_left blanks column 0 through the
// cursor, which is 11 cells at x 10. erase_line blanks the whole row. Neighbouring rows and the
// cursor stay.
TEST_F(StdioConsole, EraseInTheRow)
{
    struct t_row
    {
        const char* name;
        int x;
        void (*erase)(t_stdio_console&);
        std::string row;
    };
    const std::string full(80, '#');
    const std::vector<t_row> table = {
        {"right -1 at the last column", 79, [](t_stdio_console& c) { c.erase_right(-1); },
         full.substr(0, 79)},
        {"right -1 mid-row", 10, [](t_stdio_console& c) { c.erase_right(-1); }, full.substr(0, 10)},
        {"right 3", 10, [](t_stdio_console& c) { c.erase_right(3); },
         full.substr(0, 10) + "   " + full.substr(13)},
        {"right 0", 10, [](t_stdio_console& c) { c.erase_right(0); }, full},
        {"right -7", 10, [](t_stdio_console& c) { c.erase_right(-7); }, full},
        {"left at column 0", 0, [](t_stdio_console& c) { c.erase_left(); }, " " + full.substr(1)},
        {"left mid-row", 10, [](t_stdio_console& c) { c.erase_left(); },
         std::string(11, ' ') + full.substr(11)},
        {"line", 10, [](t_stdio_console& c) { c.erase_line(); }, ""},
    };
    for (const t_row& row : table) {
        SCOPED_TRACE(row.name);
        emulated::reset(80, 25);
        t_stdio_console console;
        fill_screen(console);
        console.set_cursor({row.x, 3});
        // Reverse goes on after the fill, so '#' cells keep 0x07 and only erased cells carry the
        // reversed default 0x70.
        console.set_reverse(true);
        row.erase(console);
        EXPECT_EQ(shown_row(3), row.row);
        EXPECT_EQ(shown_row(2), full);
        EXPECT_EQ(shown_row(4), full);
        EXPECT_EQ(console.get_cursor(), (t_point{row.x, 3}));
        for (int x = 0; x < 80; ++x) {
            const auto& cell = emulated::shown_buffer().cell(x, 3);
            EXPECT_EQ(cell.attribute, cell.code_point == U' ' ? 0x70 : 0x07) << x;
        }
    }
}

// A positive count is not stopped by the row's end: 5 cells from (78, 3) blank columns 78 and 79
// of row 3 and columns 0 to 2 of row 4.
TEST_F(StdioConsole, EraseRightRunsOnIntoTheNextRows)
{
    t_stdio_console console;
    fill_screen(console);
    console.set_cursor({78, 3});
    console.erase_right(5);
    EXPECT_EQ(shown_row(3), std::string(78, '#'));
    EXPECT_EQ(shown_row(4), "   " + std::string(77, '#'));
}

// insert_chars puts count copies at the cursor and shifts the rest of the row right, in the
// current attribute. The red background gives 0x47 at columns 10 to 12, while the shifted 'a' at
// 13 keeps 0x07. The cursor stays.
TEST_F(StdioConsole, InsertChars)
{
    t_stdio_console console;
    put(console, "0123456789abcdefghij");
    console.set_cursor({10, 0});
    console.set_background_red();
    console.insert_chars(' ', 3);
    EXPECT_EQ(shown_row(0), "0123456789   abcdefghij");
    EXPECT_EQ(shown_attribute(10, 0), 0x47);
    EXPECT_EQ(shown_attribute(12, 0), 0x47);
    EXPECT_EQ(shown_attribute(13, 0), 0x07);
    EXPECT_EQ(console.get_cursor(), (t_point{10, 0}));

    console.insert_chars('x', 3);
    EXPECT_EQ(shown_row(0), "0123456789xxx   abcdefghij");
    EXPECT_EQ(console.get_cursor(), (t_point{10, 0}));

    // What passes the right edge is lost.
    console.set_cursor({76, 0});
    put(console, "WXYZ");
    console.set_cursor({77, 0});
    console.insert_chars(' ', 1);
    EXPECT_EQ(shown_row(0).substr(76), "W XY");
    EXPECT_EQ(shown_row(1), "");
}

// The area reads as left, top, width, height: columns 2 to 5 of rows 1 to 3. Moving it up one
// gives rows 1 and 2 the cells below them there and blanks row 3's part in a cyan background,
// 0x37. Cells outside the area stay.
TEST_F(StdioConsole, ScrollRectChangesOnlyTheArea)
{
    t_stdio_console console;
    for (int y = 0; y < 5; ++y) {
        console.set_cursor({0, y});
        put(console, std::string(10, static_cast<char>('a' + y)));
    }
    console.set_background_cyan();
    console.scroll_rect({2, 1, 4, 3}, 0, -1);
    EXPECT_EQ(shown_row(0), "aaaaaaaaaa");
    EXPECT_EQ(shown_row(1), "bbccccbbbb");
    EXPECT_EQ(shown_row(2), "ccddddcccc");
    EXPECT_EQ(shown_row(3), "dd    dddd");
    EXPECT_EQ(shown_row(4), "eeeeeeeeee");
    EXPECT_EQ(shown_attribute(2, 3), 0x37);
    EXPECT_EQ(shown_attribute(2, 2), 0x07);
    // Empty areas move nothing.
    console.scroll_rect({0, 0, 0, 5}, 0, -1);
    console.scroll_rect({0, 0, 10, -2}, 0, 1);
    EXPECT_EQ(shown_row(0), "aaaaaaaaaa");
    EXPECT_EQ(shown_row(4), "eeeeeeeeee");
}

// set_cursor cuts values to 16 bits, so 65543 becomes 7 and 196610 becomes 2, and it refuses
// columns such as -1 and 80, keeping the old position. move_cursor clamps to the screen instead,
// INT_MAX and INT_MIN included.
TEST_F(StdioConsole, CursorPositions)
{
    t_stdio_console console;
    console.set_cursor({10, 5});
    console.set_cursor({-1, 3});
    EXPECT_EQ(console.get_cursor(), (t_point{10, 5}));
    console.set_cursor({80, 3});
    EXPECT_EQ(console.get_cursor(), (t_point{10, 5}));
    // Truncated to 16 bits.
    console.set_cursor({65536 + 7, 65536 * 3 + 2});
    EXPECT_EQ(console.get_cursor(), (t_point{7, 2}));

    console.move_cursor(-5, 0);
    EXPECT_EQ(console.get_cursor(), (t_point{2, 2}));
    console.move_cursor(-5, 0);
    EXPECT_EQ(console.get_cursor(), (t_point{0, 2}));
    console.move_cursor(0, 100);
    EXPECT_EQ(console.get_cursor(), (t_point{0, 24}));
    console.move_cursor(INT_MAX, INT_MIN);
    EXPECT_EQ(console.get_cursor(), (t_point{79, 0}));
    console.move_cursor(INT_MIN, INT_MAX);
    EXPECT_EQ(console.get_cursor(), (t_point{0, 24}));
}

// Hiding writes a cursor size of 20, not the 50 set before.
TEST_F(StdioConsole, ShowCursor)
{
    t_stdio_console console;
    platform::set_cursor_info(console.screen_buffers[0], {50, true});
    console.show_cursor(false);
    EXPECT_FALSE(emulated::shown_buffer().cursor_info.visible);
    EXPECT_EQ(emulated::shown_buffer().cursor_info.size, 20u);
    console.show_cursor(true);
    EXPECT_TRUE(emulated::shown_buffer().cursor_info.visible);
}

// Selecting 1 shows the second buffer and applies the current attribute to it, a green background,
// 0x27. Each buffer keeps its own text and cursor across later switches.
TEST_F(StdioConsole, SelectBuffer)
{
    auto console = std::make_unique<t_stdio_console>();
    put(*console, "normal");
    console->set_background_green();
    console->select_buffer(1);
    EXPECT_EQ(console->get_active_buffer(), 1);
    EXPECT_FALSE(emulated::shown_is_standard_output());
    // The attribute is applied to the newly shown buffer.
    EXPECT_EQ(buffer_attribute(console->screen_buffers[1]), 0x27);
    EXPECT_EQ(shown_row(0), "");
    put(*console, "alt");
    EXPECT_EQ(console->get_cursor(), (t_point{3, 0}));

    // The index shown, or one above 1, changes nothing.
    console->select_buffer(1);
    console->select_buffer(2);
    EXPECT_EQ(console->get_active_buffer(), 1);
    EXPECT_EQ(shown_row(0), "alt");

    console->select_buffer(0);
    EXPECT_EQ(shown_row(0), "normal");
    EXPECT_EQ(console->get_cursor(), (t_point{6, 0}));
    console->select_buffer(1);
    EXPECT_EQ(shown_row(0), "alt");
    EXPECT_EQ(console->get_cursor(), (t_point{3, 0}));

    // Going away with the alternate screen shown brings the normal one back,
    // with the last attribute set.
    console->set_foreground_red();
    // Destroying the console with buffer 1 shown brings standard output back. It keeps the last
    // attribute: green background 0x20 with red 0x04, which is 0x24.
    console.reset();
    EXPECT_TRUE(emulated::shown_is_standard_output());
    EXPECT_EQ(shown_row(0), "normal");
    EXPECT_EQ(buffer_attribute(platform::std_output_handle()), 0x24);
}

// set_wrap writes the wrap flag only to the shown buffer, so buffer 0 still wraps.
TEST_F(StdioConsole, SetWrapChangesTheShownBufferOnly)
{
    t_stdio_console console;
    console.select_buffer(1);
    console.set_wrap(false);
    EXPECT_FALSE(console.wrap);
    EXPECT_FALSE(output_mode(console.screen_buffers[1]) & platform::mode_wrap_at_eol);
    EXPECT_TRUE(output_mode(console.screen_buffers[0]) & platform::mode_wrap_at_eol);

    // With the flag already off, the call leaves the mode alone.
    console.select_buffer(0);
    // The field is already false, so buffer 0's mode is not written and the 81st character still
    // wraps to row 1.
    console.set_wrap(false);
    EXPECT_TRUE(output_mode(console.screen_buffers[0]) & platform::mode_wrap_at_eol);
    put(console, std::string(81, 'w'));
    EXPECT_EQ(shown_row(1), "w");

    console.set_wrap(true);
    // Turning wrap on and then off writes the mode. The 81st character then overwrites column 79,
    // nothing reaches row 6, and processed output stays set.
    console.set_wrap(false);
    EXPECT_FALSE(output_mode(console.screen_buffers[0]) & platform::mode_wrap_at_eol);
    console.set_cursor({0, 5});
    put(console, std::string(81, 'n'));
    EXPECT_EQ(shown_row(5), std::string(80, 'n'));
    EXPECT_EQ(shown_row(6), "");
    EXPECT_TRUE(output_mode(console.screen_buffers[0]) & platform::mode_processed_output);
}

// repeat_fill writes fill_char, zero from construction, count times and moves the cursor with it.
// A negative count does nothing, so the cursor ends at column 3.
TEST_F(StdioConsole, RepeatFillWritesTheFillCharacter)
{
    t_stdio_console console;
    console.repeat_fill(3);
    console.repeat_fill(-2);
    EXPECT_EQ(console.get_cursor(), (t_point{3, 0}));
    EXPECT_EQ(emulated::shown_buffer().cell(0, 0).code_point, U'\0');
}

// flush presents exactly one frame, which carries the title. The sink is removed afterwards so
// later tests present to none.
TEST_F(StdioConsole, TitleAndFlush)
{
    t_stdio_console console;
    platform::emulated::set_frame_sink(test_support::capture_frame);
    test_support::captured_frame() = {};
    console.set_title("host: ~");
    EXPECT_EQ(emulated::title(), "host: ~");
    console.flush();
    EXPECT_EQ(test_support::captured_frame().presents, 1);
    EXPECT_EQ(test_support::captured_frame().frame.title, "host: ~");
    platform::emulated::set_frame_sink(nullptr);
}

// request_stop signals the console's stop_event, which wait_any reports as index 0, and leaves the
// terminal's flag false.
TEST_F(StdioConsole, RequestStopSignalsItsOwnEventOnly)
{
    t_stdio_console console;
    t_terminal terminal(&console);
    console.request_stop();
    EXPECT_FALSE(terminal.stop_requested);
    platform::t_handle handles[] = {console.stop_event};
    EXPECT_EQ(platform::wait_any(handles, 1), 0);
}

// With no console alive the handler returns false. With a terminal, a Ctrl+C event queues the
// single byte 0x03, and event values 1 and 2 return false.
TEST_F(StdioConsole, ControlHandler)
{
    EXPECT_FALSE(ctrl_handler(platform::ctrl_c_event));
    t_stdio_console console;
    EXPECT_TRUE(ctrl_handler(platform::ctrl_c_event)); // no terminal: handled, nothing queued
    {
        t_terminal terminal(&console);
        EXPECT_TRUE(ctrl_handler(platform::ctrl_c_event));
        EXPECT_FALSE(ctrl_handler(1));
        EXPECT_FALSE(ctrl_handler(2));
        uint8_t bytes[8] = {};
        EXPECT_EQ(terminal.read_input(bytes, 8), 1);
        EXPECT_EQ(bytes[0], 0x03);
    }
}

// With nothing pending, poll_input still returns true and nothing is queued.
TEST_F(StdioConsole, PollInputWithNothingPending)
{
    t_stdio_console console;
    t_stdio_terminal terminal(&console);
    EXPECT_TRUE(console.poll_input());
    uint8_t bytes[8] = {};
    EXPECT_EQ(terminal.read_input(bytes, 8), 0);
}

} // namespace
