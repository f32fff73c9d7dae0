// The names of the host character sets as the command line gives them.
#include "terminal/charset.h"

bool charset_from_name(std::string_view name, t_charset& out)
{
    struct t_named
    {
        std::string_view name;
        t_charset charset;
    };
    static constexpr t_named names[] = {
        {"latin1", t_charset::latin1},
        {"utf-8", t_charset::utf8},
        {"utf8", t_charset::utf8},
        {"cp437", t_charset::cp437},
    };
    for (const t_named& named : names) {
        if (named.name == name) {
            out = named.charset;
            return true;
        }
    }
    return false;
}
