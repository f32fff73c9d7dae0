// Reading the command line. Options come first, short (-e X, -eX, clusters
// such as -hV) or long (--escape X, --escape=X), and `--` ends them. After
// the host only our own options are taken as options: any other argument is
// the port or ignored, as it always was, so a port such as "-1" still
// reaches the resolver.
#include "app/options.h"

#include <cstddef>

// Printed on stdout for a command line with no host or with a fault, after the fault's own line on
// stderr.
const char usage_text[] = "Usage:\tZidurev HostAddress [port]\n";

// Lists the same five options as option_table, so an option added there is documented here by
// hand.
const char help_text[] = "Usage: vorlix [OPTIONS] HOST [PORT]\n"
                         "A telnet session with HOST (a name, an IPv4 or an IPv6 address) on PORT\n"
                         "(a number or a service name, 23 when not given).\n"
                         "\n"
                         "  -c, --charset NAME  the host's character set: latin1 (the default),\n"
                         "                      utf-8 (or utf8), cp437\n"
                         "  -e, --escape CHAR   an escape key: CHAR then . ends the session, CHAR twice\n"
                         "                      sends CHAR; one character or ^X notation, as '^]'\n"
                         "  -l, --log FILE      write every data byte the host sends to FILE\n"
                         "                      (created with mode 0600, emptied at connection)\n"
                         "  -h, --help          show this help and exit\n"
                         "  -V, --version       show the version and exit\n"
                         "  --                  end of the options\n";

const char version_text[] = "Vorlix v0.02b\n";

namespace {

// apply switches on this to decide which field of t_options an option sets or which command it
// selects.
enum class t_option_id { charset, escape, log, help, version };

struct t_known_option
{
    t_option_id id;
    char short_name;
    std::string_view long_name;
    bool takes_value;
};

// Both lookups scan this table in order and take the first match, so each short and each long name
// must appear once.
constexpr t_known_option option_table[] = {
    {t_option_id::charset, 'c', "charset", true},  {t_option_id::escape, 'e', "escape", true},
    {t_option_id::log, 'l', "log", true},          {t_option_id::help, 'h', "help", false},
    {t_option_id::version, 'V', "version", false},
};

const t_known_option* find_short(char name)
{
    for (const t_known_option& known : option_table)
        if (known.short_name == name)
            return &known;
    return nullptr;
}

// Exact comparison: an abbreviation such as "--esc" finds nothing and is reported as unknown.
const t_known_option* find_long(std::string_view name)
{
    for (const t_known_option& known : option_table)
        if (known.long_name == name)
            return &known;
    return nullptr;
}

bool looks_like_option(std::string_view argument)
{
    // "-" alone is an ordinary argument, as everywhere.
    return argument.size() >= 2 && argument[0] == '-';
}

// "--name=value" -> "name".
std::string_view long_name_of(std::string_view argument)
{
    // Without '=' find gives npos and the whole rest is the name; "--=x" gives an empty name,
    // which no row matches.
    std::string_view name = argument.substr(2);
    return name.substr(0, name.find('='));
}

// One of ours, whether or not the rest of it is well formed.
bool is_known_option(std::string_view argument)
{
    // Only called after looks_like_option, so argument[1] exists; a short cluster is judged by its
    // first letter alone, so after the host "-1" is not ours and becomes the port.
    if (argument.substr(0, 2) == "--")
        return find_long(long_name_of(argument)) != nullptr;
    return find_short(argument[1]) != nullptr;
}

// One pass over argv: next is the cursor shared by the loop and apply_next_value, which takes a
// value argument out of the loop's way.
class t_reader
{
public:
    t_reader(int argc, const char* const* argv) : count(argc), arguments(argv) {}

    t_command_line read()
    {
        bool options_ended = false;
        int positionals = 0;
        // Example: "vorlix -- -x 99" makes "-x" the host and "99" the port; "vorlix host -1"
        // reaches the else branch because positionals is 1 and '1' is no short name.
        while (next < count && !stopped()) {
            std::string_view argument = arguments[next++];
            if (!options_ended && argument == "--")
                options_ended = true;
            else if (!options_ended && looks_like_option(argument) &&
                     (positionals == 0 || is_known_option(argument)))
                read_option(argument);
            else
                take_positional(argument, positionals++);
        }
        // A request for help or the version needs no host; only a plain run without one becomes
        // usage, with an empty fault so no fault line is printed.
        if (result.command == t_command::connect && result.options.host.empty())
            result.command = t_command::usage;
        return result;
    }

private:
    int count;
    const char* const* arguments;
    // Index 0 is the program's name.
    int next = 1;
    t_command_line result;

    // The first request for help, the version or a fault decides the run.
    bool stopped() const { return result.command != t_command::connect; }

