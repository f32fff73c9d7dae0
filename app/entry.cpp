// The program entry: the command line, banner, the connection, the objects
// of one session built and taken down in order inside the session on the
// user's terminal, and the final key wait (none when the user ended the
// session with the escape key).
#include "app/entry.h"

#include <cstdio>
#include <optional>
#include <string>

#include "app/broadcast.h"
#include "app/connect.h"
#include "app/options.h"
#include "app/resolve.h"
#include "console/stdio_console.h"
#include "io/session_log.h"
#include "io/socket_stream.h"
#include "platform/platform.h"
#include "telnet/telnet.h"
#include "terminal/terminal.h"

namespace {

// One session over a connected socket. The objects live on this frame and
// go in reverse order: terminal, console, output stream, input stream.
// Returns true when the user ended it with the escape key.
bool run_session(t_socket& record, const t_options& options, io::t_session_log* log)
{
    io::t_socket_input_stream input(&record);
    io::t_socket_output_stream output(&record);
    t_stdio_console console;
    t_stdio_terminal terminal(&console);
    terminal.set_host_charset(options.charset);
    t_telnet telnet(&input, &output, &terminal);
    std::optional<t_escape_key> escape_key;
    if (options.escape_key) {
        escape_key.emplace(*options.escape_key);
        telnet.escape_key = &*escape_key;
    }
    telnet.log = log;
    telnet.run();
    return telnet.ended_by_user;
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

    std::optional<io::t_session_log> log;
    bool ended_by_user = false;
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
        // Emptied at connection: the log is this session's.
        if (!options.log_path.empty())
            log.emplace(options.log_path);
        // The console is shown on the user's terminal for as long as it
        // lives, and its last screen stays there after the end.
        platform::begin_tty_session();
        ended_by_user = run_session(record, options, log ? &*log : nullptr);
        platform::end_tty_session();
    }

    platform::socket_cleanup();
    // The escape key ends the run at once.
    if (!ended_by_user) {
        broadcast_text("Press any key to continue...");
        platform::wait_for_key();
    }
    platform::socket_close_event(record.event);
    // With the user's terminal handed back, and once only.
    if (log && !log->fault().empty())
        std::fprintf(stderr, "%s\n", log->fault().c_str());
    return 0;
}
