// Events, the wait on several handles and socket readiness on the Windows
// layer, over loopback connections on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/win32/win32_internal.h"

namespace {

TEST(Win32Wait, ReportsTheFirstReadyHandleInTheOrderGiven)
{
    platform::t_handle first = platform::create_event(false, false);
    platform::t_handle second = platform::create_event(false, false);
    ASSERT_NE(first, platform::invalid_handle);
    ASSERT_NE(second, platform::invalid_handle);
    const platform::t_handle both[] = {first, second};

    platform::set_event(second);
    EXPECT_EQ(platform::wait_any(both, 2), 1);
    platform::set_event(first);
    platform::set_event(second);
    EXPECT_EQ(platform::wait_any(both, 2), 0);
    // The auto-reset first event was taken by that wait; the second is still set.
    EXPECT_EQ(platform::wait_any(both, 2), 1);

    platform::close_event(first);
    platform::close_event(second);
}

TEST(Win32Wait, ManualResetEventsStaySignalled)
{
    platform::t_handle manual = platform::create_event(true, true);
    platform::t_handle other = platform::create_event(false, false);
    const platform::t_handle both[] = {other, manual};
    EXPECT_EQ(platform::wait_any(both, 2), 1);
    EXPECT_EQ(platform::wait_any(both, 2), 1);
    platform::close_event(manual);
    platform::close_event(other);
}

TEST(Win32Wait, FilesAndPipesAreNeverReady)
{
    // Standard input from a file or a pipe: nothing ever arrives as console
    // input there, so only the event can end the wait.
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    DWORD written = 0;
    WriteFile(write_end, "x", 1, &written, nullptr);
    char path[MAX_PATH];
    char directory[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, directory), 0u);
    ASSERT_NE(GetTempFileNameA(directory, "vlx", 0, path), 0u);
    HANDLE file =
        CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    platform::t_handle event = platform::create_event(false, false);
    platform::set_event(event);

    const platform::t_handle handles[] = {platform::win32::from_handle(read_end),
                                          platform::win32::from_handle(file), event};
    EXPECT_EQ(platform::wait_any(handles, 3), 2);
    const platform::t_handle only_files[] = {platform::win32::from_handle(read_end),
                                             platform::win32::from_handle(file)};
    EXPECT_EQ(platform::wait_any(only_files, 2), -1);

    platform::close_event(event);
    CloseHandle(file);
    CloseHandle(read_end);
    CloseHandle(write_end);
}

TEST(Win32Wait, MissingHandlesTakeNoPart)
{
    // A process without standard input has a NULL or invalid handle for it.
    platform::t_handle event = platform::create_event(false, false);
    platform::set_event(event);
    // Closed after the other is made, so the other cannot take its value.
    platform::t_handle gone = platform::create_event(false, false);
    platform::close_event(gone);
    const platform::t_handle handles[] = {platform::null_handle, platform::invalid_handle, gone, event};
    EXPECT_EQ(platform::wait_any(handles, 4), 3);
    EXPECT_EQ(platform::wait_any(handles, 3), -1);
    platform::close_event(event);
}

TEST(Win32Wait, NoHandlesIsAFailedWait)
{
    EXPECT_EQ(platform::wait_any(nullptr, 0), -1);
    platform::close_event(platform::invalid_handle); // does nothing
    platform::close_event(platform::null_handle);
}

// A listening socket on 127.0.0.1 and a connected pair made with the layer.
class LoopbackConnection : public ::testing::Test
{
protected:
    SOCKET listener = INVALID_SOCKET;
    SOCKET host = INVALID_SOCKET;
    platform::t_handle client = platform::invalid_handle;
    platform::t_handle event = platform::invalid_handle;
    platform::t_handle idle = platform::invalid_handle;

    void SetUp() override
    {
        ASSERT_EQ(platform::socket_startup(), 0);
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ASSERT_NE(listener, INVALID_SOCKET);
        sockaddr_in address;
        std::memset(&address, 0, sizeof address);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        int length = sizeof address;
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

        platform::t_ipv4_address destination;
        std::string port = std::to_string(ntohs(address.sin_port));
        ASSERT_EQ(platform::resolve_ipv4("127.0.0.1", port.c_str(), destination), 0);
        client = platform::socket_create_tcp();
        ASSERT_NE(client, platform::invalid_handle);
        event = platform::socket_event_for(client);
        ASSERT_NE(event, platform::invalid_handle);
        ASSERT_EQ(platform::socket_connect(client, destination), 0);
        host = accept(listener, nullptr, nullptr);
        ASSERT_NE(host, INVALID_SOCKET);
        ASSERT_EQ(platform::socket_select_events(client, event), 0);
        idle = platform::create_event(false, false);
    }

