// Reading a fuzzer's input: sizes and choices from its first bytes, then the
// rest cut into chunks whose lengths a small generator seeded by the input
// picks, so one input always runs the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// An invariant of the code under test: when it breaks, the run ends as a
// crash would, so the fuzzer keeps the input.
inline void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

class t_input
{
public:
    t_input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The next byte, or 0 past the end.
    uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
    // A number from low to high taken from the next two bytes.
    int number(int low, int high)
    {
        unsigned value = byte();
        value |= static_cast<unsigned>(byte()) << 8;
        return low + static_cast<int>(value % static_cast<unsigned>(high - low + 1));
    }

    const uint8_t* rest() const { return data_ + position_; }
    std::size_t rest_size() const { return size_ - position_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Chunk lengths: mostly short (one byte per packet is what hosts do to us at
// the worst), now and then long.
class t_chunker
{
public:
    explicit t_chunker(uint32_t seed) : state_(seed * 2654435761u + 1) {}

    uint32_t next()
    {
        // xorshift32: enough to vary the cuts, and the same for one seed.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    std::size_t length()
    {
        uint32_t r = next();
        switch (r & 3) {
        case 0: return 1;
        case 1: return 1 + (r >> 8) % 16;
        case 2: return 1 + (r >> 8) % 512;
        default: return 1 + (r >> 8) % 8192;
        }
    }

    // The next length, cut to what is left.
    std::size_t length(std::size_t left)
    {
        std::size_t wanted = length();
        return wanted < left ? wanted : left;
    }

private:
    uint32_t state_;
};

} // namespace fuzz
