"""Output to a pipe, in both editions: the program grows the reader's pipe
to 1 MiB, or, where the user's limit refuses that, to the most it allows, as
soon as its run starts; and the lines reach the pipe in writes that fill it,
not in the 64 KiB that a pipe starts with. A user whose limit is 512 KiB is
played by a seccomp filter (pipe_limit.py), which root is held to as well."""

import fcntl
import subprocess
import sys
import unittest

import console
import pipe_limit
from console import EDITIONS, END, MENU, NUMBER

# The size the programs ask for first, halving it while it is refused.
LARGEST = 1 << 20

# A run in writes of 64 KiB would make over a hundred of them.
LAST = 1000000

# The users: no limit but the kernel's own, and one of 512 KiB.
LIMITS = [("the kernel's limit", None), ("a limit of 512 KiB", 512 * 1024)]

CAP_SYS_RESOURCE = 24


def kernel_limit():
    """The most that this process may grow a pipe to, or None when it may
    grow one past /proc/sys/fs/pipe-max-size (it has CAP_SYS_RESOURCE)."""
    with open("/proc/self/status") as status:
        fields = dict(line.split(":", 1) for line in status)
    if int(fields["CapEff"], 16) >> CAP_SYS_RESOURCE & 1:
        return None
    with open("/proc/sys/fs/pipe-max-size") as limit:
        return int(limit.read())


def granted_size(limits):
    """The size the programs' request comes to: 1 MiB, halved until no
    limit in `limits` refuses it."""
    size = LARGEST
    while any(size > limit for limit in limits if limit is not None):
        size //= 2
    return size


def limited(edition, limit):
    """The command line that starts `edition` under `limit`."""
    if limit is None:
        return console.command(edition)
    return [sys.executable, pipe_limit.__file__, str(limit), *console.command(edition)]


@unittest.skipUnless(pipe_limit.supported(),
                     "the seccomp filter is made for Linux on x86-64 and ARM64 only")
class PipeSizeTest(unittest.TestCase):
    def test_the_filter_refuses_only_a_size_above_its_limit(self):
        # A pipe of this interpreter's own, grown under the filter.
        check = ("import fcntl, os\n"
                 "_, pipe = os.pipe()\n"
                 "for size in (1 << 20, 524289, 524288, 65536):\n"
                 "    try:\n"
                 "        print(fcntl.fcntl(pipe, fcntl.F_SETPIPE_SZ, size))\n"
                 "    except PermissionError:\n"
                 "        print('EPERM')\n")
        shown = subprocess.run([sys.executable, pipe_limit.__file__, "524288", sys.executable,
                                "-c", check], capture_output=True, check=True).stdout
        self.assertEqual(shown.split(), [b"EPERM", b"EPERM", b"524288", b"65536"])

    def test_the_pipe_is_grown_as_the_run_starts(self):
        for name, limit in LIMITS:
            for edition in EDITIONS:
                with self.subTest(edition=edition.name, user=name):
                    # It waits at the menu, with its prompt out.
                    process = subprocess.Popen(limited(edition, limit), stdin=subprocess.PIPE,
                                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    self.addCleanup(self.close, process)
                    prompt = console.read_until(process.stdout.fileno(), b"",
                                                lambda out: len(out) >= len(edition.menu_prompt),
                                                console.RUN_SECONDS)
                    self.assertEqual(prompt, edition.menu_prompt)
                    size = fcntl.fcntl(process.stdout.fileno(), fcntl.F_GETPIPE_SZ)
                    self.assertEqual(size, granted_size([limit, kernel_limit()]))

    def test_lines_go_out_in_writes_that_fill_the_pipe(self):
        for name, limit in LIMITS:
            pipe_size = granted_size([limit, kernel_limit()])
            for edition in EDITIONS:
                with self.subTest(edition=edition.name, user=name):
                    expected = console.expected_output(edition,
                                                       [MENU, NUMBER, *range(1, LAST + 1), END])
                    result = console.run(edition, b"6\n%d\n" % LAST, case="program 6 to a million",
                                         expected_size=len(expected), argv=limited(edition, limit))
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
