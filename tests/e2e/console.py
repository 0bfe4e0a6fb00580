"""The two built programs, their editions' texts, and a way to run them.

The texts are written out here on their own, not taken from the sources, so a
changed byte in either place shows. CTest names the binaries in TALLIK and
CUENTIK, and CONSOLE_PLATFORM says how to start them: "posix" natively, or
"wine" for the Windows build.
"""

import array
import concurrent.futures
import dataclasses
import fcntl
import os
import resource
import select
import subprocess
import sys
import termios
import time

PLATFORM = os.environ.get("CONSOLE_PLATFORM", "posix")

INT_MAX = 2**31 - 1
INT_MIN = -(2**31)

# What the command interpreter's pause writes while it waits, and in all: the
# POSIX stand-in ends the line after the key; Wine's cmd does not.
PAUSE_PROMPT, PAUSE_TEXT = {
    "posix": (b"Press any key to continue . . . ", b"Press any key to continue . . . \n"),
    "wine": (b"Press any key to continue... ", b"Press any key to continue... "),
}[PLATFORM]


@dataclasses.dataclass(frozen=True)
class Edition:
    name: str
    binary: str
    menu_prompt: bytes
    number_prompt: bytes
    lower_prompt: bytes
    higher_prompt: bytes
    not_even_message: bytes
    order_message: bytes
    pauses: bool


EDITIONS = (
    Edition(
        name="tallik",
        binary=os.environ.get("TALLIK", "tallik"),
        menu_prompt=b"Enter a number from 1 to 7 to run a specific program: ",
        number_prompt=b"Enter a Number: ",
        lower_prompt=b"Enter a lower even number: ",
        higher_prompt=b"Enter a higher even number: ",
        not_even_message=b"Number is not even\n",
        order_message=b"Lower even number is higher than the higher even number.\n",
        pauses=True,
    ),
    Edition(
        name="cuentik",
        binary=os.environ.get("CUENTIK", "cuentik"),
        menu_prompt=b"Introduzca un numero del 1 al 7 para correr un programa: ",
        number_prompt=b"Introduzca un numero: ",
        lower_prompt=b"Introduzca un numero par inferior: ",
        higher_prompt=b"Introduzca un numero par superior: ",
        not_even_message=b"Numero no es par\n",
        order_message=b"Numero inferior es menor que el numero superior\n",
        pauses=False,
    ),
)

# Symbolic pieces of an expected output: an edition's text by its name, a
# number line by its int, or END for the end step of a program.
MENU, NUMBER, LOWER, HIGHER = "menu_prompt", "number_prompt", "lower_prompt", "higher_prompt"
NOT_EVEN, ORDER = "not_even_message", "order_message"
END = object()


def expected_output(edition, pieces):
    """The bytes an edition must write for a list of pieces."""
    out = bytearray()
    for piece in pieces:
        if piece is END:
            out += PAUSE_TEXT if edition.pauses else b""
        elif isinstance(piece, int):
            out += b"%d\n" % piece
        else:
            out += getattr(edition, piece)
    return bytes(out)


def evens(low, high):
    """The even run from an even `low` up to `high`, as the numbers it holds."""
    return list(range(low, high + 1, 2))


def pending_bytes(fd):
    """How many bytes wait unread on a pipe or terminal."""
    count = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, count)
    return count[0]


def read_until(fd, data, finished, timeout):
    """Appends what `fd` gives to `data` until finished(data) holds, the stream
    ends or `timeout` seconds pass, and returns the bytes."""
    deadline = time.monotonic() + timeout
    while not finished(data):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 65536)
        if not chunk:
            break
        data += chunk
    return data


# Positions in termios.tcgetattr()'s list.
LFLAG, CC = 3, 6


def start_at_terminal(command_line, terminal, **popen_args):
    """Starts `command_line` with the pseudo-terminal whose other end is
    `terminal` as its controlling tty, standard input and standard output."""
    def take_the_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        # SIGQUIT's default action would leave a core file behind.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    return subprocess.Popen(command_line, stdin=terminal, stdout=terminal,
                            preexec_fn=take_the_terminal, **popen_args)


def command(edition, args=()):
    """The command line that starts an edition on this platform."""
    if PLATFORM == "wine":
        return ["wine", edition.binary, *args]
    return [edition.binary, *args]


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


# How many starts a Windows run gets in all when Wine fails to start it (CTest
# sets it for the Windows leg). On a busy machine Wine has been seen, rarely,
# to end a start with status 1 and nothing written, on standard output or
# error. No run of ours does that: each writes its menu before anything else
# and ends with status 0. A run that wrote nothing and ended with status 0 is
# the program's own doing, and is never started again.
WINE_STARTS = int(os.environ.get("WINE_STARTS", "1")) if PLATFORM == "wine" else 1


def started_again_while_silent(where, start, silent_end, discard):
    """Gives back a run that start() makes. While silent_end(run) finds that
    the run ended with nothing written, and gives its (status, standard
    error) with a status other than 0, the run is reported on standard error,
    handed to discard() and started again, up to WINE_STARTS starts in all;
    the last start is given back unchecked, for the caller's own checks."""
    for _ in range(WINE_STARTS - 1):
        run = start()
        try:
            ended = silent_end(run)
        except BaseException:
            discard(run)
            raise
        if ended is None or ended[0] == 0:
            return run
        status, stderr = ended
        # One write, so that the runs going on side by side keep to their lines.
        sys.stderr.write(f"{where}: nothing on standard output, status {status}, "
                         f"standard error {stderr[-400:]!r}; started again\n")
        discard(run)
    return start()


def run(edition, stdin=b"", *, case, **keywords):
    """run_once(), started again while it ends with nothing at all written to
    standard output (see started_again_while_silent); not a run whose output
    goes to a file or to take_output, which keeps none."""
    if keywords.get("stdout") is not None or keywords.get("take_output") is not None:
        return run_once(edition, stdin, case=case, **keywords)
    return started_again_while_silent(
        describe(edition, case, stdin),
        lambda: run_once(edition, stdin, case=case, **keywords),
        lambda result: None if result.stdout else (result.status, result.stderr),
        lambda result: None)


def run_once(edition, stdin=b"", *, case, expected_size, timeout=RUN_SECONDS, overrun=OVERRUN,
             silence=None, args=(), env=None, argv=None, stdout=None, take_output=None,
             before_last_part=None):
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
    whether the last part may go."""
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
        ended = os.pidfd_open(process.pid)
        try:
            if not select.select([ended], [], [], max(0, deadline - time.monotonic()))[0]:
                stop_for_time()
        finally:
            os.close(ended)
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
