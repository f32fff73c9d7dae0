"""vorlix.exe under Wine in an 80 x 25 tmux pane against a scripted host.

Usage: smoke_wine.py PATH/TO/vorlix.exe (with WINEPREFIX set to a prefix made
for the run). The host listens on 127.0.0.1; this script plays it in one
thread: it sends a real server's negotiation and checks the replies byte for
byte, draws text, colours and line drawing and reads them back from the pane,
types keys into the pane and checks the bytes that reach the host, closes,
and checks "Connection lost..." and that one key ends the program.

What is Wine's and not the program's is allowed for here only: Escape comes
with character 0 (the key table sends ESC for it anyway), Home and End are
typed as the sequences Wine reads, Ctrl+C reaches the control handler (so
its byte goes out with the next key), leaving the alternate screen does not
bring the old contents back (the standard output handle follows the shown
buffer), and the exit code is not trusted (a 32-bit program without wine32
does nothing and exits 0), so the screen is checked.
Every wait is bounded; the tmux server is private and ended at the end.
"""

import os
import re
import shlex
import socket
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60          # any single step; a step that needs it has failed
POLL = 0.2

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240


def cmd(*codes):
    return bytes(codes)


# A real server's opening (inetutils telnetd) in its three bursts, and the
# exact answers; the window size is the pane's 80 x 25.
NEGOTIATION = [
    (cmd(IAC, WILL, 37, IAC, WILL, 38, IAC, DO, 24, IAC, DO, 32, IAC, DO, 35, IAC, DO, 39,
         IAC, DO, 36),
     cmd(IAC, DONT, 37, IAC, DONT, 38, IAC, WILL, 24, IAC, WONT, 32, IAC, WONT, 35,
         IAC, WONT, 39, IAC, WONT, 36)),
    (cmd(IAC, SB, 24, 1, IAC, SE),
     cmd(IAC, SB, 24, 0) + b"XTERM" + cmd(IAC, SE)),
    (cmd(IAC, WILL, 3, IAC, DO, 1, IAC, DO, 31, IAC, WILL, 5),
     cmd(IAC, DO, 3, IAC, WONT, 1, IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 25, IAC, SE,
         IAC, DONT, 5)),
]

# What the host draws: plain text, colours, a line-drawing box, a title.
SCREEN = (b"\x1b]0;vorlix smoke\x07"
          b"\x1b[2J\x1b[H"
          b"Hello from the host\r\n"
          b"\x1b[1;31mred\x1b[0m \x1b[32;44mgreen on blue\x1b[0m \x1b[7mreversed\x1b[m\r\n"
          b"\x1b(0lqqqk\r\nx   x\r\nmqqqj\x1b(B\r\n"
          b"\xe9t\xe9 \x1b[6;10Hplaced\r\n"
          b"ready> ")

SCREEN_LINES = [
    "Hello from the host",
    "red green on blue reversed",
    "\u250c\u2500\u2500\u2500\u2510",
    "\u2502   \u2502",
    "\u2514\u2500\u2500\u2500\u2518",
    "\u00e9t\u00e9      placed",
    "ready>",
]


class Failure(Exception):
    pass


class Pane:
    """A private tmux server with one 80 x 25 pane."""

    def __init__(self, command, environment):
        self.socket_name = "vorlix-wine-%d" % os.getpid()
        self.environment = environment
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", command)
        self.tmux("set-option", "-g", "remain-on-exit", "on")

    def tmux(self, *arguments, check=True):
        result = subprocess.run(["tmux", "-u", "-L", self.socket_name, *arguments],
                                env=self.environment, capture_output=True, timeout=TIMEOUT)
        if check and result.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(arguments), result.stderr.decode(errors="replace")))
        return result.stdout.decode("utf-8", errors="replace")

    def text(self):
        return self.tmux("capture-pane", "-p", "-t", "0")

    def styled(self):
        return self.tmux("capture-pane", "-p", "-e", "-t", "0")

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "0", *keys)

    def literal(self, text):
        self.tmux("send-keys", "-t", "0", "-l", text)

    def title(self):
        return self.tmux("display-message", "-p", "-t", "0", "#{pane_title}").strip()

    def wait_for(self, what, predicate):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            screen = self.text()
            if predicate(screen):
                return screen
            time.sleep(POLL)
        raise Failure("the pane never showed %s; it shows:\n%s" % (what, self.text()))

    def close(self):
        self.tmux("kill-server", check=False)


