"""A Windows program at a real console: Wine in a pseudo-terminal.

Started with a pseudo-terminal as its controlling tty, Wine gives the program a
Windows console, and Wine's conhost draws that console on the tty with escape
sequences: it moves the cursor over blanks, erases to the end of the line and
hides the cursor while it draws. Screen replays those sequences into a grid of
characters, so that what a user would see can be compared as plain text.
"""

import fcntl
import os
import re
import select
import struct
import subprocess
import tempfile
import termios
import time

from terminal import LFLAG, start_at_terminal

ROWS, COLUMNS = 25, 80
ENTER = b"\r"  # what a terminal sends for the Enter key

# How a wait for a screen ends (see Session.wait_for_text).
SHOWN, ENDED, TIMED_OUT, STILL = "shown", "ended", "timed out", "still"

# One escape sequence: a control sequence (CSI), an operating-system command
# (OSC, ended by BEL or ST) or a two-byte escape.
ESCAPE = re.compile(rb"\x1b(?:\[([0-?]*)[ -/]*([@-~])|\][^\x07\x1b]*(?:\x07|\x1b\\)|([^\[\]]))")
# The start of an escape sequence that has not fully arrived yet.
UNFINISHED = re.compile(rb"\x1b(?:\[[0-?]*[ -/]*|\][^\x07\x1b]*\x1b?)?\Z")


class Screen:
    """A terminal ROWS x COLUMNS that keeps every line that scrolls off its top,
    so the whole session can be read back."""

    def __init__(self, rows=ROWS, columns=COLUMNS):
        self.rows, self.columns = rows, columns
        self.lines = [[]]
        self.row = self.column = 0
        self.saved = (0, 0)
        self.pending = b""

    def feed(self, data):
        """Draws the bytes a terminal is given."""
        data = self.pending + data
        unfinished = UNFINISHED.search(data)
        cut = unfinished.start() if unfinished else len(data)
        data, self.pending = data[:cut], data[cut:]
        at = 0
        for found in ESCAPE.finditer(data):
            self._draw(data[at : found.start()])
            if found.group(2) is not None:
                self._control_sequence(found.group(1).decode(), found.group(2).decode())
            elif found.group(3) is not None:
                self._escape(found.group(3).decode("latin-1"))
            at = found.end()
        self._draw(data[at:])

    def text(self):
        """The lines shown so far, trailing blanks dropped, except that the
        cursor's line runs up to the cursor: a prompt's final space counts."""
        lines = ["".join(line).rstrip(" ") for line in self.lines]
        lines[self.row] = lines[self.row].ljust(self.column)
        while len(lines) > self.row + 1 and not lines[-1]:
            lines.pop()
        return "\n".join(lines)

    def _top(self):
        return max(0, len(self.lines) - self.rows)

    def _move_to(self, row, column):
        self.row = max(0, row)
        self.column = min(max(0, column), self.columns - 1)
        while len(self.lines) <= self.row:
            self.lines.append([])

    def _line_feed(self):
        self._move_to(self.row + 1, self.column)

    def _draw(self, data):
        for char in data.decode("latin-1"):
            if char == "\r":
                self.column = 0
            elif char == "\n":
                self._line_feed()
            elif char == "\b":
                self.column = max(0, self.column - 1)
            elif char == "\t":
                self.column = min(self.columns - 1, (self.column // 8 + 1) * 8)
            elif char >= " " and char != "\x7f":
                if self.column >= self.columns:
                    self._line_feed()
                    self.column = 0
                line = self.lines[self.row]
                line.extend(" " * (self.column + 1 - len(line)))
                line[self.column] = char
                self.column += 1

    def _escape(self, final):
        if final == "7":
            self.saved = (self.row - self._top(), self.column)
        elif final == "8":
            self._move_to(self._top() + self.saved[0], self.saved[1])
        elif final not in "=>":
            raise ValueError(f"escape sequence ESC {final!r} is not known here")

    def _control_sequence(self, parameters, final):
        if parameters.startswith("?") or final == "m":
            return  # private modes (cursor shown or hidden) and colours
        numbers = [int(n) if n else 0 for n in parameters.split(";")]
        first = numbers[0] or 1
        line = self.lines[self.row]
        if final == "C":
            self.column = min(self.columns - 1, self.column + first)
        elif final == "D":
            self.column = max(0, self.column - first)
        elif final == "A":
            self._move_to(max(self._top(), self.row - first), self.column)
        elif final == "B":
            self._move_to(self.row + first, self.column)
        elif final == "G":
            self.column = min(self.columns - 1, first - 1)
        elif final in "Hf":
            column = numbers[1] if len(numbers) > 1 and numbers[1] else 1
            self._move_to(self._top() + first - 1, column - 1)
        elif final == "K":
            if numbers[0] == 0:
                del line[self.column :]
            elif numbers[0] == 1:
                line[: self.column + 1] = " " * min(len(line), self.column + 1)
            else:
                line.clear()
        elif final == "X":
            end = min(len(line), self.column + first)
            line[self.column : end] = " " * max(0, end - self.column)
        elif final == "J" and numbers[0] == 2:
            for row in range(self._top(), len(self.lines)):
                self.lines[row] = []
        else:
            raise ValueError(f"control sequence CSI {parameters}{final} is not known here")


class Session:
    """A command run with a new pseudo-terminal as its controlling tty, all of
    its output kept. Standard error goes to a file: Wine's own processes may
    hold a pipe open long after the program has ended."""

    def __init__(self, command, env=None, rows=ROWS, columns=COLUMNS):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.errors = tempfile.TemporaryFile()
        self.output = bytearray()
        self.screen = Screen(rows, columns)
        self.drawn = 0
        try:
            self.process = start_at_terminal(command, slave, stderr=self.errors, env=env)
        finally:
            os.close(slave)

    def type(self, keys):
        os.write(self.master, keys)

    def read(self, timeout):
        """Keeps what arrives within `timeout` seconds; False once the terminal
        has nothing more to give."""
        if not select.select([self.master], [], [], timeout)[0]:
            return True
        try:
            chunk = os.read(self.master, 1 << 20)
        except OSError:  # EIO: every process on the terminal has gone
            return False
        self.output += chunk
        return bool(chunk)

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
        lost. False when `timeout` seconds pass first."""
        deadline = time.monotonic() + timeout
        while termios.tcgetattr(self.master)[LFLAG] & termios.ICANON:
            if time.monotonic() > deadline or self.process.poll() is not None:
                return False
            self.read(0.005)
        return True

    def settle(self, quiet):
        """Reads until nothing has arrived for `quiet` seconds."""
        while True:
            before = len(self.output)
            if not self.read(quiet) or len(self.output) == before:
                return

    def drain_until_exit(self, timeout):
        """Reads everything until the process ends; its exit status, or None
        when it is still running after `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            if not self.read(min(0.1, max(0.0, deadline - time.monotonic()))):
                break
        try:
            return self.process.wait(max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            return None

    def stderr(self):
        self.errors.seek(0)
        return self.errors.read()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        self.errors.close()
