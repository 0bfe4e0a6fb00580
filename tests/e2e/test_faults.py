"""Both editions with standard streams that are closed, full, broken or odd,
and with input far larger than any buffer: every run still ends promptly with
status 0, nothing on standard error, and the output the rules give."""

import concurrent.futures
import os
import signal
import subprocess
import tempfile
import threading
import time
import unittest

import console
from console import EDITIONS, END, HIGHER, LOWER, MENU, NOT_EVEN, NUMBER, evens, pending_bytes

# Generous: only a hang should ever come near it.
TIMEOUT = 120

# Inputs that run a program and write a line or many.
PROGRAM_INPUTS = [b"1\n", b"6\n100000\n", b"7\n4\n10\n", b"7\n3\n", b"7\n-100000\n100000\n"]


def through_shell(edition, redirection):
    """The edition started by sh with one of its descriptors redirected."""
    return ["/bin/sh", "-c", f'exec "$@" {redirection}', "sh", *console.command(edition)]


class OutputFaultTest(unittest.TestCase):
    """Output that goes nowhere must not change how a run ends."""

    def check_quiet_end(self, done):
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stderr, b"")

    def test_closed_and_full_output(self):
        sinks = {
            "closed": lambda edition: dict(args=through_shell(edition, ">&-")),
            "/dev/full": lambda edition: dict(args=console.command(edition), stdout=full),
        }
        with open("/dev/full", "wb") as full:
            for edition in EDITIONS:
                for sink, popen in sinks.items():
                    for stdin in PROGRAM_INPUTS:
                        with self.subTest(edition=edition.name, stdout=sink, stdin=stdin):
                            done = subprocess.run(
                                input=stdin, stderr=subprocess.PIPE, timeout=TIMEOUT,
                                check=False, **popen(edition))
                            self.check_quiet_end(done)

    def test_reader_goes_away(self):
        """A pipe whose reader closes it after the first bytes."""
        for edition in EDITIONS:
            for stdin, pieces in (
                (b"6\n1000000\n", [MENU, NUMBER, *range(1, 100)]),
                (b"7\n-1000000\n1000000\n", [MENU, LOWER, HIGHER, *evens(-1000000, -800000)]),
            ):
                with self.subTest(edition=edition.name, stdin=stdin):
                    start = console.expected_output(edition, pieces)
                    proc = subprocess.Popen(
                        console.command(edition), stdin=subprocess.PIPE,
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    proc.stdin.write(stdin)
                    proc.stdin.close()
                    head = proc.stdout.read(len(start))
                    proc.stdout.close()
                    try:
                        stderr = proc.stderr.read()
                        status = proc.wait(timeout=TIMEOUT)
                    finally:
                        proc.kill()
                        proc.stderr.close()
                    self.assertEqual(head, start)
                    self.assertEqual(status, 0)
                    self.assertEqual(stderr, b"")

    def test_closed_error_output(self):
        for edition in EDITIONS:
            for stdin, pieces in (
                (b"7\n4\n10\n", [MENU, LOWER, HIGHER, 4, 6, 8, 10, END]),
                (b"7\n3\n", [MENU, LOWER, NOT_EVEN, END]),
                (b"x", [MENU]),
            ):
                with self.subTest(edition=edition.name, stdin=stdin):
                    done = subprocess.run(
                        through_shell(edition, "2>&-"), input=stdin,
                        stdout=subprocess.PIPE, timeout=TIMEOUT, check=False)
                    self.assertEqual(done.stdout, console.expected_output(edition, pieces))
                    self.assertEqual(done.returncode, 0)


class InputFaultTest(unittest.TestCase):
    """Input that cannot be read is the same as no input: the menu prompt and
    nothing more, not even the pause."""

    def test_unreadable_input(self):
        sources = {
            "closed": lambda edition: dict(args=through_shell(edition, "<&-")),
            "a directory": lambda edition: dict(args=through_shell(edition, "</")),
            "/dev/null": lambda edition: dict(args=through_shell(edition, "</dev/null")),
            "write only": lambda edition: dict(args=through_shell(edition, "0>/dev/null")),
        }
        for edition in EDITIONS:
            for source, popen in sources.items():
                with self.subTest(edition=edition.name, stdin=source):
                    done = subprocess.run(
                        capture_output=True, timeout=TIMEOUT, check=False, **popen(edition))
                    self.assertEqual(done.stdout, edition.menu_prompt)
                    self.assertEqual(done.stderr, b"")
                    self.assertEqual(done.returncode, 0)

    def test_regular_file(self):
        with tempfile.TemporaryFile() as file:
            file.write(b"7\n-4\n2\n")
            for edition in EDITIONS:
                with self.subTest(edition=edition.name):
                    file.seek(0)
                    done = subprocess.run(
                        console.command(edition), stdin=file, capture_output=True,
                        timeout=TIMEOUT, check=False)
                    self.assertEqual(
                        done.stdout,
                        console.expected_output(edition, [MENU, LOWER, HIGHER, -4, -2, 0, 2, END]))
                    self.assertEqual(done.stderr, b"")
                    self.assertEqual(done.returncode, 0)


MIB = 2**20
BLANKS = (b" \n\t \r\n\v\f" * (MIB // 8 + 1))[:MIB]
ZEROS = b"0" * MIB

# Each case: what comes first, the filler (a MiB chunk and how many times),
# the number after it, and the pieces of the output. The newline that ends the
# last number is held back until the peak memory has been read.
LARGE_INPUTS = [
    ("50 MiB of blanks before the selection", b"", (BLANKS, 50), b"4", [MENU, 3, 2, 1, END]),
    ("50 MiB of blanks before the number", b"6\n", (BLANKS, 50), b"5",
     [MENU, NUMBER, *range(1, 6), END]),
    ("50 MiB of blanks before the higher number", b"7\n4", (BLANKS, 50), b"10",
     [MENU, LOWER, HIGHER, 4, 6, 8, 10, END]),
    ("a million zeros before the selection", b"", (b"0" * 10**6, 1), b"4", [MENU, 3, 2, 1, END]),
    ("a million zeros before the number", b"6\n", (b"0" * 10**6, 1), b"5",
     [MENU, NUMBER, *range(1, 6), END]),
    ("50 MiB of zeros before the number", b"6\n", (ZEROS, 50), b"5",
     [MENU, NUMBER, *range(1, 6), END]),
    ("50 MiB of zeros before the lower number", b"7\n-", (ZEROS, 50), b"2 2",
     [MENU, LOWER, HIGHER, -2, 0, 2, END]),
]

# How much more the peak may be with the large input than with a small one.
MEMORY_SLACK_KIB = 2048


def status_fields(pid):
    with open(f"/proc/{pid}/status") as status:
        return dict(line.split(":", 1) for line in status)


def waiting_for_input(proc):
    """True once the child has taken everything from its pipe and sleeps;
    an error once it has ended."""
    for _ in range(2):
        state = status_fields(proc.pid)["State"].split()[0]
        if state in ("Z", "X"):
            raise ChildProcessError("ended before all of its input was written")
        if pending_bytes(proc.stdin.fileno()) or state != "S":
            return False
        time.sleep(0.02)
    return True


def run_large(edition, head, filler, last):
    """Runs `edition` on head + filler + last + newline, and reads its peak
    resident size (KiB) while it waits for that newline.

    The peak comes from /proc rather than from wait4: a child's ru_maxrss
    starts at its parent's size when it was started, and this interpreter is
    several times the size of either program."""
    chunk, times = filler
    proc = subprocess.Popen(
        console.command(edition), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE)
    # Not proc.kill: that would reap the child before wait4 sees it.
    killer = threading.Timer(TIMEOUT, os.kill, (proc.pid, signal.SIGKILL))
    killer.start()
    streams = {}
    readers = [threading.Thread(target=lambda name=name: streams.__setitem__(
        name, getattr(proc, name).read())) for name in ("stdout", "stderr")]
    for reader in readers:
        reader.start()
    peak = None
    try:
        try:
            proc.stdin.write(head)
            for _ in range(times):
                proc.stdin.write(chunk)
            proc.stdin.write(last)
            proc.stdin.flush()
            while not waiting_for_input(proc):
                time.sleep(0.02)
            peak = int(status_fields(proc.pid)["VmHWM"].split()[0])
            proc.stdin.write(b"\n")
            proc.stdin.close()
        except (BrokenPipeError, ChildProcessError, KeyError):
            # It ended early (or was killed): the status and output say how.
            pass
        _, wait_status, _ = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(wait_status)
    finally:
        killer.cancel()
        if proc.returncode is None:
            proc.kill()
            proc.wait()
        for reader in readers:
            reader.join()
        for stream in (proc.stdin, proc.stdout, proc.stderr):
            try:
                stream.close()
            except BrokenPipeError:
                pass
    return console.Result(streams["stdout"], streams["stderr"], proc.returncode), peak


class LargeInputTest(unittest.TestCase):
    def test_large_inputs_in_flat_memory(self):
        runs = [(edition, case) for edition in EDITIONS for case in LARGE_INPUTS]

        def both(run):
            edition, (_, head, filler, last, _) = run
            small = run_large(edition, head, (filler[0][:8], 1), last)
            large = run_large(edition, head, filler, last)
            return small, large

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(both, runs))
        for (edition, (name, _, _, _, pieces)), (small, large) in zip(runs, results):
            expected = console.expected_output(edition, pieces)
            for size, (result, _) in (("small", small), ("large", large)):
                with self.subTest(edition=edition.name, case=name, input=size):
                    self.assertEqual(result.stdout, expected)
                    self.assertEqual(result.stderr, b"")
                    self.assertEqual(result.status, 0)
            with self.subTest(edition=edition.name, case=name, check="peak memory"):
                self.assertIsNotNone(small[1])
                self.assertIsNotNone(large[1])
                self.assertLess(
                    large[1] - small[1], MEMORY_SLACK_KIB,
                    f"peak {large[1]} KiB with the large input, {small[1]} KiB without")

if __name__ == "__main__":
    unittest.main()
