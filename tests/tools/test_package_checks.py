"""The package checks, tools/check-windows-zip and tools/check-deb, against
packages made up here for a list of three programs: each fault that a
missing or extra program, guide or man page, a text's line end or byte
order mark or a file's mode makes is found, and a package that holds
exactly the list's files, as they should be, passes. And
tools/check-build-log finds the compiler's warnings in a package build's
log, and only those, and fails when there is even one."""

import contextlib
import importlib.machinery
import importlib.util
import io
import pathlib
import tempfile
import unittest
import zipfile

from program_list import Program

TOOLS = pathlib.Path(__file__).resolve().parents[2] / "tools"


def load_tool(name):
    """The tool tools/<name>, a script without .py, as a module."""
    loader = importlib.machinery.SourceFileLoader(name.replace("-", "_"), str(TOOLS / name))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


check_windows_zip = load_tool("check-windows-zip")
check_deb = load_tool("check-deb")
check_build_log = load_tool("check-build-log")

PROGRAMS = [
    Program("tallik", "english", "0409", "English", "README.txt", ("tallik.1",)),
    Program("cuentik", "spanish", "0C0A", "Spanish", "LEAME.txt", ("cuentik.1", "es/cuentik.1")),
    Program("contik", "portuguese", "0816", "Portuguese", "LEIAME.txt", ("pt/contik.1",)),
]

ZIP_FILES = ["tallik.exe", "cuentik.exe", "contik.exe", "README.txt", "LEAME.txt", "LEIAME.txt",
             "LICENSE", "THIRD-PARTY-NOTICES.txt"]

DEB_FILES = {
    "usr/bin/tallik": 0o755,
    "usr/bin/cuentik": 0o755,
    "usr/bin/contik": 0o755,
    "usr/share/man/man1/tallik.1.gz": 0o644,
    "usr/share/man/man1/cuentik.1.gz": 0o644,
    "usr/share/man/es/man1/cuentik.1.gz": 0o644,
    "usr/share/man/pt/man1/contik.1.gz": 0o644,
    "usr/share/doc/tallik-cuentik/copyright": 0o644,
}


