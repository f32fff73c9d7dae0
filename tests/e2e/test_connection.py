"""The whole program against a scripted telnet host on 127.0.0.1.

Each test starts a host on a free loopback port that plays a fixed script:
it sends negotiation bursts as a real server does, reads back exactly the
replies it expects, and closes. build/vorlix runs with standard output to a
file (so nothing is drawn) and standard input from /dev/null (so the final key
wait returns at once). Every wait is bounded; nothing is timed.
"""

import os
import socket
import subprocess
import tempfile
import threading
import unittest

from harness import (DO, DONT, IAC, SB, SE, TIMEOUT, VORLIX, WILL, WONT, cmd, free_port,
                     main)

BANNER = b"Vorlix v0.02b\n\n"
USAGE = b"Usage:\tZidurev HostAddress [port]\n"


class ScriptedHost:
    """A one-connection host on 127.0.0.1 that runs script(connection)."""

    def __init__(self, script):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.listener.settimeout(TIMEOUT)
        self.port = self.listener.getsockname()[1]
        self.script = script
        self.error = None
        self.received = b""
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        try:
            connection, _ = self.listener.accept()
            connection.settimeout(TIMEOUT)
            with connection:
                self.script(self, connection)
        except Exception as error:  # reported by the test
            self.error = error
        finally:
            self.listener.close()

    def expect(self, connection, expected):
        """Reads until len(expected) bytes have come; they must be expected."""
        got = b""
        while len(got) < len(expected):
            chunk = connection.recv(len(expected) - len(got))
            if not chunk:
                break
            got += chunk
        self.received += got
        if got != expected:
            raise AssertionError("host got %r, expected %r" % (got, expected))

    def close_and_expect_nothing_more(self, connection):
        """Closes the host's side; the client must answer with its own close
        and no further byte."""
        connection.shutdown(socket.SHUT_WR)
        rest = b""
        while True:
            chunk = connection.recv(4096)
            if not chunk:
                break
            rest += chunk
        if rest:
            raise AssertionError("host got more than expected: %r" % rest)

    def finish(self):
        self.thread.join(TIMEOUT)
        if self.thread.is_alive():
            raise AssertionError("the host script did not finish")
        if self.error:
            raise self.error


def run_vorlix(*arguments):
    """Runs build/vorlix; returns (exit code, standard output bytes)."""
    with tempfile.TemporaryFile() as out:
        process = subprocess.run([VORLIX, *arguments], stdin=subprocess.DEVNULL,
                                 stdout=out, stderr=subprocess.PIPE, timeout=TIMEOUT)
        out.seek(0)
        return process.returncode, out.read(), process.stderr


# inetutils telnetd's opening, in its three bursts, and our exact answers.
BURST_1 = (cmd(IAC, WILL, 37) + cmd(IAC, WILL, 38) + cmd(IAC, DO, 24) + cmd(IAC, DO, 32)
           + cmd(IAC, DO, 35) + cmd(IAC, DO, 39) + cmd(IAC, DO, 36))
REPLY_1 = (cmd(IAC, DONT, 37) + cmd(IAC, DONT, 38) + cmd(IAC, WILL, 24) + cmd(IAC, WONT, 32)
           + cmd(IAC, WONT, 35) + cmd(IAC, WONT, 39) + cmd(IAC, WONT, 36))
BURST_2 = cmd(IAC, SB, 24, 1, IAC, SE)
REPLY_2 = cmd(IAC, SB, 24, 0) + b"XTERM" + cmd(IAC, SE)
BURST_3 = cmd(IAC, WILL, 3) + cmd(IAC, DO, 1) + cmd(IAC, DO, 31) + cmd(IAC, WILL, 5)
REPLY_3 = (cmd(IAC, DO, 3) + cmd(IAC, WONT, 1) + cmd(IAC, WILL, 31)
           + cmd(IAC, SB, 31, 0, 80, 0, 25, IAC, SE) + cmd(IAC, DONT, 5))


