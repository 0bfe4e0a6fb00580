"""Corners of the pause that an ordinary run seldom reaches: a stop or a
signal just before one terminal call (held back for a moment by
tests/preload/delay_call.cpp), no descriptor free, a terminal
descriptor past select()'s reach, output stopped with Ctrl-S, a signal that
the parent left blocked, and standard output on a terminal of its own."""

import os
import resource
import signal
import subprocess
import sys
import termios
import time
import tty
import unittest

import console
from console import EDITIONS, REPORT_SECONDS, ForegroundJob, Terminal, single_key
from job_shells import (cpu_nanoseconds, hand_over, key_ends_the_job, life, reach_the_pause,
                        wait_for)

ENGLISH = next(edition for edition in EDITIONS if edition.pauses)

# How long the held call waits, and how long the pause is watched.
HELD_SECONDS = 0.6
WATCH_SECONDS = 0.5

# The most processor time a waiting pause may use, a second.
CPU_SHARE = 0.05

SANITIZED = os.environ.get("SANITIZED") == "1"

# Starts the command after it with descriptors 3 to 1030 open.
TAKE_DESCRIPTORS = """
import os, resource, sys
resource.setrlimit(resource.RLIMIT_NOFILE, (2048, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
for descriptor in range(3, 1031):
    os.dup2(0, descriptor, inheritable=True)
os.execvp(sys.argv[1], sys.argv[1:])
"""


def holding_back(call, at=1):
    """The environment in which the program's `at`-th `call` waits HELD_SECONDS;
    skips the test for a statically linked program, which loads no library."""
    if not console.takes_preload(ENGLISH):
        raise unittest.SkipTest(console.NO_PRELOAD)
    asan = os.environ.get("ASAN_OPTIONS", "")
    return dict(os.environ, LD_PRELOAD=os.environ["DELAY_CALL_LIBRARY"], DELAY_CALL=call,
                DELAY_AT=str(at), DELAY_SECONDS=str(HELD_SECONDS),
                ASAN_OPTIONS=f"{asan}:verify_asan_link_order=0".lstrip(":"))


