"""Both editions with standard streams that are closed, full, broken or odd,
and with input far larger than any buffer: every run ends promptly and writes
nothing after a failed write. A reader that leaves is no fault: status 0 and
nothing on standard error. Any other failed write ends the run with status 1
and one line on standard error. Output that is slow to be taken, or left
non-blocking by the parent, arrives whole."""

import contextlib
import dataclasses
import errno
import os
import sys
import signal
import tempfile
import threading
import time
import tty
import unittest

import console
from console import (EDITIONS, END, HIGHER, INT_MAX, INT_MIN, LOWER, MENU, NOT_EVEN, NUMBER,
                     evens, pending_bytes)

# Inputs that run a program and write a line or many. The last two would
# write 2^31 lines. Once the output fails they are cut short, within a few
# write calls and milliseconds of CPU time even with the sanitizers. A program
# that went on would make a write call for each of some 20000 blocks or more,
# and stepping through the lines, written or not, takes it half a second or
# more.
PROGRAM_INPUTS = [
    (b"1\n", [MENU, *range(1, 11), END]),
    (b"6\n100000\n", [MENU, NUMBER, *range(1, 100001), END]),
    (b"7\n4\n10\n", [MENU, LOWER, HIGHER, *evens(4, 10), END]),
    (b"7\n3\n", [MENU, LOWER, NOT_EVEN, END]),
    (b"7\n-100000\n100000\n", [MENU, LOWER, HIGHER, *evens(-100000, 100000), END]),
    (b"6\n%d\n" % INT_MAX, [MENU, NUMBER, *range(1, 1000)]),
    (b"7\n%d\n%d\n" % (INT_MIN, INT_MAX), [MENU, LOWER, HIGHER, *evens(INT_MIN, INT_MIN + 2000)]),
]
CPU_SECONDS = 0.25
MOST_WRITE_CALLS = 100

# Under Wine a run costs Wine's own start too: some 0.04 s of CPU and some 770
# write calls (Wine 8), most of them requests to the wineserver. So the bounds
# there are those above on top of what a run that writes only the menu costs,
# measured alongside; going on counting after a failed write costs seconds
# and thousands of write calls more.
BASELINE_STDIN = b"x"
BASELINE_RUNS = 2

# The reader that goes away reads this many lines first.
LINES_READ = 3


def through_shell(edition, redirection):
    """The edition started by sh with one of its descriptors redirected."""
    return ["/bin/sh", "-c", f'exec "$@" {redirection}', "sh", *console.command(edition)]


def through_cmd(edition, redirection):
    """The edition started by Wine's cmd with one of its descriptors
    redirected, as cmd opens it."""
    return ["wine", "cmd", "/c", console.windows_path(edition.binary), redirection]


# The file-size limit of the sink that has one: below what the long runs write
# and above what the short ones do, so that both kinds of run meet it.
FILE_SIZE_LIMIT = 2048

# The write call that the disk which is full once refuses: the second, so that
# the menu prompt is on the disk and the rest of the run would follow the hole.
FULL_AT_WRITE = 2

# What a file on that disk may grow to: a run that went on writing is stopped
# there, not by the disk.
FILE_SIZE_BOUND = 1 << 22


def under_file_size_limit(edition, limit):
    """The edition started with a file-size limit of `limit` bytes and
    SIGXFSZ at its default action, as a shell after `ulimit -f` starts it."""
    start = ("import os, resource, signal, sys\n"
             f"resource.setrlimit(resource.RLIMIT_FSIZE, ({limit}, {limit}))\n"
             "signal.signal(signal.SIGXFSZ, signal.SIG_DFL)\n"
             "os.execvp(sys.argv[1], sys.argv[1:])\n")
    return [sys.executable, "-c", start, *console.command(edition)]


def bounds(baselines):
    """The CPU seconds and write calls that a run whose output fails must stay
    under: the native bounds, on top of the most that the runs which wrote
    only the menu cost (none natively)."""
    for baseline in baselines:
        if baseline.status != 0 or baseline.write_calls is None:
            raise AssertionError(f"a run that writes only the menu failed: {baseline}")
    return (CPU_SECONDS + max((b.cpu_seconds for b in baselines), default=0),
            MOST_WRITE_CALLS + max((b.write_calls for b in baselines), default=0))


