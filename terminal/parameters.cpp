// The parameter readings of the control-sequence handlers. The "%i"
// readings give what the C library's sscanf gives with glibc on a 64-bit
// machine, octal and all, read here by hand: sscanf's format parsing and
// string stream cost more than the rest of a control sequence.
#include "terminal/parameters.h"

namespace terminal {
namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value of c as a digit of bases up to 16; 16 for any other byte.
unsigned digit_value(char c)
{
    if (is_digit(c))
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A') + 10;
    return 16;
}

// One "%i" conversion from p: white space skipped, an optional sign, then
// hexadecimal after 0x or 0X, octal after 0, decimal otherwise, up to the
// first byte that is not a digit of the base. The number goes through a
// 64-bit long as strtol makes it (saturated at its limits) and keeps its low
// 32 bits, as glibc stores a long into the int. On success value is set and
// the byte after the number returned; with no digit, nothing is read: null,
// value untouched. "0x" with no hexadecimal digit after it reads 0 and the
// x is gone, as in glibc.
const char* read_percent_i(const char* p, int32_t& value)
{
    while (is_space(*p))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    unsigned base = 10;
    bool any_digit = false;
    if (*p == '0') {
        any_digit = true;
        ++p;
        base = 8;
        if (*p == 'x' || *p == 'X') {
            base = 16;
            ++p;
        }
    }
    // Magnitudes from 2^63 up all saturate alike, so the sum stops there.
    constexpr uint64_t saturated = uint64_t{1} << 63;
    uint64_t magnitude = 0;
    for (unsigned digit = digit_value(*p); digit < base; digit = digit_value(*++p)) {
        any_digit = true;
        magnitude = magnitude > saturated / base ? saturated : magnitude * base + digit;
    }
    if (!any_digit)
        return nullptr;
    int64_t number = 0;
    if (magnitude >= saturated)
        number = negative ? INT64_MIN : INT64_MAX;
    else
        number = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    value = static_cast<int32_t>(number);
    return p;
}

} // namespace

int32_t leading_number(const std::string& text, int32_t fallback)
{
    int32_t value = fallback;
    read_percent_i(text.c_str(), value);
    return value;
}

void two_numbers(const std::string& text, int32_t& first, int32_t& second)
{
    const char* after_first = read_percent_i(text.c_str(), first);
    if (after_first && *after_first == ';')
        read_percent_i(after_first + 1, second);
}

int32_t whole_number(const std::string& text, int32_t fallback)
{
    if (text.empty())
        return fallback;
    uint32_t value = 0;
    for (char c : text) {
        if (!is_digit(c))
            return fallback;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return static_cast<int32_t>(value);
}

int32_t private_mode_number(const std::string& text)
{
    std::size_t start = text.size();
    while (start > 0 && is_digit(text[start - 1]))
        --start;
    uint32_t value = 0;
    for (std::size_t i = start; i < text.size(); ++i)
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    return static_cast<int32_t>(value);
}

} // namespace terminal
