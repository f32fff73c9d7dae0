// The byte parser: states, controls, escape finals and OSC strings, as the
// console calls they produce.
#include "tests/support/terminal_table.h"

using namespace std::string_literals;

TEST(TerminalParser, PrintableAndControls)
{
    check_table({
        {"", "Ab~", "'Ab~'"},
        // DEL and bytes above 0x7F print in ground.
        {"", "\x7f\xe9", "'\\x7f\\xe9'"},
        // CAN and SUB are not controls here: they print.
        {"",
         "a\x18\x1a"
         "b",
         "'a\\x18\\x1a"
         "b'"},
        {"", "\a", "bell"},
        {"", "\b", "move_cursor(-1,0)"},
        {"", "\x0e\x0f", "set_charset(1); set_charset(0)"},
        // NUL, VT, FF and the other C0 bytes do nothing; LF does not return.
        {"", "\0\x0b\x0c\x01\x1f"s, ""},
        {"\x1b[1;6H", "\r", "move_cursor(-5,0)"},
        {"\x1b[1;6H", "\n", "move_cursor(0,1)"},
        // HT: to the next multiple of 8, always at least one column.
        {"", "\t", "move_cursor(8,0)"},
        {"\x1b[1;8H", "\t", "move_cursor(1,0)"},
        {"\x1b[1;9H", "\t", "move_cursor(8,0)"},
        // LF on the last row scrolls the screen and keeps the cursor.
        {"\x1b[25;1H", "\n", "scroll_rect({0,0,80,25},0,-1)"},
    });
}

TEST(TerminalParser, LineFeedWithScrollRegion)
{
    // Region rows 5..14 (0-based).
    check_table({
        {"\x1b[6;15r\x1b[15;1H", "\n", "scroll_rect({0,5,80,10},0,-1)"},
        {"\x1b[6;15r\x1b[10;1H", "\n", "move_cursor(0,1)"},
        {"\x1b[6;15r\x1b[21;1H", "\n", "move_cursor(0,1)"},
        {"\x1b[6;15r\x1b[25;1H", "\n", "move_cursor(0,1)"},
    });
}

TEST(TerminalParser, EscapeFinals)
{
    check_table({
        {"", "\x1b=", "set_keypad_mode(true)"},
        {"", "\x1b>", "set_keypad_mode(false)"},
        // Reverse index: scrolls down at the region's top, else moves up.
        {"", "\x1bM", "scroll_rect({0,0,80,25},0,1)"},
        {"\x1b[4;1H", "\x1bM", "move_cursor(0,-1)"},
        {"\x1b[6;15r\x1b[6;1H", "\x1bM", "scroll_rect({0,5,80,10},0,1)"},
        {"\x1b[6;15r\x1b[1;1H", "\x1bM", "move_cursor(0,-1)"},
        // Unsupported finals do nothing.
        {"",
         "\x1b"
         "D\x1b"
         "E\x1b"
         "c\x1bH\x1bZ\x1b\\\x1b"
         "0",
         ""},
        // Character sets: one active set, G0 and G1 alike.
        {"", "\x1b(0", "set_charset(1)"},
        {"", "\x1b)0", "set_charset(1)"},
        {"", "\x1b(B\x1b)A\x1b(A", "set_charset(0); set_charset(0); set_charset(0)"},
        {"", "\x1b(1\x1b#8\x1b%G", ""},
        // Only the first intermediate counts.
        {"", "\x1b( 0", "set_charset(1)"},
    });
}

TEST(TerminalParser, SaveAndRestoreCursor)
{
    check_table({
        {"\x1b[3;4H\x1b"
         "7\x1b[5;6H\x1b"
         "7\x1b[1;1H",
         "\x1b"
         "8\x1b"
         "8\x1b"
         "8",
         "set_cursor(5,4); set_cursor(3,2)"},
        {"",
         "\x1b"
         "8",
         ""},
    });
}

TEST(TerminalParser, EscapeStateOddBytes)
{
    check_table({
        // A second ESC, DEL, P X ^ _, CAN, SUB and high bytes are ignored
        // and the escape waits for its final.
        {"", "\x1b\x1b[2J", "erase_screen"},
        {"", "\x1b\x7f=", "set_keypad_mode(true)"},
        {"", "\x1bP\x1bX\x1b^\x1b_=", "set_keypad_mode(true)"},
        {"", "\x1b\x18\x1a\x80\xff=", "set_keypad_mode(true)"},
        // A C0 byte abandons the escape and is not executed.
        {"", "\x1b\rA", "'A'"},
        {"", "\x1b\aA", "'A'"},
    });
}

TEST(TerminalParser, EscapeIntermediateOddBytes)
{
    check_table({
        {"",
         "\x1b(\x7f"
         "0",
         "set_charset(1)"},
        {"", "\x1b(\r0", "'0'"},
        // CAN, SUB and high bytes print; the escape stays open.
        {"",
         "\x1b(\x18\xe9"
         "B",
         "'\\x18\\xe9'; set_charset(0)"},
        // ESC starts a new escape.
        {"", "\x1b(\x1b=", "set_keypad_mode(true)"},
    });
}

