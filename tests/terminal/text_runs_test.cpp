// The host's data a block at a time: runs of printable text go to the
// console together, and a block must show what its bytes show one by one.
#include <gtest/gtest.h>

#include <string>

#include "terminal/terminal.h"
#include "tests/support/escaped.h"
#include "tests/support/recording_console.h"

namespace {

std::string calls_for_block(const std::string& bytes, t_charset charset)
{
    t_recording_console console;
    t_terminal terminal(&console);
    terminal.set_host_charset(charset);
    console.clear_log();
    terminal.receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return console.log_text();
}

std::string calls_for_bytes(const std::string& bytes, t_charset charset)
{
    t_recording_console console;
    t_terminal terminal(&console);
    terminal.set_host_charset(charset);
    console.clear_log();
    for (unsigned char c : bytes)
        terminal.receive_byte(c);
    return console.log_text();
}

} // namespace

// Every byte value at every place of two words of text (where the run's
// end is found eight bytes at a time), in each character set, with a
// character sequence or a control sequence after it.
TEST(TextRuns, ABlockShowsWhatItsBytesShowOneByOne)
{
    const std::string tails[] = {"tail", "\xe6\x97\xa5z", "\x1b[1mB"};
    for (t_charset charset : {t_charset::latin1, t_charset::utf8, t_charset::cp437}) {
        for (int value = 0; value < 256; ++value) {
            for (std::size_t at = 0; at < 17; ++at) {
                for (const std::string& tail : tails) {
                    std::string bytes(17, 'a');
                    bytes[at] = static_cast<char>(value);
                    bytes += tail;
                    SCOPED_TRACE(escaped(bytes));
                    ASSERT_EQ(calls_for_block(bytes, charset), calls_for_bytes(bytes, charset));
                }
            }
        }
    }
}

// REP repeats the last character of a run, whichever call put it.
TEST(TextRuns, RepeatTakesTheLastCharacterOfARun)
{
    EXPECT_EQ(calls_for_block("abc\x1b[2b", t_charset::latin1), "'abccc'");
    EXPECT_EQ(calls_for_block("a\xe6\x97\xa5\x1b[1b", t_charset::utf8),
              "'a'; put_code_point(U+65E5,2); put_code_point(U+65E5,2)");
}

// A run longer than the terminal's decoding buffer goes on in another call.
TEST(TextRuns, LongUtf8RunsKeepEveryCharacter)
{
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        bytes += "\xc3\xa9";
        expected += std::string(expected.empty() ? "" : "; ") + "put_code_point(U+00E9,1)";
    }
    EXPECT_EQ(calls_for_block(bytes, t_charset::utf8), expected);
}
