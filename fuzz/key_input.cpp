// Bytes from the user's terminal, as random as they come, through the key
// decoder, and the records it makes through the terminal's key translation,
// as the keyboard path hands them on.
//
// Input: one byte that seeds how the rest is cut into reads; then the bytes.
// Checked besides memory safety: a paste piece never exceeds its bound,
// records are key presses or pastes, and every paste record has its text.
#include <cstdint>

#include "console/console.h"
#include "fuzz/fuzz_input.h"
#include "platform/posix/tty/key_decoder.h"
#include "terminal/terminal.h"
#include "tests/support/null_console.h"

namespace {

// Hands the decoded records on as the console's keyboard polling does, and
// drains what they queued as the telnet loop does.
void hand_on(platform::posix::t_key_decoder& decoder, t_terminal& terminal)
{
    while (!decoder.records.empty()) {
        platform::t_input_record record = decoder.records.front();
        decoder.records.pop_front();
        if (record.event_type == platform::paste_event_type) {
            fuzz::check(!decoder.pastes.empty(), "paste record without its text");
            fuzz::check(decoder.pastes.front().size() <= platform::posix::t_key_decoder::max_paste_piece,
                        "paste piece past its bound");
            terminal.queue_paste(decoder.pastes.front());
            decoder.pastes.pop_front();
            continue;
        }
        fuzz::check(record.event_type == platform::key_event_type, "record neither key nor paste");
        if (record.key_down)
            terminal.translate_key(record.virtual_key, record.character, record.repeat_count);
    }
    uint8_t chunk[256];
    while (terminal.read_input(chunk, 256) > 0) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::t_input input(data, size);
    fuzz::t_chunker chunker(input.byte());
    // Only the terminal's key side is used: nothing is drawn.
    test_support::t_null_console console;
    t_terminal terminal(&console);
    platform::posix::t_key_decoder decoder;

    const uint8_t* next = input.rest();
    const uint8_t* end = next + input.rest_size();
    while (next != end) {
        std::size_t length = chunker.length(static_cast<std::size_t>(end - next));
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
    fuzz::check(decoder.pastes.empty(), "paste text without its record");
    return 0;
}
