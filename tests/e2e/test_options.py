"""The command line of the whole program: --help, --version, and what a
wrong option prints. Standard output and standard error are files, standard
input is /dev/null; nothing connects anywhere."""

import subprocess
import tempfile
import unittest

from harness import TIMEOUT, VORLIX, main, need

BANNER = b"Vorlix v0.02b\n\n"
USAGE = b"Usage:\tZidurev HostAddress [port]\n"


def run_vorlix(*arguments):
    """Runs build/vorlix; returns (exit code, standard output, standard error)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.run([VORLIX, *arguments], stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=err, timeout=TIMEOUT)
        out.seek(0)
        err.seek(0)
        return process.returncode, out.read(), err.read()


class Options(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need(VORLIX)

    def test_help_lists_every_option_and_exits_zero(self):
        for spelling in ("--help", "-h"):
            code, out, err = run_vorlix(spelling)
            self.assertEqual(code, 0, spelling)
            self.assertEqual(err, b"", spelling)
            self.assertTrue(out.startswith(b"Usage: vorlix [OPTIONS] HOST [PORT]\n"), out)
            for option in (b"-c, --charset NAME", b"-e, --escape CHAR", b"-l, --log FILE",
                           b"-h, --help", b"-V, --version", b"\n  --  "):
                self.assertIn(option, out, spelling)

    def test_version_prints_the_version_and_exits_zero(self):
        for spelling in ("--version", "-V"):
            self.assertEqual(run_vorlix(spelling), (0, b"Vorlix v0.02b\n", b""), spelling)

    def test_an_unknown_option_is_named_then_the_usage_follows(self):
        for arguments, named in ((("--frobnicate", "127.0.0.1"), b"'--frobnicate'"),
                                 (("-x", "127.0.0.1", "23"), b"'-x'"),
                                 (("--escape",), b"'--escape'")):
            code, out, err = run_vorlix(*arguments)
            self.assertEqual(code, 255, arguments)  # -1, as for a missing host
            self.assertEqual(out, BANNER + USAGE, arguments)
            self.assertEqual(err.count(b"\n"), 1, err)
            self.assertTrue(err.startswith(b"vorlix: "), err)
            self.assertIn(named, err, arguments)

    def test_a_missing_host_after_options_is_the_plain_usage(self):
        self.assertEqual(run_vorlix("-e", "^]", "-c", "utf-8"), (255, BANNER + USAGE, b""))


if __name__ == "__main__":
    main()
