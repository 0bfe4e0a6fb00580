"""What a user is owed by a pause at a terminal under job control, as a small
state machine written from the rules of job control, not from the program.

A state says whether the pause runs, is stopped or has ended (with its status),
whether its group has the terminal, whether another program holds the
terminal in the foreground, how many typed bytes wait unread there and whose
they are, which ending signal waits for it to run, and whether it has taken
its key. An event may lead to more than one state, since the order in which
the system delivers things is not the test's to choose; the observed process
tells which one came. Two shells drive the events: a real `bash -i` ("bash"),
whose line editor reads every byte typed while it has the terminal, and the
tests' own job shell ("job", foreground_job.py), which reads nothing and
leaves a stopped job the terminal until bg or fg.

A sequence is left out where a shell cannot make one of its events happen to
every state the pause may be in by then: Ctrl-Z but to a pause running in the
foreground (bash ignores it at its prompt, the job shell would stop itself,
and a stopped job does not take it); bg but for a stopped job with the shell
reading; fg to a pause running in the foreground, or while the other program
holds the terminal; SIGSTOP to a stopped pause; Ctrl-C but where the pause's
group has the terminal (bash only clears its line, and the job shell would
take it), and in bash not while stopped, when bash has the terminal; the
other program but where the shell has the terminal; "key" but to a running
pause, "ahead" but to a stopped one; and anything once the pause has ended
in every state it may be in. A key followed by Ctrl-Z, SIGSTOP, SIGTERM or
Ctrl-C goes with it in one moment, with no check between."""

import dataclasses
import itertools
import random
import signal

EVENTS = ("key", "ctrl-z", "bg", "fg", "stop", "cont", "term", "ctrl-c", "other", "ahead")

# Events typed or sent at once after a key at the waiting pause, with no check
# between: the pause may see the key first or the other event first.
WITH_THE_KEY = ("ctrl-z", "stop", "term", "ctrl-c")


@dataclasses.dataclass(frozen=True)
class State:
    life: str = "run"  # "run", "stop" or "end"
    foreground: bool = True  # the pause's group has the terminal
    other: bool = False  # another program holds the terminal in the foreground
    typed: int = 0  # bytes waiting unread at the terminal
    typed_for_pause: bool = False  # typed while the pause's group had the terminal
    ending: frozenset = frozenset()  # ending signals sent while it was stopped
    key_taken: bool = False  # it has its key, and ends once it runs
    status: int | None = None

    @property
    def waiting(self):
        """Running in the foreground with the key still to come."""
        return self.life == "run" and self.foreground and not self.key_taken


def ended(state, status):
    """`state` once the pause has ended with `status`, where it was."""
    return dataclasses.replace(state, life="end", status=status, ending=frozenset(),
                               key_taken=False)


def allowed(state, event, shell):
    """Whether `shell` can make `event` happen to the live `state`."""
    running, stopped = state.life == "run", state.life == "stop"
    shell_has_it = not state.foreground and not state.other
    return {
        "key": running,
        "ahead": stopped,
        "ctrl-z": running and state.foreground,
        "bg": stopped and not state.other,
        "fg": not state.other and (stopped or not state.foreground),
        "stop": running,
        "cont": True,
        "term": True,
        # Ctrl-C goes to the terminal's foreground: the job shell would take it.
        "ctrl-c": state.foreground and (running or shell == "job"),
        "other": shell_has_it,
    }[event]


def continued(state):
    """The states once a stopped pause runs again where it is."""
    if state.ending:
        # Any of them may be the one that the pause takes first.
        return {ended(state, -number) for number in state.ending}
    if state.key_taken:
        return {ended(state, 0)}
    if state.foreground:
        if state.typed and state.typed_for_pause:
            return {ended(dataclasses.replace(state, typed=0), 0)}
        return {dataclasses.replace(state, life="run")}
    # In the background it may stop itself by SIGTTOU, as the system stops a
    # job that touches the terminal from there.
    return {dataclasses.replace(state, life=life) for life in ("run", "stop")}


def typed(state, shell, count=None):
    """The state once a byte is typed that the pause does not read now. The
    job shell types an Enter after it, so that it shows as unread at a
    terminal in line mode too."""
    if shell == "bash" and not state.foreground and not state.other:
        return state  # bash's line editor reads it
    count = count or (2 if shell == "job" else 1)
    return dataclasses.replace(state, typed=state.typed + count,
                               typed_for_pause=state.typed_for_pause or state.foreground)


