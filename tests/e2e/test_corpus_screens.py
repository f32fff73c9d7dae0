"""The recorded output of real hosts (tests/recordings) replayed through the
terminal on an emulated 80 x 25 console (vorlix-replay), checked at the
moments a key was typed: the screen that key acted on, as the person typing saw it (vim's
status line, less's prompt, top's header, mc's panels, the prompt at the
end). Each recording also replays to the same screen when it arrives in
pieces of 1 and 7 bytes, as hosts split their output anywhere."""

import os
import re
import subprocess
import unittest

import harness

REPLAY = os.path.join(harness.BUILD, "vorlix-replay")
PROMPT = "tprobe@vm:~$"


def keys(name):
    """The keys of a recording: (label, offset) in the order typed."""
    found = []
    with open(os.path.join(harness.RECORDINGS, name + ".keys")) as listing:
        for line in listing:
            match = re.match(r"t=\s*[\d.]+\s+off=\s*(\d+)\s+(.*)$", line)
            if match:
                found.append((match.group(2), int(match.group(1))))
    return found


def offset(name, label, nth=0):
    """The offset at which the nth key whose label starts with label was
    typed: its first bytes are the screen that key acted on."""
    offsets = [off for text, off in keys(name) if text.startswith(label)]
    assert len(offsets) > nth, "%s.keys has no key %r number %d" % (name, label, nth + 1)
    return offsets[nth]


class Screen:
    """What vorlix-replay prints: the rows, the cursor, whether the cursor is
    visible, which buffer is shown, the title."""

    def __init__(self, text):
        lines = text.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        footer = dict(line.split(": ", 1) if ": " in line else (line.rstrip(":"), "")
                      for line in lines[-4:])
        self.rows = lines[:-4]
        x, y = footer["cursor"].split()
        self.cursor = (int(x), int(y))
        self.visible = footer["visible"] == "1"
        self.buffer = int(footer["buffer"])
        self.title = footer["title"]
        self.text = text

    def row(self, n):
        return self.rows[n] if n < len(self.rows) else ""


def replay(data, *options):
    result = subprocess.run([REPLAY, "--cols", "80", "--rows", "25"] + list(options) + ["-"],
                            input=data, capture_output=True, timeout=300)
    assert result.returncode == 0, result.stderr.decode(errors="replace")
    return result.stdout.decode("utf-8")


def recording(name):
    with open(os.path.join(harness.RECORDINGS, name + ".bin"), "rb") as data:
        return data.read()


class Starts(str):
    """A row that starts with this text."""


class Holds(str):
    """A row that holds this text."""


class Ends(str):
    """A row that ends with this text."""


