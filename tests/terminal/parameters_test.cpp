// The five parameter readings over the tricky texts: empty, marker first,
// ';' first, octal, overflow.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/parameters.h"

using namespace terminal;

TEST(Parameters, LeadingNumber)
{
    struct t_row
    {
        const char* text;
        int32_t expected;
    };
    const t_row rows[] = {
        {"", 7},    {"5", 5},  {"12;3", 12}, {"?5", 7},  {";5", 7},  {">1", 7},  {"0", 0},
        {"010", 8}, {"08", 0}, {"09", 0},    {"007", 7}, {"0;5", 0}, {"2;3", 2}, {"99999", 99999},
    };
    for (const t_row& row : rows)
        EXPECT_EQ(leading_number(row.text, 7), row.expected) << "text \"" << row.text << "\"";
}

TEST(Parameters, TwoNumbers)
{
    struct t_row
    {
        const char* text;
        int32_t first;
        int32_t second;
    };
    const t_row rows[] = {
        {"", 1, 99},       {"5", 5, 99},    {"5;", 5, 99},   {";5", 1, 99},   {"5;6", 5, 6}, {"5;6;7", 5, 6},
        {"010;011", 8, 9}, {"?5;6", 1, 99}, {"08;5", 0, 99}, {"5;;6", 5, 99}, {"0;0", 0, 0},
    };
    for (const t_row& row : rows) {
        int32_t first = 1;
        int32_t second = 99;
        two_numbers(row.text, first, second);
        EXPECT_EQ(first, row.first) << "text \"" << row.text << "\"";
        EXPECT_EQ(second, row.second) << "text \"" << row.text << "\"";
    }
}

TEST(Parameters, WholeNumber)
{
    struct t_row
    {
        const char* text;
        int32_t expected;
    };
    const t_row rows[] = {
        {"", 7},
        {"5", 5},
        {"010", 10},
        {"00", 0},
        {"5;", 7},
        {";5", 7},
        {"5;6", 7},
        {"?5", 7},
        // 32-bit arithmetic that wraps.
        {"4294967297", 1},
        {"4294967295", -1},
        {"2147483648", INT32_MIN},
    };
    for (const t_row& row : rows)
        EXPECT_EQ(whole_number(row.text, 7), row.expected) << "text \"" << row.text << "\"";
}

TEST(Parameters, PrivateModeNumber)
{
    struct t_row
    {
        const char* text;
        int32_t expected;
    };
    const t_row rows[] = {
        {"?1", 1},       {"?1;25", 25}, {"?25;1", 1},       {"?1;", 0},
        {"?1049", 1049}, {"?0047", 47}, {"?4294967297", 1},
    };
    for (const t_row& row : rows)
        EXPECT_EQ(private_mode_number(row.text), row.expected) << "text \"" << row.text << "\"";
}

TEST(Parameters, SgrValues)
{
    struct t_row
    {
        const char* text;
        std::vector<int32_t> expected;
    };
    const t_row rows[] = {
        {"", {0}},         {"1", {1}},
        {"1;", {1, 0}},    {";1", {0, 1}},
        {";;", {0, 0, 0}}, {"1;31;44", {1, 31, 44}},
        {"?7", {7}},       {"38;5;1", {38, 5, 1}},
        {"010", {10}},     {"4294967297", {1}},
    };
    for (const t_row& row : rows) {
        std::vector<int32_t> values;
        sgr_values(row.text, [&](int32_t value) { values.push_back(value); });
        EXPECT_EQ(values, row.expected) << "text \"" << row.text << "\"";
    }
}

#if defined(__GLIBC__) && LONG_MAX > INT_MAX
TEST(Parameters, GlibcKeepsTheLowBitsOfAnOverlongPercentI)
{
    EXPECT_EQ(leading_number("2147483648", 7), INT32_MIN);
    EXPECT_EQ(leading_number("4294967297", 7), 1);
}
#endif

TEST(Parameters, WrappingArithmetic)
{
    EXPECT_EQ(wrapping_sub(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(wrapping_sub(0, INT32_MIN), INT32_MIN);
    EXPECT_EQ(wrapping_add(INT32_MAX, 1), INT32_MIN);
}
