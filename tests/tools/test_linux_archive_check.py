"""tools/check-linux-archive against archives and programs made up here:
each fault that a missing or extra file, a mode, an owner, the entries'
order or a second date makes is found, and so are a gzip header with a name
or a time, a program linked dynamically or built for another processor,
and a program that writes other bytes than its texts give; an archive that
holds exactly the list's files, as they should be, passes."""

import gzip
import io
import pathlib
import platform
import shutil
import stat
import tarfile
import tempfile
import unittest

import editions
from test_package_checks import PROGRAMS, load_tool

check = load_tool("check-linux-archive")

FOLDER = "tallik-cuentik-1.0.0-linux-x86_64"
EPOCH = 1_800_000_000
FILES = {
    "bin/tallik": 0o755,
    "bin/cuentik": 0o755,
    "bin/contik": 0o755,
    "share/man/man1/tallik.1": 0o644,
    "share/man/man1/cuentik.1": 0o644,
    "share/man/es/man1/cuentik.1": 0o644,
    "share/man/pt/man1/contik.1": 0o644,
    "share/doc/tallik-cuentik/README.md": 0o644,
    "README.txt": 0o644,
    "LICENSE": 0o644,
}


def members_of(files=None, change=None, order=sorted):
    """The entries of a made-up archive read back: the folders above each of
    `files` (name below the archive's folder mapped to its mode) and the
    files, in the order `order` gives, all dated EPOCH and owned by 0:0;
    `change` maps a name to the TarInfo attributes that it has otherwise."""
    files = FILES if files is None else files
    folders = {FOLDER} | {f"{FOLDER}/{parent}" for name in files
                          for parent in map(str, pathlib.PurePosixPath(name).parents)
                          if parent != "."}
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as archive:
        for path in order(folders | {f"{FOLDER}/{name}" for name in files}):
            info = tarfile.TarInfo(path)
            name = path.removeprefix(f"{FOLDER}/")
            if path in folders:
                info.type, info.mode = tarfile.DIRTYPE, 0o755
            else:
                info.mode, info.size = files[name], len(name)
            info.mtime = EPOCH
            for attribute, value in (change or {}).get(name, {}).items():
                setattr(info, attribute, value)
            archive.addfile(info, io.BytesIO(name.encode()) if info.isfile() else None)
    buffer.seek(0)
    with tarfile.open(fileobj=buffer) as archive:
        return archive.getmembers()


def without(name):
    return {path: mode for path, mode in FILES.items() if path != name}


class ListingTest(unittest.TestCase):
    def test_faults_of_each_archive(self):
        cases = [
            ("every file of the list", {}, []),
            ("a program left out", dict(files=without("bin/contik")), ["lacks bin/contik"]),
            ("a man page left out", dict(files=without("share/man/es/man1/cuentik.1")),
             ["lacks share/man/es/man1/cuentik.1"]),
            ("the archive's README left out", dict(files=without("README.txt")),
             ["lacks README.txt"]),
            ("the licence left out", dict(files=without("LICENSE")), ["lacks LICENSE"]),
            ("a file not for users", dict(files={**FILES, "bin/contador": 0o755}),
             ["holds bin/contador, which is not for users"]),
            ("a compressed man page",
             dict(files={**without("share/man/man1/tallik.1"),
                         "share/man/man1/tallik.1.gz": 0o644}),
             ["lacks share/man/man1/tallik.1",
              "holds share/man/man1/tallik.1.gz, which is not for users"]),
            ("a program not executable", dict(change={"bin/tallik": {"mode": 0o644}}),
             ["bin/tallik has mode 0644"]),
            ("a page writable by the group", dict(change={"LICENSE": {"mode": 0o664}}),
             ["LICENSE has mode 0664"]),
            ("a folder writable by the group", dict(change={"share/man": {"mode": 0o775}}),
             ["share/man/ has mode 0775"]),
            ("a link in place of a program",
             dict(change={"bin/contik": {"type": tarfile.SYMTYPE, "linkname": "tallik"}}),
             ["bin/contik is not a plain file"]),
            ("a file owned by its builder",
             dict(change={"README.txt": {"uid": 1000, "uname": "builder"}}),
             [f"{FOLDER}/README.txt is owned by 1000:0 (builder:-), not 0:0"]),
            ("entries in the file system's order", dict(order=lambda names: sorted(names)[::-1]),
             ["the entries are not sorted by name"]),
            ("a file dated at its build", dict(change={"bin/tallik": {"mtime": EPOCH + 61}}),
             [f"entries of 2 dates ({EPOCH} to {EPOCH + 61}), not one"]),
        ]
        for name, made, faults in cases:
            with self.subTest(name):
                self.assertEqual(check.listing_faults(members_of(**made), FOLDER, PROGRAMS),
                                 faults)

    def test_every_entry_carries_the_date_it_is_given(self):
        self.assertEqual(check.listing_faults(members_of(), FOLDER, PROGRAMS, EPOCH), [])
        self.assertEqual(check.listing_faults(members_of(), FOLDER, PROGRAMS, EPOCH + 1),
                         [f"entries dated [{EPOCH}], not all SOURCE_DATE_EPOCH's {EPOCH + 1}"])

    def test_everything_is_in_the_folder_of_the_archives_name(self):
        other = "tallik-cuentik-1.0.0-linux-aarch64"
        faults = check.listing_faults(members_of(), other, PROGRAMS)
        self.assertEqual(len(faults), 1)
        self.assertTrue(faults[0].startswith(f"not all in the folder {other}: ['{FOLDER}"), faults)

    def test_the_list_decides_what_is_lacking(self):
        files = {name: mode for name, mode in FILES.items() if "contik" not in name}
        self.assertEqual(check.listing_faults(members_of(files), FOLDER, PROGRAMS[:2]), [])
        self.assertEqual(check.listing_faults(members_of(files), FOLDER, PROGRAMS),
                         ["lacks bin/contik", "lacks share/man/pt/man1/contik.1"])


