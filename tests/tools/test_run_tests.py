"""tools/run-tests over a git checkout made up here, its heavy commands (cmake,
ctest, lintian and the tools that build and check packages) stand-ins that
write what the real ones write for one mistake: the summary leads with that
mistake's one message, the steps that failed for the same reason are named
with it, and a step that needs what a failed step did not make says so in
one line and runs nothing. tools/log-reason, which picks a failed step's
reason out of its log, is tested on logs of each kind."""

import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import textwrap
import unittest

from test_package_checks import load_tool

ROOT = pathlib.Path(__file__).resolve().parents[2]

log_reason = load_tool("log-reason")

LEGS = ["default", "clang", "sanitize", "windows", "windows-clang", "arm64"]
# The commands that run-tests runs and that stand in here: on the PATH, and
# in tools/.
PATH_STAND_INS = ["cmake", "ctest", "cpack", "lintian"]
TOOL_STAND_INS = ["make-windows-zip", "check-windows-zip", "build-deb", "check-deb",
                  "check-build-log", "make-source-package", "build-in-chroot",
                  "check-linux-archive", "check-reproducible", "check-sources"]

# A stand-in: it notes how it was called, and writes and returns what the
# first rule whose pattern matches its command line says (by default
# nothing, and 0).
STAND_IN = r'''#!/usr/bin/env python3
import json, os, re, sys
command = " ".join([os.path.basename(sys.argv[0]), *sys.argv[1:]])
with open(os.environ["STAND_IN_CALLS"], "a") as calls:
    calls.write(command + "\n")
with open(os.environ["STAND_IN_RULES"]) as rules:
    for pattern, status, output in json.load(rules):
        if re.match(pattern, command):
            sys.stderr.write(output)
            sys.exit(status)
'''

# The steps that configure the work tree, or a copy of it, in the order that
# run-tests runs them.
CONFIGURED_STEPS = [*LEGS, "Debian package and lintian", "source package built in a clean chroot",
                    "reproducible builds"]
# The tool that each step run-tests may skip would have run.
SKIPPED_TOOLS = {"Windows ZIP": "make-windows-zip",
                 "no compiler warning in the package's build": "check-build-log",
                 "source checks": "check-sources"}

ROW = ("contik | italian | 0410 | contik - sette programmi per contare, edizione italiana"
       " | LEGGIMI.txt | contik.1 it/contik.1")


def configure_error(source, fault):
    """What CMake writes when programs.txt in the folder `source` has a row
    with `fault`, as cmake/Programs.cmake words it: CMake breaks a message's
    lines before 80 columns, so the path's length moves the breaks."""
    message = textwrap.fill(f"{source}/programs.txt: {fault}, in the row", width=79,
                            initial_indent="  ", subsequent_indent="  ")
    return (f"CMake Error at cmake/Programs.cmake:24 (message):\n"
            f"{message}\n\n    {ROW}\n"
            "Call Stack (most recent call first):\n"
            "  cmake/Programs.cmake:82 (bad_program_row)\n  CMakeLists.txt:25 (include)\n\n\n"
            "-- Configuring incomplete, errors occurred!\n")


def configure_rules(checkout, fault):
    """Rules for a mistake in programs.txt, which stops every configuration:
    each leg's, the package's build from its copy, the chroot's from the
    source package, and both builds of the reproducibility check."""
    legs = [(rf"cmake --preset {leg} ", 1,
             configure_error(checkout, fault)
             + f'See also "{checkout}/build-{leg}/CMakeFiles/CMakeOutput.log".\n')
            for leg in LEGS]
    return legs + [
        (r"build-deb ", 1, "-- The CXX compiler identification is GNU 12.2.0\n"
         + configure_error(f"{checkout}/build-deb/src", fault)
         + "dh_auto_configure: error: cmake .. returned exit code 1\n"
         f"build-deb: dpkg-buildpackage failed (why, above); its whole log: "
         f"{checkout}/build-deb/build.log\n"),
        (r"build-in-chroot ", 1, configure_error("/build/src", fault)
         + "build-in-chroot: the build in a clean bookworm chroot failed; its whole log: "
         f"{checkout}/build-source/chroot/build.log\n"),
        (r"check-reproducible", 1, configure_error("/tmp/reproducible.x3Fq/a/src", fault)),
    ]


