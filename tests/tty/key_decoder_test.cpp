// The key decoder: terminal key bytes in, console key records out, whole and
// split at every byte boundary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/tty/key_decoder.h"

using namespace platform::posix;
namespace vk = platform::vk;

namespace {

// S, C and A are control-state bits, and keys_of compares each record's control_state with them
// exactly. A row that expects only S fails if the decoder also reports C or A.
constexpr uint32_t S = platform::shift_pressed;
constexpr uint32_t C = platform::left_ctrl_pressed;
constexpr uint32_t A = platform::left_alt_pressed;

// One decoded key press, cut down to the three fields the tables check. state defaults to 0, so an
// unmodified key is written with two fields, as in {'A', 'a'}. The defaulted == compares all three
// fields.
struct t_key
{
    uint16_t key;
    uint8_t character;
    uint32_t state = 0;
    friend bool operator==(const t_key&, const t_key&) = default;
};

// Prints each field in hex so that EXPECT_EQ on vectors of t_key gives a readable failure message.
// Without this, gtest prints the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const t_key& k)
{
    char text[64];
    std::snprintf(text, sizeof text, "{vk %#x, ch %#x, state %#x}", k.key, k.character, k.state);
    return out << text;
}

// Turns decoder.records into t_keys in order and checks that each record is a key-down event with
// a repeat count of 1. A paste record or a key-up record fails these expectations; it is not
// skipped.
std::vector<t_key> keys_of(t_key_decoder& decoder)
{
    std::vector<t_key> keys;
    for (const platform::t_input_record& r : decoder.records) {
        EXPECT_EQ(r.event_type, platform::key_event_type);
        EXPECT_TRUE(r.key_down);
        EXPECT_EQ(r.repeat_count, 1);
        keys.push_back({r.virtual_key, r.character, r.control_state});
    }
    return keys;
}

// One table case: the bytes as read from the terminal and the keys they must decode to, in order.
// An empty keys vector means the input gives no records at all.
struct t_row
{
    std::string input;
    std::vector<t_key> keys;
};

// The two table tests below feed every input whole and also split at each interior byte. So each
// row must decode the same however a read cuts it, and one new row covers both tests.
const std::vector<t_row> rows = {
    // Letters and digits by their key; Shift for capitals.
    {"a", {{'A', 'a'}}},
    {"Z", {{'Z', 'Z', S}}},
    {"7", {{'7', '7'}}},
    {" ", {{vk::space, ' '}}},
    {"!~", {{'1', '!', S}, {vk::oem_3, '~', S}}},
    {"/", {{vk::oem_2, '/'}}},
    // Control characters: the letter's key with the control character.
    {"\x01", {{'A', 0x01, C}}},
    {"\x03", {{'C', 0x03, C}}},
    {"\x18", {{'X', 0x18, C}}},
    {"\x0a", {{'J', 0x0A, C}}},
    {std::string("\0", 1), {{vk::space, 0, C}}},
    {"\x1c\x1d\x1e\x1f",
     {{vk::oem_5, 0x1C, C}, {vk::oem_6, 0x1D, C}, {'6', 0x1E, C | S}, {vk::oem_minus, 0x1F, C | S}}},
    // Enter, Tab, Backspace (DEL), Escape; BS is Ctrl+H, however it came.
    {"\r", {{vk::enter, 0x0D}}},
    {"\t", {{vk::tab, 0x09}}},
    {"\x7f", {{vk::back, 0x08}}},
    {"\x08", {{'H', 0x08, C}}},
    {"\x1b\x08", {{'H', 0x08, C | A}}},
    {"\x1b[27;5;104~\x1b[104;5u", {{'H', 0x08, C}, {'H', 0x08, C}}},
    {"\x1b", {{vk::escape, 0x1B}}},
    {"\x1b\x1b", {{vk::escape, 0x1B}, {vk::escape, 0x1B}}},
    // Arrows in both forms.
    {"\x1b[A\x1b[B\x1b[C\x1b[D", {{vk::up, 0}, {vk::down, 0}, {vk::right, 0}, {vk::left, 0}}},
    {"\x1bOA\x1bOB\x1bOC\x1bOD", {{vk::up, 0}, {vk::down, 0}, {vk::right, 0}, {vk::left, 0}}},
    // Shift (and others) from xterm's modifier parameter.
    {"\x1b[1;2A", {{vk::up, 0, S}}},
    {"\x1b[1;5D", {{vk::left, 0, C}}},
    {"\x1b[1;3C", {{vk::right, 0, A}}},
    {"\x1b[1;6B", {{vk::down, 0, S | C}}},
    {"\x1b[2;2~", {{vk::insert, 0, S}}},
    {"\x1b[Z", {{vk::tab, 0x09, S}}},
    // Home and End: xterm, SS3, VT220, rxvt.
    {"\x1b[H\x1b[F", {{vk::home, 0}, {vk::end, 0}}},
    {"\x1bOH\x1bOF", {{vk::home, 0}, {vk::end, 0}}},
    {"\x1b[1~\x1b[4~", {{vk::home, 0}, {vk::end, 0}}},
    {"\x1b[7~\x1b[8~", {{vk::home, 0}, {vk::end, 0}}},
    {"\x1b[1;2H", {{vk::home, 0, S}}},
    // Insert, Delete, PageUp, PageDown.
    {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {{vk::insert, 0}, {vk::del, 0}, {vk::prior, 0}, {vk::next, 0}}},
    {"\x1b[3;2~", {{vk::del, 0, S}}},
    // rxvt's modified editing keys and arrows.
    {"\x1b[2$", {{vk::insert, 0, S}}},
    {"\x1b[3^", {{vk::del, 0, C}}},
    {"\x1b[5@", {{vk::prior, 0, C | S}}},
    {"\x1b[a\x1bOd", {{vk::up, 0, S}, {vk::left, 0, C}}},
    // F1-F4: SS3 (xterm, tmux), CSI with modifiers, the Linux console, VT220.
    {"\x1bOP\x1bOQ\x1bOR\x1bOS", {{vk::f1, 0}, {vk::f2, 0}, {vk::f3, 0}, {vk::f4, 0}}},
    {"\x1b[1;2P\x1b[1;5S", {{vk::f1, 0, S}, {vk::f4, 0, C}}},
    {"\x1bO2P", {{vk::f1, 0, S}}},
    {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {{vk::f1, 0}, {vk::f2, 0}, {vk::f3, 0}, {vk::f4, 0}, {vk::f5, 0}}},
    {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {{vk::f1, 0}, {vk::f2, 0}, {vk::f3, 0}, {vk::f4, 0}}},
    // F5-F20 (F13-F20 as xterm and rxvt number them).
    {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {{vk::f5, 0}, {vk::f6, 0}, {vk::f7, 0}, {vk::f8, 0}, {vk::f9, 0}, {vk::f10, 0}}},
    {"\x1b[23~\x1b[24~\x1b[25~\x1b[26~\x1b[28~\x1b[29~",
     {{vk::f11, 0}, {vk::f12, 0}, {vk::f13, 0}, {vk::f14, 0}, {vk::f15, 0}, {vk::f16, 0}}},
    {"\x1b[31~\x1b[32~\x1b[33~\x1b[34~", {{vk::f17, 0}, {vk::f18, 0}, {vk::f19, 0}, {vk::f20, 0}}},
    {"\x1b[15;2~\x1b[24;5~", {{vk::f5, 0, S}, {vk::f12, 0, C}}},
    // Keypad in application mode.
    {"\x1bOM\x1bOp\x1bOy\x1bOk",
     {{vk::enter, 0x0D}, {vk::numpad0, '0'}, {vk::numpad0 + 9, '9'}, {vk::add, '+'}}},
    // Alt: ESC before a character; the character alone is reported.
    {"\x1bx", {{'X', 'x', A}}},
    {"\x1b\x7f", {{vk::back, 0x08, A}}},
    {"\x1b\xc3\xa9", {{vk::none, 0xE9, A}}},
    // UTF-8 to one Latin-1 byte, others '?'.
    {"\xc3\xa9", {{vk::none, 0xE9}}},
    {"\xc2\xa0", {{vk::none, 0xA0}}},
    {"\xe2\x82\xac", {{vk::oem_2, '?', S}}},
    {"\xf0\x9f\x98\x80", {{vk::oem_2, '?', S}}},
    {"\xc2\x85", {{vk::oem_2, '?', S}}},
    // Bytes that are no UTF-8: a Latin-1 terminal's letters, C1 as '?'.
    {"\xe9t", {{vk::none, 0xE9}, {'T', 't'}}},
    {"\x85", {{vk::oem_2, '?', S}}},
    {"\xe0\x80\x80", {{vk::oem_2, '?', S}}},
    // modifyOtherKeys and CSI u.
    {"\x1b[27;5;99~", {{'C', 0x03, C}}},
    {"\x1b[97;3u", {{'A', 'a', A}}},
    // Reports, unknown keys and broken sequences leave nothing behind.
    {"\x1b[?1;2c\x1b[I\x1b[O", {}},
    {"\x1b[99~", {}},
    {"\x1b[1\x03", {{'C', 0x03, C}}},
};

// An over-long sequence is dropped at the bound; what follows it is typed.
TEST(KeyDecoder, OverlongSequenceIsDropped)
{
    t_key_decoder decoder;
    decoder.feed("\x1b[" + std::string(40, '1') + "~x");
    decoder.finish();
    // ESC, '[' and forty '1's make 42 bytes. The first max_sequence of them are dropped, and the
    // remaining 42 - max_sequence bytes are typed as '1' keys. The '~' after them is then a plain
    // Shift+` key, because no sequence is open any more.
    std::vector<t_key> expected(42 - t_key_decoder::max_sequence, t_key{'1', '1'});
    expected.push_back({vk::oem_3, '~', S});
    expected.push_back({'X', 'x'});
    EXPECT_EQ(keys_of(decoder), expected);
}

TEST(KeyDecoder, TableWhole)
{
    for (const t_row& row : rows) {
        t_key_decoder decoder;
        // Each row gets a fresh decoder. finish flushes whatever is still held at the end, such as
        // a lone ESC, a partial sequence or a possible UTF-8 lead byte.
        decoder.feed(row.input);
        decoder.finish();
        EXPECT_EQ(keys_of(decoder), row.keys) << "input: " << testing::PrintToString(row.input);
    }
}

TEST(KeyDecoder, TableSplitAtEveryByte)
{
    for (const t_row& row : rows) {
        // cut runs from 1 to size - 1, so both pieces are non-empty. Single-byte rows are skipped
        // here and are covered only by TableWhole.
        for (std::size_t cut = 1; cut < row.input.size(); ++cut) {
            t_key_decoder decoder;
            decoder.feed(row.input.substr(0, cut));
            // Both pieces go to the same decoder, so any state carried from the first read must
            // resume exactly. That state can be a held ESC, an open CSI or part of a UTF-8
            // sequence.
            decoder.feed(row.input.substr(cut));
            decoder.finish();
            EXPECT_EQ(keys_of(decoder), row.keys)
                << "input: " << testing::PrintToString(row.input) << " cut at " << cut;
        }
    }
}

TEST(KeyDecoder, CursorReportIsNoKey)
{
    t_key_decoder decoder;
    // ESC[12;40R is taken as a cursor report and removed from the key stream. ESC[1;2R, as the
    // expected keys show, decodes as Shift+F3, and the report fields still hold 12 and 40.
    decoder.feed("a\x1b[12;40Rb\x1b[1;2R");
    decoder.finish();
    EXPECT_TRUE(decoder.has_cursor_report);
    EXPECT_EQ(decoder.report_row, 12);
    EXPECT_EQ(decoder.report_column, 40);
    EXPECT_EQ(keys_of(decoder), (std::vector<t_key>{{'A', 'a'}, {'B', 'b'}, {vk::f3, 0, S}}));
}

TEST(KeyDecoder, LoneEscapeAtTheEndOfARead)
{
    t_key_decoder decoder;
    decoder.feed("a\x1b");
    // An ESC at the end of a read is held, because it might start a sequence. holds_lone_escape
    // tells the caller so. finish then turns it into Escape, and nothing stays held afterwards.
    EXPECT_TRUE(decoder.holds_lone_escape());
    decoder.finish();
    EXPECT_EQ(keys_of(decoder), (std::vector<t_key>{{'A', 'a'}, {vk::escape, 0x1B}}));
    EXPECT_FALSE(decoder.holds_partial());
}

TEST(KeyDecoder, IncompleteSequenceWaitsThenStandsAsTyped)
{
    t_key_decoder decoder;
    decoder.feed("\x1b[1;");
    // ESC[1; is held with no records yet, and it counts as a partial sequence, not a lone escape.
    EXPECT_TRUE(decoder.holds_partial());
    EXPECT_FALSE(decoder.holds_lone_escape());
    EXPECT_TRUE(decoder.records.empty());
    // finish gives up on the open sequence: ESC with '[' becomes Alt+[, and the bytes after it are
    // typed plainly.
    decoder.finish();
    // Alt+[ and the characters that followed.
    EXPECT_EQ(keys_of(decoder), (std::vector<t_key>{{vk::oem_4, '[', A}, {'1', '1'}, {vk::oem_1, ';'}}));
}

TEST(KeyDecoder, LatinOneLetterAtTheEndOfARead)
{
    t_key_decoder decoder;
    // 0xE9 could lead a UTF-8 sequence, so it is held until more bytes arrive. finish then reads
    // it as Latin-1 é.
    decoder.feed("\xe9");
    EXPECT_TRUE(decoder.holds_partial());
    decoder.finish();
    EXPECT_EQ(keys_of(decoder), (std::vector<t_key>{{vk::none, 0xE9}}));
}

// Pairs each paste record, in order, with the next entry of decoder.pastes. at() throws if there
// are fewer texts than records, and the final check fails if there are more.
std::vector<std::string> pastes_of(t_key_decoder& decoder)
{
    std::vector<std::string> texts;
    std::size_t next = 0;
    for (const platform::t_input_record& r : decoder.records)
        if (r.event_type == platform::paste_event_type)
            texts.push_back(decoder.pastes.at(next++));
    EXPECT_EQ(next, decoder.pastes.size());
    return texts;
}

TEST(KeyDecoder, BracketedPasteKeepsItsBytes)
{
    // The pasted text holds CR LF, an arrow sequence, Ctrl+C and UTF-8 é. All of these must come
    // through as raw bytes, not as keys.
    const std::string text = "ls -l\r\n\x1b[A\x03\xc3\xa9 tail";
    const std::string stream = "a\x1b[200~" + text + "\x1b[201~b";
    // cut runs from 0 to size inclusive, so an empty first or second feed is tested too, unlike in
    // the table test.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        t_key_decoder decoder;
        decoder.feed(stream.substr(0, cut));
        decoder.feed(stream.substr(cut));
        decoder.finish();
        // An ASSERT returns from the test at the first bad cut. Without it, records[1] and
        // records[2] below would index past the end.
        ASSERT_EQ(decoder.records.size(), 3u) << "cut at " << cut;
        EXPECT_EQ(decoder.records[0].virtual_key, 'A');
        EXPECT_EQ(decoder.records[1].event_type, platform::paste_event_type);
        EXPECT_EQ(decoder.records[2].virtual_key, 'B');
        // finish runs only after both feeds, so even a cut inside the text yields the paste as a
        // single piece.
        EXPECT_EQ(pastes_of(decoder), std::vector<std::string>{text}) << "cut at " << cut;
    }
}

