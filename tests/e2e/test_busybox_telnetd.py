"""A session with busybox telnetd on 127.0.0.1 serving bash: the shell, vi,
less and top through vorlix in an 80 x 25 tmux pane, then exit."""

import unittest

import realhost


class BusyboxTelnetd(realhost.RealServerChecks, unittest.TestCase):
    kind = "busybox"


if __name__ == "__main__":
    realhost.main()
