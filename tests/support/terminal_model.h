// A small model of the user's terminal for tests of what we send it: it
// understands exactly the sequences the frame writer uses and counts
// anything else as a fault.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// Models the user's terminal as two parallel grids, lines for characters and sgr for the SGR
// parameter text of each cell, plus a cursor, scrollback and counters; feed walks the bytes and
// hands each one to escape, character or line_feed, and anything it does not understand is added
// to faults instead of stopping the run.
struct t_terminal_model
{
    int columns;
    int rows;
    std::vector<std::u32string> lines;         // what the screen shows
    std::vector<std::vector<std::string>> sgr; // the SGR text each cell was drawn with
    std::vector<std::u32string> scrollback;
    int x = 0;
    int y = 0;
    bool cursor_visible = true;
    std::string current_sgr = "0";
    std::string title;
    int bells = 0;
    int cells_drawn = 0;
    int marks_drawn = 0;
    std::vector<std::string> faults; // raw controls, unknown sequences

    // The screen starts filled with fill, and every cell's SGR is "0", the same text a bare ESC [
    // m leaves in current_sgr.
    t_terminal_model(int columns_, int rows_, char32_t fill = U' ')
        : columns(columns_), rows(rows_), lines(rows_, std::u32string(columns_, fill)),
          sgr(rows_, std::vector<std::string>(columns_, "0"))
    {}

    // Pads with spaces or cuts the text to exactly columns cells; the row's SGR cells are left as
    // they were.
    void set_line(int row, const std::u32string& text)
    {
        lines[row] = text;
        lines[row].resize(columns, U' ');
    }

    // The row as text; the right half of a wide character (held as 0) is
    // not a character of its own.
    std::u32string line(int row) const
    {
        // Zero cells, the right halves of wide characters, are skipped and trailing spaces are
        // dropped, so a row holding "ab" and 78 spaces reads back as "ab".
        std::u32string text;
        for (char32_t c : lines[row]) {
            if (c != 0)
                text += c;
        }
        while (!text.empty() && text.back() == U' ')
            text.pop_back();
        return text;
    }

    void feed(const std::string& bytes)
    {
        std::size_t i = 0;
        while (i < bytes.size()) {
            auto c = static_cast<unsigned char>(bytes[i]);
            // ESC, LF, CR and BEL are the only controls taken; LF moves down without going to
            // column 0, so a new line needs "\r\n".
            if (c == 0x1B) {
                i = escape(bytes, i);
            } else if (c == '\n') {
                line_feed();
                ++i;
            } else if (c == '\r') {
                x = 0;
                ++i;
            } else if (c == 0x07) {
                ++bells;
                ++i;
            } else if (c < 0x20 || c == 0x7F) {
                faults.push_back("raw control " + std::to_string(c));
                ++i;
            } else {
                i = character(bytes, i);
            }
        }
    }

    bool alternate = false;

private:
    // xterm's 1049: save the cursor, show a blank alternate screen; back:
    // the normal screen as it was, the cursor restored.
    std::vector<std::u32string> saved_lines;
    std::vector<std::vector<std::string>> saved_sgr;
    int saved_x = 0;
    int saved_y = 0;

    // A request for the screen already shown does nothing, so a second ?1049h keeps the normal
    // screen saved by the first.
    void switch_screen(bool to_alternate)
    {
        if (to_alternate == alternate)
            return;
        alternate = to_alternate;
        if (to_alternate) {
            saved_lines = lines;
            saved_sgr = sgr;
            saved_x = x;
            saved_y = y;
            lines.assign(rows, std::u32string(columns, U' '));
            sgr.assign(rows, std::vector<std::string>(columns, "0"));
        } else {
            lines = saved_lines;
            sgr = saved_sgr;
            x = saved_x;
            y = saved_y;
        }
    }

    void line_feed()
    {
        // At the bottom row the screen scrolls instead: the top row goes to scrollback only on the
        // normal screen, and the new bottom row's cells take current_sgr; y stays at rows - 1.
        if (y == rows - 1) {
            if (!alternate)
                scrollback.push_back(lines[0]);
            lines.erase(lines.begin());
            lines.push_back(std::u32string(columns, U' '));
            sgr.erase(sgr.begin());
            sgr.push_back(std::vector<std::string>(columns, current_sgr));
        } else {
            ++y;
        }
    }

