"""Random inputs, both editions, compared byte for byte with model.py.

The inputs come from one seed, printed at the start; set DIFFERENTIAL_SEED to
run a given seed again and DIFFERENTIAL_CASES for how many inputs to make.
"""

import os
import random
import sys
import unittest

import console
import model
from cases import CASES
from console import EDITIONS, INT_MAX, INT_MIN

DEFAULT_SEED = 20240611
DEFAULT_CASES = 4000
MAX_LINES = 10**4

WHITESPACE = [b" ", b"\t", b"\n", b"\v", b"\f", b"\r"]
JUNK = [b"abc", b"x", b"seven", b"0x10", b"1e3", b".5", b"#", b"--", b"++", b"+-", b"-+",
        b"\xc3\xb1", b"\x00", b"NaN", b"inf", b"_", b",", b"(3)"]
GLUE = [b"abc", b".9", b",5", b"e2", b"x", b"-", b"+1", b"\x00", b"]"]
EDGES = [INT_MAX, INT_MAX + 1, INT_MAX + 2, INT_MIN, INT_MIN - 1, INT_MIN - 2,
         2**32, 2**32 + 1, -(2**32), 2**63, 10**20]


def blanks(rng, least=0):
    return b"".join(rng.choice(WHITESPACE) for _ in range(rng.randint(least, 4)))


def spell(rng, value):
    """One way to type `value`: perhaps a '+', perhaps leading zeros."""
    sign = b"-" if value < 0 else rng.choice([b"", b"", b"", b"+"])
    zeros = rng.choice([b""] * 6 + [b"0", b"00", b"0000", b"0" * rng.randint(5, 400)])
    text = sign + zeros + b"%d" % abs(value)
    if value == 0 and rng.random() < 0.2:
        text = b"-" + zeros + b"0"
    return text


def selection(rng):
    roll = rng.random()
    if roll < 0.85:
        return rng.choice([1, 2, 3, 4, 5, 6, 6, 6, 7, 7, 7, 7])
    if roll < 0.95:
        return rng.choice([0, 8, 9, -1, -7, 10, 17, 70, 100])
    return rng.choice(EDGES)


def limit(rng):
    """A number for program 6: small, or large only where it runs nothing."""
    roll = rng.random()
    if roll < 0.6:
        return rng.randint(-30, 300)
    if roll < 0.7:
        return rng.randint(300, 5000)
    if roll < 0.8:
        return rng.randint(INT_MIN, 0)
    return rng.choice(EDGES[1:])


def bounds(rng):
    """A lower and a higher number for program 7, with narrow spans only."""
    roll = rng.random()
    if roll < 0.35:
        return [rng.randint(-300, 300), rng.randint(-300, 300)]
    if roll < 0.5:
        low = rng.randrange(-300, 300, 2)
        return [low, low + rng.randint(-4, 4)]
    if roll < 0.65:
        low = INT_MAX - rng.randint(0, 60)
        return [low, min(low + rng.randint(-5, 60), INT_MAX + rng.randint(0, 2))]
    if roll < 0.75:
        low = INT_MIN + rng.randint(0, 60)
        return [low, low + rng.randint(-60, 60)]
    if roll < 0.85:
        # A wide gap the wrong way round: the order message.
        return [rng.randint(0, INT_MAX), rng.randint(INT_MIN - 1, 0)]
    if roll < 0.95:
        return [rng.randint(INT_MIN, INT_MAX) | 1, rng.randint(-10, 10)]
    return [rng.choice(EDGES), rng.randint(-10, 10)]


def token(rng, value):
    """A number as typed, now and then broken or followed by something."""
    roll = rng.random()
    if roll < 0.05:
        return rng.choice(JUNK)
    if roll < 0.08:
        return rng.choice([b"-", b"+"])
    if roll < 0.1:
        return rng.choice([b"--", b"++", b"+-", b"-+"]) + b"%d" % abs(value)
    text = spell(rng, value)
    if rng.random() < 0.08:
        text += rng.choice(GLUE)
    return text


def make_input(rng):
    chosen = selection(rng)
    values = [chosen]
    if chosen == 6:
        values.append(limit(rng))
    elif chosen == 7:
        values.extend(bounds(rng))
    # Whatever the program leaves unread.
    values.extend(rng.randint(-20, 20) for _ in range(rng.choice([0, 0, 0, 1, 2])))
    data = b""
    for value in values:
        separator = rng.choice([b"\n", b"\n", b" ", b"\t", b"\r\n", b""])
        data += blanks(rng) + token(rng, value) + separator
    roll = rng.random()
    if roll < 0.15 and data:
        # End of input anywhere: inside a number, after a sign, at a prompt.
        data = data[: rng.randrange(len(data) + 1)]
    elif roll < 0.25:
        data = data.rstrip(b" \t\n\v\f\r")
    elif roll < 0.3:
        data += rng.choice(JUNK) + b"\n"
    return data


def inputs(seed, count):
    """`count` inputs from `seed`, leaving out any that would write too much."""
    rng = random.Random(seed)
    made = []
    while len(made) < count:
        data = make_input(rng)
        if model.line_count(model.session(data)) <= MAX_LINES:
            made.append(data)
    return made


class ModelTest(unittest.TestCase):
    def test_the_session_table(self):
        """The model gives the answers worked out by hand for the session table."""
        for name, stdin, pieces in CASES:
            with self.subTest(case=name, stdin=stdin):
                self.assertEqual(model.flatten(model.session(stdin)), pieces)


class DifferentialTest(unittest.TestCase):
    def test_random_inputs(self):
        seed = int(os.environ.get("DIFFERENTIAL_SEED", DEFAULT_SEED))
        count = int(os.environ.get("DIFFERENTIAL_CASES", DEFAULT_CASES))
        print(f"differential: seed {seed}, {count} inputs", file=sys.stderr)
        runs = [(edition, data) for data in inputs(seed, count) for edition in EDITIONS]
        outputs = [model.expected_output(edition, data) for edition, data in runs]
        results = console.run_table(
            [dict(edition=edition, stdin=data, case=f"random input of seed {seed}",
                  expected_size=len(output))
             for (edition, data), output in zip(runs, outputs)],
            workers=os.cpu_count() or 8)
        failures = 0
        for (edition, data), result, expected in zip(runs, results, outputs):
            if not isinstance(result, console.RunStopped) and (
                    result.stdout, result.stderr, result.status) == (expected, b"", 0):
                continue
            failures += 1
            if failures > 20:
                continue
            with self.subTest(edition=edition.name, seed=seed, stdin=data):
                result = console.outcome(result)
                self.assertEqual(result.status, 0)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.stdout, expected)
        if failures:
            self.fail(f"{failures} of {len(runs)} runs differ from the model "
                      f"(seed {seed}; DIFFERENTIAL_SEED={seed} to repeat)")


if __name__ == "__main__":
    unittest.main()
