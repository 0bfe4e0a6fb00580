"""The pause with standard input on a pipe that stays open: an edition that
pauses (the English one) waits for one more byte after each program, and at no
other time; one that does not (the Spanish one) never waits. A pipe left
non-blocking is waited on the same way."""

import os
import subprocess
import tempfile
import time
import unittest

import console
import wine_starts
from console import EDITIONS, END, HIGHER, LOWER, MENU, NOT_EVEN, NUMBER, ORDER

# Long enough that a pause which did not wait would have ended the process.
WAIT_SECONDS = 0.5

# How soon a run that does not pause, or whose pause has its byte, must end
# once all of its output is out: a clean exit takes milliseconds natively, and
# a little longer under Wine.
ENDS_WITHIN = 5 if console.PLATFORM == "wine" else 2

# How long the output before the pause may take: a start takes milliseconds
# natively and about a second under Wine.
OUTPUT_WITHIN = 30 if console.PLATFORM == "wine" else 5

PROGRAM_ENDS = [
    (b"1\n", [MENU, *range(1, 11)]),
    (b"4\n", [MENU, 3, 2, 1]),
    (b"6 3\n", [MENU, NUMBER, 1, 2, 3]),
    (b"7\n4\n8\n", [MENU, LOWER, HIGHER, 4, 6, 8]),
    (b"7\n3\n", [MENU, LOWER, NOT_EVEN]),
    (b"7\n4\n4\n", [MENU, LOWER, HIGHER, ORDER]),
    (b"7\n4\nabc\n", [MENU, LOWER, HIGHER]),
    # The byte after the selection is already in the stream's buffer; the
    # pause reads the descriptor, as the command interpreter does.
    (b"5\nx", [MENU, 99, 97, 95, 93, 91]),
]

NO_PROGRAM = [b"0\n", b"8\n", b"abc\n", b"2147483648\n"]

# Stands last among the pieces written before an answer when that answer is
# the pause's key: the pause's prompt, with its line not yet ended.
AT_THE_PAUSE = "at the pause"

# An answer that is no byte but the end of the input: the writer closes it.
END_OF_INPUT = None

# Answers that come WAIT_SECONDS after the output before each of them, on an
# input that the parent has left non-blocking: whether the editions that the
# row is for pause, each answer with the pieces written before it, and the
# pieces of the whole run.
LATE_ANSWERS = [
    (False, [(b"1\n", [MENU])], [MENU, *range(1, 11)]),
    (False, [(b"7\n", [MENU]), (b"4\n", [MENU, LOWER]), (b"10\n", [MENU, LOWER, HIGHER])],
     [MENU, LOWER, HIGHER, 4, 6, 8, 10]),
    (True, [(b"6\n", [MENU]), (b"3\n", [MENU, NUMBER]),
            (b"y", [MENU, NUMBER, 1, 2, 3, AT_THE_PAUSE])],
     [MENU, NUMBER, 1, 2, 3, END]),
    # The x is read with the selection and stays in the stream's buffer.
    (True, [(b"5\nx", [MENU]), (b"y", [MENU, 99, 97, 95, 93, 91, AT_THE_PAUSE])],
     [MENU, 99, 97, 95, 93, 91, END]),
    # The end of the input ends the pause as a key does.
    (True, [(b"4\n", [MENU]), (END_OF_INPUT, [MENU, 3, 2, 1, AT_THE_PAUSE])],
     [MENU, 3, 2, 1, END]),
]


def nonblocking_input():
    """Run in the child before it starts the program: O_NONBLOCK on the open
    file of its standard input, which an event loop in a parent would share."""
    os.set_blocking(0, False)


