// The socket streams over a real loopback connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/socket_stream.h"
#include "tests/support/loopback.h"

using test_support::t_connection;

namespace {

// Each test gets a fresh loopback connection, and both streams point at the same record, so a
// status or handle set through one is seen by the other. The connection is declared first so it is
// built before the streams take its record's address and destroyed after them.
struct SocketStream : ::testing::Test
{
    t_connection connection;
    io::t_socket_input_stream input{&connection.record};
    io::t_socket_output_stream output{&connection.record};

    void SetUp() override
    {
        // A nonzero status or a negative host descriptor means the loopback setup failed, and the
        // test stops there.
        ASSERT_EQ(connection.record.status, 0);
        ASSERT_GE(connection.host, 0);
    }

    // Arms the events as the telnet loop does and returns the handle.
    platform::t_handle arm() { return input.get_event(); }

    // Reads exactly one byte; a short read is flagged, and 0 is returned in that case.
    uint8_t read_one()
    {
        uint8_t c = 0;
        EXPECT_EQ(input.read(&c, 1), 1u);
        return c;
    }
};

TEST_F(SocketStream, FreshStreamHasNothingBufferedAndIsNotAtItsEnd)
{
    EXPECT_EQ(input.capacity, 65536u);
    EXPECT_EQ(input.available(), 0u);
    EXPECT_FALSE(input.eof());
    // Arming hands back the record's event and receives nothing: the status stays 0 and the stream
    // is still not at its end.
    EXPECT_EQ(arm(), connection.record.event);
    EXPECT_EQ(connection.record.status, 0);
    EXPECT_FALSE(input.eof());
}

TEST_F(SocketStream, OneArrivalIsTakenByOneReceiveAndServedFromTheBuffer)
{
    platform::t_handle event = arm();
    ASSERT_TRUE(test_support::send_all(connection.host, "abc"));
    // Waiting first makes sure the bytes are in the socket, so the first read's receive takes all
    // of "abc" instead of finding nothing.
    ASSERT_TRUE(test_support::wait_readable(static_cast<int>(event)));

    EXPECT_EQ(read_one(), 'a');
    EXPECT_EQ(input.available(), 2u); // the whole arrival came in with the first byte

    // A second arrival waits in the socket while the buffer still holds bytes.
    ASSERT_TRUE(test_support::send_all(connection.host, "de"));
    // "de" is known to be waiting here, so available() being 1 after 'b' shows the buffer is not
    // refilled while it still holds bytes.
    ASSERT_TRUE(test_support::wait_readable(static_cast<int>(event)));
    EXPECT_EQ(read_one(), 'b');
    EXPECT_EQ(input.available(), 1u);
    EXPECT_EQ(read_one(), 'c');
    EXPECT_EQ(input.available(), 0u);

    // The next byte takes the next arrival in one go.
    EXPECT_EQ(read_one(), 'd');
    // Reading 'd' emptied the socket into the buffer, leaving only 'e'.
    EXPECT_EQ(input.available(), 1u);
    EXPECT_EQ(read_one(), 'e');
    EXPECT_FALSE(input.eof());
}

TEST_F(SocketStream, TheWaitReportsTheSocketReadyWhenBytesArrive)
{
    platform::t_handle event = arm();
    ASSERT_TRUE(test_support::send_all(connection.host, "x"));
    platform::t_handle handles[1] = {event};
    EXPECT_EQ(platform::wait_any(handles, 1), 0);
    EXPECT_EQ(read_one(), 'x');
}

TEST_F(SocketStream, AnArrivalLargerThanTheBufferIsTakenInBufferfuls)
{
    platform::t_handle event = arm();
    // 100000 bytes exceeds the 65536-byte capacity, so at least two receives are needed; the k*7
    // pattern makes any lost or reordered byte show in the comparison.
    std::string big(100000, '\0');
    for (std::size_t k = 0; k < big.size(); ++k)
        big[k] = static_cast<char>(k * 7);
    ASSERT_TRUE(test_support::send_all(connection.host, big));
    // Closing after sending lets the last receive report an orderly end once all the data has been
    // read.
    connection.close_host();

    std::string got;
    while (got.size() < big.size() && test_support::wait_readable(static_cast<int>(event))) {
        uint8_t c = 0;
        if (input.read(&c, 1) == 0)
            break;
        got.push_back(static_cast<char>(c));
        // One receive never takes more than the capacity: a full 65536-byte receive, less the byte
        // just read, leaves at most 65535.
        EXPECT_LE(input.available(), input.capacity - 1);
    }
    EXPECT_EQ(got, big);
    uint8_t c = 0;
    EXPECT_EQ(input.read(&c, 1), 0u);
    EXPECT_TRUE(input.eof());
}

TEST_F(SocketStream, AReadOfZeroBytesSetsTheEnd)
{
    arm();
    uint8_t c = 0;
    // A zero-length read counts as the end of input.
    EXPECT_EQ(input.read(&c, 0), 0u);
    EXPECT_TRUE(input.at_end);
    EXPECT_TRUE(input.eof());
}

TEST_F(SocketStream, AReadLargerThanWhatArrivedReturnsWhatThereIs)
{
    platform::t_handle event = arm();
    ASSERT_TRUE(test_support::send_all(connection.host, "xyz"));
    ASSERT_TRUE(test_support::wait_readable(static_cast<int>(event)));
    uint8_t bytes[10] = {};
    EXPECT_EQ(input.read(bytes, 10), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "xyz");
    // The second receive found nothing waiting: the socket would block.
    EXPECT_FALSE(input.at_end);
    // A negative status with at_end still false means the socket would block, which the stream
    // keeps apart from a close.
    EXPECT_LT(connection.record.status, 0);
}

TEST_F(SocketStream, APeerCloseEndsTheInputForGood)
{
    platform::t_handle event = arm();
    ASSERT_TRUE(test_support::send_all(connection.host, "z"));
    connection.close_host();
    ASSERT_TRUE(test_support::wait_readable(static_cast<int>(event)));
    EXPECT_EQ(read_one(), 'z');
    // The last byte still comes out after the peer's close; the end is seen only when a receive
    // returns 0.
    EXPECT_FALSE(input.eof());

    uint8_t c = 0;
    EXPECT_EQ(input.read(&c, 1), 0u);
    EXPECT_EQ(connection.record.status, 0); // orderly close
    EXPECT_TRUE(input.eof());
    // Once reached, the end stays: further reads keep returning 0.
    EXPECT_EQ(input.read(&c, 1), 0u);
    EXPECT_TRUE(input.eof());
}

TEST_F(SocketStream, WriteSendsTheBytesInOneCall)
{
    arm();
    const uint8_t bytes[] = {255, 251, 24};
    EXPECT_EQ(output.write(bytes, 3), 3);
    // The send's result is stored as the shared status.
    EXPECT_EQ(connection.record.status, 3);
    EXPECT_EQ(test_support::receive_exactly(connection.host, 3), "\xff\xfb\x18");
    // Only the input stream supplies an event to wait on.
    EXPECT_EQ(output.get_event(), platform::null_handle);
}

TEST_F(SocketStream, AWriteAfterCloseReturnsZeroAndEndsTheInput)
{
    arm();
    input.close();
    EXPECT_EQ(connection.record.handle, platform::invalid_handle);
    EXPECT_FALSE(input.eof()); // close itself leaves the status alone
    const uint8_t bytes[] = {'k'};
    EXPECT_EQ(output.write(bytes, 1), 0);
    // The failed send leaves a negative status in the shared record, and the input's eof now
    // reports it.
    EXPECT_LT(connection.record.status, 0);
    EXPECT_TRUE(input.eof());
}

TEST_F(SocketStream, WritingToAPeerThatHasGoneNeverRaisesSigpipe)
{
    arm();
    connection.close_host();
    // The first sends may still be taken by the stack; once the peer's reset
    // is back, a send fails. The process must live through it.
    const std::vector<uint8_t> bytes(1024, 'q');
    // Starting at 1 lets the loop run. Between attempts it waits for the socket to turn readable,
    // which the peer's reset brings.
    int32_t accepted = 1;
    for (int attempt = 0; attempt < 10000 && accepted != 0; ++attempt) {
        accepted = output.write(bytes.data(), static_cast<int32_t>(bytes.size()));
        if (accepted != 0)
            test_support::wait_readable(static_cast<int>(connection.record.handle));
    }
    // A 0 here shows the failed send came back as a return value; a SIGPIPE would have killed the
    // process first.
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(input.eof());
}

TEST_F(SocketStream, CloseTwiceDoesNothingTheSecondTime)
{
    arm();
    input.close();
    EXPECT_EQ(connection.record.handle, platform::invalid_handle);
    // The second close finds the handle already invalid and leaves it so.
    input.close();
    EXPECT_EQ(connection.record.handle, platform::invalid_handle);
}

} // namespace
