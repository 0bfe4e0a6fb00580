"""tools/check-sources sees the work tree as it stands: in a git checkout made
up here, an unformatted file fails the format check before it is committed,
and the failure names the command that mends it; files that git ignores, and
files deleted from the work tree, are not checked; tools/list-untracked names
the new files that git does not track yet, with the command that adds them."""

import pathlib
import shutil
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]

FORMATTED = "int answer()\n{\n    return 42;\n}\n"
UNFORMATTED = "int  answer( ){return 42;}\n"


def git(root, *arguments):
    subprocess.run(["git", "-c", "user.name=test", "-c", "user.email=test@example.org",
                    "-c", "commit.gpgsign=false", *arguments],
                   cwd=root, check=True, capture_output=True)


@unittest.skipUnless(shutil.which("git") and shutil.which("clang-format"),
                     "no git or clang-format (install git and clang-format)")
class SourceCheckTest(unittest.TestCase):
    def checkout(self):
        """A git checkout with the check, the format and one formatted,
        committed source, editions/english.cpp; build/ holds an empty set of
        compile commands, and git ignores it."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        root = pathlib.Path(folder.name)
        (root / "tools").mkdir()
        for name in ("tools/check-sources", "tools/work-tree-files", "tools/list-untracked",
                     ".clang-format"):
            shutil.copy(ROOT / name, root / name)
        (root / ".gitignore").write_text("/build*/\n")
        (root / "build").mkdir()
        (root / "build" / "compile_commands.json").write_text("[]\n")
        (root / "editions").mkdir()
        (root / "editions" / "english.cpp").write_text(FORMATTED)
        git(root, "init", "-q")
        git(root, "add", ".")
        git(root, "commit", "-q", "-m", "made up")
        return root

    def check(self, root):
        run = subprocess.run([str(root / "tools" / "check-sources"), "build"], cwd=root,
                             capture_output=True, text=True, check=False)
        return run.stdout, run.stderr

    def test_uncommitted_work_is_checked(self):
        cases = [
            ("a new file", {"editions/french.cpp": UNFORMATTED}, ["editions/french.cpp"]),
            ("a change not yet committed", {"editions/english.cpp": UNFORMATTED},
             ["editions/english.cpp"]),
            ("a new header and a change", {"editions/english.cpp": UNFORMATTED,
                                           "editions/texts.h": UNFORMATTED},
             ["editions/english.cpp", "editions/texts.h"]),
        ]
        for name, files, unformatted in cases:
            with self.subTest(name):
                root = self.checkout()
                for path, text in files.items():
                    (root / path).write_text(text)
                out, err = self.check(root)
                self.assertNotIn("formatting: clean", out)
                self.assertIn(f"this mends it: clang-format -i {' '.join(unformatted)}\n", err)

    def test_files_outside_the_work_tree_are_not_checked(self):
        root = self.checkout()
        (root / "build" / "generated.cpp").write_text(UNFORMATTED)
        (root / "editions" / "old.cpp").write_text(UNFORMATTED)
        git(root, "add", "editions/old.cpp")
        git(root, "commit", "-q", "-m", "an unformatted file, deleted below")
        (root / "editions" / "old.cpp").unlink()
        out, err = self.check(root)
        self.assertIn("formatting: clean\n", out, err)

    def test_untracked_files_are_named_with_the_command_that_adds_them(self):
        heading = ("These files were checked but git does not track them yet,"
                   " so a commit leaves them out:\n")
        cases = [
            ("nothing new", {}, [], ""),
            ("a new file", {"editions/german.cpp": FORMATTED}, [],
             heading + "  editions/german.cpp\n"
             "To add them, from the top of the work tree: git add -- editions/german.cpp\n"),
            ("two, one of them with a space", {"editions/german.cpp": FORMATTED,
                                               "docs/a guide.txt": "words\n"}, [],
             heading + "  docs/a guide.txt\n  editions/german.cpp\n"
             "To add them, from the top of the work tree:"
             " git add -- docs/a\\ guide.txt editions/german.cpp\n"),
            ("ignored files and files added to git's index", {"build/made.cpp": UNFORMATTED,
                                                              "editions/german.cpp": FORMATTED},
             ["editions/german.cpp"], ""),
        ]
        for name, files, added, expected in cases:
            with self.subTest(name):
                root = self.checkout()
                for path, text in files.items():
                    (root / path).parent.mkdir(exist_ok=True)
                    (root / path).write_text(text)
                if added:
                    git(root, "add", *added)
                run = subprocess.run([str(root / "tools" / "list-untracked")], cwd=root,
                                     capture_output=True, text=True, check=True)
                self.assertEqual((run.stdout, run.stderr), (expected, ""))


if __name__ == "__main__":
    unittest.main()
