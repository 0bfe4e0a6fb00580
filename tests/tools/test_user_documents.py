"""The man pages and the users' README install with the lists of programs
that programs.txt gives: a copy of the project, with a third
program added by its row and files alone, configures them with every
program named, each page's SEE ALSO naming the other programs' pages, and
a program's page in a language's folder named with its `man -L` line; a
placeholder that names nothing stops the configuration, which would
otherwise leave it empty; and the Windows ZIP's notices name every
program."""

import pathlib
import shutil
import subprocess
import tempfile
import unittest

import program_list

ROOT = pathlib.Path(__file__).resolve().parents[2]

# An Italian edition whose files are cuentik's, under its own names.
CONTIK_ROW = "contik | italian | 0410 | contik - sette programmi per contare | LEAME.txt | contik.1 it/contik.1"
PRODUCT = "product = tallik, cuentik and contik"
CONTIK_FILES = {
    "apps/contik/main.cpp": "apps/cuentik/main.cpp",
    "editions/italian.cpp": "editions/spanish.cpp",
    "apps/resources/contik.ico": "apps/resources/cuentik.ico",
    "apps/resources/contik.icon.txt": "apps/resources/cuentik.icon.txt",
    "docs/man/contik.1": "docs/man/cuentik.1",
    "docs/man/it/contik.1": "docs/man/es/cuentik.1",
}


# What the configuration reads, without the tests, of the project's tree,
# which need not be a git checkout (a package build's is not).
CONFIGURED = ["CMakeLists.txt", "programs.txt", "LICENSE", "cmake", "apps", "platform", "output",
              "editions", "counting", "bench", "docs", "packaging"]


def project_copy(target):
    """Copies what the configuration reads of the project into `target`."""
    for name in CONFIGURED:
        if (ROOT / name).is_dir():
            shutil.copytree(ROOT / name, target / name)
        else:
            target.mkdir(parents=True, exist_ok=True)
            shutil.copy(ROOT / name, target / name)


def see_also(page):
    """The lines of a man page's last section, after its heading."""
    lines = page.splitlines()
    heading = max(number for number, line in enumerate(lines) if line.startswith(".SH"))
    return lines[heading + 1:]


def configured(folder, *arguments):
    """Configures, in `folder`/build, a copy of the project in `folder`/source
    with contik's row and files added, and gives the build folder."""
    source = folder / "source"
    project_copy(source)
    rows = (source / "programs.txt").read_text(encoding="ascii")
    rows = rows.replace("\nproduct = tallik and cuentik\n", f"\n{PRODUCT}\n")
    (source / "programs.txt").write_text(rows + CONTIK_ROW + "\n", encoding="ascii")
    for made, model in CONTIK_FILES.items():
        (source / made).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(source / model, source / made)
    build = folder / "build"
    subprocess.run([program_list.cmake(), "-S", str(source), "-B", str(build),
                    "-DBUILD_TESTING=OFF", *arguments], capture_output=True, check=True)
    return build


class UserDocumentsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.build = configured(pathlib.Path(cls.folder.name))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_each_page_names_the_other_programs_pages(self):
        cases = [
            ("tallik.1", [".BR cuentik (1),", ".BR contik (1):"]),
            ("cuentik.1", [".BR tallik (1),", ".BR contik (1):"]),
            ("es/cuentik.1", [".BR tallik (1),", ".BR contik (1):"]),
            ("contik.1", [".BR tallik (1),", ".BR cuentik (1):"]),
            ("it/contik.1", [".BR tallik (1),", ".BR cuentik (1):"]),
        ]
        for page, references in cases:
            with self.subTest(page=page):
                text = (self.build / "man" / page).read_text(encoding="ascii")
                self.assertEqual(see_also(text)[:len(references)], references)
                self.assertNotIn("@", text)

    def test_the_readme_names_every_program(self):
        readme = (self.build / "packaging/README.md").read_text(encoding="utf-8")
        self.assertTrue(readme.startswith("# tallik, cuentik and contik\n"), readme[:80])
        for words in ["`tallik` in English, `cuentik` in Spanish and `contik` in Italian.",
                      "type `tallik`, `cuentik` or `contik` and press Enter",
                      "`man tallik`, `man cuentik` and `man contik` tell",
                      "`man -L es cuentik` shows cuentik's page in Spanish. "
                      "`man -L it contik` shows contik's page in Italian."]:
            with self.subTest(words=words):
                self.assertIn(words, " ".join(readme.split()))
        self.assertNotIn("@", readme)

class PlaceholderTest(unittest.TestCase):
    def test_a_placeholder_that_names_nothing_stops_the_configuration(self):
        with tempfile.TemporaryDirectory() as folder:
            build = configured(pathlib.Path(folder))
            page = pathlib.Path(folder) / "source/docs/man/it/contik.1"
            page.write_text(page.read_text(encoding="ascii").replace("@SEE_ALSO@", "@SEE_ALSOO@"),
                            encoding="ascii")
            run = subprocess.run([program_list.cmake(), str(build)], capture_output=True,
                                 text=True, check=False)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("docs/man/it/contik.1: @SEE_ALSOO@ names nothing that the configuration "
                      "fills in", " ".join(run.stderr.split()))


class WindowsTextsTest(unittest.TestCase):
    def test_the_notices_name_every_program(self):
        if not shutil.which("x86_64-w64-mingw32-g++-posix"):
            self.skipTest("no x86_64-w64-mingw32-g++-posix")
        with tempfile.TemporaryDirectory() as folder:
            build = configured(pathlib.Path(folder), "--toolchain",
                               str(ROOT / "cmake/toolchains/mingw-w64-x86_64.cmake"))
            notices = (build / "packaging/THIRD-PARTY-NOTICES.txt").read_bytes()
        self.assertIn(b"\r\ntallik.exe, cuentik.exe and contik.exe are linked statically ", notices)


if __name__ == "__main__":
    unittest.main()
