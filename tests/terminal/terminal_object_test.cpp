// The terminal object: construction and tear-down, the outgoing queue, the
// input event, and the console-bound terminal.
#include <algorithm>
#include <thread>

#include "tests/support/terminal_table.h"

namespace {

// True when event is signalled: the wait reports the first ready handle in
// the order given, and the second one always is. Takes an auto-reset signal.
bool signalled(platform::t_handle event)
{
    platform::t_handle always = platform::create_event(true, true);
    platform::t_handle handles[] = {event, always};
    int first = platform::wait_any(handles, 2);
    platform::close_event(always);
    return first == 0;
}

} // namespace

TEST(TerminalObject, Construction)
{
    t_recording_console console;
    t_terminal terminal(&console);
    EXPECT_EQ(console.terminal, &terminal);
    EXPECT_EQ(console.log_text(), "set_charset(0)");
    EXPECT_EQ(terminal.parser_state, t_terminal::state_ground);
    EXPECT_TRUE(terminal.seq_text.empty());
    EXPECT_EQ(terminal.scroll_region, (t_rect{0, 0, 0, 0}));
    EXPECT_EQ(terminal.last_char, 0);
    EXPECT_TRUE(terminal.output_queue.empty());
    EXPECT_FALSE(terminal.stop_requested);
    EXPECT_EQ(terminal.key_map.size(), 37u);
    EXPECT_EQ(terminal.key_map.at(platform::vk::up), "\x1b[A");
    EXPECT_NE(terminal.input_event, platform::invalid_handle);
    EXPECT_EQ(terminal.get_input_handle(), terminal.input_event);
    EXPECT_FALSE(signalled(terminal.input_event));
}

TEST(TerminalObject, DestructionUnbindsTheConsole)
{
    t_recording_console console;
    {
        t_terminal terminal(&console);
    }
    EXPECT_EQ(console.terminal, nullptr);
    // Pastes and stop requests with no terminal go nowhere.
    console.paste_text("abc");
    console.request_stop();
}

TEST(TerminalObject, ReadInputTakesFromTheFront)
{
    t_recording_console console;
    t_terminal terminal(&console);
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>('a' + i % 26);
    terminal.queue_text(text);
    uint8_t buffer[256];
    EXPECT_EQ(terminal.read_input(buffer, 0), 0);
    EXPECT_EQ(terminal.read_input(buffer, 256), 256);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 256), text.substr(0, 256));
    EXPECT_EQ(terminal.read_input(buffer, 256), 44);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 44), text.substr(256));
    EXPECT_EQ(terminal.read_input(buffer, 256), 0);
}

// Pasted text is the user's UTF-8, sent in the host's set (Latin-1 here):
// controls and ASCII as they are, a byte that is no UTF-8 as '?'.
TEST(TerminalObject, PasteQueuesTheTextInTheHostsSetWithoutSignalling)
{
    t_recording_console console;
    t_terminal terminal(&console);
    std::string text("ab\r\ncd\0\xff\x1b[A\xc3\xa9", 12);
    console.paste_text(text);
    EXPECT_FALSE(signalled(terminal.input_event));
    EXPECT_EQ(drain(terminal), std::string("ab\r\ncd\0?\x1b[A\xe9", 11));
}

TEST(TerminalObject, KeyPressesSignalTheInputEvent)
{
    t_recording_console console;
    t_terminal terminal(&console);
    terminal.translate_key('A', 'a', 1);
    EXPECT_TRUE(signalled(terminal.input_event));
    // Taken by the wait: auto-reset.
    EXPECT_FALSE(signalled(terminal.input_event));
    // Also when nothing was queued.
    terminal.translate_key(platform::vk::up, 0, 0);
    EXPECT_TRUE(signalled(terminal.input_event));
    terminal.translate_key(platform::vk::shift, 0, 1);
    EXPECT_TRUE(signalled(terminal.input_event));
    EXPECT_EQ(drain(terminal), "a");
}

TEST(TerminalObject, RequestStop)
{
    t_recording_console console;
    t_terminal terminal(&console);
    console.request_stop();
    EXPECT_TRUE(terminal.stop_requested);
    EXPECT_TRUE(signalled(terminal.input_event));
}

TEST(TerminalObject, ParsingQueuesNothing)
{
    t_recording_console console;
    t_terminal terminal(&console);
    std::string every_byte;
    for (int round = 0; round < 3; ++round)
        for (int c = 0; c < 256; ++c)
            every_byte += static_cast<char>(c);
    feed(terminal, every_byte);
    EXPECT_TRUE(terminal.output_queue.empty());
}

TEST(StdioTerminal, PollsTheConsoleBeforeEachRead)
{
    t_recording_console console;
    t_stdio_terminal terminal(&console);
    EXPECT_EQ(terminal.input_console, &console);
    EXPECT_EQ(terminal.get_input_handle(), platform::std_input_handle());
    EXPECT_NE(terminal.get_input_handle(), terminal.input_event);
    console.clear_log();
    console.on_poll = [&] {
        console.terminal->translate_key(platform::vk::up, 0, 1);
        console.paste_text("xy");
    };
    uint8_t buffer[4];
    EXPECT_EQ(terminal.read_input(buffer, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "\x1b[Ax");
    console.on_poll = nullptr;
    EXPECT_EQ(terminal.read_input(buffer, 4), 1);
    EXPECT_EQ(buffer[0], 'y');
    EXPECT_EQ(terminal.read_input(buffer, 4), 0);
    EXPECT_EQ(console.log_text(), "poll_input; paste_text(xy); poll_input; poll_input");
}
