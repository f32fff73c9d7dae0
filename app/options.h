// The command line: vorlix [OPTIONS] HOST [PORT]. Reading it is a pure
// function from the arguments to what the run is asked to do, so every case
// can be checked as a row of a table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/charset.h"

struct t_options
{
    std::string host;        // empty: none given
    std::string port = "23"; // a number or a service name
    t_charset charset = t_charset::latin1;
    std::optional<uint8_t> escape_key; // the escape key's byte; none: no escape key
    std::string log_path;              // empty: no session log
};

// What the command line asks for.
enum class t_command {
    connect, // a session with options.host
    help,    // the option list, exit 0
    version, // the version, exit 0
    usage,   // the usage text, exit as the missing host does
};

struct t_command_line
{
    t_command command = t_command::connect;
    t_options options;
    // For t_command::usage: one line naming what was wrong ("vorlix:
    // unknown option '-x'"), or empty when the host is missing.
    std::string fault;
};

t_command_line read_command_line(int argc, const char* const* argv);

// CHAR of -e: one ASCII character other than '.', or ^X notation (^] is
// 0x1D, ^? is 0x7F). False, out unchanged, for anything else.
bool escape_key_from_text(std::string_view text, uint8_t& out);

// The usage line of a wrong command line, as it always was.
extern const char usage_text[];
// What --help prints: the usage with every option.
extern const char help_text[];
// What --version prints.
extern const char version_text[];
