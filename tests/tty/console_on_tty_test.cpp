// The emulated console's frames drawn by the frame writer on a model of the
// user's terminal: the two halves of drawing held to one contract. Host bytes
// go through the terminal and t_stdio_console as in the program, the tty
// starts with the banner on it, and after every flush the tty must show what
// the console holds, with every line that left the screen in its scrollback.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/stdio_console.h"
#include "platform/emulated_console/emulated_console.h"
#include "platform/emulated_console/frame.h"
#include "platform/platform.h"
#include "platform/posix/tty/frame_writer.h"
#include "terminal/terminal.h"
#include "tests/support/replay.h"
#include "tests/support/terminal_model.h"

namespace {

namespace emulated = platform::emulated;
using test_support::t_terminal_model;

const std::u32string banner[] = {U"Vorlix v0.02b", U"Connecting to 127.0.0.1...OK"};
constexpr int banner_rows = 2;

// Where the frames go: the one tty of the test running now.
t_terminal_model* tty = nullptr;
platform::posix::t_frame_writer* writer = nullptr;

void draw_on_tty(const emulated::t_frame& frame)
{
    std::string bytes;
    writer->draw(frame, bytes);
    tty->feed(bytes);
}

// What the tty shows for an attribute: the parameters of its SGR.
std::string sgr_of(uint16_t attribute)
{
    std::string sgr;
    platform::posix::append_sgr(sgr, attribute);
    return sgr.substr(2, sgr.size() - 3);
}

class ConsoleOnTty : public ::testing::Test
{
protected:
    int columns = 0;
    int rows = 0;
    t_terminal_model screen{1, 1};
    std::vector<std::u32string> before; // what the tty showed before us
    platform::posix::t_frame_writer frame_writer;

    // A console of the given size that starts below the banner, as the
    // session starts it where the tty's cursor is.
    void start(int columns_, int rows_)
    {
        columns = columns_;
        rows = rows_;
        screen = t_terminal_model(columns, rows);
        frame_writer = platform::posix::t_frame_writer{};
        for (int y = 0; y < banner_rows; ++y)
            screen.set_line(y, banner[y]);
        screen.y = banner_rows;
        before = screen.lines;
        emulated::reset(columns, rows);
        platform::set_cursor_position(platform::std_output_handle(), {0, banner_rows});
        tty = &screen;
        writer = &frame_writer;
        emulated::set_frame_sink(draw_on_tty);
    }
    void TearDown() override
    {
        emulated::set_frame_sink(nullptr);
        tty = nullptr;
        writer = nullptr;
    }

    // Feeds bytes chunk bytes at a time (0: all at once), a flush after each
    // chunk, and checks the tty against the console after every flush.
    void run(const std::string& bytes, std::size_t chunk) { run_batches({bytes}, chunk); }
    // The same for each batch in turn, on one console.
    void run_batches(const std::vector<std::string>& batches, std::size_t chunk)
    {
        t_stdio_console console;
        t_terminal terminal(&console);
        for (const std::string& bytes : batches) {
            int failures = failure_count();
            test_support::receive_in_chunks(terminal, console, bytes, chunk, [this] {
                int so_far = failure_count();
                expect_tty_shows_the_console();
                return failure_count() == so_far;
            });
            if (failure_count() != failures)
                return;
        }
    }

