"""The one way the tests and the benchmarks run a program: started on pipes,
a file or a pseudo-terminal, fed, read within bounds of size, time and
silence, and closed (Running)."""

import array
import dataclasses
import errno
import fcntl
import os
import resource
import select
import subprocess
import termios
import time

import wine_starts
from editions import PLATFORM

# The programs need milliseconds for a run of modest size, and about a second
# to start under Wine: a run still going after this has hung.
RUN_SECONDS = 60 if PLATFORM == "wine" else 20

# How far a run may write past its expected size before it is stopped: enough
# to show where it went wrong.
OVERRUN = 65536

# Room on standard error for a report (a sanitizer's, say) before the run is
# stopped; the programs write nothing there.
STDERR_LIMIT = 1 << 20

# Positions in termios.tcgetattr()'s list.
LFLAG, CC = 3, 6


def pending_bytes(fd):
    """How many bytes wait unread on a pipe or terminal."""
    count = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, count)
    return count[0]


def read_until(fd, data, finished, timeout):
    """Appends what `fd` gives to `data` until finished(data) holds, the stream
    ends or `timeout` seconds pass, and returns the bytes: for a descriptor
    that is not a run's own stream, such as a pipe the caller made."""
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


def to_console_text(raw):
    """Standard output as the tests compare it: on Windows every LF must follow
    a CR, and CR LF is then folded to LF."""
    if PLATFORM != "wine":
        return raw
    bare = raw.replace(b"\r\n", b"").count(b"\n")
    if bare:
        raise AssertionError(f"{bare} LF without CR in Windows output: {raw[:200]!r}")
    return raw.replace(b"\r\n", b"\n")


@dataclasses.dataclass
class Result:
    stdout: bytes
    stderr: bytes
    status: int
    # None where the process was reaped before its run was finished.
    cpu_seconds: float | None
    # How many write calls it made, failed ones too; None where not known.
    write_calls: int | None


class RunStopped(AssertionError):
    """A run that went past one of its bounds, named by its case and input."""

    def __init__(self, message, hung=False):
        super().__init__(message)
        self.hung = hung


def written_calls(pid):
    """How many write calls a process has made, from Linux's accounting, which
    counts those that failed as well; None where that cannot be read."""
    try:
        with open(f"/proc/{pid}/io") as accounting:
            fields = dict(line.split(":", 1) for line in accounting)
        return int(fields["syscw"])
    except (OSError, KeyError, ValueError):
        return None


def ended_by(pid, deadline):
    """True once the process `pid` has ended, by the monotonic `deadline`
    (None: however long it takes), left unreaped: through a pidfd on Linux,
    else by asking now and then."""
    def left():
        return None if deadline is None else max(0, deadline - time.monotonic())

    if hasattr(os, "pidfd_open"):
        ended = os.pidfd_open(pid)
        try:
            return bool(select.select([ended], [], [], left())[0])
        finally:
            os.close(ended)
    while not os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT):
        if left() == 0:
            return False
        time.sleep(0.005)
    return True


