// The telnet loop: waits on the connection and the keyboard, interprets each
// arrival byte by byte, drains queued key bytes to the host.
#include "telnet/telnet.h"

#include "console/console.h"
#include "platform/platform.h"
#include "terminal/terminal.h"

namespace {

// Shown through the terminal, as if received, when the host has gone.
constexpr char connection_lost_text[] = "\n\rConnection lost...";

// Keyboard bytes leave in writes of at most this many.
constexpr int32_t keyboard_chunk = 256;

} // namespace

void t_telnet::run()
{
    // The connection first: when both are ready, received bytes are served
    // before the keyboard.
    platform::t_handle handles[2] = {input->get_event(), terminal->get_input_handle()};
    if (!input->eof()) {
        while (!terminal->stop_requested) {
            int ready = platform::wait_any(handles, 2);
            if (ready == 0) {
                receive_batch();
            } else if (ready == 1) {
                drain_keyboard();
            } else {
                // A wait that fails now fails again at once: waiting on would
                // spin, so the session ends as if the host had gone.
                connection_lost();
                break;
            }
            if (input->eof())
                break;
        }
    }
    terminal->stop_requested = true;
    platform::set_event(terminal->input_event);
}

void t_telnet::receive_batch()
{
    // One arrival: every byte it brought, then one flush.
    do {
        uint8_t c = 0;
        if (input->read(&c, 1) == 0) {
            connection_lost();
            return;
        }
        receive(c);
    } while (input->available() > 0);
    terminal->console->flush();
}

void t_telnet::drain_keyboard()
{
    uint8_t chunk[keyboard_chunk];
    for (;;) {
        int32_t count = terminal->read_input(chunk, keyboard_chunk);
        if (count <= 0)
            break;
        output->write(chunk, count);
    }
}

void t_telnet::connection_lost()
{
    input->close();
    for (const char* p = connection_lost_text; *p != '\0'; ++p)
        terminal->receive_byte(static_cast<uint8_t>(*p));
    terminal->console->flush();
}

void t_telnet::write_bytes(const uint8_t* bytes, int32_t count)
{
    // A failed write shows up as the end of the input stream.
    output->write(bytes, count);
}
