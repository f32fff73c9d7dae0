// The host's text in UTF-8 and code page 437: bytes in, console calls out,
// each row again split at every byte; and the user's keys and pastes going
// out in the host's set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/terminal.h"
#include "tests/support/escaped.h"
#include "tests/support/recording_console.h"
#include "tests/support/terminal_table.h"

namespace {

constexpr t_charset utf8 = t_charset::utf8;
constexpr t_charset cp437 = t_charset::cp437;

} // namespace

TEST(HostText, Utf8IsDecodedBeforeTheParser)
{
    check_table({
        {"", "\xc3\xa9", "put_code_point(U+00E9,1)", utf8},
        {"", "a\xc3\xa9z", "'a'; put_code_point(U+00E9,1); 'z'", utf8},
        {"", "\xe2\x94\x80\xe2\x94\xbc", "put_code_point(U+2500,1); put_code_point(U+253C,1)", utf8},
        {"", "\xe6\x97\xa5", "put_code_point(U+65E5,2)", utf8},
        {"", "\xf0\x9f\x98\x80", "put_code_point(U+1F600,2)", utf8},
        {"", "e\xcc\x81", "'e'; put_code_point(U+0301,0)", utf8},
        // No 8-bit controls: a lone 0x9B is malformed, C2 9B a character.
        {"",
         "\x9b"
         "2J",
         "put_code_point(U+FFFD,1); '2J'", utf8},
        {"",
         "\xc2\x9b"
         "2J",
         "put_code_point(U+009B,1); '2J'", utf8},
        {"",
         "\x1b]0;a\x9c"
         "b\x07",
         "set_title(a\xef\xbf\xbd"
         "b)",
         utf8},
        // Malformed input, maximal subparts.
        {"", "\xc0\xaf", "put_code_point(U+FFFD,1); put_code_point(U+FFFD,1)", utf8},
        {"", "\xed\xa0\x80", "put_code_point(U+FFFD,1); put_code_point(U+FFFD,1); put_code_point(U+FFFD,1)",
         utf8},
        {"",
         "\xf0\x9f\x98"
         "A",
         "put_code_point(U+FFFD,1); 'A'", utf8},
        {"", "\xf4\x90\x80\x80",
         "put_code_point(U+FFFD,1); put_code_point(U+FFFD,1); put_code_point(U+FFFD,1); "
         "put_code_point(U+FFFD,1)",
         utf8},
        // A control or ESC cuts a sequence: one U+FFFD, then it acts.
        {"", "\xe2\x94\x1b[1m", "put_code_point(U+FFFD,1); set_bold(true)", utf8},
        {"", "\xe6\x97\r", "put_code_point(U+FFFD,1); move_cursor(-1,0)", utf8},
        {"", "\xc3\x07", "put_code_point(U+FFFD,1); bell", utf8},
        // Inside sequences characters behave as Latin-1's upper half does.
        {"", "\x1b[1\xc3\xa9m", "put_code_point(U+00E9,1); set_bold(true)", utf8},
        {"", "\x1b\xc3\xa9[1m", "set_bold(true)", utf8},
        {"",
         "\x1b(\xe6\x97\xa5"
         "0",
         "put_code_point(U+65E5,2); set_charset(1)", utf8},
        // Titles may be UTF-8.
        {"", "\x1b]0;caf\xc3\xa9 \xe6\x97\xa5\x07", "set_title(caf\xc3\xa9 \xe6\x97\xa5)", utf8},
        {"", "\x1b]0;\xe2\x94\x07", "set_title(\xef\xbf\xbd)", utf8},
        // REP repeats the last character, wide ones with their width.
        {"", "\xe6\x97\xa5\x1b[2b",
         "put_code_point(U+65E5,2); put_code_point(U+65E5,2); put_code_point(U+65E5,2)", utf8},
        {"", "x\x1b[2b", "'xxx'", utf8},
        // The line-drawing set still maps the ASCII bytes.
        {"", "\x1b(0q\xc3\xa9", "set_charset(1); 'q'; put_code_point(U+00E9,1)", utf8},
    });
}

