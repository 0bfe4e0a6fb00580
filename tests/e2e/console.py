"""The two built programs and a way to run them; the editions' texts come
from the harness (editions.py), and are named here too for the tests.

CONSOLE_EMULATOR, when set, is the command line (split at spaces) that starts
POSIX programs built for another processor."""

import concurrent.futures
import dataclasses
import os
import re
import select
import subprocess
import time

import wine_starts
from editions import (EDITIONS, END, HIGHER, INT_MAX, INT_MIN, LOWER, MENU,  # noqa: F401
                      NOT_EVEN, NUMBER, ORDER, PAUSE_PROMPT, PAUSE_TEXT, PLATFORM, Edition, evens,
                      expected_output)
from terminal import CC, LFLAG, pending_bytes, read_until, start_at_terminal  # noqa: F401

EMULATOR = os.environ.get("CONSOLE_EMULATOR", "").split()


def command(edition, args=()):
    """The command line that starts an edition on this platform."""
    if PLATFORM == "wine":
        return ["wine", edition.binary, *args]
    return [*EMULATOR, edition.binary, *args]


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


def to_console_text(raw):
    """Standard output as the tests compare it: on Windows every LF must follow
    a CR, and CR LF is then folded to LF."""
    if PLATFORM != "wine":
        return raw
    bare = raw.replace(b"\r\n", b"").count(b"\n")
    if bare:
        raise AssertionError(f"{bare} LF without CR in Windows output: {raw[:200]!r}")
    return raw.replace(b"\r\n", b"\n")


# The programs need milliseconds for a run of modest size, and about a second
# to start under Wine: a run still going after this has hung.
RUN_SECONDS = 60 if PLATFORM == "wine" else 20

# How far a run may write past its expected size before it is stopped: enough
# to show where it went wrong.
OVERRUN = 65536

# Room on standard error for a report (a sanitizer's, say) before the run is
# stopped; the programs write nothing there.
STDERR_LIMIT = 1 << 20

# Once this many runs of one table have hung, the rest are not started. Each is
# still named, and the table ends long before CTest's own time-out.
HANGS_BEFORE_GIVING_UP = 4


@dataclasses.dataclass
class Result:
    stdout: bytes
    stderr: bytes
    status: int
    cpu_seconds: float
    # How many write calls it made, failed ones too; None where not known.
    write_calls: int | None


def written_calls(pid):
    """How many write calls a process has made, from Linux's accounting, which
    counts those that failed as well; None where that cannot be read."""
    try:
        with open(f"/proc/{pid}/io") as accounting:
            fields = dict(line.split(":", 1) for line in accounting)
        return int(fields["syscw"])
    except (OSError, KeyError, ValueError):
        return None


class RunStopped(AssertionError):
    """A run that went past one of its bounds, named by its case and input."""

    def __init__(self, message, hung=False):
        super().__init__(message)
        self.hung = hung


def describe(edition, case, stdin=b""):
    """The edition, case and input of a run, as a failure names them."""
    if isinstance(stdin, (list, tuple)):
        shown = f"{sum(map(len, stdin))} bytes from {stdin[0][:40]!r}"
    else:
        shown = repr(stdin if len(stdin) <= 80 else stdin[:80] + b"...")
    return f"{edition.name}, {case}, stdin {shown}"


def run(edition, stdin=b"", *, case, pauses=False, **keywords):
    """run_once(), started again under Wine when Wine did not start it (see
    until_started); not a run whose output goes to a file, which keeps none
    to tell by."""
    if keywords.get("stdout") is not None:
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


def run_once(edition, stdin=b"", *, case, expected_size, args=(), env=None, argv=None,
             stdout=None):
    """Runs an edition to its end with `stdin` as all of its input and gives
    its Result, or raises RunStopped once it goes past a bound of Running.
    `argv` replaces the edition's command line, to start it through a shell,
    say; `stdout` sends standard output to an open file instead of a pipe."""
    with Running(describe(edition, case, stdin), argv or command(edition, args),
                 expected_size=expected_size, env=env, stdout=stdout) as running:
        return running.to_the_end(stdin)


