// The key table's rows: the bytes an xterm sends for the special keys, in
// normal and in application cursor-key mode (only the arrows differ).
#include <cstdint>

#include "terminal/terminal.h"

namespace {

namespace vk = platform::vk;

struct t_key_row
{
    uint16_t key_code;
    const char* normal;
    const char* application;
};

constexpr t_key_row key_rows[] = {
    {vk::escape, "\x1b", "\x1b"},
    {vk::cancel, "\x03", "\x03"}, // Ctrl+Break
    {vk::final, "\x11", "\x11"},
    {vk::back, "\x7f", "\x7f"}, // Backspace sends DEL
    {vk::tab, "\t", "\t"},
    {vk::up, "\x1b[A", "\x1bOA"},
    {vk::down, "\x1b[B", "\x1bOB"},
    {vk::right, "\x1b[C", "\x1bOC"},
    {vk::left, "\x1b[D", "\x1bOD"},
    {vk::home, "\x1b[1~", "\x1b[1~"},
    {vk::insert, "\x1b[2~", "\x1b[2~"},
    {vk::del, "\x1b[3~", "\x1b[3~"},
    {vk::end, "\x1b[4~", "\x1b[4~"},
    {vk::prior, "\x1b[5~", "\x1b[5~"},
    {vk::next, "\x1b[6~", "\x1b[6~"},
    {vk::enter, "\r", "\r"}, // CR alone
    {vk::space, " ", " "},
    {vk::f1, "\x1b[11~", "\x1b[11~"},
    {vk::f2, "\x1b[12~", "\x1b[12~"},
    {vk::f3, "\x1b[13~", "\x1b[13~"},
    {vk::f4, "\x1b[14~", "\x1b[14~"},
    {vk::f5, "\x1b[15~", "\x1b[15~"},
    {vk::f6, "\x1b[17~", "\x1b[17~"}, // 16 is skipped
    {vk::f7, "\x1b[18~", "\x1b[18~"},
    {vk::f8, "\x1b[19~", "\x1b[19~"},
    {vk::f9, "\x1b[20~", "\x1b[20~"},
    {vk::f10, "\x1b[21~", "\x1b[21~"},
    {vk::f11, "\x1b[23~", "\x1b[23~"}, // 22 is skipped
    {vk::f12, "\x1b[24~", "\x1b[24~"},
    {vk::f13, "\x1b[25~", "\x1b[25~"},
    {vk::f14, "\x1b[26~", "\x1b[26~"},
    {vk::f15, "\x1b[28~", "\x1b[28~"}, // 27 is skipped
    {vk::f16, "\x1b[29~", "\x1b[29~"},
    {vk::f17, "\x1b[31~", "\x1b[31~"}, // 30 is skipped
    {vk::f18, "\x1b[32~", "\x1b[32~"},
    {vk::f19, "\x1b[33~", "\x1b[33~"},
    {vk::f20, "\x1b[34~", "\x1b[34~"},
};

} // namespace

// Both fillings hold the same codes, so a load replaces the whole table and
// never needs to remove an entry.
void t_terminal::load_normal_keys()
{
    std::lock_guard lock(shared_mutex);
    for (const t_key_row& row : key_rows)
        key_map[row.key_code] = row.normal;
}

void t_terminal::load_application_keys()
{
    std::lock_guard lock(shared_mutex);
    for (const t_key_row& row : key_rows)
        key_map[row.key_code] = row.application;
}
