// Missing standard handles on Windows: GetStdHandle reports them as NULL and
// no handle opened later takes their place, so there is nothing to hold.
#include "platform/platform.h"

namespace platform {

void open_missing_standard_streams() {}

} // namespace platform
