// t_stdio_console: the console operation set drawn on the process's own
// console through the platform's screen-buffer calls, with a normal and an
// alternate screen buffer, and its keyboard polling.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "console/console.h"
#include "platform/platform.h"

class t_stdio_console : public t_console
{
public:
    platform::t_handle stdout_handle = platform::invalid_handle;
    platform::t_handle stdin_handle = platform::invalid_handle;
    // The attribute found on standard output at start-up (0x07 when it
    // cannot be read); never changes afterwards.
    uint16_t default_attribute = 0x07;
    // The colours and intensity the terminal asked for, before reverse video.
    uint16_t current_attribute = 0x07;
    uint8_t fill_char = 0; // written by repeat_fill
    bool reverse = false;
    bool wrap = false; // one flag for both buffers
    platform::t_handle stop_event = platform::invalid_handle;
    // [0] the normal screen (standard output), [1] the alternate screen.
    platform::t_handle screen_buffers[2] = {platform::invalid_handle, platform::invalid_handle};
    int32_t active_buffer = 0;
    const char16_t* char_table; // 256 code units, indexed by byte

    t_stdio_console();
    ~t_stdio_console() override;

    void flush() override;
    void request_stop() override;
    void set_title(const char* text) override;
    void show_cursor(bool visible) override;
    t_point get_size() override;
    int put_char(uint8_t c) override;
    bool poll_input() override;
    void reset_attributes() override;
    void set_bold(bool on) override;
    void set_reverse(bool on) override;
    void set_default_foreground() override;
    void set_foreground_black() override;
    void set_foreground_red() override;
    void set_foreground_green() override;
    void set_foreground_yellow() override;
    void set_foreground_blue() override;
    void set_foreground_magenta() override;
    void set_foreground_cyan() override;
    void set_foreground_white() override;
    void set_default_background() override;
    void set_background_black() override;
    void set_background_red() override;
    void set_background_green() override;
    void set_background_yellow() override;
    void set_background_blue() override;
    void set_background_magenta() override;
    void set_background_cyan() override;
    void set_background_white() override;
    void set_cursor(const t_point& position) override;
    void move_cursor(int dx, int dy) override;
    t_point get_cursor() override;
    void erase_below() override;
    void erase_screen() override;
    void scroll_rect(const t_rect& area, int dx, int dy) override;
    void erase_right(int count) override;
    void erase_left() override;
    void erase_line() override;
    void repeat_fill(int count) override;
    void insert_chars(uint8_t c, int count) override;
    void bell() override;
    void set_keypad_mode(bool application) override;
    void set_wrap(bool on) override;
    void reserved_hook_1() override;
    void reserved_hook_2() override;
    int get_active_buffer() override;
    void select_buffer(unsigned index) override;
    void set_charset(int set) override;
    void put_code_point(char32_t code_point, int width) override;
    void put_text(const uint8_t* text, std::size_t count) override;
    void put_characters(const char32_t* code_points, const uint8_t* widths, std::size_t count) override;

    // The attribute given to the console: current_attribute, with the two
    // colour fields exchanged while reverse is on.
    uint16_t effective_attribute() const;

    // The byte-to-code-unit tables.
    static const std::array<char16_t, 256> normal_table;
    static const std::array<char16_t, 256> line_drawing_table;

private:
    // The buffer shown now, the normal or the alternate one: every drawing
    // call goes to it.
    platform::t_handle shown_buffer() const { return screen_buffers[active_buffer]; }
    void apply();
    // The cursor and the size from one look at the buffer shown.
    struct t_cursor_and_size
    {
        t_point cursor;
        t_point size;
    };
    t_cursor_and_size cursor_and_size();
    void set_foreground(uint16_t value);
    void set_background(uint16_t value);
    // Fills n cells from start: attribute first, then spaces over the cells
    // the attribute fill reports (or over n when both_use_count).
    void blank_run(platform::t_coord start, uint32_t count, bool both_use_count);

    // The "CONOUT$" handle, used for the wrap setting at construction only.
    platform::t_handle console_output_handle = platform::invalid_handle;

    // Keyboard polling (stdio_console_input.cpp). Input is read from the
    // console as it comes and handed on in order; while the clipboard is
    // read for a Shift+Insert, what was typed after it waits here.
    struct t_typed
    {
        platform::t_input_record record;
        std::string pasted; // a paste record's text
    };
    std::deque<t_typed> typed;
    bool clipboard_reading = false;
    unsigned clipboard_pastes = 0; // the Shift+Insert's repeat count

    void read_typed_input();
    void hand_on_typed_input();
    void hand_on(const t_typed& input);
    bool keys_as_unicode() const;
    // True when no clipboard read is going on (any that was has been pasted).
    bool clipboard_read_over();
};

// The one live console, for the control handler's thread; null before
// construction and after destruction (cleared under t_console::binding_mutex).
extern std::atomic<t_stdio_console*> console_instance;

// The console control handler: a Ctrl+C event becomes the byte 0x03 in the
// terminal's outgoing queue.
bool ctrl_handler(uint32_t control_type);
