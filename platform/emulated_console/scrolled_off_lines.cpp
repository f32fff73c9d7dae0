// The scrolled-off lines: appended until the limit, a ring after it.
#include "platform/emulated_console/scrolled_off_lines.h"

#include <algorithm>

namespace platform::emulated {

void t_scrolled_off_lines::start(int columns, int rows)
{
    columns_ = std::max(columns, 1);
    limit_ = std::max(std::max(rows, 1), max_scrolled_off_cells / columns_);
    clear();
}

void t_scrolled_off_lines::push(const t_cell* cells, const uint8_t* written)
{
    auto width = static_cast<std::ptrdiff_t>(columns_);
    if (count_ < limit_) {
        cells_.insert(cells_.end(), cells, cells + width);
        written_.insert(written_.end(), written, written + width);
        ++count_;
        return;
    }
    std::ptrdiff_t at = next_ * width;
    std::copy_n(cells, width, cells_.begin() + at);
    std::copy_n(written, width, written_.begin() + at);
    next_ = next_ + 1 == limit_ ? 0 : next_ + 1;
}

t_rows t_scrolled_off_lines::oldest_first()
{
    if (next_ != 0) {
        auto at = static_cast<std::ptrdiff_t>(next_) * columns_;
        std::rotate(cells_.begin(), cells_.begin() + at, cells_.end());
        std::rotate(written_.begin(), written_.begin() + at, written_.end());
        next_ = 0;
    }
    return {cells_.data(), written_.data(), count_};
}

void t_scrolled_off_lines::clear()
{
    cells_.clear();
    written_.clear();
    count_ = 0;
    next_ = 0;
}

} // namespace platform::emulated
