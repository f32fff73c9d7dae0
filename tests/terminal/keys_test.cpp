// Key translation: the table's rows in both cursor-key modes, the fallback
// to the reported character, repeat counts and the outgoing queue.
#include "tests/support/terminal_table.h"

namespace {

namespace vk = platform::vk;

// normal never touches the cursor-key mode, application sets it with "\x1b[?1h", and
// back_to_normal sets it and then resets it with "\x1b[?1l", to check that leaving the mode brings
// back the normal sequences.
enum t_mode { normal, application, back_to_normal };

// Builds a fresh console and terminal on each call, so the returned queue holds only this press:
// the key translated count times, or nothing.
std::string press(t_mode mode, uint16_t key_code, uint8_t character, unsigned count = 1)
{
    t_recording_console console;
    t_terminal terminal(&console);
    if (mode != normal)
        feed(terminal, "\x1b[?1h");
    if (mode == back_to_normal)
        feed(terminal, "\x1b[?1l");
    terminal.translate_key(key_code, character, count);
    return std::string(terminal.output_queue.begin(), terminal.output_queue.end());
}

} // namespace

// Only the four arrow keys change with the mode, from CSI form "\x1b[A" to SS3 form "\x1bOA";
// every other key of the table sends the same bytes in both modes. A table key ignores the
// reported character: backspace sends DEL with 0x08 reported, and cancel sends 0x03 with 0
// reported.
TEST(TerminalKeys, Table)
{
    struct t_row
    {
        uint16_t key_code;
        uint8_t character;
        t_mode mode;
        std::string expected;
    };
    // The function-key numbers skip values: F5 is 15 but F6 is 17, F10 is 21 but F11 is 23, F14 is
    // 26 but F15 is 28, and F16 is 29 but F17 is 31. The rows cover all 37 table codes, while F21,
    // letters, shift, caps lock and oem_3 fall back to the reported character, or send nothing
    // when it is 0.
    const t_row rows[] = {
        {vk::escape, 0x1B, normal, "\x1b"},
        {vk::escape, 0x1B, application, "\x1b"},
        {vk::cancel, 0x03, normal, "\x03"},
        {vk::cancel, 0, application, "\x03"},
        {vk::final, 0, normal, "\x11"},
        {vk::final, 0, application, "\x11"},
        // Backspace sends DEL whatever the console reports.
        {vk::back, 0x08, normal, "\x7f"},
        {vk::back, 0x08, application, "\x7f"},
        {vk::tab, '\t', normal, "\t"},
        {vk::tab, '\t', application, "\t"},
        {vk::up, 0, normal, "\x1b[A"},
        {vk::up, 0, application, "\x1bOA"},
        {vk::down, 0, normal, "\x1b[B"},
        {vk::down, 0, application, "\x1bOB"},
        {vk::right, 0, normal, "\x1b[C"},
        {vk::right, 0, application, "\x1bOC"},
        {vk::left, 0, normal, "\x1b[D"},
        {vk::left, 0, application, "\x1bOD"},
        {vk::up, 0, back_to_normal, "\x1b[A"},
        {vk::left, 0, back_to_normal, "\x1b[D"},
        {vk::home, 0, normal, "\x1b[1~"},
        {vk::home, 0, application, "\x1b[1~"},
        {vk::insert, 0, normal, "\x1b[2~"},
        {vk::insert, 0, application, "\x1b[2~"},
        {vk::del, 0, normal, "\x1b[3~"},
        {vk::del, 0, application, "\x1b[3~"},
        {vk::end, 0, normal, "\x1b[4~"},
        {vk::end, 0, application, "\x1b[4~"},
        {vk::prior, 0, normal, "\x1b[5~"},
        {vk::prior, 0, application, "\x1b[5~"},
        {vk::next, 0, normal, "\x1b[6~"},
        {vk::next, 0, application, "\x1b[6~"},
        // Enter: CR alone.
        {vk::enter, '\r', normal, "\r"},
        {vk::enter, '\r', application, "\r"},
        {vk::space, ' ', normal, " "},
        {vk::space, 0, application, " "},
        {vk::f1, 0, normal, "\x1b[11~"},
        {vk::f1, 0, application, "\x1b[11~"},
        {vk::f2, 0, normal, "\x1b[12~"},
        {vk::f3, 0, normal, "\x1b[13~"},
        {vk::f4, 0, normal, "\x1b[14~"},
        {vk::f5, 0, normal, "\x1b[15~"},
        {vk::f6, 0, normal, "\x1b[17~"},
        {vk::f7, 0, normal, "\x1b[18~"},
        {vk::f8, 0, normal, "\x1b[19~"},
        {vk::f9, 0, normal, "\x1b[20~"},
        {vk::f10, 0, normal, "\x1b[21~"},
        {vk::f11, 0, normal, "\x1b[23~"},
        {vk::f12, 0, normal, "\x1b[24~"},
        {vk::f13, 0, normal, "\x1b[25~"},
        {vk::f14, 0, normal, "\x1b[26~"},
        {vk::f15, 0, normal, "\x1b[28~"},
        {vk::f16, 0, normal, "\x1b[29~"},
        {vk::f17, 0, normal, "\x1b[31~"},
        {vk::f18, 0, normal, "\x1b[32~"},
        {vk::f19, 0, normal, "\x1b[33~"},
        {vk::f20, 0, normal, "\x1b[34~"},
        {vk::f20, 0, application, "\x1b[34~"},
        {vk::f11, 0, application, "\x1b[23~"},
        {vk::f16, 0, application, "\x1b[29~"},
        // Outside the table: the reported character, or nothing.
        {vk::f21, 0, normal, ""},
        {vk::f21, 'x', normal, "x"},
        {'A', 'a', normal, "a"},
        {'A', 'A', application, "A"},
        {'C', 0x03, normal, "\x03"},
        {vk::shift, 0, normal, ""},
        {vk::capital, 0, normal, ""},
        {vk::oem_3, 0xE9, normal, "\xe9"},
    };
    for (const t_row& row : rows)
        EXPECT_EQ(press(row.mode, row.key_code, row.character), row.expected)
            << "key 0x" << std::hex << row.key_code << " mode " << row.mode;
}

