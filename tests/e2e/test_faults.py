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
import subprocess
import threading

import harness
from harness import DO, IAC, SB, WILL, wait_until

REPLAY = os.path.join(harness.BUILD, "vorlix-replay")


def telnet_escaped(data):
    """Data bytes as a telnet host sends them: 255 doubled, and 242 (which a
    bare data byte would be taken as a dropped urgent mark) sent as IAC 242,
    which reaches the terminal as the byte."""
    return data.replace(b"\xff", b"\xff\xff").replace(b"\xf2", b"\xff\xf2")


class Faults(harness.PaneTest):

    workdir_prefix = "vorlix-faults-"

    # ---- helpers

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

    # ---- the tests

    def test_host_resets_the_connection(self):
        self.start()
        self.show(b"before the reset\r\n", "before the reset")
        self.host.reset()
        harness.assert_ended_by_key(self, self.pane)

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
        if not os.access(REPLAY, os.X_OK):
            self.skipTest("needs vorlix-replay")
        path = os.path.join(harness.RECORDINGS, "vim.bin")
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
        got = wait_until(lambda: self.host.received_at_least(len(paste) + 1), "the whole paste",
                         describe=self.pane.dump)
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
                   timeout=harness.TIMEOUT * 3, describe=self.pane.dump)
        sender.join(harness.TIMEOUT * 5)
        self.assertFalse(sender.is_alive(), "the flood did not end")
        self.assertEqual(self.host.received(), b"typed keys")
        print("keys reached the host after %.1f MB of the flood; the flood was %.1f MB"
              % ((state["sent_when_keys_came"] or state["sent"]) / 1048576.0,
                 state["sent"] / 1048576.0))
        self.assertIsNotNone(state["sent_when_keys_came"], "the keys waited for the end of the flood")
        self.pane.wait_text("end of the flood", timeout=harness.TIMEOUT * 3)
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
    harness.main()
