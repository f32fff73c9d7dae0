// The user's terminal: raw mode, bracketed paste, the frame sink, and the
// restoration on every way out (normal end, fatal signals, std::terminate).
#include "platform/posix/tty/session.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "platform/emulated_console/emulated_console.h"
#include "platform/emulated_console/frame.h"
#include "platform/platform.h"
#include "platform/posix/tty/frame_writer.h"
#include "platform/posix/tty/keyboard.h"

namespace platform::posix {
namespace {

// Guards the writer and the terminal's state: frames are drawn on the main
// thread, the end can come from the control thread.
std::timed_mutex terminal_mutex;
t_frame_writer writer;
std::string frame_bytes;
std::atomic<bool> begun{false};
bool kept_off = false; // main thread only
bool drawing = false;  // frames go to standard output
std::atomic<bool> ended{false};
bool raw_mode = false;   // saved_mode must be put back
bool paste_mode = false; // bracketed paste was switched on
termios saved_mode{};

// What the end would send, kept ready for a fatal signal's handler, which
// may only write and set the mode.
char emergency_bytes[256];
volatile sig_atomic_t emergency_length = 0;
volatile sig_atomic_t emergency_armed = 0;

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::string leaving_bytes()
{
    std::string out;
    if (drawing)
        writer.leave(out);
    if (paste_mode)
        out += "\x1b[?2004l";
    return out;
}

void prepare_emergency()
{
    std::string out = leaving_bytes();
    std::size_t length = std::min(out.size(), sizeof emergency_bytes);
    emergency_armed = 0;
    std::memcpy(emergency_bytes, out.data(), length);
    emergency_length = static_cast<sig_atomic_t>(length);
    emergency_armed = 1;
}

void on_fatal_signal(int signal_number)
{
    if (emergency_armed) {
        emergency_armed = 0;
        ssize_t written = ::write(STDOUT_FILENO, emergency_bytes, static_cast<std::size_t>(emergency_length));
        (void)written;
        if (raw_mode)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void on_terminate()
{
    end_terminal_session();
    std::abort();
}

void draw_frame(const emulated::t_frame& frame)
{
    std::lock_guard lock(terminal_mutex);
    if (ended)
        return;
    frame_bytes.clear();
    writer.draw(frame, frame_bytes);
    write_to_terminal(frame_bytes.data(), frame_bytes.size());
    prepare_emergency();
}

void enter_raw_mode()
{
    if (::tcgetattr(STDIN_FILENO, &saved_mode) != 0)
        return;
    termios raw = saved_mode;
    // Every key as it is pressed: no line editing, no echo, no signal keys
    // (Ctrl+C is a key for the host), no flow control, CR stays CR.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | PARMRK);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0)
        raw_mode = true;
}

} // namespace

void write_to_terminal(const char* bytes, unsigned long count)
{
    while (count > 0) {
        ssize_t written = ::write(STDOUT_FILENO, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<unsigned long>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&out, 1, 1000);
        } else {
            return; // the terminal is gone: nothing to draw on
        }
    }
}

bool terminal_size(int& columns, int& rows)
{
    winsize size{};
    for (int fd : {STDOUT_FILENO, STDIN_FILENO}) {
        if (::isatty(fd) && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            columns = size.ws_col;
            rows = size.ws_row;
            return true;
        }
    }
    return false;
}

void begin_terminal_session()
{
    if (begun || kept_off)
        return;
    begun = true;
    start_console_input();
    bool keyboard = ::isatty(STDIN_FILENO);
    bool screen = ::isatty(STDOUT_FILENO);
    if (!keyboard && !screen)
        return;

    {
        std::lock_guard lock(terminal_mutex);
        if (keyboard)
            enter_raw_mode();
    }
    // Whatever ends the process from here on hands the terminal back first.
    std::atexit(end_terminal_session);
    std::set_terminate(on_terminate);
    struct sigaction fatal
    {};
    fatal.sa_handler = on_fatal_signal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND;
    for (int signal_number : fatal_signals)
        ::sigaction(signal_number, &fatal, nullptr);

    if (screen) {
        int columns = 0;
        int rows = 0;
        if (terminal_size(columns, rows))
            emulated::resize(columns, rows);
        // The console's own screen goes on where the terminal's cursor is,
        // below the banner, as the console it stands for would.
        int x = 0;
        int y = 0;
        if (raw_mode && query_cursor_position(x, y))
            set_cursor_position(std_output_handle(), {static_cast<int16_t>(x), static_cast<int16_t>(y)});
        std::lock_guard lock(terminal_mutex);
        if (raw_mode) {
            write_to_terminal("\x1b[?2004h", 8);
            paste_mode = true;
        }
        // The Linux console has no alternate screen.
        const char* type = std::getenv("TERM");
        writer.use_alternate_screen(!(type && std::strcmp(type, "linux") == 0));
        drawing = true;
        prepare_emergency();
        emulated::set_frame_sink(draw_frame);
    }
}

void keep_off_the_terminal()
{
    kept_off = true;
}

void end_terminal_session()
{
    std::unique_lock lock(terminal_mutex, std::defer_lock);
    // Never wait for ever: the end may come while this thread holds the lock.
    bool locked = lock.try_lock_for(std::chrono::seconds(1));
    (void)locked;
    if (!begun)
        return;
    if (!ended.exchange(true)) {
        emergency_armed = 0;
        std::string out = leaving_bytes();
        write_to_terminal(out.data(), out.size());
    }
    // Every time: a later one-key read may have changed the mode again.
    if (raw_mode)
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_mode);
}

} // namespace platform::posix
