// The keyboard side of t_stdio_console: console input records become key
// presses for the terminal, Shift+Insert pastes the clipboard (read while the
// loop goes on, the keys typed after it held until its text has gone), and
// the control handler turns a Ctrl+C event into the byte 0x03.
#include <string>

#include "console/stdio_console.h"
#include "terminal/terminal.h"

namespace {

// Records read per poll; the rest wait in the console for the next one.
constexpr uint32_t records_per_poll = 128;

} // namespace

bool t_stdio_console::poll_input()
{
    read_typed_input();
    hand_on_typed_input();
    return true;
}

// Everything the console holds is taken at each poll, even while it must
// wait, so that nothing left there keeps the wait returning.
void t_stdio_console::read_typed_input()
{
    uint32_t pending = 0;
    if (!platform::get_input_event_count(stdin_handle, pending) || pending == 0)
        return;
    platform::t_input_record records[records_per_poll];
    uint32_t read = 0;
    if (!platform::read_input_records(stdin_handle, records, records_per_poll, read, keys_as_unicode()))
        return;
    if (read > records_per_poll)
        read = records_per_poll;
    for (uint32_t i = 0; i < read; ++i) {
        t_typed input{records[i], {}};
        // A paste record's text is taken now: it is there until the next read only.
        if (input.record.event_type == platform::paste_event_type &&
            !platform::take_pasted_text(stdin_handle, input.pasted))
            continue;
        typed.push_back(std::move(input));
    }
}

void t_stdio_console::hand_on_typed_input()
{
    while (clipboard_read_over() && !typed.empty()) {
        t_typed input = std::move(typed.front());
        typed.pop_front();
        hand_on(input);
    }
}

void t_stdio_console::hand_on(const t_typed& input)
{
    const platform::t_input_record& record = input.record;
    // Text pasted into the user's terminal goes to the host.
    if (record.event_type == platform::paste_event_type) {
        paste_text(input.pasted);
        return;
    }
    // Releases, mouse, focus, menu and size events are consumed here.
    if (record.event_type != platform::key_event_type || !record.key_down)
        return;
    if (record.virtual_key == platform::vk::insert && (record.control_state & platform::shift_pressed)) {
        clipboard_pastes = record.repeat_count;
        clipboard_reading = clipboard_pastes > 0 && platform::start_clipboard_read(stdin_handle);
        return;
    }
    if (!terminal)
        return;
    if (keys_as_unicode() && record.unicode != 0)
        terminal->translate_character_key(record.virtual_key, record.unicode, record.repeat_count);
    else
        terminal->translate_key(record.virtual_key, record.character, record.repeat_count);
}

// A host in another set than the console's code page gets the typed
// characters from their code points.
bool t_stdio_console::keys_as_unicode() const
{
    return terminal && terminal->host_charset() != t_charset::latin1;
}

bool t_stdio_console::clipboard_read_over()
{
    if (!clipboard_reading)
        return true;
    std::string text;
    platform::t_clipboard_read result = platform::take_clipboard_text(stdin_handle, text);
    if (result == platform::t_clipboard_read::reading)
        return false;
    clipboard_reading = false;
    if (result == platform::t_clipboard_read::whole || result == platform::t_clipboard_read::cut)
        for (unsigned n = 0; n < clipboard_pastes; ++n)
            paste_text(text);
    // Text left out, or a clipboard that never answered, is not lost in
    // silence: the bell says so.
    if (result == platform::t_clipboard_read::cut || result == platform::t_clipboard_read::no_answer) {
        platform::ring_bell(shown_buffer());
        flush();
    }
    return true;
}

bool ctrl_handler(uint32_t control_type)
{
    // Runs on a thread of the system's: the console and its terminal stay
    // while the lock is held (their teardown takes it too).
    std::lock_guard lock(t_console::binding_mutex);
    t_stdio_console* console = console_instance.load();
    if (!console || control_type != platform::ctrl_c_event)
        return false;
    if (t_terminal* bound = console->terminal)
        bound->translate_key('C', 0x03, 1);
    return true;
}
