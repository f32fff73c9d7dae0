// Vorlix's receive path, driven in-process for the core throughput benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// The host output as a host's telnet layer sends it: 0xFF doubled.
std::string telnet_escape(const std::string& stream);

// Feeds the telnet stream through the telnet receive state machine, the parser and
// t_stdio_console on an emulated console of columns x rows, chunk_size bytes
// per socket read, with a flush after each. Returns a value from the screen.
// The host's character set is UTF-8 with utf8, Latin-1 otherwise.
uint64_t run_vorlix(const std::string& stream, int columns, int rows, std::size_t chunk_size, bool utf8);

} // namespace bench
