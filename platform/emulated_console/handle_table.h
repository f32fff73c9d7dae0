// The handles that name the emulated console's screen buffers: one slot per
// handle handed out, never reused (across restarts too), so that a stale
// handle names nothing rather than some newer buffer. Handles sit far above
// any file descriptor; slot 0 is standard output, the console's own screen.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace platform::emulated {

class t_screen_buffer;

class t_handle_table
{
public:
    static constexpr t_handle standard_output = 0x40000000;

    // Every slot emptied; slot 0 names the console's own screen from now on.
    void restart(t_screen_buffer* standard_output_buffer);
    // A new handle naming buffer.
    t_handle add(t_screen_buffer* buffer);
    // The buffer a handle names; null for anything else. The console's calls
    // come in long runs on one buffer (a call per written character): the
    // handle found last is remembered.
    t_screen_buffer* find(t_handle handle)
    {
        if (handle == last_handle_)
            return last_buffer_;
        return find_slot(handle);
    }
    // Empties the slot of a handle other than standard output's; the buffer
    // it named, or null when it named none.
    t_screen_buffer* remove(t_handle handle);

private:
    t_screen_buffer* find_slot(t_handle handle);
    // With no handle remembered, a look-up of invalid_handle itself must
    // still find nothing: the buffer is forgotten too (it may be gone).
    void forget_last();

    std::vector<t_screen_buffer*> slots_;
    t_handle last_handle_ = invalid_handle;
    t_screen_buffer* last_buffer_ = nullptr;
};

} // namespace platform::emulated