    void TearDown() override
    {
        if (host != INVALID_SOCKET)
            closesocket(host);
        if (listener != INVALID_SOCKET)
            closesocket(listener);
        if (client != platform::invalid_handle)
            platform::socket_close(client);
        platform::socket_close_event(event);
        platform::close_event(idle);
        platform::socket_cleanup();
    }

    // Waits on the socket's event behind an event nobody sets.
    int wait_for_socket()
    {
        const platform::t_handle handles[] = {idle, event};
        return platform::wait_any(handles, 2);
    }
};

TEST_F(LoopbackConnection, DataAndCloseSignalTheEvent)
{
    ASSERT_EQ(send(host, "hello", 5, 0), 5);
    ASSERT_EQ(wait_for_socket(), 1);
    uint8_t buffer[64];
    int got = 0;
    // Loopback data may come in more than one piece.
    while (got < 5) {
        int result = platform::socket_recv(client, buffer + got, sizeof buffer - got);
        if (result <= 0) {
            ASSERT_EQ(wait_for_socket(), 1);
            continue;
        }
        got += result;
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "hello");
    // Non-blocking now: nothing more to read is a failure, not a wait.
    EXPECT_LT(platform::socket_recv(client, buffer, sizeof buffer), 0);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    closesocket(host);
    host = INVALID_SOCKET;
    ASSERT_EQ(wait_for_socket(), 1);
    EXPECT_EQ(platform::socket_recv(client, buffer, sizeof buffer), 0);
}

TEST_F(LoopbackConnection, SendReachesTheHost)
{
    const uint8_t bytes[] = {'\x1b', '[', 'A', 0xFF, 0x00};
    EXPECT_EQ(platform::socket_send(client, bytes, sizeof bytes), 5);
    char buffer[8];
    int got = 0;
    while (got < 5) {
        int result = recv(host, buffer + got, sizeof buffer - got, 0);
        ASSERT_GT(result, 0);
        got += result;
    }
    EXPECT_EQ(std::memcmp(buffer, bytes, sizeof bytes), 0);
}

TEST_F(LoopbackConnection, RoomToSendWakesTheWritableHandleOnly)
{
    platform::t_handle writable = platform::socket_writable_handle(client);
    ASSERT_NE(writable, platform::null_handle);
    // The host does not read: the client's sends come to take nothing.
    std::string block(64 * 1024, 'x');
    int result = 1;
    std::size_t sent = 0;
    for (int round = 0; round < 4096 && result > 0; ++round) {
        result = platform::socket_send(client, reinterpret_cast<const uint8_t*>(block.data()),
                                       static_cast<int>(block.size()));
        sent += result > 0 ? static_cast<std::size_t>(result) : 0;
    }
    ASSERT_EQ(result, 0);
    // The host reads it all and sends nothing: the socket has room again,
    // which is no arrival on the connection.
    char buffer[65536];
    for (std::size_t got = 0; got < sent;) {
        int result_of_read = recv(host, buffer, sizeof buffer, 0);
        ASSERT_GT(result_of_read, 0);
        got += static_cast<std::size_t>(result_of_read);
    }
    const platform::t_handle handles[] = {idle, event, writable};
    EXPECT_EQ(platform::wait_any(handles, 3), 2);
    // Bytes from the host are.
    ASSERT_EQ(send(host, "x", 1, 0), 1);
    EXPECT_EQ(platform::wait_any(handles, 3), 1);
}

TEST_F(LoopbackConnection, AFullSocketTakesNothingWithoutFailing)
{
    // The host never reads: sooner or later the client's sends take 0 bytes.
    std::string block(64 * 1024, 'x');
    int result = 1;
    for (int round = 0; round < 4096 && result > 0; ++round)
        result = platform::socket_send(client, reinterpret_cast<const uint8_t*>(block.data()),
                                       static_cast<int>(block.size()));
    EXPECT_EQ(result, 0);
}

TEST_F(LoopbackConnection, SendAfterCloseFails)
{
    platform::socket_close(client);
    uint8_t byte = 'a';
    EXPECT_LT(platform::socket_send(client, &byte, 1), 0);
    client = platform::invalid_handle;
}

TEST(Win32Sockets, RefusedConnectionFails)
{
    ASSERT_EQ(platform::socket_startup(), 0);
    // A port nobody listens on: bind one, note it, close it.
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int length = sizeof address;
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    closesocket(probe);

    platform::t_ipv4_address destination;
    std::memcpy(destination.bytes, &address, sizeof destination.bytes);
    platform::t_handle client = platform::socket_create_tcp();
    ASSERT_NE(client, platform::invalid_handle);
    EXPECT_NE(platform::socket_connect(client, destination), 0);
    platform::socket_close(client);
    platform::socket_cleanup();
}

} // namespace
