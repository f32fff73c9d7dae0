// The session on the user's terminal: raw mode and bracketed paste while the
// console runs, the frames drawn on it, and the terminal handed back exactly
// as it was on every way out.
#pragma once

namespace platform::posix {

// Begins the session (once): raw keyboard input when standard input is a
// terminal; when standard output is one, the console takes its size, its
// cursor starts where the terminal's is, and frames are drawn on it. The
// terminal is restored at exit, on a fatal signal and on std::terminate.
void begin_terminal_session();

// From now on no session begins: the console of this process is not the
// user's terminal (tests, the replay tool).
void keep_off_the_terminal();

// Hands the terminal back: the last screen stays, attributes reset, cursor
// shown on a fresh line, bracketed paste off, the saved mode restored.
// Callable more than once and from any thread; nothing is drawn afterwards.
void end_terminal_session();

// The terminal's window size (of standard output, else standard input).
bool terminal_size(int& columns, int& rows);

// Writes all of the bytes to standard output, retrying short writes.
void write_to_terminal(const char* bytes, unsigned long count);

} // namespace platform::posix
