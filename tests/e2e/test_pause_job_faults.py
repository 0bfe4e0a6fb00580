"""Faults of the pause at a terminal that job control, a key that comes with a
stop, another program's single-key mode or a terminal that is not the job's
own bring out, each a row that shows the fault when it is there. The rows
that depend on timing run several times, and any run that goes wrong fails
the row."""

import os
import signal
import subprocess
import termios
import time
import tty
import unittest

import console
from console import EDITIONS, REPORT_SECONDS, ForegroundJob, Terminal, single_key
from job_shells import (OTHER_PROGRAM, PROMPT, Bash, blocked_in_read, cpu_nanoseconds, hand_over,
                        key_ends_the_job, life, reach_the_pause, send_signal, wait_for)
from test_pause_tty import each_at_once

ENGLISH = next(edition for edition in EDITIONS if edition.pauses)

# The bound on single-key mode once the pause runs in the foreground again.
SINGLE_KEY_SECONDS = 0.5

# How long the pause is watched to show that it goes on as it should.
WATCH_SECONDS = 0.5

# How many times a row that depends on timing runs.
TIMED_RUNS = 10


def ended_with_its_key(bash, mark):
    """Checks that the pause, which had its key, ended with status 0."""
    if bash.exit_code(bash.prompt_after(mark)) != 0:
        raise AssertionError("the pause, which had its key, ended with a status not 0")


def fg_gives_it_its_key(bash):
    """Types fg: single-key mode within the bound, no read() that Ctrl-C
    cannot end, and one key ends the pause with its line ended."""
    mark = bash.mark()
    bash.command(b"fg")
    wait_for(lambda: bash.life() == "end" or (bash.in_foreground() and bash.life() == "run"),
             "back in the foreground")
    # Once it ends, bash's line editor has single-key mode on the terminal.
    wait_for(lambda: bash.life() == "end" or (bash.in_foreground() and single_key(bash.settings())),
             "single-key mode" + (" (it sleeps in read())" if blocked_in_read(bash.pid) else ""),
             SINGLE_KEY_SECONDS)
    if bash.life() == "end":
        return ended_with_its_key(bash, mark)  # taken before it stopped
    mark = bash.mark()
    bash.terminal.type(b"q")
    if bash.exit_code(bash.prompt_after(mark)) != 0:
        raise AssertionError("the key did not end the pause with status 0")
    if not bash.screen_since(mark).startswith(b"\r\n"):
        raise AssertionError("the pause's line was not ended")
    now, before, errors = bash.final_check(True)
    if now != before or errors:
        raise AssertionError(f"the terminal was left as {now!r}, stderr {errors!r}")
    return None


def in_bash(*events):
    """A row that makes `events` happen to the waiting pause in bash, each a
    typed string, a signal number for the pause, a pause in seconds or
    "stopped", to wait for bash to have the stopped job, and
    then checks that fg gives it its key."""
    def row():
        bash = Bash(ENGLISH)
        try:
            for event in events:
                if isinstance(event, bytes):
                    bash.terminal.type(event)
                elif isinstance(event, float):
                    time.sleep(event)
                elif event == "stopped":
                    stopped_in_bash(bash)
                else:
                    send_signal(bash.pid, event)
            fg_gives_it_its_key(bash)
        finally:
            bash.close()
    return row


def stopped_in_bash(bash):
    """Waits for the pause to stop and bash to show its prompt after that."""
    wait_for(lambda: bash.life() == "stop" and not bash.in_foreground(), "stopped")

    def prompt_after_the_stop():
        screen = bash.terminal.screen
        at = screen.rfind(b"Stopped")
        return at >= 0 and PROMPT.search(screen, at) is not None

    if not bash.terminal.wait_for(prompt_after_the_stop, REPORT_SECONDS, poll=0.01):
        raise AssertionError("no prompt from bash after the stop")


def key_with(number):
    """The key, and at once a stop from outside: then fg."""
    def row():
        bash = Bash(ENGLISH)
        try:
            mark = bash.mark()
            bash.terminal.type(b"q")
            send_signal(bash.pid, number)
            wait_for(lambda: bash.life() != "run", "stopped or ended")
            if bash.life() == "end":
                ended_with_its_key(bash, mark)  # the key came first, as it may
                return
            stopped_in_bash(bash)
            time.sleep(0.1)
            fg_gives_it_its_key(bash)
        finally:
            bash.close()
    return row


