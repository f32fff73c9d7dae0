// The telnet loop: waits on the connection and the keyboard, interprets each
// arrival (its commands byte by byte, its runs of data a run at a time),
// drains queued key bytes to the host.
#include "telnet/telnet.h"

#include <algorithm>

#include "console/console.h"
#include "platform/platform.h"
#include "terminal/terminal.h"

namespace {

// Shown through the terminal, as if received, when the host has gone.
constexpr char connection_lost_text[] = "\n\rConnection lost...";

// An arrival is taken from the input stream in blocks of this many bytes.
constexpr uint32_t arrival_block = 16 * 1024;

// Keyboard bytes leave in writes of at most this many.
constexpr int32_t keyboard_chunk = 256;

} // namespace

void t_telnet::run()
{
    // The connection first: when both are ready, received bytes are served
    // before the keyboard. The third handle, room to send, takes part only
    // while bytes wait for it.
    platform::t_handle handles[3] = {input->get_event(), terminal->get_input_handle(),
                                     output->get_write_event()};
    if (!input->eof()) {
        while (!terminal->stop_requested) {
            int count = !unsent.empty() && handles[2] != platform::null_handle ? 3 : 2;
            int ready = platform::wait_any(handles, count);
            if (ready == 0) {
                receive_batch();
                // A host that floods us keeps the connection ready at every
                // wait: keys typed meanwhile go out after each batch, not
                // after the flood.
                if (!input->eof())
                    drain_keyboard();
            } else if (ready == 1 || ready == 2) {
                drain_keyboard();
            } else {
                // A wait that fails now fails again at once: waiting on would
                // spin, so the session ends as if the host had gone.
                connection_lost();
                break;
            }
            if (input->eof() || output_failed || ended_by_user)
                break;
            // However many times the size changed during the pass, the host
            // hears the latest one, once.
            report_window_size_change();
        }
    }
    terminal->stop_requested = true;
    platform::set_event(terminal->input_event);
}

bool t_telnet::receive_arrival()
{
    // The first read may wait for the connection; the rest of the arrival is
    // in the stream's buffer by then, and is taken a block at a time.
    uint8_t block[arrival_block];
    uint32_t count = input->read(block, 1);
    if (count == 0)
        return false;
    for (;;) {
        uint32_t held = input->available();
        if (held > 0)
            count += input->read(block + count, std::min(held, arrival_block - count));
        receive(block, count);
        if (input->available() == 0)
            return true;
        count = 0;
    }
}

void t_telnet::receive_batch()
{
    // One arrival: every byte it brought, then one flush. With a session log
    // the arrival's data bytes go to it first.
    bool whole = receive_arrival();
    if (log)
        write_log();
    if (!whole) {
        connection_lost();
        return;
    }
    terminal->console->flush();
}

void t_telnet::add_to_log(const uint8_t* bytes, std::size_t count)
{
    log_bytes.append(reinterpret_cast<const char*>(bytes), count);
    if (log_bytes.size() >= log_chunk)
        write_log();
}

void t_telnet::write_log()
{
    if (log_bytes.empty())
        return;
    // A log that cannot take the bytes says so itself at the end of the
    // run; the session goes on either way.
    log->write(reinterpret_cast<const uint8_t*>(log_bytes.data()), static_cast<int32_t>(log_bytes.size()));
    log_bytes.clear();
}

void t_telnet::drain_keyboard()
{
    uint8_t chunk[keyboard_chunk];
    if (!send_unsent()) {
        // Still no room: the keyboard is read all the same (so its readiness
        // is taken), and its bytes wait in the terminal's queue.
        terminal->read_input(chunk, 0);
        return;
    }
    // A key held back from the read before goes out with this one: one byte
    // less is read, so a write still takes at most keyboard_chunk bytes.
    int32_t room = escape_key ? keyboard_chunk - 1 : keyboard_chunk;
    std::string passed;
    for (;;) {
        int32_t count = terminal->read_input(chunk, room);
        if (count <= 0)
            break;
        const uint8_t* bytes = chunk;
        if (escape_key) {
            passed.clear();
            ended_by_user = escape_key->filter(chunk, count, passed);
            bytes = reinterpret_cast<const uint8_t*>(passed.data());
            count = static_cast<int32_t>(passed.size());
        }
        int32_t written = count > 0 ? output->write(bytes, count) : 0;
        if (written < count) {
            hold(bytes + written, count - written);
            break;
        }
        // The rest of what was typed stays unsent: the session is over.
        if (ended_by_user)
            break;
    }
}

bool t_telnet::send_unsent()
{
    if (unsent.empty())
        return true;
    int32_t written =
        output->write(reinterpret_cast<const uint8_t*>(unsent.data()), static_cast<int32_t>(unsent.size()));
    unsent.erase(0, static_cast<std::size_t>(written));
    return unsent.empty();
}

void t_telnet::hold(const uint8_t* bytes, int32_t count)
{
    // After a failed write the connection is over: nothing is kept for it.
    if (input->eof())
        return;
    unsent.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

void t_telnet::connection_lost()
{
    input->close();
    terminal->receive(reinterpret_cast<const uint8_t*>(connection_lost_text),
                      sizeof connection_lost_text - 1);
    terminal->console->flush();
}

void t_telnet::write_bytes(const uint8_t* bytes, int32_t count)
{
    // A failed write shows up as the end of the input stream. A reply that
    // finds bytes still waiting goes after them, whole.
    if (!unsent.empty() && !send_unsent()) {
        if (unsent.size() + static_cast<std::size_t>(count) > max_unsent)
            output_failed = true;
        else
            hold(bytes, count);
        return;
    }
    int32_t written = output->write(bytes, count);
    if (written < count)
        hold(bytes + written, count - written);
}
