// The screen buffers' ownership: handle counts, the shown one, release.
#include "platform/emulated_console/screen_buffers.h"

#include <algorithm>

namespace platform::emulated {

void t_screen_buffers::restart(int columns, int rows)
{
    // Clearing drops every buffer, even those still named by handles. The new own screen starts
    // with one handle (standard output's) and with its cells unwritten, so untouched cells keep
    // what the user's terminal shows.
    owned_.clear();
    owned_.push_back({std::make_unique<t_screen_buffer>(columns, rows, false), 1});
    shown_ = standard_output();
}

t_screen_buffer* t_screen_buffers::create(int columns, int rows)
{
    // Appended after the own screen, so owned_[0] stays standard output. With no handle, it lasts
    // until unnamed or show lets it go.
    owned_.push_back({std::make_unique<t_screen_buffer>(columns, rows, true), 0});
    return owned_.back().buffer.get();
}

t_screen_buffers::t_owned* t_screen_buffers::owner_of(const t_screen_buffer* buffer)
{
    auto found = std::find_if(owned_.begin(), owned_.end(),
                              [buffer](const t_owned& owned) { return owned.buffer.get() == buffer; });
    // Null for a buffer that is not held here, for example one already released.
    return found == owned_.end() ? nullptr : &*found;
}

void t_screen_buffers::named(t_screen_buffer* buffer)
{
    if (t_owned* owned = owner_of(buffer))
        ++owned->handles;
}

void t_screen_buffers::unnamed(t_screen_buffer* buffer)
{
    if (t_owned* owned = owner_of(buffer))
        --owned->handles;
    // Runs even when owner_of found nothing; the search inside then finds nothing to erase.
    release_if_unused(buffer);
}

bool t_screen_buffers::show(t_screen_buffer* buffer)
{
    if (buffer == shown_)
        return false;
    t_screen_buffer* previous = shown_;
    shown_ = buffer;
    // The previous buffer may be standard output, which release_if_unused never erases.
    release_if_unused(previous);
    return true;
}

void t_screen_buffers::release_if_unused(t_screen_buffer* buffer)
{
    // Keeping the own screen is what keeps owned_.front() valid for standard_output.
    if (buffer == standard_output() || buffer == shown_)
        return;
    auto found = std::find_if(owned_.begin(), owned_.end(),
                              [buffer](const t_owned& owned) { return owned.buffer.get() == buffer; });
    // A count driven below zero by extra unnamed calls also lets the buffer go.
    if (found != owned_.end() && found->handles <= 0)
        owned_.erase(found);
}

} // namespace platform::emulated
