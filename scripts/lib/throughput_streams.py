#!/usr/bin/env python3
"""Writes the benchmark's throughput streams into OUT_DIR, made from fixed
seeds so that every run and every machine gets the same bytes:

  big-plain.bin  prose in ASCII with CR LF line ends, as a host sends a text
                 file: titles, numbered sections, paragraphs wrapped at 64 to
                 78 columns, indented lists, a few long lines up to 120.
  big-mixed.bin  full-screen program output and coloured listings: the
                 recordings of real hosts (RECORDINGS_DIR/*.bin: editors,
                 pagers, process monitors, a file manager, a shell) one after
                 another, each followed by a long `ls -la --color=always`
                 listing, so that listings are a little over half the bytes.
  big-utf8.bin   the mixed stream's kind of content as a host in a UTF-8
                 locale sends it: the recordings made under a UTF-8 locale
                 (RECORDINGS_DIR/utf8/*.bin, when there are any) or the
                 others, each followed by a coloured listing with accented,
                 CJK and emoji names, a dialog box drawn in UTF-8 box
                 drawing, CJK prose and lines with emoji.

Each is SIZE bytes (default 32 MiB). The streams are made where they are
used and never stored.

usage: throughput_streams.py OUT_DIR RECORDINGS_DIR [SIZE_BYTES]
"""

import glob
import os
import random
import sys

MIB = 1024 * 1024
SIZE = 32 * MIB

WORDS = """
the of and to a in that is for be this or any by as with on not are you your it
which may from under all such other work program license terms software copy
code source version you each these must an if at its do can will has have when
those their them any part whole means shall without also only so more than one
notice rights protect making distribution modified conditions permission free
user users parties public general covered object form system library data file
files use used using provide provided include includes including except where
there within section sections paragraph following apply applies agreement
written offer however further either both case cases given made make makes
patent patents claim claims holder holders author authors contributor entity
interface network server client terminal screen output input session host
device manual reference document documents text line lines page pages number
change changes changed run running runs build built install installation
product products service services warranty liability damages fee charge price
""".split()
CAPITALISED = ["License", "Program", "Work", "Source", "Licensor", "Contributor",
               "Corresponding", "Library", "Derivative", "Object", "System", "Section"]
TITLES = ["GENERAL LICENSE", "TERMS AND CONDITIONS", "PUBLIC NOTICE", "USER MANUAL",
          "REFERENCE GUIDE", "RELEASE NOTES", "INSTALLATION", "APPENDIX"]


def sentence(rng):
    words = rng.choices(WORDS, k=rng.randint(5, 24))
    for i in range(1, len(words) - 1):
        roll = rng.random()
        if roll < 0.07:
            words[i] += ","
        elif roll < 0.12:
            words[i] = rng.choice(CAPITALISED)
        elif roll < 0.13:
            words[i] = '"%s"' % rng.choice(CAPITALISED)
        elif roll < 0.14:
            words[i] = "(%s" % words[i]
            words[i + 1] += ")"
        elif roll < 0.15:
            words[i] = str(rng.randint(1, 2024))
    words[0] = words[0].capitalize()
    return " ".join(words) + rng.choice("....;:")


def wrapped(words, width, indent, first_indent=None):
    """Lines of words filled to width, each starting with indent."""
    lines = []
    line = first_indent if first_indent is not None else indent
    fresh = True
    for word in words:
        if not fresh and len(line) + 1 + len(word) > width:
            lines.append(line)
            line, fresh = indent, True
        line += word if fresh else " " + word
        fresh = False
    lines.append(line)
    return lines


