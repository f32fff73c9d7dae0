// Real host output replayed on an 80 x 25 screen: what a person would see at
// the moments the recordings' key logs mark, and at their end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/replay.h"

namespace {

using test_support::replay;
using test_support::t_screen;

// The .bin recordings and their .keys logs are read from the directory that the build passes in as
// VORLIX_RECORDINGS_DIR; each name is used both as a stem with ".bin" and with ".keys".
const std::string recordings_dir = VORLIX_RECORDINGS_DIR;
// Every recording ends at this prompt, and several tests expect a row to be exactly this prompt or
// this prompt followed by a space and the command typed.
const std::string prompt = "tprobe@vm:~$";

std::string recording(const std::string& name)
{
    std::string bytes = test_support::read_file(recordings_dir + "/" + name + ".bin");
    // An empty or unreadable recording is reported with its name, but the empty string is still
    // returned, so the test goes on and fails on the screen instead of stopping.
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// The .bin offset at which the key with this label was typed (the n-th such
// key): the screen the key acted on is the replay of the bytes before it.
std::size_t key_offset(const std::string& name, const std::string& label, int nth = 1)
{
    std::ifstream keys(recordings_dir + "/" + name + ".keys");
    std::string line;
    while (std::getline(keys, line)) {
        std::size_t off = line.find("off=");
        // Comment lines, blank lines and lines without "off=" are skipped; for a line such as
        // "off=1234 Down", the number after "off=" is the offset and the trimmed text after it is
        // the label.
        if (line.empty() || line[0] == '#' || off == std::string::npos)
            continue;
        std::istringstream fields(line.substr(off + 4));
        std::size_t offset = 0;
        fields >> offset;
        std::string rest;
        std::getline(fields, rest);
        rest.erase(0, rest.find_first_not_of(' '));
        // The label only has to be a prefix of the rest of the line, so "n" would also match "n
        // (next match)". With nth = 2, the first match takes nth to 1 and is passed over.
        if (rest.rfind(label, 0) == 0 && --nth == 0)
            return offset;
    }
    // If the label is not found, or the file cannot be opened, the failure is recorded and offset
    // 0 is returned, so screen_before replays no bytes at all.
    ADD_FAILURE() << "no key " << label << " in " << name << ".keys";
    return 0;
}

t_screen screen_before(const std::string& name, const std::string& label, int nth = 1)
{
    // substr(0, offset) keeps only the bytes sent before the key was typed; an offset past the end
    // keeps the whole recording.
    return replay(recording(name).substr(0, key_offset(name, label, nth)));
}

// The first row holding the text, or -1.
int row_with(const t_screen& screen, const std::string& text)
{
    for (std::size_t y = 0; y < screen.rows.size(); ++y) {
        // The text may appear anywhere in the row, so callers search for short distinctive pieces
        // rather than whole rows.
        if (screen.rows[y].find(text) != std::string::npos)
            return static_cast<int>(y);
    }
    return -1;
}

std::vector<std::string> recordings()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(recordings_dir)) {
        if (entry.path().extension() == ".bin")
            names.push_back(entry.path().stem().string());
    }
    // directory_iterator gives no order, so sorting makes the recordings run, and the traces they
    // scope appear, in the same order on every run.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Corpus, EveryRecordingEndsAtThePromptOnTheNormalScreen)
{
    std::vector<std::string> names = recordings();
    // Requiring at least ten recordings makes an emptied directory fail instead of passing with
    // nothing checked.
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string bytes = recording(name);
        t_screen screen = replay(bytes);
        EXPECT_EQ(screen.buffer, 0);
        EXPECT_TRUE(screen.visible);
        EXPECT_EQ(screen.last_text_row(), prompt);
        EXPECT_EQ(screen.rows.at(static_cast<std::size_t>(screen.cursor_y)), prompt);
        // The prompt is 12 characters long, so column 13 is one cell past it: the cursor sits
        // after the space that follows the prompt.
        EXPECT_EQ(screen.cursor_x, 13);
        EXPECT_EQ(screen.title, "tprobe@vm: ~");
        // However the bytes arrive, the screen is the same.
        std::string whole = test_support::replay_text(bytes);
        // The second argument is the chunk size, with a flush after each chunk. Chunks of 7 and of
        // 1 split escape sequences at every possible point, and both must give the whole-replay
        // text.
        EXPECT_EQ(test_support::replay_text(bytes, 7), whole);
        EXPECT_EQ(test_support::replay_text(bytes, 1), whole);
    }
}

