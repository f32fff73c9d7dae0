// The keyboard side of t_stdio_console: console input records become key
// presses for the terminal, Shift+Insert pastes the clipboard, and the
// control handler turns a Ctrl+C event into the byte 0x03.
#include <string>

#include "console/stdio_console.h"
#include "terminal/terminal.h"

namespace {

// Records read per poll; the rest wait in the console for the next one.
constexpr uint32_t records_per_poll = 128;

} // namespace

bool t_stdio_console::poll_input()
{
    uint32_t pending = 0;
    if (!platform::get_input_event_count(stdin_handle, pending) || pending == 0)
        return true;
    platform::t_input_record records[records_per_poll];
    uint32_t read = 0;
    // A host in another set than the console's code page gets the typed
    // characters from their code points.
    bool as_unicode = terminal && terminal->host_charset() != t_charset::latin1;
    if (!platform::read_input_records(stdin_handle, records, records_per_poll, read, as_unicode))
        return true;
    if (read > records_per_poll)
        read = records_per_poll;
    for (uint32_t i = 0; i < read; ++i) {
        const platform::t_input_record& record = records[i];
        // Text pasted into the user's terminal goes to the host.
        if (record.event_type == platform::paste_event_type) {
            std::string text;
            if (platform::take_pasted_text(stdin_handle, text))
                paste_text(text);
            continue;
        }
        // Releases, mouse, focus, menu and size events are consumed here.
        if (record.event_type != platform::key_event_type || !record.key_down)
            continue;
        if (record.virtual_key == platform::vk::insert && (record.control_state & platform::shift_pressed)) {
            for (unsigned n = 0; n < record.repeat_count; ++n)
                paste_clipboard();
            continue;
        }
        if (!terminal)
            continue;
        if (as_unicode && record.unicode != 0)
            terminal->translate_character_key(record.virtual_key, record.unicode, record.repeat_count);
        else
            terminal->translate_key(record.virtual_key, record.character, record.repeat_count);
    }
    return true;
}

void t_stdio_console::paste_clipboard()
{
    std::string text;
    if (!platform::read_clipboard_text(text))
        return;
    // Up to the first NUL, whatever the platform handed over.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    paste_text(text);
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
