// Bytes for the host when the host is slow to read: a paste or a key repeat
// larger than the connection takes at once, telnet replies meanwhile, and
// keys typed while the host floods us. The telnet loop runs over a real
// loopback connection; the host's end is driven by a thread of the test.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <linux/sockios.h>

#include <atomic>
#include <string>
#include <thread>

#include "console/console.h"
#include "io/socket_stream.h"
#include "telnet/telnet.h"
#include "terminal/terminal.h"
#include "tests/support/loopback.h"
#include "tests/support/null_console.h"

namespace {

// A console that draws nothing and counts the bytes written to it.
class t_counting_console : public test_support::t_null_console
{
public:
    std::atomic<std::size_t> printed{0};

    int put_char(uint8_t) override
    {
        ++printed;
        return 1;
    }
};

// A small send buffer on our side, so that what fits "at once" is a few
// hundred kilobytes at most while the host does not read.
void shrink_buffers(test_support::t_connection& connection)
{
    int size = 64 * 1024;
    ::setsockopt(static_cast<int>(connection.record.handle), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

// Bytes our side has written that the host has not read yet.
int unread_by_host(test_support::t_connection& connection)
{
    int queued = 0;
    ::ioctl(static_cast<int>(connection.record.handle), SIOCOUTQ, &queued);
    return queued;
}

// Waits (ten seconds at most) until our side has written bytes the host
// has not read; true once it has.
bool wait_for_unread_bytes(test_support::t_connection& connection)
{
    for (int i = 0; i < 2000 && unread_by_host(connection) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return unread_by_host(connection) > 0;
}

std::string paste_text(std::size_t size)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "line " + std::to_string(line) + " of a long paste\r\n";
    text.resize(size);
    return text;
}

// The telnet loop over a loopback connection, on a console that counts what
// is shown; the test drives the host's end.
class OutputBackpressure : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_GE(connection.host, 0); }

    test_support::t_connection connection;
    io::t_socket_input_stream input{&connection.record};
    io::t_socket_output_stream output{&connection.record};
    t_counting_console console;
    t_terminal terminal{&console};
    t_telnet telnet{&input, &output, &terminal};
};

TEST_F(OutputBackpressure, APasteLargerThanTheConnectionTakesGoesOutWhole)
{
    shrink_buffers(connection);

    // Four megabytes pasted and a key repeated 65535 times: far more than
    // the connection holds while the host does not read.
    const std::string paste = paste_text(4 << 20);
    terminal.queue_text(paste);
    terminal.translate_key(platform::vk::up, 0, 65535); // ESC [ A each time
    std::string expected = paste;
    for (int i = 0; i < 65535; ++i)
        expected += "\x1b[A";

    std::string received;
    bool stalled = false;
    std::thread host([&] {
        // The host reads nothing until our side has filled what it can.
        stalled = wait_for_unread_bytes(connection);
        received = test_support::receive_exactly(connection.host, expected.size());
        ::shutdown(connection.host, SHUT_RDWR);
    });
    telnet.run();
    host.join();

    EXPECT_TRUE(stalled);
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected) << "the bytes arrived changed or out of order";
    EXPECT_TRUE(telnet.unsent.empty());
}

TEST_F(OutputBackpressure, RepliesWaitBehindHeldBytesAndGoOutWhole)
{
    shrink_buffers(connection);

    const std::string paste = paste_text(1 << 20);
    terminal.queue_text(paste);
    terminal.translate_key(platform::vk::none, 'x', 1);

    std::string received;
    std::thread host([&] {
        wait_for_unread_bytes(connection);
        // While the client cannot send, the host asks for the terminal type.
        test_support::send_all(connection.host, "\xff\xfd\x18");
        received = test_support::receive_exactly(connection.host, paste.size() + 1 + 3);
        ::shutdown(connection.host, SHUT_RDWR);
    });
    telnet.run();
    host.join();

    // The reply is in the stream in one piece; without it the stream is the
    // paste and the key, in order.
    std::size_t at = received.find("\xff\xfb\x18");
    ASSERT_NE(at, std::string::npos);
    std::string rest = received;
    rest.erase(at, 3);
    EXPECT_TRUE(rest == paste + "x") << "the bytes arrived changed or out of order";
}

TEST_F(OutputBackpressure, AHostThatLeavesItsRepliesUnreadEndsTheSession)
{
    // The host never reads and keeps asking: the replies held for it stop
    // at their bound and the session ends, as a failed write ends it.
    shrink_buffers(connection);

    terminal.queue_text(paste_text(4 << 20));
    terminal.translate_key(platform::vk::none, 'x', 1);
    std::string requests;
    for (std::size_t i = 0; i < 2 * t_telnet::max_unsent / 3; ++i)
        requests += "\xff\xfd\x18";
    // Once the session has ended nobody reads the rest of the requests: the
    // host's send gives up after a while instead of blocking the join.
    timeval give_up{10, 0};
    ::setsockopt(connection.host, SOL_SOCKET, SO_SNDTIMEO, &give_up, sizeof give_up);
    std::thread host([&] {
        wait_for_unread_bytes(connection);
        test_support::send_all(connection.host, requests);
    });
    telnet.run();
    host.join();

    EXPECT_TRUE(telnet.output_failed);
    EXPECT_LE(telnet.unsent.size(), t_telnet::max_unsent);
    EXPECT_TRUE(terminal.stop_requested);
}

TEST_F(OutputBackpressure, KeysGoOutBetweenArrivalsOfAFlood)
{
    // The host has four megabytes on their way before the loop starts, and
    // a key is waiting: the loop takes an arrival and then sends the key,
    // long before it has read the whole flood.
    const std::size_t flood = 4 << 20;
    int size = 8 << 20;
    ::setsockopt(connection.host, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    const std::string block(64 * 1024, 'x');
    for (std::size_t sent = 0; sent < flood; sent += block.size())
        ASSERT_TRUE(test_support::send_all(connection.host, block));
    terminal.translate_key(platform::vk::none, 'k', 1);

    std::size_t printed_when_key_arrived = 0;
    std::string key;
    std::thread host([&] {
        key = test_support::receive_exactly(connection.host, 1);
        printed_when_key_arrived = console.printed;
        ::shutdown(connection.host, SHUT_RDWR);
    });
    telnet.run();
    host.join();

    EXPECT_EQ(key, "k");
    EXPECT_LT(printed_when_key_arrived, flood);
    // The flood was shown whole, then the end of the connection.
    EXPECT_EQ(console.printed, flood + std::string("Connection lost...").size());
}

TEST_F(OutputBackpressure, AFullSocketTakesNothingAndTheConnectionGoesOn)
{
    shrink_buffers(connection);
    input.get_event(); // non-blocking, as the loop makes it

    std::string block(65536, 'p');
    std::size_t accepted = 0;
    int32_t last = 0;
    for (int i = 0; i < 1000; ++i) {
        last =
            output.write(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int32_t>(block.size()));
        accepted += static_cast<std::size_t>(last);
        if (last == 0)
            break;
    }
    EXPECT_EQ(last, 0);
    EXPECT_EQ(connection.record.status, 0);
    EXPECT_FALSE(input.eof());

    // Room comes back when the host reads; the wait reports it.
    EXPECT_EQ(test_support::receive_exactly(connection.host, accepted).size(), accepted);
    platform::t_handle writable = output.get_write_event();
    EXPECT_EQ(platform::wait_any(&writable, 1), 0);
    EXPECT_EQ(output.write(reinterpret_cast<const uint8_t*>("z"), 1), 1);
}

} // namespace
