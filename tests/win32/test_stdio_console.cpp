// t_stdio_console drawing on Wine's real console: the character tables, the
// attribute word with reverse video, erasing, inserting, scrolling and the
// alternate screen, read back from the console's cells.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "console/stdio_console.h"
#include "tests/win32/console_support.h"

namespace {

using namespace console_support;

// SetUp only checks that a console exists; each test calls start itself, so it can pick the
// start-up attribute before the console object is made.
class StdioConsoleOnRealConsole : public ::testing::Test
{
protected:
    // Standard handles from before start, put back in TearDown after the console is destroyed;
    // TearDown restores only non-null ones, so a test that never called start leaves them alone.
    HANDLE saved_output = nullptr;
    HANDLE saved_input = nullptr;
    // Closed by TearDown; only standard output is taken over and closed by the console.
    HANDLE input = INVALID_HANDLE_VALUE;
    // Made last in start so it is built over the new standard handles, and reset first in
    // TearDown.
    std::unique_ptr<t_stdio_console> console;

    // The console's standard handles for the program under test: the shown
    // buffer cleared to attribute start_attribute, cursor at the origin.
    void start(uint16_t start_attribute = 0x07)
    {
        // CONOUT$ and CONIN$ open the console's shown output buffer and its input, whatever the
        // standard handles were redirected to.
        HANDLE output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(output, INVALID_HANDLE_VALUE);
        input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(input, INVALID_HANDLE_VALUE);
        CONSOLE_SCREEN_BUFFER_INFO info;
        ASSERT_TRUE(GetConsoleScreenBufferInfo(output, &info));
        // Every cell, width times height (80 by 25 is 2000), is blanked and given start_attribute,
        // so leftovers from earlier tests cannot appear in read-backs.
        DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        DWORD written = 0;
        FillConsoleOutputCharacterA(output, ' ', cells, COORD{0, 0}, &written);
        FillConsoleOutputAttribute(output, start_attribute, cells, COORD{0, 0}, &written);
        // Also set as the current text attribute; StartUpAttributeIsTheDefault expects a console
        // made now to take it as default_attribute.
        SetConsoleTextAttribute(output, start_attribute);
        SetConsoleCursorPosition(output, COORD{0, 0});
        saved_output = GetStdHandle(STD_OUTPUT_HANDLE);
        saved_input = GetStdHandle(STD_INPUT_HANDLE);
        // The console takes standard output over and closes it at its end.
        SetStdHandle(STD_OUTPUT_HANDLE, output);
        SetStdHandle(STD_INPUT_HANDLE, input);
        // Made only after both standard handles point at the console.
        console = std::make_unique<t_stdio_console>();
    }

    void SetUp() override { VORLIX_REQUIRE_CONSOLE(); }

    void TearDown() override
    {
        // Reset first, so it closes its output and, as AlternateScreenKeepsItsOwnCells checks,
        // shows the normal buffer before the old handles return.
        console.reset();
        if (saved_output)
            SetStdHandle(STD_OUTPUT_HANDLE, saved_output);
        if (saved_input)
            SetStdHandle(STD_INPUT_HANDLE, saved_input);
        if (input != INVALID_HANDLE_VALUE)
            CloseHandle(input);
    }

    // The buffer now shown: screen_buffers indexed by active_buffer, which select_buffer changes.
    platform::t_handle shown() const { return console->screen_buffers[console->active_buffer]; }

