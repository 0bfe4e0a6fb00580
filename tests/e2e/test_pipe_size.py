"""Output to a pipe, in both editions: the program grows the reader's pipe
to 1 MiB, or to the most that this user may grow one to, as soon as its run
starts; and the lines reach the pipe in writes that fill it, not in the
64 KiB that a pipe starts with. How the request is halved where a limit
refuses 1 MiB is a unit test of its own (tests/unit/pipe_growth_test.cpp)."""

import fcntl
import subprocess
import sys
import unittest

import console
from console import EDITIONS, END, MENU, NUMBER

# The size the programs ask for first, halving it while it is refused.
LARGEST = 1 << 20

# A run in writes of 64 KiB would make over a hundred of them.
LAST = 1000000

CAP_SYS_RESOURCE = 24


def granted_size():
    """The size the programs' request comes to: 1 MiB, halved while it is
    above /proc/sys/fs/pipe-max-size, unless this process may grow a pipe past
    that (it has CAP_SYS_RESOURCE)."""
    with open("/proc/self/status") as status:
        fields = dict(line.split(":", 1) for line in status)
    if int(fields["CapEff"], 16) >> CAP_SYS_RESOURCE & 1:
        return LARGEST
    with open("/proc/sys/fs/pipe-max-size") as limit:
        limit = int(limit.read())
    size = LARGEST
    while size > limit:
        size //= 2
    return size


@unittest.skipUnless(sys.platform == "linux", "the pipe sizes are Linux's")
class PipeSizeTest(unittest.TestCase):
    def test_the_pipe_is_grown_as_the_run_starts(self):
        for edition in EDITIONS:
            with self.subTest(edition=edition.name):
                # It waits at the menu, with its prompt out.
                process = subprocess.Popen(console.command(edition), stdin=subprocess.PIPE,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(self.close, process)
                prompt = console.read_until(process.stdout.fileno(), b"",
                                            lambda out: len(out) >= len(edition.menu_prompt),
                                            console.RUN_SECONDS)
                self.assertEqual(prompt, edition.menu_prompt)
                size = fcntl.fcntl(process.stdout.fileno(), fcntl.F_GETPIPE_SZ)
                self.assertEqual(size, granted_size())

    def test_lines_go_out_in_writes_that_fill_the_pipe(self):
        pipe_size = granted_size()
        for edition in EDITIONS:
            with self.subTest(edition=edition.name):
                expected = console.expected_output(edition,
                                                   [MENU, NUMBER, *range(1, LAST + 1), END])
                result = console.run(edition, b"6\n%d\n" % LAST, case="program 6 to a million",
                                     expected_size=len(expected))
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

    @staticmethod
    def close(process):
        if process.poll() is None:
            process.kill()
        process.wait()
        for stream in (process.stdin, process.stdout, process.stderr):
            stream.close()


if __name__ == "__main__":
    unittest.main()
