"""The pause at a real terminal: a pseudo-terminal that is the program's
controlling tty. One key ends it, unechoed and without Enter, and the terminal's
settings are the same afterwards as before, however the pause ended. Every
ending signal ends it as it would end the process, with its line ended, also
right after a continue or with the key; a signal that was ignored when the
program started stays ignored; Ctrl-Z stops the program with the terminal put
back, and once it is continued the pause goes on waiting for its key. Only the
job in the foreground touches the terminal, and a reader that leaves ends the
run without a key."""

import concurrent.futures
import errno
import os
import resource
import select
import signal
import subprocess
import sys
import tempfile
import socket
import termios
import time
import tty
import unittest

import console
from console import (CC, EDITIONS, LFLAG, REPORT_SECONDS, ForegroundJob, Terminal, on_screen,
                     single_key)

# How long the pause is watched to show that it goes on waiting.
STILL_WAITING_SECONDS = 0.3

# The programs' real-time signals, from their C library.
REALTIME_SIGNALS = console.realtime_signals()


def wait_for(condition, what):
    """Waits up to REPORT_SECONDS for condition() to hold."""
    deadline = time.monotonic() + REPORT_SECONDS
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {REPORT_SECONDS} s")
        time.sleep(0.01)


# Every signal whose default action ends the process, apart from SIGKILL,
# which cannot be caught, and SIGPIPE and SIGXFSZ, which the programs ignore
# so that a failed write is told as such.
ENDING_SIGNALS = [
    signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGILL, signal.SIGTRAP, signal.SIGABRT,
    signal.SIGBUS, signal.SIGFPE, signal.SIGUSR1, signal.SIGSEGV, signal.SIGUSR2, signal.SIGALRM,
    signal.SIGTERM, signal.SIGSTKFLT, signal.SIGXCPU, signal.SIGVTALRM, signal.SIGPROF,
    signal.SIGIO, signal.SIGPWR, signal.SIGSYS, *REALTIME_SIGNALS,
]

# The pause's wait, as the build chose it: pselect() sees no error or
# hang-up on a descriptor that it is not asked to read or write.
SELECT_SEES_NO_READER_LEAVE = os.environ.get("PAUSE_WAIT") == "pselect"

# The two ways a waiting pause ends, and the run's status after each.
KEY_OR_SIGTERM = [("a key", 0, lambda t: t.type(b"q")),
                  ("SIGTERM", -signal.SIGTERM, lambda t: t.process.send_signal(signal.SIGTERM))]

# The programs carry the sanitizers' runtime.
SANITIZED = os.environ.get("SANITIZED") == "1"

# How many pauses see a continue followed at once by an ending signal.
RACE_RUNS = 1200


def signal_name(number):
    """A signal's name; a real-time one's as SIGRTMIN, SIGRTMIN+N or
    SIGRTMAX, counted from the programs' first."""
    if number not in REALTIME_SIGNALS:
        return signal.Signals(number).name
    offset = number - REALTIME_SIGNALS[0]
    return {0: "SIGRTMIN", len(REALTIME_SIGNALS) - 1: "SIGRTMAX"}.get(offset, f"SIGRTMIN+{offset}")


def each_at_once(test, cases, check, workers=8):
    """Runs check(case) for each (name, case) on `workers` threads, and
    reports each one's failure as a subtest of its own."""
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        done = [(name, pool.submit(check, case)) for name, case in cases]
    for name, future in done:
        with test.subTest(name):
            future.result()


def cpu_seconds(pid):
    """The processor time that process `pid` has used so far."""
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        fields = stat.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def times_run(pid):
    """How often process `pid` has been given a processor."""
    with open(f"/proc/{pid}/schedstat", encoding="ascii") as schedstat:
        return int(schedstat.read().split()[2])


def busy_wait(microseconds):
    end = time.perf_counter_ns() + microseconds * 1000
    while time.perf_counter_ns() < end:
        pass


