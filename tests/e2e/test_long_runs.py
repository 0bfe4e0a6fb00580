"""Long number runs, in both editions: byte for byte what `seq` writes, over
runs of millions of lines and at both ends of the int range; and the two runs
across the whole range, program 6 to 2147483647 and program 7 from -2147483648
to 2147483647, every byte held against a generator of their own as it comes.

CTest runs each of the three groups as a test of its own (see
tests/CMakeLists.txt): the script takes unittest's names of tests."""

import concurrent.futures
import fcntl
import multiprocessing
import os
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

# The runs across the whole range write some 22 and 24 GB per edition. Each
# pair takes about half a minute natively and 40 s with the sanitizers; the
# bound only has to tell a run that ends from one that does not. One that
# stops writing without ending has hung, and is stopped sooner.
FULL_RUN_SECONDS = 400

# The sooner bound: this long with nothing written.
SILENT_SECONDS = console.RUN_SECONDS

# How far past its expected size a run may write before it is stopped: enough
# that the check sees the chunk that goes past the end, and names the first
# byte that differs, before the bound ends the run.
FULL_RUN_OVERRUN = 2 << 20

# The generator of the numbers they are held against (tests/reference), which
# CTest names.
NUMBER_LINES = os.environ.get("NUMBER_LINES")


def seq(first, step, last):
    return subprocess.run(
        ["seq", str(first), str(step), str(last)], capture_output=True, check=True
    ).stdout


def number_bands(first, step, last):
    """The lines first, first + step, ... up to last as bands of lines of one
    length, in order: (first value, count, length of each line)."""
    bands = []
    value = first
    while value <= last:
        length = len(b"%d\n" % value)
        digits = length - 1 - (value < 0)
        band_end = -(10 ** (digits - 1)) if value < 0 else 10**digits - 1
        count = (min(band_end, last) - value) // step + 1
        bands.append((value, count, length))
        value += count * step
    return bands


class ExpectedRun:
    """The output a run must write: the text `before`, the lines from `first`
    up to `last` by `step`, and the text `after`."""

    def __init__(self, before, numbers, after):
        self.before, self.numbers, self.after = before, numbers, after
        self.bands = number_bands(*numbers)
        self.numbers_size = sum(count * length for _, count, length in self.bands)
        self.size = len(before) + self.numbers_size + len(after)

    def where(self, offset):
        """The line (counted from 1) that holds byte `offset`, and what that
        line must be."""
        lines = self.before.count(b"\n")
        if offset < len(self.before):
            return self.before[:offset].count(b"\n") + 1, "the text before the numbers"
        offset -= len(self.before)
        _, step, _ = self.numbers
        for value, count, length in self.bands:
            if offset < count * length:
                return lines + offset // length + 1, f"the line {value + offset // length * step}"
            offset -= count * length
            lines += count
        if offset < len(self.after):
            return lines + self.after[:offset].count(b"\n") + 1, "the text after the numbers"
        return lines + self.after.count(b"\n") + 1, "the end of the output"


