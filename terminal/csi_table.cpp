// The control-sequence dispatcher: one row per final byte. A final that has
// no row does nothing; in particular no request is ever answered.
#include <array>

#include "terminal/terminal.h"

t_terminal::t_csi_handler t_terminal::csi_handler(uint8_t final_byte)
{
    struct t_row
    {
        uint8_t final_byte;
        t_csi_handler handler;
    };
    static constexpr t_row rows[] = {
        {'@', &t_terminal::csi_insert_blanks},     // ICH   whole number, 1
        {'A', &t_terminal::csi_cursor_up},         // CUU   leading number, 1
        {'B', &t_terminal::csi_cursor_down},       // CUD   leading number, 1
        {'C', &t_terminal::csi_cursor_forward},    // CUF   leading number, 1
        {'D', &t_terminal::csi_cursor_back},       // CUB   whole number, 1
        {'G', &t_terminal::csi_cursor_column},     // CHA   whole number, column 1
        {'H', &t_terminal::csi_cursor_position},   // CUP   two numbers, 1;1
        {'J', &t_terminal::csi_erase_display},     // ED    leading number, 0
        {'K', &t_terminal::csi_erase_line},        // EL    leading number, 0
        {'L', &t_terminal::csi_insert_lines},      // IL    whole number, 1
        {'M', &t_terminal::csi_delete_lines},      // DL    whole number, 1
        {'P', &t_terminal::csi_delete_chars},      // DCH   whole number, 1
        {'X', &t_terminal::csi_erase_chars},       // ECH   whole number, 1
        {'`', &t_terminal::csi_cursor_column},     // HPA   whole number, column 1
        {'b', &t_terminal::csi_repeat},            // REP   leading number, 0
        {'d', &t_terminal::csi_cursor_line},       // VPA   whole number, line 1
        {'h', &t_terminal::csi_set_mode},          // SM    private mode number
        {'l', &t_terminal::csi_reset_mode},        // RM    private mode number
        {'m', &t_terminal::csi_select_rendition},  // SGR   list
        {'r', &t_terminal::csi_set_scroll_region}, // DECSTBM  two numbers, 1;rows
        {'s', &t_terminal::csi_save_ignored},      // (SCOSC) read and dropped
    };
    // Indexed by final - 0x40 for a single lookup per sequence.
    static constexpr std::array<t_csi_handler, 0x3F> by_final = [] {
        std::array<t_csi_handler, 0x3F> table{};
        for (const t_row& row : rows)
            table[row.final_byte - 0x40] = row.handler;
        return table;
    }();
    if (final_byte < 0x40 || final_byte > 0x7E)
        return nullptr;
    return by_final[final_byte - 0x40];
}

void t_terminal::dispatch_csi(uint8_t final_byte)
{
    if (t_csi_handler handler = csi_handler(final_byte))
        (this->*handler)();
}
