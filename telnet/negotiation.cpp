// Option negotiation: fixed answers to DO, WILL and SB, kept in tables. No
// option state is stored; the same request always gets the same answer.
#include "app/broadcast.h"
#include "console/console.h"
#include "telnet/telnet.h"
#include "terminal/terminal.h"

using namespace telnet;

namespace {

struct t_reply
{
    uint8_t option;
    uint8_t verb;                 // the answer: WILL/WONT to DO, DO/DONT to WILL
};

// IAC DO option: what we agree to do. Other options get WONT and a broadcast.
constexpr t_reply do_replies[] = {
    {option_echo, cmd_wont},
    {option_terminal_type, cmd_will},
    {option_naws, cmd_will},                 // then the window size
    {option_terminal_speed, cmd_wont},
    {option_toggle_flow_control, cmd_wont},
    {option_x_display_location, cmd_wont},
    {option_new_environ, cmd_wont},
};

// IAC WILL option: what we let the host do. Other options get DONT and a broadcast.
constexpr t_reply will_replies[] = {
    {option_echo, cmd_do},
    {option_suppress_go_ahead, cmd_do},
    {option_status, cmd_dont},
};

// The terminal type we report.
constexpr uint8_t terminal_type_name[] = {'X', 'T', 'E', 'R', 'M'};

template <std::size_t N>
const t_reply* find_reply(const t_reply (&table)[N], uint8_t option)
{
    for (const t_reply& row : table)
        if (row.option == option)
            return &row;
    return nullptr;
}

} // namespace

void t_telnet::on_do(uint8_t option)
{
    const t_reply* row = find_reply(do_replies, option);
    const uint8_t reply[3] = {cmd_iac, row ? row->verb : cmd_wont, option};
    write_bytes(reply, 3);
    if (!row)
        broadcast_message("Unknown DO telopt received #%i", option);
    else if (option == option_naws)
        send_window_size();
    state = state_data;
}

void t_telnet::on_will(uint8_t option)
{
    const t_reply* row = find_reply(will_replies, option);
    const uint8_t reply[3] = {cmd_iac, row ? row->verb : cmd_dont, option};
    write_bytes(reply, 3);
    if (!row)
        broadcast_message("Unknown WILL telopt received #%i", option);
    state = state_data;
}

void t_telnet::on_subnegotiation(uint8_t option)
{
    if (option == option_terminal_type) {
        // The rest of the request is taken by the receive states as it arrives.
        state = state_sb_ttype;
        return;
    }
    // Not ours: its parameters and IAC SE arrive in the data state.
    broadcast_message("Unknown SB telopt received #%i", option);
    state = state_data;
}

void t_telnet::send_window_size()
{
    const uint8_t start[3] = {cmd_iac, cmd_sb, option_naws};
    write_bytes(start, 3);
    t_point size = terminal->console->get_size();
    send_escaped_word(static_cast<uint32_t>(size.x));
    send_escaped_word(static_cast<uint32_t>(size.y));
    send_subnegotiation_end();
}

void t_telnet::send_terminal_type()
{
    const uint8_t start[3] = {cmd_iac, cmd_sb, option_terminal_type};
    write_bytes(start, 3);
    send_escaped_byte(ttype_is);
    write_bytes(terminal_type_name, sizeof terminal_type_name);
    send_subnegotiation_end();
}

void t_telnet::send_escaped_byte(uint8_t value)
{
    const uint8_t bytes[2] = {value, value};
    write_bytes(bytes, value == cmd_iac ? 2 : 1);
}

void t_telnet::send_escaped_word(uint32_t value)
{
    // Low 16 bits, high byte first, a 255 doubled: two to four bytes, one write.
    uint8_t bytes[4];
    int32_t count = 0;
    for (uint8_t part : {static_cast<uint8_t>((value >> 8) & 0xFF), static_cast<uint8_t>(value & 0xFF)}) {
        bytes[count++] = part;
        if (part == cmd_iac)
            bytes[count++] = part;
    }
    write_bytes(bytes, count);
}

void t_telnet::send_subnegotiation_end()
{
    const uint8_t bytes[2] = {cmd_iac, cmd_se};
    write_bytes(bytes, 2);
}
