// The standard handles on POSIX: the process's descriptors 0 and 1.
#include "platform/platform.h"

namespace platform {

t_handle std_input_handle()
{
    return 0;
}

t_handle std_output_handle()
{
    return 1;
}

} // namespace platform
