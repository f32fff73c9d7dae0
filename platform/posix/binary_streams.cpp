// Standard streams on POSIX already carry bytes unchanged.
#include "platform/platform.h"

namespace platform {

void use_binary_standard_streams() {}

} // namespace platform
