// Control sequences: the dispatcher's readings and the cursor, erase, scroll
// and repeat handlers, as the console calls they produce.
#include "tests/support/terminal_table.h"

// Setup texts: the cursor at column 10, row 3 (0-based) and a region of rows
// 5..14 with the cursor at a given row.
#define AT_10_3 "\x1b[4;11H"
#define REGION  "\x1b[6;15r"

TEST(TerminalCsi, CursorMovement)
{
    check_table({
        {"", "\x1b[A", "move_cursor(0,-1)"},
        {"", "\x1b[0A", "move_cursor(0,0)"},
        {"", "\x1b[5A", "move_cursor(0,-5)"},
        {"", "\x1b[3B", "move_cursor(0,3)"},
        {"", "\x1b[B", "move_cursor(0,1)"},
        {"", "\x1b[C", "move_cursor(1,0)"},
        {"", "\x1b[12C", "move_cursor(12,0)"},
        {"", "\x1b[D", "move_cursor(-1,0)"},
        {"", "\x1b[0D", "move_cursor(0,0)"},
        // A reads the leading number, D the whole number.
        {"", "\x1b[2;3A", "move_cursor(0,-2)"},
        {"", "\x1b[2;3D", "move_cursor(-1,0)"},
        {"", "\x1b[?2A", "move_cursor(0,-1)"},
        {"", "\x1b[?2D", "move_cursor(-1,0)"},
        // Octal for the "%i" readings only.
        {"", "\x1b[010A", "move_cursor(0,-8)"},
        {"", "\x1b[010D", "move_cursor(-10,0)"},
        {"", "\x1b[08B", "move_cursor(0,0)"},
    });
}

TEST(TerminalCsi, CursorPosition)
{
    check_table({
        {AT_10_3, "\x1b[H", "set_cursor(0,0)"},
        {AT_10_3, "\x1b[1;1H", "set_cursor(0,0)"},
        {"", "\x1b[5H", "set_cursor(0,4)"},
        {"", "\x1b[5;H", "set_cursor(0,4)"},
        {"", "\x1b[5;7H", "set_cursor(6,4)"},
        // An empty row stops the reading: both defaults.
        {"", "\x1b[;5H", "set_cursor(0,0)"},
        // Clamped to the screen from above, not from below.
        {"", "\x1b[99;999H", "set_cursor(79,24)"},
        {"", "\x1b[0;0H", "set_cursor(-1,-1)"},
        {"", "\x1b[012;010H", "set_cursor(7,9)"},
        {"", "\x1b[?5;5H", "set_cursor(0,0)"},
    });
}

TEST(TerminalCsi, ColumnAndLine)
{
    // Cursor at (5, 7).
    check_table({
        {"\x1b[8;6H", "\x1b[10G", "set_cursor(9,7)"},
        {"\x1b[8;6H", "\x1b[10`", "set_cursor(9,7)"},
        {"\x1b[8;6H", "\x1b[G", "set_cursor(0,7)"},
        {"\x1b[8;6H", "\x1b[0G", "set_cursor(-1,7)"},
        {"\x1b[8;6H", "\x1b[200G", "set_cursor(199,7)"},
        {"\x1b[8;6H", "\x1b[2;3G", "set_cursor(0,7)"},
        {"\x1b[8;6H", "\x1b[010G", "set_cursor(9,7)"},
        {"\x1b[8;6H", "\x1b[4294967297G", "set_cursor(0,7)"},
        {"\x1b[8;6H", "\x1b[3d", "set_cursor(5,2)"},
        {"\x1b[8;6H", "\x1b[d", "set_cursor(5,0)"},
        {"\x1b[8;6H", "\x1b[0d", "set_cursor(5,-1)"},
        {"\x1b[8;6H", "\x1b[4294967296d", "set_cursor(5,-1)"},
        {"\x1b[8;6H", "\x1b[99d", "set_cursor(5,98)"},
    });
}

TEST(TerminalCsi, Erase)
{
    check_table({
        {"", "\x1b[J", "erase_below"},
        {"", "\x1b[0J", "erase_below"},
        {"", "\x1b[1J", ""},
        {"", "\x1b[2J", "erase_screen"},
        {"", "\x1b[02J", "erase_screen"},
        {"", "\x1b[2;1J", "erase_screen"},
        {"", "\x1b[3J", ""},
        // The marker stops the reading: the default 0 applies.
        {"", "\x1b[?5J", "erase_below"},
        {"", "\x1b[K", "erase_right(-1)"},
        {"", "\x1b[0K", "erase_right(-1)"},
        {"", "\x1b[1K", "erase_left"},
        {"", "\x1b[2K", "erase_line"},
        {"", "\x1b[3K", ""},
        {"", "\x1b[?1K", "erase_right(-1)"},
    });
}

TEST(TerminalCsi, Characters)
{
    check_table({
        {"", "\x1b[@", "insert_chars(' ',1)"},
        {"", "\x1b[5@", "insert_chars(' ',5)"},
        {"", "\x1b[0@", "insert_chars(' ',0)"},
        {"", "\x1b[1;2@", "insert_chars(' ',1)"},
        {AT_10_3, "\x1b[P", "scroll_rect({10,3,70,1},-1,0)"},
        {AT_10_3, "\x1b[2P", "scroll_rect({10,3,70,1},-2,0)"},
        {"\x1b[4;80H", "\x1b[2P", "scroll_rect({79,3,1,1},-2,0)"},
        // X writes spaces through the printable path and goes back.
        {AT_10_3, "\x1b[X", "' '; set_cursor(10,3)"},
        {AT_10_3, "\x1b[3X", "'   '; set_cursor(10,3)"},
        {AT_10_3, "\x1b[0X", "set_cursor(10,3)"},
        {AT_10_3, "\x1b[3X\x1b[2b", "'   '; set_cursor(10,3); '  '"},
    });
}

