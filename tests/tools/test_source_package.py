"""tools/make-source-package over a git checkout made up here: the same commit
gives the same bytes whatever the work tree's dates, git's and xz's settings
or the umask, run by root or by another user; the upstream tarball holds the commit, not the work tree, and
the message names the commit and what the work tree has beyond it; a version
that CMakeLists.txt and debian/changelog do not agree on fails."""

import os
import pathlib
import shutil
import subprocess
import tarfile
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
TOOL = "tools/make-source-package"

# A made-up package with an epoch and a Debian revision, which the upstream
# tarball's name leaves out.
NAME, UPSTREAM, VERSION = "madeup", "2.3.1", "1:2.3.1-4"
CHANGELOG = (f"{NAME} ({VERSION}) unstable; urgency=medium\n\n  * Made up.\n\n"
             " -- Someone <someone@example.org>  Sun, 20 Dec 2026 09:00:00 +0000\n")
CONTROL = (f"Source: {NAME}\nMaintainer: Someone <someone@example.org>\n"
           "Build-Depends: debhelper-compat (= 13)\nStandards-Version: 4.6.2\n\n"
           f"Package: {NAME}\nArchitecture: all\nDescription: made up\n made up\n")
FILES = {
    "CMakeLists.txt": f"project({NAME} VERSION {UPSTREAM} LANGUAGES CXX)\n",
    "src/count.cpp": "int count() { return 1; }\n",
    "debian/changelog": CHANGELOG,
    "debian/control": CONTROL,
    "debian/source/format": "3.0 (quilt)\n",
    "debian/rules": "#!/usr/bin/make -f\n%:\n\tdh $@\n",
}
# What make-source-package writes, the name of the upstream tarball first.
MADE = [f"{NAME}_{UPSTREAM}.orig.tar.xz", f"{NAME}_2.3.1-4.debian.tar.xz", f"{NAME}_2.3.1-4.dsc"]
# A date for the commit, and a later one for files touched after it.
COMMIT_TIME = 1_700_000_000
# The user "nobody": tar keeps an archive's modes for root whatever the umask,
# and applies the umask for any other user.
OTHER_USER = 65534


def git(root, *arguments):
    return subprocess.run(["git", "-c", "user.name=test", "-c", "user.email=test@example.org",
                           "-c", "commit.gpgsign=false", *arguments],
                          cwd=root, check=True, capture_output=True, text=True,
                          env={**os.environ, "GIT_COMMITTER_DATE": f"@{COMMIT_TIME} +0000",
                               "GIT_AUTHOR_DATE": f"@{COMMIT_TIME} +0000"}).stdout


@unittest.skipUnless(shutil.which("git") and shutil.which("dpkg-source") and shutil.which("xz"),
                     "no git, dpkg-source or xz (install git, dpkg-dev and xz-utils)")