// Switching mode must swap only the sequences: the same 37 codes, in the same iteration order,
// after loading application keys and after reloading normal ones. Every sequence is 1 to 5 bytes
// and holds no NUL byte.
TEST(TerminalKeys, BothFillingsHoldTheSame37Codes)
{
    t_recording_console console;
    t_terminal terminal(&console);
    // Reads key_map when called, so each call sees whichever filling is loaded at that moment.
    auto codes = [&] {
        std::vector<uint16_t> list;
        for (const auto& entry : terminal.key_map) {
            list.push_back(entry.first);
            EXPECT_GE(entry.second.size(), 1u);
            EXPECT_LE(entry.second.size(), 5u);
            EXPECT_EQ(entry.second.find('\0'), std::string::npos);
        }
        return list;
    };
    std::vector<uint16_t> normal_codes = codes();
    EXPECT_EQ(normal_codes.size(), 37u);
    terminal.load_application_keys();
    EXPECT_EQ(codes(), normal_codes);
    terminal.load_normal_keys();
    EXPECT_EQ(codes(), normal_codes);
}

// The count repeats the whole sequence, so up with 3 gives "\x1b[A" three times, and a count of 0
// sends nothing for table keys and plain characters alike.
TEST(TerminalKeys, RepeatCount)
{
    EXPECT_EQ(press(normal, vk::up, 0, 3), "\x1b[A\x1b[A\x1b[A");
    EXPECT_EQ(press(normal, 'A', 'a', 2), "aa");
    EXPECT_EQ(press(normal, vk::up, 0, 0), "");
    EXPECT_EQ(press(normal, 'A', 'a', 0), "");
}
