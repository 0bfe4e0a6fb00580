"""The pause under job control, held against a model of what a user is owed
(job_control_model.py), in a real interactive bash and in the tests' own job
shell (job_shells.py): every sequence of up to three events that a shell can
make, and a seeded sample of longer ones.

After every event: running in the foreground with its key to come, the pause
is in single-key mode within half a second, sleeps outside read(), and uses
little processor time; stopped or in the background, the foreground's
settings and its unread input are as they were; ended, it ended with the
status its last event owes, with its line ended where it was waiting in the
foreground. Whatever is left at the end is brought to the foreground and
given its key; the terminal is then as before the run where the pause ended
in the foreground, and as the shell had it where it ended in the background."""

import os
import random
import time
import unittest

import job_control_model as model
from console import EDITIONS, REPORT_SECONDS, single_key
from job_shells import SHELLS, blocked_in_read, cpu_nanoseconds
from test_pause_tty import each_at_once

# The bound that the user is owed for single-key mode once the pause runs in
# the foreground.
SINGLE_KEY_SECONDS = 0.5

# How long each state is watched for a change that should not come.
WATCH_SECONDS = 0.3

# The most processor time a waiting pause may use, a second.
CPU_SHARE = 0.05

# The longer sequences: how many for each shell, how long, and the seed,
# which RANDOM_SEED may change to draw another sample.
LONGER_COUNT, LONGER_LENGTH = 40, 6
SEED = int(os.environ.get("RANDOM_SEED", "32"))

ENGLISH = next(edition for edition in EDITIONS if edition.pauses)


def describe(states):
    """The states a failure names, one short phrase each."""
    return " or ".join(sorted(
        f"{s.life}{' fg' if s.foreground else ''}{' other' if s.other else ''}"
        f"{f' typed {s.typed}' if s.typed else ''}{' key taken' if s.key_taken else ''}"
        f"{f' status {s.status}' if s.life == 'end' else ''}" for s in states))


def finishing(states):
    """What brings the pause home once the sequence is over: the other
    program leaves, fg, then the key."""
    state = next(iter(states))
    if state.other:
        return ("other-leaves",)
    if state.life == "end":
        return None
    if state.life == "stop" or not state.foreground:
        return ("fg",)
    return ("key",)