def styled_cells(styled_text):
    """Rows of (character, foreground, background, bold, reverse) from
    capture-pane -e output; colours are 0-15 or None for the default."""
    rows = []
    state = {"fg": None, "bg": None, "bold": False, "reverse": False}

    def apply(parameters):
        values = [int(p) if p else 0 for p in parameters.split(";")] if parameters else [0]
        i = 0
        while i < len(values):
            v = values[i]
            if v == 0:
                state.update(fg=None, bg=None, bold=False, reverse=False)
            elif v == 1:
                state["bold"] = True
            elif v == 22:
                state["bold"] = False
            elif v == 7:
                state["reverse"] = True
            elif v == 27:
                state["reverse"] = False
            elif 30 <= v <= 37:
                state["fg"] = v - 30
            elif v == 39:
                state["fg"] = None
            elif 40 <= v <= 47:
                state["bg"] = v - 40
            elif v == 49:
                state["bg"] = None
            elif 90 <= v <= 97:
                state["fg"] = v - 90 + 8
            elif 100 <= v <= 107:
                state["bg"] = v - 100 + 8
            elif v in (38, 48) and i + 2 < len(values) and values[i + 1] == 5:
                state["fg" if v == 38 else "bg"] = values[i + 2]
                i += 2
            i += 1

    for line in styled_text.split("\n"):
        row = []
        for part in re.split(r"(\x1b\[[0-9;]*[A-Za-z]|\x1b\][^\x07]*\x07|\x1b[()][0B])", line):
            if not part:
                continue
            if part.startswith("\x1b["):
                if part.endswith("m"):
                    apply(part[2:-1])
                continue
            if part.startswith("\x1b"):
                continue
            for character in part:
                row.append((character, state["fg"], state["bg"], state["bold"], state["reverse"]))
        rows.append(row)
    return rows


def find_cells(rows, text):
    """The cells of the first place text appears on the screen."""
    for row in rows:
        line = "".join(cell[0] for cell in row)
        at = line.find(text)
        if at >= 0:
            return row[at:at + len(text)]
    raise Failure("%r is not on the screen" % text)


def colour_of(value):
    """0-7 for a colour, bright ones folded onto theirs."""
    return None if value is None else value % 8


class Host:
    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.listener.settimeout(TIMEOUT)
        self.port = self.listener.getsockname()[1]
        self.connection = None

    def accept(self):
        self.connection, _ = self.listener.accept()
        self.connection.settimeout(TIMEOUT)
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def send(self, data):
        self.connection.sendall(data)

    def expect(self, expected, what):
        got = b""
        while len(got) < len(expected):
            try:
                chunk = self.connection.recv(len(expected) - len(got))
            except socket.timeout:
                break
            if not chunk:
                break
            got += chunk
        if got != expected:
            raise Failure("%s: the host got %r, expected %r" % (what, got, expected))

    def expect_nothing_waiting(self, what):
        self.connection.settimeout(0.5)
        try:
            extra = self.connection.recv(4096)
        except socket.timeout:
            extra = b""
        finally:
            self.connection.settimeout(TIMEOUT)
        if extra:
            raise Failure("%s: the host got more: %r" % (what, extra))

    def close(self):
        if self.connection:
            self.connection.close()
        self.listener.close()


