// The scrolled-off lines: appended without their trailing blanks, the
// oldest dropped past the limits.
#include "platform/emulated_console/scrolled_off_lines.h"

#include <algorithm>

namespace platform::emulated {

void t_scrolled_off_lines::start(int columns, int rows)
{
    columns_ = std::max(columns, 1);
    std::size_t screen = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(std::max(rows, 1));
    cell_limit_ = std::max<std::size_t>(max_scrolled_off_cells, screen);
    line_limit_ = std::max(max_scrolled_off_lines, rows);
    clear();
}

void t_scrolled_off_lines::push(const t_cell* cells, const uint8_t* written)
{
    // A blank is a space in the default attribute that something wrote; a
    // cell nothing wrote is kept (the tty shows its own there).
    std::size_t length = static_cast<std::size_t>(columns_);
    while (length > 0 && written[length - 1] && cells[length - 1] == t_cell{})
        --length;
    while (lines_held() > 0 && (lines_held() >= line_limit_ || cells_held() + length > cell_limit_))
        drop_oldest();
    cells_.insert(cells_.end(), cells, cells + length);
    written_.insert(written_.end(), written, written + length);
    starts_.push_back(static_cast<uint32_t>(cells_.size()));
}

void t_scrolled_off_lines::drop_oldest()
{
    ++first_;
    // The room of the dropped lines goes once they are half of what is
    // stored, cells and line starts together: each drop pays for its share.
    if (2 * (starts_[first_] + first_) < cells_.size() + starts_.size())
        return;
    auto dead = static_cast<std::ptrdiff_t>(starts_[first_]);
    cells_.erase(cells_.begin(), cells_.begin() + dead);
    written_.erase(written_.begin(), written_.begin() + dead);
    starts_.erase(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(first_));
    for (uint32_t& start : starts_)
        start -= static_cast<uint32_t>(dead);
    first_ = 0;
}

t_lines t_scrolled_off_lines::oldest_first() const
{
    return {cells_.data(), written_.data(), starts_.data() + first_, lines_held()};
}

void t_scrolled_off_lines::clear()
{
    cells_.clear();
    written_.clear();
    starts_.assign(1, 0);
    first_ = 0;
}

} // namespace platform::emulated
