// The command line as a table: arguments in, what the run is asked to do out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/options.h"

namespace {

// One expected outcome. The defaults are what a connect with no options gives: port "23", latin1,
// no escape key, no log and no fault. Rows set these fields by position, in declaration order, so
// a row that names a charset must also name host and port.
struct t_row
{
    std::vector<std::string> arguments; // after the program name
    t_command command;
    std::string host = "";
    std::string port = "23";
    t_charset charset = t_charset::latin1;
    std::optional<uint8_t> escape_key = std::nullopt;
    std::string log_path = "";
    std::string fault = "";
};

// Each argument is quoted, so that an empty one still shows in a failure message.
std::string label(const t_row& row)
{
    std::string text = "vorlix";
    for (const std::string& argument : row.arguments)
        text += " '" + argument + "'";
    return text;
}

void check(const std::vector<t_row>& rows)
{
    for (const t_row& row : rows) {
        // argv[0] is the program name. The pointers come from row.arguments, which outlives the
        // call.
        std::vector<const char*> argv = {"vorlix"};
        for (const std::string& argument : row.arguments)
            argv.push_back(argument.c_str());
        t_command_line read = read_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(read.command, row.command) << label(row);
        EXPECT_EQ(read.fault, row.fault) << label(row);
        // Only a connect carries options. For usage, help and version, just the command and the
        // fault are compared.
        if (row.command != t_command::connect)
            continue;
        EXPECT_EQ(read.options.host, row.host) << label(row);
        EXPECT_EQ(read.options.port, row.port) << label(row);
        EXPECT_EQ(read.options.charset, row.charset) << label(row);
        EXPECT_EQ(read.options.escape_key, row.escape_key) << label(row);
        EXPECT_EQ(read.options.log_path, row.log_path) << label(row);
    }
}

using enum t_command;

// An empty first argument is no host, so it gives the usage even when a port follows. Anything
// after the port is ignored, and '-' alone counts as a host.
TEST(CommandLine, HostAndPortAsTheyAlwaysWere)
{
    check({
        {{}, usage},
        {{""}, usage},
        {{"", "23"}, usage},
        {{"example.org"}, connect, "example.org"},
        {{"example.org", "2323"}, connect, "example.org", "2323"},
        {{"example.org", "telnet"}, connect, "example.org", "telnet"},
        // Further arguments are ignored; after the host, what is not one of
        // our options is an ordinary argument.
        {{"example.org", "23", "extra", "more"}, connect, "example.org"},
        {{"127.0.0.1", "-1"}, connect, "127.0.0.1", "-1"},
        {{"127.0.0.1", "--no-such", "x"}, connect, "127.0.0.1", "--no-such"},
        {{"-"}, connect, "-"},
        {{"::1"}, connect, "::1"},
    });
}

// A short option takes its value attached or as the next argument. A long option takes it after
// '=' or as the next argument. The last of a repeated option wins.
TEST(CommandLine, Options)
{
    check({
        {{"-c", "utf-8", "h"}, connect, "h", "23", t_charset::utf8},
        {{"-cutf8", "h"}, connect, "h", "23", t_charset::utf8},
        {{"--charset", "cp437", "h"}, connect, "h", "23", t_charset::cp437},
        {{"--charset=latin1", "h"}, connect, "h", "23", t_charset::latin1},
        {{"-e", "^]", "h"}, connect, "h", "23", t_charset::latin1, 0x1D},
        {{"-e^]", "h"}, connect, "h", "23", t_charset::latin1, 0x1D},
        {{"--escape=~", "h"}, connect, "h", "23", t_charset::latin1, '~'},
        {{"--escape", "-", "h"}, connect, "h", "23", t_charset::latin1, '-'},
        {{"-l", "session.log", "h"}, connect, "h", "23", t_charset::latin1, std::nullopt, "session.log"},
        {{"--log=a b", "h"}, connect, "h", "23", t_charset::latin1, std::nullopt, "a b"},
        // Options after the host, and the last of a repeated one.
        {{"h", "2323", "-e", "^a", "--log", "f"}, connect, "h", "2323", t_charset::latin1, 0x01, "f"},
        {{"h", "-l", "f"}, connect, "h", "23", t_charset::latin1, std::nullopt, "f"},
        {{"-c", "utf8", "-c", "cp437", "h"}, connect, "h", "23", t_charset::cp437},
        // `--` ends the options: a host may then start with '-'.
        {{"--", "-h"}, connect, "-h"},
        {{"-e", "x", "--", "-odd", "-1"}, connect, "-odd", "-1", t_charset::latin1, 'x'},
        {{"h", "--", "-e"}, connect, "h", "-e"},
    });
}

// A help or version request wins even after a host. The first request decides, whether it is
// bundled as "-hV" or followed by an unknown option or letter.
TEST(CommandLine, HelpAndVersion)
{
    check({
        {{"-h"}, help},
        {{"--help"}, help},
        {{"-V"}, version},
        {{"--version"}, version},
        {{"example.org", "--help"}, help},
        // The first request decides.
        {{"-hV"}, help},
        {{"-Vh"}, version},
        {{"--version", "--no-such"}, version},
        {{"-hx"}, help},
        {{"-Vx"}, version},
    });
}

// A fault: the usage, after one line naming what was wrong.
TEST(CommandLine, FaultsNameWhatWasWrong)
{
    // Each faulty command line yields the usage plus this one line. An empty fault means the plain
    // usage.
    struct t_fault_row
    {
        std::vector<std::string> arguments;
        std::string fault;
    };
    const t_fault_row rows[] = {
        {{"-x", "h"}, "vorlix: unknown option '-x'"},
        {{"--nope"}, "vorlix: unknown option '--nope'"},
        {{"--nope=3"}, "vorlix: unknown option '--nope'"},
        {{"-1", "h"}, "vorlix: unknown option '-1'"},
        {{"--no-such", "--help"}, "vorlix: unknown option '--no-such'"},
        {{"h", "23", "-e"}, "vorlix: option '-e' needs a value"},
        {{"--log"}, "vorlix: option '--log' needs a value"},
        {{"-l", "", "h"}, "vorlix: option '-l' needs a file name"},
        {{"--help=yes"}, "vorlix: option '--help' takes no value"},
        {{"-c", "ebcdic", "h"}, "vorlix: unknown character set 'ebcdic' (latin1, utf-8 or cp437)"},
        {{"-e", "ab", "h"}, "vorlix: the escape key must be one character or ^X, not 'ab'"},
        {{"-e.", "h"}, "vorlix: the escape key must be one character or ^X, not '.'"},
        // A missing host after good options is the plain usage.
        {{"-e", "^]"}, ""},
    };
    std::vector<t_row> table;
    for (const t_fault_row& row : rows) {
        // Only the command and the fault are set. The other fields keep their defaults, which
        // check skips for usage.
        t_row expected{row.arguments, usage};
        expected.fault = row.fault;
        table.push_back(expected);
    }
    check(table);
}

// A caret followed by a character gives its control code, case-blind for letters: ']' 0x5D minus
// 0x40 is 0x1D, 'a' gives 0x01, and "^?" gives 0x7F. A single byte stands for itself. Two
// characters, an unlisted caret pair and non-ASCII bytes are refused.
TEST(CommandLine, EscapeKeyNotation)
{
    struct t_key_row
    {
        std::string text;
        std::optional<uint8_t> key;
    };
    const t_key_row rows[] = {
        {"^]", 0x1D},
        {"^@", 0x00},
        {"^a", 0x01},
        {"^A", 0x01},
        {"^z", 0x1A},
        {"^[", 0x1B},
        {"^_", 0x1F},
        {"^?", 0x7F},
        {"~", '~'},
        {"^", '^'},
        {"a", 'a'},
        {"\x1d", 0x1D},
        {"", std::nullopt},
        {".", std::nullopt},
        {"^.", std::nullopt},
        {"ab", {}},
        {"^1", std::nullopt},
        {"^]x", std::nullopt},
        {"\xc3\xa9", std::nullopt},
        {"\xe9", std::nullopt},
    };
    for (const t_key_row& row : rows) {
        // The key starts at 0xAA, so a refused text is shown to leave it untouched.
        uint8_t key = 0xAA;
        bool taken = escape_key_from_text(row.text, key);
        EXPECT_EQ(taken, row.key.has_value()) << row.text;
        EXPECT_EQ(key, row.key.value_or(0xAA)) << row.text;
    }
}

// The help text must show each option's short and long forms together, and "--" followed by two
// spaces.
TEST(CommandLine, HelpNamesEveryOption)
{
    for (const char* name :
         {"-c, --charset", "-e, --escape", "-l, --log", "-h, --help", "-V, --version", "--  "})
        EXPECT_NE(std::string(help_text).find(name), std::string::npos) << name;
}

} // namespace