def first_lines(data, count):
    """The first `count` lines of `data`, or all of it when it has fewer."""
    end = 0
    for _ in range(count):
        end = data.find(b"\n", end) + 1
        if not end:
            return data
    return data[:end]


class LeavingReader:
    """A pipe reader that closes its end after the first `lines` lines."""

    def __init__(self, lines):
        self.lines, self.seen = lines, b""

    def take(self, chunk):
        self.seen = first_lines(self.seen + chunk, self.lines)
        return self.seen.count(b"\n") == self.lines


@dataclasses.dataclass(frozen=True)
class Sink:
    """Where standard output goes, for a row of the sink table."""

    name: str
    # The error that ends the runs there; None for none, as for a reader
    # that leaves, which is no fault.
    error: int | None = None
    # A redirection of standard output by sh, or, with by_cmd, by Wine's cmd.
    redirection: str | None = None
    by_cmd: bool = False
    # A device that standard output is opened on.
    device: str | None = None
    # A file of its own, under this file-size limit.
    file_size_limit: int | None = None
    # The write call that the disk refuses, the one time it is full.
    full_at_write: int | None = None
    # The pipe's reader leaves after this many lines.
    lines_read: int | None = None


# The sinks of both platforms.
SINKS = [
    Sink("closed", errno.EBADF, redirection=">&-"),
    Sink(f"a pipe whose reader leaves after {LINES_READ} lines", lines_read=LINES_READ),
]
# Windows has no full device. Its null device takes every write, so only the
# inputs that end by themselves go there; it is opened by cmd, whose own
# costs and not the program's the bounds would measure, so they are not
# looked at.
WINE_SINKS = [Sink("NUL", redirection=">NUL", by_cmd=True)]
POSIX_SINKS = [
    Sink("/dev/full", errno.ENOSPC, device="/dev/full"),
    Sink(f"a file-size limit of {FILE_SIZE_LIMIT} bytes", errno.EFBIG,
         file_size_limit=FILE_SIZE_LIMIT),
    # The file's limit only stops a run that went on writing.
    Sink(f"a disk full at write {FULL_AT_WRITE} only", errno.ENOSPC,
         file_size_limit=FILE_SIZE_BOUND, full_at_write=FULL_AT_WRITE),
]
# The baseline's: a pipe that keeps all it is given.
PIPE = Sink("a pipe")


def run_to_sink(edition, stdin, *, case, sink, expected_size):
    """Runs `edition` with its standard output on `sink`: its Result, and
    what the sink kept, the lines that the pipe's reader took before it left
    or all that its file holds; None for other sinks."""
    keywords, reader, file = {}, None, None
    with contextlib.ExitStack() as opened:
        if sink.redirection is not None:
            start = through_cmd if sink.by_cmd else through_shell
            keywords["argv"] = start(edition, sink.redirection)
        if sink.device is not None:
            keywords["stdout"] = opened.enter_context(open(sink.device, "wb"))
        if sink.file_size_limit is not None:
            file = opened.enter_context(tempfile.TemporaryFile())
            keywords.update(argv=under_file_size_limit(edition, sink.file_size_limit),
                            stdout=file)
        if sink.full_at_write is not None:
            keywords["env"] = console.full_at_write(sink.full_at_write)
        if sink.lines_read is not None:
            reader = LeavingReader(sink.lines_read)
            keywords["take_output"] = reader.take
        result = console.run(edition, stdin, case=case, expected_size=expected_size, **keywords)
        if file is not None:
            return result, os.pread(file.fileno(), FILE_SIZE_BOUND, 0)
    return result, reader and reader.seen


