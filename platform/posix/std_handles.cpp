// The standard input handle on POSIX: the process's descriptor 0. (Standard
// output is the emulated console's own screen buffer, emulated_console.cpp.)
#include "platform/platform.h"

namespace platform {

t_handle std_input_handle()
{
    return 0;
}

} // namespace platform