def warning_rules(checkout):
    """Rules for an unused variable: an error in each leg's build, as GCC and
    Clang word it, and a warning in the package's build, which has no
    warnings as errors."""
    source = f"{checkout}/counting/count.cpp"
    gcc = (f"{source}: In function 'void count()':\n"
           f"{source}:12:7: error: unused variable 'spare' [-Werror=unused-variable]\n"
           "   12 |   int spare = 0;\n      |       ^~~~~\ncc1plus: all warnings being treated as errors\n")
    clang = (f"{source}:12:7: error: unused variable 'spare' [-Werror,-Wunused-variable]\n"
             "  int spare = 0;\n      ^\n1 error generated.\n")
    builds = [(rf"cmake --build --preset {leg} ", 1,
               "[ 50%] Building CXX object counting/CMakeFiles/counting.dir/count.cpp.o\n"
               + (clang if "clang" in leg else gcc) + "gmake: *** [Makefile:146: all] Error 2\n")
              for leg in LEGS]
    return builds + [
        (r"check-build-log ", 1,
         "count.cpp:12:7: warning: unused variable 'spare' [-Wunused-variable]\n"
         "check-build-log: build-deb/build.log: 1 compiler warning(s) above; "
         "the build must give none\n"),
    ]


def untracked_rules(checkout):
    """Rules for a man page that the work tree has and the commit lacks: the
    chroot's build, from the commit, does not configure."""
    return [(r"build-in-chroot ", 1, configure_error("/build/src", "no man page docs/man/it/contik.1")
             + "build-in-chroot: the build in a clean bookworm chroot failed; its whole log: "
             f"{checkout}/build-source/chroot/build.log\n")]


