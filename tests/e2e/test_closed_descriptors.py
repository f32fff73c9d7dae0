"""vorlix started with some of its standard descriptors closed, as a shell
does with `vorlix HOST PORT 0<&-` or `1>&-`: the session must still
negotiate with the host, serve it and end as usual. (A descriptor the program
opens later must never take the number of a closed one: a socket on 0 would
be taken for the keyboard, a socket on 1 would receive the progress line.)
Each case runs build/vorlix in an 80 x 25 tmux pane against a host on
127.0.0.1; the descriptors left open are the pane's terminal. Every wait is
bounded; nothing is timed."""

import os

import harness
from harness import DO, IAC, SB, SE, WILL, cmd, wait_until

TERMINAL_TYPE = 24
TYPE_REQUEST = cmd(IAC, DO, TERMINAL_TYPE) + cmd(IAC, SB, TERMINAL_TYPE, 1, IAC, SE)
TYPE_REPLY = cmd(IAC, WILL, TERMINAL_TYPE) + cmd(IAC, SB, TERMINAL_TYPE, 0) + b"XTERM" + cmd(IAC, SE)

# The shell's redirections, and which of standard input and output stay the
# pane's terminal.
CASES = [
    ("0<&-", {"keyboard": False, "screen": True}),
    ("1>&-", {"keyboard": True, "screen": False}),
    ("0<&- 1>&-", {"keyboard": False, "screen": False}),
    ("0<&- 1>&- 2>&-", {"keyboard": False, "screen": False}),
]


class ClosedDescriptors(harness.PaneTest):

    workdir_prefix = "vorlix-closed-"

    def start_closed(self, redirections):
        """A new host, and vorlix connecting to it from a pane with the
        descriptors the redirections close. Returns once the host has a
        connection, or fails when the program ended without one."""
        self.end_pair()
        self.host = harness.LoopbackHost()
        self.pane = harness.Pane(self.workdir, self.tag)
        self.pane.start(["sh", "-c", 'exec "$0" "$@" ' + redirections,
                         harness.VORLIX, "127.0.0.1", str(self.host.port)])
        ended = self.pane.file("rc")
        wait_until(lambda: self.host.connected() or os.path.exists(ended), "the connection",
                   describe=self.pane.dump)
        self.assertTrue(self.host.connected(),
                        "the program ended without connecting:\n" + self.pane.dump())

    def test_session_negotiates_and_ends(self):
        for redirections, case in CASES:
            with self.subTest(redirections=redirections):
                self.start_closed(redirections)
                port = self.host.port
                self.host.send(TYPE_REQUEST)
                wait_until(lambda: TYPE_REPLY in self.host.received(), "the terminal type reply",
                           describe=lambda: repr(self.host.received()) + "\n" + self.pane.dump())
                self.assertEqual(self.host.received(), TYPE_REPLY)
                if case["screen"]:
                    self.pane.wait_text("Connecting to 127.0.0.1:%d...OK" % port)
                    self.show(b"served\r\n", "served")
                if case["keyboard"]:
                    self.pane.type("k")
                    wait_until(lambda: self.host.received().endswith(b"k"), "the key at the host")
                self.host.close()
                wait_until(lambda: self.host.client_closed, "the client to close its end",
                           describe=self.pane.dump)
                if case["keyboard"]:
                    harness.assert_ended_by_key(self, self.pane, lost_text_shown=case["screen"])
                else:
                    # No keyboard: the final key wait returns at once.
                    self.assertEqual(self.pane.exit_code(), 0)
                    harness.assert_settings_restored(self, self.pane)


if __name__ == "__main__":
    harness.main()