class GzipHeaderTest(unittest.TestCase):
    def test_no_name_and_no_time(self):
        def compressed(name, mtime):
            buffer = io.BytesIO()
            with gzip.GzipFile(name, "wb", fileobj=buffer, mtime=mtime) as file:
                file.write(b"a tar file")
            return buffer.getvalue()

        cases = [
            ("as gzip -n writes it", "", 0, []),
            ("with a time", "", EPOCH, [f"gzip's header holds a time, {EPOCH} (gzip -n leaves "
                                        "it out)"]),
            ("with a name", "made.tar", 0, ["gzip's header holds a file name (gzip -n leaves "
                                            "it out)"]),
        ]
        for name, file_name, mtime, faults in cases:
            with self.subTest(name):
                self.assertEqual(check.gzip_faults(compressed(file_name, mtime)), faults)
        self.assertEqual(check.gzip_faults(b"BZh91AY&SY"), ["not a gzip file"])


HOST = platform.machine()
# Debian's ldconfig is linked statically (as a static PIE, which needs no
# interpreter and no library), and true dynamically.
STATIC = shutil.which("ldconfig", path="/usr/sbin:/sbin")
DYNAMIC = shutil.which("true", path="/usr/bin:/bin")


@unittest.skipUnless(HOST in check.MACHINES and STATIC and shutil.which("readelf"),
                     "needs readelf, an x86-64 or 64-bit ARM machine and Debian's ldconfig")
class StaticProgramTest(unittest.TestCase):
    def test_faults_of_each_program(self):
        other = next(processor for processor in check.MACHINES if processor != HOST)
        with tempfile.NamedTemporaryFile() as text:
            text.write(b"#!/bin/sh\n")
            text.flush()
            cases = [
                ("linked statically", STATIC, HOST, []),
                ("linked dynamically", DYNAMIC, HOST, None),
                ("for another processor", STATIC, other,
                 [f"bin/tallik is for {check.MACHINES[HOST]}, not {check.MACHINES[other]}"]),
                ("a script", text.name, HOST, ["bin/tallik is not an ELF file"]),
            ]
            for name, path, processor, faults in cases:
                with self.subTest(name):
                    found = check.static_faults(path, "bin/tallik", processor)
                    if faults is None:
                        self.assertEqual(len(found), 2, found)
                        self.assertRegex(found[0], "^bin/tallik is linked dynamically: it names "
                                         "the interpreter /lib.*/ld-linux")
                        self.assertRegex(found[1], r"^bin/tallik needs the shared libraries .*"
                                         r"libc\.so\.6")
                    else:
                        self.assertEqual(found, faults)


class RunTest(unittest.TestCase):
    # tallik's texts, written out here: the menu, program 4's numbers, and
    # the POSIX pause, which ends its line once standard input has ended.
    MENU = b"Enter a number from 1 to 7 to run a specific program: "
    PAUSE = b"Press any key to continue . . . \n"

    def test_faults_of_each_run(self):
        tallik = editions.TEXTS[0]
        unpaused = self.MENU + b"3\n2\n1\n"
        right = unpaused + self.PAUSE
        cases = [
            ("as the texts say", right, "", 0, []),
            ("no pause", unpaused, "", 0,
             [f"bin/tallik wrote {unpaused!r} for selection 4, not {right!r}"]),
            ("a line on standard error", right, "a warning", 0,
             ["bin/tallik wrote b'a warning\\n' on standard error"]),
            ("a failed status", right, "", 3, ["bin/tallik ended with status 3"]),
        ]
        with tempfile.TemporaryDirectory() as work:
            for name, stdout, stderr, status, faults in cases:
                with self.subTest(name):
                    script = pathlib.Path(work) / "tallik"
                    (pathlib.Path(work) / "stdout").write_bytes(stdout)
                    script.write_text(f"#!/bin/sh\nread selection\ncat {work}/stdout\n"
                                      + (f"echo '{stderr}' >&2\n" if stderr else "")
                                      + f"exit {status}\n")
                    script.chmod(script.stat().st_mode | stat.S_IXUSR)
                    self.assertEqual(check.run_faults([str(script)], "bin/tallik", tallik),
                                     faults)
        faults = check.run_faults(["/nonexistent/tallik"], "bin/tallik", tallik)
        self.assertEqual(len(faults), 1)
        self.assertTrue(faults[0].startswith("bin/tallik did not run: "), faults)


class ArchiveNameTest(unittest.TestCase):
    def test_the_name_gives_the_processor(self):
        for name in ("tallik-cuentik-1.0.0-linux-riscv64.tar.gz", "tallik-cuentik-1.0.0.tar.gz",
                     "tallik-cuentik-1.0.0-linux-x86_64.tgz"):
            with self.subTest(name):
                self.assertEqual(check.faults_of(name, PROGRAMS),
                                 ["not named NAME-linux-PROCESSOR.tar.gz, PROCESSOR one of "
                                  "['aarch64', 'x86_64']"])


if __name__ == "__main__":
    unittest.main()
