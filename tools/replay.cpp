// vorlix-replay: feeds a byte stream to the terminal on an emulated console
// and prints the screen it leaves.
//
//   vorlix-replay [--cols N] [--rows N] [--attrs] [--chunk K] [--charset NAME] [FILE]
//
// FILE (standard input when missing or "-") is read 64 KiB at a time and
// handed to the terminal in chunks of K bytes (default: each read as it
// comes), with a flush after each chunk. Then the shown screen buffer is
// printed: its rows, the cursor, its visibility, which buffer is shown and
// the title, and with --attrs the low byte of every cell's attribute.
// --charset names the host's character set (latin1, utf-8, cp437) as the
// program's own option does.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/stdio_console.h"
#include "platform/emulated_console/emulated_console.h"
#include "platform/emulated_console/screen_text.h"
#include "platform/platform.h"
#include "terminal/charset.h"
#include "terminal/terminal.h"

namespace {

constexpr const char* usage =
    "usage: vorlix-replay [--cols N] [--rows N] [--attrs] [--chunk K] [--charset NAME] [FILE]";
constexpr std::size_t read_size = 64 * 1024;

struct t_options
{
    int columns = 80;
    int rows = 25;
    bool attributes = false;
    long chunk = 0; // 0: each read as it comes
    t_charset charset = t_charset::latin1;
    std::string file; // empty or "-": standard input
};

int fail(const std::string& message)
{
    std::fprintf(stderr, "vorlix-replay: %s\n", message.c_str());
    return 1;
}

// A whole decimal number from low to high, or -1.
long number_in(const char* text, long low, long high)
{
    if (!text || *text < '0' || *text > '9')
        return -1;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return -1;
    return value;
}

// Reads the command line into options; an error text when it is bad.
std::string parse(int argc, char** argv, t_options& options)
{
    bool have_file = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (word == "--cols" || word == "--rows") {
            const int limit =
                word == "--cols" ? platform::emulated::max_columns : platform::emulated::max_rows;
            long n = number_in(value, 1, limit);
            if (n < 0)
                return word + " needs a number from 1 to " + std::to_string(limit) + " (" + usage + ")";
            (word == "--cols" ? options.columns : options.rows) = static_cast<int>(n);
            ++i;
        } else if (word == "--chunk") {
            long n = number_in(value, 1, 1L << 30);
            if (n < 0)
                return "--chunk needs a number from 1 to " + std::to_string(1L << 30) + " (" + usage + ")";
            options.chunk = n;
            ++i;
        } else if (word == "--charset") {
            if (!value)
                return "--charset needs a name: latin1, utf-8 or cp437 (" + std::string(usage) + ")";
            if (!charset_from_name(value, options.charset))
                return "unknown character set " + std::string(value) + " (" + usage + ")";
            ++i;
        } else if (word == "--attrs") {
            options.attributes = true;
        } else if (word.size() > 1 && word[0] == '-') {
            return "unknown option " + word + " (" + usage + ")";
        } else if (have_file) {
            return std::string("more than one FILE (") + usage + ")";
        } else {
            options.file = word;
            have_file = true;
        }
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    t_options options;
    std::string error = parse(argc, argv, options);
    if (!error.empty())
        return fail(error);

    platform::use_binary_standard_streams();
    bool from_stdin = options.file.empty() || options.file == "-";
    const std::string name = from_stdin ? "standard input" : options.file;
    std::FILE* input = from_stdin ? stdin : std::fopen(options.file.c_str(), "rb");
    if (!input)
        return fail("cannot open " + name + ": " + std::strerror(errno));

    platform::emulated::reset(options.columns, options.rows);
    std::string screen;
    {
        t_stdio_console console;
        t_terminal terminal(&console);
        terminal.set_host_charset(options.charset);
        std::vector<uint8_t> buffer(read_size);
        long since_flush = 0; // bytes of the current chunk fed so far
        for (;;) {
            std::size_t got = std::fread(buffer.data(), 1, buffer.size(), input);
            if (got == 0)
                break;
            if (options.chunk == 0) {
                terminal.receive(buffer.data(), got);
                console.flush();
                continue;
            }
            // Chunks run on across reads.
            for (std::size_t at = 0; at < got;) {
                std::size_t piece =
                    std::min<std::size_t>(got - at, static_cast<std::size_t>(options.chunk - since_flush));
                terminal.receive(buffer.data() + at, piece);
                at += piece;
                since_flush += static_cast<long>(piece);
                if (since_flush == options.chunk) {
                    console.flush();
                    since_flush = 0;
                }
            }
        }
        if (std::ferror(input)) {
            int read_error = errno;
            if (!from_stdin)
                std::fclose(input);
            return fail("cannot read " + name + ": " + std::strerror(read_error));
        }
        if (since_flush != 0)
            console.flush();
        // Taken before the console goes: its end shows the normal screen again.
        screen = platform::emulated::screen_text(options.attributes);
    }
    if (!from_stdin)
        std::fclose(input);
    std::fwrite(screen.data(), 1, screen.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