def other_keeps_its_mode(other_is_tallik, kill):
    """A pause stopped by Ctrl-Z, another program in single-key mode in the
    foreground, then the pause continued in the background (kill -CONT) or
    killed as bash's kill %1 kills a stopped job: the other's settings stay,
    and nothing lands on its screen."""
    def row():
        bash = Bash(ENGLISH)
        try:
            bash.terminal.type(b"\x1a")
            stopped_in_bash(bash)
            if other_is_tallik:
                bash.command(ENGLISH.binary.encode())
                bash.terminal.read_until(ENGLISH.menu_prompt)
                bash.terminal.type(b"4\n")
                bash.terminal.read_until(console.PAUSE_PROMPT)
            else:
                bash.command(b"%s -c '%s'" % (console.sys.executable.encode(),
                                              OTHER_PROGRAM.encode()))
                bash.terminal.read_until(b"]]\r\n")
            wait_for(lambda: single_key(bash.settings()), "the other program's mode")
            theirs = bash.settings()
            mark = bash.mark()
            if kill:
                os.kill(bash.pid, signal.SIGTERM)
            os.kill(bash.pid, signal.SIGCONT)
            if kill:
                wait_for(lambda: bash.life() == "end", "the kill taken")
            time.sleep(WATCH_SECONDS)
            if bash.settings() != theirs:
                raise AssertionError("the pause changed the other program's settings")
            if bash.screen_since(mark):
                raise AssertionError(f"the pause wrote {bash.screen_since(mark)!r} on the "
                                     "other program's screen")
        finally:
            bash.close()
    return row


