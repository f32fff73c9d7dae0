"""Real telnet servers on 127.0.0.1 and a tmux pane running vorlix against them.

The whole-program tests start a server (busybox telnetd, or inetutils telnetd
run per connection under socat) that serves bash with a known prompt in a
private home directory, run build/vorlix in an 80 x 25 tmux pane on a private
socket (harness.Pane), type into it and read the pane back. Every wait is
bounded and polls the screen; nothing is timed. Everything a test starts
carries a tag in its environment, and whatever still carries it at the end is
ended.

Test files run unittest through main(), which is harness.main.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import uuid

from harness import (STRAY, TAG_NAME, VORLIX, Pane, alive, assert_ended_by_key, end_tagged,
                     free_port, last_line, listening, main, need, tagged_processes, wait_until)

PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin"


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


def prompt(number):
    return "[vx %d]" % number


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
        assert_ended_by_key(test, self.pane)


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
