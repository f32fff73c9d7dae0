#!/usr/bin/env python3
"""Runs every Vorlix benchmark and prints one table of figures and ratios.

Each ratio compares Vorlix with a reference measured in the same run, with
repetitions interleaved, so that the load of a shared machine falls on both
sides alike. Figures are medians.

    bench.py --build DIR --data DIR [--reps N] [--keys N] [--slice BYTES] [--only PARTS]

DIR of --data holds big-plain.bin, big-mixed.bin and big-utf8.bin
(scripts/lib/throughput_streams.py); the last is read as UTF-8, by the core
benchmark only.
PARTS is a comma list of core, e2e, draw, keys, rss (default: all).
"""

import argparse
import os
import pty
import re
import select
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import fcntl

STREAMS = ["big-plain", "big-mixed"]
CORE_STREAMS = STREAMS + ["big-utf8"]
TARGETS = {
    ("core", "big-plain"): 10.0,
    ("core", "big-mixed"): 5.0,
    ("core", "big-utf8"): 5.0,
    ("e2e", "big-plain"): 4.0,
    ("e2e", "big-mixed"): 4.0,
    ("keys", "median"): 2.0,  # at most twice the plain relay's
}
# Every child gets at most this long; a run past it is killed and reported.
CHILD_TIMEOUT = 120


def telnet_escape(data):
    """The stream as a host's telnet layer sends it: each 0xFF doubled."""
    return data.replace(b"\xff", b"\xff\xff")


class LoopbackHost:
    """A one-connection host on 127.0.0.1 that sends a stream as fast as the
    client reads it and closes, or (stream None) keeps the connection open
    and hands what arrives to the caller."""

    def __init__(self, stream=None):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.listener.settimeout(CHILD_TIMEOUT)
        self.port = self.listener.getsockname()[1]
        self.stream = stream
        self.connection = None
        self.sent = threading.Event()
        self.error = None
        if stream is not None:
            self.thread = threading.Thread(target=self._send, daemon=True)
            self.thread.start()

    def _send(self):
        try:
            conn, _ = self.listener.accept()
            with conn:
                conn.sendall(self.stream)
                conn.shutdown(socket.SHUT_WR)
                self.sent.set()
                # Whatever the client says back is read and dropped until it
                # goes away, so that its writes never block.
                conn.settimeout(CHILD_TIMEOUT)
                while conn.recv(65536):
                    pass
        except OSError as error:
            self.error = error
            self.sent.set()

    def accept(self):
        self.connection, _ = self.listener.accept()
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return self.connection

    def close(self):
        if self.connection:
            self.connection.close()
        self.listener.close()


def spawn_in_pty(argv, columns, rows):
    """Starts argv on a new pty of columns x rows; returns (pid, master fd)."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    return pid, master


# The client asks the terminal where its cursor is when it starts; a terminal
# answers. (Split across reads the question goes unanswered and the client
# goes on after its own short wait.)
CURSOR_QUERY = b"\x1b[6n"
CURSOR_REPORT = b"\x1b[1;1R"


def answer_queries(master, chunk):
    if CURSOR_QUERY in chunk:
        os.write(master, CURSOR_REPORT)


def peak_rss_kib(pid):
    """The peak resident size of pid's present program (VmHWM), 0 when gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def reap(pid, deadline):
    """Waits for pid until deadline (killing it then); returns (status, rusage)."""
    while True:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            return status, usage
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            _, status, usage = os.wait4(pid, 0)
            return None, usage
        time.sleep(0.01)


def median(values):
    return statistics.median(values) if values else float("nan")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


# ---- core throughput -----------------------------------------------------------


def bench_core(args, table):
    files = [os.path.join(args.data, name + ".bin") for name in CORE_STREAMS]
    command = [os.path.join(args.build, "vorlix-bench-core"), "--reps", str(args.reps)]
    if args.slice:
        command += ["--slice", str(args.slice)]
    result = subprocess.run(command + files, capture_output=True, text=True, timeout=CHILD_TIMEOUT * 4)
    if result.returncode != 0:
        raise RuntimeError("vorlix-bench-core failed: " + result.stderr.strip())
    rates = {}
    for line in result.stdout.splitlines():
        match = re.match(r"core (\S+) (\S+) ([0-9.]+) MB/s", line)
        if match:
            rates[(match.group(1), match.group(2))] = float(match.group(3))
    for stream in CORE_STREAMS:
        ours = rates.get((stream, "vorlix"))
        ref = rates.get((stream, "libvterm"))
        table.row(stream, "core in-process 80x25, MB/s", ours, "libvterm", ref,
                  ("core", stream), higher_is_better=True)
        table.note(f"{stream}: minimal state machine over a ring grid (the ceiling): "
                   f"{rates.get((stream, 'ceiling'), float('nan')):.0f} MB/s")


