#!/usr/bin/env python3
"""Writes SIZE bytes (default 100 MB) of hostile host output to standard
output, made on the fly from a fixed seed, so the same run gives the same
bytes and nothing large is ever stored: unending OSC strings, control
sequences with millions of digits, floods of ESC 7, huge counts and
positions, scroll regions and screen switches with absurd values, 8-bit
introducers, random bytes, and the benchmark's mixed stream (recorded
full-screen output and coloured listings) when the recordings are given.

usage: hostile_stream.py [SIZE_BYTES] [RECORDINGS_DIR]
"""
import random
import sys

import throughput_streams

MB = 1024 * 1024


def pieces(rng, recordings_dir):
    yield b"\x1b]0;" + bytes(rng.randrange(0x20, 0x7f) for _ in range(4096)) * 1280   # 5 MB, never ended
    yield b"\x1b[" + b"9" * (5 * MB) + b"m"                                        # 5 MB of digits
    yield b"\x1b[" + b";" * (2 * MB) + b"H"
    yield b"\x1b7" * MB                                                             # a million saves
    yield b"\x1b8" * 1000
    yield b"x\x1b[99999999999b\x1b[4294967297X\x1b[99999999999@\x1b[99999999999P" * 2000
    yield (b"\x1b[4294967297;99999999999r\x1b[99999;99999H\n\x1bM\x1b[99999999999L"
           b"\x1b[99999999999M\x1b[?1049h\x1b[2J\x1b[?1049l\x1b[?47h\x1b[?7l\x1b[?25l") * 5000
    yield b"\x9b" + b"1" * MB + b"A" + b"\x9d0;" + b"t" * MB + b"\x9c"
    yield b"\x1b]0;" + b"T" * 4000 + b"\x07" * 1                                   # long titles
    yield rng.randbytes(10 * MB)
    if recordings_dir:
        yield throughput_streams.mixed(20 * MB, recordings_dir)


def main():
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 100 * MB
    recordings_dir = sys.argv[2] if len(sys.argv) > 2 else ""
    rng = random.Random(20240611)
    out = sys.stdout.buffer
    left = size
    while left > 0:
        for piece in pieces(rng, recordings_dir):
            chunk = piece[:left]
            out.write(chunk)
            left -= len(chunk)
            if left == 0:
                break
    out.flush()


if __name__ == "__main__":
    try:
        main()
    except BrokenPipeError:
        pass
