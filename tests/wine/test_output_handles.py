"""Standard outputs that a Windows parent can give a program and a host shell
cannot: no standard-output handle at all, and a Windows pipe (CreatePipe)
whose reader closes it. With no handle the first write fails, as with a
closed standard output: status 1 and the one line on standard error. A
Windows pipe whose reader has gone is no fault, as a host pipe's is not:
status 0, nothing on standard error, and the reader has had the bytes it
read, exactly.

CTest names the launcher (tests/wine/start_with_output.cpp) in LAUNCHER."""

import os
import unittest

import console
from console import EDITIONS, END, INT_MAX, MENU, NUMBER, LOWER, HIGHER, evens, windows_path

# What the reader of the Windows pipe reads before it closes its end: past the
# menu prompt, and not a whole line.
BYTES_READ = 57

# Runs that write far more than a pipe holds, so that the program is still
# writing when the reader goes; the last would write 2^31 lines. Each with
# enough of its output to hold the bytes read against.
INPUTS = [
    (b"6\n100000\n", [MENU, NUMBER, *range(1, 100)]),
    (b"7\n-100000\n100000\n", [MENU, LOWER, HIGHER, *evens(-100000, -99800)]),
    (b"6\n%d\n" % INT_MAX, [MENU, NUMBER, *range(1, 100)]),
]


def launched(mode, edition):
    """The launcher's command line that starts `edition` in `mode`: ["none"],
    or ["pipe", COUNT]."""
    return ["wine", os.environ["LAUNCHER"], *mode, windows_path(edition.binary)]


def windows_text(edition, pieces):
    """The output of those pieces as the program writes it, each line ending
    in CR LF."""
    return console.expected_output(edition, pieces).replace(b"\n", b"\r\n")


class OutputHandleTest(unittest.TestCase):
    def test_no_standard_output_handle(self):
        rows = [(edition, stdin) for edition in EDITIONS for stdin, _ in [(b"1\n", None), *INPUTS]]
        results = console.run_table([
            dict(edition=edition, stdin=stdin, case="no standard-output handle", expected_size=0,
                 argv=launched(["none"], edition))
            for edition, stdin in rows])
        for (edition, stdin), result in zip(rows, results):
            with self.subTest(edition=edition.name, stdin=stdin):
                result = console.outcome(result)
                self.assertEqual(result.stdout, b"")
                self.assertRegex(result.stderr, console.failure_line(edition, None))
                self.assertEqual(result.status, 1)

    def test_a_windows_pipe_whose_reader_leaves(self):
        rows = [(edition, stdin, pieces) for edition in EDITIONS for stdin, pieces in INPUTS]
        results = console.run_table([
            dict(edition=edition, stdin=stdin, expected_size=BYTES_READ,
                 case=f"a Windows pipe whose reader leaves after {BYTES_READ} bytes",
                 argv=launched(["pipe", str(BYTES_READ)], edition))
            for edition, stdin, _ in rows])
        for (edition, stdin, pieces), result in zip(rows, results):
            with self.subTest(edition=edition.name, stdin=stdin):
                result = console.outcome(result)
                self.assertEqual(result.stdout, console.to_console_text(
                    windows_text(edition, pieces)[:BYTES_READ]))
                self.assertEqual((result.stderr, result.status), (b"", 0))


if __name__ == "__main__":
    unittest.main()