def made_zip(names, texts=None):
    """A ZIP that holds `names` in one folder, each file's bytes those that
    `texts` maps it to, or else two lines ended in CR LF."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name in names:
            text = (texts or {}).get(name, b"a line\r\nanother line\r\n")
            archive.writestr(f"tallik-cuentik-1.0.0-windows-x86_64/{name}", text)
    return zipfile.ZipFile(io.BytesIO(buffer.getvalue()))


class WindowsZipCheckTest(unittest.TestCase):
    def test_faults_of_each_package(self):
        cases = [
            ("every file of the list", ZIP_FILES, []),
            ("a program left out", [name for name in ZIP_FILES if name != "contik.exe"],
             ["lacks contik.exe"]),
            ("a guide left out", [name for name in ZIP_FILES if name != "LEIAME.txt"],
             ["lacks LEIAME.txt"]),
            ("a program not in the list", [*ZIP_FILES, "contador.exe"],
             ["holds contador.exe, which is not for users"]),
        ]
        for name, files, faults in cases:
            with self.subTest(name):
                self.assertEqual(check_windows_zip.faults_of(made_zip(files), PROGRAMS), faults)

    def test_every_line_of_a_text_ends_in_cr_lf(self):
        cases = [
            ("a lone CR inside", b"a line\rthe same line\r\n"),
            ("a lone CR at the end", b"a line\r\nthe last\r"),
            ("a CR doubled before its LF", b"a line\r\r\n"),
            ("a lone LF inside", b"a line\nanother\r\n"),
            ("a lone LF at the end", b"a line\r\nthe last\n"),
            ("no end on the last line", b"a line\r\nthe last"),
        ]
        for name, text in cases:
            for guide in ("LEIAME.txt", "LICENSE"):
                with self.subTest(name, text=guide):
                    archive = made_zip(ZIP_FILES, {guide: text})
                    self.assertEqual(check_windows_zip.faults_of(archive, PROGRAMS),
                                     [f"{guide}: a line that does not end in CR LF"])

    def test_a_text_that_is_not_ascii_starts_with_a_byte_order_mark(self):
        accented = "Versi\u00f3n 1.0\r\n".encode()
        no_mark = ("{}: not 7-bit ASCII, and no UTF-8 byte order mark at its start: save its "
                   "source as UTF-8 with the mark (tools/check-quotes says how)")
        cases = [
            ("ASCII without a mark", b"Version 1.0\r\n", []),
            ("ASCII with a mark", check_windows_zip.BOM + b"Version 1.0\r\n", []),
            ("accented with a mark", check_windows_zip.BOM + accented, []),
            ("accented without a mark", accented, [no_mark]),
            ("the mark after the first line",
             b"Version 1.0\r\n" + check_windows_zip.BOM + accented, [no_mark]),
        ]
        for name, text, faults in cases:
            for guide in ("LEIAME.txt", "THIRD-PARTY-NOTICES.txt"):
                with self.subTest(name, text=guide):
                    archive = made_zip(ZIP_FILES, {guide: text})
                    self.assertEqual(check_windows_zip.faults_of(archive, PROGRAMS),
                                     [fault.format(guide) for fault in faults])

    def test_the_list_decides_what_is_lacking(self):
        two = PROGRAMS[:2]
        files = [name for name in ZIP_FILES if name not in ("contik.exe", "LEIAME.txt")]
        self.assertEqual(check_windows_zip.faults_of(made_zip(files), two), [])
        self.assertEqual(check_windows_zip.faults_of(made_zip(files), PROGRAMS),
                         ["lacks LEIAME.txt", "lacks contik.exe"])


class DebianPackageCheckTest(unittest.TestCase):
    def test_faults_of_each_package(self):
        def without(path):
            return {name: mode for name, mode in DEB_FILES.items() if name != path}

        cases = [
            ("every file of the list", DEB_FILES, []),
            ("a program left out", without("usr/bin/contik"), ["lacks /usr/bin/contik"]),
            ("a man page left out", without("usr/share/man/pt/man1/contik.1.gz"),
             ["lacks /usr/share/man/pt/man1/contik.1.gz"]),
            ("a program not in the list", {**DEB_FILES, "usr/bin/contador": 0o755},
             ["holds /usr/bin/contador, which no program of programs.txt has"]),
            ("a man page in the wrong language",
             {**without("usr/share/man/es/man1/cuentik.1.gz"),
              "usr/share/man/man1/es/cuentik.1.gz": 0o644},
             ["lacks /usr/share/man/es/man1/cuentik.1.gz",
              "holds /usr/share/man/man1/es/cuentik.1.gz, which no program of programs.txt has"]),
        ]
        for name, files, faults in cases:
            with self.subTest(name):
                self.assertEqual(check_deb.faults_of(files, PROGRAMS), faults)

    def test_programs_run_by_everyone_and_written_by_root_alone(self):
        cases = [
            ("usr/bin/tallik", 0o644, "0755"),
            ("usr/bin/tallik", 0o744, "0755"),
            ("usr/bin/cuentik", 0o754, "0755"),
            ("usr/bin/contik", 0o775, "0755"),
            ("usr/bin/contik", 0o4755, "0755"),
            ("usr/share/man/es/man1/cuentik.1.gz", 0o755, "0644"),
            ("usr/share/man/man1/tallik.1.gz", 0o664, "0644"),
        ]
        for path, mode, wanted in cases:
            with self.subTest(path=path, mode=f"{mode:04o}"):
                self.assertEqual(check_deb.faults_of({**DEB_FILES, path: mode}, PROGRAMS),
                                 [f"/{path} has mode {mode:04o}, not {wanted}"])

    def test_the_description_names_the_product(self):
        product = "tallik and cuentik"
        cases = [
            ("named", "counting programs\n tallik and cuentik are two programs.", []),
            ("named across a line's end", "counting programs\n tallik and\n cuentik are two.", []),
            ("not substituted", "counting programs\n  are two small programs.",
             ["its description does not name the product, tallik and cuentik"]),
            ("named in part", "counting programs\n tallik and more",
             ["its description does not name the product, tallik and cuentik"]),
        ]
        for name, description, faults in cases:
            with self.subTest(name):
                self.assertEqual(check_deb.description_faults(description, product), faults)


class BuildLogCheckTest(unittest.TestCase):
    def test_compiler_warnings_are_found_and_nothing_else(self):
        cases = [
            ("GCC's, at a place", "/build/src/platform/posix/pause.cpp:149:38: warning: ignoring "
             "return value of 'ssize_t write(int, const void*, size_t)' [-Wunused-result]", True),
            ("Clang's, at a place", "output/number_run.cpp:12:5: warning: unused variable 'x' "
             "[-Wunused-variable]", True),
            ("the compiler proper's", "cc1plus: warning: command-line option '-Wno-x' is valid "
             "for C but not for C++", True),
            ("a driver's", "x86_64-linux-gnu-g++-12: warning: argument unused during compilation",
             True),
            ("the linker's", "/usr/bin/ld: warning: libfoo.so.1, needed by bar, not found", True),
            ("LTO's", "lto-wrapper: warning: using serial compilation of 2 LTRANS jobs", True),
            ("a note under a warning", "/build/src/a.cpp:3:1: note: declared here", False),
            ("an error", "/build/src/a.cpp:3:1: error: expected ';'", False),
            ("make's own", "debian/rules:17: warning: overriding recipe for target 'binary'",
             False),
            ("dpkg's", "dpkg-gencontrol: warning: Depends field of package x: substitution "
             "variable ${shlibs:Depends} used, but is not defined", False),
            ("debhelper's", "dh_strip: warning: could not find the debug symbols", False),
            ("CMake's", "CMake Warning (dev) at CMakeLists.txt:3 (project):", False),
            ("an indented quote", "  149 | warning: (void)write(fd, &newline, 1);", False),
            ("a test's name", "12/40 Test #12: unit.warning: no Passed 0.01 sec", False),
        ]
        for name, line, found in cases:
            with self.subTest(name):
                log = ["a line before", line, "a line after"]
                self.assertEqual(check_build_log.warnings_of(log), [line] if found else [])


    def test_one_warning_or_more_fails_the_check(self):
        warning = "output/number_run.cpp:12:5: warning: unused variable 'x' [-Wunused-variable]"
        cases = [(0, None), (1, "1 compiler warning(s) above"), (2, "2 compiler warning(s) above")]
        for count, message in cases:
            with self.subTest(warnings=count), tempfile.TemporaryDirectory() as folder:
                log = pathlib.Path(folder) / "build.log"
                log.write_text("\n".join(["a line before", *[warning] * count, "a line after"]))
                shown = io.StringIO()
                with contextlib.redirect_stderr(shown):
                    if message is None:
                        check_build_log.main([str(log)])
                    else:
                        with self.assertRaises(SystemExit) as ended:
                            check_build_log.main([str(log)])
                        self.assertEqual(ended.exception.code, f"check-build-log: {log}: "
                                         f"{message}; the build must give none")
                self.assertEqual(shown.getvalue(), "".join(f"{warning}\n" * count))


if __name__ == "__main__":
    unittest.main()