class OutputFaultTest(unittest.TestCase):
    """Output that goes nowhere must not change how a run ends, nor let it go
    on counting."""

    def test_sinks_that_fail(self):
        sinks = SINKS + (WINE_SINKS if console.PLATFORM == "wine" else POSIX_SINKS)
        # The disk that is full once is a preloaded library.
        unloaded = [(edition, sink) for edition in EDITIONS for sink in sinks
                    if sink.full_at_write and not console.takes_preload(edition)]
        for edition, sink in unloaded:
            with self.subTest(edition=edition.name, stdout=sink.name):
                self.skipTest(console.NO_PRELOAD)
        rows = [(edition, sink, stdin, pieces)
                for edition in EDITIONS for sink in sinks for stdin, pieces in PROGRAM_INPUTS
                if (not sink.by_cmd or END in pieces) and (edition, sink) not in unloaded]
        baselines = [dict(edition=edition, stdin=BASELINE_STDIN, case="only the menu", sink=PIPE,
                          expected_size=len(edition.menu_prompt))
                     for edition in EDITIONS for _ in range(BASELINE_RUNS)
                     if console.PLATFORM == "wine"]
        results = console.run_table(
            # The reader leaves after a read or a few of them.
            [dict(edition=edition, stdin=stdin, case=f"standard output {sink.name}", sink=sink,
                  expected_size=1 << 20)
             for edition, sink, stdin, _ in rows] + baselines, start=run_to_sink)
        cpu_seconds, write_calls = bounds(
            [console.outcome(result)[0] for result in results[len(rows):]])
        for (edition, sink, stdin, pieces), result in zip(rows, results):
            with self.subTest(edition=edition.name, stdout=sink.name, stdin=stdin):
                result, kept = console.outcome(result)
                expected = console.expected_output(edition, pieces)
                error = sink.error
                if error == errno.EFBIG and len(expected) < sink.file_size_limit:
                    error = None  # the whole run fits under the limit
                if error is None:
                    self.assertEqual((result.stderr, result.status), (b"", 0))
                else:
                    line = console.failure_line(edition, os.strerror(error))
                    if isinstance(line, bytes):
                        self.assertEqual(result.stderr, line)
                    else:
                        self.assertRegex(result.stderr, line)
                    self.assertEqual(result.status, 1)
                if sink.by_cmd:
                    continue
                self.assertLess(result.cpu_seconds, cpu_seconds,
                                "went on counting after its output failed")
                self.assertIsNotNone(result.write_calls)
                self.assertLess(result.write_calls, write_calls,
                                "went on writing after its output failed")
                if sink.lines_read is not None:
                    self.assertEqual(console.to_console_text(kept),
                                     first_lines(expected, sink.lines_read))
                elif sink.full_at_write is not None:
                    # What came before the refused write, and nothing after it.
                    self.assertEqual(kept, edition.menu_prompt)
                elif sink.file_size_limit is not None:
                    # All that the limit let in, and a correct prefix.
                    self.assertEqual(kept, expected[:sink.file_size_limit])

    def test_closed_error_output(self):
        rows = [(edition, stdin, console.expected_output(edition, pieces))
                for edition in EDITIONS for stdin, pieces in (
                    (b"7\n4\n10\n", [MENU, LOWER, HIGHER, 4, 6, 8, 10, END]),
                    (b"7\n3\n", [MENU, LOWER, NOT_EVEN, END]),
                    (b"x", [MENU]),
                )]
        results = console.run_table(
            [dict(edition=edition, stdin=stdin, case="standard error closed",
                  expected_size=len(expected), argv=through_shell(edition, "2>&-"))
             for edition, stdin, expected in rows])
        for (edition, stdin, expected), result in zip(rows, results):
            with self.subTest(edition=edition.name, stdin=stdin):
                result = console.outcome(result)
                self.assertEqual(result.stdout, expected)
                self.assertEqual(result.status, 0)


# Program 4's writes in the English edition: the menu prompt, the lines, the
# pause's prompt, and the newline after its key.
PAUSE_PROMPT_WRITE, PAUSE_NEWLINE_WRITE = 3, 4


@unittest.skipUnless(console.PLATFORM == "posix",
                     "the disk that is full once is a library preloaded on Linux")
