// The base defaults of the console operation set.
#include "console/console.h"

#include "terminal/terminal.h"

std::mutex t_console::binding_mutex;

t_console::~t_console() = default;

void t_console::bind_terminal(t_terminal* bound)
{
    std::lock_guard lock(binding_mutex);
    terminal = bound;
}

void t_console::request_stop()
{
    if (!terminal)
        return;
    terminal->stop_requested = true;
    platform::set_event(terminal->input_event);
}

void t_console::paste_text(const std::string& text)
{
    if (terminal)
        terminal->queue_paste(text);
}

void t_console::save_cursor()
{
    // A host that saves without restoring must not grow the stack forever:
    // the oldest position makes room for the newest.
    if (saved_cursors.size() >= max_saved_cursors)
        saved_cursors.erase(saved_cursors.begin());
    saved_cursors.push_back(get_cursor());
}

void t_console::restore_cursor()
{
    if (saved_cursors.empty())
        return;
    set_cursor(saved_cursors.back());
    saved_cursors.pop_back();
}
