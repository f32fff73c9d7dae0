"""What the whole-program tests share: where the build is, bounded waits,
tagged processes, a tmux pane on a private socket running a command, a
one-connection host on 127.0.0.1 the test drives, and a test case that runs
vorlix in a pane against such a host.

Every wait is bounded and polls the condition; nothing is timed. Everything a
test starts carries a tag in its environment, and whatever still carries it
at the end is ended.
"""

import os
import pwd
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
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
# Recorded output of real hosts, NAME.bin with NAME.keys (see its README.md).
RECORDINGS = os.path.join(SOURCE, "tests", "recordings")

TAG_NAME = "VORLIX_E2E_TAG"


# Telnet command bytes.
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240


def cmd(*codes):
    return bytes(codes)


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


def socket_holders(port):
    """Process ids holding an open connection whose own end is
    127.0.0.1:port: the server side of a session on that port."""
    want = "0100007F:%04X" % port
    inodes = set()
    with open("/proc/net/tcp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if fields[1] == want and fields[3] == "01":
                inodes.add("socket:[%s]" % fields[9])
    holders = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            for fd in os.listdir("/proc/%s/fd" % entry):
                if os.readlink("/proc/%s/fd/%s" % (entry, fd)) in inodes:
                    holders.add(int(entry))
                    break
        except OSError:
            pass
    return sorted(holders)


# What a connection to 127.0.0.1 receives, printed by a separate process
# (so that it can run as another user): "refused", or how it ended
# ("closed" by the other end, or still "open" after the timeout) and the
# bytes in hexadecimal.
PROBE = r"""
import socket, sys
try:
    connection = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
except ConnectionRefusedError:
    print("refused")
    sys.exit(0)
connection.settimeout(float(sys.argv[2]))
data, ending = b"", "closed"
try:
    while True:
        chunk = connection.recv(4096)
        if not chunk:
            break
        data += chunk
except ConnectionResetError:
    pass
except socket.timeout:
    ending = "open"
print(ending, data.hex())
"""


def connection_gets(port, user=None):
    """What a connection to 127.0.0.1:port gets: ("refused", b""), or
    ("closed", bytes) when the other end closed it, or ("open", bytes) when
    it was still open after TIMEOUT seconds. With user, the connection is
    made by that user (through setpriv, so only root can ask for it)."""
    argv = [sys.executable, "-c", PROBE, str(port), str(TIMEOUT)]
    if user:
        # The system's Python: another user may not reach ours (one under a
        # home directory).
        entry = pwd.getpwnam(user)
        argv = ["setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid,
                "--clear-groups", "/usr/bin/python3"] + argv[1:]
    result = subprocess.run(argv, capture_output=True, text=True, timeout=TIMEOUT + 30)
    if result.returncode != 0:
        raise AssertionError("the connection probe failed: " + result.stderr)
    fields = result.stdout.split()
    return fields[0], bytes.fromhex(fields[1] if len(fields) > 1 else "")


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

    def tty(self):
        """The path of the pane's tty."""
        return self.tmux("display-message", "-p", "-t", "e2e", "#{pane_tty}").strip()

    def server_pid(self):
        return int(self.tmux("display-message", "-p", "-t", "e2e", "#{pid}"))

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


def login_home(workdir):
    """A new home directory in workdir for a served login shell, whose
    profile sets a prompt the tests can count: "[vx N] ", N the number of
    the command. Returns its path."""
    home = os.path.join(workdir, "home")
    os.mkdir(home)
    with open(os.path.join(home, ".bash_profile"), "w") as profile:
        profile.write("PS1='[vx \\#] '\nPROMPT_COMMAND=\nHISTFILE=%s/history\n" % workdir)
    return home


def last_line(rows):
    for row in reversed(rows):
        if row:
            return row
    return ""


# What must never show on a screen drawn from a host: C1 units, control
# pictures (a control character stored as text), and the telnet DM byte 0xF2
# taken as Latin-1 text.
STRAY = re.compile("[\ufffd\u2400-\u2421\u00f2]")


class LoopbackHost:
    """A one-connection host on 127.0.0.1 the test drives: it sends what the
    test says (TCP_NODELAY on, so each send is a packet of its own), keeps
    every byte it reads, and notices the client's close. It reads only while
    reading is on (stop_reading/start_reading). receive_buffer, when given,
    is the host socket's receive buffer, so little fits while it does not
    read. address "::1" makes it a host on the IPv6 loopback only."""

    def __init__(self, receive_buffer=None, address="127.0.0.1"):
        if ":" in address:
            self.listener = socket.socket(socket.AF_INET6)
            self.listener.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        else:
            self.listener = socket.socket()
        if receive_buffer:
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.listener.bind((address, 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.connection = None
        # A bytearray: appending stays cheap however much arrives.
        self.data = bytearray()
        self.client_closed = False
        self.lock = threading.Lock()
        self.reading = threading.Event()
        self.reading.set()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        self.listener.settimeout(TIMEOUT)
        try:
            connection, _ = self.listener.accept()
        except OSError:
            return
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.connection = connection
        while True:
            self.reading.wait()
            try:
                chunk = connection.recv(65536)
            except OSError:
                return
            if not chunk:
                self.client_closed = True
                return
            with self.lock:
                self.data += chunk

    def connected(self):
        return self.connection is not None

    def received(self):
        with self.lock:
            return bytes(self.data)

    def received_at_least(self, count, since=0):
        """What has come after the first since bytes, once it is count bytes
        or more; None before."""
        data = self.received()[since:]
        return data if len(data) >= count else None

    def stop_reading(self):
        self.reading.clear()

    def start_reading(self):
        self.reading.set()

    def send(self, data):
        self.connection.sendall(data)

    def reset(self):
        """Ends the connection with a reset (RST) instead of a close. The
        socket goes only when no thread is in a call on it, so the reading
        thread is woken first (shutting the reading side sends nothing)."""
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.shutdown(socket.SHUT_RD)
        self.thread.join(TIMEOUT)
        self.connection.close()
        self.listener.close()

    def close(self):
        """The host's end of the session: it sends no more, and goes on
        reading until the client closes too."""
        if self.connection:
            try:
                self.connection.shutdown(socket.SHUT_WR)
            except OSError:
                pass
        self.listener.close()

    def _queue(self, field, half):
        """One half of the queue column of the connection whose address
        field (1 local, 2 remote) is the host's port."""
        address = "0100007F:%04X" % self.port
        with open("/proc/net/tcp") as table:
            for line in table.readlines()[1:]:
                fields = line.split()
                if fields[field] == address and fields[3] == "01":
                    return int(fields[4].split(":")[half], 16)
        return 0

    def unread(self):
        """Bytes that have arrived on the host's socket and wait to be read
        (its receive queue in /proc/net/tcp)."""
        return self._queue(1, 1)

    def client_unsent(self):
        """Bytes the client's socket holds that the host has not taken (its
        send queue in /proc/net/tcp)."""
        return self._queue(2, 0)

    def shut(self):
        self.reading.set()
        if self.connection:
            self.connection.close()
        self.listener.close()


def assert_settings_restored(test, pane):
    before, after = pane.stty()
    test.assertEqual(after, before, "terminal settings not restored")


def assert_ended_by_key(test, pane, key="x", lost_text_shown=True):
    """The session is over: the program shows so (when the host's last bytes
    leave the text visible), waits for a key, exits with 0 after it and
    leaves the terminal as it found it."""
    if lost_text_shown:
        pane.wait_text("Connection lost...")
    test.assertFalse(os.path.exists(pane.file("rc")), "the program ended before a key was pressed")
    pane.keys(key)
    test.assertEqual(pane.exit_code(), 0)
    assert_settings_restored(test, pane)


class PaneTest(unittest.TestCase):
    """vorlix in an 80 x 25 Pane against a LoopbackHost; start() makes a new
    pair, ending the one before."""

    workdir_prefix = "vorlix-e2e-"

    @classmethod
    def setUpClass(cls):
        need(VORLIX, "/usr/bin/tmux")

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix=self.workdir_prefix)
        self.tag = uuid.uuid4().hex
        self.host = None
        self.pane = None

    def tearDown(self):
        self.end_pair()
        end_tagged(self.tag)
        shutil.rmtree(self.workdir, ignore_errors=True)

    def end_pair(self):
        if self.pane:
            self.pane.kill()
        if self.host:
            self.host.shut()

    def start(self, argv=None, receive_buffer=None, address="127.0.0.1", shown_host="127.0.0.1",
              env=None):
        """A new host on address, and a new pane running argv(port) (by
        default vorlix connecting to the host's port) with env added to its
        environment; returns once the program has connected and says so,
        naming shown_host."""
        self.end_pair()
        self.host = LoopbackHost(receive_buffer, address)
        self.pane = Pane(self.workdir, self.tag, env=env)
        port = self.host.port
        self.pane.start(argv(port) if argv else [VORLIX, address, str(port)])
        wait_until(self.host.connected, "the connection", describe=self.pane.dump)
        self.pane.wait_text("Connecting to %s:%d...OK" % (shown_host, port))

    def show(self, data, text):
        """The host sends data; waits until text is on the screen."""
        self.host.send(data)
        return self.pane.wait_text(text)

    def program_pid(self):
        """The process id of vorlix running in the pane."""
        def find():
            result = subprocess.run(["pgrep", "-P", str(self.pane.pane_pid)],
                                    capture_output=True, text=True)
            for pid in result.stdout.split():
                try:
                    with open("/proc/%s/comm" % pid) as comm:
                        if comm.read().strip() == "vorlix":
                            return int(pid)
                except OSError:
                    pass
            return None
        return wait_until(find, "the program's process")

    def finish(self, lost_text_shown=True):
        """The host has closed: the client closes its end too, and the
        session ends as assert_ended_by_key checks."""
        wait_until(lambda: self.host.client_closed, "the client to close its end",
                   describe=self.pane.dump)
        assert_ended_by_key(self, self.pane, lost_text_shown=lost_text_shown)


def main():
    unittest.main(module="__main__", verbosity=2)
