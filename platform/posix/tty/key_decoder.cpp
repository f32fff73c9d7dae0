// The key decoder: terminal key bytes (xterm, tmux, the Linux console, rxvt)
// to console key records, bracketed pastes to paste records.
#include "platform/posix/tty/key_decoder.h"

#include <string_view>
#include <vector>

namespace platform::posix {
namespace {

constexpr uint8_t esc = 0x1B;
constexpr std::string_view paste_end = "\x1b[201~";

bool is_continuation(uint8_t c)
{
    return (c & 0xC0) == 0x80;
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
uint32_t modifier_state(int parameter)
{
    if (parameter < 2)
        return 0;
    int bits = parameter - 1;
    uint32_t state = 0;
    if (bits & 1)
        state |= shift_pressed;
    if (bits & (2 | 8))
        state |= left_alt_pressed;
    if (bits & 4)
        state |= left_ctrl_pressed;
    return state;
}

// The numbers of a parameter string "1;5"; an empty field is 0, digits past
// five are ignored so nothing overflows.
std::vector<int> numbers_of(std::string_view text)
{
    std::vector<int> numbers(1, 0);
    int digits = 0;
    for (char c : text) {
        if (c == ';' || c == ':') {
            numbers.push_back(0);
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 5) {
            numbers.back() = numbers.back() * 10 + (c - '0');
            ++digits;
        }
    }
    return numbers;
}

// The keys of CSI n ~ (and rxvt's n $, n ^, n @).
uint16_t tilde_key(int number)
{
    switch (number) {
    case 1:
    case 7: return vk::home; // 7: rxvt
    case 2: return vk::insert;
    case 3: return vk::del;
    case 4:
    case 8: return vk::end; // 8: rxvt
    case 5: return vk::prior;
    case 6: return vk::next;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return vk::function_key(number - 10); // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return vk::function_key(number - 11); // F6-F10
    case 23:
    case 24:
    case 25:
    case 26: return vk::function_key(number - 12); // F11-F14
    case 28:
    case 29: return vk::function_key(number - 13); // F15-F16
    case 31:
    case 32:
    case 33:
    case 34: return vk::function_key(number - 14); // F17-F20
    default: return 0;
    }
}

// Finals shared by CSI and SS3: cursor keys, Home/End, F1-F4.
uint16_t letter_key(uint8_t final_byte)
{
    switch (final_byte) {
    case 'A': return vk::up;
    case 'B': return vk::down;
    case 'C': return vk::right;
    case 'D': return vk::left;
    case 'H': return vk::home;
    case 'F': return vk::end;
    case 'E': return vk::clear; // keypad 5 ("begin")
    case 'P': return vk::f1;
    case 'Q': return vk::f2;
    case 'R': return vk::f3;
    case 'S': return vk::f4;
    default: return 0;
    }
}

// The character a special key reports on the console.
uint8_t key_character(uint16_t key)
{
    switch (key) {
    case vk::escape: return 0x1B;
    case vk::enter: return 0x0D;
    case vk::tab: return 0x09;
    case vk::back: return 0x08;
    default: return 0;
    }
}

// Printable ASCII punctuation on a US keyboard: its key and whether Shift
// gives it.
struct t_punctuation
{
    char character;
    uint16_t key;
    bool shifted;
};
constexpr t_punctuation punctuation[] = {
    {'!', '1', true},
    {'@', '2', true},
    {'#', '3', true},
    {'$', '4', true},
    {'%', '5', true},
    {'^', '6', true},
    {'&', '7', true},
    {'*', '8', true},
    {'(', '9', true},
    {')', '0', true},
    {';', vk::oem_1, false},
    {':', vk::oem_1, true},
    {'=', vk::oem_plus, false},
    {'+', vk::oem_plus, true},
    {',', vk::oem_comma, false},
    {'<', vk::oem_comma, true},
    {'-', vk::oem_minus, false},
    {'_', vk::oem_minus, true},
    {'.', vk::oem_period, false},
    {'>', vk::oem_period, true},
    {'/', vk::oem_2, false},
    {'?', vk::oem_2, true},
    {'`', vk::oem_3, false},
    {'~', vk::oem_3, true},
    {'[', vk::oem_4, false},
    {'{', vk::oem_4, true},
    {'\\', vk::oem_5, false},
    {'|', vk::oem_5, true},
    {']', vk::oem_6, false},
    {'}', vk::oem_6, true},
    {'\'', vk::oem_7, false},
    {'"', vk::oem_7, true},
};

} // namespace

void t_key_decoder::key(uint16_t virtual_key, uint8_t character, uint32_t state, char32_t unicode)
{
    t_input_record record;
    record.event_type = key_event_type;
    record.key_down = true;
    record.repeat_count = 1;
    record.virtual_key = virtual_key;
    record.character = character;
    record.control_state = state;
    record.unicode = unicode != 0 ? unicode : character;
    records.push_back(record);
}

// One character as typed: code is a byte or a Unicode code point.
void t_key_decoder::character_key(uint32_t code, uint32_t state)
{
    const uint32_t ctrl = left_ctrl_pressed;
    if (code == 0x00)
        return key(vk::space, 0, state | ctrl); // Ctrl+Space, Ctrl+@
    // The tty's Backspace is DEL; BS is Ctrl+H (below), as the Windows
    // console reports it, so that a host's ^H binding can be reached.
    if (code == 0x7F)
        return key(vk::back, 0x08, state);
    if (code == 0x09)
        return key(vk::tab, 0x09, state);
    if (code == 0x0D)
        return key(vk::enter, 0x0D, state);
    if (code == 0x1B)
        return key(vk::escape, 0x1B, state);
    if (code < 0x1B) // Ctrl+A .. Ctrl+Z
        return key(static_cast<uint16_t>('A' + code - 1), static_cast<uint8_t>(code), state | ctrl);
    if (code == 0x1C)
        return key(vk::oem_5, 0x1C, state | ctrl);
    if (code == 0x1D)
        return key(vk::oem_6, 0x1D, state | ctrl);
    if (code == 0x1E)
        return key('6', 0x1E, state | ctrl | shift_pressed);
    if (code == 0x1F)
        return key(vk::oem_minus, 0x1F, state | ctrl | shift_pressed);
    if (code == ' ')
        return key(vk::space, ' ', state);
    if (code >= '0' && code <= '9')
        return key(static_cast<uint16_t>(code), static_cast<uint8_t>(code), state);
    if (code >= 'a' && code <= 'z')
        return key(static_cast<uint16_t>(code - 0x20), static_cast<uint8_t>(code), state);
    if (code >= 'A' && code <= 'Z')
        return key(static_cast<uint16_t>(code), static_cast<uint8_t>(code), state | shift_pressed);
    // The console's input code page is Latin-1: C1 controls and everything
    // beyond U+00FF have no byte and become '?'. The record keeps the code
    // point too; a C1 control is no character in any set.
    if (code >= 0x80 && code < 0xA0)
        code = '?';
    char32_t typed = code;
    if (code > 0xFF)
        code = '?';
    if (code >= 0xA0)
        return key(vk::none, static_cast<uint8_t>(code), state);
    for (const t_punctuation& p : punctuation)
        if (static_cast<uint32_t>(static_cast<uint8_t>(p.character)) == code)
            return key(p.key, static_cast<uint8_t>(code), state | (p.shifted ? shift_pressed : 0), typed);
}

void t_key_decoder::feed(const uint8_t* bytes, std::size_t count)
{
    std::size_t i = 0;
    while (i < count) {
        if (pasting_) {
            std::size_t used = 0;
            take_paste_bytes(bytes + i, count - i, used);
            i += used;
            continue;
        }
        // One byte at a time, so a paste that starts in the middle of what
        // was read takes the rest raw.
        pending_.push_back(static_cast<char>(bytes[i++]));
        std::size_t at = 0;
        while (at < pending_.size()) {
            std::size_t used = decode_one(at, false);
            if (used == 0)
                break;
            at += used;
        }
        pending_.erase(0, at);
    }
}

void t_key_decoder::finish()
{
    std::size_t at = 0;
    while (at < pending_.size())
        at += decode_one(at, true);
    pending_.clear();
    if (!pasting_)
        return;
    // Hand on what the open paste holds so far, except a tail that may be
    // the start of its end marker.
    std::size_t keep = 0;
    for (std::size_t k = paste_end.size() - 1; k > 0; --k) {
        if (paste_.size() >= k &&
            std::string_view(paste_).substr(paste_.size() - k) == paste_end.substr(0, k)) {
            keep = k;
            break;
        }
    }
    std::string tail = paste_.substr(paste_.size() - keep);
    paste_.resize(paste_.size() - keep);
    end_paste_piece();
    paste_ = std::move(tail);
}

void t_key_decoder::take_paste_bytes(const uint8_t* bytes, std::size_t count, std::size_t& used)
{
    for (std::size_t k = 0; k < count; ++k) {
        paste_.push_back(static_cast<char>(bytes[k]));
        if (bytes[k] == '~' && std::string_view(paste_).ends_with(paste_end)) {
            paste_.resize(paste_.size() - paste_end.size());
            end_paste_piece();
            pasting_ = false;
            used = k + 1;
            return;
        }
        if (paste_.size() >= max_paste_piece + paste_end.size()) {
            std::string tail = paste_.substr(max_paste_piece);
            paste_.resize(max_paste_piece);
            end_paste_piece();
            paste_ = std::move(tail);
        }
    }
    used = count;
}

void t_key_decoder::end_paste_piece()
{
    if (paste_.empty())
        return;
    t_input_record record;
    record.event_type = paste_event_type;
    record.key_down = true;
    record.repeat_count = 1;
    records.push_back(record);
    pastes.push_back(std::move(paste_));
    paste_.clear();
}

std::size_t t_key_decoder::decode_one(std::size_t at, bool final_pass)
{
    uint8_t c = static_cast<uint8_t>(pending_[at]);
    if (c == esc)
        return decode_escape(at, final_pass);
    if (c >= 0x80)
        return decode_utf8(at, final_pass, 0);
    character_key(c, 0);
    return 1;
}

std::size_t t_key_decoder::decode_escape(std::size_t at, bool final_pass)
{
    if (at + 1 >= pending_.size()) {
        if (!final_pass)
            return 0;
        character_key(esc, 0); // a lone ESC is the Escape key
        return 1;
    }
    uint8_t next = static_cast<uint8_t>(pending_[at + 1]);
    if (next == '[')
        return decode_csi(at, final_pass);
    if (next == 'O')
        return decode_ss3(at, final_pass);
    if (next == esc) {
        // Escape pressed, and whatever the second ESC starts.
        character_key(esc, 0);
        return 1;
    }
    // ESC and a character: that character with Alt, which sends nothing more.
    if (next >= 0x80) {
        std::size_t used = decode_utf8(at + 1, final_pass, left_alt_pressed);
        return used == 0 ? 0 : used + 1;
    }
    character_key(next, left_alt_pressed);
    return 2;
}

std::size_t t_key_decoder::decode_csi(std::size_t at, bool final_pass)
{
    const std::size_t size = pending_.size();
    std::size_t i = at + 2;
    // Cut short (only when nothing more is coming): Alt+[ and what followed.
    auto cut_short = [&]() -> std::size_t {
        character_key('[', left_alt_pressed);
        return 2;
    };
    if (i < size && pending_[i] == '[') {
        // The Linux console's F1-F5: ESC [ [ A .. ESC [ [ E.
        if (i + 1 >= size)
            return final_pass ? cut_short() : 0;
        uint8_t letter = static_cast<uint8_t>(pending_[i + 1]);
        if (letter >= 'A' && letter <= 'E')
            key(vk::function_key(letter - 'A' + 1), 0, 0);
        return i + 2 - at;
    }
    std::size_t parameters = i;
    while (i < size && pending_[i] >= 0x30 && pending_[i] <= 0x3F)
        ++i;
    // rxvt ends Shift+editing keys with '$', a byte xterm uses as an intermediate.
    while (i < size && pending_[i] >= 0x20 && pending_[i] <= 0x2F && pending_[i] != '$')
        ++i;
    if (i - at >= max_sequence)
        return i - at; // garbage: drop it
    if (i >= size)
        return final_pass ? cut_short() : 0;
    uint8_t final_byte = static_cast<uint8_t>(pending_[i]);
    if ((final_byte < 0x40 || final_byte > 0x7E) && final_byte != '$')
        return i - at; // broken off by a control: drop the start
    std::string_view text(pending_.data() + parameters, i - parameters);
    std::size_t used = i + 1 - at;

    // Replies and reports (private markers) are not keys.
    if (!text.empty() && text[0] >= 0x3C && text[0] <= 0x3F)
        return used;
    std::vector<int> numbers = numbers_of(text);
    uint32_t state = numbers.size() > 1 ? modifier_state(numbers[1]) : 0;

    switch (final_byte) {
    case '~':
    case '$':
    case '^':
    case '@': {
        if (numbers[0] == 200) { // bracketed paste begins
            pasting_ = true;
            paste_.clear();
            return used;
        }
        if (numbers[0] == 27 && numbers.size() > 2) { // xterm modifyOtherKeys
            uint32_t code = static_cast<uint32_t>(numbers[2]);
            if ((state & left_ctrl_pressed) && ((code >= 'a' && code <= 'z') || (code >= '@' && code <= '_')))
                code &= 0x1F;
            character_key(code, state);
            return used;
        }
        if (final_byte == '$')
            state |= shift_pressed;
        else if (final_byte == '^')
            state |= left_ctrl_pressed;
        else if (final_byte == '@')
            state |= left_ctrl_pressed | shift_pressed;
        uint16_t k = tilde_key(numbers[0]);
        if (k != 0)
            key(k, 0, state);
        return used;
    }
    case 'u': { // CSI code ; modifiers u
        uint32_t code = static_cast<uint32_t>(numbers[0]);
        if ((state & left_ctrl_pressed) && ((code >= 'a' && code <= 'z') || (code >= '@' && code <= '_')))
            code &= 0x1F;
        character_key(code, state);
        return used;
    }
    case 'R':
        // A cursor position report, unless it is F3 with a modifier (CSI 1;m R).
        if (numbers.size() == 2 && (numbers[0] != 1 || numbers[1] < 2)) {
            has_cursor_report = true;
            report_row = numbers[0];
            report_column = numbers[1];
            return used;
        }
        key(vk::f3, 0, state);
        return used;
    case 'Z': // Shift+Tab
        key(vk::tab, 0x09, state | shift_pressed);
        return used;
    case 'a':
    case 'b':
    case 'c':
    case 'd': // rxvt Shift+arrows
        key(letter_key(static_cast<uint8_t>(final_byte - 0x20)), 0, state | shift_pressed);
        return used;
    default:
        if (uint16_t k = letter_key(final_byte))
            key(k, 0, state);
        return used; // focus reports and the like: dropped
    }
}

std::size_t t_key_decoder::decode_ss3(std::size_t at, bool final_pass)
{
    const std::size_t size = pending_.size();
    std::size_t i = at + 2;
    std::size_t parameters = i;
    while (i < size && ((pending_[i] >= '0' && pending_[i] <= '9') || pending_[i] == ';'))
        ++i;
    if (i - at >= max_sequence)
        return i - at;
    if (i >= size) {
        if (!final_pass)
            return 0;
        character_key('O', left_alt_pressed); // Alt+Shift+O
        return 2;
    }
    uint8_t final_byte = static_cast<uint8_t>(pending_[i]);
    std::size_t used = i + 1 - at;
    // Old xterms put the modifier alone between O and the final: ESC O 2 P.
    std::vector<int> numbers = numbers_of(std::string_view(pending_.data() + parameters, i - parameters));
    uint32_t state = modifier_state(numbers.back());

    if (uint16_t k = letter_key(final_byte)) {
        key(k, key_character(k), state);
        return used;
    }
    switch (final_byte) {
    case 'M': // keypad Enter
        key(vk::enter, 0x0D, state);
        return used;
    case 'a':
    case 'b':
    case 'c':
    case 'd': // rxvt Ctrl+arrows
        key(letter_key(static_cast<uint8_t>(final_byte - 0x20)), 0, state | left_ctrl_pressed);
        return used;
    case 'X': // keypad =
        key(vk::oem_plus, '=', state);
        return used;
    case 'j': key(vk::multiply, '*', state); return used;
    case 'k': key(vk::add, '+', state); return used;
    case 'l': key(vk::separator, ',', state); return used;
    case 'm': key(vk::subtract, '-', state); return used;
    case 'n': key(vk::decimal, '.', state); return used;
    case 'o': key(vk::divide, '/', state); return used;
    default:
        if (final_byte >= 'p' && final_byte <= 'y') { // keypad digits
            key(static_cast<uint16_t>(vk::numpad0 + final_byte - 'p'),
                static_cast<uint8_t>('0' + final_byte - 'p'), state);
            return used;
        }
        if (final_byte < 0x20 || final_byte >= 0x7F)
            return i - at; // broken off: drop ESC O, decode the byte
        return used;
    }
}

// A UTF-8 sequence from pending_[at]. Bytes that do not form one are taken
// as Latin-1 (a terminal set to an 8-bit code page), C1 bytes as '?'.
std::size_t t_key_decoder::decode_utf8(std::size_t at, bool final_pass, uint32_t state)
{
    const std::size_t size = pending_.size();
    uint8_t lead = static_cast<uint8_t>(pending_[at]);
    std::size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    }
    bool valid = length != 0;
    std::size_t k = 1;
    for (; valid && k < length; ++k) {
        if (at + k >= size) {
            if (!final_pass)
                return 0; // the rest may still come
            valid = false;
            break;
        }
        uint8_t c = static_cast<uint8_t>(pending_[at + k]);
        if (!is_continuation(c)) {
            valid = false;
            break;
        }
        code = (code << 6) | (c & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (valid && ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
                  (code >= 0xD800 && code <= 0xDFFF)))
        code = '?';
    if (valid) {
        character_key(code, state);
        return length;
    }
    character_key(lead, state); // Latin-1; C1 becomes '?'
    return 1;
}

} // namespace platform::posix
