"""tools/check-names over documents made up here for three programs: a
document that names two of them or more names each, or the program missing is
told with the file and the line where the document first lists them; one
that names one program, or none, speaks of that one alone. A name joined by
a hyphen names no program, debian/control's fields but its Description are
names, and the man pages and the page on adding a program are left out."""

import pathlib
import tempfile
import unittest

from test_package_checks import load_tool

check_names = load_tool("check-names")

NAMES = ["tallik", "cuentik", "contik"]


class NameCheckTest(unittest.TestCase):
    def faults_of(self, files):
        """The faults that the check finds in a tree of `files` (path to text)."""
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            for path, text in files.items():
                (root / path).parent.mkdir(parents=True, exist_ok=True)
                (root / path).write_text(text, encoding="utf-8")
            return check_names.faults_of(root, NAMES)

    def test_documents_that_pass(self):
        cases = [
            ("every program", "docs/windows.md", "tallik.exe,\ncuentik's and `contik`\n"),
            ("one program", "docs/pause.md", "tallik pauses.\ntallik | head\n"),
            ("no program", "docs/testing.md", "Nothing named.\n"),
            ("the package's name", "docs/packaging.md", "tallik-cuentik, contik-x and contik\n"),
            ("a name inside a word", "README.md", "tallik, cuentiks and xcontik\n"),
            ("a man page", "docs/man/es/cuentik.1", ".BR tallik (1)\ncuentik\n"),
            ("the page on adding one", "docs/adding-a-program.md", "tallik, cuentik\n"),
            ("debian/control's names", "debian/control",
             "Maintainer: tallik and cuentik maintainers\n\nDescription: counting\n tallik\n"),
        ]
        for name, path, text in cases:
            with self.subTest(name):
                self.assertEqual(self.faults_of({path: text}), [])

    def test_a_program_left_out_is_told_at_the_list(self):
        # Each: the document, its text, and the faults.
        cases = [
            ("README.md", "# Title\n\ntallik is one.\n`tallik` and cuentik here\n",
             ["README.md:4: names tallik and cuentik, but not contik"]),
            ("packaging/windows/GUIDE.txt", "tallik.exe first\nthen contik.exe\n",
             ["packaging/windows/GUIDE.txt:1: names tallik and contik, but not cuentik"]),
            ("docs/a/b.md", "cuentik and contik\n",
             ["docs/a/b.md:1: names cuentik and contik, but not tallik"]),
            ("debian/control", "Maintainer: tallik and contik\n\nDescription: x\n"
             " tallik is one,\n cuentik another\n",
             ["debian/control:4: names tallik and cuentik, but not contik"]),
        ]
        for path, text, faults in cases:
            with self.subTest(path):
                found = self.faults_of({path: text})
                self.assertEqual([fault.split(": give")[0] for fault in found], faults)
                self.assertTrue(all(fault.endswith(" its words here too") for fault in found))

    def test_each_document_and_program_on_a_line_of_its_own(self):
        found = self.faults_of({"docs/one.md": "tallik\n", "docs/two.md": "contik, tallik\n",
                                "packaging/posix/README.md": "cuentik\ncontik\n"})
        self.assertEqual([fault.split(": give")[0] for fault in found],
                         ["docs/two.md:1: names tallik and contik, but not cuentik",
                          "packaging/posix/README.md:1: names cuentik and contik, but not tallik"])


if __name__ == "__main__":
    unittest.main()