# ---- end to end, headless --------------------------------------------------------


def time_vorlix_headless(args, stream):
    host = LoopbackHost(telnet_escape(stream))
    start = time.monotonic()
    child = subprocess.Popen([args.vorlix, "127.0.0.1", str(host.port)],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        child.wait(timeout=CHILD_TIMEOUT)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        raise RuntimeError("vorlix did not finish the headless run")
    took = time.monotonic() - start
    host.thread.join(5)
    host.close()
    if not host.sent.is_set() or host.error:
        raise RuntimeError(f"the loopback host did not send everything: {host.error}")
    return took


def time_tmux(path):
    """Seconds from the go signal until cat has written the whole file into
    a detached 80x25 tmux pane (all but the last pty buffer read by tmux)."""
    name = f"vorlix-bench-{os.getpid()}"
    tmux = ["tmux", "-L", name, "-f", "/dev/null"]
    subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25",
                           f"tmux -L {name} wait-for go; cat '{path}'; tmux -L {name} wait-for -S done; sleep 60"],
                   check=True, timeout=30)
    try:
        time.sleep(0.2)
        start = time.monotonic()
        subprocess.run(tmux + ["wait-for", "-S", "go"], check=True, timeout=30)
        subprocess.run(tmux + ["wait-for", "done"], check=True, timeout=CHILD_TIMEOUT)
        return time.monotonic() - start
    finally:
        subprocess.run(tmux + ["kill-server"], capture_output=True, timeout=30)


def bench_e2e(args, streams, table):
    for name, stream in streams.items():
        path = os.path.join(args.data, name + ".bin")
        ours, theirs = [], []
        for _ in range(args.e2e_reps):
            ours.append(time_vorlix_headless(args, stream))
            theirs.append(time_tmux(path))
        megabytes = len(stream) / 1e6
        table.row(name, "end to end headless, MB/s", megabytes / median(ours),
                  "tmux+cat", megabytes / median(theirs), ("e2e", name), higher_is_better=True)
        table.note(f"{name}: wall time vorlix {median(ours):.2f} s, tmux {median(theirs):.2f} s "
                   f"(median of {args.e2e_reps}, {megabytes:.0f} MB)")


# ---- drawing on a pty, and the memory of a session --------------------------------


def run_in_pty(args, stream, columns, rows, trace=None):
    """Runs a whole session on a pty of columns x rows while a loopback host
    sends stream; returns (bytes written to the terminal, seconds, peak RSS in KiB)."""
    host = LoopbackHost(telnet_escape(stream))
    argv = [args.vorlix, "127.0.0.1", str(host.port)]
    if trace:
        argv = [shutil.which("strace"), "-f", "-qq", "-o", trace,
                "-e", "trace=read,recvfrom,recvmsg,write,writev,sendto,connect"] + argv
    start = time.monotonic()
    pid, master = spawn_in_pty(argv, columns, rows)
    written = peak = 0
    deadline = time.monotonic() + CHILD_TIMEOUT
    last_key = last_peak = 0.0
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(master, 1 << 16)
                except OSError:  # the pty is gone: the session ended
                    break
                if not chunk:
                    break
                written += len(chunk)
                answer_queries(master, chunk)
            # The peak is read from /proc while the client runs: the rusage of
            # a child forked from this (large) process would count our pages.
            if not trace and time.monotonic() - last_peak > 0.05:
                peak = max(peak, peak_rss_kib(pid))
                last_peak = time.monotonic()
            # Once the host has closed, the client ends after one key.
            if host.sent.is_set() and time.monotonic() - last_key > 0.2:
                os.write(master, b"q")
                last_key = time.monotonic()
        took = time.monotonic() - start
    finally:
        status, usage = reap(pid, time.monotonic() + 10)
        os.close(master)
        host.close()
    if status is None:
        raise RuntimeError("the session on the pty did not end")
    return written, took, peak


def strace_works():
    strace = shutil.which("strace")
    if not strace:
        return False
    result = subprocess.run([strace, "-f", "-qq", "-o", os.devnull, "true"], capture_output=True, timeout=30)
    return result.returncode == 0


