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
    uint8_t verb; // the answer: WILL/WONT to DO, DO/DONT to WILL
};

// IAC DO option: what we agree to do. Other options get WONT and a broadcast.
constexpr t_reply do_replies[] = {
    {option_echo, cmd_wont},
    {option_terminal_type, cmd_will},
    {option_naws, cmd_will}, // then the window size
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

// IAC SB option ... IAC SE built up as one byte string; data bytes of 255
// are doubled. Large enough for the longest we send (terminal type: 11).
struct t_subnegotiation
{
    uint8_t bytes[16];
    int32_t count = 0;

    explicit t_subnegotiation(uint8_t option)
    {
        add(cmd_iac);
        add(cmd_sb);
        add(option);
    }

    void add(uint8_t c) { bytes[count++] = c; }
    void add_escaped_byte(uint8_t c)
    {
        add(c);
        if (c == cmd_iac)
            add(c);
    }
    // The low 16 bits, high byte first.
    void add_escaped_word(uint32_t value)
    {
        add_escaped_byte(static_cast<uint8_t>((value >> 8) & 0xFF));
        add_escaped_byte(static_cast<uint8_t>(value & 0xFF));
    }
    void end()
    {
        add(cmd_iac);
        add(cmd_se);
    }
};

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
    else if (option == option_naws) {
        send_window_size(terminal->console->get_size());
        window_size_agreed = true;
    }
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

void t_telnet::send_window_size(t_point size)
{
    // The whole subnegotiation goes out in one write: hosts that parse what
    // each read brings (busybox telnetd) take a window size split over
    // several segments as typed bytes.
    t_subnegotiation message(option_naws);
    message.add_escaped_word(static_cast<uint32_t>(size.x));
    message.add_escaped_word(static_cast<uint32_t>(size.y));
    message.end();
    write_bytes(message.bytes, message.count);
    reported_size = size;
}

void t_telnet::report_window_size_change()
{
    // RFC 1073 lets the client send a new size whenever it changes, once
    // the option is on. A console that cannot say its size has not changed.
    if (!window_size_agreed)
        return;
    t_point size = terminal->console->get_size();
    if (size == reported_size || size.x <= 0 || size.y <= 0)
        return;
    send_window_size(size);
}

void t_telnet::send_terminal_type()
{
    // One write, for the same reason as the window size.
    t_subnegotiation message(option_terminal_type);
    message.add_escaped_byte(ttype_is);
    for (uint8_t letter : terminal_type_name)
        message.add_escaped_byte(letter);
    message.end();
    write_bytes(message.bytes, message.count);
}