class OpenPipe:
    """A running edition (a console.Running) whose standard input stays open
    until closed, and which is read as the tests compare its output."""

    def __init__(self, edition, stdin, preexec_fn=None):
        self.running = console.Running(console.describe(edition, "pause", stdin),
                                       console.command(edition), preexec_fn=preexec_fn)
        self.process = self.running.process
        self.running.send(stdin, last=False)

    def text(self):
        return console.to_console_text(bytes(self.running.output))

    def read_until(self, text, timeout=OUTPUT_WITHIN):
        """Collects standard output until it ends with `text` or the time runs out."""
        self.running.wait_for(lambda: self.text().endswith(text), timeout)
        return self.text()

    def first_sight(self):
        """Waits for the first output, or for the run to end first; what it saw."""
        return self.running.first_sight(OUTPUT_WITHIN)

    def ends_after(self, text):
        """True when the run ends soon after writing at least `text`, as a run
        with no pause does; False when it goes on waiting."""
        self.running.wait_for(lambda: len(self.text()) >= len(text), OUTPUT_WITHIN)
        return self.ends_soon()

    def ends_soon(self):
        """True when the run ends within ENDS_WITHIN seconds."""
        return self.running.ends_within(ENDS_WITHIN)

    def finish(self):
        """Everything of a run that has ended: standard output and error, and status."""
        self.running.close_input()
        result = self.running.finish()
        return result.stdout, result.stderr, result.status

    def close(self):
        self.running.close()