class StreamCheck:
    """Holds a run's output, chunk by chunk as it comes, against an
    ExpectedRun whose numbers the generator writes as they are needed, so that
    no more than a chunk or two of either is held. Its take() is the run's
    take_output: at the first difference it notes where, and the reader goes
    away."""

    # Room for a chunk of the run's output, and what a read of the
    # generator's pipe brings beyond it.
    ROOM = 1 << 22

    def __init__(self, expected):
        first, step, last = expected.numbers
        self.expected = expected
        self.generator = subprocess.Popen([NUMBER_LINES, str(first), str(step), str(last)],
                                          stdout=subprocess.PIPE)
        try:
            # Grown as the programs grow theirs, or the generator would be the
            # slower of the two.
            fcntl.fcntl(self.generator.stdout.fileno(), fcntl.F_SETPIPE_SZ, 1 << 20)
        except OSError:
            pass  # Not allowed here: only slower.
        # The expected bytes read ahead, in a buffer that is reused: at its
        # start the text before the numbers, which come next.
        self.buffer = memoryview(bytearray(max(self.ROOM, 2 * len(expected.before))))
        self.held = len(expected.before)
        self.buffer[:self.held] = expected.before
        self.generator_open = True
        self.offset = 0
        self.difference = None

    def hold(self, size):
        """Reads ahead until `size` expected bytes are held, or all of them."""
        while self.held < size and self.generator_open:
            got = os.readv(self.generator.stdout.fileno(), [self.buffer[self.held:]])
            if got == 0:
                self.generator_open = False
                after = self.expected.after
                self.buffer[self.held:self.held + len(after)] = after
                got = len(after)
            self.held += got

    def take(self, chunk):
        size = len(chunk)
        self.hold(size)
        if size <= self.held and chunk.startswith(self.buffer[:size]):
            self.offset += size
            self.buffer[:self.held - size] = self.buffer[size:self.held]
            self.held -= size
            return False
        expected = bytes(self.buffer[:min(size, self.held)])
        at = console.first_differing_byte(chunk, expected)
        self.note_difference(self.offset + at, console.around(chunk, at),
                             console.around(expected, at))
        return True

    def note_difference(self, offset, actual, expected):
        line, what = self.expected.where(offset)
        self.difference = (f"first difference in line {line}, at byte offset {offset} of "
                           f"{self.expected.size}, where {what} was due: {actual!r} "
                           f"written, {expected!r} expected")

    def finish(self):
        """Once the run has ended: the first difference, counting output that
        ended early, or None; and the generator's status."""
        if self.difference is None:
            self.hold(1)
            if self.held:
                self.note_difference(self.offset, b"(the end of the output)",
                                     bytes(self.buffer[:min(self.held, 24)]))
        return self.difference, self.close()

    def close(self):
        """Stops the generator, if it has not ended, and gives its status."""
        self.generator.stdout.close()
        try:
            return self.generator.wait(console.RUN_SECONDS)
        except subprocess.TimeoutExpired:
            self.generator.kill()
            return self.generator.wait()


# The two runs: standard input, the texts before the numbers, and the numbers
# as first, step and last.
FULL_RUNS = {
    "program 6 to the top of the range": (b"6\n%d\n" % INT_MAX, [MENU, NUMBER], (1, 1, INT_MAX)),
    "program 7 across the whole range": (b"7\n%d\n%d\n" % (INT_MIN, INT_MAX), [MENU, LOWER, HIGHER],
                                         (INT_MIN, 2, INT_MAX)),
}


def expected_full_run(edition, case):
    _, before, numbers = FULL_RUNS[case]
    return ExpectedRun(console.expected_output(edition, before), numbers,
                       console.expected_output(edition, [END]))


def run_full(edition_index, case):
    """One of FULL_RUNS, to its end, held against the generator: its Result
    and (first difference or None, generator status), or the RunStopped that
    ended it. It runs in a process of its own, so that the two editions are
    not checked in one interpreter."""
    edition = EDITIONS[edition_index]
    stdin, _, _ = FULL_RUNS[case]
    expected = expected_full_run(edition, case)
    check = StreamCheck(expected)
    try:
        # Each chunk is handed to the check, not kept; the run is stopped once
        # it has written FULL_RUN_OVERRUN bytes past its size, run for
        # FULL_RUN_SECONDS, or written nothing for SILENT_SECONDS.
        result = console.run_once(edition, stdin, case=case, expected_size=expected.size,
                                  timeout=FULL_RUN_SECONDS, overrun=FULL_RUN_OVERRUN,
                                  silence=SILENT_SECONDS, take_output=check.take)
    except console.RunStopped as stop:
        check.close()
        return stop
    except BaseException:
        check.close()  # the generator must not outlive the test
        raise
    return result, check.finish()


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
                    self.fail(console.first_difference(result.stdout, expected))
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)


