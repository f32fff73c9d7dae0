#!/usr/bin/env python3
"""Records a program run on the local telnet server: scripts/record starts
the server and runs this with its port.

usage: record.py PORT WORK_DIR OUT_DIR NAME STEP...

The recording client (recording_client.py) runs in an 80 x 25 tmux pane of
its own; once the shell's prompt has come, `clear` is typed, and the
recording starts when the screen is quiet again. Each STEP is then typed
into the pane with tmux send-keys, so that the bytes are what a terminal
sends for that key in the mode the program has set:

  a tmux key name   Enter, Up, Down, Left, Right, Home, End, NPage, PPage,
                    Tab, Escape, BSpace, Space, F1 to F12, C-x, M-x ...
  text:WORDS        WORDS typed as they are
  a number          seconds to wait before the next key (0.4 when none)
  until:TEXT        wait until TEXT has come from the host since the last
                    key (or since the start), then as long as before any key

After the last key the recording ends when the host has been quiet for a
second. OUT_DIR/NAME.bin gets the host's output from the prompt after the
`clear` on (after the telnet layer), OUT_DIR/NAME.keys the keys: seconds
since the start, the length of NAME.bin when the key went, the step, and
the bytes sent.
"""

import os
import shlex
import subprocess
import sys
import time

COLUMNS, ROWS = 80, 25
DELAY = 0.4
FIRST_DELAY = 0.3
QUIET = 1.0
TIMEOUT = 60.0
CLEAR_SCREEN = b"\x1b[2J"
CLEAR_SCROLLBACK = b"\x1b[3J"


