"""vorlix-replay on 100 MB of hostile host output (made on the fly by
scripts/lib/hostile_stream.py, never stored): it reads the whole stream and
its peak resident memory stays under the ceiling the README states, on an
80 x 25 screen and on a 500 x 200 one. Under the sanitizers only a tenth of
the stream is fed and only the finished run is checked: their shadow memory
is not the program's."""

import os
import subprocess
import sys
import unittest

import harness

MB = 1024 * 1024
CEILING_MB = 16
TIME = "/usr/bin/time"
REPLAY = os.path.join(harness.BUILD, "vorlix-replay")
GENERATOR = os.path.join(harness.SOURCE, "scripts", "lib", "hostile_stream.py")


def sanitized():
    try:
        with open(os.path.join(harness.BUILD, "CMakeCache.txt")) as cache:
            text = cache.read()
    except OSError:
        return False
    return "VORLIX_SANITIZE:BOOL=ON" in text or "VORLIX_TSAN:BOOL=ON" in text


def peak_rss_of_replay(size, *options):
    """Runs the generator into vorlix-replay; returns (exit code, screen,
    peak RSS in MB of the replay process alone)."""
    generator = subprocess.Popen([sys.executable, GENERATOR, str(size), harness.RECORDINGS],
                                 stdout=subprocess.PIPE)
    # GNU time reports the peak of the process it starts (an upper bound: a
    # forked child counts its parent's pages until it runs the program, and
    # time itself is small).
    replay = subprocess.Popen([TIME, "-f", "peak_kb=%M", REPLAY, *options],
                              stdin=generator.stdout, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
    generator.stdout.close()
    try:
        out, err = replay.communicate(timeout=600)
    finally:
        generator.kill()
        generator.wait()
    peak_kb = 0
    for line in err.decode(errors="replace").splitlines():
        if line.startswith("peak_kb="):
            peak_kb = int(line[len("peak_kb="):])
    return replay.returncode, out.decode(errors="replace"), peak_kb / 1024.0


class MemoryCeiling(unittest.TestCase):
    def check(self, *options):
        size = 10 * MB if sanitized() else 100 * MB
        code, screen, peak_mb = peak_rss_of_replay(size, *options)
        print("vorlix-replay %s on %d MB: peak RSS %.1f MB" % (" ".join(options) or "80x25",
                                                                size // MB, peak_mb))
        self.assertEqual(code, 0)
        self.assertIn("\ncursor: ", screen)
        if not sanitized():
            self.assertLess(peak_mb, CEILING_MB)

    def test_80_by_25(self):
        self.check()

    def test_500_by_200(self):
        self.check("--cols", "500", "--rows", "200")


if __name__ == "__main__":
    if not os.access(REPLAY, os.X_OK):
        harness.skip(REPLAY + " is not built")
    harness.need(TIME)
    unittest.main(verbosity=2)
