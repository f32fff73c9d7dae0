// The terminal object: construction and tear-down, the scroll region in
// force, and the outgoing queue the keyboard fills and the telnet loop drains.
#include "terminal/terminal.h"

t_terminal::t_terminal(t_console* console_) : console(console_)
{
    load_normal_keys();
    console->set_charset(0);
    input_event = platform::create_event(false, false);
    // Last: the control handler's thread may use the terminal from here on,
    // so it finds the key table and the event in place.
    console->bind_terminal(this);
}

t_terminal::~t_terminal()
{
    // Waits for a control handler in mid-call; later ones find no terminal.
    console->bind_terminal(nullptr);
    platform::close_event(input_event);
}

platform::t_handle t_terminal::get_input_handle()
{
    return input_event;
}

int32_t t_terminal::read_input(uint8_t* destination, int32_t maximum)
{
    std::lock_guard lock(shared_mutex);
    int32_t copied = 0;
    while (copied < maximum && !output_queue.empty()) {
        destination[copied++] = output_queue.front();
        output_queue.pop_front();
    }
    return copied;
}

t_rect t_terminal::effective_region()
{
    if (scroll_region.width != 0)
        return scroll_region;
    t_point size = console->get_size();
    return {0, 0, size.x, size.y};
}

void t_terminal::translate_key(uint16_t key_code, uint8_t character, unsigned count)
{
    queue_key(key_code, character != 0 ? std::string(1, static_cast<char>(character)) : std::string(), count);
}

void t_terminal::translate_character_key(uint16_t key_code, char32_t code_point, unsigned count)
{
    std::string bytes;
    if (code_point != 0)
        host_encoding::append(charset, code_point, bytes);
    queue_key(key_code, bytes, count);
}

void t_terminal::queue_key(uint16_t key_code, const std::string& character_bytes, unsigned count)
{
    {
        std::lock_guard lock(shared_mutex);
        auto found = key_map.find(key_code);
        for (unsigned i = 0; i < count; ++i) {
            if (found != key_map.end()) {
                // Up to a NUL, though no row holds one.
                for (char byte : found->second) {
                    if (byte == '\0')
                        break;
                    output_queue.push_back(static_cast<uint8_t>(byte));
                }
            } else {
                output_queue.insert(output_queue.end(), character_bytes.begin(), character_bytes.end());
            }
        }
    }
    platform::set_event(input_event);
}

void t_terminal::queue_text(const std::string& text)
{
    std::lock_guard lock(shared_mutex);
    output_queue.insert(output_queue.end(), text.begin(), text.end());
}

void t_terminal::queue_paste(const std::string& utf8_text)
{
    std::lock_guard lock(shared_mutex);
    std::string bytes;
    paste_encoder.convert(charset, utf8_text, bytes);
    output_queue.insert(output_queue.end(), bytes.begin(), bytes.end());
}

t_stdio_terminal::t_stdio_terminal(t_console* console_) : t_terminal(console_), input_console(console_) {}

platform::t_handle t_stdio_terminal::get_input_handle()
{
    return platform::std_input_handle();
}

int32_t t_stdio_terminal::read_input(uint8_t* destination, int32_t maximum)
{
    input_console->poll_input();
    return t_terminal::read_input(destination, maximum);
}
