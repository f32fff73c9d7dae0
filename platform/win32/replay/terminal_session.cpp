// vorlix-replay on Windows draws on the emulated console, which on POSIX
// also runs a session on the user's terminal. The replay keeps off the
// terminal, and on Windows there is none to take: the session calls that
// the emulated console makes do nothing here.
#include "platform/posix/tty/session.h"

namespace platform::posix {

void begin_terminal_session() {}

void keep_off_the_terminal() {}

void end_terminal_session() {}

} // namespace platform::posix
