// Console input on Windows: the standard input handle, pending input
// records, the control handler, the clipboard's text and the runtime's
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

// The record's names (platform.h, virtual_keys.h) are the system's values,
// so records are copied field by field without translation.
static_assert(key_event_type == KEY_EVENT && shift_pressed == SHIFT_PRESSED);
static_assert(left_alt_pressed == LEFT_ALT_PRESSED && left_ctrl_pressed == LEFT_CTRL_PRESSED);
static_assert(vk::cancel == VK_CANCEL && vk::back == VK_BACK && vk::tab == VK_TAB && vk::clear == VK_CLEAR);
static_assert(vk::enter == VK_RETURN && vk::shift == VK_SHIFT && vk::control == VK_CONTROL);
static_assert(vk::menu == VK_MENU && vk::capital == VK_CAPITAL && vk::final == VK_FINAL);
static_assert(vk::escape == VK_ESCAPE && vk::space == VK_SPACE && vk::prior == VK_PRIOR &&
              vk::next == VK_NEXT);
static_assert(vk::end == VK_END && vk::home == VK_HOME && vk::left == VK_LEFT && vk::up == VK_UP);
static_assert(vk::right == VK_RIGHT && vk::down == VK_DOWN && vk::insert == VK_INSERT &&
              vk::del == VK_DELETE);
static_assert(vk::numpad0 == VK_NUMPAD0 && vk::multiply == VK_MULTIPLY && vk::add == VK_ADD);
static_assert(vk::separator == VK_SEPARATOR && vk::subtract == VK_SUBTRACT && vk::decimal == VK_DECIMAL);
static_assert(vk::divide == VK_DIVIDE && vk::f1 == VK_F1 && vk::f12 == VK_F12 && vk::f24 == VK_F24);
static_assert(vk::f2 == VK_F2 && vk::f3 == VK_F3 && vk::f4 == VK_F4 && vk::f5 == VK_F5 && vk::f6 == VK_F6);
static_assert(vk::f7 == VK_F7 && vk::f8 == VK_F8 && vk::f9 == VK_F9 && vk::f10 == VK_F10 &&
              vk::f11 == VK_F11);
static_assert(vk::f13 == VK_F13 && vk::f14 == VK_F14 && vk::f15 == VK_F15 && vk::f16 == VK_F16);
static_assert(vk::f17 == VK_F17 && vk::f18 == VK_F18 && vk::f19 == VK_F19 && vk::f20 == VK_F20);
static_assert(vk::f21 == VK_F21 && vk::f22 == VK_F22 && vk::f23 == VK_F23);
static_assert(vk::oem_1 == VK_OEM_1 && vk::oem_plus == VK_OEM_PLUS && vk::oem_comma == VK_OEM_COMMA);
static_assert(vk::oem_minus == VK_OEM_MINUS && vk::oem_period == VK_OEM_PERIOD && vk::oem_2 == VK_OEM_2);
static_assert(vk::oem_3 == VK_OEM_3 && vk::oem_4 == VK_OEM_4 && vk::oem_5 == VK_OEM_5);
static_assert(vk::oem_6 == VK_OEM_6 && vk::oem_7 == VK_OEM_7);

// The first half of a character typed beyond U+FFFF, which the console
// reports as two key records; the main thread alone reads input.
char16_t held_high_surrogate = 0;

// The code point a Unicode key record completes: 0 for the first half of a
// surrogate pair (held for the next record) and for a half without its
// other.
char32_t typed_code_point(char16_t unit)
{
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        held_high_surrogate = unit;
        return 0;
    }
    char16_t high = held_high_surrogate;
    held_high_surrogate = 0;
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return high != 0 ? 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00) : 0;
    return unit;
}

void copy_record(const INPUT_RECORD& from, t_input_record& to, bool as_unicode)
{
    to = t_input_record{};
    to.event_type = from.EventType;
    if (from.EventType != KEY_EVENT)
        return;
    const KEY_EVENT_RECORD& key = from.Event.KeyEvent;
    to.key_down = key.bKeyDown != 0;
    to.repeat_count = key.wRepeatCount;
    to.virtual_key = key.wVirtualKeyCode;
    to.control_state = key.dwControlKeyState;
    if (!as_unicode) {
        to.character = static_cast<uint8_t>(key.uChar.AsciiChar);
        return;
    }
    // Releases carry the character too; only presses complete a pair.
    char16_t unit = static_cast<char16_t>(key.uChar.UnicodeChar);
    to.unicode = to.key_down ? typed_code_point(unit) : unit;
    to.character = to.unicode == 0 ? 0 : to.unicode <= 0xFF ? static_cast<uint8_t>(to.unicode) : '?';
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

bool read_input_records(t_handle input, t_input_record* records, uint32_t capacity, uint32_t& read,
                        bool as_unicode)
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
    BOOL done = as_unicode ? ReadConsoleInputW(as_handle(input), system_records, capacity, &got)
                           : ReadConsoleInputA(as_handle(input), system_records, capacity, &got);
    if (!done)
        return false;
    for (DWORD i = 0; i < got && i < capacity; ++i)
        copy_record(system_records[i], records[i], as_unicode);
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

namespace {

// Reading the clipboard on Windows takes no time worth the name: it is read
// when asked for, and the result waits for the take.
bool clipboard_read_started = false;
t_clipboard_read clipboard_result = t_clipboard_read::none;
std::string clipboard_text;

// The Unicode text, which the system also makes from 8-bit text put there,
// as UTF-8 like the user's terminal gives a paste on other systems.
t_clipboard_read read_clipboard_now(std::string& text)
{
    text.clear();
    if (!OpenClipboard(nullptr))
        return t_clipboard_read::none;
    t_clipboard_read result = t_clipboard_read::none;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* locked = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Bounded by the memory block too, in case it holds no NUL.
            int units = static_cast<int>(wcsnlen(locked, GlobalSize(data) / sizeof(wchar_t)));
            int size = WideCharToMultiByte(CP_UTF8, 0, locked, units, nullptr, 0, nullptr, nullptr);
            text.assign(static_cast<std::size_t>(size), '\0');
            if (size > 0)
                WideCharToMultiByte(CP_UTF8, 0, locked, units, text.data(), size, nullptr, nullptr);
            result = text.empty() ? t_clipboard_read::none : t_clipboard_read::whole;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    if (text.size() > max_clipboard_text) {
        // Whole characters only: back to the start of the one the bound splits.
        std::size_t end = max_clipboard_text;
        while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
        result = t_clipboard_read::cut;
    }
    return result;
}

} // namespace

bool start_clipboard_read(t_handle input)
{
    (void)input;
    if (clipboard_read_started)
        return false;
    clipboard_result = read_clipboard_now(clipboard_text);
    clipboard_read_started = true;
    return true;
}

t_clipboard_read take_clipboard_text(t_handle input, std::string& text)
{
    (void)input;
    if (!clipboard_read_started)
        return t_clipboard_read::none;
    clipboard_read_started = false;
    text = std::move(clipboard_text);
    clipboard_text.clear();
    return clipboard_result;
}

void wait_for_key()
{
    _getch();
}

} // namespace platform
