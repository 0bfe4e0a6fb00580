#!/usr/bin/env python3
"""Starts Windows programs under Wine again when Wine failed to start them.

On a busy machine Wine has been seen, rarely, to end a start with a status
other than 0 and nothing written, on standard output or error, before the
program ran at all. No program started this way does that: each writes
something first (the menu prompt, a test's report) and ends with status 0
when it runs to its end, and one whose output fails says so on standard
error. So a start that wrote nothing to standard output or error and ended
with a status other than 0 was not a start: it is reported on standard error
and made again, up to WINE_STARTS starts in all (1 when unset). A run
that wrote nothing and ended with status 0 is the program's own doing, and is
never started again. The last start is handed back as it came, for the
caller's own checks, so a program that really fails still fails.

The pause runs cmd.exe, which Wine starts as it starts any program; once, on
a busy machine, a run of tallik.exe ended with status 0 and all of its output
but cmd's pause text. A caller that knows a run must end with that text may
count such a run as not started either (Seen.pause_missing), with its own
report.

This is the one place that rule lives. The test runners use start(), each
seeing a run's first output its own way (a pipe, a console's screen). As a
command, `wine_starts.py COMMAND [ARGUMENT...]` runs COMMAND (wine and a
program) under the same rule for CTest's emulator and the Wine server's first
start, with standard input passed on and its output passed through as it
comes.
"""

import dataclasses
import os
import select
import subprocess
import sys

STARTS = int(os.environ.get("WINE_STARTS", "1"))


@dataclasses.dataclass
class Seen:
    """What a start showed by the time it wrote its first output or ended."""

    wrote: bool
    # None while it still runs.
    status: int | None
    stderr: bytes
    # Ended with status 0 but without the pause's text that it owed.
    pause_missing: bool = False


def not_started(seen):
    """Why a start that showed `seen` was not a start, or None when it was:
    it ended, with a status other than 0, having written nothing to standard
    output or error, or it was not given the pause it owed."""
    if not seen.wrote and not seen.stderr and seen.status not in (None, 0):
        return f"nothing on standard output or error, status {seen.status}"
    if seen.pause_missing:
        return "status 0 and no text from the pause's command interpreter"
    return None


def start(where, begin, first_sight, discard=lambda run: None, starts=STARTS):
    """Gives back a run that begin() makes. first_sight(run) tells what it
    showed (a Seen); while that was not a start, the run is reported under
    the name `where`, handed to discard() and begun again, up to `starts`
    starts in all. The last one is given back unlooked at."""
    for _ in range(starts - 1):
        run = begin()
        try:
            seen = first_sight(run)
        except BaseException:
            discard(run)
            raise
        why = not_started(seen)
        if why is None:
            return run
        # One write, so that runs going on side by side keep to their lines.
        sys.stderr.write(f"{where}: {why}, standard error {seen.stderr[-400:]!r}; "
                         "started again\n")
        sys.stderr.flush()
        discard(run)
    return begin()


def passed_through(command):
    """Runs `command` to its end, its standard output and error passed on to
    this process's as they come, and tells what it showed. Once it has ended
    only what is already waiting is passed on: a process of Wine's own that it
    started may hold the pipes open for long after."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    sinks = {process.stdout.fileno(): sys.stdout.buffer, process.stderr.fileno(): sys.stderr.buffer}
    wrote, stderr = False, bytearray()
    ended = os.pidfd_open(process.pid)
    try:
        open_streams = set(sinks)
        while open_streams:
            has_ended = process.poll() is not None
            ready = select.select(list(open_streams) + ([] if has_ended else [ended]), [], [],
                                  0 if has_ended else None)[0]
            streams = [fd for fd in ready if fd != ended]
            if has_ended and not streams:
                break
            for fd in streams:
                chunk = os.read(fd, 1 << 16)
                if not chunk:
                    open_streams.discard(fd)
                    continue
                sinks[fd].write(chunk)
                sinks[fd].flush()
                if fd == process.stdout.fileno():
                    wrote = True
                else:
                    stderr = (stderr + chunk)[-4096:]
    finally:
        os.close(ended)
        process.stdout.close()
        process.stderr.close()
    status = process.wait()
    return Seen(wrote, status if status >= 0 else 128 - status, bytes(stderr))


def main(command):
    if not command:
        sys.exit("usage: wine_starts.py COMMAND [ARGUMENT...]")
    seen = start(" ".join(command[:2]), lambda: passed_through(command), lambda seen: seen)
    return seen.status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
