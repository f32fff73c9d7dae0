"""The session log (-l FILE): it holds exactly the host's data bytes as the
terminal took them (commands removed, IAC IAC as one 255), written as they
arrive, in a file created with mode 0600; vorlix-replay shows
the session's screen from it; a file that cannot be written is named once
at the end and the session goes on."""

import os
import subprocess

from harness import (BUILD, DO, IAC, SB, SE, VORLIX, WILL, PaneTest, cmd, main, need,
                     wait_until)

REPLAY = os.path.join(BUILD, "vorlix-replay")

# A screen drawn by a host, with negotiation and an escaped 255 in between.
SCREEN = (b"\x1b[2J\x1b[H\x1b[1;32mgreen\x1b[m text",
          cmd(IAC, DO, 24) + b"\r\nline two " + cmd(IAC, IAC) + b" latin",
          cmd(IAC, SB, 24, 1, IAC, SE) + cmd(IAC, WILL, 1) + b"\r\n\x1b[5;10Hat 5,10\x1b]0;a title\x07",
          b"\r\n\x0e\x1b(0lqqk\x1b(B done")


def data_of(arrivals):
    """The data bytes of the arrivals above, as the terminal takes them."""
    data = b"".join(arrivals)
    for command in (cmd(IAC, DO, 24), cmd(IAC, SB, 24, 1, IAC, SE), cmd(IAC, WILL, 1)):
        data = data.replace(command, b"")
    return data.replace(cmd(IAC, IAC), b"\xff")


class SessionLog(PaneTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        need(REPLAY)

    def start_logged(self, path):
        self.start(lambda port: [VORLIX, "-l", path, "127.0.0.1", str(port)])

    def test_the_log_holds_the_data_bytes_and_replays_to_the_screen(self):
        path = os.path.join(self.workdir, "session.log")
        self.start_logged(path)
        for arrival in SCREEN:
            self.host.send(arrival)
        self.pane.wait_text("done")
        replies = (cmd(IAC, WILL, 24) + cmd(IAC, SB, 24, 0) + b"XTERM" + cmd(IAC, SE)
                   + cmd(IAC, DO, 1))
        wait_until(lambda: self.host.received() == replies, "the replies",
                   describe=lambda: repr(self.host.received()))
        # Written as it arrives: all of it is there while the session runs.
        with open(path, "rb") as log:
            self.assertEqual(log.read(), data_of(SCREEN))
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)

        replay = subprocess.run([REPLAY, "--cols", "80", "--rows", "25", path], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(replay.returncode, 0, replay.stderr)
        rows = [row.rstrip() for row in replay.stdout.split("\n")[:25]]
        self.assertEqual(rows, self.pane.screen())
        self.assertIn("title: a title", replay.stdout)
        self.host.close()
        self.finish()

    def test_a_log_that_cannot_be_written_is_named_once_at_the_end(self):
        if not os.access("/dev/full", os.W_OK):
            self.skipTest("no /dev/full")
        self.start_logged("/dev/full")
        self.show(b"\x1b[2J\x1b[Hstill here", "still here")
        self.show(b"\r\nand here", "and here")
        self.pane.type("k")
        wait_until(lambda: self.host.received() == b"k", "the key at the host")
        self.host.close()
        self.finish()
        fault = "the session log /dev/full could not be written: No space left on device"
        self.assertEqual(sum(row.count(fault) for row in self.pane.screen()), 1, self.pane.dump())


if __name__ == "__main__":
    main()
