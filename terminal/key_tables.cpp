// The key table's rows: the bytes an xterm sends for the special keys, in
// normal and in application cursor-key mode (only the arrows differ).
#include <cstdint>

#include "terminal/terminal.h"

namespace {

struct t_key_row
{
    uint16_t key_code; // Windows virtual-key code
    const char* normal;
    const char* application;
};

constexpr t_key_row key_rows[] = {
    {0x1B, "\x1b", "\x1b"},         // Escape
    {0x03, "\x03", "\x03"},         // Break
    {0x18, "\x11", "\x11"},         // VK_FINAL
    {0x08, "\x7f", "\x7f"},         // Backspace sends DEL
    {0x09, "\t", "\t"},             // Tab
    {0x26, "\x1b[A", "\x1bOA"},     // Up
    {0x28, "\x1b[B", "\x1bOB"},     // Down
    {0x27, "\x1b[C", "\x1bOC"},     // Right
    {0x25, "\x1b[D", "\x1bOD"},     // Left
    {0x24, "\x1b[1~", "\x1b[1~"},   // Home
    {0x2D, "\x1b[2~", "\x1b[2~"},   // Insert
    {0x2E, "\x1b[3~", "\x1b[3~"},   // Delete
    {0x23, "\x1b[4~", "\x1b[4~"},   // End
    {0x21, "\x1b[5~", "\x1b[5~"},   // Page Up
    {0x22, "\x1b[6~", "\x1b[6~"},   // Page Down
    {0x0D, "\r", "\r"},             // Enter: CR alone
    {0x20, " ", " "},               // Space
    {0x70, "\x1b[11~", "\x1b[11~"}, // F1
    {0x71, "\x1b[12~", "\x1b[12~"}, // F2
    {0x72, "\x1b[13~", "\x1b[13~"}, // F3
    {0x73, "\x1b[14~", "\x1b[14~"}, // F4
    {0x74, "\x1b[15~", "\x1b[15~"}, // F5
    {0x75, "\x1b[17~", "\x1b[17~"}, // F6 (16 is skipped)
    {0x76, "\x1b[18~", "\x1b[18~"}, // F7
    {0x77, "\x1b[19~", "\x1b[19~"}, // F8
    {0x78, "\x1b[20~", "\x1b[20~"}, // F9
    {0x79, "\x1b[21~", "\x1b[21~"}, // F10
    {0x7A, "\x1b[23~", "\x1b[23~"}, // F11 (22 is skipped)
    {0x7B, "\x1b[24~", "\x1b[24~"}, // F12
    {0x7C, "\x1b[25~", "\x1b[25~"}, // F13
    {0x7D, "\x1b[26~", "\x1b[26~"}, // F14
    {0x7E, "\x1b[28~", "\x1b[28~"}, // F15 (27 is skipped)
    {0x7F, "\x1b[29~", "\x1b[29~"}, // F16
    {0x80, "\x1b[31~", "\x1b[31~"}, // F17 (30 is skipped)
    {0x81, "\x1b[32~", "\x1b[32~"}, // F18
    {0x82, "\x1b[33~", "\x1b[33~"}, // F19
    {0x83, "\x1b[34~", "\x1b[34~"}, // F20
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
