// The input side of the Windows layer on Wine's console: input records as
// the keyboard path sees them, the control handler, the clipboard's text.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "tests/win32/console_support.h"

namespace {

class ConsoleInput : public ::testing::Test
{
protected:
    platform::t_handle input = platform::invalid_handle;

    void SetUp() override
    {
        VORLIX_REQUIRE_CONSOLE();
        HANDLE handle = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        input = platform::win32::from_handle(handle);
        FlushConsoleInputBuffer(handle);
    }

    void TearDown() override
    {
        if (input != platform::invalid_handle)
            CloseHandle(platform::win32::as_handle(input));
    }

    void inject(const INPUT_RECORD* records, DWORD count)
    {
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputA(platform::win32::as_handle(input), records, count, &written));
        ASSERT_EQ(written, count);
    }
};

INPUT_RECORD key(bool down, WORD repeat, WORD virtual_key, char character, DWORD control)
{
    INPUT_RECORD record;
    std::memset(&record, 0, sizeof record);
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = repeat;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.AsciiChar = character;
    record.Event.KeyEvent.dwControlKeyState = control;
    return record;
}

TEST_F(ConsoleInput, RecordsKeepTheFieldsTheKeyboardPathUses)
{
    INPUT_RECORD mouse;
    std::memset(&mouse, 0, sizeof mouse);
    mouse.EventType = MOUSE_EVENT;
    mouse.Event.MouseEvent.dwButtonState = 1;
    const INPUT_RECORD records[] = {
        key(true, 1, 'A', 'a', 0),
        key(false, 1, 'A', 'a', 0),
        key(true, 3, VK_UP, 0, SHIFT_PRESSED | LEFT_CTRL_PRESSED),
        mouse,
        key(true, 1, VK_INSERT, 0, SHIFT_PRESSED),
        key(true, 1, VK_OEM_7, static_cast<char>(0xE9), 0), // a character above 0x7F
    };
    inject(records, 6);

    // Wine's console now and then adds Shift and Ctrl presses of its own, so
    // only the records written here, which come first, are checked.
    uint32_t count = 0;
    ASSERT_TRUE(platform::get_input_event_count(input, count));
    EXPECT_GE(count, 6u);
    platform::t_input_record read[6];
    uint32_t got = 0;
    ASSERT_TRUE(platform::read_input_records(input, read, 6, got));
    ASSERT_EQ(got, 6u);

    EXPECT_EQ(read[0].event_type, platform::key_event_type);
    EXPECT_TRUE(read[0].key_down);
    EXPECT_EQ(read[0].repeat_count, 1);
    EXPECT_EQ(read[0].virtual_key, 'A');
    EXPECT_EQ(read[0].character, 'a');
    EXPECT_FALSE(read[1].key_down);
    EXPECT_EQ(read[2].virtual_key, platform::vk::up);
    EXPECT_EQ(read[2].repeat_count, 3);
    EXPECT_EQ(read[2].character, 0);
    EXPECT_NE(read[2].control_state & platform::shift_pressed, 0u);
    EXPECT_NE(read[3].event_type, platform::key_event_type);
    EXPECT_FALSE(read[3].key_down);
    EXPECT_EQ(read[4].virtual_key, platform::vk::insert);
    EXPECT_EQ(read[4].control_state, static_cast<uint32_t>(SHIFT_PRESSED));
    EXPECT_EQ(read[5].character, 0xE9);
}

TEST_F(ConsoleInput, ReadsNoMoreThanAskedAndLeavesTheRest)
{
    INPUT_RECORD records[200];
    for (INPUT_RECORD& record : records)
        record = key(true, 1, 'B', 'b', 0);
    inject(records, 200);
    platform::t_input_record read[128];
    uint32_t got = 0;
    ASSERT_TRUE(platform::read_input_records(input, read, 128, got));
    EXPECT_EQ(got, 128u);
    uint32_t count = 0;
    ASSERT_TRUE(platform::get_input_event_count(input, count));
    EXPECT_GE(count, 72u); // and any presses of Wine's own (see above)
    ASSERT_TRUE(platform::read_input_records(input, read, 72, got));
    ASSERT_EQ(got, 72u);
    for (uint32_t i = 0; i < got; ++i)
        EXPECT_EQ(read[i].virtual_key, 'B');
}