class PauseCornersTest(unittest.TestCase):
    def at_the_prompt(self, terminal, at_the_menu=None):
        """Program 4 up to the pause's prompt, which is out before any mode is set."""
        self.addCleanup(terminal.close)
        return reach_the_pause(terminal, ENGLISH, at_the_menu)

    def test_a_job_moved_to_the_background_as_it_sets_its_mode_leaves_the_terminal(self):
        # SIGSTOP and bg come after the pause has found itself in the
        # foreground and before it sets its mode: the system must refuse the
        # setting, with the stop it sends a job in the background.
        job = self.at_the_prompt(ForegroundJob(ENGLISH, env=holding_back("tcsetattr")))
        time.sleep(HELD_SECONDS / 3)
        job.signal(signal.SIGSTOP)
        self.assertEqual(job.next_report(REPORT_SECONDS), f"stopped {signal.SIGSTOP}")
        self.assertEqual(job.to_background(), "background")
        foreground = job.settings()
        job.signal(signal.SIGCONT)
        time.sleep(HELD_SECONDS + WATCH_SECONDS)
        self.assertEqual(job.settings(), foreground, "set from the background")
        stopped = life(job.pid) == "stop"
        hand_over(job)
        if stopped:
            job.signal(signal.SIGCONT)
        wait_for(lambda: single_key(job.settings()), "single-key mode after fg", 1.0)
        key_ends_the_job(job)

    def test_a_job_moved_to_the_background_as_it_takes_its_key_leaves_the_input(self):
        # SIGSTOP and bg come as the pause reads its key, or as it drops the
        # rest of the input after it: from the background the system must
        # refuse both, and the foreground's typed-ahead input stays.
        for call in ("read", "tcflush"):
            with self.subTest(call):
                job = self.at_the_prompt(ForegroundJob(ENGLISH, env=holding_back(call)))
                job.wait_for_single_key()
                job.type(b"q")
                time.sleep(HELD_SECONDS / 3)
                job.signal(signal.SIGSTOP)
                self.assertEqual(job.next_report(REPORT_SECONDS), f"stopped {signal.SIGSTOP}")
                self.assertEqual(job.to_background(), "background")
                job.type(b"abc")
                wait_for(lambda job=job: console.pending_bytes(job.slave) >= 3, "typed ahead")
                typed, foreground = console.pending_bytes(job.slave), job.settings()
                job.signal(signal.SIGCONT)
                time.sleep(HELD_SECONDS + WATCH_SECONDS)
                self.assertNotEqual(life(job.pid), "end", "it ended in the background")
                self.assertEqual(console.pending_bytes(job.slave), typed,
                                 "it took the foreground's input")
                self.assertEqual(job.settings(), foreground)
                termios.tcflush(job.slave, termios.TCIFLUSH)
                stopped = life(job.pid) == "stop"
                hand_over(job)
                if stopped:
                    job.signal(signal.SIGCONT)
                if call == "read":
                    wait_for(lambda job=job: single_key(job.settings()), "single-key mode", 1.0)
                key_ends_the_job(job)

    def test_output_stopped_just_before_the_line_end_holds_it_back(self):
        # Ctrl-S comes after the pause found that the newline can go, before
        # it writes it: the write that would block waits for Ctrl-Q.
        terminal = self.at_the_prompt(Terminal(ENGLISH, env=holding_back("write")))
        terminal.wait_for_single_key()
        end = len(terminal.screen)
        terminal.type(b"q")
        time.sleep(HELD_SECONDS / 3)
        terminal.type(b"\x13")
        time.sleep(HELD_SECONDS + WATCH_SECONDS)
        self.assertIsNone(terminal.process.poll(), "it ended before its line end went out")
        terminal.type(b"\x11")
        self.assertEqual(terminal.process.wait(REPORT_SECONDS), 0)
        self.assertEqual(terminal.rest_of_screen()[end:], b"\r\n")
        self.assertEqual(terminal.process.stderr.read(), b"")

    def test_a_signal_ends_the_run_while_output_stopped_holds_the_line_end(self):
        # Ctrl-S comes after the pause found that the newline can go, before
        # it writes it, and then SIGTERM: the write must not wait for Ctrl-Q
        # with the signal shut out.
        terminal = self.at_the_prompt(Terminal(ENGLISH, env=holding_back("write")))
        terminal.wait_for_single_key()
        terminal.type(b"q")
        time.sleep(HELD_SECONDS / 3)
        terminal.type(b"\x13")
        terminal.process.send_signal(signal.SIGTERM)
        try:
            self.assertEqual(terminal.process.wait(HELD_SECONDS + REPORT_SECONDS),
                             -signal.SIGTERM)
        finally:
            terminal.type(b"\x11")
        self.assertEqual(terminal.settings(), terminal.settings_before)

    def test_a_signal_just_after_the_key_ends_the_run_by_it(self):
        # SIGTERM comes while the pause drops the rest of the input after its
        # key, while it puts the terminal back, or while it writes the line's
        # end, past its last wait: it still ends the run, with the terminal
        # put back and the line ended.
        for call, at in (("tcflush", 1), ("tcsetattr", 2), ("write", 1)):
            with self.subTest(f"{call} #{at}"):
                self.check_a_signal_just_after_the_key(holding_back(call, at))

    def check_a_signal_just_after_the_key(self, env):
        terminal = self.at_the_prompt(Terminal(ENGLISH, env=env))
        terminal.wait_for_single_key()
        terminal.type(b"q")
        time.sleep(HELD_SECONDS / 3)
        terminal.process.send_signal(signal.SIGTERM)
        self.assertEqual(terminal.process.wait(REPORT_SECONDS), -signal.SIGTERM)
        ended = console.PAUSE_PROMPT + b"\r\n"
        self.assertTrue(terminal.read_until(ended).endswith(ended), "the line was not ended")
        self.assertEqual(terminal.settings(), terminal.settings_before)

    def test_in_the_background_with_the_terminal_signals_ignored_it_reads_nothing(self):
        # SIGCONT, SIGTTIN and SIGTTOU ignored: nothing tells the pause that
        # SIGSTOP and bg moved it, so it must look again before it reads.
        job = self.at_the_prompt(ForegroundJob(ENGLISH, ignored=["SIGCONT", "SIGTTIN",
                                                                 "SIGTTOU"]))
        job.wait_for_single_key()
        job.signal(signal.SIGSTOP)
        self.assertEqual(job.next_report(REPORT_SECONDS), f"stopped {signal.SIGSTOP}")
        self.assertEqual(job.to_background(), "background")
        job.signal(signal.SIGCONT)
        job.type(b"abc\n")
        used, start = cpu_nanoseconds(job.pid), time.monotonic()
        reports = []
        while report := job.next_report(WATCH_SECONDS):
            reports.append(report)
        self.assertEqual(reports, ["continued"], "it ended in the background")
        share = (cpu_nanoseconds(job.pid) - used) / 1e9 / (time.monotonic() - start)
        self.assertLess(share, CPU_SHARE, "it spun on the input in the background")
        self.assertEqual(console.pending_bytes(job.slave), 4, "it read the foreground's input")
        termios.tcflush(job.slave, termios.TCIFLUSH)
        hand_over(job)
        wait_for(lambda: single_key(job.settings()), "single-key mode after fg", 1.0)
        key_ends_the_job(job)

    def test_a_signal_ends_the_run_with_output_stopped_and_no_descriptor_free(self):
        # The newline cannot go out and no descriptor is left to look without
        # waiting: the run ends at once all the same.
        if SANITIZED:
            self.skipTest("UndefinedBehaviorSanitizer needs descriptors of its own")
        terminal = self.at_the_prompt(Terminal(ENGLISH), lambda t: resource.prlimit(
            t.process.pid, resource.RLIMIT_NOFILE, (3, 3)))
        terminal.wait_for_single_key()
        terminal.type(b"\x13")
        time.sleep(0.1)
        terminal.process.send_signal(signal.SIGTERM)
        self.assertEqual(terminal.process.wait(REPORT_SECONDS), -signal.SIGTERM)
        self.assertEqual(terminal.settings(), terminal.settings_before)
        terminal.type(b"\x11")

    def test_a_terminal_descriptor_past_select_still_gets_the_line_end(self):
        # The edition starts with descriptors 3 to 1030 taken, so the terminal
        # opened anew for the line end lies past FD_SETSIZE.
        if resource.getrlimit(resource.RLIMIT_NOFILE)[1] < 2048:
            self.skipTest("no room for 2048 descriptors")
        terminal = self.at_the_prompt(Terminal(ENGLISH, [sys.executable, "-c", TAKE_DESCRIPTORS,
                                                         *console.command(ENGLISH)]))
        terminal.wait_for_single_key()
        end = len(terminal.screen)
        terminal.type(b"q")
        self.assertEqual(terminal.process.wait(REPORT_SECONDS), 0)
        self.assertEqual(terminal.rest_of_screen()[end:], b"\r\n")
        self.assertEqual(terminal.settings(), terminal.settings_before)

    def test_output_stopped_with_ctrl_s_holds_the_line_end_back(self):
        # At a terminal left non-blocking, the newline after the key meets
        # output stopped with Ctrl-S: it waits for Ctrl-Q, not a failure.
        terminal = self.at_the_prompt(Terminal(ENGLISH, nonblocking=True))
        terminal.wait_for_single_key()
        end = len(terminal.screen)
        terminal.type(b"\x13")
        time.sleep(0.1)
        terminal.type(b"q")
        time.sleep(WATCH_SECONDS)
        self.assertIsNone(terminal.process.poll(), "it ended before its line end went out")
        terminal.type(b"\x11")
        self.assertEqual(terminal.process.wait(REPORT_SECONDS), 0)
        self.assertEqual(terminal.rest_of_screen()[end:], b"\r\n")
        self.assertEqual(terminal.process.stderr.read(), b"")

    def test_on_a_pipe_a_signal_the_parent_blocked_stays_blocked(self):
        process = subprocess.Popen(
            console.command(ENGLISH), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            preexec_fn=lambda: signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1}))
        self.addCleanup(lambda: process.poll() is None and process.kill())
        for stream in (process.stdin, process.stdout, process.stderr):
            self.addCleanup(stream.close)
        process.stdin.write(b"4\n")
        process.stdin.flush()
        shown = console.expected_output(ENGLISH, console.BEFORE_PAUSE) + console.PAUSE_PROMPT
        self.assertEqual(console.read_until(process.stdout.fileno(), b"",
                                            lambda data: data.endswith(shown), REPORT_SECONDS),
                         shown)
        time.sleep(0.2)
        process.send_signal(signal.SIGUSR1)
        time.sleep(WATCH_SECONDS)
        self.assertIsNone(process.poll(), "a blocked signal ended the run")
        process.stdin.write(b"x")
        process.stdin.flush()
        self.assertEqual(process.wait(REPORT_SECONDS), 0)

    def test_the_line_end_goes_to_standard_outputs_own_terminal(self):
        # Standard output is a second terminal: the key comes from the first,
        # and the newline after it goes to the second only.
        master, slave = os.openpty()
        for fd in (master, slave):
            self.addCleanup(os.close, fd)
        tty.setraw(slave)
        terminal = Terminal(ENGLISH, stdout=slave)
        self.addCleanup(terminal.close)
        terminal.type(b"4\n")
        shown = console.expected_output(ENGLISH, console.BEFORE_PAUSE) + console.PAUSE_PROMPT
        self.assertEqual(console.read_until(master, b"", lambda data: data.endswith(shown),
                                            REPORT_SECONDS), shown)
        terminal.wait_for_single_key()
        seen = len(terminal.read_until(b"4\r\n"))
        terminal.type(b"q")
        self.assertEqual(terminal.process.wait(REPORT_SECONDS), 0)
        self.assertEqual(console.read_until(master, b"", lambda data: data == b"\n",
                                            REPORT_SECONDS), b"\n")
        self.assertEqual(terminal.rest_of_screen()[seen:], b"")


if __name__ == "__main__":
    unittest.main()
