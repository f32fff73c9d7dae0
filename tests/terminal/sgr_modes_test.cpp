// Graphic rendition and the set/reset modes, as console calls.
#include "tests/support/terminal_table.h"

// Each code from 0 through 119 is sent alone as ESC [ code m. Any code missing from the table,
// such as 4 or 90, must produce no call at all, so its expected text stays empty.
TEST(TerminalSgr, EachCode)
{
    struct t_row
    {
        int code;
        const char* expected;
    };
    // The codes here are unique, so the search below finds at most one row for each code.
    const t_row rows[] = {
        {0, "reset_attributes"},      {1, "set_bold(true)"},          {7, "set_reverse(true)"},
        {22, "set_bold(false)"},      {27, "set_reverse(false)"},     {30, "set_foreground_black"},
        {31, "set_foreground_red"},   {32, "set_foreground_green"},   {33, "set_foreground_yellow"},
        {34, "set_foreground_blue"},  {35, "set_foreground_magenta"}, {36, "set_foreground_cyan"},
        {37, "set_foreground_white"}, {39, "set_default_foreground"}, {40, "set_background_black"},
        {41, "set_background_red"},   {42, "set_background_green"},   {43, "set_background_yellow"},
        {44, "set_background_blue"},  {45, "set_background_magenta"}, {46, "set_background_cyan"},
        {47, "set_background_white"}, {49, "set_default_background"},
    };
    for (int code = 0; code < 120; ++code) {
        std::string expected;
        for (const t_row& row : rows)
            if (row.code == code)
                expected = row.expected;
        // Streaming the code into the failure message names which of the 120 sequences went wrong.
        EXPECT_EQ(run_case({"", "\x1b[" + std::to_string(code) + "m", ""}), expected) << "code " << code;
    }
}

TEST(TerminalSgr, Lists)
{
    // Each row's last field lists the expected console calls joined by "; ", with printed
    // characters in quotes.
    check_table({
        {"", "\x1b[m", "reset_attributes"},
        {"", "\x1b[0m", "reset_attributes"},
        // The trailing empty piece counts as 0.
        {"", "\x1b[1;m", "set_bold(true); reset_attributes"},
        {"", "\x1b[;1m", "reset_attributes; set_bold(true)"},
        {"", "\x1b[1;31;44m", "set_bold(true); set_foreground_red; set_background_blue"},
        // Extended colours are not units: 38 and 5 are ignored, 1 is bold.
        {"", "\x1b[38;5;1m", "set_bold(true)"},
        {"", "\x1b[48;2;1;2;3m", "set_bold(true)"},
        {"", "\x1b[4m\x1b[5m\x1b[24m\x1b[90m\x1b[107m", ""},
        // The marker is passed over.
        {"", "\x1b[?7m", "set_reverse(true)"},
        {"", "\x1b[>1;7m", "set_bold(true); set_reverse(true)"},
        // Decimal, not octal.
        {"", "\x1b[031m", "set_foreground_red"},
        {"", "\x1b[1mA\x1b[0mB", "set_bold(true); 'A'; reset_attributes; 'B'"},
    });
}

TEST(TerminalModes, SetAndReset)
{
    // Private modes ?25, ?7, ?47 and ?1049 map to calls. The other private modes tried, such as
    // 1047, 1000 and 2004, must do nothing.
    check_table({
        {"", "\x1b[?25l", "show_cursor(false)"},
        {"", "\x1b[?25h", "show_cursor(true)"},
        {"", "\x1b[?7l", "set_wrap(false)"},
        {"", "\x1b[?7h", "set_wrap(true)"},
        {"", "\x1b[?47h", "select_buffer(1)"},
        {"", "\x1b[?47l", "select_buffer(0)"},
        // 1049 is 47: no cursor save or restore, no erasing.
        {"", "\x1b[?1049h", "select_buffer(1)"},
        {"", "\x1b[?1049l", "select_buffer(0)"},
        {"", "\x1b[?1047h\x1b[?1048h\x1b[?1000h\x1b[?2004h\x1b[?12l", ""},
        // Only the last mode of a list counts.
        {"", "\x1b[?1;7l", "set_wrap(false)"},
        {"", "\x1b[?1;25h", "show_cursor(true)"},
        {"", "\x1b[?25;0h", ""},
        {"", "\x1b[?7;h", ""},
        {"", "\x1b[?0025l", "show_cursor(false)"},
        // No '?', or nothing after it: no effect.
        {"", "\x1b[?h\x1b[h\x1b[4h\x1b[20h\x1b[25l\x1b[>25l", ""},
    });
}

TEST(TerminalModes, CursorKeyModeSwitchesTheKeyTable)
{
    t_recording_console console;
    t_terminal terminal(&console);
    // The queue is cleared first, so each check sees only the bytes that one up-arrow press
    // produces.
    auto up = [&] {
        terminal.output_queue.clear();
        terminal.translate_key(platform::vk::up, 0, 1);
        return std::string(terminal.output_queue.begin(), terminal.output_queue.end());
    };
    EXPECT_EQ(up(), "\x1b[A");
    feed(terminal, "\x1b[?1h");
    // After ?1h the up arrow sends ESC O A instead of ESC [ A. Setting ?1h a second time leaves it
    // that way.
    EXPECT_EQ(up(), "\x1bOA");
    feed(terminal, "\x1b[?1h");
    EXPECT_EQ(up(), "\x1bOA");
    feed(terminal, "\x1b[?1l");
    EXPECT_EQ(up(), "\x1b[A");
    // Switching the cursor-key mode on and off must keep the map at the 37 entries it had after
    // construction.
    EXPECT_EQ(terminal.key_map.size(), 37u);
    // Only the last mode of a list counts.
    feed(terminal, "\x1b[?1;7h");
    // In ?1;7h only 7 counts, so the arrow stays ESC [ A. In ?7;1h the 1 comes last and sets the
    // mode.
    EXPECT_EQ(up(), "\x1b[A");
    feed(terminal, "\x1b[?7;1h");
    EXPECT_EQ(up(), "\x1bOA");
    // The keypad mode leaves the table alone.
    feed(terminal, "\x1b=");
    // ESC = must not change what the arrow keys send.
    EXPECT_EQ(up(), "\x1bOA");
}
