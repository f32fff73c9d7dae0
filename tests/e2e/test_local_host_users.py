"""The local host of scripts/run (scripts/lib/local_host.py) lets in only the
user who started it, and only once. A connection of another user is closed
before any telnet server starts: not a byte of negotiation, no prompt, and
the host goes on waiting for its user. The user's own session then works in
vorlix as before, and once it has started the port gets nobody anything,
that user included. For both servers it can run. The other user is
`nobody`, through setpriv: the test needs root and is skipped without it."""

import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import uuid

import harness

LOCAL_HOST = os.path.join(harness.SOURCE, "scripts", "lib", "local_host.py")
OTHER_USER = "nobody"
SERVERS = ["inetutils", "busybox"]


class LocalHostUsers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            harness.skip("a connection as another user needs root")
        try:
            pwd.getpwnam(OTHER_USER)
        except KeyError:
            harness.skip("there is no user " + OTHER_USER)
        harness.need(harness.VORLIX, "/usr/bin/tmux", "/usr/bin/setpriv", "/usr/bin/python3",
                     "/usr/sbin/telnetd", "/usr/bin/busybox")

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vorlix-local-host-")
        self.home = harness.login_home(self.dir)
        self.tag = uuid.uuid4().hex
        self.host = None

    def tearDown(self):
        self.stop_host()
        harness.end_tagged(self.tag)
        shutil.rmtree(self.dir, ignore_errors=True)

    def start_host(self, server):
        """Starts the local host as scripts/run does; returns its port."""
        self.stop_host()
        work = tempfile.mkdtemp(dir=self.dir)
        env = dict(os.environ, HOME=self.home, SHELL="/bin/bash", **{harness.TAG_NAME: self.tag})
        with open(os.path.join(work, "log"), "ab") as log:
            self.host = subprocess.Popen([sys.executable, LOCAL_HOST, work, server], env=env,
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                         start_new_session=True)
        port_file = os.path.join(work, "port")
        harness.wait_until(lambda: os.path.exists(port_file) or self.host.poll() is not None,
                           "the local host's port")
        with open(port_file) as text:
            return int(text.read())

    def stop_host(self):
        if self.host and self.host.poll() is None:
            os.killpg(self.host.pid, signal.SIGTERM)
        if self.host:
            self.host.wait(timeout=harness.TIMEOUT)
        self.host = None

    def test_only_its_user_and_only_once(self):
        for server in SERVERS:
            with self.subTest(server=server):
                self.session(server)

    def session(self, server):
        port = self.start_host(server)
        self.assertEqual(harness.connection_gets(port, OTHER_USER), ("closed", b""))
        # Nothing was started for it: the host still waits for its user, and
        # no process holds a connection on the port.
        self.assertTrue(harness.listening(port))
        self.assertIsNone(self.host.poll())
        self.assertEqual(harness.socket_holders(port), [])

        pane = harness.Pane(self.dir, self.tag, env={"HOME": self.home})
        try:
            pane.start([harness.VORLIX, "127.0.0.1", str(port)])
            pane.wait(lambda rows: harness.last_line(rows) == "[vx 1]", "the prompt")
            self.assertFalse(harness.listening(port))
            for user in (None, OTHER_USER):
                self.assertEqual(harness.connection_gets(port, user), ("refused", b""), user)

            pane.type("echo $USER in $HOME")
            pane.keys("Enter")
            rows = pane.wait(lambda rows: harness.last_line(rows) == "[vx 2]", "the output")
            self.assertIn("%s in %s" % (pwd.getpwuid(os.getuid()).pw_name, self.home), rows)
            pane.type("exit")
            pane.keys("Enter")
            harness.assert_ended_by_key(self, pane, key="q")
        finally:
            pane.kill()
        # The server served that one session and is gone with it.
        self.host.wait(timeout=harness.TIMEOUT)


if __name__ == "__main__":
    unittest.main(verbosity=2)
