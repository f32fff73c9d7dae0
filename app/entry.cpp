// The program entry: banner, host and port, the connection, the objects of
// one session built and taken down in order, and the final key wait.
#include "app/entry.h"

#include <cstdio>
#include <string>

#include "app/broadcast.h"
#include "app/resolve.h"
#include "console/stdio_console.h"
#include "io/socket_stream.h"
#include "platform/platform.h"
#include "telnet/telnet.h"
#include "terminal/terminal.h"

namespace {

// One session over a connected socket. The objects live on this frame and
// go in reverse order: terminal, console, output stream, input stream.
void run_session(t_socket& record)
{
    io::t_socket_input_stream input(&record);
    io::t_socket_output_stream output(&record);
    t_stdio_console console;
    t_stdio_terminal terminal(&console);
    t_telnet telnet(&input, &output, &terminal);
    telnet.run();
}

} // namespace

int run_program(int argc, char** argv)
{
    std::printf("Vorlix v0.02b\n\n");
    // Resolution may wait on the network: the banner is out before it.
    std::fflush(stdout);

    std::string host;
    std::string port = "23";
    if (argc > 1)
        host = argv[1];
    if (argc > 2)
        port = argv[2];
    if (host.empty()) {
        std::printf("Usage:\tZidurev HostAddress [port]\n");
        std::fflush(stdout);
        return -1;
    }

    if (platform::socket_startup() != 0)
        broadcast_text("Error at WSAStartup()");
    broadcast_text("Quarnel");

    // Left unfilled when the host does not resolve; connecting then fails.
    platform::t_ipv4_address address;
    resolve_address(port.c_str(), host.c_str(), address);

    t_socket record;
    record.handle = platform::socket_create_tcp();
    if (record.handle != platform::invalid_handle)
        record.status = 0;
    record.event = platform::socket_event_for(record.handle);

    // The progress line must be out before connect can keep us waiting.
    std::printf("Connecting to %s:%s...", host.c_str(), port.c_str());
    std::fflush(stdout);
    record.status = platform::socket_connect(record.handle, address);
    if (record.status != 0) {
        std::printf("FAILED\n");
        std::fflush(stdout);
    } else {
        std::printf("OK\n");
        // The console draws on the same output: everything before it goes first.
        std::fflush(stdout);
        broadcast_message("Connected to %s", "...");
        run_session(record);
    }

    platform::socket_cleanup();
    broadcast_text("Press any key to continue...");
    platform::wait_for_key();
    platform::socket_close_event(record.event);
    return 0;
}
