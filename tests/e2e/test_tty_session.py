"""The session on the user's terminal from outside the program: a signal that
ends it while it is still starting, a stop and a continue from the user's
shell or from anyone, and the window title the user had. Each runs
build/vorlix in an 80 x 25 tmux pane against a scripted host on 127.0.0.1,
and each ends with the terminal settings as they were before."""

import os
import signal
import subprocess
import termios

import harness
from harness import wait_until


def stopped(pid):
    """True while pid is stopped (state T in /proc)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(") ", 1)[1][0] == "T"
    except (OSError, IndexError):
        return False


class TtySession(harness.PaneTest):

    workdir_prefix = "vorlix-session-"

    # ---- helpers

    def settings_now(self, tty):
        """What stty -a says of tty now, as the pane's script records it."""
        fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY)
        try:
            return subprocess.run(["stty", "-a"], stdin=fd, capture_output=True, text=True).stdout
        finally:
            os.close(fd)

    def raw(self, tty):
        fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY)
        try:
            return not termios.tcgetattr(fd)[3] & termios.ICANON
        finally:
            os.close(fd)

    def title(self):
        return self.pane.tmux("display-message", "-p", "-t", "e2e", "#{pane_title}").strip()

    def vorlix_pid(self):
        """The program's process, wherever it sits below the pane."""
        def find():
            for pid in harness.tagged_processes(self.tag):
                try:
                    with open("/proc/%d/comm" % pid) as comm:
                        if comm.read().strip() == "vorlix":
                            return pid
                except OSError:
                    pass
            return None
        return wait_until(find, "the program's process")

    def press(self, key, expected):
        before = len(self.host.received())
        self.pane.keys(key)
        got = wait_until(lambda: self.host.received_at_least(len(expected), since=before),
                         "the bytes of %r" % key, describe=self.pane.dump)
        self.assertEqual(got, expected)

    def wait_drawn_again(self, text, gone):
        """The program's screen is back, whole: text on it, and nothing left
        of gone, which someone else drew while it was stopped."""
        return self.pane.wait(lambda rows: text in rows and not any(gone in r for r in rows),
                              "the whole screen drawn again")

    # ---- the tests

    def test_a_signal_during_start_up_leaves_the_terminal_as_it_was(self):
        # tmux is held stopped while the program starts, so the cursor report
        # the program asks its terminal for never comes: it is caught in the
        # middle of its start-up, its keyboard already raw, when the signal
        # comes.
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=number):
                self.end_pair()
                self.host = harness.LoopbackHost()
                self.pane = harness.Pane(self.workdir, self.tag)
                go = self.pane.file("go")
                self.pane.start(["sh", "-c", 'ulimit -c 0; n=0; while [ ! -e "%s" ] && [ $n -lt 1200 ]; '
                                 'do sleep 0.05; n=$((n+1)); done; exec "%s" 127.0.0.1 %d'
                                 % (go, harness.VORLIX, self.host.port)])
                tty = self.pane.tty()
                server = self.pane.server_pid()
                os.kill(server, signal.SIGSTOP)
                try:
                    open(go, "w").close()
                    pid = self.vorlix_pid()
                    wait_until(lambda: self.raw(tty), "the keyboard in raw mode")
                    os.kill(pid, number)
                    wait_until(lambda: not harness.alive(pid), "the program to end")
                finally:
                    os.kill(server, signal.SIGCONT)
                self.assertEqual(self.pane.exit_code(), 128 + number)
                harness.assert_settings_restored(self, self.pane)

    def test_stopped_from_the_shell_and_brought_back(self):
        # The user's shell runs the program with job control; something stops
        # it (kill -TSTP); the shell must be usable as it was; fg brings the
        # program back, drawn whole and taking keys again.
        self.host = harness.LoopbackHost()
        self.pane = harness.Pane(self.workdir, self.tag)
        self.pane.start(["sh", "-i"])
        tty = self.pane.tty()
        self.pane.wait(lambda rows: harness.last_line(rows) in ("$", "#"), "the shell's prompt")
        users_title = self.title()
        self.pane.type("'%s' 127.0.0.1 %d" % (harness.VORLIX, self.host.port))
        self.pane.keys("Enter")
        wait_until(self.host.connected, "the connection", describe=self.pane.dump)
        self.pane.wait_text("Connecting to 127.0.0.1:%d...OK" % self.host.port)
        self.host.send(b"\x1b]0;the host's title\x07\x1b[2J\x1b[Hthe host's screen\r\n")
        self.pane.wait_text("the host's screen")
        wait_until(lambda: self.title() == "the host's title", "the host's title")
        with open(self.pane.file("stty-before")) as recorded:
            before = recorded.read()

        pid = self.vorlix_pid()
        os.kill(pid, signal.SIGTSTP)
        wait_until(lambda: stopped(pid), "the program to stop", describe=self.pane.dump)
        self.assertEqual(self.settings_now(tty), before, "terminal settings while stopped")
        wait_until(lambda: self.title() == users_title, "the user's title while stopped")
        self.pane.type("echo the shell answers")
        self.pane.keys("Enter")
        self.pane.wait(lambda rows: "the shell answers" in rows, "the shell's answer")

        self.pane.type("fg")
        self.pane.keys("Enter")
        self.wait_drawn_again("the host's screen", "the shell answers")
        wait_until(lambda: self.title() == "the host's title", "the host's title again")
        self.press("a", b"a")

        self.host.close()
        wait_until(lambda: self.host.client_closed, "the client to close its end",
                   describe=self.pane.dump)
        self.pane.wait_text("Connection lost...")
        self.pane.keys("x")
        wait_until(lambda: not harness.alive(pid), "the program to end")
        self.assertEqual(self.settings_now(tty), before, "terminal settings after the end")
        self.assertEqual(self.title(), users_title)
        self.pane.type("exit")
        self.pane.keys("Enter")
        self.assertEqual(self.pane.exit_code(), 0)
        harness.assert_settings_restored(self, self.pane)

    def test_continued_after_sigstop_draws_the_whole_screen(self):
        # SIGSTOP cannot be caught: the terminal stays as it is, and whatever
        # was drawn over the program's screen meanwhile is gone once it goes on.
        self.start()
        self.show(b"\x1b[2J\x1b[Hthe host's screen\r\n", "the host's screen")
        tty = self.pane.tty()
        pid = self.program_pid()
        os.kill(pid, signal.SIGSTOP)
        wait_until(lambda: stopped(pid), "the program to stop")
        fd = os.open(tty, os.O_WRONLY | os.O_NOCTTY)
        try:
            os.write(fd, b"\x1b[2J\x1b[Hsomeone else drew here\r\n")
        finally:
            os.close(fd)
        self.pane.wait_text("someone else drew here")
        os.kill(pid, signal.SIGCONT)
        self.wait_drawn_again("the host's screen", "someone else drew here")
        self.press("a", b"a")
        self.host.close()
        self.finish()

    def test_the_users_title_comes_back_at_the_end(self):
        self.start(lambda port: ["sh", "-c", "printf '\\033]2;the user\\047s title\\007'; exec '%s' 127.0.0.1 %d"
                                 % (harness.VORLIX, port)])
        self.assertEqual(self.title(), "the user's title")
        self.host.send(b"\x1b]0;the host's title\x07")
        wait_until(lambda: self.title() == "the host's title", "the host's title")
        self.host.close()
        self.finish()
        self.assertEqual(self.title(), "the user's title")


if __name__ == "__main__":
    harness.main()
