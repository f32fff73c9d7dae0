"""A dead connection is noticed: the program's connection has TCP keepalive
on, which `ss -o` shows as its timer."""

import shutil
import subprocess

from harness import PaneTest, main, skip, wait_until

SS = shutil.which("ss")


class Keepalive(PaneTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not SS:
            skip("ss is missing")

    def client_socket(self):
        """ss's line for the program's end of the connection."""
        result = subprocess.run([SS, "-tno", "state", "established", "( dport = :%d )" % self.host.port],
                                capture_output=True, text=True, timeout=60)
        lines = [line for line in result.stdout.splitlines()[1:] if line.strip()]
        return lines[0] if lines else None

    def test_the_connection_has_a_keepalive_timer(self):
        self.start()
        line = wait_until(self.client_socket, "the connection in ss's table")
        self.assertIn("timer:(keepalive,", line)
        # The first probe comes after about a minute of silence, not hours.
        seconds = line.split("timer:(keepalive,")[1].split(",")[0]
        self.assertRegex(seconds, r"^([0-9.]+ms|[0-9.]+sec|1min)$")
        self.host.close()
        self.finish()


if __name__ == "__main__":
    main()
