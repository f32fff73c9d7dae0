// Bytes from the user's terminal, as random as they come, through the key
// decoder, and the records it makes through the terminal's key translation,
// as the keyboard path hands them on.
//
// Input: one byte that seeds how the rest is cut into reads; then the bytes.
// Checked besides memory safety: a paste piece never exceeds its bound,
// records are key presses or pastes, and every paste record has its text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "fuzz/fuzz_input.h"
#include "platform/posix/key_decoder.h"
#include "terminal/terminal.h"

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// A console that draws nothing: only the terminal's key side is used.
class t_blank_console : public t_console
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

// Hands the decoded records on as the console's keyboard polling does, and
// drains what they queued as the telnet loop does.
void hand_on(platform::posix::t_key_decoder& decoder, t_terminal& terminal)
{
    while (!decoder.records.empty()) {
        platform::t_input_record record = decoder.records.front();
        decoder.records.pop_front();
        if (record.event_type == platform::paste_event_type) {
            check(!decoder.pastes.empty(), "paste record without its text");
            check(decoder.pastes.front().size() <= platform::posix::t_key_decoder::max_paste_piece,
                  "paste piece past its bound");
            terminal.queue_text(decoder.pastes.front());
            decoder.pastes.pop_front();
            continue;
        }
        check(record.event_type == platform::key_event_type, "record neither key nor paste");
        if (record.key_down)
            terminal.translate_key(record.virtual_key, record.character, record.repeat_count);
    }
    uint8_t chunk[256];
    while (terminal.read_input(chunk, 256) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::t_input input(data, size);
    fuzz::t_chunker chunker(input.byte());
    t_blank_console console;
    t_terminal terminal(&console);
    platform::posix::t_key_decoder decoder;

    const uint8_t* next = input.rest();
    const uint8_t* end = next + input.rest_size();
    while (next != end) {
        std::size_t length = chunker.length();
        if (length > static_cast<std::size_t>(end - next))
            length = static_cast<std::size_t>(end - next);
        decoder.feed(next, length);
        next += length;
        // Sometimes the read ends with nothing more to come for now.
        if ((chunker.next() & 3) == 0)
            decoder.finish();
        hand_on(decoder, terminal);
        // Cursor-key mode flips as a host would flip it.
        if ((chunker.next() & 15) == 0)
            terminal.load_application_keys();
        else if ((chunker.next() & 15) == 0)
            terminal.load_normal_keys();
    }
    decoder.finish();
    hand_on(decoder, terminal);
    check(decoder.pastes.empty(), "paste text without its record");
    return 0;
}