@unittest.skipUnless(shutil.which("git"), "no git (install git)")
class RunTestsTest(unittest.TestCase):
    def checkout(self):
        """A committed git checkout with run-tests, log-reason and
        list-untracked, the stand-ins in tools/ and in bin/, and nothing else."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        root = pathlib.Path(folder.name) / "checkout"
        (root / "tools").mkdir(parents=True)
        for tool in ("run-tests", "log-reason", "list-untracked"):
            shutil.copy(ROOT / "tools" / tool, root / "tools" / tool)
        stand_ins = pathlib.Path(folder.name) / "bin"
        stand_ins.mkdir()
        for path in [stand_ins / name for name in PATH_STAND_INS] + [
                root / "tools" / name for name in TOOL_STAND_INS]:
            path.write_text(STAND_IN)
            path.chmod(0o755)
        (root / ".gitignore").write_text("/build*/\n")
        subprocess.run(["git", "init", "-q"], cwd=root, check=True)
        subprocess.run(["git", "add", "."], cwd=root, check=True)
        subprocess.run(["git", "-c", "user.name=test", "-c", "user.email=test@example.org",
                        "-c", "commit.gpgsign=false", "commit", "-q", "-m", "made up"],
                       cwd=root, check=True)
        return root

    def run_tests(self, root, rules):
        """Runs run-tests in `root` with the stand-ins' `rules`; gives its
        status, its output (standard error with it) and the stand-ins' calls."""
        folder = root.parent
        (folder / "rules.json").write_text(json.dumps(rules))
        (folder / "calls").write_text("")
        run = subprocess.run(
            [str(root / "tools" / "run-tests")], cwd=root,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False,
            env={**os.environ, "PATH": f"{folder / 'bin'}:{os.environ['PATH']}", "JOBS": "1",
                 "TMPDIR": str(folder), "STAND_IN_RULES": str(folder / "rules.json"),
                 "STAND_IN_CALLS": str(folder / "calls")})
        return run.returncode, run.stdout, (folder / "calls").read_text().splitlines()

    @staticmethod
    def sections(output):
        """The output of each step, and the summary, by name."""
        found, name = {}, None
        for line in output.splitlines():
            if line.startswith("== "):
                name = line[3:]
                found[name] = []
            elif name is not None:
                found[name].append(line)
        return found

    def test_one_mistake_is_told_once_and_leads_the_summary(self):
        def indented(text):
            return [f"  {line}".rstrip() or "  " for line in text.splitlines()]

        def configuration_case(name, fault):
            """A mistake in programs.txt: every configuration fails on it."""
            return (name, lambda root: configure_rules(root, fault), None,
                    lambda root: [f"run-tests: FAILED: {', '.join(CONFIGURED_STEPS)}",
                                  *indented(configure_error(root, fault))],
                    {"Windows ZIP": "skipped: the Windows programs were not built (leg windows)",
                     "no compiler warning in the package's build":
                         "skipped: the package was not built",
                     "source checks": "skipped: the native build did not configure (leg default)"})

        # Each: the mistake, what it makes the stand-ins do, a file that the
        # work tree has beyond the commit, the lines that must lead the
        # summary, and the steps skipped, each with its one line.
        cases = [
            configuration_case("a bad row in programs.txt",
                               "a language that is not four hex digits in upper case"),
            configuration_case("a missing file", "no man page docs/man/it/contik.1"),
            ("a compiler warning", warning_rules, None,
             lambda root: ["run-tests: FAILED: default, sanitize, windows, arm64",
                           f"  {root}/counting/count.cpp:12:7: error: unused variable 'spare'"
                           " [-Werror=unused-variable]"],
             {"Windows ZIP": "skipped: the Windows programs were not built (leg windows)"}),
            ("an untracked file", untracked_rules, "docs/man/it/contik.1",
             lambda root: ["These files were checked but git does not track them yet,"
                           " so a commit leaves them out:",
                           "  docs/man/it/contik.1",
                           "To add them, from the top of the work tree:"
                           " git add -- docs/man/it/contik.1",
                           "run-tests: FAILED: source package built in a clean chroot",
                           *indented(configure_error("/build/src",
                                                     "no man page docs/man/it/contik.1"))],
             {}),
        ]
        for name, rules, untracked, leading, skipped in cases:
            with self.subTest(name):
                root = self.checkout()
                if untracked:
                    (root / untracked).parent.mkdir(parents=True)
                    (root / untracked).write_text(".TH CONTIK 1\n")
                status, output, calls = self.run_tests(root, rules(root))
                self.assertEqual(status, 1, output)
                sections = self.sections(output)
                summary = sections["summary"]
                wanted = leading(root)
                self.assertEqual(summary[:len(wanted)], wanted, output)
                # Its error is told once in the summary.
                error = next(line for line in wanted if "rror" in line)
                self.assertEqual(summary.count(error), 1, output)
                for step, line in skipped.items():
                    self.assertEqual(sections[step], [line], output)
                skipped_line = [line for line in summary if "skipped" in line]
                self.assertEqual(skipped_line, [
                    f"run-tests: skipped, for what a failed step did not make: "
                    f"{', '.join(skipped)}"] if skipped else [], output)
                # A skipped step runs nothing.
                ran = [call for call in calls
                       if call.split()[0] in {SKIPPED_TOOLS[step] for step in skipped}]
                self.assertEqual(ran, [])
                self.assertNotIn("Traceback", output)

    def test_every_step_passed(self):
        root = self.checkout()
        status, output, calls = self.run_tests(root, [])
        self.assertEqual(status, 0, output)
        self.assertEqual(self.sections(output)["summary"], ["run-tests: every step passed"])
        self.assertIn("check-sources build build-windows", calls)


