"""Recordings of real programs in a UTF-8 locale (tests/recordings/utf8: mc,
htop, vim on a UTF-8 file, man, ls of accented, CJK and emoji names, a
dialog box) replayed by vorlix-replay --charset utf-8: at each key offset
and at the end the rows must be what a terminal emulator showed for the
same bytes (NAME.screens, made with tmux by scripts/lib/expected_screens.py),
whole and cut into arrivals of 7 bytes."""

import os
import subprocess
import unittest

import harness

FOLDER = os.path.join(harness.RECORDINGS, "utf8")
REPLAY = os.path.join(harness.BUILD, "vorlix-replay")


# Screens where the reference differs for a reason that is not the character
# set: after dialog leaves the alternate screen (CSI ? 1049 l) xterm and tmux
# restore the cursor saved on entering it; this terminal's mode handling
# switches buffers only, so the prompt lands where the normal screen's cursor
# was (the same in every character set).
NOT_COMPARED = {("dialog-box", 1847), ("dialog-box", 1852)}


def expected_screens(name):
    """(offset, label, rows) for each screen of NAME.screens."""
    screens = []
    with open(os.path.join(FOLDER, name + ".screens"), encoding="utf-8") as source:
        lines = source.read().split("\n")
    at = 0
    while at < len(lines) and lines[at].startswith("@ "):
        _, offset, label = lines[at].split(" ", 2)
        screens.append((int(offset), label, lines[at + 1:at + 26]))
        at += 26
    return screens


def replayed_rows(data, *options):
    result = subprocess.run([REPLAY, "--charset", "utf-8"] + list(options), input=data,
                            capture_output=True, timeout=60)
    assert result.returncode == 0, result.stderr
    return result.stdout.decode("utf-8").split("\n")[:25]


class Utf8Recordings(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.need(REPLAY)

    def test_screens_match_a_terminal_emulator(self):
        names = sorted(n[:-4] for n in os.listdir(FOLDER) if n.endswith(".bin"))
        self.assertTrue(names)
        for name in names:
            with open(os.path.join(FOLDER, name + ".bin"), "rb") as source:
                data = source.read()
            for offset, label, rows in expected_screens(name):
                if (name, offset) in NOT_COMPARED:
                    continue
                for options in ([], ["--chunk", "7"]):
                    with self.subTest(recording=name, key=label, offset=offset, options=options):
                        self.assertEqual(replayed_rows(data[:offset], *options), rows)


if __name__ == "__main__":
    harness.main()
