// The session on the user's tty: raw mode, bracketed paste, the frame sink,
// the user's window title kept, and the tty handed back on every way out
// (normal end, signals, std::terminate) and for the time the program is
// stopped.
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
#include "platform/posix/posix_internal.h"
#include "platform/posix/tty/frame_writer.h"
#include "platform/posix/tty/keyboard.h"
#include "platform/posix/tty/mode.h"

namespace platform::posix {
namespace {

// Guards the writer and the tty's state: frames are drawn on the main
// thread, the end, a stop and a continue come from the signal thread.
std::timed_mutex tty_mutex;
t_frame_writer writer;
std::string frame_bytes;
std::atomic<bool> begun{false};
bool drawing = false; // frames go to standard output
std::atomic<bool> ended{false};
bool paste_mode = false; // bracketed paste was switched on
bool suspended = false;  // handed back while the program is stopped

// The user's window title goes onto the tty's title stack while we draw,
// and comes back from it when we stop drawing.
constexpr const char* save_title = "\x1b[22;0t";
constexpr const char* restore_title = "\x1b[23;0t";

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::string leaving_bytes()
{
    std::string out;
    if (drawing)
        writer.leave(out);
    if (paste_mode)
        out += "\x1b[?2004l";
    if (drawing)
        out += restore_title;
    return out;
}

// What the session's start (and a continue) switches on.
std::string entering_bytes()
{
    std::string out;
    if (paste_mode)
        out += "\x1b[?2004h";
    if (drawing)
        out += save_title;
    return out;
}

// What the end would send, kept ready for a fatal signal's handler.
void arm_leaving()
{
    std::string out = leaving_bytes();
    arm_leaving_bytes(out.data(), out.size());
}

void on_terminate()
{
    end_tty_session();
    std::abort();
}

void draw_frame(const emulated::t_frame& frame)
{
    std::lock_guard lock(tty_mutex);
    // While stopped nothing is drawn: the continue draws the whole screen.
    if (ended || suspended)
        return;
    frame_bytes.clear();
    writer.draw(frame, frame_bytes);
    write_to_tty(frame_bytes.data(), frame_bytes.size());
    arm_leaving();
}

} // namespace

void write_to_tty(const char* bytes, unsigned long count)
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
            return; // the tty is gone: nothing to draw on
        }
    }
}

void suspend_tty_session()
{
    std::unique_lock lock(tty_mutex, std::defer_lock);
    bool locked = lock.try_lock_for(std::chrono::seconds(1));
    (void)locked;
    if (begun && !ended && !suspended) {
        suspended = true;
        disarm_leaving_bytes();
        std::string out = leaving_bytes();
        write_to_tty(out.data(), out.size());
    }
    pause_raw_mode();
}

void resume_tty_session()
{
    std::unique_lock lock(tty_mutex, std::defer_lock);
    bool locked = lock.try_lock_for(std::chrono::seconds(1));
    (void)locked;
    resume_raw_mode();
    if (!begun || ended)
        return;
    // A SIGSTOP handed nothing back, but whoever had the tty meanwhile
    // may have switched bracketed paste off.
    std::string out = suspended ? entering_bytes() : paste_mode ? "\x1b[?2004h" : "";
    suspended = false;
    write_to_tty(out.data(), out.size());
    if (drawing) {
        writer.start_again();
        arm_leaving();
        note_tty_redraw_needed();
    }
}

bool tty_size(int& columns, int& rows)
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

} // namespace platform::posix

namespace platform {

using namespace posix;

void begin_tty_session()
{
    if (begun.exchange(true))
        return;
    start_console_input();
    // Whatever ends or stops the process from here on hands the tty back
    // first: set up before the tty's mode changes, so that a signal during
    // the start finds it ready. Signals that end or stop the program go to
    // the signal thread; faults to a handler.
    start_signal_thread();
    bool keyboard = ::isatty(STDIN_FILENO);
    bool screen = ::isatty(STDOUT_FILENO);
    if (!keyboard && !screen)
        return;
    std::atexit(end_tty_session);
    std::set_terminate(on_terminate);
    struct sigaction fatal
    {};
    fatal.sa_handler = end_by_signal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND;
    for (int signal_number : fatal_signals)
        ::sigaction(signal_number, &fatal, nullptr);

    bool raw = false;
    {
        std::lock_guard lock(tty_mutex);
        // A signal may have ended the session already.
        if (ended)
            return;
        if (keyboard)
            raw = enter_raw_mode();
    }

    if (screen) {
        int columns = 0;
        int rows = 0;
        if (tty_size(columns, rows))
            emulated::resize(columns, rows);
        // The console's own screen goes on where the tty's cursor is,
        // below the banner, as the console it stands for would.
        int x = 0;
        int y = 0;
        if (raw && query_cursor_position(x, y))
            set_cursor_position(std_output_handle(), {static_cast<int16_t>(x), static_cast<int16_t>(y)});
        std::lock_guard lock(tty_mutex);
        if (ended)
            return;
        paste_mode = raw;
        drawing = true;
        // Stopped meanwhile, the continue switches them on.
        if (!suspended) {
            std::string out = entering_bytes();
            write_to_tty(out.data(), out.size());
        }
        // The Linux console has no alternate screen.
        const char* type = std::getenv("TERM");
        writer.use_alternate_screen(!(type && std::strcmp(type, "linux") == 0));
        if (!suspended)
            arm_leaving();
        emulated::set_frame_sink(draw_frame);
    }
}

void end_tty_session()
{
    std::unique_lock lock(tty_mutex, std::defer_lock);
    // Never wait for ever: the end may come while this thread holds the lock.
    bool locked = lock.try_lock_for(std::chrono::seconds(1));
    (void)locked;
    // Stopped, the tty was handed back already.
    if (begun && !ended.exchange(true) && !suspended) {
        disarm_leaving_bytes();
        std::string out = leaving_bytes();
        write_to_tty(out.data(), out.size());
    }
    leave_raw_mode();
}

} // namespace platform
