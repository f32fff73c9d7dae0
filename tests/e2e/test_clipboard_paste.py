"""Shift+Insert in a whole session: the desktop clipboard, read through a
stand-in xclip on PATH (DISPLAY names a display, so xclip is asked), reaches
the host whole and before the keys typed after it, while the host's output
goes on being drawn; a clipboard past the bound is cut, and the bell says
so."""

import os

import harness
from harness import wait_until

# The bound on the clipboard's text (platform.h: max_clipboard_text).
MAX_CLIPBOARD_TEXT = 64 * 1024 * 1024


class ClipboardPaste(harness.PaneTest):

    workdir_prefix = "vorlix-clipboard-"

    def start_with_clipboard(self, script):
        """A session whose desktop clipboard is what the shell script prints."""
        tools = os.path.join(self.workdir, "tools")
        os.makedirs(tools, exist_ok=True)
        path = os.path.join(tools, "xclip")
        with open(path, "w") as out:
            out.write("#!/bin/sh\n" + script + "\n")
        os.chmod(path, 0o755)
        self.start(env={"DISPLAY": ":99", "WAYLAND_DISPLAY": "",
                        "PATH": tools + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")})
        self.show(b"ready\r\n", "ready")

    def received_once(self, ending, since):
        """What the host received after since, once it ends with ending."""
        data = self.host.received()[since:]
        return data if data.endswith(ending) else None

    def bell_rang(self):
        return self.pane.tmux("display-message", "-p", "-t", "e2e",
                              "#{window_bell_flag}").strip() == "1"

    def test_host_output_goes_on_while_a_slow_clipboard_is_read(self):
        started = os.path.join(self.workdir, "started")
        go = os.path.join(self.workdir, "go")
        # A clipboard owner that is slow to hand its text over: a dot now and
        # then until the test says go, then the end of the text.
        self.start_with_clipboard(
            ': > "%s"\n'
            'i=0\n'
            'while [ ! -e "%s" ] && [ $i -lt 1200 ]; do printf .; sleep 0.05; i=$((i + 1)); done\n'
            'printf END' % (started, go))
        before = len(self.host.received())
        self.pane.keys("S-IC")
        wait_until(lambda: os.path.exists(started), "the clipboard tool to start",
                   describe=self.pane.dump)
        # Typed after Shift+Insert: it goes after the clipboard's text.
        self.pane.type("k")
        # The tool cannot end before the host's output is on the screen.
        self.show(b"drawn while the clipboard is read\r\n", "drawn while the clipboard is read")
        open(go, "w").close()
        got = wait_until(lambda: self.received_once(b"k", before), "the clipboard's text and the key",
                         describe=self.pane.dump)
        self.assertRegex(got, rb"\A\.*ENDk\Z")
        self.assertFalse(self.bell_rang())
        self.end_and_check_restored()

    def test_large_clipboard_is_pasted_whole(self):
        # Above the 4 MiB an earlier bound let through.
        size = 5 * 1024 * 1024 + 17
        self.start_with_clipboard("seq 1000000 | head -c %d" % size)
        expected = "".join("%d\n" % n for n in range(1, 1000001)).encode()[:size]
        before = len(self.host.received())
        self.pane.keys("S-IC")
        self.pane.type("k")
        got = wait_until(lambda: self.host.received_at_least(size + 1, since=before),
                         "the clipboard's text", describe=self.pane.dump)
        self.assertTrue(got == expected + b"k", "%d bytes, not as expected" % len(got))
        self.assertFalse(self.bell_rang())
        self.end_and_check_restored()

    def test_clipboard_past_the_bound_is_cut_and_the_bell_rings(self):
        self.start_with_clipboard("head -c %d /dev/zero | tr '\\000' z" % (MAX_CLIPBOARD_TEXT + 10))
        self.assertFalse(self.bell_rang())
        before = len(self.host.received())
        self.pane.keys("S-IC")
        self.pane.type("k")
        got = wait_until(lambda: self.received_once(b"k", before), "the clipboard's text",
                         describe=self.pane.dump)
        self.assertEqual(len(got), MAX_CLIPBOARD_TEXT + 1)
        self.assertEqual(got.count(b"z"), MAX_CLIPBOARD_TEXT)
        wait_until(self.bell_rang, "the bell")
        self.end_and_check_restored()

    def end_and_check_restored(self):
        self.host.close()
        self.finish()


if __name__ == "__main__":
    harness.main()
