// The telnet loop and its receive state machine, driven through in-memory
// streams, with a real terminal drawing on a recording console.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "telnet/telnet.h"
#include "terminal/terminal.h"
#include "tests/support/memory_streams.h"
#include "tests/support/message_log.h"
#include "tests/support/recording_console.h"

using test_support::t_recording_output_stream;
using test_support::t_script_input_stream;

namespace {

// Bytes written as a C string with escapes; embedded NULs kept.
template <std::size_t N>
std::string bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

struct t_session
{
    t_recording_console console;
    t_terminal terminal{&console};
    t_script_input_stream input;
    t_recording_output_stream output;
    t_telnet telnet{&input, &output, &terminal};
    std::vector<std::string> messages;
    test_support::t_message_log log{&messages};
    test_support::t_listening listening{&log};

    t_session()
    {
        console.clear_log();
        console.record_flush = false;
    }

    // Runs the loop over the arrivals given; the host closes after the last.
    void run(std::vector<std::string> arrivals)
    {
        input.arrivals = std::move(arrivals);
        telnet.run();
    }

    // The user types while the host says nothing; once expected_bytes have
    // gone out the host goes away, and the loop ends.
    void type_then_close(const std::string& typed, std::size_t expected_bytes)
    {
        input.held = true;
        terminal.queue_text(typed);
        platform::set_event(terminal.input_event);
        output.after_write = [this, expected_bytes] {
            if (output.all().size() == expected_bytes)
                input.release();
        };
        run({});
    }