def after(state, event, shell):
    """The states that `event` may lead to from the live `state`."""
    replace = dataclasses.replace
    if event in ("key", "ahead"):
        if state.waiting:
            return {ended(state, 0)}
        return {typed(state, shell)}
    if event == "ctrl-z":
        # The terminal drops its unread input as it sends the signal.
        state = replace(state, typed=0, typed_for_pause=False)
    if event in ("ctrl-z", "stop"):
        if state.life == "stop":
            return {state}
        # bash takes the terminal back from a job that stops.
        return {replace(state, life="stop", foreground=state.foreground and shell == "job")}
    if event == "bg":
        return continued(replace(state, foreground=False, typed_for_pause=False))
    if event == "fg":
        # A shell reads what was typed for it before it hands over the terminal.
        gets = state if state.foreground else replace(state, foreground=True, typed=0)
        return continued(gets) if state.life == "stop" else {gets}
    if event == "cont":
        return continued(state) if state.life == "stop" else {state}
    if event == "ctrl-c":
        state = replace(state, typed=0, typed_for_pause=False)
    if event in ("term", "ctrl-c"):
        number = signal.SIGTERM if event == "term" else signal.SIGINT
        if state.life == "run":
            return {ended(state, -number)}
        return {replace(state, ending=state.ending | {number})}
    if event == "other":
        return {replace(state, other=True)}
    raise ValueError(event)


def after_key_with(state, event, shell):
    """The states once a key and `event` come together at the waiting pause:
    the key taken first, or the event first with the key unread or taken."""
    with_key_unread = typed(state, shell, 1)
    with_key_taken = dataclasses.replace(state, key_taken=True)
    states = {ended(state, 0)}
    for before in (with_key_unread, with_key_taken):
        states |= {settled(s, shell) for s in after(before, event, shell)}
    if event in ("term", "ctrl-c"):
        states = {s for s in states if s.life == "end"}
    return states


def settled(state, shell):
    """A state as the shell leaves it: bash reads at once what waits while its
    line editor has the terminal."""
    if shell == "bash" and state.life != "end" and not state.foreground and not state.other:
        return dataclasses.replace(state, typed=0, typed_for_pause=False)
    return state


def other_leaves(states):
    """The states once the other program has read what was typed for it and
    put its settings back, whether the pause is still there or not."""
    return frozenset(dataclasses.replace(s, other=False, typed=0) for s in states)


def drift(states):
    """`states` and those they may come to on their own: a pause running in
    the background may stop itself by SIGTTOU at any moment."""
    return frozenset(states) | {dataclasses.replace(s, life="stop") for s in states
                                if s.life == "run" and not s.foreground}


def step(states, event, shell):
    """The live states of `states` after `event`; ended ones stay as they are."""
    result = set()
    for state in states:
        if state.life == "end":
            result.add(state)
        else:
            result |= {settled(s, shell) for s in after(state, event, shell)}
    return frozenset(result)


def steps(sequence):
    """The sequence's events as they are sent: a key glued to a stop or an
    ending signal that follows it at once."""
    grouped, at = [], 0
    while at < len(sequence):
        if sequence[at] == "key" and at + 1 < len(sequence) and sequence[at + 1] in WITH_THE_KEY:
            grouped.append(("key", sequence[at + 1]))
            at += 2
        else:
            grouped.append((sequence[at],))
            at += 1
    return grouped


def apply(states, group, shell):
    """step() for one group of steps(): a key with its companion, or one event."""
    if len(group) == 1:
        return step(states, group[0], shell)
    result = set()
    for state in states:
        if state.life == "end":
            result.add(state)
        elif state.waiting:
            result |= after_key_with(state, group[1], shell)
        else:
            result |= step(step({state}, "key", shell), group[1], shell)
    return frozenset(result)


def makeable(sequence, shell):
    """Whether `shell` can make every event of `sequence` happen, each to every
    state the pause may be in by then, and the pause may still be alive
    before the last."""
    states = frozenset({State()})
    for group in steps(sequence):
        live = [s for s in states if s.life != "end"]
        if not live:
            return False
        for event in group[:1]:
            if not all(allowed(s, event, shell) for s in live):
                return False
        if len(group) == 2 and not all(
                allowed(s, group[1], shell) for s in live if not s.waiting):
            return False
        states = apply(states, group, shell)
    return True


def short_sequences(shell, longest=3):
    """Every makeable sequence of one to `longest` events."""
    return [list(sequence) for length in range(1, longest + 1)
            for sequence in itertools.product(EVENTS, repeat=length)
            if makeable(sequence, shell)]


def random_sequences(shell, count, length, seed):
    """`count` makeable sequences of `length` events, drawn with `seed`."""
    chosen = random.Random(seed)
    found = []
    while len(found) < count:
        sequence = []
        while len(sequence) < length:
            options = [e for e in EVENTS if makeable(sequence + [e], shell)]
            if not options:
                break
            sequence.append(chosen.choice(options))
        if len(sequence) == length:
            found.append(sequence)
    return found
