// The terminal drawing on the emulated console: what the screen shows after
// the sequences whose effect depends on the console's own rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/stdio_console.h"
#include "platform/emulated_console/emulated_console.h"
#include "platform/platform.h"
#include "terminal/terminal.h"
#include "tests/support/emulated_screen.h"
#include "tests/support/replay.h"
#include "tests/support/terminal_table.h"

namespace {

namespace emulated = platform::emulated;

using test_support::t_screen;

// The screen after bytes on a fresh console of the given size, then again
// after one more letter, so a pending wrap shows too.
std::vector<t_screen> screens_after(int columns, int rows, const std::string& bytes)
{
    // The emulated console is reset to the requested size before any console or terminal exists.
    // Both are destroyed at the end of the inner block, so each call starts from a fresh screen.
    emulated::reset(columns, rows);
    std::vector<t_screen> screens;
    {
        t_stdio_console console;
        t_terminal terminal(&console);
        // Both parts go through the same terminal, so a wrap left pending by the bytes shows in
        // where the "Z" lands.
        for (const std::string& part : {bytes, std::string("Z")}) {
            feed(terminal, part);
            // Flushing first makes the emulated buffer hold everything that was written before its
            // rows and cursor are read.
            console.flush();
            platform::t_screen_buffer_info info;
            platform::get_screen_buffer_info(platform::std_output_handle(), info);
            t_screen screen;
            screen.rows = test_support::shown_rows();
            screen.cursor_x = info.cursor.x;
            screen.cursor_y = info.cursor.y;
            screens.push_back(screen);
        }
    }
    return screens;
}

std::string at(int x, int y)
{
    // The arguments are 0-based and the sequence is 1-based: at(3, 0) gives ESC [1;4H.
    return "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
}

} // namespace

// A huge repeat count is cut, but the screen (text, cursor, pending wrap) is
// what the whole count would have left.
TEST(ScreenRules, BoundedRepeatsLeaveTheSameScreen)
{
    struct t_size
    {
        int columns;
        int rows;
    };
    for (t_size size : {t_size{10, 4}, t_size{7, 3}}) {
        // For 10 x 4 the value is 100, and counts run from 111 to 130, so every count is well
        // beyond one screen's worth of cells.
        int settled = 2 * size.columns * (size.rows + 1);
        for (const char* wrap : {"\x1b[?7h", "\x1b[?7l"}) {
            for (int start_y : {0, size.rows - 1}) {
                for (int start_x : {0, 3, size.columns - 1}) {
                    std::string setup = std::string(wrap) + "\x1b[2J" + at(start_x, start_y);
                    for (int count = settled + size.columns + 1; count <= settled + 3 * size.columns;
                         ++count) {
                        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows) + " " +
                                     escaped(wrap) + " from " + std::to_string(start_x) + "," +
                                     std::to_string(start_y) + " count " + std::to_string(count));
                        // REP repeats the 'A' just printed count times, so it must match count + 1
                        // literal letters, pending wrap included.
                        EXPECT_EQ(
                            screens_after(size.columns, size.rows,
                                          setup + "A\x1b[" + std::to_string(count) + "b"),
                            screens_after(size.columns, size.rows, setup + std::string(count + 1, 'A')));
                        // Every cell except the last is filled with 'x', so erased cells show. ECH
                        // must match writing count spaces between a cursor save and a restore.
                        std::string letters = "\x1b[2J" + std::string(size.columns * size.rows - 1, 'x');
                        EXPECT_EQ(screens_after(size.columns, size.rows,
                                                letters + setup + "\x1b[" + std::to_string(count) + "X"),
                                  screens_after(size.columns, size.rows,
                                                letters + setup +
                                                    "\x1b"
                                                    "7" +
                                                    std::string(count, ' ') +
                                                    "\x1b"
                                                    "8"));
                    }
                }
            }
        }
    }
}

TEST(ScreenRules, EraseCharactersThenRepeat)
{
    // The last letter leaves a pending wrap. CR goes to column 0, and 2C moves to column 2. 3X
    // blanks columns 2 to 4 without moving the cursor. 2b then advances to column 4, and the cells
    // stay blank.
    auto screens = screens_after(10, 3, "abcdefghij\r\x1b[2C\x1b[3X\x1b[2b");
    EXPECT_EQ(screens[0].rows, (std::vector<std::string>{"ab   fghij", "", ""}));
    EXPECT_EQ(screens[0].cursor_x, 4);
}

TEST(ScreenRules, DeleteAndInsertLinesInARegion)
{
    std::string lines;
    for (char c = 'a'; c <= 'h'; ++c)
        lines += std::string(1, c) + (c < 'h' ? "\r\n" : "");
    // Region rows 2..5 (0-based), cursor on row 3.
    auto deleted = screens_after(4, 8, lines + "\x1b[3;6r" + at(0, 3) + "\x1b[2M");
    EXPECT_EQ(deleted[0].rows, (std::vector<std::string>{"a", "b", "c", "f", "", "", "g", "h"}));
    // Inserting at row 3 pushes d and e down, and f falls off the bottom of the region.
    auto inserted = screens_after(4, 8, lines + "\x1b[3;6r" + at(0, 3) + "\x1b[L");
    EXPECT_EQ(inserted[0].rows, (std::vector<std::string>{"a", "b", "c", "", "d", "e", "g", "h"}));
    // Row 1 lies outside the region, so DL there changes nothing.
    auto outside = screens_after(4, 8, lines + "\x1b[3;6r" + at(0, 1) + "\x1b[M");
    EXPECT_EQ(outside[0].rows, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
}

TEST(ScreenRules, DeleteCharactersAtTheLastColumn)
{
    // The cursor sits on 'e' in the last column. Deleting two characters removes only 'e', since
    // nothing lies to its right.
    auto screens = screens_after(5, 2,
                                 "abcde"
                                 "\x1b[1;5H\x1b[2P");
    EXPECT_EQ(screens[0].rows, (std::vector<std::string>{"abcd", ""}));
}
