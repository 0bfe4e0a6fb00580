"""The built programs and the ways the tests run them, on the harness's one
runner (running.py): a plain run to its end, a table of runs, and an edition
at a terminal, also as a shell's foreground job. The editions' texts come
from the harness (editions.py), and are named here too for the tests.

CONSOLE_EMULATOR, when set, is the command line (split at spaces) that starts
POSIX programs built for another processor."""

import concurrent.futures
import fcntl
import os
import re
import signal
import subprocess
import sys
import termios
import time

import wine_starts
from editions import (EDITIONS, END, HIGHER, INT_MAX, INT_MIN, LOWER, MENU,  # noqa: F401
                      NOT_EVEN, NUMBER, ORDER, PAUSE_PROMPT, PAUSE_TEXT, PLATFORM, Edition, evens,
                      expected_output)
from running import (CC, LFLAG, OVERRUN, RUN_SECONDS, STDERR_LIMIT, Result,  # noqa: F401
                     RunStopped, Running, pending_bytes, read_until, to_console_text)

EMULATOR = os.environ.get("CONSOLE_EMULATOR", "").split()


def command(edition, args=()):
    """The command line that starts an edition on this platform."""
    if PLATFORM == "wine":
        return ["wine", edition.binary, *args]
    return [*EMULATOR, edition.binary, *args]


def realtime_signals():
    """The real-time signals of the C library that the programs are built
    with, SIGRTMIN to SIGRTMAX, as CTest gives them in SIGNAL_RANGE_RT:
    Python's signal.SIGRTMIN is that of the C library Python was built with,
    and musl keeps glibc's first one for itself. None where there are none
    (macOS)."""
    bounds = os.environ["SIGNAL_RANGE_RT"].split()
    if not bounds:
        return range(0)
    first, last = map(int, bounds)
    return range(first, last + 1)


# Why a case that needs full_at_write() is left out.
NO_PRELOAD = "statically linked: no dynamic loader reads LD_PRELOAD, which the test needs"


def takes_preload(edition):
    """True when `edition`'s program starts through a dynamic loader (its
    program headers name an interpreter), the one reader of LD_PRELOAD; a
    statically linked program, as the musl build makes, has none."""
    headers = subprocess.run(["readelf", "--program-headers", "--wide", edition.binary],
                             check=True, capture_output=True, text=True).stdout
    return re.search(r"^\s*INTERP\s", headers, re.MULTILINE) is not None


def full_at_write(write):
    """The environment in which the write-th write call to standard output
    fails with ENOSPC, as on a full disk, and every other goes through, as
    once it has room again (tests/preload/fail_write.cpp)."""
    asan = os.environ.get("ASAN_OPTIONS", "")
    return dict(os.environ, LD_PRELOAD=os.environ["FAIL_WRITE_LIBRARY"], FAIL_WRITE=str(write),
                # The sanitizers' runtime would insist on coming first.
                ASAN_OPTIONS=f"{asan}:verify_asan_link_order=0".lstrip(":"))


def failure_line(edition, reason):
    """The one line on standard error of a run whose output failed for
    `reason`, or a pattern for it under Wine, where Windows words the reason."""
    start = f"{edition.name}: standard output could not be written: "
    if PLATFORM == "wine":
        return re.compile(rb"\A" + re.escape(start.encode()) + rb"[ -~]+\r\n\Z")
    return f"{start}{reason}\n".encode()