class SourcePackageTest(unittest.TestCase):
    def checkout(self, files=FILES):
        """A git checkout of `files` and the tool, committed, in a folder of its own."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        root = pathlib.Path(folder.name) / "checkout"
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        (root / "debian" / "rules").chmod(0o755)
        (root / "tools").mkdir()
        shutil.copy(ROOT / TOOL, root / TOOL)
        git(root, "init", "-q")
        git(root, "add", ".")
        git(root, "commit", "-q", "-m", "the made-up package")
        return root

    def make(self, root, out, *arguments, environment=None, umask=None, other_user=False):
        """Runs the tool in `root` into `out`, as root or as itself, or as a user
        who is not root; returns its status, output and error."""
        command = [str(root / TOOL), str(out), *arguments]
        if umask is not None:
            command = ["sh", "-c", f'umask {umask} && exec "$@"', "sh", *command]
        if other_user and os.geteuid() == 0:
            # The checkout and the folder made beside it become that user's:
            # git takes no repository of another owner.
            subprocess.run(["chown", "-R", f"{OTHER_USER}:{OTHER_USER}", str(root.parent)],
                           check=True)
            command = ["setpriv", f"--reuid={OTHER_USER}", f"--regid={OTHER_USER}",
                       "--clear-groups", "env", f"HOME={root.parent}", *command]
        run = subprocess.run(command, cwd=root, capture_output=True, text=True, check=False,
                             env={**os.environ, **(environment or {})})
        return run.returncode, run.stdout, run.stderr

    def made_bytes(self, out):
        return {name: (out / name).read_bytes() for name in MADE}

    def test_the_same_commit_gives_the_same_bytes(self):
        def touch_everything(root):
            for path in root.rglob("*"):
                os.utime(path, (COMMIT_TIME + 86_400, COMMIT_TIME + 86_400))

        def change_without_committing(root):
            (root / "src" / "count.cpp").write_text("int count() { return 2; }\n")
            (root / "src" / "new.cpp").write_text("int added() { return 3; }\n")

        # Each way the work tree or the environment may differ from the first
        # run's, and whether a user who is not root runs it. A level on xz's
        # command line overrides one from XZ_OPT, but keeps its -e.
        cases = [
            ("files touched after the commit", touch_everything, {}, None, False),
            ("git's tar.umask", lambda root: git(root, "config", "tar.umask", "0077"), {}, None,
             False),
            ("the process's umask", None, {}, "0077", False),
            ("the umask of a user who is not root", None, {}, "0077", True),
            ("xz's level, check and threads from XZ_DEFAULTS", None,
             {"XZ_DEFAULTS": "-9e --check=sha256 -T2"}, None, False),
            ("xz's options from XZ_OPT", None, {"XZ_OPT": "-1 -T2"}, None, False),
            ("xz's extreme flag from XZ_OPT", None, {"XZ_OPT": "-e"}, None, False),
            ("changes and a file not committed", change_without_committing, {}, None, False),
        ]
        root = self.checkout()
        first = root.parent / "first"
        status, _, err = self.make(root, first)
        self.assertEqual(status, 0, err)
        expected = self.made_bytes(first)
        for name, change, environment, umask, other_user in cases:
            with self.subTest(name):
                root = self.checkout()
                if change:
                    change(root)
                again = root.parent / "a" / "deeper" / "folder"
                status, _, err = self.make(root, again, environment=environment, umask=umask,
                                           other_user=other_user)
                self.assertEqual(status, 0, err)
                for made, data in self.made_bytes(again).items():
                    self.assertEqual(data, expected[made], f"{made} differs")

    def test_the_tarball_holds_the_commit(self):
        root = self.checkout()
        (root / "src" / "count.cpp").write_text("int count() { return 2; }\n")
        (root / "src" / "new.cpp").write_text("int added() { return 3; }\n")
        status, out, err = self.make(root, root.parent / "out")
        self.assertEqual(status, 0, err)
        self.assertEqual(out, f"{root.parent / 'out' / MADE[2]}\n")
        with tarfile.open(root.parent / "out" / MADE[0]) as archive:
            members = {member.name: member for member in archive.getmembers()}
            top = f"{NAME}-{UPSTREAM}"
            files = {name for name, member in members.items() if member.isfile()}
            self.assertEqual(files, {f"{top}/CMakeLists.txt", f"{top}/src/count.cpp",
                                     f"{top}/tools/make-source-package"})
            self.assertEqual(archive.extractfile(f"{top}/src/count.cpp").read(),
                             FILES["src/count.cpp"].encode())
            for name, member in members.items():
                with self.subTest(name):
                    executable = member.isdir() or name.endswith("make-source-package")
                    self.assertEqual(member.mode, 0o755 if executable else 0o644)
                    self.assertEqual((member.uid, member.gid, member.mtime),
                                     (0, 0, COMMIT_TIME))

    def test_the_message_names_the_commit_and_what_it_leaves_out(self):
        root = self.checkout()
        commit = git(root, "rev-parse", "--short", "HEAD").strip()
        packed = (f"make-source-package: packed commit {commit} (the made-up package)"
                  f" as {NAME} {VERSION}\n")
        status, _, err = self.make(root, root.parent / "clean")
        self.assertEqual((status, err), (0, packed))

        (root / "src" / "count.cpp").write_text("int count() { return 2; }\n")
        (root / "src" / "new.cpp").write_text("int added() { return 3; }\n")
        status, _, err = self.make(root, root.parent / "changed")
        self.assertEqual(status, 0, err)
        self.assertTrue(err.startswith(packed), err)
        self.assertIn("the work tree differs from that commit", err)
        self.assertIn("\n   M src/count.cpp\n", err)
        self.assertIn("\n  ?? src/new.cpp\n", err)

    def test_an_older_commit_is_packed_when_named(self):
        root = self.checkout()
        (root / "src" / "count.cpp").write_text("int count() { return 2; }\n")
        git(root, "commit", "-q", "-am", "a second commit")
        status, _, err = self.make(root, root.parent / "out", "HEAD~1")
        self.assertEqual(status, 0, err)
        with tarfile.open(root.parent / "out" / MADE[0]) as archive:
            self.assertEqual(archive.extractfile(f"{NAME}-{UPSTREAM}/src/count.cpp").read(),
                             FILES["src/count.cpp"].encode())

    def test_faults_are_told(self):
        disagreeing = {**FILES, "CMakeLists.txt": f"project({NAME} VERSION 2.3.2 LANGUAGES CXX)\n"}
        cases = [
            ("versions that disagree", disagreeing, ["out"],
             "debian/changelog gives the upstream version 2.3.1, but CMakeLists.txt's"
             " project() gives 2.3.2; make them agree"),
            ("no such commit", FILES, ["out", "no-such-branch"],
             "no-such-branch is no commit of this repository"),
            ("the work tree as DIR", FILES, ["."], "holds the work tree"),
        ]
        for name, files, arguments, message in cases:
            with self.subTest(name):
                root = self.checkout(files)
                status, out, err = self.make(root, *arguments)
                self.assertEqual((status, out), (1, ""))
                self.assertIn(f"make-source-package: ", err)
                self.assertIn(message, err)
                self.assertTrue((root / "CMakeLists.txt").exists())


if __name__ == "__main__":
    unittest.main()
