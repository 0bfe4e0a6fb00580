"""tools/check-sources sees the work tree as it stands: in a git checkout made
up here, an unformatted file fails the format check before it is committed,
and the failure names the command that mends it; files that git ignores, and
files deleted from the work tree, are not checked. clang-tidy checks the
Windows files with the compile commands of a MinGW build, and a file that a
build's compile commands leave out fails rather than going unchecked, and
so does a build folder that no longer configures, whose compile commands
are the last good configuration's; tools/list-untracked names the new files that git does not track yet, with
the command that adds them."""

import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]

FORMATTED = "int answer()\n{\n    return 42;\n}\n"
UNFORMATTED = "int  answer( ){return 42;}\n"


def write_compile_commands(root, build, compiler, files):
    """Writes root/build/compile_commands.json: each of the files compiled by
    the compiler, as CMake writes them."""
    (root / build).mkdir(exist_ok=True)
    commands = [{"directory": str(root), "file": str(root / name),
                 "command": f"{compiler} -std=c++20 -c {root / name}"} for name in files]
    (root / build / "compile_commands.json").write_text(json.dumps(commands))


def git(root, *arguments):
    subprocess.run(["git", "-c", "user.name=test", "-c", "user.email=test@example.org",
                    "-c", "commit.gpgsign=false", *arguments],
                   cwd=root, check=True, capture_output=True)


class CheckoutTest(unittest.TestCase):
    """The checkout that the checks run in; its tests are in the classes below."""

    def checkout(self):
        """A git checkout with the check, the format, clang-tidy's checks and
        one formatted, committed source, editions/english.cpp; build/ holds
        the compile command of that file alone, and git ignores it."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        root = pathlib.Path(folder.name)
        (root / "tools").mkdir()
        for name in ("tools/check-sources", "tools/work-tree-files", "tools/list-untracked",
                     "tools/log-reason", ".clang-format", ".clang-tidy"):
            shutil.copy(ROOT / name, root / name)
        (root / ".gitignore").write_text("/build*/\n")
        write_compile_commands(root, "build", "c++", ["editions/english.cpp"])
        (root / "editions").mkdir()
        (root / "editions" / "english.cpp").write_text(FORMATTED)
        git(root, "init", "-q")
        git(root, "add", ".")
        git(root, "commit", "-q", "-m", "made up")
        return root

    def check(self, root, *windows_build):
        """Runs the check with build/, and the Windows build if one is given;
        gives its status, standard output and standard error."""
        run = subprocess.run([str(root / "tools" / "check-sources"), "build", *windows_build],
                             cwd=root, capture_output=True, text=True, check=False)
        return run.returncode, run.stdout, run.stderr


@unittest.skipUnless(shutil.which("git") and shutil.which("clang-format"),
                     "no git or clang-format (install git and clang-format)")
class SourceCheckTest(CheckoutTest):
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
                _, out, err = self.check(root)
                self.assertNotIn("formatting: clean", out)
                self.assertIn(f"this mends it: clang-format -i {' '.join(unformatted)}\n", err)

    def test_files_outside_the_work_tree_are_not_checked(self):
        root = self.checkout()
        (root / "build" / "generated.cpp").write_text(UNFORMATTED)
        (root / "editions" / "old.cpp").write_text(UNFORMATTED)
        git(root, "add", "editions/old.cpp")
        git(root, "commit", "-q", "-m", "an unformatted file, deleted below")
        (root / "editions" / "old.cpp").unlink()
        _, out, err = self.check(root)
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

    def test_a_native_file_left_out_of_the_build_fails(self):
        root = self.checkout()
        (root / "editions" / "french.cpp").write_text(FORMATTED)
        _, out, err = self.check(root)
        self.assertIn("clang-tidy: not in build/compile_commands.json, so not checked:"
                      " editions/french.cpp;", err)


# A made-up CMake project that compiles the checkout's one source.
PROJECT = """cmake_minimum_required(VERSION 3.25)
project(madeup LANGUAGES CXX)
add_library(english OBJECT editions/english.cpp)
"""


@unittest.skipUnless(shutil.which("git") and shutil.which("clang-format")
                     and shutil.which("clang-tidy"),
                     "no git, clang-format or clang-tidy (install git, clang-format and clang-tidy)")
class StaleConfigurationTest(CheckoutTest):
    def test_a_build_folder_that_no_longer_configures_fails(self):
        root = self.checkout()
        (root / "CMakeLists.txt").write_text(PROJECT)
        subprocess.run([os.environ.get("CMAKE", "cmake"), "-S", ".", "-B", "build",
                        "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
                       cwd=root, check=True, capture_output=True)
        # (The icon and workflow checks that follow are not in the checkout.)
        _, out, err = self.check(root)
        self.assertIn("clang-tidy: clean", out, err)
        # The configuration fails from now on, and build/ keeps the compile
        # commands of the last one that worked.
        (root / "CMakeLists.txt").write_text(PROJECT + 'message(FATAL_ERROR "a made-up fault")\n')
        status, out, err = self.check(root)
        self.assertEqual(status, 1, out)
        self.assertNotIn("clang-tidy", out)
        self.assertIn("CMake Error at CMakeLists.txt:4 (message):\n  a made-up fault\n", err)
        self.assertIn("check-sources: build does not configure (why, above; its whole log:"
                      " build/configure.log)", err)


# A made-up Windows file with a finding: the call that runs the command
# interpreter (cert-env33-c).
RUNS_INTERPRETER = """#include <cstdlib>

