// Screen-level testing: bytes through t_terminal and t_stdio_console on a
// fresh emulated console, as vorlix-replay does, and the printed screen read
// back into rows, cursor, visibility, buffer, title and attributes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console/stdio_console.h"
#include "platform/emulated_console/emulated_console.h"
#include "platform/emulated_console/screen_text.h"
#include "terminal/terminal.h"

namespace test_support {

// What vorlix-replay prints for the bytes, fed in chunks of chunk bytes
// (0: all at once) with a flush after each.
// Hands bytes to the terminal chunk bytes at a time (0: all at once), as the
// loop serves a batch: a flush after each chunk, then after_flush.
template <typename t_after_flush>
void receive_in_chunks(t_terminal& terminal, t_console& console, const std::string& bytes, std::size_t chunk,
                       t_after_flush after_flush)
{
    std::size_t step = chunk == 0 ? bytes.size() : chunk;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        std::size_t end = std::min(bytes.size(), at + step);
        terminal.receive(reinterpret_cast<const uint8_t*>(bytes.data()) + at, end - at);
        console.flush();
        if (!after_flush())
            return;
    }
}

inline std::string replay_text(const std::string& bytes, std::size_t chunk = 0, int columns = 80,
                               int rows = 25, bool attributes = true, t_charset charset = t_charset::latin1)
{
    platform::emulated::reset(columns, rows);
    t_stdio_console console;
    t_terminal terminal(&console);
    terminal.set_host_charset(charset);
    receive_in_chunks(terminal, console, bytes, chunk, [] { return true; });
    return platform::emulated::screen_text(attributes);
}

// The printed screen taken apart.
struct t_screen
{
    std::vector<std::string> rows;
    int cursor_x = -1;
    int cursor_y = -1;
    bool visible = false;
    int buffer = -1;
    std::string title;
    std::vector<std::string> attribute_rows; // two hex digits per cell
    friend bool operator==(const t_screen&, const t_screen&) = default;

    // The low byte of the attribute of cell (x, y).
    unsigned attribute(int x, int y) const
    {
        return static_cast<unsigned>(std::stoul(
            attribute_rows.at(static_cast<std::size_t>(y)).substr(static_cast<std::size_t>(2 * x), 2),
            nullptr, 16));
    }
    // The rows as one text, one "\n" after each row up to the last that is
    // not empty.
    std::string text() const
    {
        std::size_t used = rows.size();
        while (used > 0 && rows[used - 1].empty())
            --used;
        std::string out;
        for (std::size_t y = 0; y < used; ++y)
            out += rows[y] + "\n";
        return out;
    }
    std::string cursor() const { return std::to_string(cursor_x) + " " + std::to_string(cursor_y); }
    // The last row that is not empty.
    std::string last_text_row() const
    {
        for (std::size_t y = rows.size(); y > 0; --y) {
            if (!rows[y - 1].empty())
                return rows[y - 1];
        }
        return {};
    }
};

inline t_screen parse_screen(const std::string& text, int row_count)
{
    t_screen screen;
    std::istringstream in(text);
    std::string line;
    for (int y = 0; y < row_count && std::getline(in, line); ++y)
        screen.rows.push_back(line);
    while (std::getline(in, line)) {
        if (line.rfind("cursor: ", 0) == 0)
            std::istringstream(line.substr(8)) >> screen.cursor_x >> screen.cursor_y;
        else if (line.rfind("visible: ", 0) == 0)
            screen.visible = line.substr(9) == "1";
        else if (line.rfind("buffer: ", 0) == 0)
            screen.buffer = std::stoi(line.substr(8));
        else if (line.rfind("title: ", 0) == 0)
            screen.title = line.substr(7);
        else if (line != "attributes:")
            screen.attribute_rows.push_back(line);
    }
    return screen;
}

inline t_screen replay(const std::string& bytes, std::size_t chunk = 0, int columns = 80, int rows = 25,
                       t_charset charset = t_charset::latin1)
{
    return parse_screen(replay_text(bytes, chunk, columns, rows, true, charset), rows);
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace test_support
