// The byte parser: six states, one function each, every one a switch over
// the byte ranges of its state. Then the printable path, the C0 controls,
// the escape finals and the OSC string.
#include "terminal/terminal.h"

#include "terminal/parameters.h"

namespace {

constexpr uint8_t bel = 0x07;
constexpr uint8_t esc = 0x1B;
constexpr uint8_t del = 0x7F;
constexpr uint8_t csi_8bit = 0x9B;
constexpr uint8_t st_8bit = 0x9C;
constexpr uint8_t osc_8bit = 0x9D;

// The byte ranges, the state functions and the printable path below are laid
// out as the state tables they copy, one case per line; the formatter leaves
// them so.
// clang-format off
// Byte ranges as case labels (used as `case RANGE:`), so that each state
// function reads like its table.
#define BYTES_2(b) (b): case (b) + 1
#define BYTES_4(b) BYTES_2(b): case BYTES_2((b) + 2)
#define BYTES_8(b) BYTES_4(b): case BYTES_4((b) + 4)
#define BYTES_16(b) BYTES_8(b): case BYTES_8((b) + 8)

// CAN (0x18), SUB (0x1A) and ESC (0x1B) are not in the C0 set of this
// terminal: CAN and SUB print, ESC starts a sequence.
#define C0_SET BYTES_16(0x00): case BYTES_8(0x10): case 0x19: case BYTES_4(0x1C)
#define INTERMEDIATES BYTES_16(0x20)
#define DIGITS BYTES_8('0'): case BYTES_2('8')
#define MARKERS BYTES_4(0x3C)                                     /* < = > ? */
#define FINALS_60_7E BYTES_16(0x60): case BYTES_8(0x70): case BYTES_4(0x78): case BYTES_2(0x7C): case 0x7E
#define FINALS_40_7E BYTES_16(0x40): case BYTES_16(0x50): case FINALS_60_7E
#define OSC_TEXT BYTES_16(0x20): case BYTES_16(0x30): case BYTES_16(0x40): case BYTES_16(0x50): \
    case BYTES_16(0x60): case BYTES_16(0x70)

} // namespace

void t_terminal::on_state(uint8_t c)
{
    switch (parser_state) {
    case state_ground: on_ground(c); break;
    case state_escape: on_escape(c); break;
    case state_escape_intermediate: on_escape_intermediate(c); break;
    case state_csi_entry: on_csi_entry(c); break;
    case state_csi_param: on_csi_param(c); break;
    case state_osc_string: on_osc_string(c); break;
    default: parser_state = state_ground; on_ground(c); break;
    }
}

void t_terminal::on_ground(uint8_t c)
{
    switch (c) {
    case C0_SET: execute_control(c); break;
    default: print_char(c); break;
    }
}

void t_terminal::on_escape(uint8_t c)
{
    switch (c) {
    case C0_SET: parser_state = state_ground; break;              // control dropped
    case INTERMEDIATES: collect(c); parser_state = state_escape_intermediate; break;
    case '[': seq_text.clear(); parser_state = state_csi_entry; break;
    case ']': seq_text.clear(); parser_state = state_osc_string; break;
    case BYTES_16(0x30):
    case BYTES_16(0x40):                                          // 0x30..0x4F
    case 0x51: case BYTES_2(0x52): case BYTES_4(0x54):            // 0x51..0x57
    case 'Y':
    case 'Z':
    case '\\':
    case FINALS_60_7E: dispatch_escape(c); parser_state = state_ground; break;
    // DEL, the string introducers P X ^ _, CAN, SUB, a second ESC and
    // 0x80..0xFF leave the escape waiting for its final.
    default: break;
    }
}

void t_terminal::on_escape_intermediate(uint8_t c)
{
    switch (c) {
    case C0_SET: parser_state = state_ground; break;
    case INTERMEDIATES: collect(c); break;
    case del: break;
    case BYTES_16(0x30): case FINALS_40_7E: dispatch_escape(c); parser_state = state_ground; break;
    default: print_char(c); break;                                // CAN, SUB, ESC, 0x80..0xFF
    }
}

