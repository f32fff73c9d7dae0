// What the code above platform/ needs from the operating system, in our own
// names and types. Declared once here; platform/posix/ and platform/win32/
// implement it. Nothing outside platform/ includes a system header.
//
// The calls follow the Windows console and socket semantics the core was
// written for: results are reported, never thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/virtual_keys.h"

namespace platform {

// A file descriptor on POSIX, a HANDLE or SOCKET on Windows.
using t_handle = std::intptr_t;
constexpr t_handle invalid_handle = -1; // INVALID_HANDLE_VALUE / INVALID_SOCKET
constexpr t_handle null_handle = 0;     // "no handle" where Windows uses NULL

// ---- Events and the wait -------------------------------------------------

// A waitable event. Auto-reset events return to unsignalled when a wait on
// them is satisfied.
t_handle create_event(bool manual_reset, bool initially_signalled);
void set_event(t_handle event);
void close_event(t_handle event);

// Waits with no time limit until one of the handles is ready and returns the
// index of the first ready one in the order given; -1 when the wait fails.
// Interrupted calls are retried. Handles that can never become ready again
// (standard input at its end) are not reported ready.
int wait_any(const t_handle* handles, int count);

// ---- Sockets ---------------------------------------------------------------

// 16 bytes of an IPv4 socket address as the socket layer takes it:
// family, port (network order), address (network order), 8 zero bytes.
struct t_ipv4_address
{
    uint8_t bytes[16] = {};
};

// Any address a connection can go to, IPv4 or IPv6, in our own terms.
struct t_ip_address
{
    bool ipv6 = false;
    uint8_t address[16] = {}; // network order; IPv4 uses the first 4 bytes
    uint16_t port = 0;
    uint32_t scope_id = 0; // the zone of an IPv6 link-local address
    friend bool operator==(const t_ip_address&, const t_ip_address&) = default;
};

// Start-up and clean-up of the socket layer (no-ops where none is needed).
// socket_startup returns 0 on success.
int socket_startup();
void socket_cleanup();

// Resolves host and port (service name or digits) into the first IPv4
// address; returns 0 on success, leaving destination untouched otherwise.
int resolve_ipv4(const char* host, const char* port, t_ipv4_address& destination);

// Every TCP address of host and port, both families, in the resolver's
// order, each once; the same refusals of a port as resolve_ipv4. Returns 0
// or the resolver's error.
int resolve_addresses(const char* host, const char* port, std::vector<t_ip_address>& addresses);

t_handle socket_create_tcp();                                       // invalid_handle on failure
int socket_connect(t_handle socket, const t_ipv4_address& address); // 0 on success
// The same for an address of either family.
t_handle socket_create_tcp(const t_ip_address& address);
int socket_connect(t_handle socket, const t_ip_address& address);
// TCP keepalive: after idle_seconds without traffic the system probes the
// peer every interval_seconds, and after probes unanswered ones the
// connection fails. Returns 0 or a negative value.
int socket_keep_alive(t_handle socket, int idle_seconds, int interval_seconds, int probes);
// Arms readiness (read-ready or closed) of socket on event and makes the
// socket non-blocking. Returns 0 or a negative value. On POSIX the socket is
// its own readiness handle and event may be the socket itself.
int socket_select_events(t_handle socket, t_handle event);
// recv/send with Windows results: byte count, 0 at orderly close (recv),
// negative on error or when recv would block. send never raises SIGPIPE, and
// returns 0 when the socket cannot take a byte now (its buffer is full, the
// host is not reading): that is no failure of the connection.
int socket_recv(t_handle socket, uint8_t* buffer, int count);
int socket_send(t_handle socket, const uint8_t* buffer, int count);
// A handle the wait reports ready when socket can take bytes again (or has
// failed, so that a send reports it). null_handle where the platform has none:
// then a sender retries at its next wake-up.
t_handle socket_writable_handle(t_handle socket);
void socket_close(t_handle socket);
// The readiness event for a socket: what create_event gives on Windows, the
// socket itself on POSIX (so socket_event_for is called after creation).
t_handle socket_event_for(t_handle socket);
void socket_close_event(t_handle event);

// ---- Console screen buffers ------------------------------------------------

struct t_coord
{
    int16_t x = 0;
    int16_t y = 0;
};

// A rectangle of cells by its inclusive edges, as the Windows console gives
// them: 16-bit edges in the console calls (t_small_rect), int edges where
// rectangles are cut and moved (t_cell_rect), so that an offset added to an
// edge cannot overflow.
template <typename t_edge>
struct t_inclusive_rect
{
    t_edge left = 0;
    t_edge top = 0;
    t_edge right = 0;
    t_edge bottom = 0;
    bool empty() const { return right < left || bottom < top; }
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    friend bool operator==(const t_inclusive_rect&, const t_inclusive_rect&) = default;
};
using t_small_rect = t_inclusive_rect<int16_t>;
using t_cell_rect = t_inclusive_rect<int>;

inline t_cell_rect widened(const t_small_rect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// The cells both hold (empty when none).
inline t_cell_rect intersect(const t_cell_rect& a, const t_cell_rect& b)
{
    return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
            a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// The same cells moved by dx columns and dy rows.
inline t_cell_rect moved_by(const t_cell_rect& rect, int dx, int dy)
{
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

struct t_screen_buffer_info
{
    t_coord size;
    t_coord cursor;
    uint16_t attribute = 0;
    t_small_rect window;
};

struct t_cursor_info
{
    uint32_t size = 20;
    bool visible = true;
};

constexpr uint32_t mode_processed_output = 0x0001;
constexpr uint32_t mode_wrap_at_eol = 0x0002;
constexpr uint32_t mode_window_input = 0x0008;
constexpr uint32_t mode_mouse_input = 0x0010;

t_handle std_output_handle();
t_handle std_input_handle();
t_handle open_console_output();  // "CONOUT$"
t_handle create_screen_buffer(); // a new, not yet shown text buffer
void close_console_handle(t_handle handle);

bool get_console_mode(t_handle handle, uint32_t& mode);
bool set_console_mode(t_handle handle, uint32_t mode);
bool get_screen_buffer_info(t_handle buffer, t_screen_buffer_info& info);
bool set_text_attribute(t_handle buffer, uint16_t attribute);
// Writes one UTF-16 code unit at the cursor, processed output, wrap as set.
bool write_code_unit(t_handle buffer, char16_t unit);
// Writes one character at the cursor, processed output, wrap as set: width
// is the cells it takes as the terminal counts them (0: it combines with the
// character before). The Windows console writes the character's UTF-16
// units and counts for itself; the emulated console keeps the width.
bool write_character(t_handle buffer, char32_t code_point, int width);
// The same for runs: each unit or character in turn, as one call would
// write it (widths[i] belongs to code_points[i]).
bool write_code_units(t_handle buffer, const char16_t* units, uint32_t count);
bool write_characters(t_handle buffer, const char32_t* code_points, const uint8_t* widths, uint32_t count);
bool set_cursor_position(t_handle buffer, t_coord position);
bool set_cursor_info(t_handle buffer, const t_cursor_info& info);
// Fill a run of cells from start, row after row; return the cells written.
uint32_t fill_attribute(t_handle buffer, uint16_t attribute, uint32_t count, t_coord start);
uint32_t fill_character(t_handle buffer, char character, uint32_t count, t_coord start);
// fill_attribute, then fill_character over the cells the attribute fill
// wrote, as one call (the emulated console makes one pass over the cells);
// returns the cells the attribute fill wrote.
uint32_t fill_cells(t_handle buffer, char character, uint16_t attribute, uint32_t count, t_coord start);
bool scroll_screen_buffer(t_handle buffer, const t_small_rect& scroll, const t_small_rect* clip,
                          t_coord destination, char fill_character, uint16_t fill_attribute);
bool set_active_screen_buffer(t_handle buffer);
// The title in UTF-8.
bool set_console_title(const char* title);
// Rings the bell as a 0x07 written to buffer does, but leaves the cursor
// and a pending wrap alone: for the console's own reports, not the host's.
void ring_bell(t_handle buffer);
// Shows what the console holds to the user (POSIX: draws the frame of the
// shown buffer on the user's terminal; Windows: nothing to do).
void present_console();

// ---- Console input ----------------------------------------------------------

constexpr uint16_t key_event_type = 0x0001;

// Bits of a key record's control_state.
constexpr uint32_t left_alt_pressed = 0x0002;
constexpr uint32_t left_ctrl_pressed = 0x0008;
constexpr uint32_t shift_pressed = 0x0010;

// The fields of a console input record the keyboard path uses.
struct t_input_record
{
    uint16_t event_type = 0;
    bool key_down = false;
    uint16_t repeat_count = 0;
    uint16_t virtual_key = 0; // vk:: (virtual_keys.h)
    uint8_t character = 0;    // in the console's 8-bit input code page; 0 = none
    uint32_t control_state = 0;
    // The same character as a Unicode code point, for hosts whose character
    // set is not the console's code page; 0 = none (or not read as Unicode).
    char32_t unicode = 0;
};

bool get_input_event_count(t_handle input, uint32_t& count);
// as_unicode: fill each key record's unicode field, where the console reads
// Unicode records only when asked (Windows: the 8-bit records otherwise).
bool read_input_records(t_handle input, t_input_record* records, uint32_t capacity, uint32_t& read,
                        bool as_unicode = false);

// Not a Windows event: text the user pasted into their terminal (a bracketed
// paste). Its bytes are taken with take_pasted_text, one text per paste
// record, in the order the records were read: the user's UTF-8, which the
// terminal sends in the host's character set.
constexpr uint16_t paste_event_type = 0x8000;
bool take_pasted_text(t_handle input, std::string& text);

// The console control handler: CTRL_C_EVENT is 0. Returns true when handled.
constexpr uint32_t ctrl_c_event = 0;
using t_ctrl_handler = bool (*)(uint32_t control_type);
bool add_ctrl_handler(t_ctrl_handler handler);
bool remove_ctrl_handler(t_ctrl_handler handler);

// ---- The clipboard ------------------------------------------------------------

// The clipboard is read without holding the caller: start_clipboard_read
// begins reading its text, and once that has ended the console input handle
// is ready and take_clipboard_text hands over the result, once. (Where the
// read is quick, the result is there at the first take.)
enum class t_clipboard_read {
    reading,   // not ended yet
    whole,     // the clipboard's text, UTF-8, up to its first NUL
    cut,       // longer than max_clipboard_text: its first part, whole characters
    none,      // no text, or no clipboard to ask
    no_answer, // the clipboard did not answer (it sent nothing for seconds)
};
// Far above what people paste; more is left out and reported as cut.
constexpr std::size_t max_clipboard_text = 64 * 1024 * 1024;
// Starts a read; false when one is going on already.
bool start_clipboard_read(t_handle input);
t_clipboard_read take_clipboard_text(t_handle input, std::string& text);

// The runtime's unbuffered single-key read without echo; returns at once
// when there is no keyboard to read.
void wait_for_key();

// ---- The session on the user's terminal ----------------------------------------

// Around the console's life in the program. On POSIX the console is drawn on
// the user's tty: begin puts the tty in raw mode, sizes the console to it and
// places its cursor where the tty's is, and arranges for the tty to be
// handed back on every way out; end hands it back with the last screen still
// showing (callable more than once). The Windows console needs neither.
// Tests and tools that only drive the console do not begin one.
void begin_tty_session();
void end_tty_session();

// ---- Files ---------------------------------------------------------------------

// Opens path for writing, emptied; a file it creates is readable and
// writable by its owner alone. invalid_handle on failure, with the system's
// error number in error.
t_handle create_private_file(const char* path, int& error);
// One write of up to count bytes: how many the file took (at least one),
// or -1 with the error number in error.
long write_file(t_handle file, const uint8_t* bytes, std::size_t count, int& error);
void close_file(t_handle file);
// The system's words for an error number of the calls above.
std::string error_text(int error);

// ---- Standard streams --------------------------------------------------------

// Opens whichever of standard input, output and error the process was started
// without (on POSIX, on /dev/null), so that no descriptor opened later takes
// one of their numbers. The program's first call, before anything opens one.
void open_missing_standard_streams();

// Standard input and output carry bytes unchanged from here on (on Windows
// the runtime otherwise turns CR LF into LF and stops reading at 0x1A).
// For tools that read or write byte streams there.
void use_binary_standard_streams();

} // namespace platform
