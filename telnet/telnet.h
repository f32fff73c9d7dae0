// t_telnet: the program's event loop, the telnet receive state machine and
// the answers to option negotiation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "io/stream.h"
#include "telnet/escape_key.h"
#include "terminal/terminal.h"

namespace telnet {

// Telnet codes (RFC 854) and the options the client knows by name.
constexpr uint8_t cmd_iac = 255;
constexpr uint8_t cmd_dont = 254;
constexpr uint8_t cmd_do = 253;
constexpr uint8_t cmd_wont = 252;
constexpr uint8_t cmd_will = 251;
constexpr uint8_t cmd_sb = 250;
constexpr uint8_t cmd_dm = 242;
constexpr uint8_t cmd_se = 240;

constexpr uint8_t ttype_is = 0;
constexpr uint8_t ttype_send = 1;

constexpr uint8_t option_echo = 1;
constexpr uint8_t option_suppress_go_ahead = 3;
constexpr uint8_t option_status = 5;
constexpr uint8_t option_terminal_type = 24;
constexpr uint8_t option_naws = 31;
constexpr uint8_t option_terminal_speed = 32;
constexpr uint8_t option_toggle_flow_control = 33;
constexpr uint8_t option_x_display_location = 35;
constexpr uint8_t option_new_environ = 39;

// Where the plain data from bytes on ends: at the first byte from DM
// (0xF2) up, which IAC and the codes a broken host leaves in the data are.
// Eight bytes are looked at together while they last: a byte of 0xF2 or
// more is one whose complement is below 0x0E, which sets its high bit in
// the word below (and no byte without one gives it to another).
inline const uint8_t* data_end(const uint8_t* bytes, const uint8_t* end)
{
    constexpr uint64_t ones = 0x0101010101010101;
    constexpr uint64_t high_bits = 0x8080808080808080;
    constexpr uint64_t complement_bound = 0xFF - cmd_dm + 1;
    while (end - bytes >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        if (((~word - complement_bound * ones) & word & high_bits) != 0)
            break;
        bytes += 8;
    }
    while (bytes != end && *bytes < cmd_dm)
        ++bytes;
    return bytes;
}

} // namespace telnet

class t_telnet
{
public:
    // Receive states. The terminal-type subnegotiation has states of its own
    // so that it completes across arrivals, never reading ahead.
    enum : int32_t {
        state_data = 0,         // plain data
        state_command = 1,      // after IAC
        state_do = 2,           // after IAC DO
        state_sb = 3,           // after IAC SB
        state_will = 4,         // after IAC WILL
        state_sb_ttype = 5,     // after IAC SB TERMINAL-TYPE: SEND or not
        state_sb_ttype_iac = 6, // terminal-type request read, IAC of IAC SE expected
        state_sb_ttype_se = 7,  // SE of IAC SE expected
    };

    io::t_input_stream* input;   // borrowed
    io::t_output_stream* output; // borrowed
    t_terminal* terminal;        // borrowed
    int32_t state = state_data;

    // Bytes for the host that the connection has not taken yet (its buffer
    // was full: the host is slow to read). They go before anything else, as
    // soon as the connection can take them; key bytes wait in the terminal's
    // queue meanwhile.
    std::string unsent;
    // Replies the host does not read past this many held bytes end the
    // session, as a failed write would.
    static constexpr std::size_t max_unsent = 64 * 1024;
    bool output_failed = false;
    // The host has said DO NAWS and we have answered WILL: from then on a
    // change of the console's size is reported, at the end of the pass that
    // finds it. reported_size is the size the host heard last.
    bool window_size_agreed = false;
    t_point reported_size{};

    // Typed bytes pass the escape key on their way out, when there is one
    // (borrowed). Its key and '.' end the session: ended_by_user.
    t_escape_key* escape_key = nullptr;
    bool ended_by_user = false;
    // The session log, when there is one (borrowed): every byte the terminal
    // is given as the host's data, after the telnet layer. The bytes of an
    // arrival go in one write at its end (or every log_chunk bytes of a long
    // one); what the log does with them never touches the session.
    io::t_output_stream* log = nullptr;
    std::string log_bytes;
    static constexpr std::size_t log_chunk = 64 * 1024;

    t_telnet(io::t_input_stream* input_stream, io::t_output_stream* output_stream, t_terminal* term)
        : input(input_stream), output(output_stream), terminal(term)
    {}

    // Serves the connection and the keyboard until the connection ends.
    void run();

    // One arrival: every byte it brought through the receive state machine,
    // then one flush; the end of the connection when a read finds nothing.
    // What the loop does when the connection is ready.
    void receive_batch();
    // Received bytes through the receive state machine. Nearly all are plain
    // data: each run of them goes to the terminal in one call; the command
    // states are in on_state (receive.cpp).
    void receive(const uint8_t* bytes, std::size_t count)
    {
        const uint8_t* end = bytes + count;
        while (bytes != end) {
            if (state == state_data && *bytes < telnet::cmd_dm) {
                const uint8_t* data_end = telnet::data_end(bytes + 1, end);
                to_terminal(bytes, static_cast<std::size_t>(data_end - bytes));
                bytes = data_end;
            } else {
                on_state(*bytes++);
            }
        }
    }

    // Option negotiation: each answers from its table and returns to data.
    void on_do(uint8_t option);
    void on_will(uint8_t option);
    void on_subnegotiation(uint8_t option);

private:
    // The byte through the current receive state (receive serves plain data
    // itself).
    void on_state(uint8_t c);
    // Data bytes to the terminal, and to the session log when there is one.
    void to_terminal(const uint8_t* bytes, std::size_t count)
    {
        if (log)
            add_to_log(bytes, count);
        terminal->receive(bytes, count);
    }
    void to_terminal(uint8_t c) { to_terminal(&c, 1); }
    void add_to_log(const uint8_t* bytes, std::size_t count);
    void write_log();
    // Every byte of one arrival; false when a read found nothing.
    bool receive_arrival();
    void drain_keyboard();
    void connection_lost();
    void send_window_size(t_point size);
    void report_window_size_change();
    void send_terminal_type();
    void write_bytes(const uint8_t* bytes, int32_t count);
    bool send_unsent();
    void hold(const uint8_t* bytes, int32_t count);
};
