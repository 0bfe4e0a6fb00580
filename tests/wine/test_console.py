"""The Windows programs at a real Windows console, as a user meets them: Wine in
a pseudo-terminal. Each session types its lines only once the screen shows the
prompt and the program waits for them; the screen is then compared, exactly,
with the texts of the edition, what the user typed and the number lines."""

import time
import unittest

import console
import wine_starts
from console import EDITIONS, END, HIGHER, LOWER, NOT_EVEN, NUMBER, ORDER, evens
from wine_console import ENDED, ENTER, SHOWN, TIMED_OUT, Session

# Generous hang bounds: Wine may take a while to start on a busy machine.
SHOW_TIMEOUT = 30
EXIT_TIMEOUT = 30
# How long a waiting program must stay as it is: still running, screen unchanged.
WAITING_CHECK = 0.5
# A screen that has stopped changing this long, and is not the one expected,
# is taken as it is.
QUIET = 5
PAUSE_KEY = b"x"

# Each session: the lines typed in turn (each ended by Enter), and the pieces
# of output that must follow each line once the program has read it. Every
# session starts at the menu prompt.
SESSIONS = [
    ("count to 30, past the bottom of the window", [("6", [NUMBER]), ("30", [*range(1, 31), END])]),
    ("limit typed on the menu line", [("6 5", [NUMBER, *range(1, 6), END])]),
    ("evens -4 to 10", [("7", [LOWER]), ("-4", [HIGHER]), ("10", [*evens(-4, 10), END])]),
    ("odd lower number", [("7", [LOWER]), ("5", [NOT_EVEN, END])]),
    ("lower above higher", [("7", [LOWER]), ("10", [HIGHER]), ("4", [ORDER, END])]),
    ("selection 9 runs nothing", [("9", [])]),
]

# Ctrl-C as the terminal sends it, and how long the run may take to end after
# it: a hang bound, not a speed figure. Wine ends it in milliseconds; the
# count it interrupts would go on for hours at a console, and the pause for
# ever.
CTRL_C = b"\x03"
CTRL_C_WITHIN = 10.0
# The status of a run that Ctrl-C ends: Windows's default handling exits with
# STATUS_CONTROL_C_EXIT (0xC000013A), of which Wine hands its host the low
# byte; Wine 8's stand-in for that handling exits with 0 instead (it says so
# as "fixme:console:default_ctrl_handler Terminating process ... on event 0").
CTRL_C_STATUSES = (0xC000013A & 0xFF, 0)

# Each Ctrl-C session: the lines typed before it, the pieces they show, and
# whether the key comes at the pause (else while the numbers run).
CTRL_C_SESSIONS = [
    ("Ctrl-C while counting to 2147483647", [("6", [NUMBER]), ("2147483647", [])], False),
    ("Ctrl-C at the pause", [("1", [*range(1, 11), END])], True),
]


def screen_text(edition, pieces):
    """The screen as a user sees it after those pieces: the echo of typed lines
    (bytes) and the program's output (console.expected_output's pieces)."""
    text = b"".join(
        piece if isinstance(piece, bytes) else console.expected_output(edition, [piece])
        for piece in pieces
    )
    return text.decode("ascii")


def first_sight(session):
    """Waits for the first text on the screen, or for the session to end
    first, as when Wine fails to start the program; what it saw."""
    return session.first_sight(SHOW_TIMEOUT, shown=session.text)