class PauseOutputFaultTest(unittest.TestCase):
    """A pause whose prompt, or the newline after its key, cannot be written
    ends the run there, with status 1 and the line, and does not wait for a
    key on an input that stays open."""

    def test_a_pause_that_cannot_be_written_ends_the_run(self):
        edition = next(edition for edition in EDITIONS if edition.pauses)
        if not console.takes_preload(edition):
            self.skipTest(console.NO_PRELOAD)
        before = console.expected_output(edition, [MENU, 3, 2, 1])
        # Each row: the write that fails, and the key, typed once the pause's
        # prompt is out; None for none.
        rows = [("the prompt", PAUSE_PROMPT_WRITE, None, before),
                ("the newline after the key", PAUSE_NEWLINE_WRITE, b"y",
                 before + console.PAUSE_PROMPT)]
        for name, write, key, kept in rows:
            with self.subTest(name), tempfile.TemporaryFile() as output:
                with console.Running(console.describe(edition, name, b"4\n"),
                                     console.command(edition), expected_size=len(kept),
                                     env=console.full_at_write(write), stdout=output) as running:
                    # The input stays open: a pause that went on would wait.
                    running.send(b"4\n", last=False)
                    if key is not None:
                        while os.pread(output.fileno(), 1 << 20, 0) != kept:
                            running.step(0.01)
                        running.send(key, last=False)
                    while running.busy:
                        running.step()
                    result = running.finish()
                self.assertEqual(result.status, 1)
                self.assertEqual(result.stderr,
                                 console.failure_line(edition, os.strerror(errno.ENOSPC)))
                self.assertEqual(os.pread(output.fileno(), 1 << 20, 0), kept)


# Runs of many blocks for the slow readers below, with the numbers they write
# worked out here.
WAITED_RUNS = [
    ("program 6 to a million", b"6\n1000000\n", [MENU, NUMBER], range(1, 10**6 + 1)),
    ("program 7 from -1000000 to 1000000", b"7\n-1000000\n1000000\n", [MENU, LOWER, HIGHER],
     range(-10**6, 10**6 + 1, 2)),
]
STOPPED_RUN = ("program 6 to two million", b"6\n2000000\n", [MENU, NUMBER], range(1, 2 * 10**6 + 1))

# The slow reader takes this much a millisecond, far less than the programs
# write; the run that is stopped and continued is stopped this often.
READ_PER_MILLISECOND = 65536
STOP_EVERY_SECONDS = 0.003


class SlowReader:
    """Reads a pipe, or a terminal's other end, on a thread of its own until
    it ends, taking at most READ_PER_MILLISECOND bytes a millisecond. Past
    `limit` bytes it closes its end, as a reader that has seen enough would."""

    def __init__(self, fd, limit):
        self.fd, self.limit = fd, limit
        self.data = bytearray()
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        taken = 0
        try:
            while len(self.data) <= self.limit:
                try:
                    chunk = os.read(self.fd, READ_PER_MILLISECOND)
                except OSError as error:
                    # A terminal's other end reads as EIO once it has closed.
                    if error.errno != errno.EIO:
                        raise
                    break
                if not chunk:
                    break
                self.data += chunk
                taken += len(chunk)
                if taken >= READ_PER_MILLISECOND:
                    time.sleep(0.001)
                    taken = 0
        finally:
            os.close(self.fd)


def stop_and_continue(process):
    """Stops and continues `process` every STOP_EVERY_SECONDS from a thread of
    its own, as Ctrl-Z and fg would, until it has ended and been reaped. A
    pidfd keeps a reused process id from being signalled."""
    pidfd = os.pidfd_open(process.pid)

    def toggle():
        try:
            while True:
                signal.pidfd_send_signal(pidfd, signal.SIGSTOP)
                time.sleep(STOP_EVERY_SECONDS / 3)
                signal.pidfd_send_signal(pidfd, signal.SIGCONT)
                time.sleep(STOP_EVERY_SECONDS)
        except ProcessLookupError:
            pass
        finally:
            os.close(pidfd)

    threading.Thread(target=toggle, daemon=True).start()


def nonblocking_pipe():
    reading, writing = os.pipe()
    os.set_blocking(writing, False)
    return reading, writing


def nonblocking_terminal():
    # Raw, so that the bytes arrive as written, with no CR before each LF.
    master, slave = os.openpty()
    tty.setraw(slave)
    os.set_blocking(slave, False)
    return master, slave


