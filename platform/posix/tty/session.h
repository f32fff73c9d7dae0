// The session on the user's tty (begun and ended through
// platform::begin_tty_session and platform::end_tty_session): what the rest
// of the POSIX layer writes to the tty and asks of it.
#pragma once

namespace platform::posix {

// The tty's window size (of standard output, else standard input).
bool tty_size(int& columns, int& rows);

// Writes all of the bytes to standard output, retrying short writes.
void write_to_tty(const char* bytes, unsigned long count);

} // namespace platform::posix
