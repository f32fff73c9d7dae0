// The lines that scroll off the top of the console's own screen between two
// presents, kept for the frame so that they reach the scrollback of the
// user's terminal. Bounded: past its limit the oldest line goes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/emulated_console/frame.h"

namespace platform::emulated {

class t_scrolled_off_lines
{
public:
    // Starts over for lines of columns cells on a screen of rows rows:
    // nothing held, the limit worked out for that size.
    void start(int columns, int rows);
    // Keeps one line (columns cells and their written flags) as the newest.
    void push(const t_cell* cells, const uint8_t* written);
    // The lines held, oldest first; valid until the next push or clear.
    t_rows oldest_first();
    // Forgets every line; the storage stays for the next batch.
    void clear();

    int limit() const { return limit_; }

private:
    int columns_ = 0;
    int limit_ = 0;
    int count_ = 0;
    // Once count_ reached limit_ the storage is a ring: next_ is the slot of
    // the oldest line, which the next push overwrites.
    int next_ = 0;
    std::vector<t_cell> cells_;
    std::vector<uint8_t> written_;
};

} // namespace platform::emulated
