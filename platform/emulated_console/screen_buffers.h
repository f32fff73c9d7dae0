// The screen buffers the emulated console owns, and the one it shows. A
// buffer lives while a handle names it or it is shown; the console's own
// screen (standard output) lives as long as the console.
#pragma once

#include <memory>
#include <vector>

#include "platform/emulated_console/screen_buffer.h"

namespace platform::emulated {

class t_screen_buffers
{
public:
    // Only the console's own screen, blank, shown and named by standard
    // output's handle.
    void restart(int columns, int rows);
    t_screen_buffer* standard_output() const { return owned_.front().buffer.get(); }
    t_screen_buffer* shown() const { return shown_; }
    // A new buffer with every cell written from the start, not shown, named
    // by no handle yet.
    t_screen_buffer* create(int columns, int rows);
    // One handle more, or one fewer, names buffer; with none left and not
    // shown, it goes.
    void named(t_screen_buffer* buffer);
    void unnamed(t_screen_buffer* buffer);
    // Shows buffer; false when it was shown already. The one shown before
    // goes if no handle names it.
    bool show(t_screen_buffer* buffer);

    template <typename t_visit>
    void for_each(t_visit visit)
    {
        for (t_owned& owned : owned_)
            visit(*owned.buffer);
    }

private:
    struct t_owned
    {
        std::unique_ptr<t_screen_buffer> buffer;
        int handles = 0;
    };
    t_owned* owner_of(const t_screen_buffer* buffer);
    void release_if_unused(t_screen_buffer* buffer);

    std::vector<t_owned> owned_; // [0] the console's own screen
    t_screen_buffer* shown_ = nullptr;
};

} // namespace platform::emulated
