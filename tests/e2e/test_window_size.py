"""The window size kept current: once the host has said DO NAWS, a resize of
the pane reaches it as a new IAC SB NAWS; a storm of resizes ends with the
last size; without DO NAWS nothing is sent."""

import re

from harness import DO, IAC, SB, SE, WILL, PaneTest, cmd, main, wait_until

NAWS = 31
REPORT = re.compile(rb"\xff\xfa\x1f((?:[^\xff]|\xff\xff){4})\xff\xf0")


def naws(columns, rows):
    words = b""
    for value in (columns, rows):
        for byte in (value >> 8, value & 0xFF):
            words += bytes([byte]) * (2 if byte == IAC else 1)
    return cmd(IAC, SB, NAWS) + words + cmd(IAC, SE)


def reports(data):
    """Every window size the host was told, in order."""
    sizes = []
    for match in REPORT.finditer(data):
        words = match.group(1).replace(b"\xff\xff", b"\xff")
        sizes.append((words[0] << 8 | words[1], words[2] << 8 | words[3]))
    return sizes


class WindowSize(PaneTest):
    def resize(self, columns, rows):
        self.pane.tmux("resize-window", "-t", "e2e", "-x", str(columns), "-y", str(rows))

    def followed(self, columns, rows):
        """Waits until the program's console has taken the new size: a mark
        sent to the bottom-right corner lands in the pane's corner. Then a
        key goes through, and everything the host got before it is in."""
        def marked():
            self.host.send(b"\x1b[999;999H*")
            screen = self.pane.tmux("capture-pane", "-p", "-t", "e2e").split("\n")
            return len(screen) > rows - 1 and screen[rows - 1][columns - 1:columns] == "*"
        wait_until(marked, "the console to follow the size %dx%d" % (columns, rows),
                   describe=self.pane.dump)
        since = len(self.host.received())
        self.pane.type("k")
        wait_until(lambda: b"k" in self.host.received()[since:], "the key", describe=self.pane.dump)

    def agree(self):
        self.host.send(cmd(IAC, DO, NAWS))
        expected = cmd(IAC, WILL, NAWS) + naws(80, 25)
        wait_until(lambda: self.host.received() == expected, "the first window size",
                   describe=lambda: repr(self.host.received()))

    def test_a_resize_reaches_the_host(self):
        self.start()
        self.agree()
        for columns, rows in ((100, 30), (60, 20), (255, 40)):
            self.resize(columns, rows)
            wait_until(lambda: reports(self.host.received())[-1] == (columns, rows),
                       "the size %dx%d at the host" % (columns, rows),
                       describe=lambda: repr(self.host.received()))
        self.assertIn(naws(255, 40), self.host.received())  # 255 doubled

    def test_a_storm_of_resizes_ends_with_the_last_size(self):
        self.start()
        self.agree()
        storm = [(81 + k, 26 + k % 5) for k in range(12)] + [(90, 28)]
        for columns, rows in storm:
            self.resize(columns, rows)
        self.followed(90, 28)
        told = reports(self.host.received())
        self.assertEqual(told[-1], (90, 28), told)
        for size in told[1:]:
            self.assertIn(size, storm)
        # No backlog: no size twice in a row.
        self.assertTrue(all(a != b for a, b in zip(told, told[1:])), told)

    def test_without_do_naws_nothing_is_sent(self):
        self.start()
        self.resize(100, 30)
        self.followed(100, 30)
        self.resize(70, 22)
        self.followed(70, 22)
        self.assertEqual(self.host.received(), b"kk")


if __name__ == "__main__":
    main()
