// The parameter readings of the control-sequence handlers. The "%i" readings
// are the C library's own, octal and all.
#include "terminal/parameters.h"

#include <cstdio>

namespace terminal {
namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int32_t leading_number(const std::string& text, int32_t fallback)
{
    int value = fallback;
    if (std::sscanf(text.c_str(), "%i", &value) != 1)
        return fallback;
    return value;
}

void two_numbers(const std::string& text, int32_t& first, int32_t& second)
{
    int a = first;
    int b = second;
    int read = std::sscanf(text.c_str(), "%i;%i", &a, &b);
    if (read >= 1)
        first = a;
    if (read >= 2)
        second = b;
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
