// The five parameter readings over the tricky texts: empty, marker first,
// ';' first, octal, overflow.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "terminal/parameters.h"

using namespace terminal;

// Past an int a number keeps the low 32 bits of the 64-bit long; past a
// long it saturates at the long's limits, whose low bits are -1 and 0.
TEST(Parameters, LeadingNumber)
{
    struct t_row
    {
        const char* text;
        int32_t expected;
    };
    const t_row rows[] = {
        {"", 7},
        {"5", 5},
        {"12;3", 12},
        {"?5", 7},
        {";5", 7},
        {">1", 7},
        {"0", 0},
        {"010", 8},
        {"08", 0},
        {"09", 0},
        {"007", 7},
        {"0;5", 0},
        {"2;3", 2},
        {"99999", 99999},
        {"=3", 7},
        {"<", 7},
        {"00", 0},
        {"0189", 1},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MIN},
        {"4294967297", 1},
        {"-2147483649", INT32_MAX},
        {"037777777777", -1},
        {"9223372036854775807", -1},
        {"9223372036854775808", -1},
        {"99999999999999999999999999", -1},
        {"01777777777777777777777", -1},
        {"02000000000000000000000", -1},
        {"-9223372036854775808", 0},
        {"-99999999999999999999", 0},
        {"0000000000000000000000000000012", 10},
    };
    for (const t_row& row : rows)
        EXPECT_EQ(leading_number(row.text, 7), row.expected) << "text \"" << row.text << "\"";
}

// The first number of each row is also what leading_number reads. The rows
// from "-5" on hold bytes the parser never collects (signs, white space, an
// x): read as sscanf reads them all the same.
TEST(Parameters, TwoNumbers)
{
    struct t_row
    {
        const char* text;
        int32_t first;
        int32_t second;
    };
    const t_row rows[] = {
        {"", 1, 99},
        {"5", 5, 99},
        {"5;", 5, 99},
        {";5", 1, 99},
        {"5;6", 5, 6},
        {"5;6;7", 5, 6},
        {"010;011", 8, 9},
        {"?5;6", 1, 99},
        {"08;5", 0, 99},
        {"5;;6", 5, 99},
        {"0;0", 0, 0},
        {"5;?6", 5, 99},
        {";", 1, 99},
        {";;", 1, 99},
        {"07;09", 7, 0},
        {"0;", 0, 99},
        {"4294967297;99999999999999999999", 1, -1},
        {"-5", -5, 99},
        {"+5", 5, 99},
        {"-", 1, 99},
        {"+", 1, 99},
        {"- 5", 1, 99},
        {" 5", 5, 99},
        {"\t7", 7, 99},
        {"5; 6", 5, 6},
        {"5 ;6", 5, 99},
        {"5;-6", 5, -6},
        {"5;+", 5, 99},
        {"0x1F;7", 31, 7},
        {"0X1f", 31, 99},
        {"0x;5", 0, 5},
        {"0xg;5", 0, 99},
        {"-0x10", -16, 99},
        {"-08", 0, 99},
        {"0x8000000000000000", -1, 99},
        {"-0x8000000000000001", 0, 99},
    };
    for (const t_row& row : rows) {
        int32_t first = 1;
        int32_t second = 99;
        two_numbers(row.text, first, second);
        EXPECT_EQ(first, row.first) << "text \"" << row.text << "\"";
        EXPECT_EQ(second, row.second) << "text \"" << row.text << "\"";
        EXPECT_EQ(leading_number(row.text, 1), row.first) << "text \"" << row.text << "\"";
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

// The readings against the C library's own sscanf, on texts of the bytes
// the parser collects ("0123456789;?<>="): up to four pieces, each a
// separator or marker or none, then up to 22 digits (enough to run past an
// int and a long; a leading 0 one time in ten).
TEST(Parameters, PercentIReadingsMatchGlibcSscanf)
{
    const std::string separators = ";?<>=";
    std::mt19937 random(20240615);
    std::uniform_int_distribution<int> piece_count(0, 4);
    std::uniform_int_distribution<std::size_t> separator_of(0, separators.size());
    std::uniform_int_distribution<int> digit_count(0, 22);
    std::uniform_int_distribution<int> digit_of(0, 9);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (int piece = piece_count(random); piece > 0; --piece) {
            std::size_t separator = separator_of(random);
            if (separator < separators.size())
                text += separators[separator];
            for (int digit = digit_count(random); digit > 0; --digit)
                text += static_cast<char>('0' + digit_of(random));
        }

        int expected = 7;
        if (std::sscanf(text.c_str(), "%i", &expected) != 1)
            expected = 7;
        ASSERT_EQ(leading_number(text, 7), expected) << "text \"" << text << "\"";

        int first = 1;
        int second = 99;
        std::sscanf(text.c_str(), "%i;%i", &first, &second);
        int32_t read_first = 1;
        int32_t read_second = 99;
        two_numbers(text, read_first, read_second);
        ASSERT_EQ(read_first, first) << "text \"" << text << "\"";
        ASSERT_EQ(read_second, second) << "text \"" << text << "\"";
    }
}
#endif

TEST(Parameters, WrappingArithmetic)
{
    EXPECT_EQ(wrapping_sub(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(wrapping_sub(0, INT32_MIN), INT32_MIN);
    EXPECT_EQ(wrapping_add(INT32_MAX, 1), INT32_MIN);
}