# Each sink: how its two ends are made, reading end first, and whether the run
# is stopped and continued. O_NONBLOCK is set on the open file that the
# program's standard output shares with this process, as a parent with an
# event loop leaves it.
SLOW_SINKS = {
    "a non-blocking pipe": (nonblocking_pipe, False),
    "a non-blocking terminal": (nonblocking_terminal, False),
    "a pipe, stopped and continued": (os.pipe, True),
}


# The runs that console.run does not make: stopped and continued as they go,
# and with input in parts whose last is held back.


def run_stopped_and_continued(edition, stdin, *, case, expected_size, stdout):
    """console.run() with standard output on the open file `stdout`, the run
    stopped and continued all along by stop_and_continue."""
    with console.Running(console.describe(edition, case, stdin), console.command(edition),
                         expected_size=expected_size, stdout=stdout) as running:
        stop_and_continue(running.process)
        return running.to_the_end(stdin)


def run_in_parts(edition, parts, *, case, expected_size, before_last_part):
    """console.run() with `parts` as its input, the last of them held back
    until before_last_part(process), asked every 20 ms or so, gives True."""
    where = console.describe(edition, case, parts)

    def once():
        with console.Running(where, console.command(edition),
                             expected_size=expected_size) as running:
            for part in parts[:-1]:
                running.send(part, last=False)
                while running.pending:
                    running.step()
            while running.busy and not before_last_part(running.process):
                running.step(0.02)
            return running.to_the_end(parts[-1])

    return console.until_started(where, once)


def run_to_slow_reader(edition, stdin, *, case, sink, expected_size):
    """Runs `edition` with its standard output on `sink`, read by a
    SlowReader; gives its Result and all the bytes the reader took."""
    make_ends, stopped = SLOW_SINKS[sink]
    reading, writing = make_ends()
    reader = SlowReader(reading, expected_size + console.OVERRUN)
    try:
        run = run_stopped_and_continued if stopped else console.run
        result = run(edition, stdin, case=case, expected_size=expected_size, stdout=writing)
    finally:
        os.close(writing)
        reader.thread.join(console.RUN_SECONDS)
    if reader.thread.is_alive():
        raise console.RunStopped(f"{console.describe(edition, case, stdin)}: output still open",
                                 hung=True)
    return result, bytes(reader.data)


@unittest.skipUnless(console.PLATFORM == "posix", "O_NONBLOCK and stop signals are POSIX")
class SlowOutputTest(unittest.TestCase):
    """Output that the reader takes slowly, on a pipe or terminal left
    non-blocking or with the writer stopped and continued as it writes, loses
    no byte and repeats none."""

    def test_slow_readers_get_every_byte(self):
        runs = [(sink, run) for sink, (_, stopped) in SLOW_SINKS.items()
                for run in ([STOPPED_RUN] if stopped else WAITED_RUNS)]
        rows = [(edition, sink, name, stdin,
                 console.expected_output(edition, [*before, *numbers, END]))
                for edition in EDITIONS for sink, (name, stdin, before, numbers) in runs]
        results = console.run_table(
            [dict(edition=edition, stdin=stdin, case=f"{name} into {sink}", sink=sink,
                  expected_size=len(expected))
             for edition, sink, name, stdin, expected in rows], start=run_to_slow_reader)
        for (edition, sink, name, stdin, expected), result in zip(rows, results):
            with self.subTest(edition=edition.name, stdout=sink, case=name):
                result, output = console.outcome(result)
                if output != expected:
                    self.fail(console.first_difference(output, expected))
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)


