// The five ways a control-sequence handler reads its parameters from the raw
// collected text (markers, digits and ';'). Handlers disagree on multi-value
// and marked texts on purpose, so each reading is its own function.
#pragma once

#include <cstdint>
#include <string>

namespace terminal {

// "%i" at the very start of the text; fallback when nothing is read (empty,
// a marker or ';' first). A leading 0 makes the number octal. The "%i"
// readings are sscanf's as glibc makes them on a 64-bit machine, on every
// platform: a number beyond a 64-bit long saturates, and the int keeps the
// low 32 bits of the long.
int32_t leading_number(const std::string& text, int32_t fallback);

// "%i;%i": each number not read keeps the value it came in with.
void two_numbers(const std::string& text, int32_t& first, int32_t& second);

// One or more decimal digits and nothing else, in wrapping 32-bit
// arithmetic; fallback for an empty text or any ';' or marker.
int32_t whole_number(const std::string& text, int32_t fallback);

// The digits after the last ';' (0 when the text ends in a non-digit).
// Callers use it only for texts that start with '?' and have two bytes.
int32_t private_mode_number(const std::string& text);

// Calls apply(value) for each ';'-separated piece, empty pieces included:
// the value of the piece's trailing digits, 0 when it has none.
template <class F>
void sgr_values(const std::string& text, F&& apply)
{
    uint32_t value = 0;
    for (char c : text) {
        if (c == ';') {
            apply(static_cast<int32_t>(value));
            value = 0;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<uint32_t>(c - '0');
        } else {
            // A marker restarts the piece's trailing run of digits.
            value = 0;
        }
    }
    apply(static_cast<int32_t>(value));
}

// Parameter values pass to the console unclamped; the arithmetic on them is
// 32-bit and wraps instead of overflowing.
constexpr int32_t wrapping_add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t wrapping_sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace terminal
