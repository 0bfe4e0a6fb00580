"""What the benchmark scripts share: paired runs of two commands, and a line
for each figure beside its target, with the misses gathered for the end."""

import statistics
import time

missed = []


def report(label, figure, target, ok):
    """Prints one figure beside its target, and notes a miss."""
    print(f"{label}: {figure} (target {target})  {'OK' if ok else 'MISSED'}", flush=True)
    if not ok:
        missed.append(label)


def report_ratio(label, ours, theirs, against, target):
    """Prints the ratio of two median times beside its target, and notes a
    miss."""
    ratio = ours / theirs
    report(label, f"{ratio:.3f} ({ours:.3f} s against {theirs:.3f} s for {against})",
           f"<= {target}", ratio <= target)


def timed(run):
    """A callable that calls `run` and gives back how many seconds it took."""
    def measure():
        started = time.perf_counter()
        run()
        return time.perf_counter() - started
    return measure


def paired_times(*runs, rounds):
    """The times of `rounds` calls of each callable, which gives back its own
    time, one list per callable; each round runs them all, in reversed order
    every other round, so that a machine that is busy slows every one alike."""
    times = [[] for _ in runs]
    for round_ in range(rounds):
        order = range(len(runs)) if round_ % 2 == 0 else reversed(range(len(runs)))
        for side in order:
            times[side].append(runs[side]())
    return times


def paired_medians(*runs, rounds):
    """The median of each callable's times from paired_times."""
    return tuple(statistics.median(side) for side in paired_times(*runs, rounds=rounds))


def report_paired(label, ours, theirs, against, target):
    """Prints the median of the rounds' own ratios of paired runs, `ours` and
    `theirs` round by round, beside its target, with the least and the most of
    them, and notes a miss. The two runs of a round are taken one after the
    other, so their ratio leaves out most of a load that comes and goes over
    the rounds, which the ratio of the two medians keeps."""
    ratios = sorted(mine / other for mine, other in zip(ours, theirs))
    ratio = statistics.median(ratios)
    report(label, f"{ratio:.3f}, the median of {len(ratios)} rounds' ratios from "
           f"{ratios[0]:.3f} to {ratios[-1]:.3f} (medians {statistics.median(ours):.3f} s "
           f"against {statistics.median(theirs):.3f} s for {against})", f"<= {target}",
           ratio <= target)


def summary():
    """Prints whether every target was met; the exit status to go with it."""
    print()
    if missed:
        print(f"{len(missed)} target(s) missed: " + "; ".join(missed))
        return 1
    print("all targets met")
    return 0