TEST(KeyDecoder, OpenPasteIsHandedOnAsItArrives)
{
    t_key_decoder decoder;
    decoder.feed("\x1b[200~hello\x1b[20");
    // The end marker has only partly arrived, so after finish the decoder is still inside the
    // paste. "hello" is handed on now, while the marker prefix stays held.
    decoder.finish(); // nothing more for now
    EXPECT_TRUE(decoder.in_paste());
    decoder.feed("1~x");
    decoder.finish();
    EXPECT_FALSE(decoder.in_paste());
    // Only "hello" is pasted. The held ESC[20 turned out to be part of the end marker.
    EXPECT_EQ(pastes_of(decoder), std::vector<std::string>{"hello"});
    EXPECT_EQ(decoder.records.back().virtual_key, 'X');

    // A marker lookalike inside a paste is pasted.
    t_key_decoder other;
    other.feed("\x1b[200~a\x1b[20");
    other.finish();
    // ESC[202~ matches the end marker until its last digit. The held bytes are then pasted,
    // possibly in a separate piece, so the pieces are joined before comparing.
    other.feed("2~b\x1b[201~");
    other.finish();
    std::string joined;
    for (const std::string& piece : pastes_of(other))
        joined += piece;
    EXPECT_EQ(joined, "a\x1b[202~b");
}

