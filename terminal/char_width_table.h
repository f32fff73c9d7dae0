// The generated table behind char_width (char_width_table.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace unicode {

// Code points first..last (inclusive) take width cells.
struct t_width_run
{
    char32_t first;
    char32_t last;
    uint8_t width;
};

extern const t_width_run width_runs[];
extern const std::size_t width_run_count;

} // namespace unicode
