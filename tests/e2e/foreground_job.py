"""Runs a command as a shell runs a foreground job, for the tests of stop
signals at a terminal: Linux drops the stop of a process group that is
orphaned, as the group of a session's leader is.

Started as the leader of a session whose controlling terminal is its standard
input, it starts the command in a process group of its own, gives that group
the terminal, and writes to the descriptor REPORT a line for each change:
"started PID", "stopped SIGNAL", "continued", then "ended STATUS" (a negative
status for a signal), and ends. It does not take the terminal back on a stop;
whoever reads the reports continues the job, as fg would. Sent SIGUSR1, it
takes the terminal back and reports "background": the job, once continued,
runs in the background, as after bg. Sent SIGUSR2, it gives the terminal to
the job's group again and reports "foreground", as fg does before it
continues the job.

Usage: foreground_job.py REPORT IGNORED COMMAND...
IGNORED names the signals to start the command with ignored, as a shell or
nohup would, separated by commas (SIGINT,SIGQUIT), or is "-" for none."""

import os
import signal
import sys


def start_job(command, ignored):
    """Forks the job and, in the child, execs `command`; gives its pid."""
    pid = os.fork()
    if pid:
        # Set from both sides, as shells do, so neither waits for the other;
        # it fails once the child has already set it and started the command.
        try:
            os.setpgid(pid, pid)
        except OSError:
            pass
        return pid
    try:
        os.setpgid(0, 0)
        # A group that is not yet in the foreground is stopped by SIGTTOU when
        # it asks for the terminal, unless the signal is held back.
        take_the_terminal()
        # Python ignores these for itself; the command starts as from a shell.
        for own in (signal.SIGPIPE, signal.SIGXFSZ):
            signal.signal(own, signal.SIG_DFL)
        for name in ignored:
            signal.signal(getattr(signal, name), signal.SIG_IGN)
        os.execvp(command[0], command)
    finally:
        os._exit(127)


def take_the_terminal(group=None):
    """Makes `group`, this process's own unless given, the terminal's
    foreground group."""
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTTOU})
    os.tcsetpgrp(0, os.getpgrp() if group is None else group)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGTTOU})


def main():
    report = int(sys.argv[1])
    # The job itself writes nothing there.
    os.set_inheritable(report, False)

    def to_background(_signal, _frame):
        take_the_terminal()
        os.write(report, b"background\n")

    def to_foreground(_signal, _frame):
        take_the_terminal(pid)
        os.write(report, b"foreground\n")

    signal.signal(signal.SIGUSR1, to_background)
    ignored = [] if sys.argv[2] == "-" else sys.argv[2].split(",")
    pid = start_job(sys.argv[3:], ignored)
    # Only once there is a job's group to give the terminal to.
    signal.signal(signal.SIGUSR2, to_foreground)
    os.write(report, b"started %d\n" % pid)
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED | os.WCONTINUED)
        if os.WIFSTOPPED(status):
            os.write(report, b"stopped %d\n" % os.WSTOPSIG(status))
        elif os.WIFCONTINUED(status):
            os.write(report, b"continued\n")
        else:
            os.write(report, b"ended %d\n" % os.waitstatus_to_exitcode(status))
            return


if __name__ == "__main__":
    main()