TEST(Corpus, Vim)
{
    t_screen first = screen_before("vim", "Down");
    EXPECT_EQ(first.buffer, 1);
    EXPECT_EQ(first.rows[0], "/* sample.c - a 200-line C file used to record terminal output */");
    EXPECT_EQ(first.rows[24].rfind("\"sample.c\" 200L, 4790B", 0), 0u);
    EXPECT_NE(first.rows[24].find("1,1"), std::string::npos);
    EXPECT_EQ(first.cursor(), "0 0");
    // Syntax colours: the comment in blue, the #include in magenta.
    EXPECT_EQ(first.attribute(0, 0), 0x01u);
    EXPECT_EQ(first.rows[1], "#include <stdio.h>");
    EXPECT_EQ(first.attribute(0, 1), 0x05u);

    // "gg" is typed after the jump to the end, so the screen before it shows the file's last line
    // on row 23, above the status row.
    t_screen at_end = screen_before("vim", "gg");
    EXPECT_EQ(at_end.rows[23], "/* end of sample.c */");
    EXPECT_NE(at_end.rows[24].find("200,1"), std::string::npos);
    EXPECT_NE(at_end.rows[24].find("Bot"), std::string::npos);

    t_screen back_at_top = screen_before("vim", ":q");
    EXPECT_EQ(back_at_top.rows[0], first.rows[0]);
    EXPECT_EQ(back_at_top.cursor(), "0 0");

    t_screen after = replay(recording("vim"));
    EXPECT_EQ(after.rows[0], prompt + " vim sample.c");
}

TEST(Corpus, Less)
{
    t_screen first = screen_before("less", "Space");
    EXPECT_EQ(first.buffer, 1);
    EXPECT_NE(first.rows[0].find("GNU GENERAL PUBLIC LICENSE"), std::string::npos);
    EXPECT_EQ(first.rows[24].rfind("/usr/share/common-licenses/GPL-3", 0), 0u);
    // 0x70 is the default 0x07 reversed: grey background, black text.
    EXPECT_EQ(first.attribute(0, 24), 0x70u);

    // The search found "warranty" and shows it in reverse video.
    t_screen found = screen_before("less", "n (next match)");
    int y = row_with(found, "warranty");
    ASSERT_GE(y, 0);
    int x = static_cast<int>(found.rows[static_cast<std::size_t>(y)].find("warranty"));
    // "warranty" has 8 letters, so columns x to x+7 are reversed and column x+8 is back to 0x07.
    EXPECT_EQ(found.attribute(x, y), 0x70u);
    EXPECT_EQ(found.attribute(x + 7, y), 0x70u);
    EXPECT_EQ(found.attribute(x + 8, y), 0x07u);
}

TEST(Corpus, Top)
{
    t_screen screen = screen_before("top", "q");
    EXPECT_EQ(screen.rows[0].rfind("top - ", 0), 0u);
    int header = row_with(screen, "  PID USER");
    ASSERT_GE(header, 0);
    EXPECT_EQ(screen.attribute(2, header), 0x70u);
    EXPECT_GE(row_with(screen, " top"), header + 1);
}

TEST(Corpus, Htop)
{
    t_screen screen = screen_before("htop", "q");
    EXPECT_EQ(screen.buffer, 1);
    EXPECT_FALSE(screen.visible);
    int header = row_with(screen, "  PID USER");
    ASSERT_GE(header, 0);
    // Any attribute other than the default shows that the header row is coloured.
    EXPECT_NE(screen.attribute(2, header), 0x07u);
    EXPECT_EQ(screen.rows[24].rfind("F1Help", 0), 0u);
    EXPECT_NE(row_with(screen, "htop -d 10 -u t"), -1);
}

