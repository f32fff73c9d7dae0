// The console control handler against the end of a session: the system's
// handler thread may deliver a Ctrl+C while the main thread takes the
// terminal and the console down (the user presses it as the host closes).
// Run under ThreadSanitizer, which reports any access of the handler that
// the teardown does not exclude.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "console/stdio_console.h"
#include "terminal/terminal.h"

namespace {

// Each round builds a session's console and terminal, starts firing Ctrl+C
// events at the handler from a thread of its own, and takes both down while
// the events keep coming: every event before the teardown queues its 0x03,
// none reaches a terminal or a console that is gone.
TEST(ControlHandlerTeardown, CtrlCEventsWhileTheTerminalAndConsoleAreDestroyed)
{
    constexpr int rounds = 300;
    for (int round = 0; round < rounds; ++round) {
        auto console = std::make_unique<t_stdio_console>();
        auto terminal = std::make_unique<t_stdio_terminal>(console.get());
        std::atomic<int> handled{0};
        std::atomic<bool> torn_down{false};
        std::thread handler_thread([&] {
            // Fires until the teardown is over, then once more on nothing.
            while (!torn_down.load()) {
                if (ctrl_handler(platform::ctrl_c_event))
                    ++handled;
            }
            EXPECT_FALSE(ctrl_handler(platform::ctrl_c_event));
        });
        // Let the events reach the whole session first.
        while (handled.load() < 1 + round % 7)
            std::this_thread::yield();
        uint8_t bytes[64];
        int32_t queued = terminal->read_input(bytes, sizeof bytes);
        EXPECT_GT(queued, 0);
        for (int32_t i = 0; i < queued; ++i)
            EXPECT_EQ(bytes[i], 0x03);
        terminal.reset();
        console.reset();
        torn_down = true;
        handler_thread.join();
    }
}

} // namespace