class Running:
    """A started run and the bounds it is held to: no more than
    `expected_size` + `overrun` bytes on standard output (twice that under
    Wine, where each line ends in CR LF), STDERR_LIMIT on standard error, and
    `timeout` seconds in all; past one it raises RunStopped, named by `where`.
    Leaving its with-block ends the run if it still goes and closes its
    pipes."""

    def __init__(self, where, argv, *, expected_size, timeout=RUN_SECONDS, overrun=OVERRUN,
                 env=None, stdout=None):
        self.where, self.timeout = where, timeout
        self.process = subprocess.Popen(argv, stdin=subprocess.PIPE,
                                        stdout=stdout or subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env)
        self.deadline = time.monotonic() + timeout
        self.errors = bytearray()
        self.limits = {self.process.stderr.fileno(): (STDERR_LIMIT, "standard error")}
        if stdout is None:
            output_limit = (expected_size + overrun) * (2 if PLATFORM == "wine" else 1)
            self.limits[self.process.stdout.fileno()] = (output_limit, "standard output")
        self.written = dict.fromkeys(self.limits, 0)
        self.open_streams = set(self.limits)
        # The input still to go, and whether standard input closes after it.
        self.pending, self.input_ends = memoryview(b""), False
        os.set_blocking(self.process.stdin.fileno(), False)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.process.returncode is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            if stream is not None:
                try:
                    stream.close()
                except BrokenPipeError:
                    pass

    def send(self, data, last=True):
        """Once the input sent before has gone: sends `data` to standard
        input, which is then closed if it is the `last`."""
        if not self.process.stdin.closed:
            self.pending = memoryview(data)
        self.input_ends = last

    @property
    def busy(self):
        """True while input has still to go or an output pipe is open."""
        return bool(self.open_streams or self.pending)

    def stop_for_time(self):
        raise RunStopped(f"{self.where}: still running after {self.timeout} s", hung=True)

    def step(self, wait=None):
        """Waits for its pipes up to `wait` seconds (None: up to the time
        bound), writes what they take of the queued input, keeps what waits
        on standard error, and gives back what waits on standard output (b""
        when nothing does)."""
        left = self.deadline - time.monotonic()
        if left <= 0:
            self.stop_for_time()
        if not self.pending and self.input_ends and not self.process.stdin.closed:
            self.process.stdin.close()
        writable = [self.process.stdin.fileno()] if self.pending else []
        readable, writable, _ = select.select(list(self.open_streams), writable, [],
                                              left if wait is None else min(wait, left))
        if writable:
            try:
                self.pending = self.pending[os.write(writable[0], self.pending[:65536]):]
            except BrokenPipeError:
                # Ended, or stopped reading, before all of its input.
                self.pending = self.pending[:0]
                self.process.stdin.close()
        output = b""
        for fd in readable:
            # As much as waits, so that a large read buffer is not allocated
            # for a small chunk.
            chunk = os.read(fd, min(1 << 20, max(pending_bytes(fd), 1)))
            if not chunk:
                self.open_streams.discard(fd)
                continue
            limit, name = self.limits[fd]
            self.written[fd] += len(chunk)
            if self.written[fd] > limit:
                raise RunStopped(f"{self.where}: wrote more than {limit} bytes to {name}")
            if fd == self.process.stderr.fileno():
                self.errors += chunk
            else:
                output = chunk
        return output

    def close_output(self):
        """Closes the read end of standard output, as a reader that goes away
        closes it."""
        self.open_streams.discard(self.process.stdout.fileno())
        self.process.stdout.close()

    def finish(self, output=b""):
        """Once its pipes have closed: its Result, with `output` as what it
        wrote to standard output, when it ends within the time bound."""
        if not ended_by(self.process.pid, self.deadline):
            self.stop_for_time()
        # Ended but not yet reaped, so its accounting is still there to read.
        write_calls = written_calls(self.process.pid)
        _, wait_status, usage = os.wait4(self.process.pid, 0)
        self.process.returncode = os.waitstatus_to_exitcode(wait_status)
        return Result(to_console_text(bytes(output)), bytes(self.errors), self.process.returncode,
                      usage.ru_utime + usage.ru_stime, write_calls)

    def to_the_end(self, stdin=b""):
        """Sends `stdin` as the rest of its input and gives its Result, with
        all of its output kept."""
        self.send(stdin)
        output = bytearray()
        while self.busy:
            output += self.step()
        return self.finish(output)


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


def ended_by(pid, deadline):
    """True once the process `pid` has ended, by the monotonic `deadline`,
    left unreaped: through a pidfd on Linux, else by asking now and then."""
    if hasattr(os, "pidfd_open"):
        ended = os.pidfd_open(pid)
        try:
            return bool(select.select([ended], [], [], max(0, deadline - time.monotonic()))[0])
        finally:
            os.close(ended)
    while not os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT):
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.005)
    return True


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
