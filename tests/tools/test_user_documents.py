"""The man pages and the users' README install with the lists of programs
that programs.txt gives: a copy of the project, with one more program added
by its row and files alone, configures them with every program named, each
page's SEE ALSO naming the other programs' pages, and a program's page in a
language's folder named with its `man -L` line; a placeholder that names
nothing stops the configuration, which would otherwise leave it empty; and
the Windows ZIP's notices name every program. The program added is made up
here under a name that the project does not have, and what the documents
must say is made from the project's list and it, so that the test holds
whatever programs the project has."""

import itertools
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

import program_list
import test_program_list
from program_list import Program

ROOT = pathlib.Path(__file__).resolve().parents[2]
PROJECT = program_list.read(ROOT)
PRODUCT = "a made-up product"

# What the configuration reads, without the tests, of the project's tree,
# which need not be a git checkout (a package build's is not).
CONFIGURED = ["CMakeLists.txt", "programs.txt", "LICENSE", "cmake", "apps", "platform", "output",
              "editions", "counting", "bench", "docs", "packaging"]


def made_up_program():
    """A program that the project does not have, with an edition of its own
    and an English page and one in a language's folder, and its row."""
    taken = {program.name for program in PROJECT} | {program.edition for program in PROJECT}
    name = next(name for name in (f"madeup{number}tik" for number in itertools.count())
                if name not in taken and f"{name}ish" not in taken)
    program = Program(name, f"{name}ish", "0410", f"{name} - made up", PROJECT[0].guide,
                      (f"{name}.1", f"xx/{name}.1"))
    row = " | ".join([*(getattr(program, field) for field in
                        ("name", "edition", "language", "description", "guide")),
                      " ".join(program.man_pages)])
    return program, row


MADE_UP, MADE_UP_ROW = made_up_program()
PROGRAMS = [*PROJECT, MADE_UP]


def project_copy(target):
    """Copies what the configuration reads of the project into `target`."""
    for name in CONFIGURED:
        if (ROOT / name).is_dir():
            shutil.copytree(ROOT / name, target / name)
        else:
            target.mkdir(parents=True, exist_ok=True)
            shutil.copy(ROOT / name, target / name)


def made_up_files(source):
    """Writes the made-up program's files below `source`, each a copy of
    the project's first program's."""
    model, name = PROJECT[0], MADE_UP.name
    copies = {
        f"apps/{name}/main.cpp": f"apps/{model.name}/main.cpp",
        f"editions/{MADE_UP.edition}.cpp": f"editions/{model.edition}.cpp",
        f"apps/resources/{name}.ico": f"apps/resources/{model.name}.ico",
        f"apps/resources/{name}.icon.txt": f"apps/resources/{model.name}.icon.txt",
        **{f"docs/man/{page}": f"docs/man/{model.man_pages[0]}" for page in MADE_UP.man_pages},
    }
    for made, copied in copies.items():
        (source / made).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(source / copied, source / made)


def as_prose(words, conjunction="and"):
    """Words as English lists them: "a", "a and b", "a, b and c"."""
    return ", ".join(words[:-1]) + f" {conjunction} " * (len(words) > 1) + words[-1]


def language_of(program):
    """The language of a program's edition, as the documents name it."""
    return program.edition[0].upper() + program.edition[1:]


def page_reference(program):
    """The `.BR` line that names a program's first page."""
    return f".BR {program.name} ({program.man_pages[0].rsplit('.', 1)[1]})"


def see_also(page):
    """The lines of a man page's last section, after its heading."""
    lines = page.splitlines()
    heading = max(number for number, line in enumerate(lines) if line.startswith(".SH"))
    return lines[heading + 1:]


def configured(folder, *arguments):
    """Configures, in `folder`/build, a copy of the project in `folder`/source
    with the made-up program's row and files added and PRODUCT for its
    product, and gives the build folder."""
    source = folder / "source"
    project_copy(source)
    rows = (source / "programs.txt").read_text(encoding="ascii")
    rows = re.sub(r"(?m)^[ \t]*product[ \t]*=.*$", f"product = {PRODUCT}", rows)
    (source / "programs.txt").write_text(rows + MADE_UP_ROW + "\n", encoding="ascii")
    made_up_files(source)
    build = folder / "build"
    # A package build's flags are the host compiler's, and MinGW's linker
    # takes none of its -z options.
    run = subprocess.run([program_list.cmake(), "-S", str(source), "-B", str(build),
                          "-DBUILD_TESTING=OFF", *arguments], capture_output=True, text=True,
                         env=test_program_list.ConfigurationTest.without_build_flags(),
                         check=False)
    if run.returncode != 0:
        raise AssertionError(f"the configuration failed:\n{run.stderr}")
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
        for program in PROGRAMS:
            others = [page_reference(other) for other in PROGRAMS if other != program]
            references = [line + "," for line in others[:-1]] + [others[-1] + ":"]
            for page in program.man_pages:
                with self.subTest(page=page):
                    text = (self.build / "man" / page).read_text(encoding="ascii")
                    self.assertEqual(see_also(text)[:len(references)], references)
                    self.assertNotIn("@", text)

    def test_the_readme_names_every_program(self):
        readme = (self.build / "packaging/README.md").read_text(encoding="utf-8")
        self.assertTrue(readme.startswith(f"# {PRODUCT}\n"), readme[:80])
        in_languages = [f"`{program.name}` in {language_of(program)}" for program in PROGRAMS]
        translated = [f"`man -L {page.split('/')[0]} {program.name}` shows {program.name}'s "
                      f"page in {language_of(program)}."
                      for program in PROGRAMS for page in program.man_pages if "/" in page]
        for words in [as_prose(in_languages) + ".",
                      f"type {as_prose([f'`{program.name}`' for program in PROGRAMS], 'or')} "
                      "and press Enter",
                      as_prose([f"`man {program.name}`" for program in PROGRAMS]) + " tell",
                      " ".join(translated)]:
            with self.subTest(words=words):
                self.assertIn(words, " ".join(readme.split()))
        self.assertNotIn("@", readme)


class PlaceholderTest(unittest.TestCase):
    def test_a_placeholder_that_names_nothing_stops_the_configuration(self):
        page = f"docs/man/{MADE_UP.man_pages[1]}"
        with tempfile.TemporaryDirectory() as folder:
            build = configured(pathlib.Path(folder))
            source_page = pathlib.Path(folder) / "source" / page
            source_page.write_text(source_page.read_text(encoding="ascii").replace(
                "@SEE_ALSO@", "@SEE_ALSOO@"), encoding="ascii")
            run = subprocess.run([program_list.cmake(), str(build)], capture_output=True,
                                 text=True, check=False)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn(f"{page}: @SEE_ALSOO@ names nothing that the configuration fills in",
                      " ".join(run.stderr.split()))


class WindowsTextsTest(unittest.TestCase):
    def test_the_notices_name_every_program(self):
        if not shutil.which("x86_64-w64-mingw32-g++-posix"):
            self.skipTest("no x86_64-w64-mingw32-g++-posix")
        with tempfile.TemporaryDirectory() as folder:
            build = configured(pathlib.Path(folder), "--toolchain",
                               str(ROOT / "cmake/toolchains/mingw-w64-x86_64.cmake"))
            notices = (build / "packaging/THIRD-PARTY-NOTICES.txt").read_bytes()
        listed = as_prose([f"{program.name}.exe" for program in PROGRAMS])
        self.assertIn(f"\r\n{listed} are linked statically ".encode(), notices)


if __name__ == "__main__":
    unittest.main()
