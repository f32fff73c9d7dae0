// The xterm emulator between the telnet loop and the console: host bytes in
// through receive_byte, key bytes out through read_input.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "console/console.h"
#include "platform/platform.h"

class t_terminal
{
public:
    // Parser states (values of parser_state).
    enum : int32_t
    {
        state_ground = 0,
        state_escape = 1,
        state_escape_intermediate = 2,
        state_csi_entry = 3,
        state_csi_param = 4,
        state_osc_string = 5,
    };
    // Longest seq_text kept; bytes past it are not collected.
    static constexpr std::size_t max_seq_text = 4096;

    int32_t parser_state = state_ground;
    std::string seq_text;                  // intermediates, CSI parameters or OSC text
    t_console* console = nullptr;          // borrowed
    std::map<uint16_t, std::string> key_map;  // virtual-key code -> bytes sent
    t_rect scroll_region{};                // width 0: no region set
    uint8_t last_char = 0;                 // repeated by CSI b
    std::deque<uint8_t> output_queue;      // bytes waiting for the host
    platform::t_handle input_event = platform::invalid_handle;
    bool stop_requested = false;

    explicit t_terminal(t_console* console);
    virtual ~t_terminal();
    t_terminal(const t_terminal&) = delete;
    t_terminal& operator=(const t_terminal&) = delete;

    virtual platform::t_handle get_input_handle();
    virtual int32_t read_input(uint8_t* destination, int32_t maximum);

    void receive_byte(uint8_t c);
    t_rect effective_region();

    void load_normal_keys();
    void load_application_keys();
    void translate_key(uint16_t key_code, uint8_t character, unsigned count);
    void queue_text(const std::string& text);

private:
    // key_map and output_queue are shared with the control handler's thread.
    std::mutex shared_mutex;
    // (parser states, dispatch and handlers are declared by their files)
};

class t_stdio_terminal : public t_terminal
{
public:
    t_console* input_console = nullptr;    // same object as console

    explicit t_stdio_terminal(t_console* console);
    platform::t_handle get_input_handle() override;
    int32_t read_input(uint8_t* destination, int32_t maximum) override;
};
