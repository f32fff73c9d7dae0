// Console input on POSIX: key and paste records decoded from what the user's
// tty sent, read without blocking; the window size followed.
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>

#include "platform/emulated_console/emulated_console.h"
#include "platform/platform.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/tty/key_decoder.h"
#include "platform/posix/tty/keyboard.h"
#include "platform/posix/tty/session.h"

namespace platform::posix {
namespace {

// The decoder and the pastes handed out are used on the main thread only.
t_key_decoder decoder;
std::deque<std::string> handed_pastes;

std::once_flag wake_created;
std::atomic<int> wake_event{-1};
std::atomic<bool> resize_pending{false};
std::atomic<bool> redraw_pending{false};

// The wait for the rest of an unfinished key: a timer the console input
// handle covers, so that the loop's wait returns when it runs out and
// nothing sleeps meanwhile. Main thread only.
int partial_timer = -1;
bool partial_timer_armed = false;

// How long the rest of an unfinished key may take after its last byte (a
// tty writes a key's sequence at once; this only covers a split write).
constexpr long partial_wait_ns = 50'000'000;
// How long the tty may take to report its cursor at start-up.
constexpr auto cursor_report_wait = std::chrono::milliseconds(500);
// Reads per poll, so that a tty pouring bytes cannot hold the loop.
constexpr int reads_per_poll = 16;

int wake_descriptor()
{
    std::call_once(wake_created, [] { wake_event = static_cast<int>(create_event(false, false)); });
    return wake_event;
}

void set_partial_timer(long nanoseconds)
{
    if (partial_timer < 0)
        return;
    itimerspec setting{};
    setting.it_value.tv_nsec = nanoseconds;
    ::timerfd_settime(partial_timer, 0, &setting, nullptr);
    partial_timer_armed = nanoseconds != 0;
}

// True once the timer has run out since it was last set.
bool partial_timer_ran_out()
{
    uint64_t expirations = 0;
    return partial_timer >= 0 && ::read(partial_timer, &expirations, sizeof expirations) > 0 &&
           expirations > 0;
}

// A lone ESC is the Escape key at once. Any other unfinished key waits for
// the rest of its bytes on the timer, which every read that brings more
// starts again; when it runs out, or the tty has ended, the key stands as
// typed. What an open paste holds so far is handed on meanwhile.
void settle_unfinished_key(bool bytes_came)
{
    bool may_wait = partial_timer >= 0 && decoder.holds_partial() && !decoder.holds_lone_escape() &&
                    !is_ended(STDIN_FILENO);
    if (may_wait) {
        if (bytes_came || !partial_timer_armed) {
            set_partial_timer(partial_wait_ns);
            return;
        }
        if (!partial_timer_ran_out())
            return;
    }
    if (partial_timer_armed)
        set_partial_timer(0);
    decoder.finish();
}

bool keyboard()
{
    static const bool is_tty = ::isatty(STDIN_FILENO);
    return is_tty && !is_ended(STDIN_FILENO);
}

bool keyboard_readable(int timeout_ms)
{
    pollfd pending{STDIN_FILENO, POLLIN, 0};
    return ::poll(&pending, 1, timeout_ms) > 0 && pending.revents != 0;
}

// One read of what is there; false when nothing came. At its end the
// tty is gone for good and never reported again.
bool read_once()
{
    uint8_t bytes[4096];
    ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got > 0) {
        decoder.feed(bytes, static_cast<std::size_t>(got));
        return true;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN))
        mark_ended(STDIN_FILENO);
    return false;
}

void read_keyboard()
{
    if (!keyboard() && !decoder.holds_partial())
        return;
    bool bytes_came = false;
    for (int k = 0; k < reads_per_poll && keyboard() && keyboard_readable(0); ++k) {
        if (!read_once())
            break;
        bytes_came = true;
    }
    settle_unfinished_key(bytes_came);
}

