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
from console import EDITIONS, HIGHER, INT_MAX, LOWER, MENU, NUMBER, evens, windows_path

# Runs that write far more than a pipe holds, so that the program is still
# writing when the reader goes; the last would write 2^31 lines. Each with
# enough of its output to hold the bytes read against.
INPUTS = [
    (b"6\n100000\n", [MENU, NUMBER, *range(1, 100)]),
    (b"7\n-100000\n100000\n", [MENU, LOWER, HIGHER, *evens(-100000, -99800)]),
    (b"6\n%d\n" % INT_MAX, [MENU, NUMBER, *range(1, 100)]),
]

# When the reader of the Windows pipe leaves: after how many bytes, and
# whether the input is held back until then. Past the menu prompt and within a
# line, the reader leaves while the program writes, a write waiting on it or
# not. Within the menu prompt, with the input held back, it has left before
# the program's next write, which then finds the pipe closing (ERROR_NO_DATA).
READERS = [
    ("while the program writes", 57, False),
    ("before the program writes again", 40, True),
]


def launched(mode, edition):
    """The launcher's command line that starts `edition` in `mode`: ["none"],
    or ["pipe", COUNT]."""
    return ["wine", os.environ["LAUNCHER"], *mode, windows_path(edition.binary)]


def windows_text(edition, pieces):
    """The output of those pieces as the program writes it, each line ending
    in CR LF."""
    return console.expected_output(edition, pieces).replace(b"\n", b"\r\n")


def run_to_reader(edition, stdin, *, case, expected_size, input_waits, argv):
    """console.run() of `argv`; when `input_waits`, the input is sent only
    once the launcher has shown the bytes it read, which it does after it has
    closed its end of the pipe."""
    if not input_waits:
        return console.run(edition, stdin, case=case, expected_size=expected_size, argv=argv)
    where = console.describe(edition, case, stdin)

    def once():
        with console.Running(where, argv, expected_size=expected_size) as running:
            running.wait_for(lambda: len(running.output) >= expected_size, console.RUN_SECONDS)
            return running.to_the_end(stdin)

    return console.until_started(where, once)


class OutputHandleTest(unittest.TestCase):
    def test_no_standard_output_handle(self):
        rows = [(edition, stdin) for edition in EDITIONS
                for stdin in [b"1\n", *(stdin for stdin, _ in INPUTS)]]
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
        rows = [(edition, stdin, pieces, reader) for edition in EDITIONS
                for stdin, pieces in INPUTS for reader in READERS]
        results = console.run_table([
            dict(edition=edition, stdin=stdin, expected_size=count, input_waits=input_waits,
                 case=f"a Windows pipe whose reader leaves after {count} bytes, {when}",
                 argv=launched(["pipe", str(count)], edition))
            for edition, stdin, _, (when, count, input_waits) in rows], start=run_to_reader)
        for (edition, stdin, pieces, (when, count, _)), result in zip(rows, results):
            with self.subTest(edition=edition.name, stdin=stdin, reader=when):
                result = console.outcome(result)
                self.assertEqual(result.stdout,
                                 console.to_console_text(windows_text(edition, pieces)[:count]))
                self.assertEqual((result.stderr, result.status), (b"", 0))


if __name__ == "__main__":
    unittest.main()
