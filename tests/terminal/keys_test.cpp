// Key translation: the table's rows in both cursor-key modes, the fallback
// to the reported character, repeat counts and the outgoing queue.
#include "tests/support/terminal_table.h"

namespace {

enum t_mode { normal, application, back_to_normal };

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

TEST(TerminalKeys, Table)
{
    struct t_row
    {
        uint16_t key_code;
        uint8_t character;
        t_mode mode;
        std::string expected;
    };
    const t_row rows[] = {
        {0x1B, 0x1B, normal, "\x1b"},
        {0x1B, 0x1B, application, "\x1b"},
        {0x03, 0x03, normal, "\x03"},
        {0x03, 0, application, "\x03"},
        {0x18, 0, normal, "\x11"},
        {0x18, 0, application, "\x11"},
        // Backspace sends DEL whatever the console reports.
        {0x08, 0x08, normal, "\x7f"},
        {0x08, 0x08, application, "\x7f"},
        {0x09, '\t', normal, "\t"},
        {0x09, '\t', application, "\t"},
        {0x26, 0, normal, "\x1b[A"},
        {0x26, 0, application, "\x1bOA"},
        {0x28, 0, normal, "\x1b[B"},
        {0x28, 0, application, "\x1bOB"},
        {0x27, 0, normal, "\x1b[C"},
        {0x27, 0, application, "\x1bOC"},
        {0x25, 0, normal, "\x1b[D"},
        {0x25, 0, application, "\x1bOD"},
        {0x26, 0, back_to_normal, "\x1b[A"},
        {0x25, 0, back_to_normal, "\x1b[D"},
        {0x24, 0, normal, "\x1b[1~"},
        {0x24, 0, application, "\x1b[1~"},
        {0x2D, 0, normal, "\x1b[2~"},
        {0x2D, 0, application, "\x1b[2~"},
        {0x2E, 0, normal, "\x1b[3~"},
        {0x2E, 0, application, "\x1b[3~"},
        {0x23, 0, normal, "\x1b[4~"},
        {0x23, 0, application, "\x1b[4~"},
        {0x21, 0, normal, "\x1b[5~"},
        {0x21, 0, application, "\x1b[5~"},
        {0x22, 0, normal, "\x1b[6~"},
        {0x22, 0, application, "\x1b[6~"},
        // Enter: CR alone.
        {0x0D, '\r', normal, "\r"},
        {0x0D, '\r', application, "\r"},
        {0x20, ' ', normal, " "},
        {0x20, 0, application, " "},
        {0x70, 0, normal, "\x1b[11~"},
        {0x70, 0, application, "\x1b[11~"},
        {0x71, 0, normal, "\x1b[12~"},
        {0x72, 0, normal, "\x1b[13~"},
        {0x73, 0, normal, "\x1b[14~"},
        {0x74, 0, normal, "\x1b[15~"},
        {0x75, 0, normal, "\x1b[17~"},
        {0x76, 0, normal, "\x1b[18~"},
        {0x77, 0, normal, "\x1b[19~"},
        {0x78, 0, normal, "\x1b[20~"},
        {0x79, 0, normal, "\x1b[21~"},
        {0x7A, 0, normal, "\x1b[23~"},
        {0x7B, 0, normal, "\x1b[24~"},
        {0x7C, 0, normal, "\x1b[25~"},
        {0x7D, 0, normal, "\x1b[26~"},
        {0x7E, 0, normal, "\x1b[28~"},
        {0x7F, 0, normal, "\x1b[29~"},
        {0x80, 0, normal, "\x1b[31~"},
        {0x81, 0, normal, "\x1b[32~"},
        {0x82, 0, normal, "\x1b[33~"},
        {0x83, 0, normal, "\x1b[34~"},
        {0x83, 0, application, "\x1b[34~"},
        {0x7A, 0, application, "\x1b[23~"},
        {0x7F, 0, application, "\x1b[29~"},
        // Outside the table: the reported character, or nothing.
        {0x84, 0, normal, ""},
        {0x84, 'x', normal, "x"},
        {0x41, 'a', normal, "a"},
        {0x41, 'A', application, "A"},
        {0x43, 0x03, normal, "\x03"},
        {0x10, 0, normal, ""},
        {0x14, 0, normal, ""},
        {0xC0, 0xE9, normal, "\xe9"},
    };
    for (const t_row& row : rows)
        EXPECT_EQ(press(row.mode, row.key_code, row.character), row.expected)
            << "key 0x" << std::hex << row.key_code << " mode " << row.mode;
}

TEST(TerminalKeys, BothFillingsHoldTheSame37Codes)
{
    t_recording_console console;
    t_terminal terminal(&console);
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

TEST(TerminalKeys, RepeatCount)
{
    EXPECT_EQ(press(normal, 0x26, 0, 3), "\x1b[A\x1b[A\x1b[A");
    EXPECT_EQ(press(normal, 0x41, 'a', 2), "aa");
    EXPECT_EQ(press(normal, 0x26, 0, 0), "");
    EXPECT_EQ(press(normal, 0x41, 'a', 0), "");
}
