// The session on the user's tty (begun and ended through
// platform::begin_tty_session and platform::end_tty_session): what the rest
// of the POSIX layer writes to the tty and asks of it.
#pragma once

namespace platform::posix {

// The program is stopped (SIGTSTP): the tty is handed back as at the end,
// its screen left as it is, until resume_tty_session.
void suspend_tty_session();
// The program goes on (SIGCONT, after any stop, SIGSTOP included): raw mode
// again, and the whole screen drawn anew at the next poll, since anything
// may have been drawn over it meanwhile.
void resume_tty_session();

// The tty's window size (of standard output, else standard input).
bool tty_size(int& columns, int& rows);

// Writes all of the bytes to standard output, retrying short writes.
void write_to_tty(const char* bytes, unsigned long count);

} // namespace platform::posix
