#!/usr/bin/env python3
"""The telnet client scripts/record runs in a tmux pane: it connects to
127.0.0.1:PORT, says it is an XTERM of the pane's size, and passes the host's
output to the pane and the pane's keys to the host, keeping a record of both
in WORK_DIR:

  host.bin  the host's output after the telnet layer (the telnet commands
            taken out, IAC IAC as one 0xFF byte, everything else as sent)
  sent      one line per read of the keyboard, as it went to the host:
            monotonic seconds, the length of host.bin then, the bytes in hex

The pane being a real terminal, the program on the host sees its modes
followed (the cursor keys of application mode) and its questions answered
as a terminal answers them. Ends when the host closes the connection.

usage: recording_client.py PORT WORK_DIR
"""

import os
import select
import socket
import sys
import termios
import time
import tty

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA, TTYPE, NAWS = 1, 3, 24, 31
TTYPE_IS, TTYPE_SEND = 0, 1
TERMINAL_TYPE = b"XTERM"


class TelnetReceiver:
    """The receive side of the telnet layer: data bytes out, commands
    answered. Options this side takes: TTYPE, NAWS, SGA; the host's ECHO and
    SGA are welcome; everything else is refused, once."""

    def __init__(self, send, size):
        self.send = send
        self.size = size
        self.state = "data"
        self.command = 0
        self.sub = bytearray()
        self.answered = set()

    def feed(self, chunk):
        data = bytearray()
        for byte in chunk:
            if self.state == "data":
                if byte == IAC:
                    self.state = "iac"
                else:
                    data.append(byte)
            elif self.state == "iac":
                self.state = "data"
                if byte == IAC:
                    data.append(IAC)
                elif byte in (DO, DONT, WILL, WONT):
                    self.command, self.state = byte, "option"
                elif byte == SB:
                    self.sub.clear()
                    self.state = "sub"
            elif self.state == "option":
                self.state = "data"
                self.negotiate(self.command, byte)
            elif self.state == "sub":
                if byte == IAC:
                    self.state = "sub-iac"
                else:
                    self.sub.append(byte)
            elif self.state == "sub-iac":
                if byte == SE:
                    self.state = "data"
                    self.subnegotiation(bytes(self.sub))
                else:
                    self.sub.append(byte)
                    self.state = "sub"
        return bytes(data)

    def negotiate(self, command, option):
        if (command, option) in self.answered or command in (DONT, WONT):
            return
        self.answered.add((command, option))
        if command == DO:
            self.send(bytes([IAC, WILL if option in (TTYPE, NAWS, SGA) else WONT, option]))
            if option == NAWS:
                columns, rows = self.size
                self.send(bytes([IAC, SB, NAWS, columns >> 8, columns & 255, rows >> 8,
                                 rows & 255, IAC, SE]))
        else:
            self.send(bytes([IAC, DO if option in (ECHO, SGA) else DONT, option]))

    def subnegotiation(self, body):
        if body[:2] == bytes([TTYPE, TTYPE_SEND]):
            self.send(bytes([IAC, SB, TTYPE, TTYPE_IS]) + TERMINAL_TYPE + bytes([IAC, SE]))


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    port, work = int(sys.argv[1]), sys.argv[2]
    connection = socket.create_connection(("127.0.0.1", port))
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    size = os.get_terminal_size(sys.stdin.fileno())
    receiver = TelnetReceiver(connection.sendall, (size.columns, size.lines))
    saved = termios.tcgetattr(sys.stdin.fileno())
    tty.setraw(sys.stdin.fileno())
    received = 0
    try:
        with open(os.path.join(work, "host.bin"), "wb") as host, \
                open(os.path.join(work, "sent"), "w") as sent:
            while True:
                ready, _, _ = select.select([connection, sys.stdin], [], [])
                if connection in ready:
                    chunk = connection.recv(65536)
                    if not chunk:
                        break
                    data = receiver.feed(chunk)
                    # The pane first: what the record shows has reached
                    # the terminal that will send the next key.
                    os.write(sys.stdout.fileno(), data)
                    host.write(data)
                    host.flush()
                    received += len(data)
                if sys.stdin in ready:
                    keys = os.read(sys.stdin.fileno(), 4096)
                    if not keys:
                        break
                    sent.write("%.6f %d %s\n" % (time.monotonic(), received, keys.hex()))
                    sent.flush()
                    connection.sendall(keys.replace(b"\xff", b"\xff\xff"))
    finally:
        termios.tcsetattr(sys.stdin.fileno(), termios.TCSADRAIN, saved)


if __name__ == "__main__":
    main()
