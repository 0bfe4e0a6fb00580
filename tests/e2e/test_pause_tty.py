"""The pause at a real terminal: a pseudo-terminal that is the program's
controlling tty. One key ends it, unechoed and without Enter, and the terminal's
settings are the same afterwards as before, however the pause ended."""

import os
import select
import signal
import subprocess
import termios
import time
import unittest

import console
from console import CC, EDITIONS, LFLAG


def on_screen(data):
    """What the terminal shows for program output: the tty turns LF into CR LF."""
    return data.replace(b"\n", b"\r\n")


class Terminal:
    """An edition running with a new pseudo-terminal as its controlling tty."""

    def __init__(self, edition):
        self.master, self.slave = os.openpty()
        self.settings_before = termios.tcgetattr(self.slave)
        self.process = console.start_at_terminal(console.command(edition), self.slave,
                                                 stderr=subprocess.PIPE)
        self.screen = b""

    def type(self, keys):
        os.write(self.master, keys)

    def read_until(self, text, timeout=10):
        self.screen = console.read_until(
            self.master, self.screen, lambda screen: screen.endswith(text), timeout
        )
        return self.screen

    def rest_of_screen(self):
        """What the terminal shows after the process has ended."""
        while select.select([self.master], [], [], 0.1)[0]:
            self.screen += os.read(self.master, 65536)
        return self.screen

    def settings(self):
        return termios.tcgetattr(self.slave)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stderr.close()
        os.close(self.master)
        os.close(self.slave)


class PauseAtATerminalTest(unittest.TestCase):
    english = EDITIONS[0]

    def start_pause(self):
        """Runs program 4 at a terminal and returns once the pause is waiting."""
        terminal = Terminal(self.english)
        self.addCleanup(terminal.close)
        terminal.read_until(self.english.menu_prompt)
        terminal.type(b"4\n")
        waiting = (
            self.english.menu_prompt
            + b"4\r\n"  # the terminal's echo of the typed line
            + on_screen(b"3\n2\n1\n")
            + console.PAUSE_PROMPT
        )
        self.assertEqual(terminal.read_until(waiting), waiting)
        return terminal

    def assert_restored(self, terminal):
        self.assertEqual(terminal.settings(), terminal.settings_before)
        self.assertEqual(terminal.process.stderr.read(), b"")

    def test_waits_for_a_single_key_with_no_echo(self):
        terminal = self.start_pause()
        during = terminal.settings()
        self.assertEqual(during[LFLAG] & (termios.ICANON | termios.ECHO), 0)
        self.assertTrue(during[LFLAG] & termios.ISIG)
        self.assertEqual(during[CC][termios.VMIN], 1)
        self.assertEqual(during[CC][termios.VTIME], 0)
        time.sleep(0.3)
        self.assertIsNone(terminal.process.poll(), "the pause did not wait for a key")

        end = len(terminal.screen)
        terminal.type(b"q")
        self.assertEqual(terminal.process.wait(10), 0)
        self.assertEqual(terminal.rest_of_screen()[end:], b"\r\n")
        self.assert_restored(terminal)

    def test_rest_of_an_arrow_key_is_dropped(self):
        terminal = self.start_pause()
        terminal.type(b"\x1b[A")
        self.assertEqual(terminal.process.wait(10), 0)
        self.assertEqual(console.pending_bytes(terminal.slave), 0)
        self.assert_restored(terminal)

    def test_signal_during_the_pause_restores_the_terminal(self):
        ways = [
            ("Ctrl-C typed", signal.SIGINT, lambda t: t.type(b"\x03")),
            ("SIGTERM", signal.SIGTERM, lambda t: t.process.send_signal(signal.SIGTERM)),
            ("SIGHUP", signal.SIGHUP, lambda t: t.process.send_signal(signal.SIGHUP)),
            ("Ctrl-\\ typed", signal.SIGQUIT, lambda t: t.type(b"\x1c")),
        ]
        for name, number, send in ways:
            with self.subTest(name):
                terminal = self.start_pause()
                send(terminal)
                # The process ends as the signal would end it.
                self.assertEqual(terminal.process.wait(10), -number)
                self.assertTrue(terminal.rest_of_screen().endswith(console.PAUSE_PROMPT + b"\r\n"),
                                "the pause's line was not ended before the signal took effect")
                self.assert_restored(terminal)

    def test_the_menu_read_is_an_ordinary_line(self):
        # Nothing changes the terminal before the pause: the selection is echoed
        # and waits for Enter, and an invalid one ends without touching it.
        terminal = Terminal(self.english)
        self.addCleanup(terminal.close)
        terminal.read_until(self.english.menu_prompt)
        terminal.type(b"9")
        terminal.read_until(MENU_ECHO := self.english.menu_prompt + b"9")
        time.sleep(0.3)
        self.assertIsNone(terminal.process.poll())
        terminal.type(b"\n")
        self.assertEqual(terminal.process.wait(10), 0)
        self.assertEqual(terminal.rest_of_screen(), MENU_ECHO + b"\r\n")
        self.assert_restored(terminal)


if __name__ == "__main__":
    unittest.main()
