// The xterm emulator between the telnet loop and the console: host bytes in
// through receive_byte, key bytes out through read_input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "console/console.h"
#include "platform/platform.h"
#include "terminal/charset.h"
#include "terminal/host_encoding.h"
#include "terminal/utf8_decoder.h"

class t_terminal
{
public:
    // Parser states (values of parser_state).
    enum : int32_t {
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
    std::string seq_text;                    // intermediates, CSI parameters or OSC text
    t_console* console = nullptr;            // borrowed
    std::map<uint16_t, std::string> key_map; // virtual-key code -> bytes sent
    t_rect scroll_region{};                  // width 0: no region set
    char32_t last_char = 0;                  // repeated by CSI b: a byte in Latin-1
    std::deque<uint8_t> output_queue;        // bytes waiting for the host
    platform::t_handle input_event = platform::invalid_handle;
    bool stop_requested = false;

    explicit t_terminal(t_console* console);
    virtual ~t_terminal();
    t_terminal(const t_terminal&) = delete;
    t_terminal& operator=(const t_terminal&) = delete;

    // The handle the telnet loop waits on for keyboard input.
    virtual platform::t_handle get_input_handle();
    // Moves up to maximum bytes from the front of output_queue.
    virtual int32_t read_input(uint8_t* destination, int32_t maximum);

    // One data byte from the host: to its state's function (parser.cpp),
    // or, in the other host character sets, decoded first (host_text.cpp)
    // unless it is ASCII between two characters. A byte that breaks off an
    // open UTF-8 sequence is decoded too (in Latin-1 no sequence is ever
    // open). Runs of text take receive, below.
    void receive_byte(uint8_t c)
    {
        if (charset == t_charset::latin1 || (c < 0x80 && !utf8.in_sequence()))
            on_state(c);
        else
            receive_decoded(c);
    }
    // A block of the host's data bytes, as receive_byte on each in turn; the
    // printable text of the ground state goes to the console a run at a time
    // (text_runs.cpp). The telnet loop hands on each arrival's data this way.
    void receive(const uint8_t* bytes, std::size_t count);
    // The host's character set (Latin-1 unless set; host_text.cpp). Set it
    // before the host's first byte; a change forgets an open sequence.
    void set_host_charset(t_charset host_charset);
    t_charset host_charset() const { return charset; }
    // scroll_region, or the whole screen when none is set.
    t_rect effective_region();

    // The two fillings of key_map (key_tables.cpp).
    void load_normal_keys();
    void load_application_keys();
    // A key press: its bytes from key_map, else the reported character,
    // count times; then input_event is signalled. Safe from any thread.
    void translate_key(uint16_t key_code, uint8_t character, unsigned count);
    // The same for a key whose character the console reports as a code
    // point: it goes to the host in the host's character set.
    void translate_character_key(uint16_t key_code, char32_t code_point, unsigned count);
    // Bytes queued unchanged.
    void queue_text(const std::string& text);
    // Pasted text in the user's UTF-8, queued in the host's character set.
    // A character cut between two pieces of one paste is converted whole.
    void queue_paste(const std::string& utf8);

private:
    // key_map and output_queue are shared with the control handler's thread
    // (and paste_encoder goes with output_queue).
    std::mutex shared_mutex;
    t_charset charset = t_charset::latin1;
    t_utf8_decoder utf8;          // the host's UTF-8, between bytes
    t_text_encoder paste_encoder; // the user's pasted UTF-8, between pieces

    // ---- Runs of printable text (text_runs.cpp).
    // Characters of a run decoded before they go to the console together.
    static constexpr std::size_t run_capacity = 256;
    // The parameter bytes from bytes on, collected as one; returns where
    // they end.
    const uint8_t* collect_parameters(const uint8_t* bytes, const uint8_t* end);
    // The printable ASCII from bytes on, to the console in one call; returns
    // where the run ends.
    const uint8_t* put_ascii_run(const uint8_t* bytes, const uint8_t* end);
    // UTF-8 text from bytes on (ASCII among it too), decoded and put in one
    // call, up to a control, ESC, DEL or run_capacity characters; returns
    // where it stopped. An open sequence carries on into the next block.
    const uint8_t* put_utf8_run(const uint8_t* bytes, const uint8_t* end);

    // ---- The host's text in UTF-8 or code page 437 (host_text.cpp).
    // A byte decoded into characters before the parser acts on them.
    void receive_decoded(uint8_t c);
    // One decoded character: ASCII goes to the byte parser, anything else
    // is text to print (or to collect, inside an OSC string).
    void on_character(char32_t code_point);
    void print_code_point(char32_t code_point);
    void collect_code_point(char32_t code_point);
    // last_char once more, through the path that printed it, and its width.
    void put_last_char();
    int last_char_width() const;
    // Queues a key's bytes count times and signals input_event.
    void queue_key(uint16_t key_code, const std::string& character_bytes, unsigned count);

    // ---- Byte parser (parser.cpp): one function per state.
    // The byte through the function of the current state (receive_byte
    // serves ground-state text itself).
    void on_state(uint8_t c);
    void on_ground(uint8_t c);
    void on_escape(uint8_t c);
    void on_escape_intermediate(uint8_t c);
    void on_csi_entry(uint8_t c);
    void on_csi_param(uint8_t c);
    void on_osc_string(uint8_t c);
    void collect(uint8_t c);
    void print_char(uint8_t c);
    void execute_control(uint8_t c);
    void dispatch_escape(uint8_t final_byte);
    void dispatch_osc();

    // ---- Control sequences (csi_table.cpp): final byte -> handler.
    using t_csi_handler = void (t_terminal::*)();
    static t_csi_handler csi_handler(uint8_t final_byte);
    void dispatch_csi(uint8_t final_byte);

    // Cursor, erase and scroll (handlers_cursor.cpp).
    void csi_cursor_up();         // CUU
    void csi_cursor_down();       // CUD
    void csi_cursor_forward();    // CUF
    void csi_cursor_back();       // CUB
    void csi_cursor_column();     // CHA, HPA
    void csi_cursor_line();       // VPA
    void csi_cursor_position();   // CUP
    void csi_erase_display();     // ED
    void csi_erase_line();        // EL
    void csi_insert_blanks();     // ICH
    void csi_delete_chars();      // DCH
    void csi_erase_chars();       // ECH
    void csi_insert_lines();      // IL
    void csi_delete_lines();      // DL
    void csi_repeat();            // REP
    void csi_set_scroll_region(); // DECSTBM
    void csi_save_ignored();      // s: read and dropped
    // Graphic rendition (handlers_sgr.cpp).
    void csi_select_rendition(); // SGR
    // Modes (handlers_modes.cpp).
    void csi_set_mode();   // SM / DECSET
    void csi_reset_mode(); // RM / DECRST
    void switch_mode(bool on);

    // How many times the printable path repeats a character of the given
    // width for b and X: the count itself, or a smaller one that leaves the
    // same screen.
    int32_t bounded_repeat(int32_t count, int width = 1);
};

// The terminal bound to the process's own console: it waits on the console
// input and polls the keyboard before every read.
class t_stdio_terminal : public t_terminal
{
public:
    t_console* input_console = nullptr; // same object as console

    explicit t_stdio_terminal(t_console* console);
    platform::t_handle get_input_handle() override;
    int32_t read_input(uint8_t* destination, int32_t maximum) override;
};