# A storm of stops, each among signals that do nothing, from a few senders at
# once; and the stack of the program that takes it.
STORM = """
import os, signal, sys, time
pid, end = int(sys.argv[1]), time.monotonic() + 1.5
storm = (signal.SIGTSTP, signal.SIGCONT, signal.SIGWINCH, signal.SIGCHLD, signal.SIGURG)
while time.monotonic() < end:
    for number in storm:
        os.kill(pid, number)
"""
STORM_SENDERS = 4
STORM_STACK = 256 * 1024

class PauseAtATerminalTest(unittest.TestCase):
    # The pause is what is tested here; any edition that has one will do.
    english = next(edition for edition in EDITIONS if edition.pauses)

    def start_pause(self, terminal=None, at_the_menu=None):
        """Runs program 4 at a terminal, a new one unless given, and returns
        once the pause is waiting in single-key mode, which it sets once its
        prompt is out. at_the_menu(terminal) runs while the menu waits."""
        terminal = terminal or Terminal(self.english)
        self.addCleanup(terminal.close)
        terminal.read_until(self.english.menu_prompt)
        if at_the_menu:
            at_the_menu(terminal)
        terminal.type(b"4\n")
        waiting = (
            self.english.menu_prompt
            + b"4\r\n"  # the terminal's echo of the typed line
            + on_screen(b"3\n2\n1\n")
            + console.PAUSE_PROMPT
        )
        self.assertEqual(terminal.read_until(waiting), waiting)
        terminal.wait_for_single_key()
        return terminal

    def assert_restored(self, terminal):
        self.assertEqual(terminal.settings(), terminal.settings_before)
        self.assertEqual(terminal.process.stderr.read(), b"")

    def test_waits_for_a_single_key_with_no_echo(self):
        terminal = self.start_pause()
        during = terminal.settings()
        self.assertEqual(during[LFLAG] & (termios.ICANON | termios.ECHO), 0)
        self.assertTrue(during[LFLAG] & termios.ISIG)
        self.assertEqual(during[CC][termios.VMIN], 1)
        self.assertEqual(during[CC][termios.VTIME], 0)
        time.sleep(0.3)
        self.assertIsNone(terminal.process.poll(), "the pause did not wait for a key")

        end = len(terminal.screen)
        terminal.type(b"q")
        self.assertEqual(terminal.process.wait(10), 0)
        self.assertEqual(terminal.rest_of_screen()[end:], b"\r\n")
        self.assert_restored(terminal)

    def test_a_key_typed_before_the_pause_ends_it(self):
        # Typed with the selection, before the pause has set its mode: the
        # line discipline holds it, and it is the pause's key.
        terminal = Terminal(self.english)
        self.addCleanup(terminal.close)
        terminal.read_until(self.english.menu_prompt)
        terminal.type(b"4\nq")
        self.assertEqual(terminal.process.wait(REPORT_SECONDS), 0)
        self.assert_restored(terminal)

    def test_rest_of_an_arrow_key_is_dropped(self):
        terminal = self.start_pause()
        terminal.type(b"\x1b[A")
        self.assertEqual(terminal.process.wait(10), 0)
        self.assertEqual(console.pending_bytes(terminal.slave), 0)
        self.assert_restored(terminal)

    def assert_ended_by(self, terminal, number):
        """The run ends as signal `number` ends a process, with the pause's
        line ended and the terminal as it was."""
        self.assertEqual(terminal.process.wait(REPORT_SECONDS), -number)
        # Read until it comes: on a busy machine the terminal may pass it on
        # well after the process has ended.
        ended_line = console.PAUSE_PROMPT + b"\r\n"
        self.assertTrue(terminal.read_until(ended_line).endswith(ended_line),
                        "the pause's line was not ended before the signal took effect")
        self.assert_restored(terminal)

    def test_signal_during_the_pause_restores_the_terminal(self):
        # Every ending signal, the faults among them, as another process can
        # send those too.
        ways = [
            ("Ctrl-C typed", (signal.SIGINT, lambda t: t.type(b"\x03"))),
            ("Ctrl-\\ typed", (signal.SIGQUIT, lambda t: t.type(b"\x1c"))),
            *[(signal_name(number), (number, lambda t, number=number: t.process.send_signal(number)))
              for number in ENDING_SIGNALS],
        ]

        def check(way):
            number, send = way
            terminal = self.start_pause()
            send(terminal)
            self.assert_ended_by(terminal, number)

        each_at_once(self, ways, check)

    def test_an_ending_signal_right_after_a_continue_ends_the_pause(self):
        # SIGCONT wakes the wait, and an ending signal follows within
        # microseconds, while the pause acts on the first: counted from the
        # send, or from the moment the pause runs again.
        def check(run):
            number, delay, after_it_runs = run
            terminal = self.start_pause()
            pid = terminal.process.pid
            before = times_run(pid)
            os.kill(pid, signal.SIGCONT)
            deadline = time.monotonic() + 0.05
            while after_it_runs and times_run(pid) == before and time.monotonic() < deadline:
                pass
            busy_wait(delay)
            os.kill(pid, number)
            try:
                self.assertEqual(terminal.process.wait(REPORT_SECONDS), -number,
                                 "the ending signal was lost")
                self.assert_restored(terminal)
            finally:
                terminal.close()  # so many runs hold no descriptors till the end

        numbers = [signal.SIGTERM, signal.SIGINT, REALTIME_SIGNALS[3]]
        runs = [(numbers[i % 3], (i // 6) % 40 * (1 if i % 2 else 4), i % 2 == 1)
                for i in range(RACE_RUNS)]
        each_at_once(self, [(f"{signal_name(n)} {d} us{' after it runs' if a else ''} #{i}",
                             (n, d, a)) for i, (n, d, a) in enumerate(runs)], check)

    def test_an_ending_signal_that_comes_with_the_key_ends_the_run(self):
        # Stopped, the pause gets its key and SIGTERM at once: the signal
        # decides, as it would have a moment later.
        terminal = self.start_pause()
        terminal.process.send_signal(signal.SIGSTOP)
        terminal.type(b"q")
        wait_for(lambda: console.pending_bytes(terminal.slave) == 1, "the key in")
        terminal.process.send_signal(signal.SIGTERM)
        terminal.process.send_signal(signal.SIGCONT)
        self.assert_ended_by(terminal, signal.SIGTERM)

    def test_a_signal_right_after_the_key_still_ends_the_line(self):
        # The key, and SIGTERM as soon as it is typed: whichever the pause
        # takes first, its line is ended and the terminal put back.
        def check(_):
            terminal = self.start_pause()
            terminal.type(b"q")
            terminal.process.send_signal(signal.SIGTERM)
            self.assertIn(terminal.process.wait(REPORT_SECONDS), (0, -signal.SIGTERM))
            ended_line = console.PAUSE_PROMPT + b"\r\n"
            self.assertTrue(terminal.read_until(ended_line).endswith(ended_line),
                            "the pause's line was not ended")
            self.assert_restored(terminal)

        each_at_once(self, [(f"run {run}", run) for run in range(40)], check)

    def test_the_line_is_ended_with_few_descriptors(self):
        # The standard streams and none, one or two descriptors more: one
        # key, unechoed, still ends the pause, and so does a signal, and
        # either ends the line.
        for limit in (3, 4, 5):
            for name, status, end in KEY_OR_SIGTERM:
                with self.subTest(f"{limit} descriptors, {name}"):
                    if SANITIZED and limit < 5:
                        self.skipTest("UndefinedBehaviorSanitizer makes a pipe to check an "
                                      "object's type, and fails the run without two descriptors")
                    terminal = self.start_pause(at_the_menu=lambda t, limit=limit: resource.prlimit(
                        t.process.pid, resource.RLIMIT_NOFILE, (limit, limit)))
                    end(terminal)
                    self.assertEqual(terminal.process.wait(REPORT_SECONDS), status)
                    ended_line = console.PAUSE_PROMPT + b"\r\n"
                    self.assertTrue(terminal.read_until(ended_line).endswith(ended_line))
                    self.assert_restored(terminal)

    def test_output_on_a_pseudo_terminals_master_end_gets_the_line_end(self):
        # Its name, /dev/ptmx, would open another terminal: the line end goes
        # to standard output itself, after the key and after a signal.
        for name, status, end in KEY_OR_SIGTERM:
            with self.subTest(name):
                master, slave = os.openpty()
                # Kept open here too: the last close of the master end hangs
                # the other end up, and drops what it has not read.
                for fd in (master, slave):
                    self.addCleanup(os.close, fd)
                tty.setraw(slave)
                terminal = Terminal(self.english, stdout=master)
                self.addCleanup(terminal.close)
                self.reach_the_pause_with_output_on(terminal, slave)
                end(terminal)
                self.assertEqual(terminal.process.wait(REPORT_SECONDS), status)
                self.assertEqual(console.read_until(slave, b"", lambda data: data == b"\n",
                                                    REPORT_SECONDS), b"\n")
                self.assert_restored(terminal)

    def test_an_ignored_signal_stays_ignored(self):
        ways = [
            ("Ctrl-C typed", "SIGINT", lambda job: job.type(b"\x03")),
            ("Ctrl-\\ typed", "SIGQUIT", lambda job: job.type(b"\x1c")),
            ("SIGHUP", "SIGHUP", lambda job: job.signal(signal.SIGHUP)),
            ("SIGTERM", "SIGTERM", lambda job: job.signal(signal.SIGTERM)),
            ("Ctrl-Z typed", "SIGTSTP", lambda job: job.type(b"\x1a")),
        ]
        for name, ignored, send in ways:
            with self.subTest(name, ignored=ignored):
                job = self.start_pause(ForegroundJob(self.english, ignored=[ignored]))
                send(job)
                self.assertEqual(job.next_report(STILL_WAITING_SECONDS), "",
                                 f"{ignored} was ignored at the start")
                self.assertTrue(single_key(job.settings()))
                self.assert_a_key_ends_it(job)

    def assert_a_key_ends_it(self, job):
        """One key ends the waiting pause with status 0, ending its line, and
        the terminal is as it was."""
        end = len(job.screen)
        job.type(b"q")
        self.assertEqual(job.next_report(REPORT_SECONDS), "ended 0")
        self.assertEqual(job.rest_of_screen()[end:], b"\r\n")
        self.assert_restored(job)

    def assert_a_key_ends_the_run(self, terminal):
        """assert_a_key_ends_it() for a Terminal, which is the run itself."""
        end = len(terminal.screen)
        terminal.type(b"q")
        self.assertEqual(terminal.process.wait(REPORT_SECONDS), 0)
        self.assertEqual(terminal.rest_of_screen()[end:], b"\r\n")
        self.assert_restored(terminal)

    def test_ctrl_z_stops_with_the_terminal_put_back_and_fg_goes_on(self):
        ways = [
            ("Ctrl-Z typed", lambda job: job.type(b"\x1a")),
            ("SIGTSTP", lambda job: job.signal(signal.SIGTSTP)),
        ]
        for name, stop in ways:
            with self.subTest(name):
                job = self.start_pause(ForegroundJob(self.english))
                # The second stop at the same pause is handled as the first.
                for _ in range(2):
                    self.assert_stops_and_goes_on(job, stop)
                self.assert_a_key_ends_it(job)

    def assert_stops_and_goes_on(self, job, stop):
        """stop(job) stops it with the terminal put back; once continued, the
        pause sets single-key mode again and goes on waiting."""
        stop(job)
        self.assertEqual(job.next_report(REPORT_SECONDS), f"stopped {signal.SIGTSTP}")
        self.assertEqual(job.settings(), job.settings_before)

        job.signal(signal.SIGCONT)
        self.assertEqual(job.next_report(REPORT_SECONDS), "continued")
        # Set by the program once it runs again, a moment after the report.
        wait_for(lambda: single_key(job.settings()), "single-key mode set again")
        self.assertEqual(job.next_report(STILL_WAITING_SECONDS), "",
                         "the pause did not go on waiting")

    def test_ctrl_z_at_a_nonblocking_terminal_goes_on_waiting(self):
        # The pause waits in poll(), which the stop interrupts.
        job = self.start_pause(ForegroundJob(self.english, nonblocking=True))
        self.assert_stops_and_goes_on(job, lambda job: job.type(b"\x1a"))
        self.assert_a_key_ends_it(job)

    def test_a_job_put_in_the_background_ends_on_the_first_kill(self):
        job = self.start_pause(ForegroundJob(self.english))
        job.type(b"\x1a")
        self.assertEqual(job.next_report(REPORT_SECONDS), f"stopped {signal.SIGTSTP}")
        self.assertEqual(job.to_background(), "background")
        # In the background the pause may not set the terminal: it stops.
        job.signal(signal.SIGCONT)
        self.assertEqual(job.next_change(), f"stopped {signal.SIGTTOU}")
        self.assertEqual(job.settings(), job.settings_before)
        # The terminal is the foreground's now: a program there sets it its
        # own way, and has typed-ahead input that the kill leaves alone.
        raw = job.settings()
        raw[LFLAG] &= ~termios.ICANON
        termios.tcsetattr(job.slave, termios.TCSANOW, raw)
        foreground = job.settings()
        job.type(b"abc")
        wait_for(lambda: console.pending_bytes(job.slave) == 3, "the typed-ahead input in")
        # As the shell's kill sends them to a stopped job.
        job.signal(signal.SIGTERM)
        job.signal(signal.SIGCONT)
        self.assertEqual(job.next_change(), f"ended {-signal.SIGTERM}")
        self.assertEqual(job.settings(), foreground)
        self.assertEqual(console.pending_bytes(job.slave), 3)
        self.assertEqual(job.process.stderr.read(), b"")

    def test_a_job_stopped_as_it_was_and_put_in_the_background_leaves_the_terminal_alone(self):
        # SIGSTOP leaves single-key mode on the terminal. In the background the
        # terminal is the foreground's, which has the same settings as the
        # pause's: a kill there, or a continue (after which the job stops by
        # SIGTTOU, or waits where that is ignored), touches neither them, nor
        # the screen, nor the typed-ahead input. With SIGTTOU ignored, nothing
        # but the pause itself keeps it from the terminal.
        ways = [("killed", [], signal.SIGTERM, f"ended {-signal.SIGTERM}"),
                ("continued", [], None, f"stopped {signal.SIGTTOU}"),
                ("killed, SIGTTOU ignored", ["SIGTTOU"], signal.SIGTERM,
                 f"ended {-signal.SIGTERM}"),
                ("continued, SIGTTOU ignored", ["SIGTTOU"], None, "")]
        for name, ignored, ending, change in ways:
            with self.subTest(name):
                job = self.start_pause(ForegroundJob(self.english, ignored=ignored))
                job.signal(signal.SIGSTOP)
                self.assertEqual(job.next_report(REPORT_SECONDS), f"stopped {signal.SIGSTOP}")
                self.assertTrue(single_key(job.settings()))
                self.assertEqual(job.to_background(), "background")
                foreground = job.settings()
                job.type(b"abc")
                wait_for(lambda job=job: console.pending_bytes(job.slave) == 3,
                         "the typed-ahead input in")
                if ending:
                    job.signal(ending)
                end = len(job.screen)
                job.signal(signal.SIGCONT)
                while (report := job.next_report(STILL_WAITING_SECONDS)) == "continued":
                    pass
                if ending:
                    report = report or job.next_change()
                self.assertEqual(report, change)
                self.assertEqual(job.settings(), foreground)
                self.assertEqual(console.pending_bytes(job.slave), 3)
                self.assertEqual(job.rest_of_screen()[end:], b"")
                if ending:
                    self.assertEqual(job.process.stderr.read(), b"")

    def test_a_stop_from_outside_comes_back_to_single_key_mode(self):
        # Whatever stopped the job, its shell puts its own settings on the
        # terminal meanwhile; once the job is continued, one key ends the pause.
        # A stop that can be caught has put the terminal back already; SIGSTOP
        # cannot be, and leaves the pause's mode on it.
        for number in (signal.SIGSTOP, signal.SIGTTIN, signal.SIGTTOU):
            with self.subTest(signal.Signals(number).name):
                job = self.start_pause(ForegroundJob(self.english))
                job.signal(number)
                self.assertEqual(job.next_report(REPORT_SECONDS), f"stopped {number}")
                self.assertEqual(single_key(job.settings()), number == signal.SIGSTOP)
                termios.tcsetattr(job.slave, termios.TCSANOW, job.settings_before)
                job.signal(signal.SIGCONT)
                self.assertEqual(job.next_report(REPORT_SECONDS), "continued")
                wait_for(lambda job=job: single_key(job.settings()), "single-key mode set again")
                self.assert_a_key_ends_it(job)

    def test_an_ending_signal_while_stopped_ends_the_pause_once_continued(self):
        # The kill comes while the job is stopped, and takes effect when it
        # runs again, before the pause would set its mode again: after
        # Ctrl-Z, which put the terminal back, nothing more shows; after
        # SIGSTOP, which left the pause's mode on, the line is ended.
        # A real-time signal is numbered above SIGCONT, which the system
        # hands over first.
        ctrl_z = (signal.SIGTSTP, lambda job: job.type(b"\x1a"))
        sigstop = (signal.SIGSTOP, lambda job: job.signal(signal.SIGSTOP))
        ways = [("Ctrl-Z typed, SIGTERM", ctrl_z, signal.SIGTERM, b""),
                ("Ctrl-Z typed, SIGRTMIN", ctrl_z, REALTIME_SIGNALS[0], b""),
                ("SIGSTOP, SIGTERM", sigstop, signal.SIGTERM, b"\r\n")]
        for name, (number, stop), ending, shown in ways:
            with self.subTest(name):
                job = self.start_pause(ForegroundJob(self.english))
                stop(job)
                self.assertEqual(job.next_report(REPORT_SECONDS), f"stopped {number}")
                end = len(job.screen)
                job.signal(ending)
                job.signal(signal.SIGCONT)
                self.assertEqual(job.next_change(), f"ended {-ending}")
                self.assertEqual(job.rest_of_screen()[end:], shown)
                self.assert_restored(job)

    def test_a_job_in_the_background_leaves_the_foregrounds_terminal_alone(self):
        # Started with SIGTTOU ignored, and SIGTTIN too, no stop keeps the job
        # from the terminal in the background: the pause itself must not
        # touch it, nor spin on the input that waits there, until fg.
        for ignored in (["SIGTTOU"], ["SIGTTOU", "SIGTTIN"]):
            with self.subTest(ignored=ignored):
                job = self.start_pause(ForegroundJob(self.english, ignored=ignored))
                job.type(b"\x1a")
                self.assertEqual(job.next_report(REPORT_SECONDS), f"stopped {signal.SIGTSTP}")
                self.assertEqual(job.to_background(), "background")
                raw = job.settings()
                raw[LFLAG] &= ~termios.ICANON
                termios.tcsetattr(job.slave, termios.TCSANOW, raw)
                foreground = job.settings()
                job.type(b"abc")
                job.read_until(b"abc")  # the foreground's own echo
                wait_for(lambda job=job: console.pending_bytes(job.slave) == 3,
                         "the typed-ahead input in")
                used = cpu_seconds(job.pid)
                job.signal(signal.SIGCONT)
                self.assertEqual(job.next_report(REPORT_SECONDS), "continued")
                self.assertEqual(job.next_report(2 * STILL_WAITING_SECONDS), "",
                                 "the pause did not wait in the background")
                self.assertEqual(job.settings(), foreground)
                self.assertEqual(console.pending_bytes(job.slave), 3)
                self.assertLess(cpu_seconds(job.pid) - used, 0.1, "the pause spun")
                # The program in the foreground has read its input and left;
                # the shell puts its settings back, and fg continues the job.
                termios.tcflush(job.slave, termios.TCIFLUSH)
                termios.tcsetattr(job.slave, termios.TCSANOW, job.settings_before)
                self.assertEqual(job.to_foreground(), "foreground")
                # Not stopped, it has no "continued" to report.
                job.signal(signal.SIGCONT)
                wait_for(lambda job=job: single_key(job.settings()), "single-key mode set again")
                self.assert_a_key_ends_it(job)

    def test_a_stop_that_is_dropped_leaves_the_pause_in_its_mode(self):
        # The program leads its own session, so Linux drops its stop: the
        # pause puts the terminal back for it and takes it again at once.
        terminal = self.start_pause()
        terminal.process.send_signal(signal.SIGTSTP)
        time.sleep(STILL_WAITING_SECONDS)
        self.assertIsNone(terminal.process.poll())
        self.assertTrue(single_key(terminal.settings()))
        self.assert_a_key_ends_the_run(terminal)

    def test_a_storm_of_stops_leaves_the_pause_waiting(self):
        # The program leads its own session, so no shell controls it and its
        # stops are dropped: each one only puts the terminal back and takes
        # it again, however fast they come among signals that do nothing. A
        # small stack makes a handler that nests in itself run out of it.
        terminal = self.start_pause()
        resource.prlimit(terminal.process.pid, resource.RLIMIT_STACK, (STORM_STACK, STORM_STACK))
        senders = [subprocess.Popen([sys.executable, "-c", STORM, str(terminal.process.pid)])
                   for _ in range(STORM_SENDERS)]
        for sender in senders:
            sender.wait()
        self.assertIsNone(terminal.process.poll(), "the storm ended the run")
        terminal.wait_for_single_key()
        self.assert_a_key_ends_the_run(terminal)

    def test_a_signal_ends_the_pause_while_output_is_stopped(self):
        # Ctrl-S stops the terminal's output: the newline that would end the
        # pause's line cannot go out then, so it is left out, not waited for.
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(number).name):
                terminal = self.start_pause()
                writer = os.open(os.ttyname(terminal.slave), os.O_WRONLY | os.O_NOCTTY)
                self.addCleanup(os.close, writer)
                terminal.type(b"\x13")
                wait_for(lambda: not select.select([], [writer], [], 0)[1], "output stopped")
                terminal.process.send_signal(number)
                self.assertEqual(terminal.process.wait(REPORT_SECONDS), -number)
                self.assert_restored(terminal)
                terminal.type(b"\x11")
                self.assertTrue(terminal.rest_of_screen().endswith(console.PAUSE_PROMPT))

    def reach_the_pause_with_output_on(self, terminal, reading):
        """Runs program 4 at `terminal`, its output read from `reading`, up to
        the pause waiting in single-key mode."""
        terminal.type(b"4\n")
        shown = console.expected_output(self.english, console.BEFORE_PAUSE) + console.PAUSE_PROMPT
        self.assertEqual(console.read_until(reading, b"", lambda data: data.endswith(shown),
                                            REPORT_SECONDS), shown)
        terminal.wait_for_single_key()

    def start_with_output_on(self, kind=os.pipe):
        """A Terminal whose standard output is one end of `kind`, a pipe or a
        socket pair, and the other end, which it reads."""
        reading, writing = kind()
        if kind is socket.socketpair:
            reading, writing = reading.detach(), writing.detach()
        try:
            terminal = Terminal(self.english, stdout=writing)
        finally:
            os.close(writing)
        self.addCleanup(terminal.close)
        return terminal, reading

    def test_standard_input_decides_with_output_on_a_pipe(self):
        # A key, with no Enter and no echo, ends the pause; the output on the
        # pipe is the run's whole. A signal ends it with nothing more on
        # either: the pause's line is the pipe's, not the terminal's.
        for name, status, end in KEY_OR_SIGTERM:
            with self.subTest(name):
                terminal, reading = self.start_with_output_on()
                self.addCleanup(os.close, reading)
                self.reach_the_pause_with_output_on(terminal, reading)
                seen = len(terminal.read_until(b"4\r\n"))
                end(terminal)
                self.assertEqual(terminal.process.wait(10), status)
                self.assertEqual(terminal.rest_of_screen()[seen:], b"",
                                 "the terminal showed more than the typed selection")
                self.assertEqual(console.read_until(reading, b"", lambda data: False, 0.2),
                                 b"\n" if status == 0 else b"")
                self.assert_restored(terminal)

    def test_a_reader_that_leaves_ends_the_run_without_a_key(self):
        # It leaves while the run counts, and so a write fails; or it leaves
        # once all has come, the pause's prompt too, while the pause waits: a
        # pipe then reports an error, a socket a hang-up.
        at_the_pause = (console.expected_output(self.english, [console.MENU, *range(1, 11)])
                        + console.PAUSE_PROMPT)
        ways = [
            ("while counting", os.pipe, b"6\n100000000\n",
             console.expected_output(self.english, [console.MENU, console.NUMBER, 1, 2, 3])),
            ("at the pause", os.pipe, b"1\n", at_the_pause),
            ("at the pause, on a socket", socket.socketpair, b"1\n", at_the_pause),
        ]
        for name, kind, typed, read in ways:
            with self.subTest(name):
                if SELECT_SEES_NO_READER_LEAVE and read is at_the_pause:
                    self.skipTest("pselect() sees no reader of standard output leave")
                terminal, reading = self.start_with_output_on(kind)
                terminal.type(typed)
                seen = console.read_until(reading, b"", lambda data: len(data) >= len(read),
                                          REPORT_SECONDS)
                os.close(reading)
                self.assertEqual(seen[:len(read)], read)
                self.assertEqual(terminal.process.wait(REPORT_SECONDS), 0)
                self.assert_restored(terminal)

    def test_a_prompt_that_cannot_be_written_puts_the_terminal_back(self):
        # The pause's prompt is the run's third write; it fails, and the run
        # ends without waiting for a key.
        if not console.takes_preload(self.english):
            self.skipTest(console.NO_PRELOAD)
        with tempfile.TemporaryFile() as output:
            terminal = Terminal(self.english, stdout=output, env=console.full_at_write(3))
            self.addCleanup(terminal.close)
            terminal.type(b"4\n")
            self.assertEqual(terminal.process.wait(REPORT_SECONDS), 1)
            self.assertEqual(terminal.settings(), terminal.settings_before)
            self.assertEqual(terminal.process.stderr.read(),
                             console.failure_line(self.english, os.strerror(errno.ENOSPC)))

    def start_at_a_stuck_pipe(self, start):
        """Starts program 4 with start(edition, stdout=...), a Terminal or a
        ForegroundJob, with standard output on a StuckPipe; gives both once
        the pause's prompt waits for the reader."""
        pipe = console.StuckPipe(self.english)
        self.addCleanup(pipe.close)
        terminal = start(self.english, stdout=pipe.writing)
        self.addCleanup(terminal.close)
        terminal.type(b"4\n")
        pipe.wait_for_the_prompt()
        return pipe, terminal

    def test_sigterm_ends_a_pause_whose_prompt_waits_for_the_reader(self):
        _, terminal = self.start_at_a_stuck_pipe(Terminal)
        terminal.process.send_signal(signal.SIGTERM)
        self.assertEqual(terminal.process.wait(REPORT_SECONDS), -signal.SIGTERM)
        self.assert_restored(terminal)

    def test_a_stop_while_the_prompt_waits_loses_none_of_it(self):
        pipe, job = self.start_at_a_stuck_pipe(ForegroundJob)
        job.type(b"\x1a")
        self.assertEqual(job.next_report(REPORT_SECONDS), f"stopped {signal.SIGTSTP}")
        job.signal(signal.SIGCONT)
        self.assertEqual(job.next_report(REPORT_SECONDS), "continued")
        self.assertEqual(pipe.drain_until(console.PAUSE_PROMPT),
                         pipe.before_pause + console.PAUSE_PROMPT)
        job.type(b"q")
        self.assertEqual(job.next_report(REPORT_SECONDS), "ended 0")
        self.assertEqual(console.read_until(pipe.reading, b"", lambda data: data == b"\n",
                                            REPORT_SECONDS), b"\n")
        self.assert_restored(job)

    def test_the_menu_read_is_an_ordinary_line(self):
        # Nothing changes the terminal before the pause: the selection is echoed
        # and waits for Enter, and an invalid one ends without touching it.
        terminal = Terminal(self.english)
        self.addCleanup(terminal.close)
        terminal.read_until(self.english.menu_prompt)
        terminal.type(b"9")
        terminal.read_until(MENU_ECHO := self.english.menu_prompt + b"9")
        time.sleep(0.3)
        self.assertIsNone(terminal.process.poll())
        terminal.type(b"\n")
        self.assertEqual(terminal.process.wait(10), 0)
        self.assertEqual(terminal.rest_of_screen(), MENU_ECHO + b"\r\n")
        self.assert_restored(terminal)


if __name__ == "__main__":
    unittest.main()
