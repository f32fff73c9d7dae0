// A console for tests that records every operation it is asked to do, as
// text, in order, and keeps just enough of a screen model (size, cursor) for
// get_size and get_cursor to give sensible answers.
//
// The log, one entry per call:
//   - name and arguments, no spaces:   move_cursor(0,-1)  set_bold(true)
//     set_cursor(4,2)  scroll_rect({0,5,80,10},0,-1)  insert_chars(' ',3)
//     set_title(abc)  select_buffer(1)  set_charset(0)  erase_below
//     put_code_point(U+00E9,1)
//   - consecutive put_char calls form one quoted entry: 'abc'. Bytes outside
//     0x20..0x7E, and the quote and backslash, appear as \xNN inside it:
//     'a\x18b'.
// log_text() joins the entries with "; " so a test can compare one string:
//   "set_bold(true); set_foreground_red; 'A'".
// Queries (get_size, get_cursor, get_active_buffer) are not recorded.
// flush is recorded unless record_flush is false.
//
// The model: size (80 x 25 unless set), cursor (0, 0) at start. move_cursor
// clamps to the screen; set_cursor refuses a position outside it; put_char
// advances one column and stays on the last one (no wrap, no controls);
// erase_screen homes the cursor. Nothing else moves it. Tests may set
// `cursor` and `size` directly.
//
// poll_input records "poll_input" and then runs on_poll, if set, so a test
// can deliver key presses (for example through terminal->translate_key).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"

class t_recording_console : public t_console
{
public:
    std::vector<std::string> calls;
    t_point size{80, 25};
    t_point cursor{0, 0};
    bool record_flush = true;
    std::function<void()> on_poll;

    std::string log_text() const
    {
        std::string text;
        for (const std::string& call : calls) {
            if (!text.empty())
                text += "; ";
            text += call;
        }
        return text;
    }

    void clear_log()
    {
        calls.clear();
        text_open = false;
    }

    // The operations, in slot order.
    void flush() override
    {
        if (record_flush)
            record("flush");
    }
    void request_stop() override
    {
        record("request_stop");
        t_console::request_stop();
    }
    void set_title(const char* text) override { record(std::string("set_title(") + text + ")"); }
    void show_cursor(bool visible) override { record("show_cursor(" + flag(visible) + ")"); }
    t_point get_size() override { return size; }
    int put_char(uint8_t c) override
    {
        if (!text_open) {
            calls.push_back("''");
            text_open = true;
        }
        std::string& entry = calls.back();
        entry.pop_back();
        if (c >= 0x20 && c <= 0x7E && c != '\'' && c != '\\') {
            entry += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            entry += hex;
        }
        entry += '\'';
        if (cursor.x < size.x - 1)
            ++cursor.x;
        return 0;
    }
    bool poll_input() override
    {
        record("poll_input");
        if (on_poll)
            on_poll();
        return true;
    }
    void reset_attributes() override { record("reset_attributes"); }
    void set_bold(bool on) override { record("set_bold(" + flag(on) + ")"); }
    void set_reverse(bool on) override { record("set_reverse(" + flag(on) + ")"); }
    void set_default_foreground() override { record("set_default_foreground"); }
    void set_foreground_black() override { record("set_foreground_black"); }
    void set_foreground_red() override { record("set_foreground_red"); }
    void set_foreground_green() override { record("set_foreground_green"); }
    void set_foreground_yellow() override { record("set_foreground_yellow"); }
    void set_foreground_blue() override { record("set_foreground_blue"); }
    void set_foreground_magenta() override { record("set_foreground_magenta"); }
    void set_foreground_cyan() override { record("set_foreground_cyan"); }
    void set_foreground_white() override { record("set_foreground_white"); }
    void set_default_background() override { record("set_default_background"); }
    void set_background_black() override { record("set_background_black"); }
    void set_background_red() override { record("set_background_red"); }
    void set_background_green() override { record("set_background_green"); }
    void set_background_yellow() override { record("set_background_yellow"); }
    void set_background_blue() override { record("set_background_blue"); }
    void set_background_magenta() override { record("set_background_magenta"); }
    void set_background_cyan() override { record("set_background_cyan"); }
    void set_background_white() override { record("set_background_white"); }
    void set_cursor(const t_point& position) override
    {
        record("set_cursor(" + std::to_string(position.x) + "," + std::to_string(position.y) + ")");
        if (position.x >= 0 && position.x < size.x && position.y >= 0 && position.y < size.y)
            cursor = position;
    }
    void move_cursor(int dx, int dy) override
    {
        record("move_cursor(" + std::to_string(dx) + "," + std::to_string(dy) + ")");
        cursor.x = clamp(int64_t{cursor.x} + dx, size.x);
        cursor.y = clamp(int64_t{cursor.y} + dy, size.y);
    }
    t_point get_cursor() override { return cursor; }
    void erase_below() override { record("erase_below"); }
    void erase_screen() override
    {
        record("erase_screen");
        cursor = {0, 0};
    }
    void scroll_rect(const t_rect& area, int dx, int dy) override
    {
        record("scroll_rect({" + std::to_string(area.left) + "," + std::to_string(area.top) + "," +
               std::to_string(area.width) + "," + std::to_string(area.height) + "}," + std::to_string(dx) +
               "," + std::to_string(dy) + ")");
    }
    void erase_right(int count) override { record("erase_right(" + std::to_string(count) + ")"); }
    void erase_left() override { record("erase_left"); }
    void erase_line() override { record("erase_line"); }
    void repeat_fill(int count) override { record("repeat_fill(" + std::to_string(count) + ")"); }
    void insert_chars(uint8_t c, int count) override
    {
        std::string shown = c >= 0x20 && c <= 0x7E ? std::string(1, static_cast<char>(c)) : "?";
        record("insert_chars('" + shown + "'," + std::to_string(count) + ")");
    }
    void bell() override { record("bell"); }
    void set_keypad_mode(bool application) override { record("set_keypad_mode(" + flag(application) + ")"); }
    void set_wrap(bool on) override { record("set_wrap(" + flag(on) + ")"); }
    void reserved_hook_1() override { record("reserved_hook_1"); }
    void reserved_hook_2() override { record("reserved_hook_2"); }
    void select_buffer(unsigned index) override { record("select_buffer(" + std::to_string(index) + ")"); }
    void paste_text(const std::string& text) override
    {
        record("paste_text(" + text + ")");
        t_console::paste_text(text);
    }
    void set_charset(int set) override { record("set_charset(" + std::to_string(set) + ")"); }
    void put_code_point(char32_t code_point, int width) override
    {
        char text[40];
        std::snprintf(text, sizeof text, "put_code_point(U+%04X,%d)", static_cast<unsigned>(code_point),
                      width);
        record(text);
        cursor.x = std::min(cursor.x + width, std::max(size.x - 1, 0));
    }

private:
    bool text_open = false; // the last entry is a put_char run

    void record(std::string entry)
    {
        calls.push_back(std::move(entry));
        text_open = false;
    }
    static std::string flag(bool on) { return on ? "true" : "false"; }
    static int32_t clamp(int64_t value, int32_t limit)
    {
        return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::max(limit - 1, 0)));
    }
};
