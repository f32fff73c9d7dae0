// The width table search: the runs of non-1 widths are sorted, so a binary
// search finds the one holding a code point, if any.
#include "terminal/char_width.h"

#include <algorithm>

#include "terminal/char_width_table.h"

namespace unicode {

int table_width(char32_t code_point)
{
    // The CJK ideographs, most of the wide text a host sends, without the
    // search.
    if (code_point >= 0x4E00 && code_point <= 0x9FFF)
        return 2;
    const t_width_run* end = width_runs + width_run_count;
    const t_width_run* run = std::upper_bound(width_runs, end, code_point,
                                              [](char32_t c, const t_width_run& r) { return c < r.first; });
    if (run == width_runs)
        return 1;
    --run;
    return code_point <= run->last ? run->width : 1;
}

} // namespace unicode
