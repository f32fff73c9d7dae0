// Console input on a real terminal (a pseudo-terminal standing in for the
// user's): keys the layer took off standard input and holds undelivered must
// keep the console input handle ready, or the loop would not poll for them
// until the next key. Each case runs in a fresh process, with the
// pseudo-terminal as its standard input and output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/posix/tty/keyboard.h"

namespace {

struct t_case
{
    const char* name;
    const char* terminal_sends; // what the terminal sends while the cursor is asked for
    bool ready;                 // whether the console input must then be ready
    const char* delivered;      // the keys' characters and pastes as "[text]"
};

const t_case cases[] = {
    {"a key typed before the reply", "x\x1b[5;1R", true, "x"},
    {"two keys typed before the reply", "hi\x1b[5;1R", true, "hi"},
    {"a key typed right after the reply", "\x1b[5;1Rq", true, "q"},
    {"a paste after the reply", "\x1b[5;1R\x1b[200~pasted\x1b[201~", true, "[pasted]"},
    {"the start of a key after the reply", "\x1b[5;1R\x1b[1", true, nullptr},
    {"the reply alone", "\x1b[5;1R", false, ""},
};

bool fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return false;
}

// Runs in the child: asks for the cursor while the terminal has sent the
// case's bytes, then checks the wait and what the next poll delivers.
bool run_case(const t_case& c)
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return fail("no pseudo-terminal");
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0)
        return fail("no pseudo-terminal");
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    if (::dup2(slave, STDIN_FILENO) < 0 || ::dup2(slave, STDOUT_FILENO) < 0)
        return fail("no redirection");

    std::string sent = c.terminal_sends;
    if (::write(master, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size()))
        return fail("write to the terminal failed");

    platform::t_handle input = platform::std_input_handle();
    platform::posix::start_console_input();
    int x = -1;
    int y = -1;
    if (!platform::posix::query_cursor_position(x, y) || x != 0 || y != 4)
        return fail("no cursor position");

    // An event already set stands for "nothing else is ready".
    platform::t_handle other = platform::create_event(true, true);
    platform::t_handle handles[2] = {input, other};
    int ready = platform::wait_any(handles, 2);
    if (ready != (c.ready ? 0 : 1))
        return fail(c.ready ? "console input not ready" : "console input ready with nothing held");
    if (!c.delivered)
        return true;

    std::string delivered;
    uint32_t count = 0;
    if (!platform::get_input_event_count(input, count))
        return fail("no event count");
    platform::t_input_record records[128];
    uint32_t read = 0;
    if (count > 0 && !platform::read_input_records(input, records, 128, read))
        return fail("no records");
    for (uint32_t i = 0; i < read; ++i) {
        std::string text;
        if (records[i].event_type == platform::paste_event_type && platform::take_pasted_text(input, text))
            delivered += "[" + text + "]";
        else if (records[i].event_type == platform::key_event_type)
            delivered += static_cast<char>(records[i].character);
    }
    if (delivered != c.delivered)
        return fail(("delivered \"" + delivered + "\"").c_str());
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

} // namespace