def count_batches_and_frames(trace):
    """From an strace log: socket reads that delivered bytes (batches) and
    writes to the terminal (frames)."""
    socket_fds, tty_fds = set(), {1}
    batches = frames = 0
    for line in open(trace, errors="replace"):
        match = re.match(r"\d+\s+(\w+)\((\d+),.*\)\s+=\s+(-?\d+)", line)
        if not match:
            continue
        call, fd, result = match.group(1), int(match.group(2)), int(match.group(3))
        if call == "connect" and result == 0:
            socket_fds.add(fd)
        elif call in ("read", "recvfrom", "recvmsg") and fd in socket_fds and result > 0:
            batches += 1
        elif call in ("write", "writev") and fd in tty_fds and result > 0:
            frames += 1
    return batches, frames


def bench_draw(args, streams, table, memory):
    for name, stream in streams.items():
        megabytes = len(stream) / 1e6
        written, took, rss = run_in_pty(args, stream, 80, 25)
        memory[(name, 80, 25)] = rss
        table.row(name, "drawing 80x25: terminal bytes per MB", written / megabytes, None, None, None)
        table.row(name, "drawing 80x25: MB/s on the pty", megabytes / took, None, None, None)
        if not strace_works():
            table.note(f"{name}: frames per socket read not counted (strace cannot trace here)")
            continue
        trace = os.path.join(args.temp, "draw.strace")
        run_in_pty(args, stream, 80, 25, trace=trace)
        batches, frames = count_batches_and_frames(trace)
        # The client writes each frame with one write.
        table.row(name, "drawing: frames per socket read", frames / batches if batches else float("nan"),
                  None, None, None)
        table.note(f"{name}: {batches} socket reads (batches), {frames} frames written to the terminal "
                   "(counted by strace in a second run)")


def bench_rss(args, streams, table, memory):
    name = "big-mixed" if "big-mixed" in streams else next(iter(streams))
    for columns, rows in ((80, 25), (300, 100)):
        if (name, columns, rows) not in memory:
            memory[(name, columns, rows)] = run_in_pty(args, streams[name], columns, rows)[2]
        table.row(name, f"peak RSS {columns}x{rows} session, MiB", memory[(name, columns, rows)] / 1024,
                  None, None, None)
    table.note("what grows with the window: 17 bytes a cell (a 16-byte cell of code point, attribute, width "
               "and combining characters, and a written flag) in each screen buffer (two), in the frame "
               "handed to the writer and in the writer's copies of what the terminal shows (two): about "
               "85 bytes a cell, 2.6 MB at 300x100")


# ---- keyboard latency ----------------------------------------------------------


def key_latencies(argv_for_port, keys):
    """Writes keys one at a time into the client's pty and times each until it
    arrives at the loopback host; returns the latencies in microseconds."""
    host = LoopbackHost()
    pid, master = spawn_in_pty(argv_for_port(host.port), 80, 25)
    stop = threading.Event()

    def drain():  # whatever the client draws is read and dropped
        while not stop.is_set():
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(master, 1 << 16)
                except OSError:
                    return
                if not chunk:
                    return
                answer_queries(master, chunk)

    drainer = threading.Thread(target=drain, daemon=True)
    drainer.start()
    latencies = []
    try:
        conn = host.accept()
        conn.settimeout(10)
        time.sleep(1.0)  # let the client settle (raw mode, first frame)
        conn.setblocking(False)
        try:
            while conn.recv(65536):
                pass
        except BlockingIOError:
            pass
        conn.settimeout(10)
        for i in range(keys):
            key = bytes([ord("a") + i % 26])
            start = time.perf_counter_ns()
            os.write(master, key)
            got = b""
            while key not in got:
                chunk = conn.recv(64)
                if not chunk:
                    raise RuntimeError("the client closed the connection")
                got += chunk
            latencies.append((time.perf_counter_ns() - start) / 1000)
    finally:
        stop.set()
        host.close()
        time.sleep(0.2)  # the host is gone: the client ends after one more key
        try:
            os.write(master, b"q")
        except OSError:
            pass
        reap(pid, time.monotonic() + 5)
        drainer.join(1)
        os.close(master)
    return latencies