# Per recording and key (label, which one; None for the end of the
# recording): row checks (row, text) where text is the whole row or a
# Starts, Holds or Ends, and optionally the cursor and the buffer shown
# (1 for the alternate one).
SCREENS = [
    # vim: the file's first page and the status line, in the other buffer.
    ("vim", ("Down", 0), {"rows": [
        (0, "/* sample.c - a 200-line C file used to record terminal output */"),
        (1, "#include <stdio.h>"),
        (23, "        return total - 1;"),
        (24, Starts('"sample.c" 200L, 4790B')), (24, Holds("1,1")), (24, Ends("Top"))],
        "cursor": (0, 0), "buffer": 1}),
    # vim after G: the last lines, the ruler at line 200.
    ("vim", ("gg", 0), {"rows": [
        (22, "}"), (23, "/* end of sample.c */"), (24, Holds("200,1")), (24, Ends("Bot"))],
        "cursor": (0, 23), "buffer": 1}),
    # vim after gg: the top again.
    ("vim", (":q", 0), {"rows": [
        (0, "/* sample.c - a 200-line C file used to record terminal output */"),
        (24, Holds("1,1")), (24, Ends("Top"))],
        "cursor": (0, 0), "buffer": 1}),
    ("vim", None, {"rows": [(0, PROMPT + " vim sample.c"), (1, PROMPT)],
                   "cursor": (13, 1), "buffer": 0}),

    # less: the first page with the file name as its prompt.
    ("less", ("Space", 0), {"rows": [
        (0, "                    GNU GENERAL PUBLIC LICENSE"),
        (1, "                       Version 3, 29 June 2007"),
        (24, "/usr/share/common-licenses/GPL-3")],
        "cursor": (32, 24), "buffer": 1}),
    # less after the search and before n: the colon prompt, a match shown.
    ("less", ("n (next match)", 0), {"rows": [(24, ":"), (0, Holds("warrant"))],
                                     "cursor": (1, 24), "buffer": 1}),
    ("less", ("q", 0), {"rows": [
        (23, "<https://www.gnu.org/licenses/why-not-lgpl.html>."), (24, "(END)")],
        "cursor": (5, 24), "buffer": 1}),
    ("less", None, {"rows": [(0, PROMPT + " less /usr/share/common-licenses/GPL-3"),
                             (1, PROMPT)],
                    "cursor": (13, 1), "buffer": 0}),

    # top: its summary and the column header; the process list below.
    ("top", ("q", 0), {"rows": [
        (0, Starts("top - 16:24:09 up 16 min,  2 users,  load average:")),
        (1, Starts("Tasks:  96 total,")),
        (3, Starts("MiB Mem :")),
        (6, "  PID USER      PR  NI    VIRT    RES    SHR S  %CPU  %MEM     TIME+ COMMAND"),
        (7, Ends("bash")), (8, Ends("top"))]}),
    ("top", None, {"rows": [(24, PROMPT)], "cursor": (13, 24)}),

    # htop: the meters, the header and the function key bar.
    ("htop", ("Down", 0), {"rows": [
        (1, Starts("    0[")), (2, Starts("    1[")), (3, Starts("  Mem[")),
        (7, Starts("  PID USER       PRI  NI  VIRT   RES   SHR S  CPU%")),
        (24, "F1Help  F2Setup F3SearchF4FilterF5Tree  F6SortByF7Nice -F8Nice +F9Kill  F10Quit")],
        "buffer": 1}),

    # mc: two panels drawn with line-drawing characters, the menu bar and
    # the function key bar.
    ("mc", ("Down", 0), {"rows": [
        (0, "  Left     File     Command     Options     Right"),
        (1, Starts("\u250c<\u2500 ~ \u2500\u2500\u2500")), (1, Ends("\u2500.[^]>\u2510")),
        (2, "\u2502.n     Name      \u2502 Size  \u2502Modify time \u2502"
            "\u2502.n     Name      \u2502 Size  \u2502Modify time \u2502"),
        (3, Starts("\u2502/..              \u2502UP--DIR\u2502")),
        (19, Starts("\u251c\u2500\u2500\u2500")), (19, Ends("\u2524")),
        (21, Starts("\u2514\u2500\u2500\u2500")), (21, Ends("\u2518")),
        (22, "Hint: Tab changes your current panel."),
        (23, PROMPT),
        (24, " 1Help   2Menu   3View   4Edit   5Copy   6RenMov 7Mkdir  8Delete 9PullDn10Quit")],
        "cursor": (13, 23), "buffer": 1}),
    # mc's help window over the panels.
    ("mc", ("Esc", 0), {"rows": [(2, Holds("\u2500 Help \u2500"))], "buffer": 1}),
    ("mc", None, {"rows": [(0, PROMPT + " mc"), (2, PROMPT)], "buffer": 0}),

    # nano: title bar, the file, the message and the shortcut lines.
    ("nano", ("type text", 0), {"rows": [
        (0, "  GNU nano 7.2                       scratch.txt"),
        (1, "Notes file for nano."),
        (22, "                                [ Read 3 lines ]"),
        (23, Starts("^G Help      ^O Write Out")),
        (24, Starts("^X Exit      ^R Read File"))],
        "cursor": (0, 1), "buffer": 1}),
    ("nano", ("Ctrl-X", 0), {"rows": [
        (0, "  GNU nano 7.2                       scratch.txt *"),
        (1, "Hello from the recorder."), (2, "Notes file for nano."), (4, "Third line. m")],
        "buffer": 1}),
    ("nano", None, {"rows": [(0, PROMPT + " cp notes.txt scratch.txt; nano scratch.txt"),
                             (1, PROMPT)], "buffer": 0}),

    # man: the header line, the name and the pager's prompt.
    ("man-bash", ("Space", 0), {"rows": [
        (0, "BASH(1)                     General Commands Manual                    BASH(1)"),
        (2, "NAME"), (3, "       bash - GNU Bourne-Again SHell"),
        (24, " Manual page bash(1) line 1 (press h for help or q to quit)")],
        "buffer": 1}),

    # bash line editing: the corrected line, completion listings, then the
    # screen cleared with Ctrl-L.
    ("bash-readline", ("Ctrl-L", 0), {"rows": [
        (0, PROMPT + " echo hello world"), (1, "hello world"),
        (2, PROMPT + " ls /usr/share/common-licenses/"),
        (3, Starts("Apache-2.0  CC0-1.0")),
        (6, PROMPT + " ls /usr/share/common-licenses/"),
        (10, PROMPT)], "cursor": (13, 10)}),
    ("bash-readline", None, {"rows": [(0, PROMPT), (1, "")], "cursor": (13, 0)}),

    # Output longer than the screen scrolls: the end of each shows.
    ("ls-color", None, {"rows": [(23, "ls: write error"), (24, PROMPT)],
                        "cursor": (13, 24)}),
    ("cat-gpl3", None, {"rows": [
        (22, "Public License instead of this License.  But first, please read"),
        (23, "<https://www.gnu.org/licenses/why-not-lgpl.html>."), (24, PROMPT)],
        "cursor": (13, 24)}),
]