class Pane:
    """A tmux server on a socket of its own with one pane running a command."""

    def __init__(self, work):
        self.socket = os.path.join(work, "tmux")
        self.env = dict(os.environ)
        self.env.pop("TMUX", None)

    def tmux(self, *args):
        subprocess.run(["tmux", "-S", self.socket] + list(args), env=self.env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, timeout=60)

    def start(self, argv):
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "record", "-x", str(COLUMNS),
                  "-y", str(ROWS), " ".join("'%s'" % a.replace("'", "'\\''") for a in argv))
        self.tmux("set-option", "-t", "record", "status", "off")

    def send(self, step):
        if step.startswith("text:"):
            self.tmux("send-keys", "-t", "record", "-l", "--", step[len("text:"):])
        else:
            self.tmux("send-keys", "-t", "record", step)

    def kill(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=self.env,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


def wait_for(condition, what):
    deadline = time.monotonic() + TIMEOUT
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise SystemExit("record: timed out waiting for " + what)
        time.sleep(0.05)


def read(path):
    with open(path, "rb") as data:
        return data.read()


def size_of(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


def wait_quiet(path, at_least=1):
    """Waits until path holds at least at_least bytes and has not grown for
    QUIET seconds; returns its size."""
    last = [-1, time.monotonic()]

    def quiet():
        size = size_of(path)
        now = time.monotonic()
        if size != last[0]:
            last[:] = [size, now]
        return size if size >= at_least and now - last[1] >= QUIET else None
    return wait_for(quiet, "the host to be quiet")


def sent_records(path):
    """The client's record of what went to the host: (time, offset, bytes)."""
    try:
        with open(path) as sent:
            lines = sent.read().splitlines()
    except OSError:
        return []
    return [(float(t), int(off), bytes.fromhex(data))
            for t, off, data in (line.split() for line in lines if line.count(" ") == 2)]


def spelled(data):
    """Bytes sent, as a .keys file spells them."""
    names = {0x1b: "ESC ", 0x0d: "CR", 0x09: "TAB", 0x7f: "DEL"}
    out = ""
    for byte in data:
        if byte in names:
            out += names[byte]
        elif byte < 0x20:
            out += "^" + chr(byte + 0x40)
        elif byte < 0x7f:
            out += chr(byte)
        else:
            out += "\\x%02x" % byte
    return out.rstrip()


def start_after_clear(output, entered):
    """Where the recording starts: right after the screen was cleared, in
    what came after the Enter after `clear` (at entered)."""
    at = output.rfind(CLEAR_SCREEN, entered)
    if at < 0:
        raise SystemExit("record: `clear` sent no %r" % CLEAR_SCREEN)
    at += len(CLEAR_SCREEN)
    if output.startswith(CLEAR_SCROLLBACK, at):
        at += len(CLEAR_SCROLLBACK)
    return at


class Recording:
    """The recording client in its pane, and what it has recorded so far."""

    def __init__(self, port, work):
        self.host_path = os.path.join(work, "host.bin")
        self.sent_path = os.path.join(work, "sent")
        client = os.path.join(os.path.dirname(os.path.abspath(__file__)), "recording_client.py")
        self.pane = Pane(work)
        self.pane.start([sys.executable, client, str(port), work])
        self.start = self.since = 0
        self.start_time = time.monotonic()
        self.seen = 0
        self.lines = []

    def host_output(self):
        return read(self.host_path)

    def clear(self):
        """Types `clear` at the first prompt; the recording starts right
        after the screen was cleared."""
        wait_quiet(self.host_path)
        self.pane.send("text:clear")
        self.pane.send("Enter")
        entered = wait_for(lambda: next((off for _, off, data in sent_records(self.sent_path)
                                         if b"\r" in data), None), "clear to be typed")
        wait_for(lambda: CLEAR_SCREEN in self.host_output()[entered:], "the screen to clear")
        self.start = self.since = start_after_clear(self.host_output()[:wait_quiet(self.host_path)],
                                                    entered)
        self.start_time = time.monotonic()
        self.seen = len(sent_records(self.sent_path))

    def wait_for_text(self, text):
        """Waits until text has come from the host since the last key."""
        wait_for(lambda: text in self.host_output()[self.since:], repr(text) + " from the host")

    def press(self, step):
        """Sends one key (or text) through the pane and notes it."""
        records = sent_records(self.sent_path)
        # Bytes that went without a key are the terminal's answers to the
        # program's questions.
        for t, off, data in records[self.seen:]:
            self.lines.append("# the terminal answered at t=%.3f off=%d: %s"
                              % (t - self.start_time, off - self.start, spelled(data)))
        self.seen = len(records)
        self.pane.send(step)
        records = wait_for(lambda: sent_records(self.sent_path)[self.seen:] or None,
                           "the client to send " + step)
        self.seen += len(records)
        t, self.since = records[0][0], records[0][1]
        data = b"".join(record[2] for record in records)
        self.lines.append("t=%7.3f off=%8d  %-14s %s" % (t - self.start_time,
                                                        self.since - self.start, step,
                                                        spelled(data)))

    def output(self):
        """The host's output from the start until it has been quiet."""
        return self.host_output()[self.start:wait_quiet(self.host_path)]


def record(port, work, steps):
    """Runs the steps; returns (host output, key lines)."""
    recording = Recording(port, work)
    try:
        recording.clear()
        wait = FIRST_DELAY
        for step in steps:
            if step.startswith("until:"):
                recording.wait_for_text(step[len("until:"):].encode())
                continue
            try:
                wait = float(step)
                continue
            except ValueError:
                pass
            time.sleep(DELAY if wait is None else wait)
            wait = None
            recording.press(step)
        time.sleep(wait or 0)
        return recording.output(), recording.lines
    finally:
        recording.pane.kill()


def main():
    if len(sys.argv) < 6:
        raise SystemExit(__doc__)
    port, work, out_dir, name = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    steps = sys.argv[5:]
    output, lines = record(port, work, steps)
    with open(os.path.join(out_dir, name + ".bin"), "wb") as out:
        out.write(output)
    with open(os.path.join(out_dir, name + ".keys"), "w") as out:
        out.write("# %s: keys typed while recording %s.bin\n" % (name, name))
        out.write("# t = seconds since recording start; off = byte offset in .bin when sent\n")
        out.write("# scripts/record %s\n" % shlex.join([name] + steps))
        for line in lines:
            out.write(line + "\n")
    print("record: %s.bin (%d bytes), %s.keys (%d keys)"
          % (name, len(output), name, sum(1 for line in lines if line.startswith("t="))))


if __name__ == "__main__":
    main()
