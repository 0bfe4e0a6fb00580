"""Long number runs, in both editions: byte for byte what `seq` writes, over
runs of millions of lines and at both ends of the int range; and program 6
with 2147483647, run to its end."""

import concurrent.futures
import multiprocessing
import subprocess
import unittest

import console
from console import EDITIONS, END, HIGHER, INT_MAX, INT_MIN, LOWER, MENU, NUMBER

# Each run fills dozens to hundreds of 64 KiB blocks; the largest writes about
# 45 MB per edition, which a sanitizer build also gets through in seconds.
LONG_RUNS = [
    # name, standard input, the pieces before the numbers, seq's FIRST STEP LAST
    ("program 6 to three million, every digit count up to 7",
     b"6\n3000000\n", [MENU, NUMBER], (1, 1, 3000000)),
    ("program 7 across zero, every digit count down to -7 and up to 7",
     b"7\n-2000000\n2000000\n", [MENU, LOWER, HIGHER], (-2000000, 2, 2000000)),
    ("program 7 from -100 to an odd higher number, up to 8 digits",
     b"7\n-100\n10000001\n", [MENU, LOWER, HIGHER], (-100, 2, 10000001)),
    ("program 7 to the top of the range",
     b"7\n2147000000\n%d\n" % INT_MAX, [MENU, LOWER, HIGHER], (2147000000, 2, INT_MAX)),
    ("program 7 from the bottom of the range to an odd higher number",
     b"7\n%d\n-2147000001\n" % INT_MIN, [MENU, LOWER, HIGHER], (INT_MIN, 2, -2147000001)),
]

# Where each run must end: a check on the table and on seq, not on the program.
LAST_LINES = {
    (1, 1, 3000000): b"3000000\n",
    (-2000000, 2, 2000000): b"2000000\n",
    (-100, 2, 10000001): b"10000000\n",
    (2147000000, 2, INT_MAX): b"2147483646\n",
    (INT_MIN, 2, -2147000001): b"-2147000002\n",
}

# The whole run to the top of the range writes about 22 GB per edition. It
# takes tens of seconds, natively and with the sanitizers alike; the bound only
# has to tell a run that ends from one that does not. One that stops writing
# without ending has hung, and is stopped sooner.
FULL_RUN = b"6\n%d\n" % INT_MAX
FULL_RUN_SECONDS = 300


def seq(first, step, last):
    return subprocess.run(
        ["seq", str(first), str(step), str(last)], capture_output=True, check=True
    ).stdout


def first_difference(actual, expected):
    """Where two byte strings first differ, with a little of each around it."""
    at, chunk = 0, 65536
    while at < min(len(actual), len(expected)) and actual[at:at + chunk] == expected[at:at + chunk]:
        at += chunk
    at = min(at, len(actual), len(expected))
    while at < min(len(actual), len(expected)) and actual[at] == expected[at]:
        at += 1
    return (
        f"{len(actual)} bytes, expected {len(expected)}; first difference at offset {at}: "
        f"{actual[max(0, at - 24):at + 24]!r} vs {expected[max(0, at - 24):at + 24]!r}"
    )


def count_up_size(last):
    """The bytes of the number lines 1 to `last`, worked out by digit count."""
    size, low, digits = 0, 1, 1
    while low <= last:
        high = min(low * 10 - 1, last)
        size += (high - low + 1) * (digits + 1)
        low, digits = low * 10, digits + 1
    return size


class LineCounter:
    """Counts the bytes and lines that pass, and keeps the first and last few."""

    def __init__(self):
        self.size = self.lines = 0
        self.head = self.tail = b""

    def take(self, chunk):
        self.size += len(chunk)
        self.lines += chunk.count(b"\n")
        if len(self.head) < 4096:
            self.head = (self.head + chunk)[:4096]
        self.tail = (self.tail + chunk[-64:])[-64:]


def full_run_size(edition):
    """The bytes that program 6 with INT_MAX writes, all told."""
    return len(console.expected_output(edition, [MENU, NUMBER, END])) + count_up_size(INT_MAX)