def main():
    if len(sys.argv) != 2:
        print("usage: smoke_wine.py vorlix.exe", file=sys.stderr)
        return 2
    exe = os.path.abspath(sys.argv[1])
    if not os.environ.get("WINEPREFIX"):
        print("set WINEPREFIX to a prefix made for this run", file=sys.stderr)
        return 2

    environment = dict(os.environ)
    environment.pop("DISPLAY", None)
    environment.pop("WAYLAND_DISPLAY", None)
    environment.pop("TMUX", None)
    environment.update(WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                       LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")

    host = Host()
    work = tempfile.mkdtemp()
    done_file = os.path.join(work, "done")
    command = "wine %s 127.0.0.1 %d; echo $? > %s" % (shlex.quote(exe), host.port,
                                                       shlex.quote(done_file))
    pane = None
    step = "start"
    try:
        pane = Pane(command, environment)
        step = "connecting"
        host.accept()

        step = "negotiation"
        for burst, reply in NEGOTIATION:
            host.send(burst)
            host.expect(reply, "negotiation")
        host.expect_nothing_waiting("after negotiation")
        pane.wait_for("the banner and the progress line",
                      lambda s: "Vorlix v0.02b" in s
                      and ("Connecting to 127.0.0.1:%d...OK" % host.port) in s)

        step = "drawing"
        host.send(SCREEN)
        screen = pane.wait_for("the host's text", lambda s: "ready>" in s)
        lines = [line.rstrip() for line in screen.split("\n")]
        if lines[:len(SCREEN_LINES)] != SCREEN_LINES:
            raise Failure("screen rows:\n%s\nexpected:\n%s" % ("\n".join(lines[:8]),
                                                               "\n".join(SCREEN_LINES)))
        rows = styled_cells(pane.styled())
        for character, fg, bg, bold, reverse in find_cells(rows, "red"):
            if colour_of(fg) != 1 or not (bold or (fg is not None and fg >= 8)):
                raise Failure("'red' is not bright red: fg %r bold %r" % (fg, bold))
        for character, fg, bg, bold, reverse in find_cells(rows, "green on blue"):
            if colour_of(fg) != 2 or colour_of(bg) != 4:
                raise Failure("'green on blue' has fg %r bg %r" % (fg, bg))
        for character, fg, bg, bold, reverse in find_cells(rows, "reversed"):
            swapped = reverse or (colour_of(fg) == 0 and colour_of(bg) == 7)
            if not swapped:
                raise Failure("'reversed' is not reversed: fg %r bg %r" % (fg, bg))
        for character, fg, bg, bold, reverse in find_cells(rows, "Hello"):
            if colour_of(fg) not in (None, 7) or colour_of(bg) not in (None, 0) or reverse:
                raise Failure("'Hello' is not in the default colours: fg %r bg %r" % (fg, bg))
        title = pane.title()
        if title != "vorlix smoke":
            raise Failure("the title is %r" % title)

        step = "keys"
        # (what to type, the bytes the host must get)
        normal_keys = [
            (lambda: pane.literal("ab"), b"ab"),
            (lambda: pane.keys("Enter"), b"\r"),
            (lambda: pane.keys("Up"), b"\x1b[A"),
            (lambda: pane.keys("Down"), b"\x1b[B"),
            (lambda: pane.keys("Right"), b"\x1b[C"),
            (lambda: pane.keys("Left"), b"\x1b[D"),
            (lambda: pane.keys("F1"), b"\x1b[11~"),
            (lambda: pane.keys("Escape"), b"\x1b"),
            (lambda: pane.literal("\x1b[H"), b"\x1b[1~"),   # Home
            (lambda: pane.literal("\x1b[F"), b"\x1b[4~"),   # End
            (lambda: pane.keys("BSpace"), b"\x7f"),
            (lambda: pane.keys("Tab"), b"\t"),
        ]
        for type_key, expected in normal_keys:
            type_key()
            host.expect(expected, "key in normal mode")
        # Wine hands Ctrl+C to the control handler, never as a key: its 0x03
        # is queued without console input, so it leaves with the next key.
        pane.keys("C-c")
        pane.literal("z")
        host.expect(b"\x03z", "Ctrl+C, then a letter")
        # Application cursor keys.
        host.send(b"\x1b[?1hA")
        pane.wait_for("the mode change", lambda s: "ready> A" in s)
        for key, expected in (("Up", b"\x1bOA"), ("Down", b"\x1bOB"), ("Right", b"\x1bOC"),
                              ("Left", b"\x1bOD")):
            pane.keys(key)
            host.expect(expected, "key in application mode")
        pane.literal("x")
        host.expect(b"x", "letter in application mode")
        host.send(b"\x1b[?1lN")
        pane.wait_for("the mode change back", lambda s: "ready> AN" in s)
        pane.keys("Up")
        host.expect(b"\x1b[A", "key in normal mode again")
        host.expect_nothing_waiting("after the keys")

        step = "alternate screen"
        host.send(b"\x1b[?1049h\x1b[2J\x1b[Halternate screen")
        pane.wait_for("the alternate screen", lambda s: "alternate screen" in s and "ready>" not in s)
        # Under Wine the standard output handle follows whichever buffer is
        # shown, so showing it again leaves the alternate buffer in view: the
        # old contents do not come back. Only that drawing goes on is checked.
        host.send(b"\x1b[?1049l\x1b[12;1Hnormal again")
        pane.wait_for("text after leaving the alternate screen", lambda s: "normal again" in s)

        step = "host closes"
        host.connection.shutdown(socket.SHUT_WR)
        pane.wait_for('"Connection lost..."', lambda s: "Connection lost..." in s)
        if os.path.exists(done_file):
            raise Failure("the program ended before the key")
        pane.literal("q")
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(done_file) and time.monotonic() < deadline:
            time.sleep(POLL)
        if not os.path.exists(done_file):
            raise Failure("the program did not end after one key")
        print("smoke test passed: negotiation, screen, colours, line drawing, title, "
              "keys in both cursor modes, Ctrl+C, alternate screen, connection lost, final key")
        return 0
    except (Failure, OSError, subprocess.SubprocessError) as error:
        print("smoke test FAILED at %s: %s" % (step, error))
        if pane:
            try:
                print("--- pane:\n" + pane.text())
            except Exception:
                pass
        return 1
    finally:
        if pane:
            pane.close()
        host.close()
        for name in os.listdir(work):
            os.remove(os.path.join(work, name))
        os.rmdir(work)


if __name__ == "__main__":
    sys.exit(main())
