// The emulated console's shown buffer as the replay tool prints it.
#include "platform/emulated_console/screen_text.h"

#include "platform/emulated_console/emulated_console.h"

namespace platform::emulated {

char32_t shown_character(char16_t unit)
{
    if (unit < 0x20)
        return 0x2400 + unit;
    if (unit == 0x7F)
        return 0x2421;
    if ((unit >= 0x80 && unit <= 0x9F) || (unit >= 0xD800 && unit <= 0xDFFF))
        return 0xFFFD;
    return unit;
}

void append_utf8(std::string& out, char32_t character)
{
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (character >> 18));
        out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

std::string screen_text(bool with_attributes)
{
    const t_screen_buffer& shown = shown_buffer();
    std::string out;
    for (int y = 0; y < shown.rows(); ++y) {
        int end = shown.columns();
        while (end > 0 && shown.cell(end - 1, y).unit == u' ')
            --end;
        for (int x = 0; x < end; ++x)
            append_utf8(out, shown_character(shown.cell(x, y).unit));
        out += '\n';
    }
    out += "cursor: " + std::to_string(shown.cursor_x()) + " " + std::to_string(shown.cursor_y()) + "\n";
    out += std::string("visible: ") + (shown.cursor_info.visible ? "1" : "0") + "\n";
    out += std::string("buffer: ") + (shown_is_standard_output() ? "0" : "1") + "\n";
    // The title was given as bytes of the console's code page, Latin-1.
    out += "title: ";
    for (char c : title())
        append_utf8(out, shown_character(static_cast<unsigned char>(c)));
    out += '\n';
    if (with_attributes) {
        static const char hex[] = "0123456789abcdef";
        out += "attributes:\n";
        for (int y = 0; y < shown.rows(); ++y) {
            for (int x = 0; x < shown.columns(); ++x) {
                uint16_t attribute = shown.cell(x, y).attribute;
                out += hex[(attribute >> 4) & 0xF];
                out += hex[attribute & 0xF];
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace platform::emulated
