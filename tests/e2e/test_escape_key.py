"""The escape key (-e CHAR): CHAR then '.' ends the session at once (the
terminal restored, exit code 0, no key wait); CHAR twice sends CHAR once;
CHAR then any other key sends both. Without -e, Ctrl+] goes to the host like
any other key."""

import os

from harness import VORLIX, PaneTest, assert_settings_restored, main, wait_until


class EscapeKey(PaneTest):
    def start_with(self, *options):
        self.start(lambda port: [VORLIX, *options, "127.0.0.1", str(port)])
        self.show(b"\x1b[2J\x1b[Hready", "ready")

    def host_gets(self, expected):
        wait_until(lambda: self.host.received() == expected, "the host to get %r" % expected,
                   describe=lambda: repr(self.host.received()))

    def test_the_key_then_a_dot_ends_the_session_at_once(self):
        for options in (("-e", "^]"), ("--escape=~",)):
            key = "C-]" if options[0] == "-e" else "~"
            self.start_with(*options)
            self.pane.type("ls")
            self.pane.keys(key)
            self.pane.type(".")
            # No key is pressed: the program ends by itself.
            self.assertEqual(self.pane.exit_code(), 0, options)
            assert_settings_restored(self, self.pane)
            self.assertEqual(self.host.received(), b"ls", options)
            wait_until(lambda: self.host.client_closed, "the connection closed")
            self.assertFalse(any("Connection lost" in row for row in self.pane.screen()))

    def test_the_key_twice_sends_it_once_and_with_another_key_both(self):
        self.start_with("-e", "^]")
        self.pane.keys("C-]", "C-]")
        self.host_gets(b"\x1d")
        self.pane.keys("C-]")
        self.pane.type("x")
        self.host_gets(b"\x1d\x1dx")
        self.pane.keys("C-]", "Up")
        self.host_gets(b"\x1d\x1dx\x1d\x1b[A")
        self.assertFalse(os.path.exists(self.pane.file("rc")))
        self.host.close()
        self.finish()

    def test_without_the_option_ctrl_right_bracket_goes_to_the_host(self):
        self.start_with()
        self.pane.keys("C-]")
        self.pane.type(".")
        self.host_gets(b"\x1d.")
        self.assertFalse(os.path.exists(self.pane.file("rc")))
        self.host.close()
        self.finish()


if __name__ == "__main__":
    main()
