"""The whole program against a host that misbehaves, on 127.0.0.1: it resets
the connection, closes in the middle of a negotiation or of an escape
sequence, sends a whole screen one byte per packet, stops reading while the
user pastes, floods us while keys are typed, and the user's window is resized
fifty times in a second. build/vorlix runs in an 80 x 25 tmux pane (private
socket). In each case: no crash, no hang, the host's output shown as it
should be, the end of the session reached, the exit code 0 after the final
key and the terminal settings restored. Every wait is bounded; nothing is
timed."""

import os
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import unittest
import uuid

import realhost
from realhost import wait_until

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
CORPUS = os.path.join(realhost.SOURCE, "..", "shared", "corpus")
if not os.path.isdir(CORPUS):
    CORPUS = os.path.join(realhost.SOURCE, "..", "..", "shared", "corpus")
REPLAY = os.path.join(realhost.BUILD, "vorlix-replay")


class FaultHost:
    """A one-connection host the test drives. It reads what the client sends
    only while reading is on (stop_reading/start_reading), keeps it, and
    notices the client's close."""

    def __init__(self, receive_buffer=None):
        self.listener = socket.socket()
        if receive_buffer:
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.connection = None
        self.data = b""
        self.client_closed = False
        self.lock = threading.Lock()
        self.reading = threading.Event()
        self.reading.set()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        self.listener.settimeout(realhost.TIMEOUT)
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
            return self.data

    def stop_reading(self):
        self.reading.clear()

    def start_reading(self):
        self.reading.set()

    def send(self, data):
        self.connection.sendall(data)

    def reset(self):
        """Ends the connection with a reset (RST) instead of a close."""
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        self.listener.close()

    def close(self):
        if self.connection:
            try:
                self.connection.shutdown(socket.SHUT_WR)
            except OSError:
                pass
        self.listener.close()

    def unread(self):
        """Bytes that have arrived on the host's socket and wait to be read
        (its receive queue in /proc/net/tcp)."""
        local = "0100007F:%04X" % self.port
        with open("/proc/net/tcp") as table:
            for line in table.readlines()[1:]:
                fields = line.split()
                if fields[1] == local and fields[3] == "01":
                    return int(fields[4].split(":")[1], 16)
        return 0

    def client_unsent(self):
        """Bytes the client's socket holds that the host has not taken (its
        send queue in /proc/net/tcp)."""
        remote = "0100007F:%04X" % self.port
        with open("/proc/net/tcp") as table:
            for line in table.readlines()[1:]:
                fields = line.split()
                if fields[2] == remote and fields[3] == "01":
                    return int(fields[4].split(":")[0], 16)
        return 0

    def shut(self):
        self.reading.set()
        if self.connection:
            self.connection.close()
        self.listener.close()


def telnet_escaped(data):
    """Data bytes as a telnet host sends them: 255 doubled, and 242 (which a
    bare data byte would be taken as a dropped urgent mark) sent as IAC 242,
    which reaches the terminal as the byte."""
    return data.replace(b"\xff", b"\xff\xff").replace(b"\xf2", b"\xff\xf2")