def windows_path(path):
    """A host path as Wine's programs name it: through drive Z:, which a new
    prefix maps to the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# Once this many runs of one table have hung, the rest are not started. Each is
# still named, and the table ends long before CTest's own time-out.
HANGS_BEFORE_GIVING_UP = 4


def describe(edition, case, stdin=b""):
    """The edition, case and input of a run, as a failure names them."""
    if isinstance(stdin, (list, tuple)):
        shown = f"{sum(map(len, stdin))} bytes from {stdin[0][:40]!r}"
    else:
        shown = repr(stdin if len(stdin) <= 80 else stdin[:80] + b"...")
    return f"{edition.name}, {case}, stdin {shown}"


def run(edition, stdin=b"", *, case, pauses=False, **keywords):
    """run_once(), started again under Wine when Wine did not start it (see
    until_started); not a run whose output goes to a file or is handed on,
    which keeps none to tell by."""
    if keywords.get("stdout") is not None or keywords.get("take_output") is not None:
        return run_once(edition, stdin, case=case, **keywords)
    return until_started(describe(edition, case, stdin),
                         lambda: run_once(edition, stdin, case=case, **keywords), pauses)


def until_started(where, begin, pauses=False):
    """The Result of begin(), a run to its end, begun again under Wine while
    Wine did not start it, or, for a run that `pauses`, the pause's
    interpreter (see wine_starts); `where` names the run."""

    def seen(result):
        pause_missing = pauses and result.status == 0 and not result.stdout.endswith(PAUSE_TEXT)
        return wine_starts.Seen(bool(result.stdout), result.status, result.stderr, pause_missing)

    return wine_starts.start(where, begin, seen)


def run_once(edition, stdin=b"", *, case, expected_size, args=(), argv=None, **running):
    """Runs an edition to its end with `stdin` as all of its input and gives
    its Result, or raises RunStopped once it goes past a bound of Running.
    `argv` replaces the edition's command line, to start it through a shell,
    say; the other keywords are Running's (env; stdout, to send standard
    output to an open file instead of a pipe; take_output; the bounds)."""
    with Running(describe(edition, case, stdin), argv or command(edition, args),
                 expected_size=expected_size, **running) as running:
        return running.to_the_end(stdin)


def first_differing_byte(actual, expected):
    """The offset of the first byte where two byte strings differ, or the
    length of the shorter when one begins the other."""
    at, chunk = 0, 65536
    while at < min(len(actual), len(expected)) and actual[at:at + chunk] == expected[at:at + chunk]:
        at += chunk
    at = min(at, len(actual), len(expected))
    while at < min(len(actual), len(expected)) and actual[at] == expected[at]:
        at += 1
    return at


def around(data, at):
    """A little of `data` on each side of offset `at`."""
    return data[max(0, at - 24):at + 24]


def first_difference(actual, expected):
    """Where two byte strings first differ, with a little of each around it."""
    at = first_differing_byte(actual, expected)
    return (
        f"{len(actual)} bytes, expected {len(expected)}; first difference at offset {at}: "
        f"{around(actual, at)!r} vs {around(expected, at)!r}"
    )


def run_table(runs, workers=8, start=run):
    """Calls start(**each) for each of `runs`, a few at a time, and gives back,
    in order, each one's Result or the RunStopped that ended it (see outcome).
    Once HANGS_BEFORE_GIVING_UP runs have hung, the rest are not started and
    are given a RunStopped that says so."""
    hung = []

    def one(keywords):
        if len(hung) >= HANGS_BEFORE_GIVING_UP:
            where = describe(keywords["edition"], keywords["case"], keywords.get("stdin", b""))
            return RunStopped(f"{where}: not started, after {len(hung)} runs of its table hung")
        try:
            return start(**keywords)
        except RunStopped as stop:
            if stop.hung:
                hung.append(stop)
            return stop

    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        return list(pool.map(one, runs))


def outcome(result_or_stop):
    """The Result of one run of run_table; raises the RunStopped that ended it."""
    if isinstance(result_or_stop, RunStopped):
        raise result_or_stop
    return result_or_stop


def on_screen(data):
    """What the terminal shows for program output: the tty turns LF into CR LF."""
    return data.replace(b"\n", b"\r\n")


class Terminal(Running):
    """An edition, or `command_line`, running with a new pseudo-terminal as its
    controlling tty, its standard input and, unless `stdout` says otherwise,
    its standard output; `screen` is what the terminal has shown. Standard
    error is a pipe left for the test to read."""

    def __init__(self, edition, command_line=None, nonblocking=False, **popen_args):
        master, slave = os.openpty()
        self.settings_before = termios.tcgetattr(slave)
        # Shared with the program's standard input, as a parent with an event
        # loop leaves it.
        os.set_blocking(slave, not nonblocking)
        super().__init__(f"{edition.name} at a terminal", command_line or command(edition),
                         terminal=(master, slave), timeout=None, stderr=subprocess.PIPE,
                         **popen_args)

    @property
    def screen(self):
        return bytes(self.output)

    def read_until(self, text, timeout=10):
        return super().read_until(text, timeout)

    def rest_of_screen(self):
        """What the terminal shows after the process has ended."""
        self.settle(0.1)
        return self.screen

    def settings(self):
        return termios.tcgetattr(self.slave)

    def wait_for_single_key(self):
        """Waits for the pause's mode, which it sets once its prompt is out:
        a key typed before it counts too, but is echoed."""
        if not self.wait_for(lambda: single_key(self.settings()), REPORT_SECONDS, poll=0.01):
            raise AssertionError(f"no single-key mode at the pause within {REPORT_SECONDS} s")


def single_key(settings):
    """True when the settings are the pause's: no line editing, no echo."""
    return settings[LFLAG] & (termios.ICANON | termios.ECHO) == 0


