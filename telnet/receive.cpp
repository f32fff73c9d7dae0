// The telnet receive state machine for commands: one byte at a time (runs of
// plain data pass in telnet.h without it), the state carried from one
// arrival to the next, so a command split anywhere is completed by the bytes
// that follow it.
#include "app/broadcast.h"
#include "telnet/telnet.h"
#include "terminal/terminal.h"

using namespace telnet;

void t_telnet::on_state(uint8_t c)
{
    switch (state) {
    case state_data:
        if (c == cmd_dm)
            break; // left in the data by urgent IAC DM; not for the screen
        if (c == cmd_iac)
            state = state_command;
        else
            to_terminal(c);
        break;

    case state_command:
        switch (c) {
        case cmd_sb: state = state_sb; break;
        case cmd_will: state = state_will; break;
        case cmd_do: state = state_do; break;
        case cmd_iac:
            // IAC IAC: the data byte 255.
            to_terminal(c);
            state = state_data;
            break;
        default:
            // WONT, DONT, SE, DM and the rest are not commands we take: the
            // byte goes on as data (and the option after WONT/DONT with it).
            broadcast_message("Unknown command received #%i", c);
            state = state_data;
            to_terminal(c);
            break;
        }
        break;

    case state_do: on_do(c); break;

    case state_will: on_will(c); break;

    case state_sb: on_subnegotiation(c); break;

    case state_sb_ttype:
        // IAC SB TERMINAL-TYPE SEND asks for our type; anything else (IS from
        // a confused host) gets no answer. Either way IAC SE should follow.
        if (c == ttype_send)
            send_terminal_type();
        state = state_sb_ttype_iac;
        break;

    case state_sb_ttype_iac:
        // A byte other than the expected one is dropped and ends the wait.
        state = c == cmd_iac ? state_sb_ttype_se : state_data;
        break;

    case state_sb_ttype_se: state = state_data; break;

    default: state = state_data; break;
    }
}
