"""vorlix on a user's terminal, as a person uses it: an 80 x 25 tmux pane runs
build/vorlix against a scripted host on 127.0.0.1. Keys typed in the pane
must reach the host as the bytes an xterm sends; what the host sends must
show in the pane (text, line drawing, colours, the title, the alternate
screen, a long scroll); the end, a paste, the control signals and a window
size change must behave, and the terminal settings must be as before."""

import os
import re
import signal

import harness
from harness import wait_until


# tmux key names and the bytes the host must receive for them, in normal
# cursor-key mode.
NORMAL_KEYS = [
    (["a"], b"a"),
    (["Z"], b"Z"),
    (["7"], b"7"),
    (["Enter"], b"\r"),
    (["BSpace"], b"\x7f"),
    (["C-h"], b"\x08"),
    (["Tab"], b"\t"),
    (["Up"], b"\x1b[A"),
    (["Down"], b"\x1b[B"),
    (["Right"], b"\x1b[C"),
    (["Left"], b"\x1b[D"),
    (["Home"], b"\x1b[1~"),
    (["End"], b"\x1b[4~"),
    (["PageUp"], b"\x1b[5~"),
    (["PageDown"], b"\x1b[6~"),
    (["DC"], b"\x1b[3~"),
    (["IC"], b"\x1b[2~"),
    (["F1"], b"\x1b[11~"),
    (["F5"], b"\x1b[15~"),
    (["F12"], b"\x1b[24~"),
    (["C-c"], b"\x03"),
    (["C-a"], b"\x01"),
    (["Escape"], b"\x1b"),
    (["S-Up"], b"\x1b[A"),
]

# After the host sets application cursor keys (ESC [ ? 1 h).
APPLICATION_KEYS = [
    (["Up"], b"\x1bOA"),
    (["Down"], b"\x1bOB"),
    (["Right"], b"\x1bOC"),
    (["Left"], b"\x1bOD"),
    (["Home"], b"\x1b[1~"),
    (["PageDown"], b"\x1b[6~"),
]