class Connection(unittest.TestCase):
    def setUp(self):
        if not os.access(VORLIX, os.X_OK):
            self.fail(VORLIX + " is missing: build first")

    def session(self, script):
        host = ScriptedHost(script)
        code, out, err = run_vorlix("127.0.0.1", str(host.port))
        host.finish()
        return host, code, out, err

    def connected_output(self, port):
        return BANNER + b"Connecting to 127.0.0.1:%d...OK\n" % port

    def test_negotiation_of_a_real_server_is_answered_byte_exactly(self):
        def script(host, connection):
            connection.sendall(BURST_1)
            host.expect(connection, REPLY_1)
            connection.sendall(BURST_2)
            host.expect(connection, REPLY_2)
            connection.sendall(BURST_3)
            host.expect(connection, REPLY_3)
            connection.sendall(b"Welcome\r\n\x1b[1mbold\x1b[m\r\n")
            host.close_and_expect_nothing_more(connection)

        host, code, out, err = self.session(script)
        self.assertEqual(code, 0)
        self.assertEqual(out, self.connected_output(host.port))
        self.assertEqual(err, b"")

    def test_terminal_type_request_split_across_arrivals(self):
        def script(host, connection):
            connection.sendall(cmd(IAC, DO, 24))
            host.expect(connection, cmd(IAC, WILL, 24))
            connection.sendall(cmd(IAC, SB, 24))
            # The client cannot answer before the rest has come: nothing is
            # expected in between, and the session must go on.
            connection.sendall(cmd(1, IAC))
            connection.sendall(cmd(SE))
            host.expect(connection, REPLY_2)
            connection.sendall(cmd(IAC, DO, 31))
            host.expect(connection, cmd(IAC, WILL, 31) + cmd(IAC, SB, 31, 0, 80, 0, 25, IAC, SE))
            host.close_and_expect_nothing_more(connection)

        host, code, out, _ = self.session(script)
        self.assertEqual(code, 0)
        self.assertEqual(out, self.connected_output(host.port))

    def test_every_command_byte_in_its_own_arrival(self):
        def script(host, connection):
            connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            for burst, reply in ((BURST_1, REPLY_1), (BURST_2, REPLY_2), (BURST_3, REPLY_3)):
                for byte in burst:
                    connection.sendall(bytes([byte]))
                host.expect(connection, reply)
            host.close_and_expect_nothing_more(connection)

        host, code, out, _ = self.session(script)
        self.assertEqual(code, 0)
        self.assertEqual(out, self.connected_output(host.port))

    def test_urgent_data_mark_does_not_end_the_session(self):
        # What inetutils telnetd sends on Ctrl-C: IAC DM with the urgent mark
        # on the IAC. The urgent byte leaves the stream, the DM left in it is
        # dropped, and the session goes on.
        def script(host, connection):
            connection.sendall(b"before")
            connection.send(cmd(IAC), socket.MSG_OOB)
            connection.sendall(cmd(242) + cmd(IAC, DO, 24))
            host.expect(connection, cmd(IAC, WILL, 24))
            host.close_and_expect_nothing_more(connection)

        host, code, out, _ = self.session(script)
        self.assertEqual(code, 0)
        self.assertEqual(out, self.connected_output(host.port))

    def test_keys_never_arrive_from_a_closed_standard_input(self):
        # With standard input at its end the session still serves the host
        # and ends when it closes.
        def script(host, connection):
            connection.sendall(b"data " * 1000)
            connection.sendall(cmd(IAC, DO, 24))
            host.expect(connection, cmd(IAC, WILL, 24))

        host, code, out, _ = self.session(script)
        self.assertEqual(code, 0)
        self.assertEqual(out, self.connected_output(host.port))

    def test_a_host_that_closes_anywhere_ends_the_session_cleanly(self):
        cuts = [
            b"",
            cmd(IAC),
            cmd(IAC, DO),
            cmd(IAC, SB),
            cmd(IAC, SB, 24),
            cmd(IAC, SB, 24, 1),
            cmd(IAC, SB, 24, 1, IAC),
            cmd(IAC, SB, 31, 0, 80),
            b"\x1b",
            b"\x1b[3",
            b"\x1b]0;title",
            b"\x1b(",
        ]
        for sent in cuts:
            def script(host, connection, sent=sent):
                connection.sendall(sent)
                # Everything the client answered to it, then the close.
                if sent[:4] == cmd(IAC, SB, 24, 1):
                    host.expect(connection, REPLY_2)

            host, code, out, _ = self.session(script)
            self.assertEqual(code, 0, sent)
            self.assertEqual(out, self.connected_output(host.port), sent)


class BadInput(unittest.TestCase):
    def test_no_host_prints_the_usage(self):
        for arguments in ((), ("",), ("", "23")):
            code, out, err = run_vorlix(*arguments)
            self.assertEqual(code, 255, arguments)  # -1
            self.assertEqual(out, BANNER + USAGE, arguments)
            self.assertEqual(err, b"", arguments)

    def test_connections_that_cannot_be_made_fail_and_exit_zero(self):
        refused = str(free_port())
        cases = [
            ("127.0.0.1", refused),
            ("no-such-host.invalid", "23"),
            ("::1", "23"),
            ("127.0.0.1", "not-a-port"),
            ("127.0.0.1", "99999"),
            ("127.0.0.1", "-1"),
            ("a" * 5000, "23"),
            ("%s%n%x", "%n"),
            ("127.0.0.1.1", "23"),
        ]
        for host, port in cases:
            code, out, err = run_vorlix(host, port)
            label = (host[:40], port)
            self.assertEqual(code, 0, label)
            expected = BANNER + b"Connecting to " + host.encode() + b":" + port.encode() + b"...FAILED\n"
            self.assertEqual(out, expected, label)
            self.assertEqual(err, b"", label)

    def test_further_arguments_are_ignored(self):
        port = free_port()
        code, out, _ = run_vorlix("127.0.0.1", str(port), "extra", "more")
        self.assertEqual(code, 0)
        self.assertEqual(out, BANNER + b"Connecting to 127.0.0.1:%d...FAILED\n" % port)


if __name__ == "__main__":
    main()
