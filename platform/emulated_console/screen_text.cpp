// The emulated console's shown buffer as the replay tool prints it.
#include "platform/emulated_console/screen_text.h"

#include "platform/emulated_console/emulated_console.h"

namespace platform::emulated {

char32_t shown_character(char32_t character)
{
    // C0 controls map onto the control pictures, 0x2400 plus the code; for example 0x1B becomes
    // U+241B.
    if (character < 0x20)
        return 0x2400 + character;
    if (character == 0x7F)
        return 0x2421;
    // Only Unicode scalar values outside the C1 range reach append_utf8, which masks without
    // checking.
    if ((character >= 0x80 && character <= 0x9F) || (character >= 0xD800 && character <= 0xDFFF) ||
        character > 0x10FFFF)
        return 0xFFFD;
    return character;
}

void append_utf8(std::string& out, char32_t character)
{
    // A worked case: U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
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

char32_t next_code_point(const std::string& text, std::size_t& at)
{
    auto byte = [&text](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    // The caller keeps at below text.size(). The lead byte is passed over before any check, so a
    // malformed one costs one byte.
    uint8_t lead = byte(at++);
    if (lead < 0x80)
        return lead;
    int length = 0;
    char32_t c = 0;
    char32_t least = 0; // shorter forms are malformed
    // Lead bytes 0xC0, 0xC1 and 0xF5 up, and lone continuation bytes 0x80 to 0xBF, fall through to
    // U+FFFD.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 1, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 2, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return 0xFFFD;
    }
    std::size_t end = at + static_cast<std::size_t>(length);
    for (std::size_t i = at; i < end; ++i) {
        // On a short or broken sequence, at stays just past the lead, so the next call starts
        // again at the byte that failed here.
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // least rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. The other tests
    // reject code points past 0x10FFFF and surrogates.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0xFFFD;
    at = end;
    return c;
}

std::string row_text(const t_screen_buffer& buffer, int y)
{
    int end = buffer.columns();
    auto blank = [](const t_cell& cell) {
        return cell.code_point == U' ' && cell.width == 1 && cell.mark_count == 0;
    };
    // Only a plain one-cell space with no marks is trimmed; a right half or a space carrying marks
    // ends the trim.
    while (end > 0 && blank(buffer.cell(end - 1, y)))
        --end;
    std::string out;
    for (int x = 0; x < end; ++x) {
        const t_cell& cell = buffer.cell(x, y);
        // The right half of a wide character: shown with its left half.
        if (cell.width == 0)
            continue;
        append_utf8(out, shown_character(cell.code_point));
        for (char32_t mark : cell.marks) {
            // Zero entries in marks are empty slots and are skipped.
            if (mark != 0)
                append_utf8(out, shown_character(mark));
        }
    }
    return out;
}

std::string screen_text(bool with_attributes)
{
    const t_screen_buffer& shown = shown_buffer();
    std::string out;
    for (int y = 0; y < shown.rows(); ++y)
        out += row_text(shown, y) + '\n';
    out += "cursor: " + std::to_string(shown.cursor_x()) + " " + std::to_string(shown.cursor_y()) + "\n";
    out += std::string("visible: ") + (shown.cursor_info.visible ? "1" : "0") + "\n";
    out += std::string("buffer: ") + (shown_is_standard_output() ? "0" : "1") + "\n";
    // The title is UTF-8; its controls are shown as pictures too.
    out += "title: ";
    // next_code_point moves at on by at least one byte per call, so the loop ends.
    for (std::size_t at = 0; at < title().size();)
        append_utf8(out, shown_character(next_code_point(title(), at)));
    out += '\n';
    if (with_attributes) {
        static const char hex[] = "0123456789abcdef";
        out += "attributes:\n";
        for (int y = 0; y < shown.rows(); ++y) {
            for (int x = 0; x < shown.columns(); ++x) {
                uint16_t attribute = shown.cell(x, y).attribute;
                // The high nibble comes first and the attribute's high byte is dropped; for
                // example 0x1F prints as "1f".
                out += hex[(attribute >> 4) & 0xF];
                out += hex[attribute & 0xF];
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace platform::emulated
