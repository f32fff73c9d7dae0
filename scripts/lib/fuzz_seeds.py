#!/usr/bin/env python3
"""Writes run-time seeds for the fuzz targets into DIR (one per target):
the recordings of real host output, and the byte strings of the terminal's
test tables, each behind the header that picks an 80 x 25 screen.

usage: fuzz_seeds.py RECORDINGS_DIR TESTS_DIR OUT_DIR
"""
import glob
import os
import re
import sys

# fuzz/host_bytes.cpp reads two bytes of columns - 1, one of rows - 1 and
# one that seeds the cutting into arrivals.
HEADER_80_25 = bytes([79, 0, 24, 0])
SLICE = 16 * 1024

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def c_string(text):
    """The bytes of one C string literal's body (\\x takes every hex digit)."""
    out = bytearray()
    i = 0
    simple = {'n': 10, 'r': 13, 't': 9, 'a': 7, 'b': 8, 'f': 12, 'v': 11, 'e': 27,
              '\\': 92, '"': 34, "'": 39, '?': 63, '0': 0}
    while i < len(text):
        c = text[i]
        if c != '\\':
            out += c.encode('utf-8')
            i += 1
            continue
        n = text[i + 1]
        if n == 'x':
            j = i + 2
            while j < len(text) and text[j] in '0123456789abcdefABCDEF':
                j += 1
            out.append(int(text[i + 2:j] or '0', 16) & 0xFF)
            i = j
        elif n in '01234567' and n != '0' or (n == '0' and i + 2 < len(text) and text[i + 2] in '01234567'):
            j = i + 1
            while j < len(text) and j < i + 4 and text[j] in '01234567':
                j += 1
            out.append(int(text[i + 1:j], 8) & 0xFF)
            i = j
        else:
            out.append(simple.get(n, ord(n)))
            i += 2
    return bytes(out)


def table_strings(tests_dir):
    """Literals with an escape, control or high byte in them: the input columns."""
    found = set()
    for path in sorted(glob.glob(os.path.join(tests_dir, '**', '*.cpp'), recursive=True)):
        for line in open(path, encoding='utf-8', errors='replace'):
            for body in LITERAL.findall(line):
                if '\\x1b' in body or '\\x9b' in body or '\\x9d' in body or '\\a' in body:
                    found.add(c_string(body))
    return sorted(found)


def main():
    recordings_dir, tests_dir, out_dir = sys.argv[1:4]
    host = os.path.join(out_dir, 'host_bytes')
    os.makedirs(host, exist_ok=True)
    count = 0
    for path in sorted(glob.glob(os.path.join(recordings_dir, '*.bin'))):
        data = open(path, 'rb').read()
        name = os.path.basename(path)[:-4]
        for n, start in enumerate(range(0, min(len(data), 4 * SLICE), SLICE)):
            with open(os.path.join(host, f'rec-{name}-{n}'), 'wb') as f:
                f.write(HEADER_80_25 + data[start:start + SLICE])
            count += 1
    strings = table_strings(tests_dir)
    for n, s in enumerate(strings):
        with open(os.path.join(host, f'table-{n:04d}'), 'wb') as f:
            f.write(HEADER_80_25 + s)
    # All table strings in one stream too: sequences after one another.
    with open(os.path.join(host, 'table-all'), 'wb') as f:
        f.write(HEADER_80_25 + b''.join(strings)[:SLICE])
    print(f'seeds: {count} recording slices, {len(strings)} table strings')


if __name__ == '__main__':
    main()
