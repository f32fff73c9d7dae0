// Turns the bytes the tty sends for keys into console key records with
// Windows virtual-key codes, and bracketed pastes into paste records. Pure:
// bytes in, records out; reading the tty is console_input.cpp's job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/platform.h"

namespace platform::posix {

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

    // unicode: the character typed when it is not the 8-bit character.
    void key(uint16_t virtual_key, uint8_t character, uint32_t state, char32_t unicode = 0);
    void character_key(uint32_t code, uint32_t state);
};

} // namespace platform::posix