class UserTerminal(harness.PaneTest):

    workdir_prefix = "vorlix-tty-"

    # ---- helpers

    def press(self, keys, expected, literal=False):
        """Presses keys and checks the host receives exactly expected."""
        before = len(self.host.received())
        if literal:
            self.pane.type(keys)
        else:
            self.pane.keys(*keys)
        got = wait_until(lambda: self.host.received_at_least(len(expected), since=before),
                         "the bytes of %r" % (keys,), describe=self.pane.dump)
        self.assertEqual(got, expected, "keys %r" % (keys,))

    def history(self):
        rows = self.pane.tmux("capture-pane", "-p", "-t", "e2e", "-S", "-", "-E", "-1")
        return [r.rstrip() for r in rows.split("\n") if r.rstrip()]

    def title(self):
        return self.pane.tmux("display-message", "-p", "-t", "e2e", "#{pane_title}").strip()

    def end_and_check_restored(self):
        """The host closes; the last screen stays while the program waits
        for its key (see finish)."""
        self.host.close()
        self.finish()

    # ---- the tests

    def test_keys_reach_the_host(self):
        self.start()
        rows = self.show(b"hello from host\r\n", "hello from host")
        # The banner stays above what the host wrote.
        self.assertEqual(rows[0], "Vorlix v0.02b")
        banner = rows.index("Connecting to 127.0.0.1:%d...OK" % self.host.port)
        self.assertEqual(rows[banner + 1], "hello from host")

        for keys, expected in NORMAL_KEYS:
            self.press(keys, expected)
        self.press("\u00e9", b"\xe9", literal=True)

        self.show(b"\x1b[?1happlication keys\r\n", "application keys")
        for keys, expected in APPLICATION_KEYS:
            self.press(keys, expected)
        self.show(b"\x1b[?1lnormal keys\r\n", "normal keys")
        self.press(["Up"], b"\x1b[A")

        # A paste from the terminal reaches the host unchanged.
        self.pane.tmux("set-buffer", "-b", "vx", "pasted line\nsecond\tpart")
        before = len(self.host.received())
        self.pane.tmux("paste-buffer", "-p", "-r", "-b", "vx", "-t", "e2e")
        expected = b"pasted line\nsecond\tpart"
        got = wait_until(lambda: self.host.received_at_least(len(expected), since=before),
                         "the pasted text", describe=self.pane.dump)
        self.assertEqual(got, expected)

        # A SIGINT from outside is the Ctrl+C event: 0x03 to the host, promptly.
        before = len(self.host.received())
        os.kill(self.program_pid(), signal.SIGINT)
        got = wait_until(lambda: self.host.received()[before:], "0x03 after SIGINT")
        self.assertEqual(got, b"\x03")
        self.end_and_check_restored()

    def test_unfinished_key_stands_as_typed_when_its_time_is_up(self):
        # The start of a key whose rest never comes, and no key after it:
        # the loop's wait itself must wake to hand it on (Alt is dropped).
        self.start()
        self.show(b"ready\r\n", "ready")
        before = len(self.host.received())
        self.pane.tmux("send-keys", "-t", "e2e", "-H", "1b", "5b", "31", "3b")
        got = wait_until(lambda: self.host.received_at_least(3, since=before),
                         "the unfinished key's bytes", describe=self.pane.dump)
        self.assertEqual(got, b"[1;")
        self.press(["Up"], b"\x1b[A")
        self.end_and_check_restored()

    def test_each_character_set_keys_pastes_and_screen(self):
        # (option, what the host sends for "é ─ 日", what a typed é, a typed
        # 日 and a pasted "é─" go out as)
        sets = [
            ([], b"\xe9 - -", b"\xe9", b"?", b"\xe9?"),
            (["--charset", "utf-8"], "\u00e9 \u2500 \u65e5".encode(), b"\xc3\xa9", b"\xe6\x97\xa5",
             b"\xc3\xa9\xe2\x94\x80"),
            (["-c", "cp437"], b"\x82 \xc4 -", b"\x82", b"?", b"\x82\xc4"),
        ]
        shown = {0: "\u00e9 - -", 1: "\u00e9 \u2500 \u65e5", 2: "\u00e9 \u2500 -"}
        for index, (option, text, typed, wide, pasted) in enumerate(sets):
            self.start(lambda port: [harness.VORLIX] + option + ["127.0.0.1", str(port)])
            self.show(text + b"|\r\n", shown[index] + "|")
            self.press("\u00e9", typed, literal=True)
            self.press("\u65e5", wide, literal=True)
            self.pane.tmux("set-buffer", "-b", "vx", "\u00e9\u2500")
            before = len(self.host.received())
            self.pane.tmux("paste-buffer", "-p", "-r", "-b", "vx", "-t", "e2e")
            got = wait_until(lambda: self.host.received_at_least(len(pasted), since=before),
                             "the pasted text", describe=self.pane.dump)
            self.assertEqual(got, pasted, option)
            self.end_and_check_restored()

    def test_screen_shows_what_the_host_sent(self):
        self.start()
        # Line drawing, then colours.
        rows = self.show(b"\x1b(0lqqqk\x1b(B \x1b[31mRED\x1b[0m \x1b[1;33;44mYB\x1b[0m plain\r\n"
                         b"\x1b(0x\x1b(B box \x1b(0x\x1b(B\r\n\x1b(0mqqqj\x1b(B\r\n", "plain")
        self.assertIn("\u250c\u2500\u2500\u2500\u2510 RED YB plain", rows)
        self.assertIn("\u2502 box \u2502", rows)
        self.assertIn("\u2514\u2500\u2500\u2500\u2518", rows)
        coloured = self.pane.tmux("capture-pane", "-p", "-e", "-t", "e2e")
        line = next(l for l in coloured.split("\n") if "RED" in l)
        self.assertRegex(line, r"\x1b\[[0-9;]*31[0-9;]*mRED")
        yb = line[:line.index("YB")]
        last_sgr = re.findall(r"\x1b\[([0-9;]*)m", yb)
        self.assertTrue(last_sgr, line)
        self.assertTrue(any(p in ("33", "93") for p in ";".join(last_sgr[-2:]).split(";")), line)
        self.assertIn("44", ";".join(last_sgr[-2:]).split(";"), line)

        # The title, its control bytes never reaching the terminal.
        self.host.send(b"\x1b]0;Vorlix title test\x07")
        wait_until(lambda: self.title() == "Vorlix title test", "the title")

        # The alternate screen and back.
        self.show(b"\x1b[?1049h\x1b[H\x1b[2Jalternate screen text", "alternate screen text")
        rows = self.pane.screen()
        self.assertFalse(any("plain" in r for r in rows), rows)
        rows = self.show(b"\x1b[?1049lback on the normal screen\r\n", "back on the normal screen")
        self.assertFalse(any("alternate screen text" in r for r in rows), rows)
        self.assertIn("\u2502 box \u2502", rows)

        # A long scroll: the screen ends with the last lines, and what went
        # off the top is in the terminal's scrollback.
        self.host.send(b"".join(b"scroll line %03d\r\n" % n for n in range(90)))
        rows = self.pane.wait(lambda rows: "scroll line 089" in rows, "the last line of the scroll")
        self.assertEqual(rows[rows.index("scroll line 089") - 1], "scroll line 088")
        history = self.history()
        self.assertIn("Vorlix v0.02b", history)
        self.assertIn("back on the normal screen", history)
        # Every line that went off the top is there, in order, none twice.
        numbers = [int(m.group(1)) for m in (re.match(r"scroll line (\d+)$", r) for r in history) if m]
        on_screen = [int(m.group(1)) for m in (re.match(r"scroll line (\d+)$", r) for r in rows) if m]
        self.assertEqual(numbers + on_screen, list(range(90)))

        # Nothing raw: the host's controls were interpreted, not shown.
        self.assertFalse(any(re.search("[\u2400-\u2421\ufffd]", r) for r in self.pane.screen()))
        self.end_and_check_restored()

    def test_banner_moves_only_as_the_console_moves_it(self):
        # The banner and the progress line were never written by the host:
        # a reverse index at the top moves every row down, so they must not
        # be left showing where the console now holds other rows.
        self.start()
        rows = self.show(b"hello\r\n", "hello")
        hello = rows.index("hello")
        rows = self.show(b"\x1b[H\x1bMtop\x1b[10Hten", "ten")
        expected = [""] * len(rows)
        expected[0] = "top"
        expected[hello + 1] = "hello"
        expected[9] = "ten"
        self.assertEqual(rows, expected)
        self.end_and_check_restored()

    def test_window_size_change_redraws_and_sends_nothing(self):
        self.start()
        self.show(b"\x1b[2J\x1b[Htop left\x1b[10;5Hmiddle", "middle")
        before = len(self.host.received())
        self.pane.tmux("resize-window", "-t", "e2e", "-x", "60", "-y", "20")
        rows = self.pane.wait(lambda rows: rows[0] == "top left" and rows[9] == "    middle",
                              "the screen redrawn at the new size")
        self.show(b"\x1b[20;1Hbottom of twenty", "bottom of twenty")
        rows = self.pane.screen()
        self.assertEqual(rows[19], "bottom of twenty")
        self.press(["a"], b"a")
        self.assertEqual(self.host.received()[before:], b"a")
        self.pane.tmux("resize-window", "-t", "e2e", "-x", "80", "-y", "25")
        self.pane.wait(lambda rows: len(rows) == 25 and rows[0] == "top left", "the old size back")
        self.end_and_check_restored()

    def test_signals_restore_the_terminal(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=number):
                self.start(lambda port: ["sh", "-c", "ulimit -c 0; exec '%s' 127.0.0.1 %d"
                                         % (harness.VORLIX, port)])
                self.show(b"\x1b[?25l\x1b[44mblue\r\n", "blue")
                os.kill(self.program_pid(), number)
                self.assertEqual(self.pane.exit_code(), 128 + number)
                harness.assert_settings_restored(self, self.pane)


if __name__ == "__main__":
    harness.main()
