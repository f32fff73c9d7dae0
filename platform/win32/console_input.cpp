// Console input on Windows: the standard input handle, pending input
// records, the control handler, the clipboard's 8-bit text and the runtime's
// single-key read.
#include <conio.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/win32/win32_internal.h"

namespace platform {

using win32::as_handle;

namespace {

// The one handler our routine passes control events to. The system calls
// the routine on a thread of its own, hence the atomic.
std::atomic<t_ctrl_handler> registered_handler{nullptr};

BOOL WINAPI ctrl_routine(DWORD control_type)
{
    t_ctrl_handler handler = registered_handler.load();
    return handler && handler(control_type) ? TRUE : FALSE;
}

void copy_record(const INPUT_RECORD& from, t_input_record& to)
{
    to = t_input_record{};
    to.event_type = from.EventType;
    if (from.EventType != KEY_EVENT)
        return;
    const KEY_EVENT_RECORD& key = from.Event.KeyEvent;
    to.key_down = key.bKeyDown != 0;
    to.repeat_count = key.wRepeatCount;
    to.virtual_key = key.wVirtualKeyCode;
    to.character = static_cast<uint8_t>(key.uChar.AsciiChar);
    to.control_state = key.dwControlKeyState;
}

} // namespace

t_handle std_input_handle()
{
    return win32::from_handle(GetStdHandle(STD_INPUT_HANDLE));
}

bool get_input_event_count(t_handle input, uint32_t& count)
{
    DWORD pending = 0;
    if (!GetNumberOfConsoleInputEvents(as_handle(input), &pending))
        return false;
    count = pending;
    return true;
}

bool read_input_records(t_handle input, t_input_record* records, uint32_t capacity, uint32_t& read)
{
    read = 0;
    if (capacity == 0)
        return true;
    // The keyboard path reads 128 at a time: that fits on the stack.
    constexpr uint32_t local_capacity = 128;
    INPUT_RECORD local[local_capacity];
    std::vector<INPUT_RECORD> large;
    INPUT_RECORD* system_records = local;
    if (capacity > local_capacity) {
        large.resize(capacity);
        system_records = large.data();
    }
    DWORD got = 0;
    if (!ReadConsoleInputA(as_handle(input), system_records, capacity, &got))
        return false;
    for (DWORD i = 0; i < got && i < capacity; ++i)
        copy_record(system_records[i], records[i]);
    read = got < capacity ? got : capacity;
    return true;
}

// The Windows console delivers a paste as key events: no paste records.
bool take_pasted_text(t_handle input, std::string& text)
{
    (void)input;
    text.clear();
    return false;
}

bool add_ctrl_handler(t_ctrl_handler handler)
{
    t_ctrl_handler expected = nullptr;
    if (!handler || !registered_handler.compare_exchange_strong(expected, handler))
        return false;
    if (SetConsoleCtrlHandler(ctrl_routine, TRUE))
        return true;
    registered_handler.store(nullptr);
    return false;
}

bool remove_ctrl_handler(t_ctrl_handler handler)
{
    if (!handler || registered_handler.load() != handler)
        return false;
    // Off the system's list first, so no new call starts with a handler
    // that is about to go.
    SetConsoleCtrlHandler(ctrl_routine, FALSE);
    registered_handler.store(nullptr);
    return true;
}

bool read_clipboard_text(std::string& text)
{
    if (!OpenClipboard(nullptr))
        return false;
    bool found = false;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* locked = static_cast<const char*>(GlobalLock(data))) {
            // Bounded by the memory block too, in case it holds no NUL.
            std::size_t limit = GlobalSize(data);
            text.assign(locked, strnlen(locked, limit));
            found = true;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return found;
}

void wait_for_key()
{
    _getch();
}

} // namespace platform