    // The console log without the connection-lost text at the end.
    std::string screen() const
    {
        std::string text = console.log_text();
        std::size_t lost = text.find("move_cursor(0,1); move_cursor(");
        std::size_t words = text.find("'Connection lost...'");
        if (words != std::string::npos && lost != std::string::npos && lost < words) {
            text.erase(lost);
            while (!text.empty() && (text.back() == ' ' || text.back() == ';'))
                text.pop_back();
        }
        return text;
    }
};

// ---- Replies: one row per request, the writes as they go out ----------------

struct t_reply_row
{
    std::string request;
    std::vector<std::string> writes;
    std::vector<std::string> messages;
};

void check_replies(const std::vector<t_reply_row>& rows)
{
    for (const t_reply_row& row : rows) {
        t_session session;
        session.run({row.request});
        EXPECT_EQ(session.output.writes, row.writes) << testing::PrintToString(row.request);
        EXPECT_EQ(session.messages, row.messages) << testing::PrintToString(row.request);
        EXPECT_EQ(session.telnet.state, t_telnet::state_data);
        EXPECT_EQ(session.screen(), "") << testing::PrintToString(row.request);
    }
}

TEST(TelnetReplies, Do)
{
    check_replies({
        {bytes("\xff\xfd\x01"), {bytes("\xff\xfc\x01")}, {}}, // ECHO: WONT
        {bytes("\xff\xfd\x18"), {bytes("\xff\xfb\x18")}, {}}, // TERMINAL-TYPE: WILL
        {bytes("\xff\xfd\x1f"),                               // NAWS: WILL, then 80 x 25
         {bytes("\xff\xfb\x1f"), bytes("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0")},
         {}},
        {bytes("\xff\xfd\x20"), {bytes("\xff\xfc\x20")}, {}}, // TERMINAL-SPEED
        {bytes("\xff\xfd\x21"), {bytes("\xff\xfc\x21")}, {}}, // TOGGLE-FLOW-CONTROL
        {bytes("\xff\xfd\x23"), {bytes("\xff\xfc\x23")}, {}}, // X-DISPLAY-LOCATION
        {bytes("\xff\xfd\x27"), {bytes("\xff\xfc\x27")}, {}}, // NEW-ENVIRON
        {bytes("\xff\xfd\x00"), {bytes("\xff\xfc\x00")}, {"Unknown DO telopt received #0"}},
        {bytes("\xff\xfd\x03"), {bytes("\xff\xfc\x03")}, {"Unknown DO telopt received #3"}},
        {bytes("\xff\xfd\x05"), {bytes("\xff\xfc\x05")}, {"Unknown DO telopt received #5"}},
        {bytes("\xff\xfd\x25"), {bytes("\xff\xfc\x25")}, {"Unknown DO telopt received #37"}},
        {bytes("\xff\xfd\xff"), {bytes("\xff\xfc\xff")}, {"Unknown DO telopt received #255"}},
    });
}

TEST(TelnetReplies, Will)
{
    check_replies({
        {bytes("\xff\xfb\x01"), {bytes("\xff\xfd\x01")}, {}}, // ECHO: DO
        {bytes("\xff\xfb\x03"), {bytes("\xff\xfd\x03")}, {}}, // SUPPRESS-GO-AHEAD: DO
        {bytes("\xff\xfb\x05"), {bytes("\xff\xfe\x05")}, {}}, // STATUS: DONT
        {bytes("\xff\xfb\x00"), {bytes("\xff\xfe\x00")}, {"Unknown WILL telopt received #0"}},
        {bytes("\xff\xfb\x18"), {bytes("\xff\xfe\x18")}, {"Unknown WILL telopt received #24"}},
        {bytes("\xff\xfb\x1f"), {bytes("\xff\xfe\x1f")}, {"Unknown WILL telopt received #31"}},
        {bytes("\xff\xfb\x26"), {bytes("\xff\xfe\x26")}, {"Unknown WILL telopt received #38"}},
    });
}

TEST(TelnetReplies, TerminalTypeSubnegotiation)
{
    check_replies({
        // SEND: the type in four writes, and IAC SE taken.
        {bytes("\xff\xfa\x18\x01\xff\xf0"), {bytes("\xff\xfa\x18\x00XTERM\xff\xf0")}, {}},
        // The same request twice: the same answer twice.
        {bytes("\xff\xfa\x18\x01\xff\xf0\xff\xfa\x18\x01\xff\xf0"),
         {bytes("\xff\xfa\x18\x00XTERM\xff\xf0"), bytes("\xff\xfa\x18\x00XTERM\xff\xf0")},
         {}},
    });
}

TEST(TelnetReplies, TheRequestAndItsAnswerComeBackTheSameEveryTime)
{
    t_session session;
    session.run({bytes("\xff\xfd\x18\xff\xfd\x18\xff\xfb\x03\xff\xfb\x03")});
    EXPECT_EQ(session.output.writes,
              (std::vector<std::string>{bytes("\xff\xfb\x18"), bytes("\xff\xfb\x18"), bytes("\xff\xfd\x03"),
                                        bytes("\xff\xfd\x03")}));
}

TEST(TelnetReplies, WindowSizeBytesOf255AreDoubled)
{
    const struct
    {
        t_point size;
        std::string words; // columns, then rows, as sent
    } rows[] = {
        {{255, 25}, bytes("\x00\xff\xff\x00\x19")},
        {{132, 255}, bytes("\x00\x84\x00\xff\xff")},
        {{0xFFFF, 0xFF00}, bytes("\xff\xff\xff\xff\xff\xff\x00")},
        {{300, 0}, bytes("\x01\x2c\x00\x00")},
        {{0x1FF01, 7}, bytes("\xff\xff\x01\x00\x07")}, // the low 16 bits only
    };
    for (const auto& row : rows) {
        t_session session;
        session.console.size = row.size;
        session.run({bytes("\xff\xfd\x1f")});
        std::vector<std::string> expected{bytes("\xff\xfb\x1f"),
                                          bytes("\xff\xfa\x1f") + row.words + bytes("\xff\xf0")};
        EXPECT_EQ(session.output.writes, expected) << row.size.x << "x" << row.size.y;
    }
}

// ---- The window size kept current -------------------------------------------

std::string window_size(int columns, int rows)
{
    std::string message = bytes("\xff\xfa\x1f");
    for (int value : {columns, rows}) {
        message += static_cast<char>(value >> 8);
        message += static_cast<char>(value & 0xFF);
    }
    return message + bytes("\xff\xf0");
}

// Each row: the arrivals (one pass of the loop each), the console's size set
// before the read of the given number (counted from 0: an arrival takes one
// read for its first byte and one for the rest, the end one more), and every
// write the host gets.
struct t_resize_row
{
    const char* what;
    std::vector<std::string> arrivals;
    std::map<int, t_point> sizes_at_read;
    std::vector<std::string> writes;
};

TEST(TelnetWindowSize, EveryChangeAfterTheAgreementIsReportedOncePerPass)
{
    const std::string do_naws = bytes("\xff\xfd\x1f");
    const std::string will_naws = bytes("\xff\xfb\x1f");
    const t_resize_row rows[] = {
        {"without DO NAWS nothing is sent", {"ab", "cd"}, {{1, {100, 30}}, {2, {90, 20}}}, {}},
        {"a change before the agreement is in the first report",
         {"ab", do_naws, "cd"},
         {{1, {100, 30}}},
         {will_naws, window_size(100, 30)}},
        {"a change in a later pass",
         {do_naws, "ab"},
         {{3, {100, 30}}},
         {will_naws, window_size(80, 25), window_size(100, 30)}},
        {"a storm within one pass: the latest size, once",
         {do_naws, "abcd", "ef"},
         {{2, {81, 26}}, {3, {132, 50}}},
         {will_naws, window_size(80, 25), window_size(132, 50)}},
        {"one change per pass, each reported",
         {do_naws, "a", "b", "c"},
         {{3, {81, 25}}, {4, {82, 25}}, {5, {82, 25}}},
         {will_naws, window_size(80, 25), window_size(81, 25), window_size(82, 25)}},
        {"back to the reported size before the pass ends: nothing",
         {do_naws, "ab"},
         {{2, {100, 30}}, {3, {80, 25}}},
         {will_naws, window_size(80, 25)}},
        {"a size the console cannot say is no change",
         {do_naws, "a"},
         {{2, {0, 0}}},
         {will_naws, window_size(80, 25)}},
        {"255 doubled as ever",
         {do_naws, "a"},
         {{2, {255, 255}}},
         {will_naws, window_size(80, 25),
          bytes("\xff\xfa\x1f"
                "\x00\xff\xff"
                "\x00\xff\xff"
                "\xff\xf0")}},
    };
    for (const t_resize_row& row : rows) {
        t_session session;
        session.input.before_read = [&](int read) {
            auto found = row.sizes_at_read.find(read);
            if (found != row.sizes_at_read.end())
                session.console.size = found->second;
        };
        session.run(row.arrivals);
        EXPECT_EQ(session.output.writes, row.writes) << row.what;
    }
}

// ---- Commands that are not taken: broadcast, then the byte is data ---------

TEST(TelnetCommands, DataAndUnrecognisedCommands)
{
    const struct
    {
        std::string received;
        std::string screen;
        std::vector<std::string> messages;
    } rows[] = {
        {"plain", "'plain'", {}},
        {bytes("a\xff\xff"
               "b"),
         "'a\\xffb'",
         {}}, // IAC IAC: one 255
        {bytes("a\xf2"
               "b"),
         "'ab'",
         {}}, // DM in the data: dropped
        {bytes("a\xff\xf1"
               "b"),
         "'a\\xf1b'",
         {"Unknown command received #241"}},
        {bytes("a\xff\xf2"
               "b"),
         "'a\\xf2b'",
         {"Unknown command received #242"}},
        {bytes("a\xff\xf0"
               "b"),
         "'a\\xf0b'",
         {"Unknown command received #240"}},
        {bytes("\xff\xfc"
               "A"),
         "'\\xfcA'",
         {"Unknown command received #252"}}, // WONT A
        {bytes("\xff\xfe"
               "B"),
         "'\\xfeB'",
         {"Unknown command received #254"}}, // DONT B
        {bytes("\xff\xfc\xff\xff"), "'\\xfc\\xff'", {"Unknown command received #252"}},
        {bytes("\xff\x41"), "'A'", {"Unknown command received #65"}},
        // An unknown subnegotiation: its bytes go on as data, IAC SE too.
        {bytes("\xff\xfa\x1f"
               "xy\xff\xf0"
               "z"),
         "'xy\\xf0z'",
         {"Unknown SB telopt received #31", "Unknown command received #240"}},
    };
    for (const auto& row : rows) {
        t_session session;
        session.run({row.received});
        EXPECT_EQ(session.screen(), row.screen) << testing::PrintToString(row.received);
        EXPECT_EQ(session.messages, row.messages) << testing::PrintToString(row.received);
        EXPECT_TRUE(session.output.writes.empty()) << testing::PrintToString(row.received);
    }
}

TEST(TelnetCommands, WontAndDontPassTheirBytesToTheTerminal)
{
    // IAC WONT 1 and IAC DONT 31: 252 then 1, 254 then 31 reach the terminal;
    // the option bytes are controls it takes without effect.
    t_session session;
    session.run({bytes("\xff\xfc\x01\xff\xfe\x1f"
                       "x")});
    EXPECT_EQ(session.screen(), "'\\xfc\\xfex'");
    EXPECT_EQ(session.messages,
              (std::vector<std::string>{"Unknown command received #252", "Unknown command received #254"}));
}

TEST(TelnetCommands, TerminalTypeIsFromTheHostGetsNoAnswer)
{
    // IS instead of SEND: no reply; IAC SE is expected, and the first byte
    // that does not match is dropped.
    const struct
    {
        std::string received;
        std::string screen;
    } rows[] = {
        {bytes("\xff\xfa\x18\x00"
               "abc"),
         "'bc'"},
        {bytes("\xff\xfa\x18\x00\xff"
               "abc"),
         "'bc'"},
        {bytes("\xff\xfa\x18\x00\xff\xf0"
               "abc"),
         "'abc'"},
        {bytes("\xff\xfa\x18\x01"
               "abc"),
         "'bc'"},
    };
    for (const auto& row : rows) {
        t_session session;
        session.run({row.received});
        EXPECT_EQ(session.screen(), row.screen) << testing::PrintToString(row.received);
        bool send = row.received[3] == 1;
        EXPECT_EQ(session.output.writes.size(), send ? 1u : 0u) << testing::PrintToString(row.received);
    }
}

// ---- Commands split across arrivals ------------------------------------------

// A whole negotiation and data mixed, as hosts send them.
const std::string mixed_stream = bytes("a\xff\xfd\x18"
                                       "b\xff\xfa\x18\x01\xff\xf0"
                                       "c\xff\xfb\x01\xff\xff"
                                       "d\xff\xfd\x1f\xf2"
                                       "e\xff\xf1"
                                       "f\xff\xfa\x18\x00\xff\xf0"
                                       "g\xff\xfb\x05\xff\xfd\x00"
                                       "h");

struct t_outcome
{
    std::vector<std::string> writes;
    std::string screen;
    std::vector<std::string> messages;
};

t_outcome run_session(const std::vector<std::string>& arrivals)
{
    t_session session;
    session.run(arrivals);
    return {session.output.writes, session.screen(), session.messages};
}

TEST(TelnetSplit, EveryBoundaryOfTwoArrivalsGivesTheSameResult)
{
    t_outcome whole = run_session({mixed_stream});
    ASSERT_EQ(whole.screen, "'abc\\xffde\\xf1fgh'");
    ASSERT_EQ(whole.messages,
              (std::vector<std::string>{"Unknown command received #241", "Unknown DO telopt received #0"}));
    for (std::size_t cut = 1; cut < mixed_stream.size(); ++cut) {
        t_outcome split = run_session({mixed_stream.substr(0, cut), mixed_stream.substr(cut)});
        EXPECT_EQ(split.writes, whole.writes) << "cut at " << cut;
        EXPECT_EQ(split.screen, whole.screen) << "cut at " << cut;
        EXPECT_EQ(split.messages, whole.messages) << "cut at " << cut;
    }
}

TEST(TelnetSplit, OneByteAtATime)
{
    t_outcome whole = run_session({mixed_stream});
    std::vector<std::string> arrivals;
    for (char c : mixed_stream)
        arrivals.emplace_back(1, c);
    t_outcome split = run_session(arrivals);
    EXPECT_EQ(split.writes, whole.writes);
    EXPECT_EQ(split.screen, whole.screen);
    EXPECT_EQ(split.messages, whole.messages);
}

// The data's end is found eight bytes at a time: a command byte at any
// place of a word, after any data byte, ends it there.
TEST(TelnetSplit, CommandBytesAnywhereInAWordOfData)
{
    for (int value = 0xEE; value <= 0xFF; ++value) {
        for (std::size_t at = 0; at < 17; ++at) {
            std::string stream(17, 'a');
            stream[at] = static_cast<char>(value);
            stream += bytes("\xff\xfd\x18z");
            t_outcome whole = run_session({stream});
            std::vector<std::string> arrivals;
            for (char c : stream)
                arrivals.emplace_back(1, c);
            t_outcome split = run_session(arrivals);
            EXPECT_EQ(whole.writes, split.writes) << value << " at " << at;
            EXPECT_EQ(whole.screen, split.screen) << value << " at " << at;
        }
    }
}

TEST(TelnetSplit, TerminalTypeRequestSplitAfterTheOptionIsAnswered)
{
    t_session session;
    session.run({bytes("\xff\xfa\x18"), bytes("\x01\xff\xf0"
                                              "ok")});
    EXPECT_EQ(session.output.writes, (std::vector<std::string>{bytes("\xff\xfa\x18\x00XTERM\xff\xf0")}));
    EXPECT_EQ(session.screen(), "'ok'");
    EXPECT_TRUE(session.console.log_text().find("'Connection lost...'") != std::string::npos);
    // Each arrival in two reads (its first byte, then the rest), then the
    // end: nothing is read ahead of what the host sent.
    EXPECT_EQ(session.input.reads, 2 + 2 + 1);
}

// ---- The session log ---------------------------------------------------------

struct t_logged
{
    std::vector<std::string> log_writes;
    t_outcome outcome;
};

t_logged run_logged(const std::vector<std::string>& arrivals)
{
    t_session session;
    t_recording_output_stream log;
    session.telnet.log = &log;
    session.run(arrivals);
    return {log.writes, {session.output.writes, session.screen(), session.messages}};
}

std::string joined(const std::vector<std::string>& writes)
{
    std::string all;
    for (const std::string& write : writes)
        all += write;
    return all;
}

TEST(TelnetLog, TheLogHoldsExactlyWhatTheTerminalWasGiven)
{
    // Commands removed, IAC IAC as one 255, the bytes of commands we do not
    // take (241 here) as the terminal took them; split anywhere.
    const std::string data = bytes("abc\xff"
                                   "de\xf1"
                                   "fgh");
    std::vector<std::vector<std::string>> splits = {{mixed_stream}};
    for (std::size_t cut = 1; cut < mixed_stream.size(); ++cut)
        splits.push_back({mixed_stream.substr(0, cut), mixed_stream.substr(cut)});
    std::vector<std::string> one_by_one;
    for (char c : mixed_stream)
        one_by_one.emplace_back(1, c);
    splits.push_back(one_by_one);

    t_outcome unlogged = run_session({mixed_stream});
    for (const std::vector<std::string>& arrivals : splits) {
        t_logged logged = run_logged(arrivals);
        EXPECT_EQ(joined(logged.log_writes), data) << arrivals.size() << " arrivals";
        // At most one write per arrival, none empty.
        EXPECT_LE(logged.log_writes.size(), arrivals.size());
        for (const std::string& write : logged.log_writes)
            EXPECT_FALSE(write.empty());
        // The log changes nothing of the session.
        EXPECT_EQ(logged.outcome.writes, unlogged.writes);
        EXPECT_EQ(logged.outcome.screen, unlogged.screen);
        EXPECT_EQ(logged.outcome.messages, unlogged.messages);
    }
}

TEST(TelnetLog, EachArrivalIsWrittenAtItsEnd)
{
    t_logged logged = run_logged({"ab", bytes("\xff\xfd\x18"),
                                  bytes("c\xff\xff"
                                        "d")});
    EXPECT_EQ(logged.log_writes, (std::vector<std::string>{"ab", bytes("c\xff"
                                                                       "d")}));
}

TEST(TelnetLog, ALongArrivalIsWrittenInChunks)
{
    std::string flood(t_telnet::log_chunk * 2 + 10, 'x');
    t_logged logged = run_logged({flood});
    ASSERT_EQ(logged.log_writes.size(), 3u);
    EXPECT_EQ(logged.log_writes[0].size(), t_telnet::log_chunk);
    EXPECT_EQ(joined(logged.log_writes), flood);
}

// A log whose file has failed: it takes nothing.
class t_failing_log : public io::t_output_stream
{
public:
    int writes = 0;
    int32_t write(const uint8_t*, int32_t) override
    {
        ++writes;
        return 0;
    }
};

TEST(TelnetLog, ALogThatFailsNeverTouchesTheSession)
{
    t_session session;
    t_failing_log log;
    session.telnet.log = &log;
    session.run({"ab", bytes("\xff\xfd\x18"
                             "cd")});
    EXPECT_EQ(log.writes, 2);
    EXPECT_EQ(session.screen(), "'abcd'");
    EXPECT_EQ(session.output.writes, (std::vector<std::string>{bytes("\xff\xfb\x18")}));
    EXPECT_TRUE(session.input.closed); // it ended as the host closed, not before
}

// ---- The loop --------------------------------------------------------------

TEST(TelnetLoop, EachArrivalIsDrawnThenFlushedOnce)
{
    t_session session;
    session.console.record_flush = true;
    session.run({"ab", "c"});
    std::string log = session.console.log_text();
    EXPECT_EQ(log.rfind("'ab'; flush; 'c'; flush; ", 0), 0u) << log;
}

TEST(TelnetLoop, AClosedConnectionShowsConnectionLostAndStops)
{
    t_session session;
    session.console.record_flush = true;
    session.run({"x"});
    EXPECT_EQ(session.console.log_text(),
              "'x'; flush; move_cursor(0,1); move_cursor(-1,0); 'Connection lost...'; flush");
    EXPECT_TRUE(session.input.closed);
    EXPECT_TRUE(session.terminal.stop_requested);
    // The terminal's input event was signalled on the way out.
    platform::t_handle handles[1] = {session.terminal.input_event};
    EXPECT_EQ(platform::wait_any(handles, 1), 0);
}

TEST(TelnetLoop, StopRequestedBeforeRunReturnsWithoutReading)
{
    t_session session;
    session.terminal.stop_requested = true;
    session.run({"never read"});
    EXPECT_EQ(session.input.reads, 0);
    EXPECT_EQ(session.console.log_text(), "");
    EXPECT_TRUE(session.terminal.stop_requested);
}

TEST(TelnetLoop, AnInputAlreadyAtItsEndReturnsWithoutWaiting)
{
    t_session session;
    session.input.failed = true;
    session.input.held = true; // a wait would never return
    session.run({"never read"});
    EXPECT_EQ(session.input.reads, 0);
    EXPECT_FALSE(session.input.closed);
    EXPECT_TRUE(session.terminal.stop_requested);
}

TEST(TelnetLoop, AFailedWriteEndsTheLoopAfterTheBatchWithoutTheLostText)
{
    t_session session;
    session.output.after_write = [&] { session.input.failed = true; };
    session.run({bytes("\xff\xfd\x18"
                       "after"),
                 "never read"});
    EXPECT_EQ(session.screen(), "'after'");
    EXPECT_EQ(session.console.log_text().find("Connection lost"), std::string::npos);
    EXPECT_FALSE(session.input.closed);
}

TEST(TelnetLoop, KeyboardBytesLeaveInWritesOf256)
{
    t_session session;
    std::string typed;
    for (int k = 0; k < 300; ++k)
        typed.push_back(static_cast<char>('a' + k % 26));
    session.type_then_close(typed, typed.size());
    ASSERT_EQ(session.output.writes.size(), 2u);
    EXPECT_EQ(session.output.writes[0], typed.substr(0, 256));
    EXPECT_EQ(session.output.writes[1], typed.substr(256));
}

// A terminal whose keyboard handle cannot be waited on, with a connection
// whose readiness handle is not valid either: the wait fails.
class t_unwaitable_terminal : public t_terminal
{
public:
    using t_terminal::t_terminal;
    platform::t_handle get_input_handle() override { return platform::invalid_handle; }
};

class t_unwaitable_input : public t_script_input_stream
{
public:
    platform::t_handle get_event() override { return platform::invalid_handle; }
};

TEST(TelnetLoop, AWaitThatFailsEndsTheSessionInsteadOfSpinning)
{
    t_recording_console console;
    t_unwaitable_terminal terminal(&console);
    t_unwaitable_input input;
    t_recording_output_stream output;
    t_telnet telnet(&input, &output, &terminal);
    telnet.run();
    EXPECT_TRUE(input.closed);
    EXPECT_NE(console.log_text().find("'Connection lost...'"), std::string::npos);
    EXPECT_TRUE(terminal.stop_requested);
}

// ---- The escape key ----------------------------------------------------------

TEST(TelnetEscapeKey, TheKeyAndADotEndTheSessionAtOnce)
{
    t_session session;
    t_escape_key escape(0x1D);
    session.telnet.escape_key = &escape;
    session.input.held = true; // the host says nothing, ever
    session.terminal.queue_text(bytes("ls\x1d.more"));
    platform::set_event(session.terminal.input_event);
    session.run({"never read"});
    EXPECT_TRUE(session.telnet.ended_by_user);
    EXPECT_EQ(session.output.writes, (std::vector<std::string>{"ls"}));
    EXPECT_EQ(session.input.reads, 0);
    EXPECT_FALSE(session.input.closed);
    EXPECT_EQ(session.console.log_text().find("Connection lost"), std::string::npos);
    EXPECT_TRUE(session.terminal.stop_requested);
}

TEST(TelnetEscapeKey, WithoutOneEveryKeyGoesToTheHost)
{
    t_session session;
    session.type_then_close(bytes("\x1d.\x1d\x1d"), 4);
    EXPECT_FALSE(session.telnet.ended_by_user);
    EXPECT_EQ(session.output.writes, (std::vector<std::string>{bytes("\x1d.\x1d\x1d")}));
}

TEST(TelnetEscapeKey, AKeyHeldBackStillLeavesWritesOf256AtMost)
{
    t_session session;
    t_escape_key escape(0x1D);
    session.telnet.escape_key = &escape;
    // The key ends the first read; it goes out with the next.
    std::string typed = std::string(254, 'a') + "\x1d" + std::string(255, 'b') + std::string(10, 'c');
    session.type_then_close(typed, typed.size());
    EXPECT_EQ(session.output.all(), typed);
    for (const std::string& write : session.output.writes)
        EXPECT_LE(write.size(), 256u);
}

} // namespace