TEST(TerminalParser, ControlSequenceOddBytes)
{
    check_table({
        // A C0 byte ends the sequence without being executed.
        {"", "\x1b[1\rA", "'A'"},
        {"", "\x1b[1\aA", "'A'"},
        {"", "\x1b[\nA", "'A'"},
        // Intermediates print inside the sequence, which goes on.
        {"", "\x1b[1 q", "' '"},
        {"", "\x1b[ 5A", "' '; move_cursor(0,-5)"},
        // ':' prints and the digits around it join up.
        {"", "\x1b[1:2A", "':'; move_cursor(0,-12)"},
        // A marker after the parameters prints.
        {"", "\x1b[5?A", "'?'; move_cursor(0,-5)"},
        // CAN, SUB and high bytes print; the sequence stays open.
        {"",
         "\x1b[1\x18"
         "A",
         "'\\x18'; move_cursor(0,-1)"},
        {"",
         "\x1b[\x1a\xe9"
         "2J",
         "'\\x1a\\xe9'; erase_screen"},
        // DEL is ignored inside the sequence.
        {"",
         "\x1b[\x7f"
         "2\x7fJ",
         "erase_screen"},
        // ESC or a new CSI abandons the sequence.
        {"", "\x1b[5\x1b[2J", "erase_screen"},
        {"",
         "\x1b[5\x9b"
         "2J",
         "erase_screen"},
        // The 8-bit CSI is the same as ESC [.
        {"",
         "\x9b"
         "2J",
         "erase_screen"},
        {"", "\x9b?25l", "show_cursor(false)"},
    });
}

TEST(TerminalParser, OscStrings)
{
    check_table({
        {"", "\x1b]0;abc\a", "set_title(abc)"},
        {"", "\x1b]0;\a", "set_title()"},
        {"",
         "\x9d"
         "0;x y\x9c",
         "set_title(x y)"},
        // ESC abandons the string: ESC \ ends it without effect.
        {"", "\x1b]0;abc\x1b\\", ""},
        {"", "\x1b]0;abc\x1b[2J", "erase_screen"},
        // Only OSC 0 sets the title.
        {"", "\x1b]2;abc\a", ""},
        {"", "\x1b]1;abc\a", ""},
        {"", "\x1b]0abc\a", ""},
        {"", "\x1b]\a", ""},
        // DEL is collected; CR, LF, CAN and high bytes print, the string stays open.
        {"", "\x1b]0;a\x7f\a", "set_title(a\x7f)"},
        {"",
         "\x1b]0;a\r\nb\xe9\x18"
         "c\a",
         "'\\x0d\\x0a\\xe9\\x18'; set_title(abc)"},
        // The 8-bit introducers restart.
        {"",
         "\x1b]0;a\x9d"
         "0;b\a",
         "set_title(b)"},
        {"",
         "\x1b]0;a\x9b"
         "2J",
         "erase_screen"},
    });
}

TEST(TerminalParser, SequenceTextIsBounded)
{
    // An OSC string that never ends keeps only max_seq_text bytes.
    t_recording_console console;
    t_terminal terminal(&console);
    feed(terminal, "\x1b]0;");
    for (int i = 0; i < 100000; ++i)
        terminal.receive_byte('x');
    EXPECT_EQ(terminal.seq_text.size(), t_terminal::max_seq_text);
    console.clear_log();
    terminal.receive_byte('\a');
    EXPECT_EQ(console.log_text(), "set_title(" + std::string(t_terminal::max_seq_text - 2, 'x') + ")");
    EXPECT_EQ(terminal.parser_state, t_terminal::state_ground);

    // Control-sequence parameters too; the sequence still ends at its final.
    console.clear_log();
    feed(terminal, "\x1b[");
    for (int i = 0; i < 100000; ++i)
        terminal.receive_byte(';');
    EXPECT_EQ(terminal.seq_text.size(), t_terminal::max_seq_text);
    feed(terminal, "1mZ");
    EXPECT_EQ(console.calls.size(), t_terminal::max_seq_text + 2);
    EXPECT_EQ(console.calls.back(), "'Z'");
}

TEST(TerminalParser, NoReportsReachTheHost)
{
    t_recording_console console;
    t_terminal terminal(&console);
    feed(terminal, "\x1b[c\x1b[>c\x1b[0c\x1b[6n\x1b[5n\x1b[?6n\x1b[18t\x1b[?1$p\x1b]10;?\a\x1bZ");
    EXPECT_TRUE(terminal.output_queue.empty());
    // The '$' of the mode request is an intermediate and prints.
    EXPECT_EQ(console.log_text(), "set_charset(0); '$'");
}
