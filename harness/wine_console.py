"""A Windows program at a real console: Wine in a pseudo-terminal.

Started with a pseudo-terminal as its controlling tty, Wine gives the program a
Windows console, and Wine's conhost draws that console on the tty with escape
sequences: it moves the cursor over blanks, erases to the end of the line and
hides the cursor while it draws. Screen replays those sequences with pyte, a
terminal emulator, so that what a user would see can be compared as plain text.
"""

import fcntl
import os
import struct
import sys
import tempfile
import termios
import time

try:
    import pyte
except ImportError:
    # Debian's python3-pyte is installed for Debian's own python3; another
    # interpreter of the same version (pyenv's, say) finds it there too.
    sys.path.append("/usr/lib/python3/dist-packages")
    import pyte

from running import LFLAG, Running

ROWS, COLUMNS = 25, 80
ENTER = b"\r"  # what a terminal sends for the Enter key

# How a wait for a screen ends (see Session.wait_for_text).
SHOWN, ENDED, TIMED_OUT, STILL = "shown", "ended", "timed out", "still"


class Screen:
    """A terminal ROWS x COLUMNS, drawn by pyte, that keeps every line that
    scrolls off its top, so the whole session can be read back."""

    def __init__(self, rows=ROWS, columns=COLUMNS):
        self.screen = pyte.HistoryScreen(columns, rows, history=1 << 20)
        self.stream = pyte.ByteStream(self.screen)

    def feed(self, data):
        """Draws the bytes a terminal is given."""
        self.stream.feed(data)

    def text(self):
        """The lines shown so far, trailing blanks dropped, except that the
        cursor's line runs up to the cursor: a prompt's final space counts."""
        screen = self.screen
        scrolled = ["".join(line[x].data for x in range(screen.columns))
                    for line in screen.history.top]
        lines = [line.rstrip(" ") for line in scrolled + screen.display]
        row = len(scrolled) + screen.cursor.y
        lines[row] = lines[row].ljust(screen.cursor.x)
        while len(lines) > row + 1 and not lines[-1]:
            lines.pop()
        return "\n".join(lines)


class Session(Running):
    """A command run with a new pseudo-terminal as its controlling tty, all of
    its output kept and drawn on a Screen. Standard error goes to a file: Wine's
    own processes may hold a pipe open long after the program has ended. The
    slave end is left to the program, so the terminal's output ends once no
    process holds it."""

    def __init__(self, command, env=None, rows=ROWS, columns=COLUMNS):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.errors_file = tempfile.TemporaryFile()
        self.screen = Screen(rows, columns)
        self.drawn = 0
        try:
            super().__init__(" ".join(command), command, terminal=(master, slave), timeout=None,
                             stderr=self.errors_file, env=env)
        except BaseException:
            self.errors_file.close()
            raise
        os.close(self.slave)
        self.slave = None

    def read(self, timeout):
        """Keeps what arrives within `timeout` seconds; False once the terminal
        has nothing more to give."""
        self.step(timeout)
        return bool(self.open_streams)

    def text(self):
        """What the screen shows now."""
        self.screen.feed(bytes(self.output[self.drawn :]))
        self.drawn = len(self.output)
        return self.screen.text()

    def wait_for_text(self, expected, timeout, quiet=None):
        """Reads until the screen shows exactly `expected` and says how the wait
        ended: SHOWN, or first ENDED (the process), TIMED_OUT after `timeout`
        seconds, or, with `quiet`, STILL once something has been drawn and then
        nothing more for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        last_change = None
        while self.text() != expected:
            now = time.monotonic()
            if self.process.poll() is not None:
                self.settle(0.3)  # what it wrote last may still be on its way
                return SHOWN if self.text() == expected else ENDED
            if now >= deadline:
                return TIMED_OUT
            if quiet and last_change and now - last_change >= quiet:
                return STILL
            before = len(self.output)
            if not self.read(min(deadline - now, 0.5)):
                return SHOWN if self.text() == expected else ENDED
            if len(self.output) != before or (last_change is None and self.output):
                last_change = time.monotonic()
        return SHOWN

    def wait_for_keyboard(self, timeout):
        """Reads until the console reads keys: Wine's conhost turns the tty's
        line editing off at the first read, and keys typed before that may be
        lost. False when `timeout` seconds pass first, or the process ends."""
        def reading():
            return not termios.tcgetattr(self.master)[LFLAG] & termios.ICANON

        self.wait_for(lambda: reading() or self.process.poll() is not None, timeout, poll=0.005)
        return reading()

    def drain_until_exit(self, timeout):
        """Reads everything until the process ends; its exit status, or None
        when it is still running after `timeout` seconds."""
        return self.process.returncode if self.ends_within(timeout) else None

    def stderr(self):
        self.errors_file.seek(0)
        return self.errors_file.read()

    def error_output(self):
        return self.stderr()

    def close(self):
        super().close()
        self.errors_file.close()
