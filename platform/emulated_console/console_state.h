// The emulated console as one object: its size, its screen buffers and the
// handles that name them, the title, the console input's mode, what changed
// since the last present, and the frames handed on. There is one per process
// (the_console), used from the main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/emulated_console/frame_assembly.h"
#include "platform/emulated_console/handle_table.h"
#include "platform/emulated_console/screen_buffers.h"

namespace platform::emulated {

class t_emulated_console
{
public:
    int columns = 80;
    int rows = 25;
    t_screen_buffers buffers;
    t_handle_table handles;
    t_frame_assembly frames;
    std::string title; // as given, in UTF-8
    uint32_t input_mode = 0x0007;
    // What changed since the last present.
    bool title_changed = false;
    bool buffer_switched = false;
    bool resized = false;
    // A frame went to the sink since the start: the user's terminal shows
    // what we drew, and a resize changes that.
    bool presented = false;
    // restart ran: standard output's handle names the console's own screen.
    bool started = false;

    // A fresh console of the given size (cut to 1 .. max_columns and
    // max_rows): one blank screen buffer (standard output), shown; no other
    // buffers, no handle but standard output's, no title. The sink stays.
    void restart(int columns, int rows);
    // The user's terminal took a new size: every buffer takes it.
    void resize(int columns, int rows);
    // A new handle for buffer, and closing one (standard output's stays).
    t_handle open(t_screen_buffer* buffer);
    void close(t_handle handle);
    // Shows buffer; a change is redrawn whole at the next present.
    void show(t_screen_buffer* buffer);
    void set_title(const char* text);
    // Hands the frame on, then forgets what changed.
    void present();
};

// The console of the process, started at 80 x 25 on first use.
t_emulated_console& the_console();

// The buffer a handle names, without the start: the calls made once per
// written character come with a handle some call handed out, after it.
extern t_emulated_console console_instance;
inline t_screen_buffer* named_buffer(t_handle handle)
{
    return console_instance.handles.find(handle);
}

} // namespace platform::emulated
