#!/usr/bin/env python3
"""Writes NAME.screens next to each NAME.bin of a folder of recordings: the
screen a terminal emulator (tmux, in a UTF-8 locale) shows for the first
bytes of the recording at each key offset of NAME.keys and at its end.

    expected_screens.py DIR

Each screen is a line "@ OFFSET LABEL" followed by the 25 rows of an 80 x 25
pane, trailing blanks removed. The bytes reach the pane's tty with output
processing off, so they arrive as a telnet client receives them. The tests
compare vorlix-replay --charset utf-8 with these files and need no tmux for
it; run this again after recording anew.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

COLUMNS, ROWS = 80, 25


def tmux(socket, *args):
    return subprocess.run(["tmux", "-S", socket] + list(args), capture_output=True, text=True,
                          env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=30).stdout


# tmux keeps the line-drawing set's cells as their ASCII letters; captured
# with -e they come between SO and SI. What an xterm shows for each:
LINE_DRAWING = dict(zip("`afghjklmnopqrstuvwxyz{|}~",
                        "\u25c6\u2592\u00b0\u00b1\u2424\u2518\u2510\u250c\u2514\u253c\u23ba\u23bb"
                        "\u2500\u23bc\u23bd\u251c\u2524\u2534\u252c\u2502\u2264\u2265\u03c0\u2260\u00a3\u00b7"))


def plain_row(captured):
    """A row captured with -e: its SGR sequences dropped, its line-drawing
    cells as the characters they show."""
    text = re.sub(r"\x1b\[[0-9;:]*m", "", captured)
    out, drawing = [], False
    for c in text:
        if c == "\x0e":
            drawing = True
        elif c == "\x0f":
            drawing = False
        else:
            out.append(LINE_DRAWING.get(c, c) if drawing else c)
    return "".join(out).rstrip()


def screen_of(data, work):
    """The rows tmux shows after data, once they stop changing."""
    path = os.path.join(work, "prefix.bin")
    with open(path, "wb") as out:
        out.write(data)
    # A server of its own each time: one still going away must not take the
    # new session with it.
    screen_of.count = getattr(screen_of, "count", 0) + 1
    socket = os.path.join(work, "tmux%d" % screen_of.count)
    done = os.path.join(work, "done")
    if os.path.exists(done):
        os.remove(done)
    tmux(socket, "-f", "/dev/null", "new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS),
         "sh -c 'stty -opost -echo; cat %s; touch %s; sleep 60'" % (path, done))
    tmux(socket, "set", "-g", "status", "off")
    try:
        # Every byte written, then a moment for tmux to take them in.
        for _ in range(200):
            if os.path.exists(done):
                break
            time.sleep(0.05)
        # ...and until two looks a moment apart agree.
        last = None
        for _ in range(50):
            time.sleep(0.3)
            rows = [plain_row(row) for row in tmux(socket, "capture-pane", "-p", "-e").split("\n")[:ROWS]]
            if rows == last:
                break
            last = rows
        return rows + [""] * (ROWS - len(rows))
    finally:
        tmux(socket, "kill-server")


def key_offsets(path):
    found = []
    with open(path) as listing:
        for line in listing:
            match = re.match(r"t=\s*[\d.]+\s+off=\s*(\d+)\s+(.*)$", line)
            if match:
                found.append((int(match.group(1)), match.group(2).strip()))
    return found


def main():
    folder = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="vorlix-screens-") as work:
        for name in sorted(n[:-4] for n in os.listdir(folder) if n.endswith(".bin")):
            with open(os.path.join(folder, name + ".bin"), "rb") as source:
                data = source.read()
            points = key_offsets(os.path.join(folder, name + ".keys")) + [(len(data), "end")]
            with open(os.path.join(folder, name + ".screens"), "w", encoding="utf-8") as out:
                for offset, label in points:
                    out.write("@ %d %s\n" % (offset, label))
                    for row in screen_of(data[:offset], work):
                        out.write(row + "\n")
            print(name + ".screens: %d screens" % len(points))


if __name__ == "__main__":
    main()