    void put(const std::string& bytes)
    {
        // Each byte goes through put_char as uint8_t, so bytes above 0x7F reach it as values 0x80
        // to 0xFF.
        for (char byte : bytes)
            console->put_char(static_cast<uint8_t>(byte));
    }
};

TEST_F(StdioConsoleOnRealConsole, LineDrawingTableReachesTheCells)
{
    start();
    // The graphic entries of 0x5F..0x7E (the controls among them are tested below).
    const std::string bytes = "_`afgijklmnopqrstuvwxyz{|}~";
    const std::u16string expected = u"\u0020\u2666\u2591\u00B0\u00B1\u0020\u2518\u2510\u250C\u2514\u253C"
                                    u"\u2500\u2500\u2500\u2500\u2500\u251C\u2524\u2534\u252C\u2502"
                                    u"\u2264\u2265\u03A0\u2260\u00A3\u00B7";
    console->set_charset(1);
    put(bytes);
    put("A\xE9");
    EXPECT_EQ(read_row(shown(), 0, static_cast<int>(expected.size()) + 2), expected + u"A\u00E9");
}

TEST_F(StdioConsoleOnRealConsole, NormalTableIsLatin1)
{
    start();
    // Sets 0 and 2 both undo set 1 and show every byte as the Latin-1 character of the same value,
    // so 0xE9 shows as U+00E9. Each pass rewrites from column 0.
    for (int set : {0, 2}) {
        SCOPED_TRACE(set);
        console->set_cursor({0, 0});
        console->set_charset(1);
        console->set_charset(set);
        put("qx_\xE9\xA3\xFF");
        EXPECT_EQ(read_row(shown(), 0, 6), u"qx_\u00E9\u00A3\u00FF");
    }
}

// In set 1, 0x64 returns to column 0 and 0x65 moves down one row keeping the column. So "AB",
// 0x64, "C" gives "CB", then 0x65 puts D at column 1 of row 1 and leaves the cursor at (1,1).
TEST_F(StdioConsoleOnRealConsole, LineDrawingControlsActAsControls)
{
    start();
    console->set_charset(1);
    put("AB");
    console->put_char(0x64); // CR
    put("C");
    console->put_char(0x65); // LF
    put("D");
    EXPECT_EQ(read_row(shown(), 0, 3), u"CB ");
    EXPECT_EQ(read_cell(shown(), 0, 1).unit, u'D');
    EXPECT_EQ(console->get_cursor(), (t_point{1, 1}));
}

// One row: a trace name, the calls made after reset_attributes, and the attribute word the next
// written cell must carry.
struct t_attribute_case
{
    const char* name;
    std::function<void(t_stdio_console&)> operations;
    uint16_t attribute; // of the next character written
};

TEST_F(StdioConsoleOnRealConsole, AttributeTable)
{
    start(0x07);
    // Console attributes keep the foreground in the low nibble (blue 1, green 2, red 4, bright 8)
    // and the background in the high one. Red on the 0x07 default is 0x47, and a black background
    // is 0 and leaves 0x07. Bright yellow on blue is 0x1E. Reversed, the colours swap but
    // brightness stays on the foreground: blue plus 8 over yellow gives 0x69.
    const t_attribute_case cases[] = {
        {"start-up", [](t_stdio_console&) {}, 0x07},
        {"bold", [](t_stdio_console& c) { c.set_bold(true); }, 0x0F},
        {"bold off",
         [](t_stdio_console& c) {
             c.set_bold(true);
             c.set_bold(false);
         },
         0x07},
        {"black", [](t_stdio_console& c) { c.set_foreground_black(); }, 0x00},
        {"red", [](t_stdio_console& c) { c.set_foreground_red(); }, 0x04},
        {"green", [](t_stdio_console& c) { c.set_foreground_green(); }, 0x02},
        {"yellow", [](t_stdio_console& c) { c.set_foreground_yellow(); }, 0x06},
        {"blue", [](t_stdio_console& c) { c.set_foreground_blue(); }, 0x01},
        {"magenta", [](t_stdio_console& c) { c.set_foreground_magenta(); }, 0x05},
        {"cyan", [](t_stdio_console& c) { c.set_foreground_cyan(); }, 0x03},
        {"white", [](t_stdio_console& c) { c.set_foreground_white(); }, 0x07},
        {"on black", [](t_stdio_console& c) { c.set_background_black(); }, 0x07},
        {"on red", [](t_stdio_console& c) { c.set_background_red(); }, 0x47},
        {"on green", [](t_stdio_console& c) { c.set_background_green(); }, 0x27},
        {"on yellow", [](t_stdio_console& c) { c.set_background_yellow(); }, 0x67},
        {"on blue", [](t_stdio_console& c) { c.set_background_blue(); }, 0x17},
        {"on magenta", [](t_stdio_console& c) { c.set_background_magenta(); }, 0x57},
        {"on cyan", [](t_stdio_console& c) { c.set_background_cyan(); }, 0x37},
        {"on white", [](t_stdio_console& c) { c.set_background_white(); }, 0x77},
        {"bright yellow on blue",
         [](t_stdio_console& c) {
             c.set_bold(true);
             c.set_foreground_yellow();
             c.set_background_blue();
         },
         0x1E},
        {"bright yellow on blue, reversed",
         [](t_stdio_console& c) {
             c.set_bold(true);
             c.set_foreground_yellow();
             c.set_background_blue();
             c.set_reverse(true);
         },
         0x69},
        {"reverse off again",
         [](t_stdio_console& c) {
             c.set_foreground_red();
             c.set_reverse(true);
             c.set_reverse(false);
         },
         0x04},
        {"reset while reversed",
         [](t_stdio_console& c) {
             c.set_background_green();
             c.set_reverse(true);
             c.reset_attributes();
         },
         0x07},
        {"default foreground keeps bold",
         [](t_stdio_console& c) {
             c.set_bold(true);
             c.set_foreground_red();
             c.set_default_foreground();
         },
         0x0F},
        {"default background",
         [](t_stdio_console& c) {
             c.set_foreground_cyan();
             c.set_background_red();
             c.set_default_background();
         },
         0x03},
    };
    int column = 0;
    for (const t_attribute_case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from reset_attributes and writes at its own column of row 2, so no row's
        // state leaks into the next one's cell.
        console->reset_attributes();
        row.operations(*console);
        console->set_cursor({column, 2});
        console->put_char('A');
        EXPECT_EQ(read_cell(shown(), column, 2).attribute, row.attribute);
        ++column;
    }
}

// With 0x1F at start-up, the default foreground, default background and reset_attributes all
// return to 0x1F, not 0x07.
TEST_F(StdioConsoleOnRealConsole, StartUpAttributeIsTheDefault)
{
    start(0x1F);
    EXPECT_EQ(console->default_attribute, 0x1F);
    console->set_foreground_red();
    console->set_background_green();
    console->set_default_foreground();
    console->set_default_background();
    put("a");
    console->set_background_red();
    console->reset_attributes();
    put("b");
    EXPECT_EQ(read_cell(shown(), 0, 0).attribute, 0x1F);
    EXPECT_EQ(read_cell(shown(), 1, 0).attribute, 0x1F);
}

TEST_F(StdioConsoleOnRealConsole, ErasesFillInTheEffectiveAttribute)
{
    // Erases fill with the current attribute: a blue background over 0x07 gives 0x17.
    // erase_right(3) at column 4 blanks columns 4 to 6, and erase_left at column 2 blanks columns
    // 0 to 2. erase_right(-1) at column 8 blanks to column 79 but not the next row. None of these
    // moves the cursor.
    start();
    const t_point size = console->get_size();
    ASSERT_EQ(size, (t_point{80, 25}));
    for (int y = 0; y < 3; ++y) {
        console->set_cursor({0, y});
        put("0123456789");
    }
    console->set_background_blue();
    console->set_cursor({4, 0});
    console->erase_right(3);
    console->set_cursor({2, 1});
    console->erase_left();
    console->set_cursor({8, 2});
    console->erase_right(-1);
    EXPECT_EQ(read_row(shown(), 0, 10), u"0123   789");
    EXPECT_EQ(read_row(shown(), 1, 10), u"   3456789");
    EXPECT_EQ(read_row(shown(), 2, 10), u"01234567  ");
    EXPECT_EQ(read_cell(shown(), 4, 0).attribute, 0x17);
    EXPECT_EQ(read_cell(shown(), 7, 0).attribute, 0x07);
    EXPECT_EQ(read_cell(shown(), 79, 2).attribute, 0x17);
    EXPECT_EQ(read_cell(shown(), 0, 3).attribute, 0x07);
    EXPECT_EQ(console->get_cursor(), (t_point{8, 2}));

    // From the last cell, erase_below touches only that cell; erase_screen then fills every cell
    // and moves the cursor to the origin.
    console->set_cursor({79, 24});
    console->set_background_red();
    console->erase_below();
    EXPECT_EQ(read_cell(shown(), 79, 24).attribute, 0x47);
    EXPECT_EQ(read_cell(shown(), 78, 24).attribute, 0x07);
    console->erase_screen();
    EXPECT_EQ(read_row(shown(), 0, 10), u"          ");
    EXPECT_EQ(read_cell(shown(), 0, 0).attribute, 0x47);
    EXPECT_EQ(read_cell(shown(), 79, 24).attribute, 0x47);
    EXPECT_EQ(console->get_cursor(), (t_point{0, 0}));
}

// insert_chars shifts the rest of the row right by the count from the cursor and fills the gap
// with the given character, leaving the cursor in place. A count larger than the room left blanks
// everything from the cursor on.
TEST_F(StdioConsoleOnRealConsole, InsertCharsOpensBlanksOrRepeats)
{
    start();
    put("abcdefghijklmnop");
    console->set_cursor({10, 0});
    console->insert_chars(' ', 3);
    EXPECT_EQ(read_row(shown(), 0, 19), u"abcdefghij   klmnop");
    EXPECT_EQ(console->get_cursor(), (t_point{10, 0}));
    console->insert_chars('x', 3);
    EXPECT_EQ(read_row(shown(), 0, 22), u"abcdefghijxxx   klmnop");
    EXPECT_EQ(console->get_cursor(), (t_point{10, 0}));
    // Wider than the rest of the row: everything from the cursor is blanked.
    console->set_cursor({2, 0});
    console->insert_chars(' ', 200);
    EXPECT_EQ(read_row(shown(), 0, 6), u"ab    ");
}

// A full 80 by 25 rectangle moved by -1 rows shifts every row up one; the freed bottom row is
// blank in the current attribute, cyan background 0x37.
TEST_F(StdioConsoleOnRealConsole, ScrollRectUpFromTheTopRow)
{
    start();
    for (int y = 0; y < 25; ++y) {
        console->set_cursor({0, y});
        put("row" + std::to_string(y));
    }
    console->set_background_cyan();
    console->scroll_rect({0, 0, 80, 25}, 0, -1);
    EXPECT_EQ(read_row(shown(), 0, 4), u"row1");
    EXPECT_EQ(read_row(shown(), 23, 5), u"row24");
    EXPECT_EQ(read_row(shown(), 24, 5), u"     ");
    EXPECT_EQ(read_cell(shown(), 0, 24).attribute, 0x37);
}

TEST_F(StdioConsoleOnRealConsole, AlternateScreenKeepsItsOwnCells)
{
    start();
    put("normal");
    // The alternate buffer keeps its own cells: text written while it is shown never reaches
    // buffer 0, and switching back shows the normal cells unchanged.
    console->select_buffer(1);
    ASSERT_EQ(console->get_active_buffer(), 1);
    // "CONOUT$" opens whichever buffer is shown.
    platform::t_handle active = platform::open_console_output();
    put("alt");
    EXPECT_EQ(read_row(active, 0, 3), u"alt");
    platform::close_console_handle(active);
    EXPECT_EQ(read_row(console->screen_buffers[0], 0, 6), u"normal");
    console->select_buffer(0);
    active = platform::open_console_output();
    EXPECT_EQ(read_row(active, 0, 6), u"normal");
    platform::close_console_handle(active);

    // Ending while the alternate screen is shown shows the normal one again.
    console->select_buffer(1);
    // Destroying the console while buffer 1 is shown must leave buffer 0 shown.
    console.reset();
    active = platform::open_console_output();
    EXPECT_EQ(read_row(active, 0, 6), u"normal");
    platform::close_console_handle(active);
}

// The wrap-at-end-of-line bit of the shown buffer's mode is on at start and then follows set_wrap.
TEST_F(StdioConsoleOnRealConsole, WrapFlagFollowsSetWrap)
{
    start();
    uint32_t mode = 0;
    ASSERT_TRUE(platform::get_console_mode(shown(), mode));
    EXPECT_NE(mode & platform::mode_wrap_at_eol, 0u);
    console->set_wrap(false);
    ASSERT_TRUE(platform::get_console_mode(shown(), mode));
    EXPECT_EQ(mode & platform::mode_wrap_at_eol, 0u);
    console->set_wrap(true);
    ASSERT_TRUE(platform::get_console_mode(shown(), mode));
    EXPECT_NE(mode & platform::mode_wrap_at_eol, 0u);
}

// set_title sets the console title; show_cursor changes only visibility, and the cursor size reads
// back as 20.
TEST_F(StdioConsoleOnRealConsole, TitleAndCursorShape)
{
    start();
    console->set_title("a title");
    char title[32] = {};
    GetConsoleTitleA(title, sizeof title);
    EXPECT_STREQ(title, "a title");
    console->show_cursor(false);
    CONSOLE_CURSOR_INFO cursor;
    ASSERT_TRUE(GetConsoleCursorInfo(platform::win32::as_handle(shown()), &cursor));
    EXPECT_EQ(cursor.dwSize, 20u);
    EXPECT_FALSE(cursor.bVisible);
    console->show_cursor(true);
    ASSERT_TRUE(GetConsoleCursorInfo(platform::win32::as_handle(shown()), &cursor));
    EXPECT_TRUE(cursor.bVisible);
}

} // namespace