JOB_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "foreground_job.py")

# How long a report of the job may take.
REPORT_SECONDS = 10


# Program 4's output up to its pause, on a pipe.
BEFORE_PAUSE = [MENU, 3, 2, 1]


class StuckPipe:
    """A pipe for standard output that nobody reads yet, filled so that a run
    of program 4 fills it to the last byte: the pause's prompt, and any byte
    after it, waits. The program's own request to grow it finds it grown
    already."""

    def __init__(self, edition):
        self.reading, self.writing = os.pipe()
        fcntl.fcntl(self.writing, fcntl.F_SETPIPE_SZ, 1 << 20)
        self.size = fcntl.fcntl(self.writing, fcntl.F_GETPIPE_SZ)
        self.before_pause = expected_output(edition, BEFORE_PAUSE)
        self.filler = b"x" * (self.size - len(self.before_pause))
        os.write(self.writing, self.filler)

    def wait_for_the_prompt(self):
        """Returns once the run's output up to its pause is in the pipe and
        the pause has had a moment to start its write."""
        deadline = time.monotonic() + REPORT_SECONDS
        while pending_bytes(self.reading) < self.size:
            if time.monotonic() > deadline:
                raise AssertionError(f"the pause's prompt not waiting within {REPORT_SECONDS} s")
            time.sleep(0.01)
        time.sleep(0.2)

    def drain_until(self, text):
        """Reads what waits until it ends with `text`; all of it but the filler."""
        data = read_until(self.reading, b"", lambda data: data.endswith(text),
                                  REPORT_SECONDS)
        return data.removeprefix(self.filler)

    def close(self):
        for fd in (self.reading, self.writing):
            os.close(fd)


class ForegroundJob(Terminal):
    """An edition run at a new pseudo-terminal as a shell runs a foreground
    job (see foreground_job.py), started with the signals `ignored` ignored.
    `self.process` is the job's parent; `self.pid` is the edition's."""

    def __init__(self, edition, ignored=(), **terminal_args):
        reports, report = os.pipe()
        try:
            super().__init__(edition, [sys.executable, JOB_SCRIPT, str(report),
                                       ",".join(ignored) or "-", *command(edition)],
                             pass_fds=(report,), **terminal_args)
        finally:
            os.close(report)
        self.reports = reports
        # What was read past the last report taken: two reports can come in one read.
        self.unread = b""
        self.ended = False
        started = self.next_report(REPORT_SECONDS)
        if not started.startswith("started "):
            raise AssertionError(f"the job did not start: {started!r}")
        self.pid = int(started.split()[1])

    def next_report(self, timeout):
        """The job's next report, or "" when none comes within `timeout` s."""
        self.unread = read_until(self.reports, self.unread, lambda data: b"\n" in data, timeout)
        line, newline, self.unread = self.unread.partition(b"\n")
        if not newline:
            self.unread = line
            return ""
        text = line.decode()
        self.ended = self.ended or text.startswith("ended ")
        return text

    def signal(self, number):
        # Safe from a reused pid: its parent reaps it only once it has ended.
        if not self.ended:
            os.kill(self.pid, number)

    def to_background(self):
        """Takes the terminal from the stopped job, as a shell's bg does."""
        os.kill(self.process.pid, signal.SIGUSR1)
        return self.next_report(REPORT_SECONDS)

    def to_foreground(self):
        """Gives the terminal back to the job, as a shell's fg does before it
        continues it."""
        os.kill(self.process.pid, signal.SIGUSR2)
        return self.next_report(REPORT_SECONDS)

    def next_change(self):
        """The job's next report other than "continued"."""
        while (report := self.next_report(REPORT_SECONDS)) == "continued":
            pass
        return report

    def close(self):
        self.signal(signal.SIGKILL)
        super().close()
        os.close(self.reports)
