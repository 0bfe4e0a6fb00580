"""Output to a pipe, in both editions: the program grows the reader's pipe
to 1 MiB, or to the most that this user may grow one to, as soon as its run
starts; and the lines reach the pipe in writes that fill it, not in the
64 KiB that a pipe starts with. How the request is halved while a limit
refuses it is a unit test of its own (tests/unit/pipe_growth_test.cpp); here
the pipe that the program grew is held against what this user may do."""

import fcntl
import os
import sys
import unittest

import console
from console import EDITIONS, END, MENU, NUMBER

# The size the programs ask for first, halving it while it is refused.
LARGEST = 1 << 20

# A run in writes of 64 KiB would make over a hundred of them.
LAST = 1000000


def may_grow_a_pipe_to(size):
    """True when this process may grow a pipe of its own to `size` bytes."""
    reading, writing = os.pipe()
    try:
        fcntl.fcntl(writing, fcntl.F_SETPIPE_SZ, size)
        return True
    except PermissionError:
        return False
    finally:
        os.close(reading)
        os.close(writing)


@unittest.skipUnless(sys.platform == "linux", "the pipe sizes are Linux's")
class PipeSizeTest(unittest.TestCase):
    def start_at_the_menu(self, edition, expected_size):
        """Starts `edition` and gives it, a console.Running, once it waits at
        the menu with its prompt out, and the size of its output pipe then."""
        running = console.Running(console.describe(edition, "output to a pipe"),
                                  console.command(edition), expected_size=expected_size)
        self.addCleanup(running.close)
        running.wait_for(lambda: len(running.output) >= len(edition.menu_prompt),
                         console.RUN_SECONDS)
        self.assertEqual(bytes(running.output), edition.menu_prompt)
        return running, fcntl.fcntl(running.process.stdout.fileno(), fcntl.F_GETPIPE_SZ)

    def test_the_pipe_is_grown_as_the_run_starts(self):
        for edition in EDITIONS:
            with self.subTest(edition=edition.name):
                _, size = self.start_at_the_menu(edition, len(edition.menu_prompt))
                self.assertLessEqual(size, LARGEST)
                # Short of 1 MiB only where this user may grow no pipe to
                # twice its size: a limit is a power of two pages, which a
                # request that halves from 1 MiB meets exactly.
                if size < LARGEST:
                    self.assertFalse(may_grow_a_pipe_to(2 * size),
                                     f"the pipe is {size} bytes; this user may grow one to "
                                     f"{2 * size}")

    def test_lines_go_out_in_writes_that_fill_the_pipe(self):
        for edition in EDITIONS:
            with self.subTest(edition=edition.name):
                expected = console.expected_output(edition,
                                                   [MENU, NUMBER, *range(1, LAST + 1), END])
                running, pipe_size = self.start_at_the_menu(edition, len(expected))
                # The pipe's due size, where this user may grow one to 1 MiB:
                # a pipe grown short of it must not pass here either.
                if may_grow_a_pipe_to(LARGEST):
                    pipe_size = LARGEST
                result = running.to_the_end(b"6\n%d\n" % LAST)
                self.assertEqual(result.stdout, expected)
                self.assertEqual((result.stderr, result.status), (b"", 0))
                # Two prompts, the lines in whole pipes and the pause's
                # two, and room for the few writes of a sanitizer's own
                # runtime (its vptr check writes once for each pair of
                # polymorphic types it first meets, five of them with
                # std::cin's own buffer).
                lines = len(console.expected_output(edition, range(1, LAST + 1)))
                most = 2 + -(-lines // pipe_size) + 2 * edition.pauses + 6
                self.assertIsNotNone(result.write_calls)
                self.assertLessEqual(result.write_calls, most)


if __name__ == "__main__":
    unittest.main()
