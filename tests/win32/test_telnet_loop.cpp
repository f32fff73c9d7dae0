// A session's telnet loop on the Windows layer, over loopback connections on
// 127.0.0.1 with the host played here: a paste larger than the sockets hold
// reaches a host that prints nothing back, and a process without a standard
// input still serves its host. Every wait is bounded (the host's reads by a
// receive time-out, the rest by counted polls); nothing is timed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "io/socket_stream.h"
#include "platform/platform.h"
#include "platform/win32/win32_internal.h"
#include "telnet/telnet.h"
#include "terminal/terminal.h"
#include "tests/support/null_console.h"

namespace {

// Longest any one step may take before it counts as stuck.
constexpr DWORD step_limit_ms = 30000;

template <typename T_condition>
bool eventually(T_condition condition)
{
    for (int k = 0; k < 3000 && !condition(); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

// The socket output stream, counting the writes the connection took only
// part of (the bytes the loop then holds for later).
class t_watched_output : public io::t_output_stream
{
public:
    io::t_socket_output_stream socket_output;
    std::atomic<int> short_writes{0};

    explicit t_watched_output(t_socket* record) : socket_output(record) {}
    int32_t write(const uint8_t* source, int32_t count) override
    {
        int32_t taken = socket_output.write(source, count);
        if (taken < count)
            ++short_writes;
        return taken;
    }
    platform::t_handle get_write_event() override { return socket_output.get_write_event(); }
};

// A host on 127.0.0.1 and the client's record connected to it with the
// layer, as the program entry sets it up. Small socket buffers, when asked
// for, make a paste fill them soon.
class t_connection
{
public:
    SOCKET listener = INVALID_SOCKET;
    SOCKET host = INVALID_SOCKET;
    t_socket record;

    explicit t_connection(int buffer_size = 0)
    {
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (buffer_size)
            setsockopt(listener, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer_size),
                       sizeof buffer_size);
        sockaddr_in address;
        std::memset(&address, 0, sizeof address);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, 1);
        int length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

        record.handle = platform::socket_create_tcp();
        if (record.handle != platform::invalid_handle)
            record.status = 0;
        if (buffer_size)
            setsockopt(platform::win32::as_socket(record.handle), SOL_SOCKET, SO_SNDBUF,
                       reinterpret_cast<const char*>(&buffer_size), sizeof buffer_size);
        record.event = platform::socket_event_for(record.handle);
        platform::t_ipv4_address destination;
        std::memcpy(destination.bytes, &address, sizeof destination.bytes);
        record.status = platform::socket_connect(record.handle, destination);
        host = accept(listener, nullptr, nullptr);
        DWORD limit = step_limit_ms;
        setsockopt(host, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
    }

    ~t_connection()
    {
        if (host != INVALID_SOCKET)
            closesocket(host);
        closesocket(listener);
        if (record.handle != platform::invalid_handle)
            platform::socket_close(record.handle);
        platform::socket_close_event(record.event);
    }

    bool connected() const { return record.status == 0 && host != INVALID_SOCKET; }

    // Reads until count bytes have come, the client closes or a read waits
    // longer than a step may.
    std::string receive(std::size_t count)
    {
        std::string received;
        char chunk[65536];
        while (received.size() < count) {
            int got = recv(host, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            received.append(chunk, static_cast<std::size_t>(got));
        }
        return received;
    }

    void send_all(const std::string& bytes) { send(host, bytes.data(), static_cast<int>(bytes.size()), 0); }

    // The host's end of the session.
    void close_host()
    {
        shutdown(host, SD_SEND);
        char rest[4096];
        while (recv(host, rest, sizeof rest, 0) > 0) {}
    }
};

class TelnetLoop : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(platform::socket_startup(), 0); }
    void TearDown() override { platform::socket_cleanup(); }
};

// A paste to a program that reads and prints nothing (`cat > file`): the
// sockets fill, the rest waits, and it goes out as the host reads, with no
// host output or key to wake the loop.
TEST_F(TelnetLoop, APasteLargerThanTheSocketsHoldReachesAHostThatPrintsNothing)
{
    t_connection connection(8192);
    ASSERT_TRUE(connection.connected());
    io::t_socket_input_stream input(&connection.record);
    t_watched_output output(&connection.record);
    test_support::t_null_console console;
    t_terminal terminal(&console); // the keyboard handle is the terminal's event
    t_telnet telnet(&input, &output, &terminal);

    std::string paste;
    for (int line = 0; paste.size() < 2 * 1024 * 1024; ++line)
        paste += "line " + std::to_string(line) + " of the pasted text\r\n";
    terminal.queue_text(paste);
    platform::set_event(terminal.input_event);

    std::thread loop([&] { telnet.run(); });
    // The host reads nothing until the connection has stopped taking bytes.
    bool held = eventually([&] { return output.short_writes.load() > 0; });
    std::string received = connection.receive(paste.size());
    connection.close_host();
    loop.join();

    EXPECT_TRUE(held);
    EXPECT_EQ(received.size(), paste.size());
    EXPECT_TRUE(received == paste);
}

// A process started without a standard input (its handle NULL or invalid):
// the keyboard takes no part in the wait, and the session serves its host
// until the host closes.
TEST_F(TelnetLoop, AMissingStandardInputLeavesTheSessionRunning)
{
    using namespace std::string_literals;
    const std::string request = "\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0"s;
    const std::string reply = "\xff\xfb\x18\xff\xfa\x18\x00XTERM\xff\xf0"s;
    HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
    for (HANDLE missing : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        SCOPED_TRACE(missing ? "invalid standard input" : "no standard input");
        SetStdHandle(STD_INPUT_HANDLE, missing);
        {
            t_connection connection;
            ASSERT_TRUE(connection.connected());
            io::t_socket_input_stream input(&connection.record);
            io::t_socket_output_stream output(&connection.record);
            test_support::t_null_console console;
            t_stdio_terminal terminal(&console); // waits on standard input
            t_telnet telnet(&input, &output, &terminal);
            std::thread loop([&] { telnet.run(); });
            connection.send_all(request);
            EXPECT_EQ(connection.receive(reply.size()), reply);
            connection.close_host();
            loop.join();
        }
    }
    SetStdHandle(STD_INPUT_HANDLE, saved);
}

} // namespace
