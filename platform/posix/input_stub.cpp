// Stand-ins for the console input side on POSIX (standard input handle,
// input records, clipboard, control handler, single-key wait) until the
// keyboard layer that reads the user's terminal replaces this file. They
// report no input, no clipboard text and accept the handler.
#include "platform/platform.h"

namespace platform {

t_handle std_input_handle()
{
    return 0;
}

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

void wait_for_key() {}

} // namespace platform