    // After this stopped() is true and the loop ends, so the first fault is the only one reported.
    void fail(std::string line)
    {
        result.command = t_command::usage;
        result.fault = "vorlix: " + std::move(line);
    }

    void take_positional(std::string_view argument, int index)
    {
        // Further arguments are ignored.
        if (index == 0)
            result.options.host = argument;
        else if (index == 1)
            result.options.port = argument;
    }

    void read_option(std::string_view argument)
    {
        if (argument.substr(0, 2) == "--")
            read_long_option(argument);
        else
            read_short_options(argument);
    }

    // "--help=x" fails, while "--log=" hands an empty value to apply, which rejects it; "--escape"
    // without '=' takes the next argument even when it starts with '-'.
    void read_long_option(std::string_view argument)
    {
        std::string_view name = long_name_of(argument);
        std::string written = "--" + std::string(name);
        const t_known_option* known = find_long(name);
        if (!known) {
            fail("unknown option '" + written + "'");
            return;
        }
        std::size_t equals = argument.find('=');
        if (!known->takes_value) {
            if (equals != std::string_view::npos)
                fail("option '" + written + "' takes no value");
            else
                apply(*known, written, {});
            return;
        }
        if (equals != std::string_view::npos)
            apply(*known, written, argument.substr(equals + 1));
        else
            apply_next_value(*known, written);
    }

    // "-hV", "-e^]", "-e ^]".
    void read_short_options(std::string_view argument)
    {
        // Example: "-hV" applies help, then stopped() ends the loop before V, so the first request
        // decides; "-le" gives 'l' the value "e".
        for (std::size_t at = 1; at < argument.size() && !stopped(); ++at) {
            std::string written = {'-', argument[at]};
            const t_known_option* known = find_short(argument[at]);
            if (!known) {
                fail("unknown option '" + written + "'");
                return;
            }
            if (!known->takes_value) {
                apply(*known, written, {});
                continue;
            }
            if (at + 1 < argument.size())
                apply(*known, written, argument.substr(at + 1));
            else
                apply_next_value(*known, written);
            // A value-taking letter used the rest of the argument or the next one, so no letters
            // remain to read.
            return;
        }
    }

    // The next argument is taken whatever it looks like: "-e --" makes "--" the escape text, which
    // escape_key_from_text rejects.
    void apply_next_value(const t_known_option& known, const std::string& written)
    {
        if (next >= count) {
            fail("option '" + written + "' needs a value");
            return;
        }
        apply(known, written, arguments[next++]);
    }

    void apply(const t_known_option& known, const std::string& written, std::string_view value)
    {
        t_options& options = result.options;
        switch (known.id) {
        case t_option_id::charset:
            if (!charset_from_name(value, options.charset))
                fail("unknown character set '" + std::string(value) + "' (latin1, utf-8 or cp437)");
            break;
        case t_option_id::escape: {
            // Decoded into a local so that options.escape_key stays empty when the text is
            // rejected.
            uint8_t key = 0;
            if (escape_key_from_text(value, key))
                options.escape_key = key;
            else
                fail("the escape key must be one character or ^X, not '" + std::string(value) + "'");
            break;
        }
        case t_option_id::log:
            if (value.empty())
                fail("option '" + written + "' needs a file name");
            else
                options.log_path = value;
            break;
        case t_option_id::help: result.command = t_command::help; break;
        case t_option_id::version: result.command = t_command::version; break;
        }
    }
};

} // namespace

t_command_line read_command_line(int argc, const char* const* argv)
{
    return t_reader(argc, argv).read();
}

// Examples: "^]" is 0x5D - 0x40 = 0x1D, "^a" is 1, "^?" is 0x7F; "^." fails as '.' lies in neither
// range, and a two-byte UTF-8 character fails on size.
bool escape_key_from_text(std::string_view text, uint8_t& out)
{
    constexpr uint8_t delete_key = 0x7F;
    uint8_t key = 0;
    if (text.size() == 1) {
        // A char above 0x7F turns negative when signed, but the cast gives its byte, which the
        // range check below then rejects.
        key = static_cast<uint8_t>(text[0]);
    } else if (text.size() == 2 && text[0] == '^') {
        // ^@ .. ^_ and ^a .. ^z are the control characters, ^? is DEL.
        char letter = text[1];
        if (letter == '?')
            key = delete_key;
        else if (letter >= '@' && letter <= '_')
            key = static_cast<uint8_t>(letter - '@');
        else if (letter >= 'a' && letter <= 'z')
            key = static_cast<uint8_t>(letter - 'a' + 1);
        else
            return false;
    } else {
        return false;
    }
    // '.' after the key ends the session, so the key itself cannot be '.';
    // a byte above ASCII is not one character of the user's text.
    if (key == '.' || key > delete_key)
        return false;
    out = key;
    return true;
}