class PauseJobFaultsTest(unittest.TestCase):
    def run_rows(self, rows, runs=1):
        each_at_once(self, [(f"{name} #{run}", row) for name, row in rows for run in range(runs)],
                     lambda row: row())

    def test_fg_after_a_stop_gives_the_pause_its_key(self):
        # Each stop is taken while the pause gets ready for its key again; the
        # wait after it must watch standard input.
        self.run_rows([
            ("Ctrl-Z, bg", in_bash(b"\x1a", "stopped", b"\x15bg\n", 0.3)),
            ("SIGSTOP, bg", in_bash(signal.SIGSTOP, "stopped", b"\x15bg\n", 0.3)),
            ("Ctrl-Z, kill -CONT", in_bash(b"\x1a", "stopped", signal.SIGCONT, 0.3)),
        ], TIMED_RUNS // 2)

    def test_a_pause_reached_in_the_background_takes_its_key_after_fg(self):
        # Put in the background while it counts, the run reaches its pause
        # there; with SIGTTOU ignored, fg hands it the terminal and sends no
        # signal at all, since the job is running.
        for ignored in ([], ["SIGTTOU"]):
            with self.subTest(ignored=ignored):
                job = ForegroundJob(ENGLISH, ignored=ignored)
                self.addCleanup(job.close)
                job.read_until(ENGLISH.menu_prompt)
                job.type(b"6\n400000\n")
                job.read_until(b"1000\r\n")
                job.type(b"\x1a")
                self.assertEqual(job.next_report(REPORT_SECONDS), f"stopped {signal.SIGTSTP}")
                self.assertEqual(job.to_background(), "background")
                job.signal(signal.SIGCONT)
                job.read_until(console.PAUSE_PROMPT, timeout=60)
                time.sleep(0.2)
                stopped = life(job.pid) == "stop"
                hand_over(job)
                if stopped:
                    job.signal(signal.SIGCONT)
                wait_for(lambda: single_key(job.settings()), "single-key mode after fg",
                         SINGLE_KEY_SECONDS + (0 if stopped else 0.5))
                key_ends_the_job(job)

    def test_a_key_that_comes_with_a_stop_leaves_no_blocking_read(self):
        self.run_rows([("the key and SIGTSTP", key_with(signal.SIGTSTP)),
                       ("the key and SIGSTOP", key_with(signal.SIGSTOP))], TIMED_RUNS)

    def test_another_programs_single_key_mode_is_its_own(self):
        self.run_rows([
            (f"{other}, {how}", other_keeps_its_mode(other == "a second pause", how == "kill %1"))
            for other in ("tty.setcbreak", "a second pause")
            for how in ("kill -CONT", "kill %1")])

    def test_a_kill_pending_with_a_stop_is_taken_first(self):
        # A kill and a stop sent right after the continue that ends a
        # SIGSTOP, so that both are pending when the pause runs again: the
        # kill ends it, and the job does not sit stopped. The kill goes
        # first: a pause that ran between the two would otherwise take the
        # stop, rightly, before the kill came.
        for stop in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU):
            with self.subTest(signal.Signals(stop).name):
                job = ForegroundJob(ENGLISH)
                self.addCleanup(job.close)
                reach_the_pause(job, ENGLISH).wait_for_single_key()
                job.signal(signal.SIGSTOP)
                self.assertEqual(job.next_report(REPORT_SECONDS), f"stopped {signal.SIGSTOP}")
                job.signal(signal.SIGCONT)
                job.signal(signal.SIGTERM)
                try:
                    job.signal(stop)
                except ProcessLookupError:
                    pass  # the kill ended it, and its shell reaped it, first
                self.assertEqual(job.next_change(), f"ended {-signal.SIGTERM}")

    def test_a_bare_continue_leaves_the_terminal_as_it_is(self):
        # A change made from elsewhere while the pause waits, with no stop
        # before the SIGCONT, stays.
        terminal = Terminal(ENGLISH)
        self.addCleanup(terminal.close)
        reach_the_pause(terminal, ENGLISH).wait_for_single_key()
        changed = terminal.settings()
        changed[0] &= ~termios.IXON
        termios.tcsetattr(terminal.slave, termios.TCSANOW, changed)
        terminal.process.send_signal(signal.SIGCONT)
        time.sleep(WATCH_SECONDS)
        self.assertEqual(terminal.settings(), changed)
        terminal.type(b"q")
        self.assertEqual(terminal.process.wait(REPORT_SECONDS), 0)

    def start_on(self, stdin, **popen_args):
        """The edition with `stdin` as standard input, in a session of its own
        with no controlling terminal, at its pause; its output on a pipe."""
        process = subprocess.Popen(console.command(ENGLISH), stdin=stdin, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True, **popen_args)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        self.addCleanup(process.stdout.close)
        self.addCleanup(process.stderr.close)
        return process

    def test_a_terminal_that_is_not_the_jobs_own_gives_the_key(self):
        # A pseudo-terminal's master end, and a terminal of no session of the
        # run's: a key ends the pause, and so does a hang-up, without spinning.
        for end in ("master", "other session's"):
            for how in ("a key", "a hang-up"):
                with self.subTest(f"{end} end, {how}"):
                    master, slave = os.openpty()
                    tty.setraw(slave if end == "master" else master)
                    ours, theirs = (slave, master) if end == "master" else (master, slave)
                    process = self.start_on(theirs)
                    os.close(theirs)
                    os.write(ours, b"4\n")
                    shown = console.expected_output(ENGLISH, console.BEFORE_PAUSE) + \
                        console.PAUSE_PROMPT
                    got = console.read_until(process.stdout.fileno(), b"",
                                             lambda data: data.endswith(shown), REPORT_SECONDS)
                    self.assertEqual(got, shown)
                    time.sleep(0.2)
                    used = cpu_nanoseconds(process.pid)
                    # The key's end stays open until the run ends: a hang-up
                    # behind the key would end the pause by itself.
                    if how == "a key":
                        os.write(ours, b"q")
                    else:
                        os.close(ours)
                    try:
                        self.assertEqual(process.wait(REPORT_SECONDS), 0)
                    except subprocess.TimeoutExpired:
                        spent = (cpu_nanoseconds(process.pid) - used) / 1e9
                        self.fail(f"the pause did not end; it used {spent:.2f} s of processor "
                                  f"time meanwhile")
                    finally:
                        if how == "a key":
                            os.close(ours)

    def test_an_ending_signal_after_a_dropped_stop_ends_the_line(self):
        # The run leads its own session, so its stop is dropped; SIGTERM
        # follows it within microseconds.
        def check(delay):
            terminal = Terminal(ENGLISH)
            try:
                reach_the_pause(terminal, ENGLISH).wait_for_single_key()
                terminal.process.send_signal(signal.SIGTSTP)
                end = time.perf_counter_ns() + delay * 1000
                while time.perf_counter_ns() < end:
                    pass
                terminal.process.send_signal(signal.SIGTERM)
                self.assertEqual(terminal.process.wait(REPORT_SECONDS), -signal.SIGTERM)
                ended = console.PAUSE_PROMPT + b"\r\n"
                self.assertTrue(terminal.read_until(ended).endswith(ended),
                                "the pause's line was not ended")
                self.assertEqual(terminal.settings(), terminal.settings_before)
            finally:
                terminal.close()

        each_at_once(self, [(f"{delay} us", delay) for delay in range(150)], check)


if __name__ == "__main__":
    unittest.main()
