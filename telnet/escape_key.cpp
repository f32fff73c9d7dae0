// The escape key's filter over typed bytes.
#include "telnet/escape_key.h"

namespace {

constexpr uint8_t end_session = '.';

} // namespace

bool t_escape_key::filter(const uint8_t* typed, int32_t count, std::string& out)
{
    for (int32_t k = 0; k < count; ++k) {
        uint8_t c = typed[k];
        if (!after_key) {
            if (c == key)
                after_key = true;
            else
                out += static_cast<char>(c);
            continue;
        }
        after_key = false;
        if (c == end_session)
            return true;
        // The key twice is the key itself; before anything else it is kept.
        out += static_cast<char>(key);
        if (c != key)
            out += static_cast<char>(c);
    }
    return false;
}
