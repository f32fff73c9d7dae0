// The host's data a block at a time. Most of what hosts send is printable
// text in the ground state: a run of it goes to the console in one call, so
// that the console and its screen buffer store it in one loop. Every other
// byte takes the byte path (receive_byte), which leaves the parser where a
// run can follow.
#include <algorithm>
#include <cstring>

#include "terminal/char_width.h"
#include "terminal/terminal.h"

namespace {

bool is_printable_ascii(uint8_t c)
{
    return c >= 0x20 && c < 0x7F;
}

// Where the printable ASCII from bytes on ends. Eight bytes are looked at
// together while they last: a byte below 0x20 sets its high bit in the
// first word below, one above 0x7E in the second (0x7F + 1 is 0x80, higher
// bytes have the bit already), and no byte without one gives it to another.
const uint8_t* printable_ascii_end(const uint8_t* bytes, const uint8_t* end)
{
    constexpr uint64_t ones = 0x0101010101010101;
    constexpr uint64_t high_bits = 0x8080808080808080;
    while (end - bytes >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        uint64_t below = (word - 0x20 * ones) & ~word;
        uint64_t above = (word + ones) | word;
        if ((below | above) & high_bits)
            break;
        bytes += 8;
    }
    while (bytes != end && is_printable_ascii(*bytes))
        ++bytes;
    return bytes;
}

// What the parameter state collects and stays in.
bool is_parameter(uint8_t c)
{
    return (c >= '0' && c <= '9') || c == ';';
}

} // namespace

void t_terminal::receive(const uint8_t* bytes, std::size_t count)
{
    const uint8_t* end = bytes + count;
    while (bytes != end) {
        if (utf8.in_sequence()) {
            receive_byte(*bytes++);
            continue;
        }
        if (parser_state == state_ground) {
            if (is_printable_ascii(*bytes)) {
                bytes = put_ascii_run(bytes, end);
                continue;
            }
            // ESC [ opens a control sequence, as the escape state would.
            if (*bytes == 0x1B && end - bytes >= 2 && bytes[1] == '[') {
                seq_text.clear();
                parser_state = state_csi_entry;
                bytes += 2;
                continue;
            }
            // Latin-1 and code page 437 keep their upper halves on the byte
            // path: a letter here and there in text that is mostly ASCII.
            if (*bytes >= 0x80 && charset == t_charset::utf8) {
                bytes = put_utf8_run(bytes, end);
                continue;
            }
        }
        // The digits and separators of a control sequence's parameters are
        // collected together (the first of them ends the entry state).
        if ((parser_state == state_csi_entry || parser_state == state_csi_param) && is_parameter(*bytes)) {
            parser_state = state_csi_param;
            bytes = collect_parameters(bytes, end);
            continue;
        }
        receive_byte(*bytes++);
    }
}

const uint8_t* t_terminal::collect_parameters(const uint8_t* bytes, const uint8_t* end)
{
    const uint8_t* run_end = bytes;
    while (run_end != end && is_parameter(*run_end))
        ++run_end;
    // As collect, a byte at a time: what passes the bound is dropped.
    auto room = max_seq_text - std::min(seq_text.size(), max_seq_text);
    auto taken = std::min(room, static_cast<std::size_t>(run_end - bytes));
    seq_text.append(reinterpret_cast<const char*>(bytes), taken);
    return run_end;
}

const uint8_t* t_terminal::put_ascii_run(const uint8_t* bytes, const uint8_t* end)
{
    const uint8_t* run_end = printable_ascii_end(bytes, end);
    last_char = run_end[-1];
    console->put_text(bytes, static_cast<std::size_t>(run_end - bytes));
    return run_end;
}

const uint8_t* t_terminal::put_utf8_run(const uint8_t* bytes, const uint8_t* end)
{
    char32_t code_points[run_capacity];
    uint8_t widths[run_capacity];
    std::size_t count = 0;
    auto add = [&](char32_t code_point) {
        code_points[count] = code_point;
        widths[count] = static_cast<uint8_t>(code_point < 0x80 ? 1 : unicode::char_width(code_point));
        ++count;
    };
    // A byte adds two characters at most (a U+FFFD for the sequence it
    // breaks off, then its own).
    while (bytes != end && count + 2 <= run_capacity) {
        uint8_t c = *bytes;
        // Controls, ESC and DEL end the run: the byte path acts on them,
        // after a U+FFFD for any sequence they break off.
        if (c < 0x20 || c == 0x7F)
            break;
        if (!utf8.in_sequence()) {
            if (c < 0x80) {
                add(c);
                ++bytes;
                continue;
            }
            char32_t whole = 0;
            if (int length = t_utf8_decoder::decode_whole(bytes, end, whole)) {
                add(whole);
                bytes += length;
                continue;
            }
        }
        utf8.feed(c, add);
        ++bytes;
    }
    if (count != 0) {
        last_char = code_points[count - 1];
        console->put_characters(code_points, widths, count);
    }
    return bytes;
}