void t_terminal::on_csi_entry(uint8_t c)
{
    switch (c) {
    case C0_SET: parser_state = state_ground; break;
    case DIGITS:
    case ';': collect(c); parser_state = state_csi_param; break;
    case MARKERS: collect(c); break;
    case FINALS_40_7E: dispatch_csi(c); parser_state = state_ground; break;
    case del: break;
    // Intermediates, ':', CAN, SUB, ESC and 0x80..0xFF take the printable
    // path: an intermediate shows on the screen and the sequence goes on.
    default: print_char(c); break;
    }
}

void t_terminal::on_csi_param(uint8_t c)
{
    switch (c) {
    case C0_SET: parser_state = state_ground; break;
    case DIGITS:
    case ';': collect(c); break;
    case FINALS_40_7E: dispatch_csi(c); parser_state = state_ground; break;
    case del: break;
    // As in the entry state, markers included once the parameters started.
    default: print_char(c); break;
    }
}

void t_terminal::on_osc_string(uint8_t c)
{
    switch (c) {
    case OSC_TEXT: collect(c); break;
    case bel:
    case st_8bit: dispatch_osc(); parser_state = state_ground; break;
    // ESC abandons the string and starts an escape, so ESC \ ends it with
    // no effect; other bytes (CR and LF too) print and the string stays open.
    default: print_char(c); break;
    }
}

void t_terminal::collect(uint8_t c)
{
    // A host cannot grow the sequence text without limit: past the bound
    // bytes are dropped and the sequence goes on.
    if (seq_text.size() < max_seq_text)
        seq_text.push_back(static_cast<char>(c));
}

void t_terminal::print_char(uint8_t c)
{
    switch (c) {
    case esc: seq_text.clear(); parser_state = state_escape; break;
    case csi_8bit: seq_text.clear(); parser_state = state_csi_entry; break;
    case osc_8bit: seq_text.clear(); parser_state = state_osc_string; break;
    default:
        last_char = c;
        console->put_char(c);
        break;
    }
}
// clang-format on

void t_terminal::execute_control(uint8_t c)
{
    switch (c) {
    case 0x07: // BEL
        console->bell();
        break;
    case 0x08: // BS
        console->move_cursor(-1, 0);
        break;
    case 0x09: { // HT: fixed stops every 8 columns
        t_point p = console->get_cursor();
        console->move_cursor(8 - p.x % 8, 0);
        break;
    }
    case 0x0A: { // LF: scrolls the region at its last row, never returns the carriage
        t_rect r = effective_region();
        t_point p = console->get_cursor();
        if (p.y == terminal::wrapping_sub(terminal::wrapping_add(r.top, r.height), 1))
            console->scroll_rect(r, 0, -1);
        else
            console->move_cursor(0, 1);
        break;
    }
    case 0x0D: // CR
        console->move_cursor(terminal::wrapping_sub(0, console->get_cursor().x), 0);
        break;
    case 0x0E: // SO
        console->set_charset(1);
        break;
    case 0x0F: // SI
        console->set_charset(0);
        break;
    default: // VT and FF are not line feeds here; the rest do nothing
        break;
    }
}

void t_terminal::dispatch_escape(uint8_t final_byte)
{
    if (seq_text.empty()) {
        switch (final_byte) {
        case '7': console->save_cursor(); break;          // DECSC
        case '8': console->restore_cursor(); break;       // DECRC
        case '=': console->set_keypad_mode(true); break;  // DECKPAM
        case '>': console->set_keypad_mode(false); break; // DECKPNM
        case 'M': {                                       // RI
            t_rect r = effective_region();
            if (console->get_cursor().y == r.top)
                console->scroll_rect(r, 0, 1);
            else
                console->move_cursor(0, -1);
            break;
        }
        default: break; // IND, NEL, RIS, HTS, DECID...
        }
        return;
    }
    // One active set: designating G0 or G1 switches it at once.
    if (seq_text[0] != '(' && seq_text[0] != ')')
        return;
    switch (final_byte) {
    case '0': console->set_charset(1); break; // line drawing
    case 'A':
    case 'B': console->set_charset(0); break; // UK, ASCII
    default: break;
    }
}

void t_terminal::dispatch_osc()
{
    // Only "0;" sets the title; other OSC numbers are dropped.
    if (seq_text.size() >= 2 && seq_text[0] == '0' && seq_text[1] == ';')
        console->set_title(seq_text.c_str() + 2);
}
