// The session on the user's terminal is the real console's own business on
// Windows: it shows the screen buffers and restores itself, so there is
// nothing to begin or end.
#include "platform/platform.h"

namespace platform {

void begin_tty_session() {}

void end_tty_session() {}

} // namespace platform
