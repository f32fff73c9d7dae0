// Cell widths from the Unicode 15 table: one row per kind of character.
#include <gtest/gtest.h>

#include <vector>

#include "terminal/char_width.h"
#include "terminal/char_width_table.h"

namespace {

struct t_width_case
{
    char32_t code_point;
    int width;
};

const std::vector<t_width_case> width_table = {
    {U'A', 1},    {0xE9, 1},                  // é
    {0xAD, 1},                                // soft hyphen shows
    {0x2500, 1},                              // box drawing: ambiguous width counts as 1
    {0x2603, 1},                              // snowman: an emoji only with a selector
    {0xFFFD, 1},  {0x10FFFF, 1}, {0x0300, 0}, // combining grave accent
    {0x036F, 0},  {0x0483, 0},                // combining Cyrillic titlo
    {0x200B, 0},                              // zero width space
    {0x200D, 0},                              // zero width joiner
    {0xFE0F, 0},                              // variation selector 16
    {0x1160, 0},                              // Hangul jungseong filler
    {0x3099, 0},                              // combining kana voiced mark, in a wide block
    {0xE0001, 0},                             // language tag
    {0x1100, 2},                              // Hangul choseong
    {0x3000, 2},                              // ideographic space
    {0x4E00, 2},  {0x65E5, 2},                // 日
    {0x9FFF, 2},  {0xAC00, 2},                // Hangul syllable
    {0xFF21, 2},                              // fullwidth A
    {0x231A, 2},                              // watch: emoji presentation
    {0x1F600, 2},                             // grinning face
    {0x1F3FB, 2},                             // skin tone modifier
    {0x20000, 2},                             // CJK extension B
    {0x2FFFD, 2},                             // unassigned, wide by default
    {0x3FFFD, 2}, {0xE000, 1},                // private use
};

} // namespace

TEST(CharWidth, FollowsTheUnicodeTable)
{
    for (const t_width_case& row : width_table)
        EXPECT_EQ(unicode::char_width(row.code_point), row.width)
            << std::hex << static_cast<uint32_t>(row.code_point);
}

TEST(CharWidth, TableRunsAreOrderedAndApart)
{
    ASSERT_GT(unicode::width_run_count, 0u);
    for (std::size_t i = 0; i < unicode::width_run_count; ++i) {
        const unicode::t_width_run& run = unicode::width_runs[i];
        EXPECT_LE(run.first, run.last);
        EXPECT_NE(run.width, 1);
        if (i > 0) {
            EXPECT_LT(unicode::width_runs[i - 1].last, run.first);
        }
    }
}

// Every code point, walked in order beside the generated runs: the width of
// the run holding it, 1 outside them; values beyond the last code point
// take one cell.
TEST(CharWidth, EveryCodePointAsTheRunsSay)
{
    std::size_t run = 0;
    int mismatches = 0;
    for (char32_t code_point = 0; code_point < 0x110000 && mismatches < 10; ++code_point) {
        while (run < unicode::width_run_count && unicode::width_runs[run].last < code_point)
            ++run;
        bool in_run = run < unicode::width_run_count && unicode::width_runs[run].first <= code_point;
        int expected = in_run ? unicode::width_runs[run].width : 1;
        if (unicode::table_width(code_point) != expected || unicode::char_width(code_point) != expected) {
            ADD_FAILURE() << std::hex << static_cast<uint32_t>(code_point) << ": table "
                          << unicode::table_width(code_point) << ", expected " << expected;
            ++mismatches;
        }
    }
    for (char32_t beyond : {char32_t{0x110000}, char32_t{0x7FFFFFFF}, char32_t{0xFFFFFFFF}})
        EXPECT_EQ(unicode::char_width(beyond), 1) << std::hex << static_cast<uint32_t>(beyond);
}