def row_matches(row, want):
    if isinstance(want, Starts):
        return row.startswith(want)
    if isinstance(want, Holds):
        return want in row
    if isinstance(want, Ends):
        return row.endswith(want)
    return row == want


class CorpusScreens(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.need(REPLAY)

    def test_screens_at_keys(self):
        for name, key, want in SCREENS:
            data = recording(name)
            where = "end"
            if key is not None:
                where = "before %r" % key[0]
                data = data[:offset(name, key[0], key[1])]
            with self.subTest(recording=name, at=where):
                screen = Screen(replay(data))
                self.assertEqual(len(screen.rows), 25, screen.text)
                for row, text in want["rows"]:
                    self.assertTrue(row_matches(screen.row(row), text),
                                    "row %d is %r, expected %r\n%s" %
                                    (row, screen.row(row), text, screen.text))
                if "cursor" in want:
                    self.assertEqual(screen.cursor, want["cursor"], screen.text)
                if "buffer" in want:
                    self.assertEqual(screen.buffer, want["buffer"], screen.text)
                self.assertIsNone(harness.STRAY.search("\n".join(screen.rows)), screen.text)

    def test_split_arrival(self):
        names = sorted({name for name, _, _ in SCREENS})
        for name in names:
            data = recording(name)
            whole = replay(data)
            for chunk in ("1", "7"):
                with self.subTest(recording=name, chunk=chunk):
                    self.assertEqual(replay(data, "--chunk", chunk), whole)

    def test_colours(self):
        # ls --color: directories in bold blue, links in bold cyan, on black.
        screen_text = replay(recording("ls-color"), "--attrs")
        lines = screen_text.split("\n")
        at = lines.index("attributes:")
        rows, attrs = lines[:25], lines[at + 1:at + 26]
        coloured = 0
        for text, cells in zip(rows, attrs):
            match = re.match(r"l\S+ +\d+ \S+ +\S+ +\d+ \w+ +\d+ +[\d:]+ (\S+) -> ", text)
            if match:
                column = match.start(1)
                self.assertEqual(cells[2 * column:2 * column + 2], "0b", text)
                coloured += 1
        self.assertGreater(coloured, 0, screen_text)


if __name__ == "__main__":
    unittest.main(verbosity=2)