TEST(TerminalCsi, Repeat)
{
    check_table({
        // last_char starts as 0.
        {"", "\x1b[2b", "'\\x00\\x00'"},
        {"", "A\x1b[3b", "'AAAA'"},
        {"", "A\x1b[b", "'A'"},
        {"", "A\x1b[0b", "'A'"},
        {"", "A\x1b[2;5b", "'AAA'"},
        {"", "A\x1b[010b", "'AAAAAAAAA'"},
        // A control is not a printed byte.
        {"", "A\r\x1b[2b", "'A'; move_cursor(-1,0); 'AA'"},
        // Neither are the bytes that start sequences.
        {"", "A\x1b[m\x1b[b\x1b[2b", "'A'; reset_attributes; 'AA'"},
    });
}

TEST(TerminalCsi, Lines)
{
    check_table({
        {REGION "\x1b[11;1H", "\x1b[L", "scroll_rect({0,10,80,5},0,1)"},
        {REGION "\x1b[11;1H", "\x1b[3L", "scroll_rect({0,10,80,5},0,3)"},
        // L does not test the region.
        {REGION "\x1b[4;1H", "\x1b[L", "scroll_rect({0,3,80,12},0,1)"},
        {REGION "\x1b[21;1H", "\x1b[L", "scroll_rect({0,20,80,-5},0,1)"},
        // M acts only inside it.
        {REGION "\x1b[11;1H", "\x1b[2M", "scroll_rect({0,10,80,5},0,-2)"},
        {REGION "\x1b[15;1H", "\x1b[M", "scroll_rect({0,14,80,1},0,-1)"},
        {REGION "\x1b[6;1H", "\x1b[M", "scroll_rect({0,5,80,10},0,-1)"},
        {REGION "\x1b[4;1H", "\x1b[M", ""},
        {REGION "\x1b[16;1H", "\x1b[M", ""},
        {"", "\x1b[M", "scroll_rect({0,0,80,25},0,-1)"},
        {"\x1b[25;1H", "\x1b[2L", "scroll_rect({0,24,80,1},0,2)"},
        {"", "\x1b[2;3M", "scroll_rect({0,0,80,25},0,-1)"},
    });
}

TEST(TerminalCsi, UnsupportedFinalsDoNothing)
{
    check_table({
        {"", "\x1b[5E\x1b[F\x1b[I\x1b[S\x1b[T\x1b[Z\x1b[a\x1b[e\x1b[g\x1b[q\x1b[t\x1b[f", ""},
        {"", "\x1b[c\x1b[>c\x1b[6n\x1b[x\x1b[~\x1b[N\x1b[O\x1b[_", ""},
        {"", "\x1b[s\x1b[?1s\x1b[?s\x1b[1;2s", ""},
    });
}

TEST(TerminalCsi, ScrollRegion)
{
    struct t_row
    {
        const char* input;
        t_rect expected;
    };
    const t_row rows[] = {
        {"\x1b[5;14r", {0, 4, 80, 10}},
        {"\x1b[5r", {0, 4, 80, 21}},
        {"\x1b[;10r", {0, 0, 80, 25}},
        {"\x1b[5;14r\x1b[r", {0, 4, 80, 10}},
        {"\x1b[5;14r\x1b[?5;10r", {0, 4, 80, 10}},
        {"\x1b[?r", {0, 0, 0, 0}},
        // Stored without any test.
        {"\x1b[20;5r", {0, 19, 80, -14}},
        {"\x1b[0;99r", {0, -1, 80, 100}},
        {"\x1b[1;25r", {0, 0, 80, 25}},
        {"\x1b[010;012r", {0, 7, 80, 3}},
    };
    for (const t_row& row : rows) {
        t_recording_console console;
        t_terminal terminal(&console);
        console.clear_log();
        feed(terminal, row.input);
        EXPECT_EQ(terminal.scroll_region, row.expected) << escaped(row.input);
        // The cursor is not moved.
        EXPECT_EQ(console.log_text(), "") << escaped(row.input);
    }
}

TEST(TerminalCsi, ScrollRegionKeepsTheWidthOfItsTime)
{
    t_recording_console console;
    t_terminal terminal(&console);
    EXPECT_EQ(terminal.effective_region(), (t_rect{0, 0, 80, 25}));
    console.size = {100, 40};
    EXPECT_EQ(terminal.effective_region(), (t_rect{0, 0, 100, 40}));
    feed(terminal, "\x1b[2;30r");
    console.size = {60, 20};
    EXPECT_EQ(terminal.effective_region(), (t_rect{0, 1, 100, 29}));
}

// A repeat count from the host is cut to a screen's worth of the same cycle.
TEST(TerminalCsi, HugeRepeatCountsAreBounded)
{
    for (const char* input : {"A\x1b[2147483647b", "\x1b[2147483647X", "A\x1b[99999b"}) {
        t_recording_console console;
        t_terminal terminal(&console);
        console.clear_log();
        feed(terminal, input);
        std::string text = console.calls.at(0);
        std::size_t writes = text.size() - 2; // the quotes
        if (input[0] == 'A')
            --writes;
        std::size_t asked = std::string(input).find("99999") != std::string::npos ? 99999 : 2147483647;
        EXPECT_LT(writes, 10000u) << escaped(input);
        EXPECT_EQ(writes % 80, asked % 80) << escaped(input);
    }
    // Smaller counts are kept exactly.
    t_recording_console console;
    t_terminal terminal(&console);
    console.clear_log();
    feed(terminal, "A\x1b[4000b");
    EXPECT_EQ(console.calls.at(0).size(), 4001u + 2);
}