class AtAConsoleTest(unittest.TestCase):
    def run_session(self, case, edition, steps):
        if len(self.hung) >= console.HANGS_BEFORE_GIVING_UP:
            self.fail(f"{case}, {edition.name}: not started, after {len(self.hung)} sessions hung")
        session = wine_starts.start(f"{case}, {edition.name}",
                                    lambda: Session(console.command(edition)),
                                    first_sight, Session.close)
        try:
            self.converse(case, edition, steps, session)
        finally:
            session.close()

    def converse(self, case, edition, steps, session):
        pieces = [console.MENU]
        ran_a_program = False

        def hung(message):
            self.hung.append(case)
            self.fail(f"{case}, {edition.name}: {message}\nscreen:\n{session.text()!r}")

        def shown(what):
            expected = screen_text(edition, pieces)
            how = session.wait_for_text(expected, SHOW_TIMEOUT, QUIET)
            if how == SHOWN:
                return
            if how == TIMED_OUT:
                hung(f"{what} did not show within {SHOW_TIMEOUT} s\nexpected screen:\n{expected!r}")
            why = "the program ended" if how == ENDED else f"the screen stayed as below for {QUIET} s"
            self.fail(
                f"{case}, {edition.name}: {what} did not show: {why}\n"
                f"expected screen:\n{expected!r}\nscreen:\n{session.text()!r}"
            )

        def still_waiting(what):
            time.sleep(WAITING_CHECK)
            session.settle(0.1)
            self.assertIsNone(session.process.poll(), f"{case}, {edition.name}: ended at {what}")
            self.assertEqual(session.text(), screen_text(edition, pieces), f"{case}, {edition.name}")

        shown("the menu prompt")
        if not session.wait_for_keyboard(SHOW_TIMEOUT):
            self.assertIsNone(session.process.poll(), f"{case}, {edition.name}: ended at the menu prompt")
            hung(f"the console did not start reading keys within {SHOW_TIMEOUT} s")
        still_waiting("the menu prompt")
        for number, (line, output) in enumerate(steps):
            session.type(line.encode() + ENTER)
            pieces += [line.encode() + b"\n", *output]
            ran_a_program = ran_a_program or END in output
            shown(f"the output after {line!r}")
            if number + 1 < len(steps):
                still_waiting(f"the prompt after {line!r}")

        if edition.pauses and ran_a_program:
            still_waiting("the pause")
            session.type(PAUSE_KEY)  # one key, no Enter
        expected = screen_text(edition, pieces)
        deadline = time.monotonic() + EXIT_TIMEOUT
        status = None
        while status is None:
            if time.monotonic() >= deadline:
                hung(f"still running {EXIT_TIMEOUT} s after its last output")
            status = session.drain_until_exit(QUIET)
            if status is None and session.text() != expected:
                self.fail(
                    f"{case}, {edition.name}: wrote more after its last output and did not end\n"
                    f"expected screen:\n{expected!r}\nscreen:\n{session.text()!r}"
                )
        session.settle(0.3)
        self.assertEqual(session.text(), expected, f"{case}, {edition.name}")
        self.assertEqual((status, session.stderr()), (0, b""), f"{case}, {edition.name}")

    def interrupt_session(self, case, edition, steps, at_the_pause):
        """Types the lines of `steps`, then Ctrl-C once the numbers run or the
        pause waits, and checks that the run ends within CTRL_C_WITHIN."""
        where = f"{case}, {edition.name}"
        session = wine_starts.start(where, lambda: Session(console.command(edition)),
                                    first_sight, Session.close)
        try:
            pieces = [console.MENU]
            for line, output in steps:
                self.assertEqual(session.wait_for_text(screen_text(edition, pieces), SHOW_TIMEOUT,
                                                       QUIET), SHOWN, f"{where}\n{session.text()!r}")
                self.assertTrue(session.wait_for_keyboard(SHOW_TIMEOUT), where)
                session.type(line.encode() + ENTER)
                pieces += [line.encode() + b"\n", *output]
            if at_the_pause:
                expected = screen_text(edition, pieces)
                self.assertEqual(session.wait_for_text(expected, SHOW_TIMEOUT, QUIET), SHOWN,
                                 f"{where}\n{session.text()!r}")
                self.assertTrue(session.wait_for_keyboard(SHOW_TIMEOUT), where)
                time.sleep(WAITING_CHECK)
                self.assertIsNone(session.process.poll(), f"{where}: the pause did not wait")
            else:
                # Well into the run: a few screens of numbers drawn.
                deadline = time.monotonic() + SHOW_TIMEOUT
                while len(session.output) < 1 << 16 and time.monotonic() < deadline:
                    session.read(0.1)
                self.assertIsNone(session.process.poll(), f"{where}: ended before Ctrl-C")
            session.type(CTRL_C)
            status = session.drain_until_exit(CTRL_C_WITHIN)
            self.assertIsNotNone(status, f"{where}: still running {CTRL_C_WITHIN} s after Ctrl-C")
            if at_the_pause:
                session.settle(0.3)
                self.assertEqual(session.text(), expected, where)
            self.assertIn(status, CTRL_C_STATUSES, where)
            self.assertEqual(session.stderr(), b"", where)
        finally:
            session.close()

    def test_ctrl_c(self):
        for case, steps, at_the_pause in CTRL_C_SESSIONS:
            for edition in EDITIONS:
                if at_the_pause and not edition.pauses:
                    continue
                with self.subTest(case, edition=edition.name):
                    self.interrupt_session(case, edition, steps, at_the_pause)

    def test_sessions(self):
        self.hung = []
        for case, steps in SESSIONS:
            for edition in EDITIONS:
                with self.subTest(case, edition=edition.name):
                    self.run_session(case, edition, steps)


if __name__ == "__main__":
    unittest.main()
