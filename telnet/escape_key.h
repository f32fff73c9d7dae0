// The escape key: the way out of a session whose host no longer answers.
// Typed bytes pass through it on their way to the host. The key then '.'
// ends the session; the key twice sends it once; the key then any other
// byte sends both. A key at the end of what was typed waits for the next.
#pragma once

#include <cstdint>
#include <string>

class t_escape_key
{
public:
    explicit t_escape_key(uint8_t key_byte) : key(key_byte) {}

    // Appends to out what of typed goes to the host. True when the key and
    // '.' were typed: the bytes before them are in out, nothing after them.
    bool filter(const uint8_t* typed, int32_t count, std::string& out);

private:
    uint8_t key;
    bool after_key = false; // the last byte typed was the key
};