TEST(KeyDecoder, HugePasteComesInBoundedPieces)
{
    t_key_decoder decoder;
    // Three full pieces plus 17 bytes means at least four pieces. The end marker comes in the same
    // feed, so no finish is needed.
    std::string big(3 * t_key_decoder::max_paste_piece + 17, 'p');
    decoder.feed("\x1b[200~" + big + "\x1b[201~");
    std::string joined;
    for (const std::string& piece : pastes_of(decoder)) {
        EXPECT_LE(piece.size(), t_key_decoder::max_paste_piece);
        joined += piece;
    }
    EXPECT_EQ(joined, big);
}

TEST(KeyDecoder, EmptyPasteGivesNothing)
{
    t_key_decoder decoder;
    // An empty paste gives no paste record at all, not even an empty one.
    decoder.feed("\x1b[200~\x1b[201~");
    decoder.finish();
    EXPECT_TRUE(decoder.records.empty());
}

} // namespace

// ---- What the host receives: decoded records through the terminal's key
// translation, in both cursor-key modes.

#include "terminal/terminal.h"
#include "tests/support/recording_console.h"

namespace {

// As the console's keyboard polling hands records on: with a host set other
// than Latin-1, a typed character goes by its code point.
std::string host_bytes(const std::string& input, bool application_keys, t_charset charset = t_charset::latin1)
{
    t_recording_console console;
    t_terminal terminal(&console);
    // The host charset is set before any key is translated. It decides, below, whether characters
    // go out by their Unicode value or by their single byte.
    terminal.set_host_charset(charset);
    // Application cursor-key mode, which in host_rows changes arrows from ESC[ to ESC O form.
    if (application_keys)
        terminal.load_application_keys();
    t_key_decoder decoder;
    decoder.feed(input);
    decoder.finish();
    std::size_t paste = 0;
    // Each record is routed by its kind. Paste records go to the console with their text, in
    // order. With a host set other than Latin-1 and a nonzero unicode value, the record goes to
    // translate_character_key; otherwise it goes to translate_key with its one-byte character.
    for (const platform::t_input_record& r : decoder.records) {
        if (r.event_type == platform::paste_event_type)
            console.paste_text(decoder.pastes.at(paste++));
        else if (charset != t_charset::latin1 && r.unicode != 0)
            terminal.translate_character_key(r.virtual_key, r.unicode, r.repeat_count);
        else
            terminal.translate_key(r.virtual_key, r.character, r.repeat_count);
    }
    std::string sent;
    uint8_t chunk[256];
    // Drains the terminal's output in 256-byte chunks until read_input returns 0.
    while (int32_t got = terminal.read_input(chunk, sizeof chunk))
        sent.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(got));
    return sent;
}

