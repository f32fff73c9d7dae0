// The console operation set: everything the terminal draws through, and the
// keyboard entry it polls. One abstract base; t_stdio_console implements it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class t_terminal;

// A cell position or a size (x = columns, y = rows), 0-based cells.
struct t_point
{
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const t_point&, const t_point&) = default;
};

// Columns left .. left + width - 1, rows top .. top + height - 1.
struct t_rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const t_rect&, const t_rect&) = default;
};

class t_console
{
public:
    // The terminal this console serves; bound and unbound by the terminal
    // itself, through bind_terminal.
    t_terminal* terminal = nullptr;
    // Held by the control handler's thread for as long as it reaches a
    // terminal through a console, and by every change of what it could
    // reach: a terminal is unbound (and a console forgotten) only between
    // two handler calls, never during one.
    static std::mutex binding_mutex;
    // ESC 7 pushes, ESC 8 pops. Capped at max_saved_cursors: past it the
    // oldest position is dropped, so a host cannot grow it without limit.
    std::vector<t_point> saved_cursors;
    static constexpr std::size_t max_saved_cursors = 256;

    t_console() = default;
    t_console(const t_console&) = delete;
    t_console& operator=(const t_console&) = delete;

    // The slots, in their fixed order.
    virtual ~t_console();
    virtual void flush() {}
    virtual void request_stop();
    // UTF-8 (in Latin-1 the terminal collects only ASCII into a title).
    virtual void set_title(const char* text) { (void)text; }
    virtual void show_cursor(bool visible) = 0;
    virtual t_point get_size() { return {80, 25}; }
    virtual int put_char(uint8_t c)
    {
        (void)c;
        return -1;
    }
    virtual bool poll_input() = 0;
    virtual void reset_attributes() {}
    virtual void set_bold(bool on) = 0;
    virtual void set_reverse(bool on) = 0;
    virtual void set_default_foreground() = 0;
    virtual void set_foreground_black() {}
    virtual void set_foreground_red() {}
    virtual void set_foreground_green() {}
    virtual void set_foreground_yellow() {}
    virtual void set_foreground_blue() {}
    virtual void set_foreground_magenta() {}
    virtual void set_foreground_cyan() {}
    virtual void set_foreground_white() {}
    virtual void set_default_background() = 0;
    virtual void set_background_black() {}
    virtual void set_background_red() {}
    virtual void set_background_green() {}
    virtual void set_background_yellow() {}
    virtual void set_background_blue() {}
    virtual void set_background_magenta() {}
    virtual void set_background_cyan() {}
    virtual void set_background_white() {}
    virtual void set_cursor(const t_point& position) = 0;
    virtual void move_cursor(int dx, int dy) = 0;
    virtual t_point get_cursor() { return {1, 1}; }
    virtual void erase_below() {}
    virtual void erase_screen() {}
    virtual void scroll_rect(const t_rect& area, int dx, int dy) = 0;
    virtual void erase_right(int count) = 0;
    virtual void erase_left() = 0;
    virtual void erase_line() = 0;
    virtual void repeat_fill(int count) = 0;
    virtual void insert_chars(uint8_t c, int count) = 0;
    virtual void bell() {}
    virtual void set_keypad_mode(bool application) { (void)application; }
    virtual void set_wrap(bool on) = 0;
    virtual void reserved_hook_1() {}
    virtual void reserved_hook_2() {}
    virtual int get_active_buffer() { return 0; }
    virtual void select_buffer(unsigned index) { (void)index; }
    // Text the user pasted, in UTF-8; the terminal sends it in the host's
    // character set.
    virtual void paste_text(const std::string& text);
    virtual void set_charset(int set) = 0;

    // Beyond the fixed slots: a character the terminal decoded from a host
    // character set other than Latin-1, with the cells it takes: 1, 2 (a
    // wide character), or 0 (a combining character, which joins the
    // character before the cursor). ASCII still comes through put_char.
    virtual void put_code_point(char32_t code_point, int width)
    {
        (void)code_point;
        (void)width;
    }

    // A run of printable bytes, each as put_char would show it: the terminal
    // hands on the host's text a run at a time, and a console that can store
    // a run in one go saves a call per character.
    virtual void put_text(const uint8_t* text, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            put_char(text[i]);
    }
    // A run of decoded characters with their widths: ASCII as put_char, the
    // rest as put_code_point.
    virtual void put_characters(const char32_t* code_points, const uint8_t* widths, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            if (code_points[i] < 0x80)
                put_char(static_cast<uint8_t>(code_points[i]));
            else
                put_code_point(code_points[i], widths[i]);
        }
    }

    // Sets terminal under binding_mutex (null unbinds).
    void bind_terminal(t_terminal* bound);

    // ESC 7 / ESC 8 on the stack above (bounded push, pop-if-any restore).
    void save_cursor();
    void restore_cursor();
};
