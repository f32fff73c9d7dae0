// The keyboard side of the user's tty, shared by the POSIX files that read
// it (console_input.cpp), start it (session.cpp) and signal it (control.cpp).
#pragma once

namespace platform::posix {

// The console input handle covers standard input and a wake-up event of
// ours, so that the wait also returns for bytes only the control handler
// queued and for a change of the window size.
void start_console_input();
// Wakes the wait on the console input handle. Any thread.
void wake_console_input();
// The tty's size changed: the console follows it at the next poll, on the
// main thread. Any thread.
void note_tty_resized();
// The tty lost what was drawn on it: the whole screen is drawn at the next
// poll, on the main thread. Any thread.
void note_tty_redraw_needed();
// Asks the tty where its cursor is (0-based cell); false when it does
// not answer in time. Keys typed meanwhile are kept.
bool query_cursor_position(int& x, int& y);

} // namespace platform::posix