class PauseOnAPipeTest(unittest.TestCase):
    def editions_that_pause(self, pauses):
        """The editions whose programs end with a pause, or those whose do not;
        the test is skipped when there are none."""
        editions = [edition for edition in EDITIONS if edition.pauses == pauses]
        if not editions:
            self.skipTest(f"no edition with pauses={pauses}")
        return editions

    def start(self, edition, stdin, preexec_fn=None):
        def opened():
            pipe = OpenPipe(edition, stdin, preexec_fn)
            self.addCleanup(pipe.close)
            return pipe

        return wine_starts.start(console.describe(edition, "pause", stdin), opened,
                                 OpenPipe.first_sight, OpenPipe.close)

    def test_a_pausing_edition_waits_for_one_byte_after_each_program(self):
        for edition in self.editions_that_pause(True):
            for stdin, pieces in PROGRAM_ENDS:
                with self.subTest(edition=edition.name, stdin=stdin):
                    pipe = self.start(edition, stdin)
                    waiting = console.expected_output(edition, pieces) + console.PAUSE_PROMPT
                    self.assertEqual(pipe.read_until(waiting), waiting)
                    time.sleep(WAIT_SECONDS)
                    self.assertIsNone(pipe.process.poll(), "the pause did not wait")
                    pipe.process.stdin.write(b"y")
                    pipe.process.stdin.flush()
                    self.assertTrue(pipe.ends_soon(),
                                    f"still waiting {ENDS_WITHIN} s after the byte")
                    stdout, stderr, status = pipe.finish()
                    self.assertEqual(stdout, console.expected_output(edition, [*pieces, END]))
                    self.assertEqual((stderr, status), (b"", 0))

    def test_an_edition_without_a_pause_never_waits(self):
        for edition in self.editions_that_pause(False):
            for stdin, pieces in PROGRAM_ENDS:
                with self.subTest(edition=edition.name, stdin=stdin):
                    pipe = self.start(edition, stdin)
                    expected = console.expected_output(edition, pieces)
                    self.assertTrue(pipe.ends_after(expected),
                                    f"still waiting {ENDS_WITHIN} s after its output")
                    stdout, stderr, status = pipe.finish()
                    self.assertEqual(stdout, expected)
                    self.assertEqual((stderr, status), (b"", 0))

    def test_no_pause_without_a_program(self):
        for edition in EDITIONS:
            for stdin in NO_PROGRAM:
                with self.subTest(edition=edition.name, stdin=stdin):
                    pipe = self.start(edition, stdin)
                    self.assertTrue(pipe.ends_after(edition.menu_prompt),
                                    f"still waiting {ENDS_WITHIN} s after the menu prompt")
                    stdout, stderr, status = pipe.finish()
                    self.assertEqual(stdout, edition.menu_prompt)
                    self.assertEqual((stderr, status), (b"", 0))

    @unittest.skipUnless(console.PLATFORM == "posix", "O_NONBLOCK is POSIX's")
    def test_nonblocking_input_waits_for_late_answers(self):
        rows = [(edition, answers, pieces) for pauses, answers, pieces in LATE_ANSWERS
                for edition in EDITIONS if edition.pauses == pauses]
        for edition, answers, pieces in rows:
            with self.subTest(edition=edition.name, answers=[answer for answer, _ in answers]):
                pipe = OpenPipe(edition, b"", nonblocking_input)
                self.addCleanup(pipe.close)
                for answer, before in answers:
                    at_the_pause = before[-1] == AT_THE_PAUSE
                    shown = console.expected_output(edition, before[:-1] if at_the_pause else before)
                    shown += console.PAUSE_PROMPT if at_the_pause else b""
                    self.assertEqual(pipe.read_until(shown), shown)
                    time.sleep(WAIT_SECONDS)
                    self.assertIsNone(pipe.process.poll(), f"did not wait for {answer!r}")
                    if answer is END_OF_INPUT:
                        pipe.process.stdin.close()
                    else:
                        pipe.process.stdin.write(answer)
                        pipe.process.stdin.flush()
                self.assertTrue(pipe.ends_soon(), f"still waiting {ENDS_WITHIN} s after the last answer")
                stdout, stderr, status = pipe.finish()
                self.assertEqual(stdout, console.expected_output(edition, pieces))
                self.assertEqual((stderr, status), (b"", 0))

    @unittest.skipUnless(console.PLATFORM == "posix", "O_NONBLOCK is POSIX's")
    def test_the_end_of_input_ends_a_pause_whose_prompt_waited(self):
        # The prompt waits for room on an output left non-blocking, and the
        # input has already ended: the pause reads that end, and not the
        # EAGAIN left over from the prompt's wait.
        for edition in self.editions_that_pause(True):
            with self.subTest(edition=edition.name):
                pipe = console.StuckPipe(edition)
                self.addCleanup(pipe.close)
                os.set_blocking(pipe.writing, False)
                with console.Running(console.describe(edition, "pause", b"4\n"),
                                     console.command(edition), expected_size=0,
                                     stdout=pipe.writing) as running:
                    running.send(b"4\n")
                    running.wait_for(lambda: console.pending_bytes(pipe.reading) == pipe.size,
                                     OUTPUT_WITHIN, poll=0.01)
                    time.sleep(WAIT_SECONDS)
                    shown = pipe.drain_until(console.PAUSE_TEXT)
                    result = running.to_the_end()
                self.assertEqual(shown,
                                 console.expected_output(edition, [*console.BEFORE_PAUSE, END]))
                self.assertEqual((result.stderr, result.status), (b"", 0))

    @unittest.skipUnless(console.PLATFORM == "posix", "a file's descriptor, as POSIX reads it")
    def test_input_from_a_file_ends_the_pause_at_its_end(self):
        # A file is always readable and never hangs up: only the read's 0
        # at its end tells the pause that no key will come.
        for edition in self.editions_that_pause(True):
            with self.subTest(edition=edition.name), tempfile.TemporaryFile() as answers:
                answers.write(b"4\n")
                answers.seek(0)
                try:
                    result = subprocess.run(console.command(edition), stdin=answers,
                                            capture_output=True, timeout=ENDS_WITHIN,
                                            check=False)
                except subprocess.TimeoutExpired:
                    self.fail(f"still waiting {ENDS_WITHIN} s after the end of the file")
                self.assertEqual(result.stdout,
                                 console.expected_output(edition, [MENU, 3, 2, 1, END]))
                self.assertEqual((result.stderr, result.returncode), (b"", 0))


if __name__ == "__main__":
    unittest.main()
