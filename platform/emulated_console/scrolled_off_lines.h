// The lines that scroll off the top of the console's own screen between two
// presents, kept for the frame so that they reach the scrollback of the
// user's terminal. Bounded: past its limits the oldest lines go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/emulated_console/frame.h"

namespace platform::emulated {

class t_scrolled_off_lines
{
public:
    // Starts over for lines of columns cells on a screen of rows rows:
    // nothing held, the limits worked out for that size.
    void start(int columns, int rows);
    // Keeps one line (columns cells and their written flags) as the newest;
    // its trailing blanks are not kept.
    void push(const t_cell* cells, const uint8_t* written);
    // The lines held, oldest first; valid until the next push or clear.
    t_lines oldest_first() const;
    // Forgets every line; the storage stays for the next batch.
    void clear();

private:
    void drop_oldest();
    std::size_t cells_held() const { return cells_.size() - starts_[first_]; }
    int lines_held() const { return static_cast<int>(starts_.size() - 1 - first_); }

    int columns_ = 1;
    std::size_t cell_limit_ = 0;
    int line_limit_ = 0;
    // Line k (counting dropped ones) is cells_[starts_[k] .. starts_[k + 1]);
    // the lines before first_ were dropped, and their cells go once they are
    // half of what is stored.
    std::vector<t_cell> cells_;
    std::vector<uint8_t> written_;
    std::vector<uint32_t> starts_{0};
    std::size_t first_ = 0;
};

} // namespace platform::emulated
