// Console input on a real tty (a pseudo-terminal standing in for the user's):
// keys the layer took off standard input and holds undelivered must keep the
// console input handle ready, or the loop would not poll for them until the
// next key; an unfinished key waits for its rest on a timer the handle
// covers, never inside a poll. Each case runs in a fresh process, with the
// pseudo-terminal as its standard input and output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/tty/keyboard.h"

namespace {

bool fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return false;
}

// Makes a raw pseudo-terminal this process's standard input and output;
// returns its master side (what the user's terminal program holds), or -1.
int pseudo_terminal_as_stdio()
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return -1;
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0)
        return -1;
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    if (::dup2(slave, STDIN_FILENO) < 0 || ::dup2(slave, STDOUT_FILENO) < 0)
        return -1;
    return master;
}

bool send(int master, const std::string& bytes)
{
    return ::write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// What one poll as the console's hands on: the keys, and their characters
// with pastes as "[text]".
struct t_polled
{
    std::vector<uint16_t> keys;
    std::string delivered;
};

bool poll_once(platform::t_handle input, t_polled& polled)
{
    polled = {};
    uint32_t count = 0;
    if (!platform::get_input_event_count(input, count))
        return fail("no event count");
    platform::t_input_record records[128];
    uint32_t read = 0;
    if (count > 0 && !platform::read_input_records(input, records, 128, read))
        return fail("no records");
    for (uint32_t i = 0; i < read; ++i) {
        std::string text;
        if (records[i].event_type == platform::paste_event_type && platform::take_pasted_text(input, text)) {
            polled.delivered += "[" + text + "]";
            continue;
        }
        polled.keys.push_back(records[i].virtual_key);
        polled.delivered += static_cast<char>(records[i].character);
    }
    return true;
}

// When the console input must be ready after the cursor query.
enum t_ready {
    at_once,      // keys are held: the next wait returns for them
    by_its_timer, // an unfinished key: not at once, but when its time is up
    not_at_all,   // nothing is held
};

struct t_case
{
    const char* name;
    const char* tty_sends; // what the tty sends while the cursor is asked for
    t_ready ready;
    const char* delivered; // what the next poll delivers
};

const t_case cases[] = {
    {"a key typed before the reply", "x\x1b[5;1R", at_once, "x"},
    {"two keys typed before the reply", "hi\x1b[5;1R", at_once, "hi"},
    {"a key typed right after the reply", "\x1b[5;1Rq", at_once, "q"},
    {"a paste after the reply", "\x1b[5;1R\x1b[200~pasted\x1b[201~", at_once, "[pasted]"},
    {"Escape after the reply", "\x1b[5;1R\x1b", at_once, "\x1b"},
    // Alt+[ and 1: the start of a key whose rest never came.
    {"the start of a key after the reply", "\x1b[5;1R\x1b[1", by_its_timer, "[1"},
    {"the reply alone", "\x1b[5;1R", not_at_all, ""},
};

// Runs in the child: asks for the cursor while the tty has sent the case's
// bytes, then checks the wait and what the next poll delivers.
bool run_case(const t_case& c)
{
    int master = pseudo_terminal_as_stdio();
    if (master < 0)
        return fail("no pseudo-terminal");
    if (!send(master, c.tty_sends))
        return fail("write to the tty failed");

    platform::t_handle input = platform::std_input_handle();
    platform::posix::start_console_input();
    int x = -1;
    int y = -1;
    if (!platform::posix::query_cursor_position(x, y) || x != 0 || y != 4)
        return fail("no cursor position");

    // An event already set stands for "nothing else is ready".
    platform::t_handle other = platform::create_event(true, true);
    platform::t_handle handles[2] = {input, other};
    if (platform::wait_any(handles, 2) != (c.ready == at_once ? 0 : 1))
        return fail(c.ready == at_once ? "console input not ready" : "console input ready at once");
    if (c.ready == by_its_timer && platform::wait_any(&input, 1) != 0)
        return fail("console input never ready");

    t_polled polled;
    if (!poll_once(input, polled))
        return false;
    if (polled.delivered != c.delivered)
        return fail(("delivered \"" + polled.delivered + "\"").c_str());
    return true;
}

TEST(ConsoleInput, InputHeldAfterTheCursorQueryKeepsTheInputReady)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(std::_Exit(run_case(c) ? 0 : 1), testing::ExitedWithCode(0), "");
    }
}

// A key whose bytes the tty wrote in two goes: the poll after the first part
// hands on only what is complete and returns (it does not wait for the
// rest); the key is whole once the rest has come. When no more comes, its
// timer makes the input ready and the bytes stand as typed.
struct t_split_key
{
    const char* first;
    const char* rest; // null: nothing more comes
    std::vector<uint16_t> keys_after_first;
    std::vector<uint16_t> keys_after_rest;
};

namespace vk = platform::vk;

const t_split_key split_keys[] = {
    {"\x1b[1;5", "A", {}, {vk::up}},  // Ctrl+Up
    {"\x1b[2", "4~", {}, {vk::f12}},  // F12
    {"\x1bO", "P", {}, {vk::f1}},     // F1
    {"\xc3", "\xa9", {}, {vk::none}}, // e acute in UTF-8
    {"a\x1b[A", nullptr, {'A', vk::up}, {}},
    {"\x1b[1;5", nullptr, {}, {vk::oem_4, '1', vk::oem_1, '5'}}, // Alt+[ and 1;5
    {"\x1bO", nullptr, {}, {'O'}},                               // Alt+Shift+O
    {"a\x1b[", nullptr, {'A'}, {vk::oem_4}},
};

bool run_split_key(const t_split_key& k)
{
    int master = pseudo_terminal_as_stdio();
    if (master < 0)
        return fail("no pseudo-terminal");
    platform::t_handle input = platform::std_input_handle();
    platform::posix::start_console_input();

    if (!send(master, k.first))
        return fail("write to the tty failed");
    t_polled polled;
    if (platform::wait_any(&input, 1) != 0 || !poll_once(input, polled))
        return fail("the first part not read");
    if (polled.keys != k.keys_after_first)
        return fail("the first poll handed on other keys");
    if (!k.rest && k.keys_after_rest.empty())
        return true;
    if (k.rest && !send(master, k.rest))
        return fail("write to the tty failed");

    // Polls as the loop does, each after its wait, until keys come.
    polled = {};
    for (int polls = 0; polls < 100 && polled.keys.empty(); ++polls)
        if (platform::wait_any(&input, 1) != 0 || !poll_once(input, polled))
            return fail("console input not ready");
    if (polled.keys != k.keys_after_rest)
        return fail("other keys after the rest");
    return true;
}

TEST(ConsoleInput, UnfinishedKeyWaitsOnItsTimerNotInThePoll)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const t_split_key& k : split_keys) {
        SCOPED_TRACE(testing::PrintToString(std::string(k.first)) +
                     (k.rest ? " then " + testing::PrintToString(std::string(k.rest)) : ""));
        EXPECT_EXIT(std::_Exit(run_split_key(k) ? 0 : 1), testing::ExitedWithCode(0), "");
    }
}

} // namespace