class WindowsZipTest(unittest.TestCase):
    """tools/make-windows-zip with a stand-in cpack that writes what CPack
    writes: when its build of the programs fails, the reason from the log it
    names is shown, not its pointer to that log."""

    def make(self, cpack_output, status, preinstall_log=None):
        """Runs the tool over a made-up build folder, cpack writing
        `cpack_output` and ending with `status`; gives its status, output and
        error, and the build folder."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        top = pathlib.Path(folder.name)
        build = top / "build-windows"
        log = build / "_CPack_Packages" / "win64" / "ZIP" / "PreinstallOutput.log"
        log.parent.mkdir(parents=True)
        if preinstall_log is not None:
            log.write_text(preinstall_log)
        (top / "bin").mkdir()
        (top / "bin" / "cpack").write_text(
            f"#!/bin/sh\ncat <<'EOF'\n{cpack_output.format(log=log)}EOF\nexit {status}\n")
        (top / "bin" / "cpack").chmod(0o755)
        run = subprocess.run([str(ROOT / "tools" / "make-windows-zip"), str(build)],
                             capture_output=True, text=True, check=False,
                             env={**os.environ, "PATH": f"{top / 'bin'}:{os.environ['PATH']}"})
        return run.returncode, run.stdout, run.stderr, build

    def test_a_failed_build_shows_why(self):
        pointer = ("CPack: Create package using ZIP\nCPack: Install projects\n"
                   "CPack: - Run preinstall target for: tallik\n"
                   "CPack Error: Problem running install command: /usr/bin/cmake --build ."
                   ' --target "preinstall"\nPlease check {log} for errors\n'
                   "CPack Error: Error when generating package: tallik\n")
        build_log = ("[ 10%] Building CXX object counting/CMakeFiles/counting.dir/count.cpp.obj\n"
                     "count.cpp:12:7: error: unused variable 'spare' [-Werror=unused-variable]\n"
                     "gmake: *** [Makefile:146: all] Error 2\n")
        status, out, err, build = self.make(pointer, 1, build_log)
        self.assertEqual((status, out), (1, ""), err)
        log = build / "_CPack_Packages" / "win64" / "ZIP" / "PreinstallOutput.log"
        self.assertEqual(err.splitlines(), [
            "count.cpp:12:7: error: unused variable 'spare' [-Werror=unused-variable]",
            "gmake: *** [Makefile:146: all] Error 2",
            f"make-windows-zip: the build of {build} failed (why, above; its whole log: {log})"])

    def test_another_failure_shows_cpacks_own_reason(self):
        said = "CPack Error: Cannot find CPackConfig.cmake file\n"
        status, out, err, build = self.make(said, 1)
        self.assertEqual((status, out), (1, ""), err)
        self.assertEqual(err.splitlines(), [
            "CPack Error: Cannot find CPackConfig.cmake file",
            f"make-windows-zip: cpack -G ZIP failed in {build} (above)"])

    def test_a_zip_made_is_named(self):
        said = ("CPack: Create package using ZIP\n"
                "CPack: - package: /b/tallik-cuentik-1.0.0-windows-x86_64.zip generated.\n")
        status, out, err, _ = self.make(said, 0)
        self.assertEqual((status, out, err), (0, "/b/tallik-cuentik-1.0.0-windows-x86_64.zip\n", ""))


class LogReasonTest(unittest.TestCase):
    def test_the_reason_is_the_first_error_and_what_follows(self):
        noise = [f"-- Check {number}" for number in range(40)]
        after = [f"line {number} after" for number in range(30)]
        # Each: the log's lines, and where in them its reason starts (None:
        # no line opens an error, so its end is the reason).
        cases = [
            ("CMake's configuration", [*noise, "CMake Error at x.cmake:3 (message):", *after], 40),
            ("a compiler", [*noise, "a.cpp:1:2: error: 'x' was not declared", *after], 40),
            ("apt", [*noise, "E: Unable to locate package libgtest-dev", *after], 40),
            ("a unittest case", [*noise, "FAIL: test_it (t.T.test_it)", *after], 40),
            ("a GoogleTest case", [*noise, "[  FAILED  ] Output.Test (0 ms)", *after], 40),
            ("a unittest case in CTest's verbose output",
             [*noise, "17: FAIL: test_it (t.T.test_it)", *after], 40),
            ("CTest's list", [*noise, "The following tests FAILED:", *after], 40),
            ("a test that failed, its output after it",
             [*noise, " 9/71 Test  #9: docs.quotes ..........***Failed    0.12 sec",
              "LEAME.txt:2: not 7-bit ASCII", *after, "The following tests FAILED:"], 40),
            ("a test that timed out",
             [*noise, "12/71 Test #12: e2e.sessions .........***Timeout 600.01 sec", *after], 40),
            ("the first of two", [*noise, "a.cpp:1:2: error: first", "b.cpp:3:4: error: second",
                                  *after], 40),
            ("none", [*noise, *after], None),
            ("a word that ends in error", [*noise, "-- ignore_error: yes", *after], None),
        ]
        for name, lines, start in cases:
            with self.subTest(name):
                wanted = lines[-20:] if start is None else lines[start:start + 20]
                self.assertEqual(log_reason.reason_lines(lines), wanted)


if __name__ == "__main__":
    unittest.main()