    // Every written cell as the console holds it, in its colours; every
    // other cell as the tty showed it before us, moved up by the lines the
    // tty scrolled into its scrollback since; the cursor where it is.
    void expect_tty_shows_the_console()
    {
        ASSERT_TRUE(screen.faults.empty()) << screen.faults.front();
        const emulated::t_screen_buffer& shown = emulated::shown_buffer();
        ASSERT_EQ(shown.columns(), columns);
        ASSERT_EQ(shown.rows(), rows);
        auto before_us = [this](int x, int y) {
            std::size_t row = static_cast<std::size_t>(y) + screen.scrollback.size();
            return row < before.size() ? before[row][static_cast<std::size_t>(x)] : U' ';
        };
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                if (shown.is_written(x, y)) {
                    const emulated::t_cell& cell = shown.cell(x, y);
                    ASSERT_EQ(screen.lines[y][x], platform::posix::tty_character(cell))
                        << "cell " << x << ", " << y;
                    ASSERT_EQ(screen.sgr[y][x], sgr_of(cell.attribute)) << "cell " << x << ", " << y;
                } else {
                    ASSERT_EQ(screen.lines[y][x], before_us(x, y)) << "never written cell " << x << ", " << y;
                }
            }
        }
        EXPECT_EQ(screen.x, shown.cursor_x());
        EXPECT_EQ(screen.y, shown.cursor_y());
        EXPECT_EQ(screen.cursor_visible, shown.cursor_info.visible);
    }

    // The user's terminal takes a new size: what it shows then is anyone's
    // guess (it may reflow), so the tty starts over full of '#'.
    void resize_tty(int columns_, int rows_)
    {
        columns = columns_;
        rows = rows_;
        emulated::resize(columns, rows);
        screen = t_terminal_model(columns, rows, U'#');
        before.assign(static_cast<std::size_t>(rows),
                      std::u32string(static_cast<std::size_t>(columns), U'#'));
        platform::present_console();
        expect_tty_shows_the_console();
    }

    // Failures so far in this test (the checks of a later table row still
    // run after one row failed).
    static int failure_count()
    {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }

    std::vector<std::u32string> scrollback() const
    {
        std::vector<std::u32string> lines;
        for (std::u32string line : screen.scrollback) {
            while (!line.empty() && line.back() == U' ')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};

std::u32string wide(const std::string& ascii)
{
    return std::u32string(ascii.begin(), ascii.end());
}

// Lines of text, some in colour, some longer than a row (they wrap).
std::string numbered_lines(int count, int long_every, int first = 0)
{
    std::string bytes;
    for (int n = first; n < first + count; ++n) {
        char text[32];
        std::snprintf(text, sizeof text, "line %03d", n);
        if (n % 3 == 1)
            bytes += "\x1b[1;33;44m" + std::string(text) + "\x1b[0m";
        else
            bytes += text;
        if (long_every > 0 && n % long_every == 0)
            bytes += std::string(40, '-');
        bytes += "\r\n";
    }
    return bytes;
}

// The rows the same lines take on a screen columns wide, the banner first.
std::vector<std::u32string> rows_of_numbered_lines(int count, int long_every, int columns)
{
    std::vector<std::u32string> out;
    for (const std::u32string& line : banner)
        out.push_back(line.substr(0, static_cast<std::size_t>(columns)));
    for (int n = 0; n < count; ++n) {
        char text[32];
        std::snprintf(text, sizeof text, "line %03d", n);
        std::u32string line = wide(text);
        if (long_every > 0 && n % long_every == 0)
            line += std::u32string(40, U'-');
        for (std::size_t at = 0; at < line.size(); at += static_cast<std::size_t>(columns))
            out.push_back(line.substr(at, static_cast<std::size_t>(columns)));
    }
    return out;
}

TEST_F(ConsoleOnTty, TitleReachesTheTtyAsGiven)
{
    start(20, 5);
    t_stdio_console console;
    // The title as the terminal hands it on, in UTF-8: "café", not
    // converted again on its way.
    console.set_title("caf\xc3\xa9");
    console.flush();
    EXPECT_EQ(screen.title, "caf\xc3\xa9");
}

// Whatever the reads are cut into, every line that scrolls off reaches the
// scrollback once, in order, as it was when it left; the banner goes first.
TEST_F(ConsoleOnTty, EveryLineReachesTheScrollback)
{
    struct t_case
    {
        int columns;
        int rows;
        int lines;
        int long_every;
    };
    const t_case cases[] = {{20, 5, 60, 7}, {80, 25, 300, 0}, {30, 4, 200, 3}, {10, 3, 20, 0}};
    for (const t_case& c : cases) {
        for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{333}}) {
            SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " in chunks of " +
                         std::to_string(chunk));
            start(c.columns, c.rows);
            run(numbered_lines(c.lines, c.long_every), chunk);
            std::vector<std::u32string> expected = rows_of_numbered_lines(c.lines, c.long_every, c.columns);
            // The cursor sits on a blank row after the last line.
            std::size_t off_screen = expected.size() + 1 - static_cast<std::size_t>(c.rows);
            expected.resize(off_screen);
            EXPECT_EQ(scrollback(), expected);
            TearDown();
        }
    }
}

// A batch that scrolls off more than the console keeps, in cells (long
// lines) or in lines (short ones): the newest reach the scrollback, the
// oldest are lost (the tty lets go of the screen it showed in their place).
TEST_F(ConsoleOnTty, PastTheBoundsTheNewestLinesAreKept)
{
    struct t_case
    {
        const char* what;
        int columns;
        int length; // of each line
        int kept;
    };
    const t_case cases[] = {
        {"cells", 4096, 4096, emulated::max_scrolled_off_cells / 4096},
        {"lines", 20, 1, emulated::max_scrolled_off_lines},
    };
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.columns, 5);
        const int count = c.kept + 40;
        std::string bytes;
        std::vector<std::u32string> newest;
        for (int n = 0; n < count; ++n) {
            // Numbered where there is room, a letter of the alphabet in turn
            // where not.
            char text[16];
            std::snprintf(text, sizeof text, "%05d", n);
            std::string line = c.length >= 5 ? text + std::string(static_cast<std::size_t>(c.length) - 5, 'x')
                                             : std::string(1, static_cast<char>('a' + n % 26));
            bytes += line + "\r\n";
            // The cursor ends on a blank row below the last four lines.
            if (n >= count - 4 - c.kept && n < count - 4)
                newest.push_back(wide(line));
        }
        run(bytes, 0);
        std::vector<std::u32string> lines = scrollback();
        ASSERT_EQ(lines.size(), 5u + static_cast<std::size_t>(c.kept));
        EXPECT_EQ(std::vector<std::u32string>(lines.end() - c.kept, lines.end()), newest);
        EXPECT_EQ(lines[0], banner[0].substr(0, static_cast<std::size_t>(c.columns)));
        TearDown();
    }
}

