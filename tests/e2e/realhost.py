"""Real telnet servers on 127.0.0.1 and a tmux pane running vorlix against them.

The whole-program tests start a server (busybox telnetd, or inetutils telnetd
run per connection under socat) that serves bash with a known prompt in a
private home directory, run build/vorlix in an 80 x 25 tmux pane on a private
socket, type into it and read the pane back. Every wait is bounded and polls
the screen; nothing is timed. Everything a test starts carries a tag in its
environment, and whatever still carries it at the end is ended.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import uuid

# Seconds any one screen condition may take to appear (a loaded 2-core
# machine can be slow; nothing depends on this being short).
TIMEOUT = float(os.environ.get("VORLIX_E2E_TIMEOUT", "60"))

# CTest counts this exit code as "skipped".
SKIP = 77

SOURCE = os.environ.get("VORLIX_SOURCE") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("VORLIX_BUILD") or os.path.join(SOURCE, "build")
VORLIX = os.path.join(BUILD, "vorlix")

PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin"
TAG_NAME = "VORLIX_E2E_TAG"


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIP)


def need(*paths):
    """Skips the whole test file unless every program in paths exists."""
    for path in paths:
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            skip(path + " is missing (bash scripts/test installs and builds what is needed)")


def wait_until(condition, what, timeout=TIMEOUT, describe=None):
    """Polls condition() until it returns a true value, which is returned.
    Fails with what (and describe(), when given) after timeout seconds."""
    deadline = time.monotonic() + timeout
    delay = 0.02
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            detail = ("\n" + describe()) if describe else ""
            raise AssertionError("timed out waiting for " + what + detail)
        time.sleep(delay)
        delay = min(delay * 2, 0.2)


def listening(port):
    """True when something listens on 127.0.0.1:port (read from /proc, so no
    connection is made and no session is started by looking)."""
    want = "0100007F:%04X" % port
    try:
        with open("/proc/net/tcp") as table:
            for line in table.readlines()[1:]:
                fields = line.split()
                if fields[1] == want and fields[3] == "0A":
                    return True
    except OSError:
        pass
    return False


def alive(pid):
    """True while pid runs (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(") ", 1)[1][0] != "Z"
    except (OSError, IndexError):
        return False


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def tagged_processes(tag):
    """Process ids whose environment holds TAG_NAME=tag."""
    needle = ("%s=%s" % (TAG_NAME, tag)).encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if needle in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


def end_tagged(tag):
    """Ends every process still carrying tag: HUP first, as a closing
    terminal would, then KILL for what is left. Returns the ids found."""
    leftovers = tagged_processes(tag)
    for sig in (signal.SIGHUP, signal.SIGKILL):
        for pid in tagged_processes(tag):
            try:
                os.kill(pid, sig)
            except OSError:
                pass
        try:
            wait_until(lambda: not tagged_processes(tag), "tagged processes to end", timeout=5)
            break
        except AssertionError:
            continue
    return leftovers


def default_signals():
    # A server started from a shell script without job control would inherit
    # SIGINT ignored, and so would every shell it serves: Ctrl+C would then
    # interrupt nothing.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGQUIT, signal.SIG_DFL)


BASHRC = r"""
PS1='[vx \#] '
PROMPT_COMMAND=
HISTFILE={dir}/history
unset MAILCHECK
"""

SHELL = """#!/bin/sh
export PATH={path} HOME={home} SHELL=/bin/bash LANG=C {tag_name}={tag}
unset LC_ALL
cd "$HOME" || exit 1
exec /bin/bash --noprofile --rcfile {dir}/bashrc -i
"""


class TelnetHost:
    """A telnet server on 127.0.0.1 serving bash with the prompt "[vx N] "
    (N the bash command number) in a fresh home directory.

    kind "busybox": busybox telnetd, which never asks the terminal type, so
    TERM=xterm comes from its own environment.
    kind "inetutils": inetutils telnetd, one per connection under socat with
    the TCP socket as its standard input (as inetd runs it); it asks the
    terminal type and sets TERM from the answer, and it scrubs the
    environment, so the served shell sets PATH and HOME itself."""

    def __init__(self, kind):
        self.kind = kind
        self.tag = uuid.uuid4().hex
        self.dir = None
        self.server = None
        self.port = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.dir = tempfile.mkdtemp(prefix="vorlix-e2e-")
        self.home = os.path.join(self.dir, "home")
        os.mkdir(self.home)
        with open(os.path.join(self.dir, "bashrc"), "w") as rc:
            rc.write(BASHRC.format(dir=self.dir))
        shell = os.path.join(self.dir, "shell")
        with open(shell, "w") as script:
            script.write(SHELL.format(path=PATH, home=self.home, tag_name=TAG_NAME,
                                      tag=self.tag, dir=self.dir))
        os.chmod(shell, 0o755)
        env = {"PATH": PATH, TAG_NAME: self.tag, "HOME": self.home}
        if self.kind == "busybox":
            need("/usr/bin/busybox")
            env["TERM"] = "xterm"
        else:
            need("/usr/bin/socat", "/usr/sbin/telnetd")
        # A free port can be taken by someone else before the server binds
        # it; then the server ends and another port is tried.
        for _ in range(5):
            self.port = free_port()
            if self.kind == "busybox":
                argv = ["busybox", "telnetd", "-F", "-K", "-b", "127.0.0.1:%d" % self.port,
                        "-l", shell]
            else:
                argv = ["socat", "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork" % self.port,
                        "EXEC:/usr/sbin/telnetd -h -E %s,nofork" % shell]
            log = open(os.path.join(self.dir, "server.log"), "ab")
            self.server = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=log, start_new_session=True,
                                           preexec_fn=default_signals)
            log.close()
            port = self.port
            up = wait_until(lambda: listening(port) or self.server.poll() is not None,
                            "the %s telnet server to listen" % self.kind)
            if up and self.server.poll() is None:
                return
        raise AssertionError("the %s telnet server did not start: %s" % (self.kind, self.log()))

    def log(self):
        try:
            with open(os.path.join(self.dir, "server.log"), errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def path(self, name):
        """A file in the served shell's home directory."""
        return os.path.join(self.home, name)

    def running(self, args):
        """True while a process of this host runs with exactly these arguments."""
        for pid in tagged_processes(self.tag):
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
                    if cmdline.read().split(b"\0")[:-1] == [a.encode() for a in args]:
                        return True
            except OSError:
                pass
        return False

    def stop(self):
        """Stops the server and ends every shell it started. Returns the ids
        of the processes that were still there to be ended."""
        leftovers = []
        if self.server is not None:
            if self.server.poll() is None:
                try:
                    os.killpg(self.server.pid, signal.SIGTERM)
                except OSError:
                    pass
                try:
                    self.server.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(self.server.pid, signal.SIGKILL)
                    self.server.wait(timeout=10)
            self.server = None
            leftovers = end_tagged(self.tag)
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None
        return leftovers


# One SGR state change, as tmux writes it in capture-pane -e output.
SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def parse_colours(line):
    """Splits one line of capture-pane -e output into (char, fg, bold) cells;
    fg is 0..15 or None for the default colour."""
    cells = []
    fg, bold = None, False
    pos = 0
    for match in SGR.finditer(line + "\x1b[m"):
        for ch in line[pos:match.start()]:
            cells.append((ch, fg, bold))
        pos = match.end()
        params = [int(p) if p else 0 for p in re.split("[;:]", match.group(1))]
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                fg, bold = None, False
            elif p == 1:
                bold = True
            elif p == 22:
                bold = False
            elif 30 <= p <= 37:
                fg = p - 30
            elif 90 <= p <= 97:
                fg = p - 90 + 8
            elif p == 39:
                fg = None
            elif p in (38, 48) and i + 1 < len(params):
                if params[i + 1] == 5 and i + 2 < len(params):
                    if p == 38:
                        fg = params[i + 2]
                    i += 2
                elif params[i + 1] == 2:
                    if p == 38:
                        fg = -1
                    i += 4
            i += 1
    return cells


class Pane:
    """A tmux server on a private socket with one pane of cols x rows running
    a command. The command runs under a small script that records the
    terminal settings before and after it and its exit code."""

    count = 0

    def __init__(self, workdir, tag, cols=80, rows=25, env=None):
        Pane.count += 1
        self.number = Pane.count
        self.workdir = workdir
        # A socket of its own in the work directory: never the user's tmux,
        # and nothing left in /tmp/tmux-UID afterwards.
        self.socket = self.file("tmux")
        self.tag = tag
        self.cols, self.rows = cols, rows
        self.env = dict(os.environ, LC_ALL="C.UTF-8", **{TAG_NAME: tag})
        self.env.update(env or {})
        self.env.pop("TMUX", None)
        self.started = False
        self.pane_pid = None

    def tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-S", self.socket] + list(args), env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        if check and result.returncode != 0:
            raise AssertionError("tmux %s failed: %s" % (" ".join(args),
                                                         result.stderr.decode(errors="replace")))
        return result.stdout.decode("utf-8", errors="replace")

    def file(self, name):
        return os.path.join(self.workdir, "pane%d.%s" % (self.number, name))

    def start(self, argv):
        script = self.file("sh")
        with open(script, "w") as out:
            out.write('stty -a > "%s" 2>&1\n' % self.file("stty-before"))
            out.write('"$@"\n')
            out.write('echo $? > "%s"\n' % self.file("rc.tmp"))
            out.write('stty -a > "%s" 2>&1\n' % self.file("stty-after"))
            out.write('mv "%s" "%s"\n' % (self.file("rc.tmp"), self.file("rc")))
        conf = self.file("tmux.conf")
        with open(conf, "w") as out:
            out.write("set -g status off\n")
            out.write("set -g remain-on-exit on\n")
            out.write("set -g default-size %dx%d\n" % (self.cols, self.rows))
            out.write("set -g history-limit 100\n")
        self.started = True
        self.tmux("-f", conf, "new-session", "-d", "-s", "e2e", "-x", str(self.cols),
                  "-y", str(self.rows), "sh " + script + " " + " ".join(
                      "'%s'" % a.replace("'", "'\\''") for a in argv))
        self.pane_pid = int(self.tmux("display-message", "-p", "-t", "e2e", "#{pane_pid}"))
        size = self.tmux("display-message", "-p", "-t", "e2e", "#{pane_width}x#{pane_height}")
        assert size.strip() == "%dx%d" % (self.cols, self.rows), "pane size " + size

    def screen(self):
        """The pane's rows, trailing blanks removed, always self.rows of them."""
        rows = self.tmux("capture-pane", "-p", "-t", "e2e").split("\n")
        rows = [r.rstrip() for r in rows[:self.rows]]
        return rows + [""] * (self.rows - len(rows))

    def coloured_screen(self):
        rows = self.tmux("capture-pane", "-p", "-e", "-t", "e2e").split("\n")
        return [parse_colours(r) for r in rows[:self.rows]]

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "-t", "e2e", "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def dump(self):
        return "--- screen ---\n" + "\n".join(self.screen()) + "\n--------------"

    def type(self, text):
        """Types text literally (every character a key)."""
        self.tmux("send-keys", "-t", "e2e", "-l", "--", text)

    def keys(self, *names):
        """Presses tmux key names: Enter, Up, NPage, Escape, C-c..."""
        self.tmux("send-keys", "-t", "e2e", *names)

    def wait(self, condition, what, timeout=TIMEOUT):
        """Waits until condition(screen rows) holds; returns the screen."""
        def check():
            rows = self.screen()
            return rows if condition(rows) else None
        return wait_until(check, what, timeout, self.dump)

    def wait_text(self, text, timeout=TIMEOUT):
        return self.wait(lambda rows: any(text in r for r in rows), repr(text) + " on screen",
                         timeout)

    def exit_code(self):
        """Waits for the command to end and returns its exit code."""
        path = self.file("rc")
        wait_until(lambda: os.path.exists(path), "the program to end", describe=self.dump)
        with open(path) as rc:
            return int(rc.read())

    def stty(self):
        with open(self.file("stty-before")) as before, open(self.file("stty-after")) as after:
            return before.read(), after.read()

    def kill(self):
        """Ends the tmux server and whatever still runs in the pane."""
        if not self.started:
            return
        self.tmux("kill-server", check=False)
        self.started = False
        if self.pane_pid:
            pid = self.pane_pid
            try:
                wait_until(lambda: not alive(pid), "the pane's command to end", timeout=10)
            except AssertionError:
                try:
                    os.killpg(pid, signal.SIGKILL)
                except OSError:
                    pass


def prompt(number):
    return "[vx %d]" % number


def last_line(rows):
    for row in reversed(rows):
        if row:
            return row
    return ""


# What must never show on a screen drawn from a host: C1 units, control
# pictures (a control character stored as text), and the telnet DM byte 0xF2
# taken as Latin-1 text.
STRAY = re.compile("[\ufffd\u2400-\u2421\u00f2]")


class Session:
    """vorlix connected to a TelnetHost in a Pane, with the shell's prompt
    counted: after the Nth command line the prompt is "[vx N+1] "."""

    def __init__(self, host):
        self.host = host
        self.pane = Pane(host.dir, host.tag)
        self.number = 1

    def __enter__(self):
        try:
            self.pane.start([VORLIX, "127.0.0.1", str(self.host.port)])
            self.wait_prompt()
        except BaseException:
            self.pane.kill()
            raise
        return self

    def __exit__(self, *exc):
        self.pane.kill()

    def wait_prompt(self):
        """Waits until the shell's current prompt is the last line shown."""
        want = prompt(self.number)
        return self.pane.wait(lambda rows: last_line(rows) == want,
                              "the prompt " + repr(want) + " on the last line")

    def run(self, command):
        """Types command and Enter and waits for the next prompt; returns the
        screen rows between the command line and that prompt."""
        self.pane.type(command)
        self.pane.keys("Enter")
        line = prompt(self.number) + " " + command
        self.number += 1
        rows = self.wait_prompt()
        return self.output(rows, line)

    def output(self, rows, line):
        """The rows after the last row equal to line, before the prompt."""
        starts = [i for i, row in enumerate(rows) if row == line]
        assert starts, "command line %r not on screen\n%s" % (line, "\n".join(rows))
        end = max(i for i, row in enumerate(rows) if row == prompt(self.number))
        return rows[starts[-1] + 1:end]

    def end(self, test):
        """Leaves the shell with exit and checks how the program ends: the
        connection-lost text, one key to end, exit code 0, and the terminal
        settings as they were before."""
        self.pane.type("exit")
        self.pane.keys("Enter")
        self.pane.wait_text("Connection lost...")
        test.assertFalse(os.path.exists(self.pane.file("rc")),
                         "the program ended before a key was pressed")
        self.pane.keys("x")
        test.assertEqual(self.pane.exit_code(), 0)
        before, after = self.pane.stty()
        test.assertEqual(after, before, "terminal settings not restored")


LONG_FILE = "".join("line %04d of a long file\n" % n for n in range(1, 1001))


class RealServerChecks:
    """What a person does in a session with a real host, for one server kind.
    Mixed into a unittest.TestCase that sets `kind`; each test is one
    session that ends with exit."""

    kind = None

    @classmethod
    def setUpClass(cls):
        need(VORLIX, "/usr/bin/tmux")
        cls.host = TelnetHost(cls.kind)
        cls.host.start()

    @classmethod
    def tearDownClass(cls):
        leftovers = cls.host.stop()
        # The server was stopped and every session ended with exit: nothing of
        # the host may have outlived that but what the stop just ended.
        assert not any(alive(pid) for pid in leftovers), leftovers

    def session(self):
        return Session(self.host)

    def assert_clean(self, rows):
        for row in rows:
            self.assertIsNone(STRAY.search(row), "stray character in %r" % row)

    def test_shell(self):
        os.mkdir(self.host.path("listing"))
        for name in ("alpha.txt", "beta.txt", "gamma"):
            with open(self.host.path("listing/" + name), "w") as f:
                f.write(name + "\n")
        with self.session() as s:
            # The terminal type and the window size reached the host.
            self.assertEqual(s.run("echo TERM=$TERM"), ["TERM=xterm"])
            self.assertEqual(s.run("tput cols; tput lines"), ["80", "25"])
            self.assertEqual(s.run("stty size"), ["25 80"])

            self.assertEqual(s.run("echo hello,   world"), ["hello, world"])
            self.assertEqual(s.run("ls listing"), ["alpha.txt  beta.txt  gamma"])

            # Colours: red text, bright green text, then the default again.
            out = s.run(r"printf '\033[31mRED\033[0m \033[1;32mGREEN\033[0m plain\n'")
            self.assertEqual(out, ["RED GREEN plain"])
            rows = s.pane.coloured_screen()
            row = next(r for r in rows if "".join(c[0] for c in r).rstrip() == "RED GREEN plain")
            self.assertTrue(all(fg in (1, 9) for _, fg, _ in row[0:3]), row[0:3])
            self.assertTrue(all(fg in (2, 10) for _, fg, _ in row[4:9]), row[4:9])
            self.assertTrue(all(fg == 10 or bold for _, fg, bold in row[4:9]), row[4:9])
            self.assertTrue(all(fg is None or fg == 7 for _, fg, _ in row[10:]), row[10:])

            # Up recalls the last command line.
            self.assertEqual(s.run("echo recall-$((6 * 7))"), ["recall-42"])
            s.pane.keys("Up")
            s.pane.wait(lambda rows: last_line(rows) ==
                        prompt(s.number) + " echo recall-$((6 * 7))", "the recalled line")
            s.pane.keys("Enter")
            s.number += 1
            rows = s.wait_prompt()
            self.assertEqual(s.output(rows, prompt(s.number - 1) + " echo recall-$((6 * 7))"),
                             ["recall-42"])

            # Ctrl+C interrupts the running command and ends the command list.
            command = "sleep 30; echo not-interrupted"
            s.pane.type(command)
            s.pane.keys("Enter")
            wait_until(lambda: self.host.running(["sleep", "30"]), "sleep to run",
                       describe=s.pane.dump)
            s.pane.keys("C-c")
            s.number += 1
            rows = s.wait_prompt()
            out = s.output(rows, prompt(s.number - 1) + " " + command)
            self.assertEqual(out, ["^C"])
            self.assertFalse(self.host.running(["sleep", "30"]))
            self.assertEqual(s.run("echo after-interrupt"), ["after-interrupt"])
            self.assert_clean(s.pane.screen())
            s.end(self)

    def test_vi(self):
        path = self.host.path("notes.txt")
        with open(path, "w") as f:
            f.write("alpha\nbravo\ncharlie\n")
        with self.session() as s:
            s.pane.type("vi notes.txt")
            s.pane.keys("Enter")
            s.pane.wait(lambda rows: rows[0:4] == ["alpha", "bravo", "charlie", "~"] and
                        rows[-1].startswith('"notes.txt" 3L'), "vi's first screen")
            # Down with the arrow key, append at the end of the line.
            s.pane.keys("Down")
            s.pane.wait(lambda rows: s.pane.cursor() == (0, 1), "the cursor on line 2")
            s.pane.type("A")
            s.pane.wait(lambda rows: "-- INSERT --" in rows[-1], "insert mode")
            s.pane.type(" delta")
            s.pane.wait(lambda rows: rows[1] == "bravo delta", "the typed text")
            s.pane.keys("Escape")
            s.pane.wait(lambda rows: "-- INSERT --" not in rows[-1], "normal mode")
            # A new line below the last one, then write and quit.
            s.pane.keys("Down", "Down")
            s.pane.type("oecho")
            s.pane.wait(lambda rows: rows[3] == "echo", "the new line")
            s.pane.keys("Escape")
            s.pane.wait(lambda rows: "-- INSERT --" not in rows[-1], "normal mode")
            s.pane.type(":wq")
            s.pane.wait(lambda rows: rows[-1] == ":wq", "the command line")
            s.pane.keys("Enter")
            s.number += 1
            rows = s.wait_prompt()
            with open(path) as f:
                self.assertEqual(f.read(), "alpha\nbravo delta\ncharlie\necho\n")
            # The shell's screen is back as it was before vi.
            self.assertIn(prompt(s.number - 1) + " vi notes.txt", rows)
            self.assertNotIn("charlie", rows)
            self.assert_clean(rows)
            s.end(self)

    def test_less(self):
        with open(self.host.path("long.txt"), "w") as f:
            f.write(LONG_FILE)
        with self.session() as s:
            s.pane.type("less long.txt")
            s.pane.keys("Enter")
            s.pane.wait(lambda rows: rows[0] == "line 0001 of a long file" and
                        rows[23] == "line 0024 of a long file" and
                        rows[24].startswith("long.txt"), "less's first page and prompt")
            s.pane.keys("NPage")
            s.pane.wait(lambda rows: rows[0] == "line 0025 of a long file" and
                        rows[23] == "line 0048 of a long file" and rows[24] == ":",
                        "the next page")
            s.pane.type("G")
            s.pane.wait(lambda rows: rows[0] == "line 0977 of a long file" and
                        rows[23] == "line 1000 of a long file" and "(END)" in rows[24],
                        "the end of the file")
            s.pane.type("q")
            s.number += 1
            rows = s.wait_prompt()
            self.assertIn(prompt(s.number - 1) + " less long.txt", rows)
            self.assertFalse(any("of a long file" in r for r in rows))
            self.assert_clean(rows)
            s.end(self)

    def test_top(self):
        with self.session() as s:
            s.pane.type("top")
            s.pane.keys("Enter")
            rows = s.pane.wait(lambda rows: rows[0].startswith("top - ") and
                               any(r.startswith("Tasks:") for r in rows) and
                               any(re.match(r"\s*PID\s+USER\b", r) for r in rows),
                               "top's header")
            self.assertTrue(any(r.startswith("MiB Mem") or r.startswith("KiB Mem")
                                for r in rows), rows)
            self.assertTrue(all(len(r) <= 80 for r in rows))
            s.pane.type("q")
            s.number += 1
            rows = s.wait_prompt()
            self.assert_clean(rows)
            s.end(self)


def main():
    import unittest
    unittest.main(module="__main__", verbosity=2)
