// The host's text in a character set other than Latin-1. UTF-8 and code page
// 437 bytes are decoded into characters before the parser sees them: ASCII
// (controls and ESC included) goes on to the byte parser as ever, and every
// other character is text. So the bytes 0x80..0x9F are never C1 controls in
// these sets: in UTF-8 they are continuation bytes, in code page 437 letters.
#include "terminal/char_width.h"
#include "terminal/cp437.h"
#include "terminal/terminal.h"

void t_terminal::set_host_charset(t_charset host_charset)
{
    charset = host_charset;
    utf8.reset();
}

void t_terminal::receive_decoded(uint8_t c)
{
    if (charset == t_charset::cp437) {
        on_character(cp437::to_code_point(c));
        return;
    }
    utf8.feed(c, [this](char32_t code_point) { on_character(code_point); });
}

void t_terminal::on_character(char32_t code_point)
{
    if (code_point < 0x80) {
        on_state(static_cast<uint8_t>(code_point));
        return;
    }
    switch (parser_state) {
    // As the bytes 0x80..0xFF in Latin-1: an escape waits on for its final.
    case state_escape: break;
    // A title may be UTF-8: the character is kept, where Latin-1's upper
    // half prints.
    case state_osc_string: collect_code_point(code_point); break;
    // Ground, and the places where Latin-1's upper half prints: the
    // sequence stays open.
    default: print_code_point(code_point); break;
    }
}

void t_terminal::print_code_point(char32_t code_point)
{
    last_char = code_point;
    console->put_code_point(code_point, unicode::char_width(code_point));
}

void t_terminal::collect_code_point(char32_t code_point)
{
    // Whole characters only, so that the text stays UTF-8 at the bound.
    std::string bytes;
    host_encoding::append_utf8(code_point, bytes);
    if (seq_text.size() + bytes.size() <= max_seq_text)
        seq_text += bytes;
}

void t_terminal::put_last_char()
{
    // ASCII and Latin-1 go through the console's byte tables, the line-drawing
    // set included, as they did when first printed.
    if (last_char < 0x80 || charset == t_charset::latin1)
        console->put_char(static_cast<uint8_t>(last_char));
    else
        console->put_code_point(last_char, unicode::char_width(last_char));
}

int t_terminal::last_char_width() const
{
    if (last_char < 0x80 || charset == t_charset::latin1)
        return 1;
    return unicode::char_width(last_char);
}