// Cells the host never wrote (the banner, the progress line) stay where the
// user's terminal shows them only as long as the console's own screen does
// nothing to them but scroll up whole, as the tty does too. Any other move
// draws them as the console holds them, so the tty never shows them
// elsewhere than the console has them.
TEST_F(ConsoleOnTty, NeverWrittenCellsStayInStepWithTheConsole)
{
    struct t_case
    {
        const char* what;
        std::string bytes;
    };
    const t_case cases[] = {
        {"reverse index at the top", "hello\r\n\x1b[H\x1bMtop\x1b[5Hfive"},
        {"a scroll inside a region", "hello\r\n\x1b[2;5r\x1b[5H\n\nx\x1b[r\x1b[6Hsix"},
        {"a region scrolled down from its top", "\x1b[1;4r\x1b[H\x1bM\x1bM\x1b[r"},
        {"insert lines", "hello\r\n\x1b[2H\x1b[2Lnew"},
        {"delete lines", "hello\r\n\x1b[1H\x1b[Mgone"},
        {"insert characters on the banner", "\x1b[1;3H\x1b[4@"},
        {"delete characters on the banner", "\x1b[2;5H\x1b[3P"},
        {"a region, then lines past the bottom", "\x1b[3;5r\x1b[5H\n\n\x1b[r\x1b[6H" + numbered_lines(12, 0)},
        {"lines, then a region", numbered_lines(3, 0) + "\x1b[1;3r\x1b[3H\n\x1b[r" + numbered_lines(9, 0, 3)},
    };
    for (const t_case& c : cases) {
        for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            SCOPED_TRACE(std::string(c.what) + " in chunks of " + std::to_string(chunk));
            start(40, 6);
            run(c.bytes, chunk);
            TearDown();
        }
    }
}

// A resize draws every cell anew; after it no cell is left to the tty.
TEST_F(ConsoleOnTty, AfterAResizeEveryCellIsTheConsoles)
{
    start(40, 6);
    t_stdio_console console;
    t_terminal terminal(&console);
    auto feed = [&](const std::string& bytes) {
        test_support::receive_in_chunks(terminal, console, bytes, 0, [this] {
            int failures = failure_count();
            expect_tty_shows_the_console();
            return failure_count() == failures;
        });
    };
    feed("hello\r\n");
    resize_tty(30, 8);
    feed("\x1b[2;5r\x1b[5H\n\n\x1b[r\x1b[1;3H\x1b[2@" + numbered_lines(10, 0));
    resize_tty(50, 4);
    feed("\x1b[H\x1bM" + numbered_lines(3, 0));
}

// The lines of the console's own screen reach the scrollback when the host
// switches to its alternate buffer and back within one read, or back and
// forth again, and with the tty's own alternate screen or without it.
TEST_F(ConsoleOnTty, LinesAroundTheAlternateBufferReachTheScrollback)
{
    const std::vector<std::string> batches = {
        numbered_lines(10, 0) + "\x1b[?1049h\x1b[2J\x1b[Heditor\x1b[?1049l" + numbered_lines(10, 0, 10) +
            "\x1b[?1049h\x1b[Hagain",
        "\x1b[?1049l" + numbered_lines(10, 0, 20) + "\x1b[?1049h\x1b[Hthird",
        "\x1b[?1049l" + numbered_lines(10, 0, 30),
    };
    for (bool alternate_screen : {true, false}) {
        for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            SCOPED_TRACE(std::string(alternate_screen ? "with" : "without") +
                         " the alternate screen, chunks of " + std::to_string(chunk));
            start(20, 5);
            frame_writer.use_alternate_screen(alternate_screen);
            run_batches(batches, chunk);
            std::vector<std::u32string> expected = rows_of_numbered_lines(40, 0, 20);
            // The cursor sits on a blank row after the last line.
            expected.resize(expected.size() + 1 - 5);
            EXPECT_EQ(scrollback(), expected);
            TearDown();
        }
    }
}

} // namespace
