// The program entry: the command line, banner, the connection, the objects
// of one session built and taken down in order inside the session on the
// user's terminal, and the final key wait.
#include "app/entry.h"

#include <cstdio>
#include <string>

#include "app/broadcast.h"
#include "app/connect.h"
#include "app/options.h"
#include "app/resolve.h"
#include "console/stdio_console.h"
#include "io/socket_stream.h"
#include "platform/platform.h"
#include "telnet/telnet.h"
#include "terminal/terminal.h"

namespace {

// One session over a connected socket. The objects live on this frame and
// go in reverse order: terminal, console, output stream, input stream.
void run_session(t_socket& record, const t_options& options)
{
    io::t_socket_input_stream input(&record);
    io::t_socket_output_stream output(&record);
    t_stdio_console console;
    t_stdio_terminal terminal(&console);
    terminal.set_host_charset(options.charset);
    t_telnet telnet(&input, &output, &terminal);
    telnet.run();
}

// Help and version need no banner: they are the whole output.
int print_and_exit(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
    return 0;
}

int usage_error(const std::string& fault)
{
    // The line naming the fault goes with the errors; the usage is the
    // same text on the same output as for a missing host.
    if (!fault.empty())
        std::fprintf(stderr, "%s\n", fault.c_str());
    std::fputs(usage_text, stdout);
    std::fflush(stdout);
    return -1;
}

} // namespace

int run_program(int argc, char** argv)
{
    t_command_line command_line = read_command_line(argc, argv);
    if (command_line.command == t_command::help)
        return print_and_exit(help_text);
    if (command_line.command == t_command::version)
        return print_and_exit(version_text);

    std::printf("Vorlix v0.02b\n\n");
    // Resolution may wait on the network: the banner is out before it.
    std::fflush(stdout);
    if (command_line.command == t_command::usage)
        return usage_error(command_line.fault);
    const t_options& options = command_line.options;
    const std::string& host = options.host;
    const std::string& port = options.port;

    if (platform::socket_startup() != 0)
        broadcast_text("Error at WSAStartup()");
    broadcast_text("Quarnel");

    // Left unfilled when the host does not resolve; connecting then fails.
    platform::t_ipv4_address address;
    resolve_address(port.c_str(), host.c_str(), address);

    t_socket record;
    record.handle = open_tcp_socket();
    if (record.handle != platform::invalid_handle)
        record.status = 0;
    record.event = platform::socket_event_for(record.handle);

    // The progress line must be out before connect can keep us waiting.
    std::printf("Connecting to %s:%s...", host.c_str(), port.c_str());
    std::fflush(stdout);
    record.status = platform::socket_connect(record.handle, address);
    // Where this is the end of it (no IPv4 address, an IPv6 address, the
    // first address refused), the host's other addresses get their turn.
    if (record.status != 0)
        record.status = connect_to_other_addresses(record, host.c_str(), port.c_str(), address);
    if (record.status != 0) {
        std::printf("FAILED\n");
        std::fflush(stdout);
    } else {
        std::printf("OK\n");
        // The console draws on the same output: everything before it goes first.
        std::fflush(stdout);
        broadcast_message("Connected to %s", "...");
        // The console is shown on the user's terminal for as long as it
        // lives, and its last screen stays there after the end.
        platform::begin_tty_session();
        run_session(record, options);
        platform::end_tty_session();
    }

    platform::socket_cleanup();
    broadcast_text("Press any key to continue...");
    platform::wait_for_key();
    platform::socket_close_event(record.event);
    return 0;
}
