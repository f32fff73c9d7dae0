// The desktop clipboard on POSIX: the text that wl-paste, xclip or xsel
// print, when a display is there to ask; a short time-out, never a long wait.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace platform {
namespace {

constexpr auto tool_time_limit = std::chrono::milliseconds(500);
// More than anyone pastes into a terminal; the rest is dropped.
constexpr std::size_t max_clipboard = 4 * 1024 * 1024;

// Runs the tool with its output into text; true when it ran to a clean end
// in time.
bool run_tool(const std::vector<const char*>& argv, std::string& text)
{
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
        return false;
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
        return false;
    }

    auto deadline = std::chrono::steady_clock::now() + tool_time_limit;
    bool complete = false;
    for (;;) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            break;
        pollfd output{pipe_ends[0], POLLIN, 0};
        int ready = ::poll(&output, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char chunk[8192];
        ssize_t got = ::read(pipe_ends[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        if (text.size() < max_clipboard)
            text.append(chunk,
                        std::min<std::size_t>(static_cast<std::size_t>(got), max_clipboard - text.size()));
    }
    ::close(pipe_ends[0]);
    if (!complete)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool read_clipboard_text(std::string& text)
{
    text.clear();
    std::vector<std::vector<const char*>> tools;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (wayland && *wayland)
        tools.push_back({"wl-paste", "--no-newline", nullptr});
    if (x11 && *x11) {
        tools.push_back({"xclip", "-o", "-selection", "clipboard", nullptr});
        tools.push_back({"xsel", "--output", "--clipboard", nullptr});
    }
    for (const auto& tool : tools) {
        std::string got;
        if (run_tool(tool, got)) {
            // The clipboard's text ends at its first NUL.
            text = got.substr(0, got.find('\0'));
            return !text.empty();
        }
    }
    return false;
}

} // namespace platform
