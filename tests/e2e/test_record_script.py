"""scripts/record, the way to add a recording: commands typed at the local
telnet server's shell from a tmux pane, recorded into NAME.bin and NAME.keys.
The recording starts at the prompt after a `clear` and ends at the prompt
after the program; replayed, it gives the screens a person saw (colours
included); its .keys file says when each key went, how much of the .bin had
come by then, and the bytes the terminal sent for it (the cursor keys in the
mode the program had set)."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import uuid

import harness

REPLAY = os.path.join(harness.BUILD, "vorlix-replay")
RECORD = os.path.join(harness.SOURCE, "scripts", "record")


def keys(path):
    """The key lines of a .keys file: (offset, the step and the bytes)."""
    found = []
    with open(path) as listing:
        for line in listing:
            match = re.match(r"t=\s*[\d.]+ off=\s*(\d+)  (.*)$", line.rstrip("\n"))
            if match:
                found.append((int(match.group(1)), match.group(2)))
    return found


def key_lines(*pairs):
    """What a .keys file says after the offset for (step, bytes) pairs."""
    return ["%-14s %s" % pair for pair in pairs]


def replay(data):
    """vorlix-replay's rows, cursor and attribute rows for data."""
    result = subprocess.run([REPLAY, "--attrs", "-"], input=data, capture_output=True,
                            check=True, timeout=60)
    lines = result.stdout.decode("utf-8").split("\n")
    at = lines.index("attributes:")
    cursor = tuple(int(n) for n in lines[25].split()[1:3])
    return [row.rstrip() for row in lines[:25]], cursor, lines[at + 1:at + 26]


class RecordScript(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.need(REPLAY, "/usr/bin/tmux", "/usr/sbin/telnetd", "/usr/bin/less")

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vorlix-record-")
        self.home = harness.login_home(self.dir)
        self.out = os.path.join(self.dir, "out")
        self.tag = uuid.uuid4().hex

    def tearDown(self):
        harness.end_tagged(self.tag)
        shutil.rmtree(self.dir, ignore_errors=True)

    def record(self, name, *steps):
        """Records; returns the .bin's bytes and the .keys file's keys."""
        env = dict(os.environ, HOME=self.home, SHELL="/bin/bash", **{harness.TAG_NAME: self.tag})
        result = subprocess.run(["bash", RECORD, "--dir", self.out, name] + list(steps), env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(os.path.join(self.out, name + ".bin"), "rb") as recording:
            return recording.read(), keys(os.path.join(self.out, name + ".keys"))

    def test_a_command_with_colour(self):
        command = r"printf '\033[1;31mred\033[m\n'"
        # Each key waits for what it acts on (no step depends on timing).
        data, typed = self.record("colour", "until:[vx 2]", "text:" + command,
                                  "until:" + command, "Enter", "until:[vx 3]")
        self.assertEqual([said for _, said in typed],
                         key_lines(("text:" + command, command), ("Enter", "CR")))
        # The first key found the prompt after the clear, the second the
        # command echoed after it.
        rows, cursor, _ = replay(data[:typed[0][0]])
        self.assertEqual((rows[0], cursor), ("[vx 2]", (7, 0)))
        rows, cursor, _ = replay(data[:typed[1][0]])
        self.assertEqual((rows[0], cursor), ("[vx 2] " + command, (7 + len(command), 0)))

        rows, cursor, attributes = replay(data)
        self.assertEqual(rows[:4], ["[vx 2] " + command, "red", "[vx 3]", ""])
        self.assertEqual(cursor, (7, 2))
        # Bold red on black, then the default white on black.
        self.assertEqual(attributes[1][:8], "0c0c0c07")

    def test_a_full_screen_program(self):
        with open(os.path.join(self.home, "numbers.txt"), "w") as numbers:
            numbers.write("".join("line %d\n" % n for n in range(1, 101)))
        data, typed = self.record("pager", "until:[vx 2]", "text:less numbers.txt",
                                  "until:numbers.txt", "Enter", "until:numbers.txt", "Down",
                                  "until:line 25", "q", "until:[vx 3]")
        self.assertEqual([said for _, said in typed],
                         key_lines(("text:less numbers.txt", "less numbers.txt"), ("Enter", "CR"),
                                   ("Down", "ESC OB"), ("q", "q")))
        rows, _, _ = replay(data[:typed[2][0]])
        self.assertEqual((rows[0], rows[23], rows[24]), ("line 1", "line 24", "numbers.txt"))
        rows, _, _ = replay(data[:typed[3][0]])
        self.assertEqual((rows[0], rows[23]), ("line 2", "line 25"))
        rows, cursor, _ = replay(data)
        self.assertEqual(rows[:3], ["[vx 2] less numbers.txt", "[vx 3]", ""])
        self.assertEqual(cursor, (7, 1))


if __name__ == "__main__":
    unittest.main(verbosity=2)
