// Helpers for tests that draw on Wine's real console: a fresh screen buffer
// per test and reading its cells back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32_internal.h"

namespace console_support {

// The console tests need a console; run_in_console.sh gives them one and
// says so in VORLIX_CONSOLE_TESTS, so there a missing console fails.
inline bool have_console(std::string& why)
{
    HANDLE output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        why = "no console (run through tests/win32/run_in_console.sh)";
        return false;
    }
    CloseHandle(output);
    return true;
}

#define VORLIX_REQUIRE_CONSOLE()                                                                             \
    do {                                                                                                     \
        std::string why;                                                                                     \
        if (!console_support::have_console(why)) {                                                           \
            if (std::getenv("VORLIX_CONSOLE_TESTS"))                                                         \
                FAIL() << why;                                                                               \
            GTEST_SKIP() << why;                                                                             \
        }                                                                                                    \
    } while (false)

struct t_cell
{
    char16_t unit = 0;
    uint16_t attribute = 0;
};

inline t_cell read_cell(platform::t_handle buffer, int x, int y)
{
    CHAR_INFO cell{};
    SMALL_RECT region{static_cast<SHORT>(x), static_cast<SHORT>(y), static_cast<SHORT>(x),
                      static_cast<SHORT>(y)};
    ReadConsoleOutputW(platform::win32::as_handle(buffer), &cell, COORD{1, 1}, COORD{0, 0}, &region);
    return {static_cast<char16_t>(cell.Char.UnicodeChar), cell.Attributes};
}

// A row's code units from column 0, count cells.
inline std::u16string read_row(platform::t_handle buffer, int y, int count)
{
    std::u16string text;
    for (int x = 0; x < count; ++x)
        text.push_back(read_cell(buffer, x, y).unit);
    return text;
}

inline platform::t_coord cursor_of(platform::t_handle buffer)
{
    platform::t_screen_buffer_info info;
    EXPECT_TRUE(platform::get_screen_buffer_info(buffer, info));
    return info.cursor;
}

} // namespace console_support
