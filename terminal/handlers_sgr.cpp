// Graphic rendition: every code becomes one console operation at once; the
// console keeps the current attribute.
#include "terminal/parameters.h"
#include "terminal/terminal.h"

// 38 and 48 are not taken as units: the pieces after them apply as codes.
void t_terminal::csi_select_rendition()
{
    terminal::sgr_values(seq_text, [this](int32_t value) {
        switch (value) {
        case 0: console->reset_attributes(); break;
        case 1: console->set_bold(true); break;
        case 7: console->set_reverse(true); break;
        case 22: console->set_bold(false); break;
        case 27: console->set_reverse(false); break;
        case 30: console->set_foreground_black(); break;
        case 31: console->set_foreground_red(); break;
        case 32: console->set_foreground_green(); break;
        case 33: console->set_foreground_yellow(); break;
        case 34: console->set_foreground_blue(); break;
        case 35: console->set_foreground_magenta(); break;
        case 36: console->set_foreground_cyan(); break;
        case 37: console->set_foreground_white(); break;
        case 39: console->set_default_foreground(); break;
        case 40: console->set_background_black(); break;
        case 41: console->set_background_red(); break;
        case 42: console->set_background_green(); break;
        case 43: console->set_background_yellow(); break;
        case 44: console->set_background_blue(); break;
        case 45: console->set_background_magenta(); break;
        case 46: console->set_background_cyan(); break;
        case 47: console->set_background_white(); break;
        case 49: console->set_default_background(); break;
        default: break; // underline, blink, 256 colours...
        }
    });
}
