// A console that draws nothing: for tests and fuzz targets that drive the
// terminal for what it sends or how it holds up, not for what it shows.
// Derive from it to watch the one call a test cares about.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace test_support {

class t_null_console : public t_console
{
public:
    void show_cursor(bool) override {}
    bool poll_input() override { return true; }
    void set_bold(bool) override {}
    void set_reverse(bool) override {}
    void set_default_foreground() override {}
    void set_default_background() override {}
    void set_cursor(const t_point&) override {}
    void move_cursor(int, int) override {}
    void scroll_rect(const t_rect&, int, int) override {}
    void erase_right(int) override {}
    void erase_left() override {}
    void erase_line() override {}
    void repeat_fill(int) override {}
    void insert_chars(uint8_t, int) override {}
    void set_wrap(bool) override {}
    void set_charset(int) override {}
};

} // namespace test_support
