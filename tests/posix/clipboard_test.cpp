// The clipboard on POSIX through stand-in clipboard tools on PATH: the text
// cut at its first NUL, the next tool when one fails, nothing without a
// display, and a tool that hangs does not hold the caller.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace {

class Clipboard : public testing::Test
{
protected:
    std::string directory;
    std::string saved_path;

    void SetUp() override
    {
        char name[] = "/tmp/vorlix-clipboard-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        directory = name;
        saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The stand-ins need a shell and printf, found by absolute paths.
        ::setenv("PATH", directory.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("DISPLAY", ":99", 1);
    }

    void TearDown() override
    {
        ::setenv("PATH", saved_path.c_str(), 1);
        ::unsetenv("DISPLAY");
        for (const char* tool : {"xclip", "xsel", "wl-paste"})
            ::unlink((directory + "/" + tool).c_str());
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
};

TEST_F(Clipboard, TextUpToTheFirstNul)
{
    tool("xclip", "/usr/bin/printf 'ab\\r\\ncd\\000ef'");
    std::string text;
    EXPECT_TRUE(platform::read_clipboard_text(text));
    EXPECT_EQ(text, "ab\r\ncd");
}

TEST_F(Clipboard, NextToolWhenOneFails)
{
    tool("xclip", "exit 1");
    tool("xsel", "/usr/bin/printf 'from xsel'");
    std::string text;
    EXPECT_TRUE(platform::read_clipboard_text(text));
    EXPECT_EQ(text, "from xsel");
}

TEST_F(Clipboard, WaylandFirst)
{
    ::setenv("WAYLAND_DISPLAY", "wayland-9", 1);
    tool("wl-paste", "/usr/bin/printf 'wayland text'");
    tool("xclip", "/usr/bin/printf 'x text'");
    std::string text;
    EXPECT_TRUE(platform::read_clipboard_text(text));
    EXPECT_EQ(text, "wayland text");
    ::unsetenv("WAYLAND_DISPLAY");
}

TEST_F(Clipboard, NothingWithoutADisplay)
{
    ::unsetenv("DISPLAY");
    tool("xclip", "/usr/bin/printf 'never asked'");
    std::string text = "old";
    EXPECT_FALSE(platform::read_clipboard_text(text));
    EXPECT_EQ(text, "");
}

TEST_F(Clipboard, HangingToolIsGivenUp)
{
    // exec: the tool itself hangs, with the pipe open, as a stuck one would.
    tool("xclip", "exec /bin/sleep 30");
    std::string text;
    EXPECT_FALSE(platform::read_clipboard_text(text));
    EXPECT_EQ(text, "");
}

TEST_F(Clipboard, NoToolsInstalled)
{
    std::string text;
    EXPECT_FALSE(platform::read_clipboard_text(text));
}

} // namespace
