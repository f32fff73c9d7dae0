// Stand-ins for the console input side on POSIX (input records, clipboard,
// control handler) until the keyboard layer that reads the user's terminal
// replaces this file. They report no input and no clipboard text, and accept
// the handler.
#include "platform/platform.h"

namespace platform {

bool get_input_event_count(t_handle input, uint32_t& count)
{
    (void)input;
    count = 0;
    return true;
}

bool read_input_records(t_handle input, t_input_record* records, uint32_t capacity, uint32_t& read)
{
    (void)input;
    (void)records;
    (void)capacity;
    read = 0;
    return true;
}

bool add_ctrl_handler(t_ctrl_handler handler)
{
    (void)handler;
    return true;
}

bool remove_ctrl_handler(t_ctrl_handler handler)
{
    (void)handler;
    return true;
}

bool read_clipboard_text(std::string& text)
{
    text.clear();
    return false;
}

} // namespace platform
