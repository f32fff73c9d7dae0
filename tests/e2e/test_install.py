"""cmake --install with a prefix of the test's own: the program in bin/ and
its manual page in share/man/man1/, and the page renders without warnings."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness


class Install(unittest.TestCase):
    def test_install(self):
        prefix = tempfile.mkdtemp(prefix="vorlix-install-")
        try:
            subprocess.run(["cmake", "--install", harness.BUILD, "--prefix", prefix],
                           check=True, capture_output=True, timeout=300)
            program = os.path.join(prefix, "bin", "vorlix")
            if os.path.exists(harness.VORLIX):
                self.assertTrue(os.access(program, os.X_OK), program)
                # Without a host it prints the usage line and fails.
                result = subprocess.run([program], stdin=subprocess.DEVNULL, capture_output=True,
                                        timeout=60)
                self.assertEqual(result.returncode, 255)
                self.assertIn(b"HostAddress [port]", result.stdout)
            page = os.path.join(prefix, "share", "man", "man1", "vorlix.1")
            self.assertTrue(os.path.isfile(page), page)
            if shutil.which("man"):
                result = subprocess.run(["man", "--warnings=w", "-l", page], capture_output=True,
                                        env=dict(os.environ, MANWIDTH="80", MANPAGER="cat",
                                                 PAGER="cat"), timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                text = result.stdout.decode(errors="replace")
                for heading in ("SYNOPSIS", "KEYS", "PASTE", "EXIT STATUS", "LIMITS"):
                    self.assertIn(heading, text)
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
