"""Each prompt is out before the read that waits for its answer, on a pipe and
at a terminal: the menu's, program 6's and both of program 7's. Each is seen
while the program sleeps in its read of standard input, with its answer not
yet given, and nothing past the prompt is written."""

import platform
import time
import unittest

import console
from console import EDITIONS, END, HIGHER, LOWER, MENU, NUMBER, Terminal, on_screen, pending_bytes

# Each dialogue: the answers, typed one at a time, each with the pieces of
# output due after it, up to the prompt that then waits; then the last answer
# and the rest of the output.
DIALOGUES = [
    ("program 6", [(b"", [MENU]), (b"6\n", [NUMBER])], (b"3\n", [1, 2, 3, END])),
    ("program 7", [(b"", [MENU]), (b"7\n", [LOWER]), (b"4\n", [HIGHER])], (b"8\n", [4, 6, 8, END])),
]

# How long a run may take to reach its next read: milliseconds, but a busy
# machine and the sanitizers can make it much longer.
READ_WITHIN = 10

# The number of read(2) on the architectures whose /proc/PID/syscall is
# read here; elsewhere the process's state and its empty input tell alone.
READ_SYSCALL = {"x86_64": 0, "aarch64": 63}.get(platform.machine())


def sleeping_in_read(pid, fd):
    """True while `pid` sleeps in a read of `fd`, as Linux's /proc shows it."""
    with open(f"/proc/{pid}/stat") as stat:
        # The state follows the command's name, which is in parentheses.
        if stat.read().rpartition(")")[2].split()[0] != "S":
            return False
    if READ_SYSCALL is None:
        return True
    with open(f"/proc/{pid}/syscall") as syscall:
        fields = syscall.read().split()
    return fields[:2] == [str(READ_SYSCALL), hex(fd)]


def wait_for_the_read(process, input_fd):
    """Waits until the process has taken all its input and sleeps in a read
    of standard input: then all it wrote before that read is out. True once
    it does, False if it has not after READ_WITHIN seconds."""
    deadline = time.monotonic() + READ_WITHIN
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        if pending_bytes(input_fd) == 0 and sleeping_in_read(process.pid, 0):
            return True
        time.sleep(0.005)
    return False


class OnAPipe:
    """A dialogue with standard input and output on pipes. A write to a pipe
    is there to read once it returns, so all the output before a read is out
    once the process is seen waiting in it."""

    def __init__(self, test, edition):
        self.running = console.Running(console.describe(edition, "prompts"),
                                       console.command(edition))
        test.addCleanup(self.running.close)
        self.process = self.running.process

    def type(self, answer):
        # All in the pipe before the read that takes it is looked for.
        self.running.send(answer, last=False)
        self.running.wait_for(lambda: not self.running.pending, READ_WITHIN)

    def shown(self, answer, output):
        """What the reader sees after `answer` is typed and `output` written."""
        return output

    def wait_for_the_prompt(self, shown):
        """Whether the process is waiting in a read of its input, and what it
        has written then; `shown` is what it should have."""
        waiting = wait_for_the_read(self.process, self.process.stdin.fileno())
        self.running.settle(0)  # all that waits, without waiting for more
        return waiting, bytes(self.running.output)

    def finish(self, expected):
        """Ends the dialogue after its last answer: what it wrote in all, what
        it should have, and its standard error and status."""
        # The pause, where there is one, reads the end of the input.
        self.running.close_input()
        result = self.running.finish()
        return result.stdout, expected, (result.stderr, result.status)


class AtATerminal:
    """A dialogue at a pseudo-terminal, which echoes what is typed. Bytes
    cross a pseudo-terminal a moment after they are written, so the prompt is
    looked for first, and the read that waits after it."""

    def __init__(self, test, edition):
        self.terminal = Terminal(edition)
        test.addCleanup(self.terminal.close)
        self.process = self.terminal.process
        self.edition = edition

    def type(self, answer):
        self.terminal.type(answer)

    def shown(self, answer, output):
        return on_screen(answer + output)

    def wait_for_the_prompt(self, shown):
        self.terminal.wait_for(lambda: len(self.terminal.output) >= len(shown), READ_WITHIN)
        waiting = wait_for_the_read(self.process, self.terminal.slave)
        self.terminal.settle(0)
        return waiting, self.terminal.screen

    def finish(self, expected):
        if self.edition.pauses:
            # The pause waits for a key, and then ends its line.
            self.terminal.read_until(expected[:-len(b"\r\n")])
            self.terminal.wait_for_single_key()
            self.terminal.type(b"q")
        status = self.process.wait(console.RUN_SECONDS)
        stderr = self.process.stderr.read()
        return self.terminal.rest_of_screen(), expected, (stderr, status)


@unittest.skipIf(console.PLATFORM == "wine", "reads Linux's /proc: native programs only")
class PromptTest(unittest.TestCase):
    def test_each_prompt_is_out_while_its_read_waits(self):
        for where, start in (("pipe", OnAPipe), ("terminal", AtATerminal)):
            for edition in EDITIONS:
                for name, steps, (last_answer, last_pieces) in DIALOGUES:
                    with self.subTest(edition=edition.name, stdin=where, case=name):
                        self.check_dialogue(start(self, edition), edition, steps,
                                            last_answer, last_pieces)

    def check_dialogue(self, dialogue, edition, steps, last_answer, last_pieces):
        shown = b""
        for answer, pieces in steps:
            dialogue.type(answer)
            shown += dialogue.shown(answer, console.expected_output(edition, pieces))
            waiting, written = dialogue.wait_for_the_prompt(shown)
            self.assertEqual(written, shown, f"not all out, or more than its prompt, after "
                                             f"{answer!r} was typed")
            self.assertTrue(waiting,
                            f"not waiting to read {READ_WITHIN} s after {answer!r} was typed")
        dialogue.type(last_answer)
        shown += dialogue.shown(last_answer, console.expected_output(edition, last_pieces))
        output, expected, (stderr, status) = dialogue.finish(shown)
        self.assertEqual(output, expected)
        self.assertEqual((stderr, status), (b"", 0))


if __name__ == "__main__":
    unittest.main()
