"""IPv6 and the next address: a host listening on ::1 only is reached when
it is written as ::1, and as localhost, where the first IPv4 address
(127.0.0.1) is refused and the program goes on to the IPv6 one. Skipped
(77) when the machine has no IPv6 loopback."""

import os
import re
import shutil
import socket

from harness import VORLIX, PaneTest, main, skip, wait_until

STRACE = shutil.which("strace")
UNSHARE = shutil.which("unshare")


def has_ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6) as probe:
            probe.bind(("::1", 0))
        return True
    except OSError:
        return False


def localhost_has_ipv6():
    try:
        return any(info[4][0] == "::1" for info in socket.getaddrinfo("localhost", None, socket.AF_INET6))
    except socket.gaierror:
        return False


def unshare_works():
    if not UNSHARE:
        return False
    return os.system("%s -rm true >/dev/null 2>&1" % UNSHARE) == 0


SOCKET_CALL = re.compile(r"^\d+\s+socket\((AF_INET6?), SOCK_STREAM.*\) = (\d+)$")
CONNECT_CALL = re.compile(r'^\d+\s+connect\((\d+), \{sa_family=AF_INET6?, .*?'
                          r'(?:inet_addr\("([^"]+)"\)|inet_pton\(AF_INET6, "([^"]+)").*\) = (.*)$')


def tcp_connects(trace_path):
    """The TCP connection attempts in a trace: (address, outcome) in order,
    outcome 0 or the error's name. UDP sockets (the resolver's) are left
    out."""
    streams = set()
    attempts = []
    with open(trace_path) as trace:
        for line in trace:
            line = line.strip()
            made = SOCKET_CALL.match(line)
            if made:
                streams.add(made.group(2))
                continue
            call = CONNECT_CALL.match(line)
            if call and call.group(1) in streams:
                result = call.group(4)
                attempts.append((call.group(2) or call.group(3),
                                 "0" if result == "0" else result.split()[1]))
    return attempts


class Ipv6(PaneTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not has_ipv6_loopback():
            skip("no IPv6 loopback (::1) on this machine")

    def session_works(self):
        """The session runs both ways, then ends as ever."""
        self.host.send(b"\x1b[2J\x1b[Hover IPv6")
        self.pane.wait_text("over IPv6")
        self.pane.type("k")
        wait_until(lambda: self.host.received() == b"k", "the key at the host")
        self.host.close()
        self.finish()

    def test_an_ipv6_literal(self):
        self.start(address="::1", shown_host="::1")
        self.session_works()

    def test_localhost_goes_on_to_ipv6_when_ipv4_is_refused(self):
        def argv(port):
            command = [VORLIX, "localhost", str(port)]
            if STRACE:
                # LeakSanitizer cannot run under a tracer and would end the
                # sanitizer build's program at exit: leaks are looked for by
                # the other tests.
                asan = os.environ.get("ASAN_OPTIONS", "")
                command = [STRACE, "-f", "-e", "trace=socket,connect", "-o", trace,
                           "-E", "ASAN_OPTIONS=%s%sdetect_leaks=0" % (asan, ":" if asan else "")] + command
            if not localhost_has_ipv6():
                # localhost as most systems name it, for this program only:
                # a hosts file of its own in a mount namespace of its own.
                command = [UNSHARE, "-rm", "sh", "-c", 'mount --bind "$0" /etc/hosts && exec "$@"',
                           hosts] + command
            return command

        if not localhost_has_ipv6() and not unshare_works():
            self.skipTest("localhost has no IPv6 address here, and no namespace can give it one")
        trace = os.path.join(self.workdir, "connect.trace")
        hosts = os.path.join(self.workdir, "hosts")
        with open(hosts, "w") as out:
            out.write("127.0.0.1 localhost\n::1 localhost\n")
        self.start(argv, address="::1", shown_host="localhost")
        self.session_works()
        if STRACE:
            self.assertEqual(tcp_connects(trace), [("127.0.0.1", "ECONNREFUSED"), ("::1", "0")])


if __name__ == "__main__":
    main()
