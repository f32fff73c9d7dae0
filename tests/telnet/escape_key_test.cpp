// The escape key as a table: what is typed, what reaches the host, whether
// the session ends. Every row runs whole, cut at every byte, and one byte at
// a time: a key and what follows it may come in two reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telnet/escape_key.h"

namespace {

struct t_row
{
    std::string typed;
    std::string sent;
    bool ended;
};

// Feeds the pieces in order; stops at the end, as the loop does.
std::pair<std::string, bool> feed(uint8_t key, const std::vector<std::string>& pieces)
{
    t_escape_key escape(key);
    std::string sent;
    for (const std::string& piece : pieces) {
        if (escape.filter(reinterpret_cast<const uint8_t*>(piece.data()), static_cast<int32_t>(piece.size()),
                          sent))
            return {sent, true};
    }
    return {sent, false};
}

void check(uint8_t key, const std::vector<t_row>& rows)
{
    for (const t_row& row : rows) {
        const std::pair<std::string, bool> expected{row.sent, row.ended};
        EXPECT_EQ(feed(key, {row.typed}), expected) << row.typed;
        for (std::size_t cut = 1; cut < row.typed.size(); ++cut)
            EXPECT_EQ(feed(key, {row.typed.substr(0, cut), row.typed.substr(cut)}), expected)
                << row.typed << " cut at " << cut;
        std::vector<std::string> bytes;
        for (char c : row.typed)
            bytes.emplace_back(1, c);
        EXPECT_EQ(feed(key, bytes), expected) << row.typed << " byte by byte";
    }
}

TEST(EscapeKey, CtrlRightBracket)
{
    check(0x1D, {
                    {"plain text", "plain text", false},
                    {"ls\x1d.", "ls", true},             // the key then '.': the end, at once
                    {"a\x1d.rest", "a", true},           // nothing after it is sent
                    {"\x1d\x1d", "\x1d", false},         // twice: the key once
                    {"\x1d\x1d.", "\x1d.", false},       // ... and the '.' after it is text
                    {"\x1d\x1d\x1d.", "\x1d", true},     // the third starts anew
                    {"\x1dx", "\x1dx", false},           // any other key: both
                    {"\x1d\x1b[A", "\x1d\x1b[A", false}, // a key's sequence after it
                    {"x\x1d", "x", false},               // the key last: it waits
                    {".", ".", false},
                    {"\x03\x1d\r", "\x03\x1d\r", false},
                });
}

TEST(EscapeKey, APrintableKey)
{
    check('~', {
                   {"~.", "", true},
                   {"a~~b", "a~b", false},
                   {"~a", "~a", false},
                   {"\x1d.", "\x1d.", false}, // Ctrl+] is a key like any other
               });
}

TEST(EscapeKey, EscapeItselfAsTheKey)
{
    // Keys that start with ESC still arrive whole after it.
    check(0x1B, {
                    {"\x1bOA", "\x1bOA", false},
                    {"\x1b\x1b", "\x1b", false},
                    {"\x1b.", "", true},
                });
}

} // namespace