class Faults(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        realhost.need(realhost.VORLIX, "/usr/bin/tmux")

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="vorlix-faults-")
        self.tag = uuid.uuid4().hex
        self.host = None
        self.pane = None

    def tearDown(self):
        if self.pane:
            self.pane.kill()
        if self.host:
            self.host.shut()
        realhost.end_tagged(self.tag)

    # ---- helpers

    def start(self, receive_buffer=None):
        if self.pane:
            self.pane.kill()
            self.host.shut()
        self.host = FaultHost(receive_buffer)
        self.pane = realhost.Pane(self.workdir, self.tag)
        self.pane.start([realhost.VORLIX, "127.0.0.1", str(self.host.port)])
        wait_until(self.host.connected, "the connection", describe=self.pane.dump)
        self.pane.wait_text("Connecting to 127.0.0.1:%d...OK" % self.host.port)

    def show(self, data, text):
        self.host.send(data)
        return self.pane.wait_text(text)

    def program_pid(self):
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

    def process_state(self, pid):
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]

    def settled(self, pid):
        """Nothing moves for half a second: the bytes waiting at the host and
        what the program has read and written stay the same."""
        def sample():
            with open("/proc/%d/io" % pid) as io:
                counts = dict(line.split(": ") for line in io.read().splitlines())
            return self.host.unread(), counts["rchar"], counts["wchar"]
        first = sample()
        threading.Event().wait(0.5)
        return sample() == first

    def assert_waits_quietly(self, pid, what):
        """The program is asleep in its wait, not spinning: sampled twenty
        times, it is seen sleeping in most of them."""
        states = []
        for _ in range(20):
            states.append(self.process_state(pid))
            threading.Event().wait(0.05)
        self.assertGreaterEqual(states.count("S"), 15, "%s: states %s" % (what, "".join(states)))

    def finish(self, lost_text_shown=True):
        """The host has gone: the client closes its end, shows the end (when
        the host's last bytes leave the text visible), waits for a key, exits
        with 0 and leaves the terminal as it found it."""
        wait_until(lambda: self.host.client_closed, "the client to close its end",
                   describe=self.pane.dump)
        if lost_text_shown:
            self.pane.wait_text("Connection lost...")
        self.assertFalse(os.path.exists(self.pane.file("rc")),
                         "the program ended before a key was pressed")
        self.pane.keys("x")
        self.assertEqual(self.pane.exit_code(), 0)
        before, after = self.pane.stty()
        self.assertEqual(after, before, "terminal settings not restored")

    # ---- the tests

    def test_host_resets_the_connection(self):
        self.start()
        self.show(b"before the reset\r\n", "before the reset")
        self.host.reset()
        self.pane.wait_text("Connection lost...")
        self.pane.keys("x")
        self.assertEqual(self.pane.exit_code(), 0)
        before, after = self.pane.stty()
        self.assertEqual(after, before, "terminal settings not restored")

    def test_host_closes_in_the_middle_of_a_negotiation(self):
        cuts = [
            bytes([IAC]),
            bytes([IAC, DO]),
            bytes([IAC, WILL]),
            bytes([IAC, SB]),
            bytes([IAC, DO, 24, IAC, SB, 24]),
            bytes([IAC, SB, 24, 1]),
            bytes([IAC, SB, 24, 1, IAC]),
            bytes([IAC, DO, 31, IAC, SB, 31, 0]),
        ]
        for cut in cuts:
            with self.subTest(cut=cut):
                self.start()
                self.show(b"negotiating\r\n", "negotiating")
                self.host.send(cut)
                self.host.close()
                self.finish()

    def test_host_closes_in_the_middle_of_an_escape_sequence(self):
        # The end text goes through the terminal as if received: after a cut
        # control sequence it shows; inside an OSC string that never ended it
        # is taken into the string, as any printable byte is.
        cuts = [
            (b"\x1b", True),
            (b"\x1b[", True),
            (b"\x1b[3", True),
            (b"\x1b[?104", True),
            (b"\x1b(", True),
            (b"\x9b12;", True),
            (b"\x1b]0;half a title", False),
        ]
        for cut, shown in cuts:
            with self.subTest(cut=cut):
                self.start()
                self.show(b"\x1b[31mcoloured\r\n", "coloured")
                self.host.send(cut)
                self.host.close()
                self.finish(lost_text_shown=shown)

    def test_a_whole_screen_one_byte_per_packet(self):
        path = os.path.join(CORPUS, "vim.bin")
        if not (os.path.exists(path) and os.access(REPLAY, os.X_OK)):
            self.skipTest("needs the vim recording and vorlix-replay")
        with open(path, "rb") as recording:
            screen = b"\x1b[H\x1b[2J" + recording.read()
        expected = subprocess.run([REPLAY], input=screen, capture_output=True, check=True,
                                  timeout=60).stdout.decode("utf-8").split("\n")[:25]
        self.start()
        # TCP_NODELAY is on: each send is a packet of its own.
        for byte in telnet_escaped(screen):
            self.host.connection.send(bytes([byte]))
        self.pane.wait(lambda rows: rows == expected, "the screen vorlix-replay shows")
        self.host.close()
        self.finish()

    def test_host_stops_reading_while_the_user_pastes(self):
        # Six megabytes: more than the connection holds while the host does
        # not read (a megabyte fits in loopback buffers whole).
        self.start(receive_buffer=4096)
        self.show(b"ready for the paste\r\n", "ready for the paste")
        pid = self.program_pid()
        self.host.stop_reading()
        paste = b"".join(b"pasted line %07d\n" % i for i in range(400000))[:6 << 20]
        with open(os.path.join(self.workdir, "paste"), "wb") as out:
            out.write(paste)
        self.pane.tmux("load-buffer", "-b", "big", os.path.join(self.workdir, "paste"))
        self.pane.tmux("paste-buffer", "-p", "-r", "-b", "big", "-t", "e2e")
        # The connection fills up, and the program waits for room: asleep,
        # still drawing what the host sends, still taking keys.
        wait_until(lambda: self.host.unread() > 0, "the paste to reach the host's socket")
        wait_until(lambda: self.settled(pid), "the connection to fill up and the paste to be read")
        held_by_socket = self.host.client_unsent()
        print("the client's socket holds %.1f MB of the %.1f MB paste; the host has %d bytes unread"
              % (held_by_socket / 1048576.0, len(paste) / 1048576.0, self.host.unread()))
        self.assertLess(held_by_socket + self.host.unread(), len(paste),
                        "the paste fitted into the connection: nothing was held back")
        self.assert_waits_quietly(pid, "while the host does not read")
        self.show(b"the host still talks\r\n", "the host still talks")
        self.pane.type("K")
        self.assert_waits_quietly(pid, "after a key while the host does not read")
        self.assertFalse(os.path.exists(self.pane.file("rc")), "the program ended")
        # The host reads again: the whole paste arrives, in order, then the key.
        self.host.start_reading()
        got = wait_until(lambda: (lambda d: d if len(d) >= len(paste) + 1 else None)(
            self.host.received()), "the whole paste", describe=self.pane.dump)
        self.assertEqual(len(got), len(paste) + 1)
        self.assertTrue(got == paste + b"K", "the paste arrived changed or out of order")
        self.host.close()
        self.finish()

    def test_host_floods_while_keys_are_typed(self):
        self.start()
        self.show(b"before the flood\r\n", "before the flood")
        block = b"".join(b"\x1b[3%dmflood line %d with some colour\x1b[0m\r\n" % (i % 8, i)
                         for i in range(2000))
        state = {"sent": 0, "sent_when_keys_came": None}

        def flood():
            # Ten megabytes at least; on until the keys have come (within a
            # hundred), so keys that wait for the end of the flood are seen.
            try:
                while state["sent"] < 10 << 20 or (state["sent_when_keys_came"] is None
                                                   and state["sent"] < 100 << 20):
                    if state["sent_when_keys_came"] is None and b"typed keys" in self.host.received():
                        state["sent_when_keys_came"] = state["sent"]
                    self.host.send(block)
                    state["sent"] += len(block)
                self.host.send(b"\x1b[2J\x1b[Hend of the flood\r\n")
            except OSError:
                pass

        sender = threading.Thread(target=flood, daemon=True)
        sender.start()
        wait_until(lambda: state["sent"] > 1 << 20, "the flood to start")
        self.pane.type("typed keys")
        wait_until(lambda: b"typed keys" in self.host.received(), "the keys at the host",
                   timeout=realhost.TIMEOUT * 3, describe=self.pane.dump)
        sender.join(realhost.TIMEOUT * 5)
        self.assertFalse(sender.is_alive(), "the flood did not end")
        self.assertEqual(self.host.received(), b"typed keys")
        print("keys reached the host after %.1f MB of the flood; the flood was %.1f MB"
              % ((state["sent_when_keys_came"] or state["sent"]) / 1048576.0,
                 state["sent"] / 1048576.0))
        self.assertIsNotNone(state["sent_when_keys_came"], "the keys waited for the end of the flood")
        self.pane.wait_text("end of the flood", timeout=realhost.TIMEOUT * 3)
        self.host.close()
        self.finish()

    def test_resize_storm(self):
        self.start()
        self.show(b"\x1b[2J\x1b[Hbefore the storm\x1b[10;5Hmiddle", "middle")
        pid = self.program_pid()
        sizes = [(60, 20), (100, 30), (20, 5), (80, 25)]
        # Fifty window size changes as fast as tmux makes them, each a
        # SIGWINCH, and fifty more signals straight at the program.
        for i in range(50):
            cols, rows = sizes[i % len(sizes)]
            self.pane.tmux("resize-window", "-t", "e2e", "-x", str(cols), "-y", str(rows))
            os.kill(pid, signal.SIGWINCH)
        self.pane.tmux("resize-window", "-t", "e2e", "-x", "80", "-y", "25")
        # The program follows the last size when it gets to it; output that
        # comes before is placed at the size it had then, as on any terminal.
        # So the host draws again until the screen is right at 80 x 25.
        screen = b"\x1b[2J\x1b[Hafter the storm\x1b[25;1Hlast row"

        def drawn_at_the_last_size():
            rows = self.pane.screen()
            if rows[0] == "after the storm" and rows[24] == "last row":
                return True
            self.host.send(screen)
            threading.Event().wait(0.2)
            return False
        wait_until(drawn_at_the_last_size, "the screen drawn at 80 x 25 after the storm",
                   describe=self.pane.dump)
        # Nothing went to the host for the resizes; a key still does.
        self.assertEqual(self.host.received(), b"")
        self.pane.type("a")
        wait_until(lambda: self.host.received() == b"a", "the key after the storm")
        self.host.close()
        self.finish()


if __name__ == "__main__":
    realhost.main()
