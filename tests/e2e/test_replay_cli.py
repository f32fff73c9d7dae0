"""vorlix-replay's command line: FILE or standard input ("-" too), --cols,
--rows, --attrs, --chunk and --charset, the printed screen, and the one-line errors
with exit status 1 for a missing file or a bad option."""

import os
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("VORLIX_BUILD") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
REPLAY = os.path.join(BUILD, "vorlix-replay")


def run(args, data=b""):
    return subprocess.run([REPLAY] + args, input=data, capture_output=True, timeout=60)


def screen(rows, cursor, visible=1, buffer=0, title=""):
    return "".join(row + "\n" for row in rows) + "cursor: %d %d\nvisible: %d\nbuffer: %d\ntitle: %s\n" % (
        cursor[0], cursor[1], visible, buffer, title)


class ReplayCommandLine(unittest.TestCase):

    def test_standard_input_with_a_small_screen(self):
        data = b"ab\r\ncd\x1b[?25l\x1b]0;the title\x07"
        expected = screen(["ab", "cd", ""], (2, 1), visible=0, title="the title")
        for args in (["--cols", "6", "--rows", "3"], ["--rows", "3", "--cols", "6", "-"]):
            result = run(args, data)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.decode("utf-8"), expected)
            self.assertEqual(result.stderr, b"")

    def test_default_size_is_80_by_25(self):
        result = run([], b"x")
        lines = result.stdout.decode("utf-8").split("\n")
        self.assertEqual(lines[0], "x")
        self.assertEqual(lines[25:29], ["cursor: 1 0", "visible: 1", "buffer: 0", "title: "])
        result = run(["--attrs"], b"")
        lines = result.stdout.decode("utf-8").split("\n")
        self.assertEqual(lines[29], "attributes:")
        self.assertEqual(lines[30:55], ["07" * 80] * 25)

    def test_file_attributes_and_utf8(self):
        with tempfile.NamedTemporaryFile(suffix=".bin") as f:
            f.write(b"\x1b[1;31mR\x1b[0m\x1b(0lqk\x1b(B\xe9\x1b[?1049hA")
            f.flush()
            result = run(["--cols", "4", "--rows", "2", "--attrs", f.name])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode("utf-8"),
                         screen(["A", ""], (1, 0), buffer=1) + "attributes:\n07070707\n07070707\n")
        with tempfile.NamedTemporaryFile(suffix=".bin") as f:
            f.write(b"\x1b[1;31mR\x1b[0m\x1b(0lqk\x1b(B\xe9\x7f")
            f.flush()
            result = run(["--cols", "4", "--rows", "2", "--attrs", f.name])
        self.assertEqual(result.stdout.decode("utf-8"),
                         screen(["R\u250c\u2500\u2510", "\u00e9\u2421"], (2, 1))
                         + "attributes:\n0c070707\n07070707\n")

    def test_host_character_sets(self):
        data = b"caf\xc3\xa9 \xe2\x94\x80\xe2\x94\xbc \x82\x1b]0;t\xc3\xa9\x07"
        for args, row, title in (
                # Latin-1 prints the upper half even inside a title.
                ([], "caf\u00c3\u00a9 \u00e2\ufffd\ufffd\u00e2\ufffd\u00bc \ufffd\u00c3\u00a9", "t"),
                (["--charset", "utf-8"], "caf\u00e9 \u2500\u253c \ufffd", "t\u00e9"),
                (["--charset", "utf8"], "caf\u00e9 \u2500\u253c \ufffd", "t\u00e9"),
                (["--charset", "cp437"], "caf\u251c\u2310 \u0393\u00f6\u00c7\u0393\u00f6\u255d \u00e9",
                 "t\u251c\u2310")):
            result = run(["--cols", "20", "--rows", "2"] + args, data)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.decode("utf-8"), screen([row, ""], (len(row), 0), title=title), args)

    def test_chunks_give_the_same_screen(self):
        data = (b"\x1b[2J\x1b[H" + b"line of text\r\n" * 40 + b"\x1b[5;10r\x1b[7m\x1b[10H\n\n\x1b[2@x") * 50
        whole = run(["--attrs"], data)
        self.assertEqual(whole.returncode, 0)
        for chunk in ("1", "7", "65536", "100000"):
            result = run(["--attrs", "--chunk", chunk], data)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout, whole.stdout, chunk)

    def test_large_stream(self):
        # Several 64 KiB reads of every byte value.
        data = bytes(range(256)) * 1024
        result = run(["--cols", "100", "--rows", "40"], data)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(result.stdout.decode("utf-8").split("\n")), 40 + 4 + 1)

    def test_errors_are_one_line_and_exit_1(self):
        missing = os.path.join(tempfile.gettempdir(), "vorlix-replay-no-such-file.bin")
        cases = [
            [missing],
            ["--bogus"],
            ["-x"],
            ["--cols"],
            ["--cols", "0"],
            ["--cols", "abc"],
            ["--rows", "-3"],
            ["--rows", "99999"],
            ["--cols", "12x"],
            ["--chunk", "0"],
            ["--chunk"],
            ["--charset"],
            ["--charset", "ebcdic"],
            ["a.bin", "b.bin"],
        ]
        for args in cases:
            result = run(args)
            self.assertEqual(result.returncode, 1, args)
            self.assertEqual(result.stdout, b"", args)
            err = result.stderr.decode()
            self.assertTrue(err.startswith("vorlix-replay: "), (args, err))
            self.assertTrue(err.endswith("\n") and err.count("\n") == 1, (args, err))
        self.assertIn("vorlix-replay-no-such-file.bin", run([missing]).stderr.decode())
        self.assertIn("--bogus", run(["--bogus"]).stderr.decode())
        self.assertIn("ebcdic", run(["--charset", "ebcdic"]).stderr.decode())

    def test_a_directory_cannot_be_read(self):
        result = run([tempfile.gettempdir()])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode().count("\n"), 1)


if __name__ == "__main__":
    if not os.path.exists(REPLAY):
        print("skipped: " + REPLAY + " is missing")
        raise SystemExit(77)
    unittest.main()
