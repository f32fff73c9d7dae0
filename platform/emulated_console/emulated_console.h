// The emulated console behind the platform's console calls (console_calls.cpp)
// as tools and tests reach it: its screen buffers (the first is the
// console's own screen, standard output), the one shown, the handles that
// name them, the title; the frame sink is set in frame.h.
//
// Used from the main thread only.
#pragma once

#include <string>

#include "platform/emulated_console/screen_buffer.h"

namespace platform::emulated {

// Largest size a buffer takes; larger requests are cut to it.
constexpr int max_columns = 4096;
constexpr int max_rows = 4096;

// Starts over with a fresh console of the given size: one blank screen
// buffer (standard output), shown; no other buffers or handles; no title.
// The installed frame sink stays. Without a call the console is 80 x 25.
void reset(int columns, int rows);

// The user's terminal took a new size: every buffer takes it.
void resize(int columns, int rows);

// The buffer shown now, and whether it is the console's own screen.
const t_screen_buffer& shown_buffer();
bool shown_is_standard_output();

// The buffer a handle names; null for anything else.
t_screen_buffer* buffer_for(t_handle handle);

// The title as last set, in UTF-8 as it was given.
const std::string& title();

} // namespace platform::emulated
