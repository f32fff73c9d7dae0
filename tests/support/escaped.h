// Bytes shown with escapes, for failure messages.
#pragma once

#include <cstdio>
#include <string>

inline std::string escaped(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        // The backslash is escaped too, so a literal \x in the output always marks an escape; a
        // tab shows as \x09.
        if (c >= 0x20 && c <= 0x7E && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        }
    }
    return text;
}