TEST(Corpus, Nano)
{
    t_screen typed = screen_before("nano", "Enter");
    EXPECT_EQ(typed.buffer, 1);
    EXPECT_NE(typed.rows[0].find("GNU nano 7.2"), std::string::npos);
    EXPECT_NE(typed.rows[0].find("scratch.txt"), std::string::npos);
    EXPECT_EQ(typed.rows[1].rfind("Hello from the recorder.", 0), 0u);
    EXPECT_EQ(typed.rows[24].rfind("^X Exit", 0), 0u);

    t_screen edited = screen_before("nano", "Ctrl-X");
    EXPECT_EQ(edited.rows[1], "Hello from the recorder.");
    EXPECT_EQ(edited.rows[4], "Third line. m");
}

TEST(Corpus, MidnightPanelsAndHelp)
{
    t_screen panels = screen_before("mc", "Down");
    EXPECT_EQ(panels.buffer, 1);
    EXPECT_EQ(panels.rows[0].rfind("  Left     File     Command     Options     Right", 0), 0u);
    // Line drawing: the panel frames.
    EXPECT_EQ(panels.rows[1].rfind("\u250c", 0), 0u);
    EXPECT_NE(row_with(panels, "\u2502 notes.txt"), -1);
    EXPECT_EQ(panels.rows[24].rfind(" 1Help", 0), 0u);

    t_screen help = screen_before("mc", "Esc");
    EXPECT_NE(row_with(help, "\u2500 Help \u2500"), -1);
    EXPECT_NE(row_with(help, "This is the main help screen"), -1);
}

TEST(Corpus, ManBash)
{
    t_screen screen = replay(recording("man-bash"));
    EXPECT_EQ(screen.rows[0], prompt + " man bash");
}

TEST(Corpus, ColouredListing)
{
    t_screen screen = replay(recording("ls-color"));
    int y = row_with(screen, " clang-check -> ");
    ASSERT_GE(y, 0);
    int x = static_cast<int>(screen.rows[static_cast<std::size_t>(y)].find("clang-check"));
    // Bold cyan link name, bold green target.
    EXPECT_EQ(screen.attribute(x, y), 0x0Bu);
    EXPECT_EQ(screen.attribute(x + 15, y), 0x0Au);
    EXPECT_EQ(screen.attribute(x - 1, y), 0x07u);
}

TEST(Corpus, LongTextScrollsByLines)
{
    t_screen screen = replay(recording("cat-gpl3"));
    // Row 24 holds the final prompt, so the text's last line is one row above it, and the opening
    // title has scrolled off.
    EXPECT_EQ(screen.rows[23], "<https://www.gnu.org/licenses/why-not-lgpl.html>.");
    EXPECT_EQ(row_with(screen, "GNU GENERAL PUBLIC LICENSE"), -1);
}

TEST(Corpus, BashLineEditing)
{
    t_screen entered = screen_before("bash-readline", "Enter");
    EXPECT_EQ(entered.rows[0], prompt + " echo hello world");
    // 12 prompt characters, a space and the 16 characters of "echo hello world" put the cursor at
    // column 29.
    EXPECT_EQ(entered.cursor(), "29 0");

    t_screen completed = screen_before("bash-readline", "Ctrl-L");
    EXPECT_EQ(completed.rows[1], "hello world");
    EXPECT_NE(row_with(completed, "GPL-3"), -1);

    // Ctrl-L cleared the screen: only the prompt is left.
    t_screen cleared = replay(recording("bash-readline"));
    EXPECT_EQ(cleared.rows[0], prompt);
    // text() lists the rows down to the last one that is not empty, so this checks that no other
    // row holds anything.
    EXPECT_EQ(cleared.text(), prompt + "\n");
}

} // namespace
