// The clipboard on POSIX through stand-in clipboard tools on PATH: read on a
// thread of the layer's own while the caller goes on, the whole text however
// large up to the bound and a cut reported past it, the text cut at its
// first NUL, the next tool when one fails, nothing without a display, and a
// tool that never answers given up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace {

using platform::t_clipboard_read;

class Clipboard : public testing::Test
{
protected:
    std::string directory;
    std::string saved_path;
    // Stands in for the console input handle the loop waits on.
    platform::t_handle input = platform::invalid_handle;

    void SetUp() override
    {
        char name[] = "/tmp/vorlix-clipboard-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        directory = name;
        saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The stand-ins need a shell and the tools they use, found by
        // absolute paths.
        ::setenv("PATH", directory.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("DISPLAY", ":99", 1);
        input = platform::create_event(false, false);
    }

    void TearDown() override
    {
        platform::close_event(input);
        ::setenv("PATH", saved_path.c_str(), 1);
        ::unsetenv("DISPLAY");
        for (const char* file : {"xclip", "xsel", "wl-paste", "go"})
            ::unlink((directory + "/" + file).c_str());
        ::rmdir(directory.c_str());
    }

    void tool(const std::string& name, const std::string& body)
    {
        std::string path = directory + "/" + name;
        std::ofstream script(path);
        script << "#!/bin/sh\n" << body << "\n";
        script.close();
        ::chmod(path.c_str(), 0755);
    }

    // Waits on the input handle, as the loop does, until the read has ended.
    t_clipboard_read result_of_read(std::string& text)
    {
        t_clipboard_read result;
        while ((result = platform::take_clipboard_text(input, text)) == t_clipboard_read::reading)
            EXPECT_EQ(platform::wait_any(&input, 1), 0);
        return result;
    }

    t_clipboard_read read(std::string& text)
    {
        EXPECT_TRUE(platform::start_clipboard_read(input));
        return result_of_read(text);
    }
};

TEST_F(Clipboard, TextUpToTheFirstNul)
{
    tool("xclip", "/usr/bin/printf 'ab\\r\\ncd\\000ef'");
    std::string text;
    EXPECT_EQ(read(text), t_clipboard_read::whole);
    EXPECT_EQ(text, "ab\r\ncd");
}

TEST_F(Clipboard, NextToolWhenOneFails)
{
    tool("xclip", "exit 1");
    tool("xsel", "/usr/bin/printf 'from xsel'");
    std::string text;
    EXPECT_EQ(read(text), t_clipboard_read::whole);
    EXPECT_EQ(text, "from xsel");
}

TEST_F(Clipboard, WaylandFirst)
{
    ::setenv("WAYLAND_DISPLAY", "wayland-9", 1);
    tool("wl-paste", "/usr/bin/printf 'wayland text'");
    tool("xclip", "/usr/bin/printf 'x text'");
    std::string text;
    EXPECT_EQ(read(text), t_clipboard_read::whole);
    EXPECT_EQ(text, "wayland text");
    ::unsetenv("WAYLAND_DISPLAY");
}

TEST_F(Clipboard, NothingWithoutADisplay)
{
    ::unsetenv("DISPLAY");
    tool("xclip", "/usr/bin/printf 'never asked'");
    std::string text = "old";
    EXPECT_EQ(read(text), t_clipboard_read::none);
    EXPECT_EQ(text, "");
}

TEST_F(Clipboard, NoToolsInstalled)
{
    std::string text;
    EXPECT_EQ(read(text), t_clipboard_read::none);
}

// The caller is not held while the tool runs: the tool cannot end before
// the caller has gone on and made the file it waits for.
TEST_F(Clipboard, SlowToolDoesNotHoldTheCaller)
{
    tool("xclip", "/usr/bin/printf 'early '\n"
                  "for i in $(/usr/bin/seq 6000); do [ -e '" +
                      directory +
                      "/go' ] && break; /bin/sleep 0.01; done\n"
                      "/usr/bin/printf late");
    ASSERT_TRUE(platform::start_clipboard_read(input));
    std::string text;
    EXPECT_EQ(platform::take_clipboard_text(input, text), t_clipboard_read::reading);
    EXPECT_FALSE(platform::start_clipboard_read(input)); // one read at a time
    std::ofstream(directory + "/go").close();
    EXPECT_EQ(result_of_read(text), t_clipboard_read::whole);
    EXPECT_EQ(text, "early late");
}

TEST_F(Clipboard, ToolThatNeverAnswersIsGivenUp)
{
    // exec: the tool itself hangs, with the pipe open, as a stuck one would.
    tool("xclip", "exec /bin/sleep 30");
    std::string text;
    EXPECT_EQ(read(text), t_clipboard_read::no_answer);
    EXPECT_EQ(text, "");
}

TEST_F(Clipboard, LargeTextComesWhole)
{
    // Above what an earlier bound of 4 MiB let through.
    const std::size_t size = 5 * 1024 * 1024 + 17;
    tool("xclip", "/usr/bin/seq 1000000 | /usr/bin/head -c " + std::to_string(size));
    std::string expected;
    for (int n = 1; expected.size() < size; ++n)
        expected += std::to_string(n) + "\n";
    expected.resize(size);
    std::string text;
    EXPECT_EQ(read(text), t_clipboard_read::whole);
    EXPECT_TRUE(text == expected) << "got " << text.size() << " bytes";
}

// Past the bound the text is cut before the character the bound splits, and
// the cut is reported.
TEST_F(Clipboard, TextPastTheBoundIsCutAndSaysSo)
{
    // "é\n" over and over: the bound falls inside an é.
    tool("xclip", "/usr/bin/yes 'é' | /usr/bin/head -c " + std::to_string(platform::max_clipboard_text + 10));
    static_assert(platform::max_clipboard_text % 3 == 1, "the bound splits an é");
    std::string text;
    EXPECT_EQ(read(text), t_clipboard_read::cut);
    ASSERT_EQ(text.size(), platform::max_clipboard_text - 1);
    EXPECT_EQ(text.substr(text.size() - 3), "\xc3\xa9\n");
}

} // namespace