// Runs the interpreter's pause.
int pause_here()
{
    return std::system("pause");
}
"""

# A made-up Windows file with no finding, that needs MinGW-w64's headers: the
# Windows API's and its GCC's C++ library.
CLEAN_WINDOWS = """#include <windows.h>

#include <string>

// Names the type of the standard-output handle.
std::string output_type()
{
    return std::to_string(::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)));
}
"""


@unittest.skipUnless(shutil.which("git") and shutil.which("clang-format")
                     and shutil.which("clang-tidy") and shutil.which("x86_64-w64-mingw32-g++"),
                     "no git, clang-format, clang-tidy or MinGW-w64 g++ (install git, clang-format,"
                     " clang-tidy and g++-mingw-w64-x86-64-posix)")
class WindowsLintTest(CheckoutTest):
    def test_windows_files_are_linted_with_the_mingw_build(self):
        # Each row: the files added, those that the MinGW build's compile
        # commands hold, whether clang-tidy passes, and what the check says.
        # (The icon and workflow checks that follow are not in the checkout.)
        cases = [
            ("a finding in a file named *-win32.cpp",
             {"platform/made_up-win32.cpp": RUNS_INTERPRETER}, ["platform/made_up-win32.cpp"],
             False, "platform/made_up-win32.cpp:6:12: error: calling 'system'"),
            ("a finding in a file under win32/",
             {"platform/win32/made_up.cpp": RUNS_INTERPRETER}, ["platform/win32/made_up.cpp"],
             False, "platform/win32/made_up.cpp:6:12: error: calling 'system'"),
            ("a clean file that needs MinGW-w64's headers",
             {"platform/win32/clean.cpp": CLEAN_WINDOWS}, ["platform/win32/clean.cpp"],
             True, "clang-tidy, Windows files: clean"),
            ("a file that the MinGW build does not compile",
             {"platform/win32/clean.cpp": CLEAN_WINDOWS, "platform/lost-win32.cpp": CLEAN_WINDOWS},
             ["platform/win32/clean.cpp"], False,
             "clang-tidy, Windows files: not in build-windows/compile_commands.json,"
             " so not checked: platform/lost-win32.cpp;"),
        ]
        for name, files, compiled, passes, said in cases:
            with self.subTest(name):
                root = self.checkout()
                for path, text in files.items():
                    (root / path).parent.mkdir(parents=True, exist_ok=True)
                    (root / path).write_text(text)
                write_compile_commands(root, "build-windows", "x86_64-w64-mingw32-g++", compiled)
                status, out, err = self.check(root, "build-windows")
                if passes:
                    self.assertIn(said, out, err)
                else:
                    self.assertNotEqual(status, 0, out)
                    self.assertIn(said, err)
                self.assertIn("clang-tidy: clean", out, err)

    def test_without_a_windows_build_the_windows_files_are_left_out(self):
        root = self.checkout()
        (root / "platform").mkdir()
        (root / "platform" / "made_up-win32.cpp").write_text(RUNS_INTERPRETER)
        _, out, err = self.check(root)
        self.assertIn("clang-tidy: clean", out, err)
        self.assertIn("clang-tidy, Windows files: left out (give a MinGW build:"
                      " tools/check-sources build build-windows)", out)


if __name__ == "__main__":
    unittest.main()
