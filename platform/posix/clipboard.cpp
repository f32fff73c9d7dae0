// The desktop clipboard on POSIX: the text that wl-paste, xclip or xsel
// print, when a display is there to ask. A thread of its own runs the tools
// and reads their output, so that the loop goes on drawing the host's output
// meanwhile; an event in the console input handle's group tells the loop
// when the text is there.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_internal.h"

extern char** environ;

namespace platform {
namespace {

// A tool that sends nothing for this long, and has not ended, is given up:
// the clipboard's owner is not answering (a tool that streams a large text
// is never cut short by it).
constexpr int silence_limit_ms = 3000;

using t_tool = std::vector<const char*>;

// The tools to ask, in order, for the displays the environment names.
std::vector<t_tool> clipboard_tools()
{
    std::vector<t_tool> tools;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (wayland && *wayland)
        tools.push_back({"wl-paste", "--no-newline", nullptr});
    if (x11 && *x11) {
        tools.push_back({"xclip", "-o", "-selection", "clipboard", nullptr});
        tools.push_back({"xsel", "--output", "--clipboard", nullptr});
    }
    return tools;
}

// Starts the tool with its output into a pipe; the child's id, or -1.
pid_t spawn_tool(const t_tool& argv, int& output)
{
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The signals our control thread waits for are blocked here: not in the tool.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal_number : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGWINCH, SIGPIPE})
        sigaddset(&defaults, signal_number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = -1;
    int spawned = ::posix_spawnp(&child, argv[0], &actions, &attributes,
                                 const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe_ends[1]);
    if (spawned != 0) {
        ::close(pipe_ends[0]);
        return -1;
    }
    output = pipe_ends[0];
    return child;
}

// The length of text's first part of at most limit bytes that ends on a
// whole UTF-8 character.
std::size_t whole_characters(const std::string& text, std::size_t limit)
{
    std::size_t end = limit;
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

enum class t_tool_end {
    ended,    // the tool closed its output
    cut,      // the text reached the bound; the tool was stopped
    silent,   // the tool sent nothing for too long; it was stopped
    cancelled // the program is ending
};

// Reads the tool's output into text until it ends, the bound is reached,
// it falls silent or cancel is set.
t_tool_end read_tool_output(int output, int cancel, std::string& text)
{
    for (;;) {
        pollfd watched[2] = {{output, POLLIN, 0}, {cancel, POLLIN, 0}};
        int ready = ::poll(watched, 2, silence_limit_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return t_tool_end::silent;
        if (ready < 0 || watched[1].revents != 0)
            return t_tool_end::cancelled;
        char chunk[65536];
        ssize_t got = ::read(output, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return t_tool_end::ended;
        text.append(chunk, static_cast<std::size_t>(got));
        if (text.size() > max_clipboard_text) {
            text.resize(whole_characters(text, max_clipboard_text));
            return t_tool_end::cut;
        }
    }
}

class t_clipboard_reader
{
public:
    ~t_clipboard_reader()
    {
        // The program is ending: the tool is stopped, not waited for.
        if (worker_.joinable()) {
            set_event(cancel_event_);
            worker_.join();
        }
    }

    bool start(t_handle input)
    {
        if (worker_.joinable())
            return false;
        if (done_event_ < 0) {
            done_event_ = static_cast<int>(create_event(false, false));
            cancel_event_ = static_cast<int>(create_event(true, false));
        }
        posix::add_to_handle_group(input, done_event_);
        ended_ = false;
        text_.clear();
        worker_ = std::thread([this, tools = clipboard_tools()] { read(tools); });
        return true;
    }

    t_clipboard_read take(std::string& text)
    {
        if (!worker_.joinable())
            return t_clipboard_read::none;
        if (!ended_.load(std::memory_order_acquire))
            return t_clipboard_read::reading;
        worker_.join();
        posix::consume_event(done_event_);
        text = std::move(text_);
        text_.clear();
        return result_;
    }

private:
    std::thread worker_;
    std::atomic<bool> ended_{false};
    int done_event_ = -1;   // in the console input's group: set when ended
    int cancel_event_ = -1; // set when the program ends during a read
    // Written by the worker before ended_ is set, read after.
    t_clipboard_read result_ = t_clipboard_read::none;
    std::string text_;

    // The worker: the first tool that runs to a clean end gives the text.
    void read(const std::vector<t_tool>& tools)
    {
        result_ = t_clipboard_read::none;
        for (const t_tool& tool : tools) {
            t_tool_end end = t_tool_end::ended;
            if (run_tool(tool, end)) {
                // The clipboard's text ends at its first NUL.
                std::size_t nul = text_.find('\0');
                if (nul != std::string::npos)
                    end = t_tool_end::ended;
                text_.resize(std::min(nul, text_.size()));
                result_ = text_.empty()            ? t_clipboard_read::none
                          : end == t_tool_end::cut ? t_clipboard_read::cut
                                                   : t_clipboard_read::whole;
                break;
            }
            text_.clear();
            if (end == t_tool_end::silent)
                result_ = t_clipboard_read::no_answer;
            if (end == t_tool_end::cancelled)
                break;
        }
        ended_.store(true, std::memory_order_release);
        set_event(done_event_);
    }

    // Runs one tool into text_; true when it gave text to use: it ran to a
    // clean end, or its text reached the bound.
    bool run_tool(const t_tool& tool, t_tool_end& end)
    {
        int output = -1;
        pid_t child = spawn_tool(tool, output);
        if (child < 0)
            return false;
        end = read_tool_output(output, cancel_event_, text_);
        ::close(output);
        if (end != t_tool_end::ended)
            ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        return end == t_tool_end::cut ||
               (end == t_tool_end::ended && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
};

t_clipboard_reader reader;

} // namespace

bool start_clipboard_read(t_handle input)
{
    return reader.start(input);
}

t_clipboard_read take_clipboard_text(t_handle input, std::string& text)
{
    (void)input;
    return reader.take(text);
}

} // namespace platform