def take_the_terminal():
    """Run in the child before it starts the program: a session of its own,
    whose controlling tty is its standard input."""
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    # SIGQUIT's default action would leave a core file behind.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class Running:
    """A started program and the bounds it is held to.

    Its standard input is a pipe that send() feeds, or, given `terminal` (the
    master and slave ends of a pseudo-terminal, which it then owns), the slave
    end, as its controlling tty, that type() feeds. What it writes is read
    from its standard output's pipe, or from the master end, and kept in
    `output`, or handed chunk by chunk to take_output(chunk), which gives
    True once the reader goes away. `stdout` and `stderr`, when given, are
    passed on as they are (an open file, a descriptor, subprocess.PIPE for
    the caller to read) and are not read here.

    Its bounds, past which it raises RunStopped, named by `where`: no more
    than `expected_size` + `overrun` bytes of output (twice that under Wine,
    where each line ends in CR LF), STDERR_LIMIT on standard error, `timeout`
    seconds in all (None: no bound) and, with `silence`, that long with no
    output. Leaving its with-block, or close(), ends the program if it still
    runs and closes every descriptor it holds."""

    def __init__(self, where, argv, *, expected_size=None, timeout=RUN_SECONDS,
                 overrun=OVERRUN, silence=None, take_output=None, terminal=None, stdout=None,
                 stderr=None, **popen_args):
        self.where, self.timeout, self.silence = where, timeout, silence
        self.take_output = take_output
        self.master, self.slave = terminal or (None, None)
        if terminal:
            popen_args.update(stdin=self.slave, preexec_fn=take_the_terminal,
                              stdout=self.slave if stdout is None else stdout)
        else:
            popen_args.update(stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE if stdout is None else stdout)
        try:
            self.process = subprocess.Popen(
                argv, stderr=subprocess.PIPE if stderr is None else stderr, **popen_args)
        except BaseException:
            self.close_terminal()
            raise
        self.deadline = None if timeout is None else time.monotonic() + timeout
        self.last_output = time.monotonic()
        self.output, self.errors = bytearray(), bytearray()
        self.output_fd = self.master if terminal else (
            self.process.stdout.fileno() if stdout is None else None)
        # Each stream read here: the most it may bring (None: no bound), and its name.
        self.limits = {}
        if stderr is None:
            self.limits[self.process.stderr.fileno()] = (STDERR_LIMIT, "standard error")
        if self.output_fd is not None:
            most = None if expected_size is None else (
                (expected_size + overrun) * (2 if PLATFORM == "wine" else 1))
            self.limits[self.output_fd] = (most, "standard output")
        self.written = dict.fromkeys(self.limits, 0)
        self.open_streams = set(self.limits)
        # The input still to go, and whether standard input closes after it.
        self.pending, self.input_ends = memoryview(b""), False
        if self.process.stdin is not None:
            os.set_blocking(self.process.stdin.fileno(), False)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            if stream is not None:
                try:
                    stream.close()
                except BrokenPipeError:
                    pass
        self.close_terminal()

    def close_terminal(self):
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)
        self.master = self.slave = None

    def send(self, data, last=True):
        """Queues `data` for standard input in place of whatever queued input
        has not gone yet; standard input is closed as soon as it has all
        gone, if it is the `last`. It goes as the run is read."""
        if not self.process.stdin.closed:
            self.pending = memoryview(data)
        self.input_ends = last

    def close_input(self):
        """Closes standard input once the input sent before has gone."""
        self.input_ends = True

    def type(self, keys):
        """Types `keys` at its terminal."""
        os.write(self.master, keys)

    @property
    def busy(self):
        """True while input has still to go or a stream it reads is open."""
        return bool(self.open_streams or self.pending)

    def stop_for_time(self):
        raise RunStopped(f"{self.where}: still running after {self.timeout} s", hung=True)

    def step(self, wait=None):
        """Waits for its streams up to `wait` seconds (None: up to its bounds),
        writes what standard input takes of the queued input, and reads what
        waits on the streams it reads; gives back what came on standard
        output (b"" when nothing did)."""
        waits = [] if wait is None else [wait]
        if self.deadline is not None:
            left = self.deadline - time.monotonic()
            if left <= 0:
                self.stop_for_time()
            waits.append(left)
        if self.silence is not None and self.output_fd in self.open_streams:
            quiet = time.monotonic() - self.last_output
            if quiet > self.silence:
                raise RunStopped(f"{self.where}: wrote nothing for {self.silence} s", hung=True)
            waits.append(self.silence - quiet + 0.01)
        stdin = self.process.stdin
        if stdin is not None and not self.pending and self.input_ends and not stdin.closed:
            stdin.close()
        writable = [stdin.fileno()] if self.pending else []
        if not (self.open_streams or writable or waits):
            return b""  # nothing to wait for, and no bound to end the wait
        readable, writable, _ = select.select(list(self.open_streams), writable, [],
                                              min(waits, default=None))
        if writable:
            try:
                self.pending = self.pending[os.write(writable[0], self.pending[:65536]):]
            except BrokenPipeError:
                # Ended, or stopped reading, before all of its input.
                self.pending = self.pending[:0]
            # Closed in the step that sent the last byte: a caller that stops
            # stepping once the output shows must not leave the program
            # waiting for an end of input that never comes.
            if not self.pending and self.input_ends:
                stdin.close()
        output = b""
        for fd in readable:
            chunk = self.read_chunk(fd)
            if not chunk:
                self.open_streams.discard(fd)
                continue
            limit, name = self.limits[fd]
            self.written[fd] += len(chunk)
            if limit is not None and self.written[fd] > limit:
                raise RunStopped(f"{self.where}: wrote more than {limit} bytes to {name}")
            if fd != self.output_fd:
                self.errors += chunk
                continue
            output = chunk
            self.last_output = time.monotonic()
            if self.take_output is None:
                self.output += chunk
            elif self.take_output(chunk):
                self.close_output()
        return output

    @staticmethod
    def read_chunk(fd):
        """As much as waits, so that a large read buffer is not allocated for
        a small chunk; b"" at the end, as a terminal's master end reads (EIO)
        once no process holds the terminal."""
        try:
            return os.read(fd, min(1 << 20, max(pending_bytes(fd), 1)))
        except OSError as error:
            if error.errno != errno.EIO:
                raise
            return b""

    def wait_for(self, finished, timeout, poll=None):
        """Reads on until finished() holds, for up to `timeout` seconds, and
        tells whether it does. Without `poll` it stops as soon as nothing
        more can come; with it, finished() is asked at least every `poll`
        seconds, for a change that no stream shows (the process ending)."""
        deadline = time.monotonic() + timeout
        while not finished():
            left = deadline - time.monotonic()
            if left <= 0 or (poll is None and not self.busy):
                return finished()
            self.step(left if poll is None else min(left, poll))
        return True

    def read_until(self, text, timeout):
        """Reads until its output ends with `text`, for up to `timeout`
        seconds; gives all of its output."""
        self.wait_for(lambda: self.output.endswith(text), timeout)
        return bytes(self.output)

    def settle(self, quiet):
        """Reads until nothing has come for `quiet` seconds."""
        while self.open_streams:
            before = sum(self.written.values())
            self.step(quiet)
            if sum(self.written.values()) == before:
                return

    def ends_within(self, seconds):
        """Reads on until the process ends, for up to `seconds`; True once it
        has ended (and been reaped)."""
        return self.wait_for(lambda: self.process.poll() is not None, seconds, poll=0.01)

    def error_output(self):
        """What it has written to standard error, where that is read here."""
        return bytes(self.errors)

    def first_sight(self, within, shown=None):
        """What the run showed (a wine_starts.Seen) by the time shown() holds
        (by default: it has written some output) or it ends, waited for up to
        `within` seconds. A run that ended first is read until it settles,
        since what it wrote last may still be on its way."""
        shown = shown or (lambda: bool(self.output))
        self.wait_for(lambda: shown() or self.process.poll() is not None, within, poll=0.1)
        if shown() or self.process.returncode is None:
            return wine_starts.Seen(bool(shown()), self.process.returncode, b"")
        self.settle(0.3)
        return wine_starts.Seen(bool(shown()), self.process.returncode, self.error_output())

    def close_output(self):
        """Closes the read end of standard output, as a reader that goes away
        closes it."""
        self.open_streams.discard(self.output_fd)
        self.process.stdout.close()

    def finish(self):
        """Reads until its streams close and gives its Result, once it ends
        within its time bound."""
        while self.busy:
            self.step()
        cpu_seconds = write_calls = None
        if self.process.returncode is None:
            if not ended_by(self.process.pid, self.deadline):
                self.stop_for_time()
            # Ended but not yet reaped, so its accounting is still there to read.
            write_calls = written_calls(self.process.pid)
            _, wait_status, usage = os.wait4(self.process.pid, 0)
            self.process.returncode = os.waitstatus_to_exitcode(wait_status)
            cpu_seconds = usage.ru_utime + usage.ru_stime
        return Result(to_console_text(bytes(self.output)), bytes(self.errors),
                      self.process.returncode, cpu_seconds, write_calls)

    def to_the_end(self, stdin=b""):
        """Sends `stdin` as the rest of its input and gives its Result."""
        self.send(stdin)
        return self.finish()
