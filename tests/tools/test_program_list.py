"""programs.txt as the tools read it is the list that CMake built from: CTest
hands this script CMake's reading, six arguments a program (the man pages
separated by spaces). And the tests' editions are exactly the programs built."""

import re
import sys
import unittest

import editions
import program_list

CMAKE_ROWS = sys.argv[1:]
del sys.argv[1:]


class ProgramListTest(unittest.TestCase):
    def test_the_tools_read_the_rows_that_cmake_read(self):
        fields = len(program_list.FIELDS)
        self.assertTrue(CMAKE_ROWS and len(CMAKE_ROWS) % fields == 0, CMAKE_ROWS)
        from_cmake = [program_list.Program(*row[:-1], tuple(row[-1].split()))
                      for row in zip(*[iter(CMAKE_ROWS)] * fields)]
        self.assertEqual(program_list.read(), from_cmake)


class BuiltEditionsTest(unittest.TestCase):
    def test_editions_follow_the_programs_built(self):
        tallik, cuentik = (next(edition for edition in editions.TEXTS if edition.name == name)
                           for name in ("tallik", "cuentik"))
        cases = [
            (None, (tallik, cuentik)),
            ("tallik cuentik", (tallik, cuentik)),
            ("cuentik tallik", (cuentik, tallik)),
        ]
        for built, expected in cases:
            with self.subTest(built=built):
                self.assertEqual(editions.built_editions((tallik, cuentik), built), expected)

    def test_a_program_without_texts_or_texts_without_a_program_fail(self):
        texts = [edition for edition in editions.TEXTS if edition.name in ("tallik", "cuentik")]
        cases = [
            ("tallik cuentik contik", "no texts for ['contik'], no program for []"),
            ("tallik", "no texts for [], no program for ['cuentik']"),
            ("", "no texts for [], no program for ['tallik', 'cuentik']"),
        ]
        for built, message in cases:
            with self.subTest(built=built):
                with self.assertRaisesRegex(ValueError, re.escape(message)):
                    editions.built_editions(texts, built)


if __name__ == "__main__":
    unittest.main()