def run_to_the_top(edition_index):
    """Program 6 with INT_MAX, to its end: its Result and LineCounter, or the
    RunStopped that ended it. It runs in a process of its own, so that the two
    editions are not counted in one interpreter."""
    edition = EDITIONS[edition_index]
    counter = LineCounter()
    try:
        result = console.run(edition, FULL_RUN, case="program 6 to the top of the range",
                             expected_size=full_run_size(edition), overrun=0,
                             timeout=FULL_RUN_SECONDS, silence=console.RUN_SECONDS,
                             take_output=counter.take)
    except console.RunStopped as stop:
        return stop
    return result, counter


class LongRunTest(unittest.TestCase):
    def test_long_runs_match_seq(self):
        rows = [(edition, case) for case in LONG_RUNS for edition in EDITIONS]
        numbers = {seq_args: seq(*seq_args) for _, _, _, seq_args in LONG_RUNS}

        def expected_parts(edition, before, seq_args):
            return (console.expected_output(edition, before), numbers[seq_args],
                    console.expected_output(edition, [END]))

        # A few at a time: each holds its output.
        results = console.run_table(
            [dict(edition=edition, stdin=stdin, case=name,
                  expected_size=sum(map(len, expected_parts(edition, before, seq_args))))
             for edition, (name, stdin, before, seq_args) in rows], workers=4)
        for (edition, (name, stdin, before, seq_args)), result in zip(rows, results):
            with self.subTest(edition=edition.name, case=name, stdin=stdin):
                self.assertTrue(numbers[seq_args].endswith(LAST_LINES[seq_args]),
                                numbers[seq_args][-40:])
                self.assertGreater(len(numbers[seq_args]), 40 * 65536)
                result = console.outcome(result)
                expected = b"".join(expected_parts(edition, before, seq_args))
                if result.stdout != expected:
                    self.fail(first_difference(result.stdout, expected))
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)

    def test_a_pipe_takes_writes_as_large_as_it_can_grow(self):
        """Lines reach a pipe in writes of 1 MiB, or of the most the kernel
        lets a pipe grow to, not in the 64 KiB that a pipe starts with."""
        with open("/proc/sys/fs/pipe-max-size") as limit:
            pipe_size = min(int(limit.read()), 1 << 20)
        last = 1000000
        for edition in EDITIONS:
            with self.subTest(edition=edition.name):
                expected = console.expected_output(edition, [MENU, NUMBER, *range(1, last + 1), END])
                result = console.run(edition, b"6\n%d\n" % last, case="program 6 to a million",
                                     expected_size=len(expected))
                self.assertEqual(result.stdout, expected)
                self.assertEqual(result.status, 0)
                # Two prompts, the lines in whole pipes and the pause's two,
                # and room for the few writes of a sanitizer's own runtime (its
                # vptr check writes once for each pair of polymorphic types it
                # first meets, five of them with std::cin's own buffer); in
                # 64 KiB writes the lines alone would take over a hundred.
                most = 2 + -(-count_up_size(last) // pipe_size) + 2 * edition.pauses + 6
                self.assertIsNotNone(result.write_calls)
                self.assertLessEqual(result.write_calls, most)

    def test_program_6_to_the_top_of_the_range(self):
        self.assertEqual(count_up_size(10), 9 * 2 + 3)
        self.assertEqual(count_up_size(1000), 9 * 2 + 90 * 3 + 900 * 4 + 5)
        with concurrent.futures.ProcessPoolExecutor(
                max_workers=len(EDITIONS), mp_context=multiprocessing.get_context("spawn")) as pool:
            outcomes = list(pool.map(run_to_the_top, range(len(EDITIONS))))
        for edition, outcome in zip(EDITIONS, outcomes):
            with self.subTest(edition=edition.name, stdin=FULL_RUN):
                result, counter = console.outcome(outcome)
                start = console.expected_output(edition, [MENU, NUMBER, *range(1, 1000)])
                end = console.expected_output(edition, [INT_MAX - 1, INT_MAX, END])
                self.assertEqual(counter.head[: len(start)], start)
                self.assertEqual(counter.tail[-len(end) - 1 :], b"\n" + end)
                self.assertEqual(counter.lines, INT_MAX + edition.pauses * console.PAUSE_TEXT.count(b"\n"))
                self.assertEqual(counter.size, full_run_size(edition))
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)


if __name__ == "__main__":
    unittest.main()
