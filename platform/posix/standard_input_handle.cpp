// The standard input handle on POSIX: the process's descriptor 0. (Standard
// output is the emulated console's own screen buffer, emulated_console.cpp.)
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/posix_internal.h"

namespace platform {

t_handle std_input_handle()
{
    // Keys come only from a tty. Anything else on standard input (a
    // file, a pipe, /dev/null) would be "readable" for ever and wake every
    // wait on it, so it is left out of the waits from the start.
    if (!::isatty(STDIN_FILENO))
        posix::mark_ended(STDIN_FILENO);
    return STDIN_FILENO;
}

} // namespace platform
