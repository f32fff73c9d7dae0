// The terminal's outgoing queue shared by the control handler's thread and
// the main thread.
#include <algorithm>
#include <thread>

#include "tests/support/terminal_table.h"

// The control handler's thread translates key presses (one in the table,
// one outside it) while the main thread switches the table and drains the
// queue: every sequence arrives whole.
TEST(TerminalThreads, ControlHandlerThreadAndMainThreadShareTheQueue)
{
    t_recording_console console;
    t_terminal terminal(&console);
    constexpr int presses = 20000;
    std::thread handler([&] {
        for (int i = 0; i < presses; ++i) {
            if (i % 2)
                terminal.translate_key(platform::vk::up, 0, 1);
            else
                terminal.translate_key('C', 0x03, 1);
        }
    });
    std::string received;
    uint8_t buffer[256];
    for (int round = 0; round < 2000; ++round) {
        feed(terminal, round % 2 ? "\x1b[?1h" : "\x1b[?1l");
        terminal.queue_text("p");
        int32_t got = terminal.read_input(buffer, sizeof buffer);
        received.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    }
    handler.join();
    received += drain(terminal);
    EXPECT_EQ(std::count(received.begin(), received.end(), '\x03'), presses / 2);
    EXPECT_EQ(std::count(received.begin(), received.end(), 'p'), 2000);
    std::size_t arrows = 0;
    for (std::size_t at = received.find('\x1b'); at != std::string::npos;
         at = received.find('\x1b', at + 1)) {
        std::string sequence = received.substr(at, 3);
        EXPECT_TRUE(sequence == "\x1b[A" || sequence == "\x1bOA") << escaped(sequence);
        ++arrows;
    }
    EXPECT_EQ(arrows, presses / 2u);
    EXPECT_EQ(received.size(), presses / 2 + 3 * (presses / 2) + 2000u);
}
