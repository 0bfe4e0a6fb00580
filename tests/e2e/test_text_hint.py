"""The line that says where the tests keep a text: given by the first
comparison that finds an edition's text written otherwise, naming the
edition, the field and harness/editions.py, and by no other."""

import io
import unittest

import editions
from editions import END, LOWER, MENU, NOT_EVEN, NUMBER, TEXTS, expected_output

EDITION = TEXTS[0]
MENU_TEXT, NUMBER_TEXT = bytes(EDITION.menu_prompt), bytes(EDITION.number_prompt)
COUNT = expected_output(EDITION, [MENU, NUMBER, 1, 2, END])
CHANGED_MENU = MENU_TEXT.replace(b"number", b"numeral")
CHANGED_NUMBER = NUMBER_TEXT.replace(b"Number", b"Value")
REST = bytes(COUNT)[len(MENU_TEXT) + len(NUMBER_TEXT):]

# Each case: what the run wrote, a comparison of it with what it should have
# that says whether they are equal, and the field that the line names (None:
# no line).
CASES = [
    ("menu prompt changed", CHANGED_MENU + NUMBER_TEXT + REST,
     lambda actual: actual == COUNT, "menu_prompt"),
    ("compared the other way, with !=", CHANGED_MENU + NUMBER_TEXT + REST,
     lambda actual: not COUNT != actual, "menu_prompt"),
    ("a later text changed", MENU_TEXT + CHANGED_NUMBER + REST,
     lambda actual: actual == COUNT, "number_prompt"),
    ("a text alone", CHANGED_MENU,
     lambda actual: actual == EDITION.menu_prompt, "menu_prompt"),
    ("texts typed before", b"6\n" + CHANGED_MENU,
     lambda actual: actual == b"6\n" + EDITION.menu_prompt, "menu_prompt"),
    ("texts joined", MENU_TEXT + CHANGED_NUMBER,
     lambda actual: actual == EDITION.menu_prompt + EDITION.number_prompt, "number_prompt"),
    ("a number wrong after the texts", bytes(COUNT).replace(b"2\n", b"3\n"),
     lambda actual: actual == COUNT, None),
    ("a number wrong before a text",
     MENU_TEXT + b"12\n" + bytes(EDITION.not_even_message),
     lambda actual: actual == expected_output(EDITION, [MENU, 2, NOT_EVEN]), None),
    ("stops inside a text", MENU_TEXT[:10],
     lambda actual: actual == COUNT, None),
    ("the texts right, the end missing", bytes(COUNT)[:-2],
     lambda actual: actual == COUNT, None),
    ("two editions' texts side by side", b"",
     lambda _: TEXTS[0].menu_prompt == TEXTS[1].menu_prompt, None),
]


class TextHintTest(unittest.TestCase):
    def given_hint(self):
        """A fresh hint in place of the process's, and what it writes."""
        written = io.StringIO()
        hint = editions.TextHint(written)
        self.addCleanup(setattr, editions, "TEXT_HINT", editions.TEXT_HINT)
        editions.TEXT_HINT = hint
        return written

    def test_the_line_names_the_changed_text(self):
        for name, actual, compare, field in CASES:
            with self.subTest(case=name):
                written = self.given_hint()
                self.assertFalse(compare(actual))
                if field is None:
                    self.assertEqual(written.getvalue(), "")
                else:
                    line = written.getvalue()
                    self.assertIn("harness/editions.py", line)
                    self.assertIn(f"{EDITION.name}'s {field} there", line)
                    self.assertEqual(line.count("\n"), 1)

    def test_only_the_first_change_is_named(self):
        written = self.given_hint()
        self.assertNotEqual(MENU_TEXT + CHANGED_NUMBER + REST, COUNT)
        self.assertNotEqual(CHANGED_MENU + NUMBER_TEXT + REST, COUNT)
        self.assertIn("number_prompt", written.getvalue())
        self.assertNotIn("menu_prompt", written.getvalue())

    def test_equal_output_is_equal_and_silent(self):
        written = self.given_hint()
        self.assertTrue(bytes(COUNT) == COUNT)
        self.assertFalse(bytes(COUNT) != COUNT)
        self.assertEqual(hash(COUNT), hash(bytes(COUNT)))
        self.assertEqual(written.getvalue(), "")


if __name__ == "__main__":
    unittest.main()
