"""tools/build-in-chroot over a source package made up here, with a stand-in
for mmdebstrap on the PATH that writes to the build's log what a real build
in the chroot writes there: a build that passes gives its packages; one that
fails shows the lines of its log that tell why, not the log's end; and one
that passes but left a test group out for want of its tool fails, naming
the group."""

import os
import pathlib
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
# The release whose chroot the tool makes: this machine's.
RELEASE = next((line.split("=", 1)[1].strip() for line in
                pathlib.Path("/etc/os-release").read_text().splitlines()
                if line.startswith("VERSION_CODENAME=")), "")

DSC = """Format: 3.0 (quilt)
Source: madeup
Version: 1.0.0-1
Files:
 0123456789abcdef0123456789abcdef 100 madeup_1.0.0.orig.tar.xz
 0123456789abcdef0123456789abcdef 10 madeup_1.0.0-1.debian.tar.xz
"""

# The stand-in: it writes the log that MADE_UP_LOG names, as the hooks and
# mmdebstrap write it, and on MADE_UP_STATUS 0 the packages that the last
# hook copies out.
MMDEBSTRAP = """#!/bin/sh
cat "$MADE_UP_LOG"
if [ "$MADE_UP_STATUS" = 0 ]; then
  touch "$BUILD_OUT/madeup_1.0.0-1_amd64.deb" "$BUILD_OUT/madeup_1.0.0-1_amd64.changes"
fi
exit "$MADE_UP_STATUS"
"""
# The check that this machine can mount, as mmdebstrap's root mode must: a
# stand-in too, as no chroot is made.
UNSHARE = "#!/bin/sh\nexit 0\n"

# What every build logs before its configuration, and what a configuration
# that passes logs; dh_auto_configure shows CMake's own log of the compiler's
# checks when the configuration fails.
APT = [f"Get:{number} http://deb.debian.org/debian bookworm/main amd64 libfoo{number} [1 kB]"
       for number in range(1, 120)]
CONFIGURED = ["-- The CXX compiler identification is GNU 12.2.0",
              "-- Check for working CXX compiler: /usr/bin/c++ - skipped",
              "-- Configuring done", "-- Generating done"]
COMPILER_CHECKS = [f"  Compiler check line {number}" for number in range(1, 400)]
BUILT = ["100% tests passed, 0 tests failed out of 103",
         "dpkg-deb: building package 'madeup' in '../madeup_1.0.0-1_amd64.deb'."]
FAILED_HOOK = ["dpkg-buildpackage: error: debian/rules binary subcommand returned exit status 2",
               "E: setup failed: E: command failed: chroot ... dpkg-buildpackage -us -uc -b"]
CMAKE_ERROR = ["CMake Error at cmake/Programs.cmake:24 (message):",
               "  /build/src/programs.txt: no man page docs/man/it/contik.1, in the row", "",
               "    contik | italian | 0410 | contik - sette programmi | LEGGIMI.txt | contik.1",
               "Call Stack (most recent call first):", "  CMakeLists.txt:25 (include)", "", "",
               "-- Configuring incomplete, errors occurred!"]
LEFT_OUT = ("-- Unit tests left out: no GoogleTest found (install libgtest-dev, "
            "or configure with -DTALLIK_DOWNLOAD_GOOGLETEST=ON)")


@unittest.skipUnless(os.geteuid() == 0,
                     "not root: build-in-chroot runs as root, as mmdebstrap's root mode must")
class BuildInChrootTest(unittest.TestCase):
    def build(self, log_lines, status):
        """Runs build-in-chroot over a made-up .dsc, the stand-in writing
        `log_lines` and ending with `status`; gives its status, output and
        error."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        top = pathlib.Path(folder.name)
        (top / "source").mkdir()
        (top / "source" / "madeup_1.0.0-1.dsc").write_text(DSC)
        (top / "bin").mkdir()
        for name, script in (("mmdebstrap", MMDEBSTRAP), ("unshare", UNSHARE)):
            (top / "bin" / name).write_text(script)
            (top / "bin" / name).chmod(0o755)
        (top / "made-up.log").write_text("".join(f"{line}\n" for line in log_lines))
        run = subprocess.run(
            [str(ROOT / "tools" / "build-in-chroot"), str(top / "source" / "madeup_1.0.0-1.dsc")],
            capture_output=True, text=True, check=False,
            env={**os.environ, "PATH": f"{top / 'bin'}:{os.environ['PATH']}",
                 "MADE_UP_LOG": str(top / "made-up.log"), "MADE_UP_STATUS": str(status),
                 "TMPDIR": str(top)})
        return run.returncode, run.stdout, run.stderr, top / "source" / "chroot"

    def test_a_build_that_passes_gives_its_packages(self):
        status, out, err, chroot = self.build([*APT, *CONFIGURED, *BUILT], 0)
        self.assertEqual((status, out), (0, f"{chroot}/madeup_1.0.0-1_amd64.deb\n"), err)
        self.assertEqual((chroot / "build.log").read_text().splitlines(),
                         [*APT, *CONFIGURED, *BUILT])

    def test_a_failed_build_shows_why(self):
        # Each: the log, and the lines of it that must be shown.
        cases = [
            ("a configuration that fails",
             [*APT, "-- The CXX compiler identification is GNU 12.2.0", *CMAKE_ERROR,
              *COMPILER_CHECKS, *FAILED_HOOK], CMAKE_ERROR),
            ("a build dependency that apt cannot find",
             [*APT, "E: Unable to locate package libgtest-dev",
              "E: setup failed: E: command failed: chroot ... apt-get build-dep"],
             ["E: Unable to locate package libgtest-dev"]),
        ]
        for name, log, shown in cases:
            with self.subTest(name):
                status, out, err, chroot = self.build(log, 1)
                self.assertEqual((status, out), (1, ""), err)
                lines = err.splitlines()
                self.assertEqual(lines[:len(shown)], shown, err)
                self.assertNotIn(COMPILER_CHECKS[-1], lines)
                self.assertNotIn(FAILED_HOOK[-1], lines)
                self.assertEqual(lines[-1], f"build-in-chroot: the build in a clean {RELEASE}"
                                 f" chroot failed; its whole log: {chroot}/build.log")

    def test_a_test_group_left_out_fails_the_build(self):
        status, out, err, chroot = self.build([*APT, *CONFIGURED[:1], LEFT_OUT, *CONFIGURED[1:],
                                               *BUILT], 0)
        self.assertEqual((status, out), (1, ""), err)
        self.assertEqual(err.splitlines(), [
            LEFT_OUT, "build-in-chroot: the build left tests out (above), so debian/control's"
            f" Build-Depends lacks what they need; its whole log: {chroot}/build.log"])


if __name__ == "__main__":
    unittest.main()
