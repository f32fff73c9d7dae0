// Turns the bytes a terminal sends for keys into console key records with
// Windows virtual-key codes, and bracketed pastes into paste records. Pure:
// bytes in, records out; reading the terminal is input.cpp's job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/platform.h"

namespace platform::posix {

// Virtual-key codes of the keys a terminal can report.
namespace vk {
constexpr uint16_t back = 0x08, tab = 0x09, enter = 0x0D, escape = 0x1B, space = 0x20;
constexpr uint16_t prior = 0x21, next = 0x22, end = 0x23, home = 0x24;
constexpr uint16_t left = 0x25, up = 0x26, right = 0x27, down = 0x28;
constexpr uint16_t insert = 0x2D, del = 0x2E, clear = 0x0C;
constexpr uint16_t f1 = 0x70; // F1..F24 are f1 + 0..23
constexpr uint16_t multiply = 0x6A, add = 0x6B, separator = 0x6C, subtract = 0x6D;
constexpr uint16_t decimal = 0x6E, divide = 0x6F, numpad0 = 0x60;
constexpr uint16_t oem_1 = 0xBA, oem_plus = 0xBB, oem_comma = 0xBC, oem_minus = 0xBD;
constexpr uint16_t oem_period = 0xBE, oem_2 = 0xBF, oem_3 = 0xC0, oem_4 = 0xDB;
constexpr uint16_t oem_5 = 0xDC, oem_6 = 0xDD, oem_7 = 0xDE;
constexpr uint16_t none = 0x00; // characters no key of a US keyboard gives
} // namespace vk

// Control-key state bits besides platform::shift_pressed.
constexpr uint32_t left_alt_pressed = 0x0002;
constexpr uint32_t left_ctrl_pressed = 0x0008;

class t_key_decoder
{
public:
    // Longest control sequence taken from the terminal; longer ones are
    // dropped as garbage.
    static constexpr std::size_t max_sequence = 32;
    // A paste is handed on in pieces of at most this many bytes, so a huge
    // paste never has to be held whole.
    static constexpr std::size_t max_paste_piece = 64 * 1024;

    // Decodes bytes as they were read. Complete keys become records; an
    // incomplete sequence at the end is held back for the next bytes.
    void feed(const uint8_t* bytes, std::size_t count);
    void feed(const std::string& bytes)
    {
        feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Nothing more is coming for now: what is held back is decoded as it
    // stands (a lone ESC is the Escape key). An open paste stays open.
    void finish();

    // What is held back: nothing, a lone ESC, or a longer incomplete key.
    bool holds_lone_escape() const { return pending_ == "\x1b"; }
    bool holds_partial() const { return !pending_.empty(); }
    bool in_paste() const { return pasting_; }

    // Decoded records, oldest first; each paste record has its text in
    // pastes, in the same order.
    std::deque<t_input_record> records;
    std::deque<std::string> pastes;

    // The last cursor position report (CSI row ; column R), 1-based; such a
    // reply is not a key.
    bool has_cursor_report = false;
    int report_row = 0;
    int report_column = 0;

private:
    std::string pending_; // an incomplete key sequence
    bool pasting_ = false;
    std::string paste_; // the open paste's bytes so far

    // Decodes from pending_[at]; returns the bytes used, 0 when incomplete.
    std::size_t decode_one(std::size_t at, bool final_pass);
    std::size_t decode_escape(std::size_t at, bool final_pass);
    std::size_t decode_csi(std::size_t at, bool final_pass);
    std::size_t decode_ss3(std::size_t at, bool final_pass);
    std::size_t decode_utf8(std::size_t at, bool final_pass, uint32_t state);
    void take_paste_bytes(const uint8_t* bytes, std::size_t count, std::size_t& used);
    void end_paste_piece();

    void key(uint16_t virtual_key, uint8_t character, uint32_t state);
    void character_key(uint32_t code, uint32_t state);
};

} // namespace platform::posix
