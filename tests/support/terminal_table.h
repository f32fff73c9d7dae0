// Table-driven terminal tests: bytes in, recorded console calls out, and the
// same again with the input split at every byte boundary.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/terminal.h"
#include "tests/support/escaped.h"
#include "tests/support/recording_console.h"

// One row: setup bytes (their calls are not part of the result), the input,
// and the expected log of the input as t_recording_console::log_text gives
// it; the host's character set, Latin-1 unless given.
struct t_terminal_case
{
    std::string setup;
    std::string input;
    std::string expected;
    t_charset charset = t_charset::latin1;
};

// The bytes as one block of the host's data, as the telnet loop hands on
// an arrival.
inline void feed(t_terminal& terminal, const std::string& bytes)
{
    terminal.receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Everything the terminal has queued for the host.
inline std::string drain(t_terminal& terminal)
{
    std::string bytes;
    uint8_t buffer[256];
    while (int32_t got = terminal.read_input(buffer, sizeof buffer))
        bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    return bytes;
}

// Runs a row on a fresh 80 x 25 terminal; with a split, the input arrives as
// two batches with a (silent) flush between them, as the telnet loop does.
inline std::string run_case(const t_terminal_case& row, std::size_t split = std::string::npos)
{
    t_recording_console console;
    t_terminal terminal(&console);
    terminal.set_host_charset(row.charset);
    feed(terminal, row.setup);
    console.clear_log();
    if (split == std::string::npos) {
        feed(terminal, row.input);
    } else {
        console.record_flush = false;
        feed(terminal, row.input.substr(0, split));
        console.flush();
        feed(terminal, row.input.substr(split));
    }
    return console.log_text();
}

inline void check_table(const std::vector<t_terminal_case>& table)
{
    for (const t_terminal_case& row : table) {
        SCOPED_TRACE("setup \"" + escaped(row.setup) + "\" input \"" + escaped(row.input) + "\"");
        EXPECT_EQ(run_case(row), row.expected);
        for (std::size_t split = 1; split < row.input.size(); ++split) {
            SCOPED_TRACE("split at " + std::to_string(split));
            EXPECT_EQ(run_case(row, split), row.expected);
        }
    }
}