def document(rng):
    """One document of the plain stream as a list of lines."""
    width = rng.randint(64, 78)
    title = rng.choice(TITLES)
    lines = ["", title.center(width).rstrip(),
             ("Version %d.%d, %s %d" % (rng.randint(1, 4), rng.randint(0, 9),
                                       rng.choice(["January", "June", "March", "October"]),
                                       rng.randint(1990, 2024))).center(width).rstrip(), ""]
    for number in range(1, rng.randint(4, 16)):
        heading = " ".join(rng.choices(WORDS, k=rng.randint(2, 5))).title()
        lines += ["  %d. %s." % (number, heading), ""]
        for _ in range(rng.randint(1, 5)):
            text = " ".join(sentence(rng) for _ in range(rng.randint(1, 6))).split(" ")
            kind = rng.random()
            if kind < 0.15:
                # A list: each item hangs under its letter.
                for letter in "abcdef"[:rng.randint(2, 6)]:
                    item = sentence(rng).split(" ")
                    lines += wrapped(item, width, "      ", "    %s) " % letter)
            elif kind < 0.2:
                # A table row or a list of addresses: long, never wrapped.
                lines.append("    " + " ".join(rng.choices(WORDS, k=rng.randint(14, 20)))[:116])
            else:
                lines += wrapped(text, width, " " * rng.choice([0, 2, 3, 6]))
            lines.append("")
    return lines


def plain(size):
    """The plain stream, size bytes."""
    rng = random.Random(20240101)
    out = bytearray()
    while len(out) < size:
        out += "\r\n".join(document(rng)).encode("ascii") + b"\r\n"
    return bytes(out[:size])


# ls colours for the kinds of entries (the usual defaults).
COLOURS = {"d": "01;34", "l": "01;36", "x": "01;32", "a": "01;31", "f": None}
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
SYLLABLES = ("lib ca gen tool x11 net fs conf py perl mk dump git ssh zip gz "
             "ld as vi run test core util dev bin sys io term info text man "
             "doc font gl re ex ctl d lua llvm gcc dpkg apt").split()


def entry_name(rng):
    parts = rng.choices(SYLLABLES, k=rng.randint(1, 4))
    name = rng.choice(["", "", "-", "_", "."]).join(parts)
    if rng.random() < 0.3:
        name += "-%d" % rng.randint(1, 20)
    return name


def listing(rng, size):
    """`ls -la --color=always` of a made-up directory, about size bytes."""
    lines = ["total %d" % rng.randint(1000, 900000)]
    length = len(lines[0]) + 2
    while length < size:
        kind = rng.choices("dlxaf", weights=[10, 15, 18, 5, 52])[0]
        name = entry_name(rng)
        mode = {"d": "drwxr-xr-x", "l": "lrwxrwxrwx", "x": "-rwxr-xr-x"}.get(kind, "-rw-r--r--")
        if kind == "a":
            name += rng.choice([".gz", ".xz", ".zip", ".tar.gz"])
        elif kind == "f":
            name += rng.choice([".1.gz", ".h", ".txt", ".conf", ".py", ".so.1", ".html", ""])
        when = ("%s %2d %02d:%02d" % (rng.choice(MONTHS), rng.randint(1, 28), rng.randint(0, 23),
                                      rng.randint(0, 59)) if rng.random() < 0.3 else
                "%s %2d  %d" % (rng.choice(MONTHS), rng.randint(1, 28), rng.randint(2015, 2025)))
        size_field = 4096 if kind == "d" else rng.choice([rng.randint(1, 999), rng.randint(1000, 99999),
                                                          rng.randint(100000, 9999999)])
        colour = COLOURS[kind]
        shown = "\x1b[%sm%s\x1b[0m" % (colour, name) if colour else name
        line = "%s %2d root root %10d %s %s" % (mode, rng.randint(1, 30), size_field, when, shown)
        if kind == "l":
            line += " -> ../lib/%s/%s" % (entry_name(rng), entry_name(rng))
        lines.append(line)
        length += len(line) + 2
    return "\r\n".join(lines).encode("ascii") + b"\r\n"


def recordings(folder):
    """The bytes of every recording in folder, in name order."""
    paths = sorted(glob.glob(os.path.join(folder, "*.bin")))
    sessions = []
    for path in paths:
        with open(path, "rb") as recording:
            sessions.append(recording.read())
    return sessions


