"""The README's run command with no host: scripts/run starts a telnet server
on 127.0.0.1 serving the user's login shell, vorlix connects to it, the port
is closed once the session has started (a second connection gets nothing),
and the server is gone when the program has ended. Run for the default
server and for busybox telnetd, in an 80 x 25 tmux pane whose locale is
UTF-8, which the shell gets and the program follows."""

import os
import re
import shutil
import tempfile
import unittest

import harness


class RunScript(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The script builds and runs build/ of the source tree: test it with
        # that build only, never make it build another one.
        if os.path.realpath(harness.BUILD) != os.path.realpath(
                os.path.join(harness.SOURCE, "build")):
            harness.skip("scripts/run uses build/, and this is " + harness.BUILD)
        harness.need(harness.VORLIX, "/usr/bin/tmux")

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vorlix-run-")
        self.home = harness.login_home(self.dir)
        self.tag = os.path.basename(self.dir)

    def tearDown(self):
        harness.end_tagged(self.tag)
        shutil.rmtree(self.dir, ignore_errors=True)

    def session(self, server):
        env = {"HOME": self.home, "SHELL": "/bin/bash"}
        if server:
            env["VORLIX_LOCAL_SERVER"] = server
        pane = harness.Pane(self.dir, self.tag, env=env)
        try:
            pane.start(["bash", os.path.join(harness.SOURCE, "scripts", "run")])
            rows = pane.wait(lambda rows: harness.last_line(rows) == "[vx 1]", "the prompt")
            match = next(re.search(r"Connecting to 127\.0\.0\.1:(\d+)\.\.\.OK", r) for r in rows
                         if "Connecting to" in r)
            self.assertIsNotNone(match, "\n".join(rows))
            port = int(match.group(1))
            # The session has started: nothing listens any more, and a second
            # connection of this user's gets nothing.
            self.assertFalse(harness.listening(port))
            self.assertEqual(harness.connection_gets(port), ("refused", b""))
            server = harness.socket_holders(port)
            self.assertTrue(server, "no process holds the session's server end")

            pane.type("echo $TERM $HOME; tput cols; tput lines")
            pane.keys("Enter")
            rows = pane.wait(lambda rows: harness.last_line(rows) == "[vx 2]", "the output")
            at = rows.index("[vx 1] echo $TERM $HOME; tput cols; tput lines")
            self.assertEqual(rows[at + 1:at + 4], ["xterm " + self.home, "80", "25"])

            # The pane's locale is UTF-8: the shell has it too, and the
            # program shows UTF-8 as a terminal does, wide characters too.
            pane.type("locale charmap; printf '\\303\\251 \\342\\224\\200\\342\\224\\274 "
                      "\\346\\227\\245|\\n'")
            pane.keys("Enter")
            rows = pane.wait(lambda rows: harness.last_line(rows) == "[vx 3]", "the UTF-8 output")
            self.assertIn("UTF-8", rows)
            self.assertIn("\u00e9 \u2500\u253c \u65e5|", rows)

            pane.type("exit")
            pane.keys("Enter")
            harness.assert_ended_by_key(self, pane, key="q")
            # The script stopped its server on its way out.
            for pid in server:
                harness.wait_until(lambda: not harness.alive(pid), "the server to end")
        finally:
            pane.kill()

    def test_default_server(self):
        self.session(None)

    def test_busybox_server(self):
        self.session("busybox")


if __name__ == "__main__":
    unittest.main(verbosity=2)