// Records taken off standard input but not yet handed out leave nothing for
// the wait to see there: the wake-up stands in for them, so the next wait
// returns at once and the loop polls again. (An unfinished key has its
// timer for that.)
void wake_for_held_input()
{
    if (!decoder.records.empty())
        wake_console_input();
}

// True when the console took a new size of the tty's.
bool follow_resize()
{
    if (!resize_pending.exchange(false))
        return false;
    int columns = 0;
    int rows = 0;
    if (!tty_size(columns, rows))
        return false;
    const emulated::t_screen_buffer& shown = emulated::shown_buffer();
    if (columns == shown.columns() && rows == shown.rows())
        return false;
    emulated::resize(columns, rows);
    return true;
}

// The tty's size followed, and the screen drawn at once when it changed or
// had to be drawn anew.
void follow_tty()
{
    bool resized = follow_resize();
    if (redraw_pending.exchange(false) || resized)
        present_console();
}

} // namespace

void start_console_input()
{
    if (partial_timer < 0) {
        partial_timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (partial_timer >= 0)
            clear_ended(partial_timer);
    }
    set_handle_group(STDIN_FILENO, {STDIN_FILENO, wake_descriptor(), partial_timer});
}

void wake_console_input()
{
    int event = wake_event;
    if (event >= 0)
        set_event(event);
}

void note_tty_resized()
{
    resize_pending = true;
    wake_console_input();
}

void note_tty_redraw_needed()
{
    redraw_pending = true;
    wake_console_input();
}

bool query_cursor_position(int& x, int& y)
{
    if (!keyboard())
        return false;
    decoder.has_cursor_report = false;
    write_to_tty("\x1b[6n", 4);
    auto deadline = std::chrono::steady_clock::now() + cursor_report_wait;
    while (!decoder.has_cursor_report) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0 || !keyboard_readable(static_cast<int>(left)) || !read_once())
            break;
    }
    // Keys typed meanwhile were read with the reply.
    settle_unfinished_key(true);
    wake_for_held_input();
    if (!decoder.has_cursor_report || decoder.report_row < 1 || decoder.report_column < 1)
        return false;
    x = decoder.report_column - 1;
    y = decoder.report_row - 1;
    return true;
}

} // namespace platform::posix

namespace platform {

bool get_input_event_count(t_handle input, uint32_t& count)
{
    count = 0;
    if (input != STDIN_FILENO)
        return false;
    posix::follow_tty();
    if (posix::decoder.records.empty())
        posix::read_keyboard();
    count = static_cast<uint32_t>(std::min<std::size_t>(posix::decoder.records.size(), UINT32_MAX));
    return true;
}

// The key decoder fills both fields of every key record: as_unicode changes
// nothing here.
bool read_input_records(t_handle input, t_input_record* records, uint32_t capacity, uint32_t& read,
                        bool as_unicode)
{
    (void)as_unicode;
    read = 0;
    if (input != STDIN_FILENO)
        return false;
    // Pastes of the previous read were taken by now or never will be.
    posix::handed_pastes.clear();
    if (posix::decoder.records.empty())
        posix::read_keyboard();
    while (read < capacity && !posix::decoder.records.empty()) {
        const t_input_record& record = posix::decoder.records.front();
        if (record.event_type == paste_event_type) {
            posix::handed_pastes.push_back(std::move(posix::decoder.pastes.front()));
            posix::decoder.pastes.pop_front();
        }
        records[read++] = record;
        posix::decoder.records.pop_front();
    }
    // What did not fit waits for the next poll, which the wait must not miss.
    posix::wake_for_held_input();
    return true;
}

bool take_pasted_text(t_handle input, std::string& text)
{
    if (input != STDIN_FILENO || posix::handed_pastes.empty())
        return false;
    text = std::move(posix::handed_pastes.front());
    posix::handed_pastes.pop_front();
    return true;
}

} // namespace platform
