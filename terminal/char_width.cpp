// The width table look-up in two steps: the block of 256 code points a code
// point falls in names a block of packed 2-bit widths. Most blocks hold one
// width throughout and share one of three uniform blocks; the few that mix
// widths get their own. Built once from the generated runs, which stay the
// one source of the widths.
#include "terminal/char_width.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "terminal/char_width_table.h"

namespace unicode {
namespace {

constexpr char32_t block_size = 256;
// One past the last code point; beyond it every value takes one cell.
constexpr char32_t code_point_end = 0x110000;
constexpr std::size_t block_count = code_point_end / block_size;

using t_packed_block = std::array<uint8_t, block_size / 4>;
constexpr int uniform_blocks = 3;

class t_width_blocks
{
public:
    t_width_blocks();
    int width(char32_t code_point) const
    {
        if (code_point >= code_point_end)
            return 1;
        const t_packed_block& block = packed[block_of[code_point / block_size]];
        unsigned low = code_point % block_size;
        return (block[low / 4] >> (low % 4 * 2)) & 3;
    }

private:
    void set_width(char32_t code_point, int width);

    // Per block of code points, its index in packed.
    std::array<uint16_t, block_count> block_of;
    // Four widths a byte, the lowest bits first. The first three blocks
    // hold width 0, 1 and 2 throughout.
    std::vector<t_packed_block> packed;
};

t_width_blocks::t_width_blocks()
{
    for (int width = 0; width < uniform_blocks; ++width) {
        t_packed_block block;
        block.fill(static_cast<uint8_t>(width * 0x55));
        packed.push_back(block);
    }
    block_of.fill(1);
    for (std::size_t i = 0; i < width_run_count; ++i) {
        const t_width_run& run = width_runs[i];
        char32_t last = std::min<char32_t>(run.last, code_point_end - 1);
        for (char32_t code_point = run.first; code_point <= last;) {
            char32_t block_last = code_point | (block_size - 1);
            if (code_point % block_size == 0 && last >= block_last) {
                block_of[code_point / block_size] = run.width;
                code_point = block_last + 1;
            } else {
                set_width(code_point++, run.width);
            }
        }
    }
}

void t_width_blocks::set_width(char32_t code_point, int width)
{
    uint16_t& index = block_of[code_point / block_size];
    // A uniform block about to hold a second width becomes a block of its own.
    if (index < uniform_blocks) {
        packed.push_back(packed[index]);
        index = static_cast<uint16_t>(packed.size() - 1);
    }
    unsigned low = code_point % block_size;
    uint8_t& four = packed[index][low / 4];
    unsigned shift = low % 4 * 2;
    four = static_cast<uint8_t>((four & ~(3u << shift)) | (static_cast<unsigned>(width) << shift));
}

// Built at start-up from the runs, which are constant data and so ready
// before it; nothing asks for a width while the program is being built. (A
// static inside table_width would cost every look-up its guard and the
// registers its construction needs.)
const t_width_blocks width_blocks;

} // namespace

int table_width(char32_t code_point)
{
    return width_blocks.width(code_point);
}

} // namespace unicode
