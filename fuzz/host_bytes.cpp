// Host bytes, as a hostile host would send them, through the telnet receive
// state machine into the terminal on an emulated console, with the frame
// writer drawing the screen after each arrival.
//
// Input: two bytes for the columns (1..300), one for the rows (1..100) and
// the host's character set (below 100 Latin-1, below 200 UTF-8, else code
// page 437), one that seeds how the rest is cut into arrivals; then the
// host's bytes. Now
// and then between arrivals the console takes a new size, as the user's
// terminal would on a resize.
//
// Checked besides memory safety: the cursor stays on the screen, no wide
// character is left with one half, the
// terminal's collected text, saved positions and the lines kept for the
// scrollback stay within their bounds, and
// what goes to the user's terminal is UTF-8 with no control byte of the
// host's in it (a title cannot smuggle an escape sequence out).
#include <algorithm>
#include <cstdint>
#include <string>

#include "console/stdio_console.h"
#include "fuzz/fuzz_input.h"
#include "io/stream.h"
#include "platform/emulated_console/emulated_console.h"
#include "platform/emulated_console/frame.h"
#include "platform/emulated_console/screen_buffer.h"
#include "platform/posix/tty/frame_writer.h"
#include "telnet/telnet.h"
#include "terminal/terminal.h"

namespace {

// The host's bytes, handed out one arrival at a time as the socket stream
// does: available() counts what is left of the current arrival.
class t_arrival_stream : public io::t_input_stream
{
public:
    const uint8_t* next = nullptr;
    const uint8_t* arrival_end = nullptr;

    uint32_t read(uint8_t* destination, uint32_t count) override
    {
        uint32_t delivered = 0;
        while (delivered < count && next != arrival_end)
            destination[delivered++] = *next++;
        if (delivered == 0)
            at_end = true;
        return delivered;
    }
    bool eof() override { return at_end; }
    uint32_t available() override { return static_cast<uint32_t>(arrival_end - next); }

private:
    bool at_end = false;
};

// Replies to negotiation go nowhere; only their count is kept.
class t_null_stream : public io::t_output_stream
{
public:
    std::size_t written = 0;
    int32_t write(const uint8_t* source, int32_t count) override
    {
        (void)source;
        written += static_cast<std::size_t>(count);
        return count;
    }
};

// What the frame writer sends to the user's terminal: UTF-8, and no control
// byte but the ones the writer itself uses. Every OSC (the title) ends at
// its BEL with no ESC or other control inside.
void check_terminal_bytes(const std::string& out)
{
    std::size_t i = 0;
    bool in_title = false;
    while (i < out.size()) {
        uint8_t b = static_cast<uint8_t>(out[i]);
        if (b < 0x80) {
            if (in_title) {
                fuzz::check(b == 0x07 || (b >= 0x20 && b != 0x7F), "control byte inside a title");
                if (b == 0x07)
                    in_title = false;
            } else {
                fuzz::check(b >= 0x20 || b == 0x07 || b == 0x08 || b == 0x0A || b == 0x0D || b == 0x1B,
                            "raw control byte sent to the terminal");
                fuzz::check(b != 0x7F, "DEL sent to the terminal");
                if (b == 0x1B && i + 1 < out.size() && out[i + 1] == ']')
                    in_title = true;
            }
            ++i;
            continue;
        }
        int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        fuzz::check(length != 0 && b < 0xF5, "invalid UTF-8 lead byte");
        fuzz::check(i + static_cast<std::size_t>(length) <= out.size(), "UTF-8 cut short");
        uint32_t code = b & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            uint8_t c = static_cast<uint8_t>(out[i + static_cast<std::size_t>(k)]);
            fuzz::check((c & 0xC0) == 0x80, "invalid UTF-8 continuation");
            code = code << 6 | (c & 0x3F);
        }
        fuzz::check(!(code >= 0x80 && code <= 0x9F), "C1 control sent to the terminal");
        i += static_cast<std::size_t>(length);
    }
    fuzz::check(!in_title, "title left open");
}

platform::posix::t_frame_writer* writer = nullptr;
std::string drawn;

void draw_frame(const platform::emulated::t_frame& frame)
{
    fuzz::check(frame.columns >= 1 && frame.rows >= 1, "empty frame");
    fuzz::check(frame.cursor_x >= 0 && frame.cursor_x < frame.columns, "cursor column off the screen");
    fuzz::check(frame.cursor_y >= 0 && frame.cursor_y < frame.rows, "cursor row off the screen");
    fuzz::check(frame.scrolled_off.count <= frame.scrolled_off_count,
                "more lines scrolled off than the screen scrolled");
    fuzz::check(frame.scrolled_off.count <= std::max(frame.rows, platform::emulated::max_scrolled_off_lines),
                "scrolled-off lines past their bound");
    drawn.clear();
    writer->draw(frame, drawn);
    check_terminal_bytes(drawn);
}

// Every left half of a wide character has its right half beside it, and
// every right half its left one.
void check_wide_characters_whole()
{
    const platform::emulated::t_screen_buffer& shown = platform::emulated::shown_buffer();
    for (int y = 0; y < shown.rows(); ++y) {
        for (int x = 0; x < shown.columns(); ++x) {
            int width = shown.cell(x, y).width;
            fuzz::check(width <= 2, "cell width past 2");
            if (width == 2)
                fuzz::check(x + 1 < shown.columns() && shown.cell(x + 1, y).width == 0, "wide character cut");
            if (width == 0)
                fuzz::check(x > 0 && shown.cell(x - 1, y).width == 2, "right half alone");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::t_input input(data, size);
    int columns = input.number(1, 300);
    uint8_t rows_and_set = input.byte();
    int rows = 1 + rows_and_set % 100;
    const t_charset sets[] = {t_charset::latin1, t_charset::utf8, t_charset::cp437};
    t_charset charset = sets[rows_and_set / 100];
    fuzz::t_chunker chunker(input.byte());

    platform::emulated::reset(columns, rows);
    platform::posix::t_frame_writer frame_writer;
    writer = &frame_writer;
    platform::emulated::set_frame_sink(draw_frame);
    {
        t_stdio_console console;
        t_terminal terminal(&console);
        terminal.set_host_charset(charset);
        t_arrival_stream host;
        t_null_stream replies;
        t_telnet telnet(&host, &replies, &terminal);

        const uint8_t* next = input.rest();
        const uint8_t* end = next + input.rest_size();
        while (next != end) {
            std::size_t length = chunker.length(static_cast<std::size_t>(end - next));
            host.next = next;
            host.arrival_end = next + length;
            // One arrival, as the loop serves it: every byte, then a flush.
            if (length > 0)
                telnet.receive_batch();
            next += length;
            fuzz::check(terminal.seq_text.size() <= t_terminal::max_seq_text, "seq_text past its bound");
            fuzz::check(console.saved_cursors.size() <= t_console::max_saved_cursors,
                        "saved_cursors past its bound");
            fuzz::check(terminal.output_queue.empty(), "host bytes queued a reply for the host");
            check_wide_characters_whole();
            if ((chunker.next() & 63) == 0)
                platform::emulated::resize(1 + static_cast<int>(chunker.next() % 300),
                                           1 + static_cast<int>(chunker.next() % 100));
        }
    }
    platform::emulated::set_frame_sink(nullptr);
    drawn.clear();
    frame_writer.leave(drawn);
    check_terminal_bytes(drawn);
    writer = nullptr;
    return 0;
}
