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


def timed(run):
    """A callable that calls `run` and gives back how many seconds it took."""
    def measure():
        started = time.perf_counter()
        run()
        return time.perf_counter() - started
    return measure


def paired_medians(ours, theirs, rounds):
    """The medians of `rounds` calls of each of two callables that give back
    their own times, taken in alternating order, so that a machine that is
    busy slows both alike."""
    times = ([], [])
    for round_ in range(rounds):
        for side in (0, 1) if round_ % 2 == 0 else (1, 0):
            times[side].append((ours, theirs)[side]())
    return statistics.median(times[0]), statistics.median(times[1])


def summary():
    """Prints whether every target was met; the exit status to go with it."""
    print()
    if missed:
        print(f"{len(missed)} target(s) missed: " + "; ".join(missed))
        return 1
    print("all targets met")
    return 0
