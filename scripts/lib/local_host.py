#!/usr/bin/env python3
"""The local host of scripts/run and scripts/record: a telnet server on
127.0.0.1 serving the login shell of the user who started it, to that user
only, and only once.

usage: local_host.py WORK_DIR SERVER      (SERVER: inetutils or busybox)

It writes the served shell's start script to WORK_DIR/shell, listens on a
free port of 127.0.0.1 and writes the port number to WORK_DIR/port. Before
anything is started for a connection, the kernel's socket table names the
owner of the socket that connected: a connection of another user (or one
whose owner cannot be told) is closed at once, without a byte sent. The
first connection of the user's own ends the listening (the port is closed,
and whatever else waits in the queue is reset), and this process becomes
the telnet server for that one connection, run as inetd runs one: the
socket is its standard input and output.
"""

import os
import pwd
import shlex
import signal
import socket
import struct
import sys

LOOPBACK = "127.0.0.1"
ESTABLISHED = "01"


def served_shell_script():
    """The user's own shell as a login shell, in the home directory. The
    telnet servers pass nothing of their environment on but TERM, so the
    script sets what a login would, the user's own locale included (LANG=C
    when there is none), so that programs print what they print for the
    user; scripts/run tells the client the character set that goes with it."""
    user = pwd.getpwuid(os.getuid()).pw_name
    shell = os.environ.get("SHELL") or "/bin/sh"
    if not os.access(shell, os.X_OK):
        shell = "/bin/sh"
    values = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.environ.get("HOME", "/"),
              "USER": user, "LOGNAME": user, "SHELL": shell, "LANG": os.environ.get("LANG") or "C"}
    for name in ("LC_ALL", "LC_CTYPE"):
        if os.environ.get(name):
            values[name] = os.environ[name]
    exports = " ".join("%s=%s" % (name, shlex.quote(value)) for name, value in values.items())
    unset = "" if "LC_ALL" in values else "unset LC_ALL\n"
    return ("#!/bin/bash\n"
            "export %s\n"
            "%s"
            'cd "$HOME" 2>/dev/null || cd /\n'
            "exec -a %s %s\n" % (exports, unset, shlex.quote("-" + os.path.basename(shell)),
                                 shlex.quote(shell)))


def table_address(family, address, port):
    """An address as the kernel's socket tables print it: each 32-bit word
    of the address in hexadecimal as the machine stores it, then the port."""
    packed = socket.inet_pton(family, address)
    words = struct.unpack("=%dI" % (len(packed) // 4), packed)
    return "".join("%08X" % word for word in words) + ":%04X" % port


def owners_of(peer, port):
    """The user ids of the sockets at peer (address, port) that are connected
    to our port on 127.0.0.1: an IPv4 socket, or an IPv6 one speaking IPv4."""
    host, peer_port = peer[0], peer[1]
    forms = [("/proc/net/tcp", table_address(socket.AF_INET, host, peer_port),
              table_address(socket.AF_INET, LOOPBACK, port)),
             ("/proc/net/tcp6", table_address(socket.AF_INET6, "::ffff:" + host, peer_port),
              table_address(socket.AF_INET6, "::ffff:" + LOOPBACK, port))]
    owners = []
    for path, local, remote in forms:
        try:
            with open(path) as table:
                rows = table.readlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            if fields[1] == local and fields[2] == remote and fields[3] == ESTABLISHED:
                owners.append(int(fields[7]))
    return owners


def from_this_user(connection, port):
    """True when the socket at the other end belongs to the user running
    this, and to no one else."""
    try:
        owners = owners_of(connection.getpeername(), port)
    except OSError:
        return False
    return owners == [os.getuid()]


def server_command(server, shell):
    if server == "inetutils":
        return ["/usr/sbin/telnetd", "-h", "-E", shell], {}
    # busybox telnetd never asks the terminal type: TERM comes from here.
    return ["busybox", "telnetd", "-i", "-l", shell], {"TERM": "xterm"}


def serve(connection, server, shell):
    """Becomes the telnet server for connection, as inetd starts one."""
    argv, extra = server_command(server, shell)
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), **extra}
    os.dup2(connection.fileno(), 0)
    os.dup2(connection.fileno(), 1)
    connection.close()
    # Python ignores SIGPIPE and SIGXFSZ, and a server started from a script
    # can find SIGINT ignored: the served shell and its programs would keep
    # that. They get the defaults a login has.
    for number in (signal.SIGPIPE, signal.SIGXFSZ, signal.SIGINT, signal.SIGQUIT):
        signal.signal(number, signal.SIG_DFL)
    os.execvpe(argv[0], argv, environment)


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("inetutils", "busybox"):
        raise SystemExit(__doc__)
    work, server = sys.argv[1], sys.argv[2]
    shell = os.path.join(work, "shell")
    with open(shell, "w") as script:
        script.write(served_shell_script())
    os.chmod(shell, 0o700)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind((LOOPBACK, 0))
    listener.listen(8)
    port = listener.getsockname()[1]
    with open(os.path.join(work, "port.new"), "w") as out:
        out.write("%d\n" % port)
    os.rename(os.path.join(work, "port.new"), os.path.join(work, "port"))

    while True:
        connection, peer = listener.accept()
        if from_this_user(connection, port):
            break
        print("local host: closed a connection from %s:%d, not this user's" % peer[:2],
              file=sys.stderr, flush=True)
        connection.close()
    listener.close()
    serve(connection, server, shell)


if __name__ == "__main__":
    main()