class InputFaultTest(unittest.TestCase):
    """Input that cannot be read is the same as no input: the menu prompt and
    nothing more, not even the pause; and a regular file is read as a pipe is."""

    def test_unreadable_input_and_a_regular_file(self):
        with tempfile.NamedTemporaryFile() as file:
            file.write(b"7\n-4\n2\n")
            file.flush()
            sources = [
                ("closed", "<&-", [MENU]),
                ("a directory", "</", [MENU]),
                ("/dev/null", "</dev/null", [MENU]),
                ("write only", "0>/dev/null", [MENU]),
                ("a regular file", f"<'{file.name}'", [MENU, LOWER, HIGHER, -4, -2, 0, 2, END]),
            ]
            rows = [(edition, source, redirection, console.expected_output(edition, pieces))
                    for edition in EDITIONS for source, redirection, pieces in sources]
            results = console.run_table(
                [dict(edition=edition, case=f"standard input {source}",
                      expected_size=len(expected), argv=through_shell(edition, redirection))
                 for edition, source, redirection, expected in rows])
        for (edition, source, _, expected), result in zip(rows, results):
            with self.subTest(edition=edition.name, stdin=source):
                result = console.outcome(result)
                self.assertEqual(result.stdout, expected)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)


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
# libc++, whose extraction holds every digit of a number until its last, is
# held to it only where the filler is blanks.
KEEPS_EVERY_DIGIT = os.environ.get("CXX_LIBRARY") == "libc++"
MEMORY_SLACK_KIB = 2048


def status_fields(pid):
    with open(f"/proc/{pid}/status") as status:
        return dict(line.split(":", 1) for line in status)


def waiting_for_input(process):
    """True once the child has taken everything from its pipe and sleeps, or
    has ended (the write of the rest then fails and the output says how)."""
    for _ in range(2):
        state = status_fields(process.pid)["State"].split()[0]
        if state in ("Z", "X"):
            return True
        if pending_bytes(process.stdin.fileno()) or state != "S":
            return False
        time.sleep(0.02)
    return True


def run_large(edition, case, head, filler, last, pieces):
    """Runs `edition` on head + filler + last + newline, and reads its peak
    resident size (KiB) while it waits for that newline. Gives the Result and
    the peak, None if it ended before.

    The peak comes from /proc rather than from wait4: a child's ru_maxrss
    starts at its parent's size when it was started, and this interpreter is
    several times the size of either program."""
    chunk, times = filler
    peak = []

    def read_peak(process):
        if not waiting_for_input(process):
            return False
        try:
            peak.append(int(status_fields(process.pid)["VmHWM"].split()[0]))
        except (FileNotFoundError, KeyError):
            pass  # It has ended: the status and output say how.
        return True

    result = run_in_parts(
        edition, [head, *[chunk] * times, last, b"\n"], case=case,
        expected_size=len(console.expected_output(edition, pieces)), before_last_part=read_peak)
    return result, peak[-1] if peak else None


class LargeInputTest(unittest.TestCase):
    def test_large_inputs_in_flat_memory(self):
        rows = [(edition, case) for edition in EDITIONS for case in LARGE_INPUTS]
        sizes = {"small": lambda filler: (filler[0][:8], 1), "large": lambda filler: filler}
        runs = [dict(edition=edition, case=f"{name} ({size} input)", head=head,
                     filler=shrink(filler), last=last, pieces=pieces)
                for edition, (name, head, filler, last, pieces) in rows
                for size, shrink in sizes.items()]
        # Each result is paired with the peak memory it was run for.
        results = iter(console.run_table(runs, workers=4, start=run_large))
        for edition, (name, _, filler, _, pieces) in rows:
            expected = console.expected_output(edition, pieces)
            peaks = {}
            for size in sizes:
                with self.subTest(edition=edition.name, case=name, input=size):
                    result, peaks[size] = console.outcome(next(results))
                    self.assertEqual(result.stdout, expected)
                    self.assertEqual(result.stderr, b"")
                    self.assertEqual(result.status, 0)
            if len(peaks) < len(sizes):
                continue  # A run was stopped, and its failure says why.
            if KEEPS_EVERY_DIGIT and filler[0].startswith(b"0"):
                continue  # libc++'s extraction holds each digit until the last
            with self.subTest(edition=edition.name, case=name, check="peak memory"):
                self.assertIsNotNone(peaks.get("small"))
                self.assertIsNotNone(peaks.get("large"))
                self.assertLess(
                    peaks["large"] - peaks["small"], MEMORY_SLACK_KIB,
                    f"peak {peaks['large']} KiB with the large input, {peaks['small']} KiB without")


if __name__ == "__main__":
    unittest.main()