TEST(HostText, Cp437BytesAreItsGlyphs)
{
    check_table({
        {"", "\x82\xc9\xcd\xbb",
         "put_code_point(U+00E9,1); put_code_point(U+2554,1); put_code_point(U+2550,1); "
         "put_code_point(U+2557,1)",
         cp437},
        {"", "\xb0\xdb\xfe", "put_code_point(U+2591,1); put_code_point(U+2588,1); put_code_point(U+25A0,1)",
         cp437},
        // 0x80..0x9F are letters, not C1 controls; 0x00..0x1F stay controls.
        {"",
         "\x9b"
         "2J",
         "put_code_point(U+00A2,1); '2J'", cp437},
        {"", "\x80\x9d", "put_code_point(U+00C7,1); put_code_point(U+00A5,1)", cp437},
        {"", "a\r\x1b[1m\x07", "'a'; move_cursor(-1,0); set_bold(true); bell", cp437},
        {"", "\xdb\x1b[2b", "put_code_point(U+2588,1); put_code_point(U+2588,1); put_code_point(U+2588,1)",
         cp437},
        {"", "\x1b]0;\x82t\xe9\x07", "set_title(\xc3\xa9t\xce\x98)", cp437},
    });
}

TEST(HostText, Latin1StaysByteForByte)
{
    check_table({
        {"", "\xc3\xa9", "'\\xc3\\xa9'"},
        {"",
         "\x9b"
         "1m",
         "set_bold(true)"},
    });
}

TEST(HostText, ATitleIsCutAtAWholeCharacter)
{
    t_recording_console console;
    t_terminal terminal(&console);
    terminal.set_host_charset(utf8);
    console.clear_log();
    std::string text(t_terminal::max_seq_text - 5, 'a');
    feed(terminal, "\x1b]0;" + text + "\xe6\x97\xa5\xe6\x97\xa5\x07");
    // "0;", the a's and one character of three bytes fill the bound.
    EXPECT_EQ(console.log_text(), "set_title(" + text + "\xe6\x97\xa5)");
}

TEST(HostText, KeysAndPastesGoOutInTheHostsSet)
{
    struct t_key_case
    {
        t_charset charset;
        char32_t typed;
        std::string paste;
        std::string bytes;
    };
    const std::vector<t_key_case> table = {
        {t_charset::latin1, 0xE9, "\xc3\xa9", "\xe9"},
        {utf8, 0xE9, "\xc3\xa9", "\xc3\xa9"},
        {cp437, 0xE9, "\xc3\xa9", "\x82"},
        {t_charset::latin1, 0x65E5, "\xe6\x97\xa5", "?"},
        {utf8, 0x65E5, "\xe6\x97\xa5", "\xe6\x97\xa5"},
        {cp437, 0x65E5, "\xe6\x97\xa5", "?"},
        {cp437, 0x2554, "\xe2\x95\x94", "\xc9"},
        {utf8, U'a', "a", "a"},
    };
    for (const t_key_case& row : table) {
        SCOPED_TRACE("paste \"" + escaped(row.paste) + "\"");
        t_recording_console console;
        t_terminal terminal(&console);
        terminal.set_host_charset(row.charset);
        terminal.translate_character_key(0, row.typed, 2);
        EXPECT_EQ(escaped(drain(terminal)), escaped(row.bytes + row.bytes));
        // A paste, cut into two pieces anywhere.
        for (std::size_t cut = 0; cut <= row.paste.size(); ++cut) {
            console.paste_text(row.paste.substr(0, cut));
            console.paste_text(row.paste.substr(cut));
            EXPECT_EQ(escaped(drain(terminal)), escaped(row.bytes)) << "cut at " << cut;
        }
    }
}

TEST(HostText, AKeyOfTheTableSendsItsSequenceInEverySet)
{
    t_recording_console console;
    t_terminal terminal(&console);
    terminal.set_host_charset(utf8);
    terminal.translate_character_key(0x26, 0, 1); // Up
    terminal.translate_character_key(0x0D, U'\r', 1);
    EXPECT_EQ(escaped(drain(terminal)), escaped("\x1b[A\r"));
}