def bench_keys(args, table):
    socat = shutil.which("socat")
    ours, floor = [], []
    # Interleaved in blocks so both see the same machine load.
    blocks = 4
    for _ in range(blocks):
        ours += key_latencies(lambda port: [args.vorlix, "127.0.0.1", str(port)], args.keys // blocks)
        floor += key_latencies(lambda port: [socat, "-,rawer", f"TCP:127.0.0.1:{port},nodelay"], args.keys // blocks)
    table.row("keys", "key to host median, us", median(ours), "socat relay", median(floor),
              ("keys", "median"), higher_is_better=False)
    table.row("keys", "key to host p99, us", percentile(ours, 0.99), "socat relay", percentile(floor, 0.99),
              None, higher_is_better=False)


# ---- the table ---------------------------------------------------------------------


class Table:
    def __init__(self):
        self.rows, self.notes, self.failures = [], [], []

    def row(self, stream, measure, ours, ref_name, ref, target_key, higher_is_better=True):
        """A figure, and beside it a reference's; the ratio is always ours/ref.
        The target is a lower bound on it when higher is better, an upper
        bound otherwise."""
        ratio = ours / ref if ours is not None and ref else None
        target = TARGETS.get(target_key)
        self.rows.append((stream, measure, ours, ref_name, ref, ratio, target, higher_is_better))

    def note(self, text):
        self.notes.append(text)

    def failed(self, part, error):
        self.failures.append(f"{part}: {error}")

    def print(self):
        def number(value):
            if value is None:
                return "-"
            return f"{value:,.1f}" if value < 1e5 else f"{value:,.0f}"

        header = ("stream", "measure", "vorlix", "reference", "ref", "ratio", "target", "")
        lines = [header]
        for stream, measure, ours, ref_name, ref, ratio, target, higher in self.rows:
            target_text = verdict = ""
            if target is not None:
                target_text = f"{'>=' if higher else '<='}{target:g}x"
                if ratio is not None:
                    verdict = "ok" if (ratio >= target if higher else ratio <= target) else "MISSED"
            lines.append((stream, measure, number(ours), ref_name or "", number(ref) if ref_name else "",
                          f"{ratio:.2f}x" if ratio is not None else "", target_text, verdict))
        widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
        for line in lines:
            print("  ".join(cell.ljust(widths[i]) if i < 2 or i == 3 else cell.rjust(widths[i])
                            for i, cell in enumerate(line)).rstrip())
        for text in self.notes:
            print("  " + text)
        for text in self.failures:
            print("  FAILED " + text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--vorlix", help="the program (default: BUILD/vorlix)")
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--e2e-reps", type=int, default=3)
    parser.add_argument("--keys", type=int, default=1000)
    parser.add_argument("--slice", type=int, default=0, help="use only the first BYTES of each stream")
    parser.add_argument("--only", default="core,e2e,draw,keys,rss")
    args = parser.parse_args()
    args.vorlix = args.vorlix or os.path.join(args.build, "vorlix")
    parts = set(args.only.split(","))

    streams = {}
    for name in STREAMS:
        with open(os.path.join(args.data, name + ".bin"), "rb") as f:
            streams[name] = f.read(args.slice) if args.slice else f.read()

    table = Table()
    memory = {}
    with tempfile.TemporaryDirectory(prefix="vorlix-bench-") as temp:
        args.temp = temp
        if args.slice:  # file-based references read the same slice
            for name in CORE_STREAMS:
                with open(os.path.join(args.data, name + ".bin"), "rb") as source:
                    stream = source.read(args.slice)
                with open(os.path.join(temp, name + ".bin"), "wb") as f:
                    f.write(stream)
            args.data = temp
        have_vorlix = os.access(args.vorlix, os.X_OK)
        steps = [("core", lambda: bench_core(args, table)),
                 ("e2e", lambda: bench_e2e(args, streams, table)),
                 ("draw", lambda: bench_draw(args, streams, table, memory)),
                 ("keys", lambda: bench_keys(args, table)),
                 ("rss", lambda: bench_rss(args, streams, table, memory))]
        for part, step in steps:
            if part not in parts:
                continue
            if part != "core" and not have_vorlix:
                table.note(f"{part}: skipped, {args.vorlix} is not built")
                continue
            print(f"[{part}]", file=sys.stderr, flush=True)
            try:
                step()
            except Exception as error:  # one part failing still prints the rest
                table.failed(part, error)

    print("Vorlix benchmarks: medians; every ratio is against a reference measured in the same run,")
    print(f"repetitions interleaved (machine: {os.cpu_count()} cores, shared and noisy).")
    table.print()
    return 1 if table.failures else 0


if __name__ == "__main__":
    sys.exit(main())
