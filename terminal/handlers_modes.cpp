// Set and reset mode: only DEC private modes, and of a list only the last.
// The terminal keeps no mode flags: the key table and the console hold them.
#include "terminal/parameters.h"
#include "terminal/terminal.h"

void t_terminal::csi_set_mode()
{
    switch_mode(true);
}

void t_terminal::csi_reset_mode()
{
    switch_mode(false);
}

// ANSI modes (insert 4, new line 20) are not supported: no '?', no effect.
void t_terminal::switch_mode(bool on)
{
    if (seq_text.size() < 2 || seq_text[0] != '?')
        return;
    switch (terminal::private_mode_number(seq_text)) {
    case 1: // DECCKM
        if (on)
            load_application_keys();
        else
            load_normal_keys();
        break;
    case 7: console->set_wrap(on); break;                 // DECAWM
    case 25: console->show_cursor(on); break;             // DECTCEM
    case 47:                                              // alternate screen
    case 1049: console->select_buffer(on ? 1 : 0); break; // the same, no cursor save, no erase
    default: break;
    }
}