@unittest.skipUnless(NUMBER_LINES, "no NUMBER_LINES: CTest names the generator of the numbers")
class FullRangeTest(unittest.TestCase):
    """Both editions side by side, every byte of each run checked."""

    def test_the_generator_and_the_bands(self):
        # Both are checked against seq where seq is quick, at both ends of the
        # range, across zero and at every change of length.
        for numbers in [(1, 1, 100000), (-100001, 2, 100001), (INT_MIN, 2, INT_MIN + 40000),
                        (INT_MAX - 40000, 1, INT_MAX), (-12, 2, 12), (5, 1, 4)]:
            with self.subTest(numbers=numbers):
                expected = seq(*numbers)
                generated = subprocess.run([NUMBER_LINES, *map(str, numbers)],
                                           capture_output=True, check=True).stdout
                self.assertEqual(generated, expected)
                run = ExpectedRun(b"", numbers, b"")
                self.assertEqual(run.numbers_size, len(expected))
                # Each line's first byte and its newline, for a few lines.
                lines = expected.splitlines(keepends=True)
                for index in {0, 1, len(lines) // 2, len(lines) - 1} & set(range(len(lines))):
                    offset = sum(map(len, lines[:index]))
                    where = (index + 1, f"the line {int(lines[index])}")
                    self.assertEqual(run.where(offset), where)
                    self.assertEqual(run.where(offset + len(lines[index]) - 1), where)
                self.assertEqual(run.where(len(expected)),
                                 (len(lines) + 1, "the end of the output"))
        # And the texts around the numbers: "ab\n", then 1 to 3, then "z\n".
        run = ExpectedRun(b"ab\n", (1, 1, 3), b"z\n")
        before, after = "the text before the numbers", "the text after the numbers"
        for offset, where in [(0, (1, before)), (2, (1, before)), (3, (2, "the line 1")),
                              (8, (4, "the line 3")), (9, (5, after)),
                              (11, (6, "the end of the output"))]:
            self.assertEqual(run.where(offset), where, offset)

    def test_the_check_names_the_first_difference(self):
        # The output of a run of 1 to 100000 between two texts, fed to the
        # check in chunks of odd sizes as a run's reader would, and changed.
        expected = ExpectedRun(b"before: ", (1, 1, 100000), b"after\n")
        right = b"before: " + seq(1, 1, 100000) + b"after\n"
        line_5000 = right.index(b"\n5000\n") + 1
        cases = [
            ("right", right, None),
            ("a wrong digit", right[:line_5000] + b"6" + right[line_5000 + 1:],
             f"line 5000, at byte offset {line_5000} of {len(right)}, where the line 5000 was due"),
            ("a line left out", right[:line_5000] + right[line_5000 + 5:],
             f"line 5000, at byte offset {line_5000 + 3} of {len(right)}, "
             f"where the line 5000 was due"),
            ("ending early", right[:-3],
             f"line 100001, at byte offset {len(right) - 3} of {len(right)}, "
             f"where the text after the numbers was due"),
            ("going on", right + b"1\n",
             f"line 100002, at byte offset {len(right)} of {len(right)}, "
             f"where the end of the output was due"),
        ]
        for name, output, difference in cases:
            with self.subTest(case=name):
                check = StreamCheck(expected)
                for at in range(0, len(output), 65521):
                    if check.take(output[at:at + 65521]):
                        break
                found, status = check.finish()
                if difference is None:
                    self.assertIsNone(found)
                    self.assertEqual(status, 0)
                else:
                    self.assertIn(difference, found or "")

    def check_both_editions(self, case):
        with concurrent.futures.ProcessPoolExecutor(
                max_workers=len(EDITIONS), mp_context=multiprocessing.get_context("spawn")) as pool:
            outcomes = list(pool.map(run_full, range(len(EDITIONS)), [case] * len(EDITIONS)))
        for edition, outcome in zip(EDITIONS, outcomes):
            with self.subTest(edition=edition.name, case=case):
                result, (difference, generator_status) = console.outcome(outcome)
                if difference is not None:
                    self.fail(f"{edition.name}, {case}: {difference}")
                # Only once all it wrote was read: a generator whose reader
                # went away has ended on SIGPIPE.
                self.assertEqual(generator_status, 0, "the generator failed")
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)

    def test_program_6_to_the_top_of_the_range(self):
        self.check_both_editions("program 6 to the top of the range")

    def test_program_7_across_the_whole_range(self):
        self.check_both_editions("program 7 across the whole range")


if __name__ == "__main__":
    unittest.main()
