"""Pipes and pseudo-terminals as the tests and benchmarks read them."""

import array
import fcntl
import os
import resource
import select
import subprocess
import termios
import time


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


def start_at_terminal(command_line, terminal, stdout=None, **popen_args):
    """Starts `command_line` with the pseudo-terminal whose other end is
    `terminal` as its controlling tty, standard input and, unless `stdout`
    says otherwise, standard output."""
    def take_the_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        # SIGQUIT's default action would leave a core file behind.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    return subprocess.Popen(command_line, stdin=terminal,
                            stdout=terminal if stdout is None else stdout,
                            preexec_fn=take_the_terminal, **popen_args)