    std::size_t character(const std::string& bytes, std::size_t i)
    {
        auto c = static_cast<unsigned char>(bytes[i]);
        // Decodes one UTF-8 character: the lead byte gives the length and its payload bits, each
        // continuation byte adds six bits. For C3 A9, code is 0x03, then (0x03 << 6) | 0x29 =
        // 0xE9. A character cut off at the end of bytes makes at() throw.
        char32_t code = c;
        std::size_t length = 1;
        if (c >= 0xF0) {
            length = 4;
            code = c & 0x07;
        } else if (c >= 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0x80) {
            faults.push_back("stray UTF-8 byte");
            return i + 1;
        }
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(bytes.at(i + k)) & 0x3F);
        // A C1 code point is recorded as a fault but is still drawn below.
        if (code >= 0x80 && code < 0xA0)
            faults.push_back("C1 control");
        int width = width_of(code);
        if (width == 0) { // combines with the character before: not kept
            ++marks_drawn;
            return i + length;
        }
        // x may equal columns after the last column is drawn, and the wrap happens only when the
        // next character comes; with 80 columns, a wide character at x = 79 also wraps, since 79 +
        // 2 > 80.
        if (x + width > columns) { // pending wrap, or no room for a wide one
            x = 0;
            line_feed();
        }
        lines[y][x] = code;
        sgr[y][x] = current_sgr;
        if (width == 2) {
            lines[y][x + 1] = 0;
            sgr[y][x + 1] = current_sgr;
        }
        x += width;
        ++cells_drawn;
        return i + length;
    }

    // Widths as a terminal judges them, for the characters tests use.
    static int width_of(char32_t c)
    {
        if (c >= 0x0300 && c <= 0x036F)
            return 0;
        if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
            (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || c >= 0x1F300)
            return 2;
        return 1;
    }

    std::size_t escape(const std::string& bytes, std::size_t i)
    {
        // An OSC runs from ESC ] up to the next BEL; only the "2;" form sets the title.
        if (i + 1 < bytes.size() && bytes[i + 1] == ']') {
            std::size_t end = bytes.find('\x07', i);
            std::string body = bytes.substr(i + 2, end - i - 2);
            if (body.rfind("2;", 0) == 0)
                title = body.substr(2);
            else
                faults.push_back("OSC " + body);
            return end + 1;
        }
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            faults.push_back("lone ESC");
            return i + 1;
        }
        // Parameters are digits, ';' and '?'; the first other byte is the final byte.
        std::size_t k = i + 2;
        while (k < bytes.size() &&
               ((bytes[k] >= '0' && bytes[k] <= '9') || bytes[k] == ';' || bytes[k] == '?'))
            ++k;
        std::string params = bytes.substr(i + 2, k - i - 2);
        char final_byte = bytes.at(k);
        // Splits params at ';' and gives field index, or fallback when that field is missing or
        // empty: for "5;", number(0, 1) is 5 and number(1, 1) is 1.
        auto number = [&](std::size_t index, int fallback) {
            std::vector<std::string> fields(1);
            for (char p : params) {
                if (p == ';')
                    fields.emplace_back();
                else
                    fields.back() += p;
            }
            if (index >= fields.size() || fields[index].empty())
                return fallback;
            return std::stoi(fields[index]);
        };
        switch (final_byte) {
        case 'H':
            // Positions are 1-based on the wire, so ESC [ H puts the cursor at (0, 0).
            y = number(0, 1) - 1;
            x = number(1, 1) - 1;
            break;
        case 'C': x += number(0, 1); break;
        // The parameter text is kept as written, not interpreted, so "1;31" and "31;1" count as
        // different SGRs.
        case 'm': current_sgr = params.empty() ? "0" : params; break;
        // Deletes n rows at the cursor row: rows below move up, blank rows take current_sgr at the
        // bottom, and nothing goes to scrollback.
        case 'M': {
            int n = number(0, 1);
            for (int r = 0; r < n; ++r) {
                lines.erase(lines.begin() + y);
                lines.push_back(std::u32string(columns, U' '));
                sgr.erase(sgr.begin() + y);
                sgr.push_back(std::vector<std::string>(columns, current_sgr));
            }
            x = 0;
            break;
        }
        case 'h':
        case 'l':
            if (params == "?25")
                cursor_visible = final_byte == 'h';
            else if (params == "?1049")
                switch_screen(final_byte == 'h');
            else
                faults.push_back("mode " + params);
            break;
        default: faults.push_back(std::string("CSI ") + params + final_byte);
        }
        // Resumes after the final byte, whether the sequence was understood or added to faults.
        return k + 1;
    }
};

} // namespace test_support
