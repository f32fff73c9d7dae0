"""A session with inetutils telnetd on 127.0.0.1 (run per connection, as
inetd would) serving bash: the terminal type, the window size, the shell,
Ctrl+C through the host's urgent data, vi, less and top through vorlix in an
80 x 25 tmux pane, then exit."""

import unittest

import realhost


class InetutilsTelnetd(realhost.RealServerChecks, unittest.TestCase):
    kind = "inetutils"


if __name__ == "__main__":
    realhost.main()