// normal holds the bytes sent in normal cursor-key mode, application those sent in application
// mode.
struct t_host_row
{
    std::string input;
    std::string normal;
    std::string application;
};

// The terminal re-encodes keys rather than passing bytes through. Shift+Up goes out as a plain
// arrow, every form of Home and End as ESC[1~ and ESC[4~, every form of F1 as ESC[11~, Alt+x as x,
// and NUL (Ctrl+Space) as a space.
const std::vector<t_host_row> host_rows = {
    {"aZ7", "aZ7", "aZ7"},
    {"\r", "\r", "\r"},
    {"\x7f", "\x7f", "\x7f"},
    {"\x08", "\x08", "\x08"},
    {"\t", "\t", "\t"},
    {"\x1b[Z", "\t", "\t"},
    {"\x1b[A\x1b[B\x1b[C\x1b[D", "\x1b[A\x1b[B\x1b[C\x1b[D", "\x1bOA\x1bOB\x1bOC\x1bOD"},
    {"\x1bOA\x1bOD", "\x1b[A\x1b[D", "\x1bOA\x1bOD"},
    {"\x1b[1;2A", "\x1b[A", "\x1bOA"},
    {"\x1b[H\x1bOF\x1b[1~\x1b[4~", "\x1b[1~\x1b[4~\x1b[1~\x1b[4~", "\x1b[1~\x1b[4~\x1b[1~\x1b[4~"},
    {"\x1b[6~\x1b[5~\x1b[3~\x1b[2~", "\x1b[6~\x1b[5~\x1b[3~\x1b[2~", "\x1b[6~\x1b[5~\x1b[3~\x1b[2~"},
    {"\x1bOP\x1b[[A\x1b[11~", "\x1b[11~\x1b[11~\x1b[11~", "\x1b[11~\x1b[11~\x1b[11~"},
    {"\x1b[15~\x1b[[E\x1b[24~\x1b[34~", "\x1b[15~\x1b[15~\x1b[24~\x1b[34~",
     "\x1b[15~\x1b[15~\x1b[24~\x1b[34~"},
    {"\x03\x01\x18", "\x03\x01\x18", "\x03\x01\x18"},
    {"\x1b", "\x1b", "\x1b"},
    {"\x1bx", "x", "x"},
    {"\xc3\xa9\xe2\x82\xac", "\xe9?", "\xe9?"},
    {std::string("\0 ", 2), "  ", "  "},
    {"\x1b[200~a\x1b[Ab\r\n\x1b[201~", "a\x1b[Ab\r\n", "a\x1b[Ab\r\n"},
};

