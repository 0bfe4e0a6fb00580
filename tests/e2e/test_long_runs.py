"""Long number runs, in both editions: byte for byte what `seq` writes, over
runs of millions of lines and at both ends of the int range; and a run of
2147483647 lines that stops soon after its reader goes away or its output
fails, with status 0 and nothing on standard error."""

import concurrent.futures
import os
import select
import subprocess
import tempfile
import time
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

# Natively the huge run is cut short within milliseconds of CPU time. Writing
# it all would take minutes, and even stepping through its 2^31 lines without
# writing them costs several seconds, so a program that goes on after its first
# failed write is caught by the CPU bound as well as a hang by the wall clock.
HUGE_RUN = b"6\n%d\n" % INT_MAX
HANG_SECONDS = 20
CPU_SECONDS = 2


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


def run_bounded(edition, stdin, limit, timeout=60):
    """Runs an edition like console.run, but stops it once it has written more
    than `limit` bytes or run for `timeout` seconds, so that a run that never
    ends cannot fill the memory; its status then says so."""
    with tempfile.TemporaryFile() as stderr:
        process = subprocess.Popen(
            console.command(edition), stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr
        )
        process.stdin.write(stdin)
        process.stdin.close()
        out = bytearray()
        deadline = time.monotonic() + timeout
        status = None
        while len(out) <= limit:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
                status = f"still running after {timeout} s"
                break
            chunk = os.read(process.stdout.fileno(), 1 << 20)
            if not chunk:
                break
            out += chunk
        else:
            status = f"stopped after writing more than {limit} bytes"
        if status is not None:
            process.kill()
        process.stdout.close()
        code = process.wait()
        stderr.seek(0)
        return console.Result(console.to_console_text(bytes(out)), stderr.read(), status or code)


class LongRunTest(unittest.TestCase):
    def test_long_runs_match_seq(self):
        def one(job):
            edition, (_, stdin, before, seq_args) = job
            numbers = seq(*seq_args)
            expected = (
                console.expected_output(edition, before)
                + numbers
                + console.expected_output(edition, [END])
            )
            return run_bounded(edition, stdin, len(expected) + 65536), numbers, expected

        jobs = [(edition, case) for case in LONG_RUNS for edition in EDITIONS]
        # A few at a time: each holds its output and the expected bytes.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for (edition, (name, stdin, _, seq_args)), (result, numbers, expected) in zip(
                jobs, pool.map(one, jobs)
            ):
                with self.subTest(edition=edition.name, case=name, stdin=stdin):
                    self.assertTrue(numbers.endswith(LAST_LINES[seq_args]), numbers[-40:])
                    self.assertGreater(len(numbers), 40 * 65536)
                    if result.stdout != expected:
                        self.fail(first_difference(result.stdout, expected))
                    self.assertEqual(result.stderr, b"")
                    self.assertEqual(result.status, 0)

    def start(self, edition, stdout):
        """Starts the huge run with its input already at its end."""
        process = subprocess.Popen(
            console.command(edition),
            stdin=subprocess.PIPE,
            stdout=stdout,
            stderr=subprocess.PIPE,
        )
        process.stdin.write(HUGE_RUN)
        process.stdin.close()
        process.stdin = None
        return process

    def finish(self, process):
        """Waits for the program's own status and its standard error, and checks
        that it stopped counting."""
        deadline = time.monotonic() + HANG_SECONDS
        while True:
            pid, wait_status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                process.kill()
                process.wait()
                self.fail(f"still counting after {HANG_SECONDS} s")
            time.sleep(0.005)
        process.returncode = os.waitstatus_to_exitcode(wait_status)
        stderr = process.stderr.read()
        process.stderr.close()
        cpu = usage.ru_utime + usage.ru_stime
        self.assertLess(cpu, CPU_SECONDS, "went on counting after its output failed")
        return process.returncode, stderr

    def test_reader_goes_away(self):
        head_of_run = [MENU, NUMBER, 1, 2, 3]

        def through_head(edition):
            program = self.start(edition, subprocess.PIPE)
            head = subprocess.Popen(["head", "-n", "3"], stdin=program.stdout, stdout=subprocess.PIPE)
            program.stdout.close()  # head holds the only read end
            program.stdout = None
            seen, _ = head.communicate(timeout=HANG_SECONDS)
            return seen, self.finish(program)

        def closing_after_three_lines(edition):
            program = self.start(edition, subprocess.PIPE)
            seen = b"".join(program.stdout.readline() for _ in range(3))
            program.stdout.close()
            program.stdout = None
            return seen, self.finish(program)

        for edition in EDITIONS:
            for reader in (through_head, closing_after_three_lines):
                with self.subTest(edition=edition.name, reader=reader.__name__):
                    seen, (status, stderr) = reader(edition)
                    self.assertEqual(seen, console.expected_output(edition, head_of_run))
                    self.assertEqual(stderr, b"")
                    self.assertEqual(status, 0)

    def test_output_to_a_full_device(self):
        for edition in EDITIONS:
            with self.subTest(edition=edition.name):
                with open("/dev/full", "wb") as full:
                    status, stderr = self.finish(self.start(edition, full))
                self.assertEqual(stderr, b"")
                self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
