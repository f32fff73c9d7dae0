// The host's character set: how the bytes it sends become characters, and
// how the user's keys and pastes become bytes for it.
#pragma once

#include <string_view>

enum class t_charset { latin1, utf8, cp437 };

// The set a name on the command line stands for: latin1, utf-8 (or utf8),
// cp437. False, out unchanged, for any other name.
bool charset_from_name(std::string_view name, t_charset& out);
