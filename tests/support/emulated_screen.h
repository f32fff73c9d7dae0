// Reading the emulated console's shown buffer in tests: rows as UTF-8 text,
// and the frames handed to the frame sink.
#pragma once

#include <string>
#include <vector>

#include "platform/emulated_console/emulated_console.h"
#include "platform/emulated_console/frame.h"
#include "platform/emulated_console/screen_text.h"

namespace test_support {

// Row y of the shown buffer, trailing spaces removed, as the replay tool
// prints it.
inline std::string shown_row(int y)
{
    return platform::emulated::row_text(platform::emulated::shown_buffer(), y);
}

inline std::vector<std::string> shown_rows()
{
    std::vector<std::string> rows;
    for (int y = 0; y < platform::emulated::shown_buffer().rows(); ++y)
        rows.push_back(shown_row(y));
    return rows;
}

inline uint16_t shown_attribute(int x, int y)
{
    return platform::emulated::shown_buffer().cell(x, y).attribute;
}

// A copy of the last frame presented, with its own cell storage.
struct t_captured_frame
{
    platform::emulated::t_frame frame;
    std::vector<platform::emulated::t_cell> cells;
    std::vector<uint8_t> written;
    std::vector<platform::emulated::t_cell> scrolled_off_cells;
    std::vector<uint8_t> scrolled_off_written;
    std::vector<uint32_t> scrolled_off_starts;
    int presents = 0;

    // Line k of the lines scrolled off, as UTF-8 text without its trailing
    // spaces.
    std::string scrolled_off_line(int k) const
    {
        std::string out;
        for (uint32_t at = scrolled_off_starts[k]; at < scrolled_off_starts[k + 1]; ++at)
            platform::emulated::append_utf8(
                out, platform::emulated::shown_character(scrolled_off_cells[at].code_point));
        return out.substr(0, out.find_last_not_of(' ') + 1);
    }
    // The written flag of cell x of line k (the trailing blanks not kept
    // were written).
    uint8_t scrolled_off_written_at(int k, int x) const
    {
        uint32_t at = scrolled_off_starts[k] + static_cast<uint32_t>(x);
        return at < scrolled_off_starts[k + 1] ? scrolled_off_written[at] : 1;
    }
};

inline t_captured_frame& captured_frame()
{
    static t_captured_frame captured;
    return captured;
}

inline void capture_frame(const platform::emulated::t_frame& frame)
{
    t_captured_frame& captured = captured_frame();
    captured.frame = frame;
    std::size_t count = static_cast<std::size_t>(frame.columns) * static_cast<std::size_t>(frame.rows);
    captured.cells.assign(frame.cells, frame.cells + count);
    captured.written.assign(frame.written, frame.written + count);
    captured.frame.cells = captured.cells.data();
    captured.frame.written = captured.written.data();
    const platform::emulated::t_lines& lines = frame.scrolled_off;
    std::size_t kept = lines.count > 0 ? lines.starts[lines.count] : 0;
    captured.scrolled_off_cells.assign(lines.cells, lines.cells + kept);
    captured.scrolled_off_written.assign(lines.written, lines.written + kept);
    captured.scrolled_off_starts.assign(lines.starts, lines.starts + (lines.count > 0 ? lines.count + 1 : 0));
    captured.frame.scrolled_off.cells = captured.scrolled_off_cells.data();
    captured.frame.scrolled_off.written = captured.scrolled_off_written.data();
    captured.frame.scrolled_off.starts = captured.scrolled_off_starts.data();
    ++captured.presents;
}

} // namespace test_support
