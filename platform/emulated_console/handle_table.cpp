// The handle table: slots handed out in order, emptied when a handle closes.
#include "platform/emulated_console/handle_table.h"

#include <algorithm>

namespace platform::emulated {

// Slots are emptied but never dropped, so the next handle added numbers past every one handed out
// before, and an old handle finds an empty slot.
void t_handle_table::restart(t_screen_buffer* standard_output_buffer)
{
    std::fill(slots_.begin(), slots_.end(), nullptr);
    forget_last();
    if (slots_.empty())
        slots_.push_back(nullptr);
    slots_[0] = standard_output_buffer;
}

t_handle t_handle_table::add(t_screen_buffer* buffer)
{
    slots_.push_back(buffer);
    // A handle is standard_output plus its slot index: the third slot, index 2, gives 0x40000002.
    return standard_output + static_cast<t_handle>(slots_.size() - 1);
}

t_screen_buffer* t_handle_table::find_slot(t_handle handle)
{
    // A handle below standard_output gives a negative slot and finds nothing.
    t_handle slot = handle - standard_output;
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size())
        return nullptr;
    t_screen_buffer* buffer = slots_[static_cast<std::size_t>(slot)];
    // Only a found buffer is remembered, so an empty slot is looked up each time.
    if (buffer) {
        last_handle_ = handle;
        last_buffer_ = buffer;
    }
    return buffer;
}

t_screen_buffer* t_handle_table::remove(t_handle handle)
{
    t_screen_buffer* buffer = find(handle);
    if (!buffer || handle == standard_output)
        return nullptr;
    slots_[static_cast<std::size_t>(handle - standard_output)] = nullptr;
    // The remembered handle may be the one just removed; without this, find would still return its
    // buffer.
    forget_last();
    return buffer;
}

void t_handle_table::forget_last()
{
    last_handle_ = invalid_handle;
    last_buffer_ = nullptr;
}

} // namespace platform::emulated
