"""Every case of the table, in both editions: exact bytes on standard output,
nothing on standard error, status 0."""

import os
import unittest

import console
from cases import CASES
from console import EDITIONS, END, HIGHER, LOWER, MENU, NUMBER


class SessionTest(unittest.TestCase):
    def test_case_table(self):
        runs = [(edition, name, stdin, console.expected_output(edition, pieces))
                for edition in EDITIONS for name, stdin, pieces in CASES]
        # Each start costs little natively but a fraction of a second under Wine.
        results = console.run_table(
            [dict(edition=edition, stdin=stdin, case=name, expected_size=len(expected),
                  pauses=expected.endswith(console.PAUSE_TEXT) and edition.pauses)
             for edition, name, stdin, expected in runs])
        for (edition, name, stdin, expected), result in zip(runs, results):
            with self.subTest(edition=edition.name, case=name, stdin=stdin):
                result = console.outcome(result)
                # As one, so that a failure shows all three.
                self.assertEqual((result.stdout, result.stderr, result.status),
                                 (expected, b"", 0))

    def test_arguments_and_locale_change_nothing(self):
        env = dict(os.environ, LC_ALL="de_DE.UTF-8", LANG="es_ES.UTF-8")
        rows = [(edition, stdin, console.expected_output(edition, pieces))
                for edition in EDITIONS for stdin, pieces in (
                    (b"7\n-1000\n1000\n", [MENU, LOWER, HIGHER, *range(-1000, 1001, 2)]),
                    (b"6\n12345\n", [MENU, NUMBER, *range(1, 12346)]),
                )]
        results = console.run_table(
            [dict(edition=edition, stdin=stdin, case="arguments and a foreign locale",
                  expected_size=len(program_output + console.PAUSE_TEXT),
                  args=("--help", "2", "es"), env=env)
             for edition, stdin, program_output in rows])
        for (edition, stdin, program_output), result in zip(rows, results):
            with self.subTest(edition=edition.name, stdin=stdin):
                result = console.outcome(result)
                self.assertEqual(result.stdout[: len(program_output)], program_output)
                pause = result.stdout[len(program_output) :]
                if console.PLATFORM == "wine" and edition.pauses:
                    # Wine's cmd speaks the user's language; its text is its own.
                    self.assertRegex(pause, rb"^[^\n\d]+\.\.\. $")
                else:
                    self.assertEqual(pause, console.expected_output(edition, [END]))
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)


if __name__ == "__main__":
    unittest.main()
