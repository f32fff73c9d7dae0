// Stand-in while the receive path is not part of the build.
#include "bench/core_vorlix.h"

namespace bench {

bool vorlix_available() { return false; }
uint64_t run_vorlix(const std::string&, int, int, std::size_t) { return 0; }

} // namespace bench
