"""The two built programs and a way to run them; the editions' texts come
from the harness (editions.py), and are named here too for the tests.

CONSOLE_EMULATOR, when set, is the command line (split at spaces) that starts
POSIX programs built for another processor."""

import concurrent.futures
import dataclasses
import os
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
    """run_once(), started again under Wine when Wine did not start it, or,
    for a run that `pauses`, the pause's interpreter (see wine_starts); not a
    run whose output goes to a file or to take_output, which keeps none to
    tell by."""
    if keywords.get("stdout") is not None or keywords.get("take_output") is not None:
        return run_once(edition, stdin, case=case, **keywords)

    def seen(result):
        pause_missing = pauses and result.status == 0 and not result.stdout.endswith(PAUSE_TEXT)
        return wine_starts.Seen(bool(result.stdout), result.status, result.stderr, pause_missing)

    return wine_starts.start(describe(edition, case, stdin),
                             lambda: run_once(edition, stdin, case=case, **keywords), seen)


def run_once(edition, stdin=b"", *, case, expected_size, timeout=RUN_SECONDS, overrun=OVERRUN,
             silence=None, args=(), env=None, argv=None, stdout=None, take_output=None,
             before_last_part=None, started=None):
    """Runs an edition to its end with `stdin` as all of its input and returns
    its Result, or raises RunStopped once it has written more than
    `expected_size` + `overrun` bytes (twice that under Wine, where each line
    ends in CR LF), run for `timeout` seconds, or, when `silence` is given, written nothing for
    that many seconds.

    `argv` replaces the edition's command line, to start it through a shell,
    say. `stdout` sends standard output to an open file instead of a pipe.
    `take_output` is handed each chunk read instead of keeping the output, for
    runs too large to hold; once it returns True the read end is closed, as a
    reader that goes away closes it. `stdin` may be a list of parts, and then
    before_last_part(process), when given, is asked until it returns True
    whether the last part may go. started(process), when given, is called
    once the run has started, to send it signals, say."""
    where = describe(edition, case, stdin)
    parts = list(stdin) if isinstance(stdin, (list, tuple)) else [stdin]
    process = subprocess.Popen(
        argv or command(edition, args), stdin=subprocess.PIPE,
        stdout=stdout or subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    output, errors = bytearray(), bytearray()
    streams = {process.stderr.fileno(): (errors, STDERR_LIMIT, "standard error")}
    if stdout is None:
        output_limit = (expected_size + overrun) * (2 if PLATFORM == "wine" else 1)
        streams[process.stdout.fileno()] = (output, output_limit, "standard output")
    written = dict.fromkeys(streams, 0)
    pending = memoryview(parts.pop(0))
    os.set_blocking(process.stdin.fileno(), False)
    deadline = time.monotonic() + timeout

    def stop_for_time():
        raise RunStopped(f"{where}: still running after {timeout} s", hung=True)

    try:
        if started is not None:
            started(process)
        open_streams = set(streams)
        last_output = time.monotonic()
        while open_streams or pending or parts:
            now = time.monotonic()
            if silence is not None and now - last_output > silence:
                raise RunStopped(f"{where}: wrote nothing for {silence} s", hung=True)
            left = deadline - now
            if left <= 0:
                stop_for_time()
            if silence is not None:
                left = min(left, last_output + silence - now + 0.01)
            if not pending and parts and (
                    len(parts) > 1 or before_last_part is None or before_last_part(process)):
                pending = memoryview(parts.pop(0))
            if not pending and not parts and not process.stdin.closed:
                process.stdin.close()
            writable = [process.stdin.fileno()] if pending else []
            wait = min(left, 0.02) if parts and not pending else left
            readable, writable, _ = select.select(list(open_streams), writable, [], wait)
            if writable:
                try:
                    pending = pending[os.write(writable[0], pending[:65536]):]
                except BrokenPipeError:
                    # Ended, or stopped reading, before all of its input.
                    pending, parts = pending[:0], []
            for fd in readable:
                # As much as waits, so that a large read buffer is not
                # allocated for a small chunk.
                chunk = os.read(fd, min(1 << 20, max(pending_bytes(fd), 1)))
                if not chunk:
                    open_streams.discard(fd)
                    continue
                last_output = time.monotonic()
                kept, limit, name = streams[fd]
                written[fd] += len(chunk)
                if written[fd] > limit:
                    raise RunStopped(f"{where}: wrote more than {limit} bytes to {name}")
                if take_output is None or kept is errors:
                    kept += chunk
                elif take_output(chunk):
                    open_streams.discard(fd)
                    process.stdout.close()
        if not ended_by(process.pid, deadline):
            stop_for_time()
        # Ended but not yet reaped, so its accounting is still there to read.
        write_calls = written_calls(process.pid)
        _, wait_status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(wait_status)
    finally:
        if process.returncode is None:
            process.kill()
            process.wait()
        for stream in (process.stdin, process.stdout, process.stderr):
            if stream is not None:
                try:
                    stream.close()
                except BrokenPipeError:
                    pass
    return Result(to_console_text(bytes(output)), bytes(errors), process.returncode,
                  usage.ru_utime + usage.ru_stime, write_calls)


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