class Run:
    """One sequence in one shell, event by event, each checked against the
    states that the model allows."""

    def __init__(self, shell_name, sequence):
        self.name = shell_name
        self.shell = SHELLS[shell_name](ENGLISH)
        self.states = frozenset({model.State()})
        self.statuses = None  # an end whose status bash tells only later
        self.done = []
        self.sequence = sequence

    def fail(self, message):
        raise AssertionError(f"{self.name}: {' '.join(self.sequence)}: after "
                             f"{' '.join('+'.join(g) for g in self.done)}: {message}")

    def observed(self):
        """The candidates that match how the pause is seen now."""
        life, pending = self.shell.life(), self.shell.pending()
        return frozenset(s for s in self.states
                         if s.life == life and (life == "end" or s.typed == pending)), life, pending

    def wait_for_match(self, expected):
        self.states = expected
        deadline = time.monotonic() + REPORT_SECONDS
        while True:
            matching, life, pending = self.observed()
            if matching:
                self.states = matching
                return
            if time.monotonic() > deadline:
                self.fail(f"expected {describe(expected)}, saw {life} with {pending} bytes unread")
            time.sleep(0.01)

    def take(self, group):
        before_states, before_settings = self.states, self.shell.settings()
        mark = self.shell.mark()
        self.done.append(group)
        self.shell.send(group, next(iter(before_states)))
        if group == ("other-leaves",):
            expected = model.other_leaves(before_states)
        else:
            expected = model.drift(model.apply(before_states, group, self.name))
        self.wait_for_match(expected)
        self.shell.settled(next(iter(before_states)), group[-1], next(iter(self.states)), mark)
        if all(s.life == "end" for s in before_states):
            return
        # A pause seen running may be on its way to an end that was expected.
        if all(s.waiting for s in self.states):
            self.check_waiting(expected)
        elif all(s.life != "end" for s in self.states):
            self.check_aside(expected, before_settings, group)
        if all(s.life == "end" for s in self.states):
            self.check_end(before_states, group, mark)

    def ended_instead(self, expected):
        """Takes the end that the pause came to meanwhile, where one was expected."""
        self.states = frozenset(s for s in expected if s.life == "end")
        if not self.states:
            self.fail("it ended, where it should have gone on")
        return None

    def check_end(self, before_states, group, mark):
        before = next(iter(before_states))
        in_foreground = before.foreground or group[-1] == "fg"
        status = self.shell.status(in_foreground, mark)
        allowed = {s.status for s in self.states}
        if status is None:
            self.statuses = allowed
        elif status not in allowed:
            self.fail(f"ended with status {status}, expected {sorted(allowed)}")
        if all(s.waiting for s in before_states) and group[0] in ("key", "term", "ctrl-c"):
            if not self.shell.screen_since(mark).startswith(b"\r\n"):
                self.fail(f"the pause's line was not ended: {self.shell.screen_since(mark)!r}")
        state = next(iter(self.states))
        if not in_foreground:
            if self.shell.settings() != self.shell.foreground_settings(state):
                self.fail("ending in the background, it changed the foreground's settings")
            if self.shell.pending() != state.typed:
                self.fail("ending in the background, it took the foreground's input")

    def check_waiting(self, expected):
        deadline = time.monotonic() + REPORT_SECONDS
        while not (self.shell.in_foreground() and self.shell.life() == "run"):
            if self.shell.life() == "end":
                return self.ended_instead(expected)
            if time.monotonic() > deadline:
                self.fail("not running in the foreground")
            time.sleep(0.005)
        deadline = time.monotonic() + SINGLE_KEY_SECONDS
        # bash's line editor sets single-key mode too: it counts only while
        # the pause has the terminal.
        while not (self.shell.in_foreground() and single_key(self.shell.settings())):
            if self.shell.life() == "end":
                return self.ended_instead(expected)
            if time.monotonic() > deadline:
                reading = " (it sleeps in read())" if blocked_in_read(self.shell.pid) else ""
                self.fail(f"no single-key mode within {SINGLE_KEY_SECONDS} s in the "
                          f"foreground{reading}")
            time.sleep(0.005)
        self.watch(lambda: blocked_in_read(self.shell.pid) and self.fail(
            "it sleeps in read(), where Ctrl-C cannot end it"))
        if self.shell.life() == "end":
            return self.ended_instead(expected)
        if not (self.shell.in_foreground() and single_key(self.shell.settings())
                and self.shell.life() == "run"):
            self.fail("it left single-key mode, or stopped, while it waited for its key")
        return None

    def check_aside(self, expected, before_settings, group):
        self.watch(lambda: None)
        self.states = expected
        matching, life, pending = self.observed()
        if not matching:
            self.fail(f"changed on its own to {life} with {pending} bytes unread")
        self.states = matching
        state = next(iter(matching))
        if state.life == "end":
            return
        if state.foreground:
            # Stopped while its group has the terminal: as Ctrl-Z put it back,
            # or as it was, under SIGSTOP, which cannot be caught.
            owed = [before_settings]
            if "ctrl-z" in group or group == ("key", "stop"):
                owed.append(self.shell.settings_before)
        else:
            owed = [self.shell.foreground_settings(state)]
        if self.shell.settings() not in owed:
            self.fail("the foreground's settings changed while the pause was stopped or "
                      "in the background")

    def watch(self, look):
        """Watches the pause for WATCH_SECONDS, calling look() now and then,
        and checks the processor time it used meanwhile."""
        start, used = time.monotonic(), cpu_nanoseconds(self.shell.pid)
        while time.monotonic() - start < WATCH_SECONDS:
            look()
            time.sleep(0.02)
        now = cpu_nanoseconds(self.shell.pid)
        if used is not None and now is not None:
            share = (now - used) / 1e9 / (time.monotonic() - start)
            if share > CPU_SHARE:
                self.fail(f"it used {share:.3f} s of processor time a second")

    def run(self):
        groups = model.steps(self.sequence)
        while True:
            group = groups.pop(0) if groups else finishing(self.states)
            if group is None:
                break
            # Once the pause has ended, only the other program is left to leave.
            if all(s.life == "end" for s in self.states) and group != ("other-leaves",):
                continue
            self.take(group)
        status = self.shell.final_status() if self.statuses is not None else None
        if self.statuses is not None and status not in self.statuses:
            self.fail(f"ended with status {status}, expected {sorted(self.statuses)}")
        ended_in_foreground = any(s.foreground for s in self.states)
        settings, settings_before, errors = self.shell.final_check(ended_in_foreground)
        if settings != settings_before:
            self.fail(f"the terminal was left as {settings!r}, not as before the run")
        if errors:
            self.fail(f"standard error: {errors!r}")

    def close(self):
        self.shell.close()


def check_sequence(shell_name, sequence):
    run = Run(shell_name, sequence)
    try:
        run.run()
    finally:
        run.close()


def sequences(shell_name):
    """The named sequences that run in `shell_name`: every short one and the
    sample of longer ones."""
    short = model.short_sequences(shell_name)
    longer = model.random_sequences(shell_name, LONGER_COUNT, LONGER_LENGTH,
                                    random.Random(f"{SEED} {shell_name}").random())
    return [(f"{shell_name}: {' '.join(s)}", (shell_name, s)) for s in short + longer]


class PauseUnderJobControlTest(unittest.TestCase):
    def test_every_short_sequence_in_bash(self):
        self.check_all("bash")

    def test_every_short_sequence_in_the_job_shell(self):
        self.check_all("job")

    def check_all(self, shell_name):
        only = os.environ.get("SEQUENCE")
        cases = [c for c in sequences(shell_name) if only is None or c[0].endswith(only)]
        start = time.monotonic()
        each_at_once(self, cases, lambda case: check_sequence(*case))
        print(f"{shell_name}: {len(cases)} sequences in {time.monotonic() - start:.1f} s")


if __name__ == "__main__":
    unittest.main()
