// The reference emulators the core throughput is measured against, fed the
// same bytes in the same process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bench {

// libvterm at columns x rows with its screen layer, fed in chunks of
// chunk_size bytes. Returns a value from the final screen so the work is kept.
uint64_t run_libvterm(std::string_view stream, int columns, int rows, std::size_t chunk_size, bool utf8);

// The practical ceiling: a minimal state machine (ground, escape, CSI) over
// a grid of cells with a ring of rows, so a scroll moves no cell.
uint64_t run_ceiling(std::string_view stream, int columns, int rows, std::size_t chunk_size);

} // namespace bench