TEST(KeyDecoder, BytesToTheHostInBothCursorKeyModes)
{
    // Each row runs twice, each time with a fresh terminal and decoder.
    for (const t_host_row& row : host_rows) {
        EXPECT_EQ(host_bytes(row.input, false), row.normal) << testing::PrintToString(row.input);
        EXPECT_EQ(host_bytes(row.input, true), row.application) << testing::PrintToString(row.input);
    }
}

// Typed and pasted characters in each host set: é is E9 in Latin-1, C3 A9
// in UTF-8, 82 in code page 437; what a set lacks is '?'. Keys of the table
// and controls are the same in every set.
TEST(KeyDecoder, CharactersGoOutInTheHostsSet)
{
    struct t_set_row
    {
        std::string input;
        std::string latin1;
        std::string utf8;
        std::string cp437;
    };
    // The last two rows show that ASCII, controls and arrow keys are identical in all three sets,
    // and that pasted text is re-encoded just like typed text.
    const std::vector<t_set_row> set_rows = {
        {"\xc3\xa9", "\xe9", "\xc3\xa9", "\x82"},
        {"\xe6\x97\xa5", "?", "\xe6\x97\xa5", "?"},
        {"\xe2\x95\x94", "?", "\xe2\x95\x94", "\xc9"},
        {"\xf0\x9f\x98\x80", "?", "\xf0\x9f\x98\x80", "?"},
        {"\xc2\x85", "?", "?", "?"},          // C1: no character in any set
        {"\xe9", "\xe9", "\xc3\xa9", "\x82"}, // from a terminal in Latin-1
        {"a?\r\x03\x1b[A", "a?\r\x03\x1b[A", "a?\r\x03\x1b[A", "a?\r\x03\x1b[A"},
        {"\x1b[200~caf\xc3\xa9\x1b[201~", "caf\xe9", "caf\xc3\xa9", "caf\x82"},
    };
    for (const t_set_row& row : set_rows) {
        SCOPED_TRACE(testing::PrintToString(row.input));
        EXPECT_EQ(host_bytes(row.input, false, t_charset::latin1), row.latin1);
        EXPECT_EQ(host_bytes(row.input, false, t_charset::utf8), row.utf8);
        EXPECT_EQ(host_bytes(row.input, false, t_charset::cp437), row.cp437);
    }
}

} // namespace