def mixed(size, recordings_dir):
    """The mixed stream, size bytes."""
    sessions = recordings(recordings_dir)
    if not sessions:
        raise SystemExit("no recordings in " + recordings_dir)
    rng = random.Random(20240102)
    out = bytearray()
    while len(out) < size:
        for session in sessions:
            out += session
            out += listing(rng, len(session) * 5 // 4)
    return bytes(out[:size])


CJK = "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3068\u4e2d\u6587\u5b57\u7b26\u3001\u6f22\u5b57\u304b\u306a\u30ab\u30ca\u3002"
ACCENTED = "caf\u00e9 na\u00efve r\u00e9sum\u00e9 \u00fcber gr\u00f6\u00dfe se\u00f1or \u0107evap \u0142\u00f3d\u017a"
EMOJI = "\U0001F600\U0001F680\U0001F389\u2728\U0001F4C1\U0001F525"


def utf8_listing(rng, size):
    """ls -la --color=always of names in many scripts, size bytes or a little
    more."""
    out = []
    length = 0
    while length < size:
        kind = rng.random()
        if kind < 0.3:
            name = rng.choice(ACCENTED.split()) + ".txt"
        elif kind < 0.6:
            start = rng.randrange(len(CJK) - 4)
            name = CJK[start:start + rng.randrange(2, 5)]
        elif kind < 0.7:
            name = rng.choice(EMOJI) + " photos"
        else:
            name = rng.choice(WORDS).lower() + ".c"
        colour = rng.choice(["\x1b[01;34m", "\x1b[01;32m", "\x1b[0m"])
        line = "-rw-r--r-- 1 user user %7d Jan %2d 12:%02d %s%s\x1b[0m\r\n" % (
            rng.randrange(1, 10 ** 6), rng.randrange(1, 31), rng.randrange(60), colour, name)
        out.append(line)
        length += len(line.encode())
    return "".join(out).encode()


def dialog(rng):
    """A dialog box in box drawing over a blue screen, with CJK and accented
    text inside, as a curses program in a UTF-8 locale draws it."""
    top, left, width = rng.randrange(2, 8), rng.randrange(2, 20), 40
    out = ["\x1b[44m\x1b[2J\x1b[%d;%dH\x1b[47;30m\u250c%s\u2510" % (top, left, "\u2500" * width)]
    texts = [CJK[:12], ACCENTED[:36], EMOJI + " " + CJK[3:9], "\u2502 \u251c\u2524 \u2588\u2591"]
    for k, text in enumerate(texts):
        out.append("\x1b[%d;%dH\u2502 %s\x1b[%d;%dH\u2502" % (top + 1 + k, left, text, top + 1 + k, left + width + 1))
    out.append("\x1b[%d;%dH\u2514%s\u2518\x1b[0m" % (top + 5, left, "\u2500" * width))
    return "".join(out).encode()


def prose_utf8(rng, lines):
    """Lines of CJK text and of accented words with emoji, CR LF ended."""
    out = []
    for _ in range(lines):
        if rng.random() < 0.5:
            start = rng.randrange(len(CJK) - 10)
            out.append((CJK[start:] + CJK)[:rng.randrange(10, 38)])
        else:
            out.append(" ".join(rng.choice(ACCENTED.split() + list(EMOJI)) for _ in range(rng.randrange(5, 12))))
    return ("\r\n".join(out) + "\r\n").encode()


def utf8(size, recordings_dir):
    """The UTF-8 stream, size bytes."""
    sessions = recordings(os.path.join(recordings_dir, "utf8")) or recordings(recordings_dir)
    rng = random.Random(20240103)
    out = bytearray()
    while len(out) < size:
        for session in sessions:
            out += session
            out += utf8_listing(rng, len(session) // 2)
            out += dialog(rng)
            out += prose_utf8(rng, 40)
    return bytes(out[:size])


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    out_dir, recordings_dir = sys.argv[1:3]
    size = int(sys.argv[3]) if len(sys.argv) > 3 else SIZE
    for name, data in (("big-plain", plain(size)), ("big-mixed", mixed(size, recordings_dir)),
                       ("big-utf8", utf8(size, recordings_dir))):
        with open(os.path.join(out_dir, name + ".bin"), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