TEST_F(ConsoleInput, PendingInputSignalsTheInputHandle)
{
    platform::t_handle idle = platform::create_event(false, false);
    const INPUT_RECORD record = key(true, 1, 'C', 'c', 0);
    inject(&record, 1);
    const platform::t_handle handles[] = {idle, input};
    EXPECT_EQ(platform::wait_any(handles, 2), 1);
    platform::close_event(idle);
}

std::atomic<int> handler_calls{0};
std::atomic<uint32_t> last_control_type{99};
HANDLE handler_done = nullptr;

bool record_control(uint32_t control_type)
{
    last_control_type = control_type;
    ++handler_calls;
    SetEvent(handler_done);
    return true;
}

bool other_handler(uint32_t)
{
    return false;
}

TEST_F(ConsoleInput, ControlHandlerGetsCtrlC)
{
    handler_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(platform::add_ctrl_handler(record_control));
    // One handler at a time.
    EXPECT_FALSE(platform::add_ctrl_handler(other_handler));
    EXPECT_FALSE(platform::remove_ctrl_handler(other_handler));

    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    // The system calls handlers on a thread of its own; the bound only keeps
    // a broken handler from hanging the run.
    ASSERT_EQ(WaitForSingleObject(handler_done, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(last_control_type.load(), platform::ctrl_c_event);
    EXPECT_EQ(handler_calls.load(), 1);

    EXPECT_TRUE(platform::remove_ctrl_handler(record_control));
    EXPECT_FALSE(platform::remove_ctrl_handler(record_control));
    CloseHandle(handler_done);
}

// Puts bytes (NUL included where given) on the clipboard as CF_TEXT.
bool set_clipboard(const char* bytes, std::size_t size)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    bool done = true;
    if (bytes) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
        char* locked = memory ? static_cast<char*>(GlobalLock(memory)) : nullptr;
        if (locked) {
            std::memcpy(locked, bytes, size);
            GlobalUnlock(memory);
            done = SetClipboardData(CF_TEXT, memory) != nullptr;
        } else {
            done = false;
        }
    }
    CloseClipboard();
    return done;
}

// Reads the clipboard as the console does: a read started, its result taken.
platform::t_clipboard_read read_clipboard(std::string& text)
{
    platform::t_handle input = platform::std_input_handle();
    EXPECT_TRUE(platform::start_clipboard_read(input));
    return platform::take_clipboard_text(input, text);
}

TEST(Win32Clipboard, TextUpToTheFirstNul)
{
    ASSERT_TRUE(set_clipboard("ab\r\ncd", 7));
    std::string text;
    ASSERT_EQ(read_clipboard(text), platform::t_clipboard_read::whole);
    EXPECT_EQ(text, "ab\r\ncd");

    ASSERT_TRUE(set_clipboard("one\0two", 8));
    ASSERT_EQ(read_clipboard(text), platform::t_clipboard_read::whole);
    EXPECT_EQ(text, "one");

    ASSERT_TRUE(set_clipboard(nullptr, 0));
    EXPECT_EQ(read_clipboard(text), platform::t_clipboard_read::none);
}

// Puts UTF-16 text on the clipboard as CF_UNICODETEXT.
bool set_unicode_clipboard(const std::wstring& text)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    std::size_t size = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    void* locked = memory ? GlobalLock(memory) : nullptr;
    bool done = false;
    if (locked) {
        std::memcpy(locked, text.c_str(), size);
        GlobalUnlock(memory);
        done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    CloseClipboard();
    return done;
}

// Past the bound the text is cut before the character the bound splits.
TEST(Win32Clipboard, TextPastTheBoundIsCut)
{
    // U+00E9 and a line feed are three bytes in UTF-8: the bound falls inside
    // a character.
    static_assert(platform::max_clipboard_text % 3 == 1, "the bound splits a character");
    std::wstring wide;
    for (std::size_t n = 0; n < platform::max_clipboard_text / 3 + 10; ++n)
        wide += L"\u00e9\n";
    ASSERT_TRUE(set_unicode_clipboard(wide));
    std::string text;
    ASSERT_EQ(read_clipboard(text), platform::t_clipboard_read::cut);
    ASSERT_EQ(text.size(), platform::max_clipboard_text - 1);
    EXPECT_EQ(text.substr(text.size() - 3), "\xc3\xa9\n");
}

} // namespace
