"""programs.txt has one reader, cmake/Programs.cmake, which the configuration
includes and the tools run through cmake/ProgramList.cmake. Here it reads
lists made up in a folder of their own: a list whose files are all there
reads as its rows, and each bad row, or a file that a row names and that is
not there, stops it with a message that names programs.txt, the row and what
is wrong. Comments and blank lines, indented or not, are no rows, a tab in a
field is read as it is, and PRINT gives the names or the product and fails
on anything else. A bad row stops the configuration too, for each platform,
before anything is built. And the tests' editions are exactly the programs
built."""

import json
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

import editions
import program_list
from program_list import Program

ROOT = pathlib.Path(__file__).resolve().parents[2]

PRODUCT = "product = tallik, cuentik and contik"
TALLIK = "tallik  | english    | 0409 | tallik - English edition     | README.txt | tallik.1"
CUENTIK = "cuentik | spanish    | 0C0A | cuentik - edicion en espanol | LEAME.txt  | cuentik.1 es/cuentik.1"
CONTIK = "contik  | portuguese | 0816 | contik - edicao em portugues | LEIAME.txt | pt/contik.1"
# A second English program, and contik as an Italian edition.
TALLOK = "tallok  | english    | 0809 | tallok - English edition too | README.txt | tallik.1"
ITALIAN = CONTIK.replace("portuguese", "italian   ")

# A description of 98 characters, which no 80 columns show whole, and what
# the reader says of one longer than the 71 that a man page's NAME line holds.
LONG_DESCRIPTION = ("contik - sete programas de contagem, edicao em portugues, "
                    "com um menu de uma linha e nenhuma pausa")
SHOWN_WHOLE = ("Shorten it to 71 or fewer: it is the program's file description in Windows, "
               "which Explorer's File description column cuts short, and it reads as a man "
               "page's NAME line, which holds 71 characters at 80 columns; lintian allows a "
               "synopsis 80.")

# Every file that the rows above name.
FILES = [
    "apps/tallok/main.cpp", "editions/italian.cpp", "apps/resources/tallok.ico",
    "apps/resources/tallok.icon.txt",
    "apps/tallik/main.cpp", "apps/cuentik/main.cpp", "apps/contik/main.cpp",
    "editions/english.cpp", "editions/spanish.cpp", "editions/portuguese.cpp",
    "apps/resources/tallik.ico", "apps/resources/cuentik.ico", "apps/resources/contik.ico",
    "apps/resources/tallik.icon.txt", "apps/resources/cuentik.icon.txt",
    "apps/resources/contik.icon.txt",
    "packaging/windows/README.txt", "packaging/windows/LEAME.txt", "packaging/windows/LEIAME.txt",
    "docs/man/tallik.1", "docs/man/cuentik.1", "docs/man/es/cuentik.1", "docs/man/pt/contik.1",
]


def made_tree(root, lines, left_out=()):
    """Writes programs.txt of `lines`, under a comment, in `root`, and every
    file of FILES but those `left_out`."""
    (root / "programs.txt").write_text("# made up\n\n" + "\n".join(lines) + "\n", encoding="utf-8")
    for name in FILES:
        if name not in left_out:
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text("made up\n", encoding="ascii")


def words(text):
    """The text with each run of white space made one space, as CMake's
    wrapping of a message leaves it."""
    return " ".join(text.split())


class RowMessages(unittest.TestCase):
    def assert_names_the_row(self, message, root, fault, row, remedy=""):
        """CMake's message names root/programs.txt and the fault, then the
        row as it is, on a line of its own, then the remedy, if any."""
        self.assertIn(words(f"{root}/programs.txt: {fault}, in the row {row} {remedy}"),
                      words(message))
        self.assertIn(f"\n    {row}\n", message)


def new_folder(test):
    """A folder of its own for `test`, removed after it."""
    folder = tempfile.TemporaryDirectory()
    test.addCleanup(folder.cleanup)
    return pathlib.Path(folder.name)


class ReaderTest(RowMessages):
    def message_of(self, lines, left_out=()):
        """The reader's message for a list of `lines`, in a new folder,
        self.root, that holds every file but those `left_out`."""
        self.root = new_folder(self)
        made_tree(self.root, lines, left_out)
        with self.assertRaises(program_list.ProgramListError) as raised:
            program_list.listing(self.root)
        return str(raised.exception)

    def test_a_whole_list_reads_as_its_rows(self):
        root = new_folder(self)
        made_tree(root, [PRODUCT, TALLIK, "# a comment between rows", "", CUENTIK, CONTIK])
        self.assertEqual(program_list.listing(root), program_list.Listing(
            "tallik, cuentik and contik",
            [Program("tallik", "english", "0409", "tallik - English edition", "README.txt",
                     ("tallik.1",)),
             Program("cuentik", "spanish", "0C0A", "cuentik - edicion en espanol", "LEAME.txt",
                     ("cuentik.1", "es/cuentik.1")),
             Program("contik", "portuguese", "0816", "contik - edicao em portugues", "LEIAME.txt",
                     ("pt/contik.1",))]))

    def test_indented_comments_and_blank_lines_are_no_rows(self):
        lines = ["  # a comment after spaces", "\t# a comment after a tab", "   ", "\t",
                 " \t # a comment after both"]
        for line in lines:
            with self.subTest(line=line):
                root = new_folder(self)
                made_tree(root, [PRODUCT, TALLIK, line, CUENTIK])
                self.assertEqual([program.name for program in program_list.read(root)],
                                 ["tallik", "cuentik"])

    def test_a_tab_inside_a_field_is_read_as_it_is(self):
        # The JSON that the tools read escapes it; a raw tab would not parse.
        cases = [
            ("a description", [PRODUCT, CONTIK.replace("edicao em", "edicao\tem")],
             "contik - edicao\tem portugues", "tallik, cuentik and contik"),
            ("the product", [PRODUCT.replace("cuentik and", "cuentik\tand"), CONTIK],
             "contik - edicao em portugues", "tallik, cuentik\tand contik"),
        ]
        for name, lines, description, product in cases:
            with self.subTest(name):
                root = new_folder(self)
                made_tree(root, lines)
                listing = program_list.listing(root)
                self.assertEqual((listing.programs[0].description, listing.product),
                                 (description, product))

    def test_print_gives_the_names_the_product_or_the_summary_and_fails_on_another(self):
        every = [PRODUCT, TALLIK, CUENTIK, CONTIK]
        # The summary names each edition's language once, as English lists
        # them, and counts them when the names would pass lintian's 80.
        summary = "seven counting programs behind a one-line menu, in "
        usage = "ProgramList.cmake: PRINT is names, product, summary or nothing, not "
        cases = [
            ("names", every, 0, "tallik\ncuentik\ncontik\n", ""),
            ("product", every, 0, "tallik, cuentik and contik\n", ""),
            ("summary", [PRODUCT, CUENTIK], 0, summary + "Spanish\n", ""),
            ("summary", [PRODUCT, TALLIK, CUENTIK], 0, summary + "English and Spanish\n", ""),
            ("summary", [PRODUCT, TALLIK, TALLOK, CUENTIK], 0,
             summary + "English and Spanish\n", ""),
            ("summary", [PRODUCT, TALLIK, CUENTIK, ITALIAN], 0,
             summary + "English, Spanish and Italian\n", ""),
            ("summary", every, 0, summary + "three languages\n", ""),
            ("name", every, 1, "", usage + "name"),
            ("JSON", every, 1, "", usage + "JSON"),
        ]
        for printed, lines, status, output, message in cases:
            with self.subTest(printed=printed, lines=lines):
                root = new_folder(self)
                made_tree(root, lines)
                run = subprocess.run([program_list.cmake(), f"-DSOURCE_DIR={root}",
                                      f"-DPRINT={printed}", "-P", str(program_list.READER)],
                                     capture_output=True, text=True, check=False)
                self.assertEqual((run.returncode, run.stdout), (status, output), run.stderr)
                self.assertIn(message, words(run.stderr))

    def test_a_missing_file_names_the_row_and_the_file(self):
        make_icon = "tools/make-icon apps/resources/contik.icon.txt"
        cases = [
            ("apps/contik/main.cpp", "no entry apps/contik/main.cpp", ""),
            ("editions/portuguese.cpp", "no edition editions/portuguese.cpp", ""),
            ("apps/resources/contik.ico", "no icon apps/resources/contik.ico",
             f"Make it from its pixel map with {make_icon}."),
            ("apps/resources/contik.icon.txt", "no icon's pixel map apps/resources/contik.icon.txt",
             f"Draw it as tools/make-icon describes, then make the icon from it with {make_icon}."),
            ("packaging/windows/LEIAME.txt", "no guide packaging/windows/LEIAME.txt", ""),
            ("docs/man/pt/contik.1", "no man page docs/man/pt/contik.1", ""),
            ("docs/man/es/cuentik.1", "no man page docs/man/es/cuentik.1", ""),
        ]
        for missing, fault, remedy in cases:
            with self.subTest(missing=missing):
                row = CUENTIK if "cuentik" in missing else CONTIK
                message = self.message_of([PRODUCT, TALLIK, CUENTIK, CONTIK], left_out=[missing])
                self.assert_names_the_row(message, self.root, fault, row, remedy)

    def test_a_malformed_row_names_itself_and_its_fault(self):
        cases = [
            ("contik | portuguese | 0816 | contik | LEIAME.txt", "5 fields, not 6"),
            (CONTIK + " | more", "7 fields, not 6"),
            (TALLIK.replace("english", "spanish"), "a second row for tallik"),
            (CONTIK.replace("0816", "08A"), "a language that is not four hex digits in upper case"),
            (CONTIK.replace("0816", "080a"),
             "a language that is not four hex digits in upper case"),
            (CONTIK.replace("contik  |", "Contik |"),
             "a program's name that is not lower-case letters, digits and _"),
            (CONTIK.replace("portuguese", "pt-BR"),
             "an edition's name that is not lower-case letters, digits and _"),
            (CONTIK.replace("LEIAME.txt |", " |"), "no guide"),
            (CONTIK.replace("pt/contik.1", ""), "no man_pages"),
            (CONTIK.replace("pt/contik.1", "pt/contik.txt"),
             "a man page pt/contik.txt that is not [LANGUAGE/]NAME.SECTION"),
            (CONTIK.replace("portugues", "portugu\u00eas"),
             "a character that is not 7-bit ASCII, or one of ; [ ] \" \\"),
            (CONTIK.replace("edicao", "edicao; "),
             "a character that is not 7-bit ASCII, or one of ; [ ] \" \\"),
            (CONTIK.replace("edicao", "[edicao]"),
             "a character that is not 7-bit ASCII, or one of ; [ ] \" \\"),
            (CONTIK.replace("contik - edicao em portugues", LONG_DESCRIPTION),
             "a description of 98 characters, more than the 71 that show whole",
             SHOWN_WHOLE),
            (CONTIK.replace("contik - edicao em portugues", LONG_DESCRIPTION[:72]),
             "a description of 72 characters, more than the 71 that show whole",
             SHOWN_WHOLE),
            ("product = a second name", "a second product name"),
            ("product =", "no product name after ="),
        ]
        for row, fault, *remedy in cases:
            with self.subTest(row=row):
                message = self.message_of([PRODUCT, TALLIK, CUENTIK, row])
                self.assert_names_the_row(message, self.root, fault, row, *remedy)

    def test_a_description_that_shows_whole_passes(self):
        root = new_folder(self)
        made_tree(root, [PRODUCT, CONTIK.replace("contik - edicao em portugues",
                                                 LONG_DESCRIPTION[:71])])
        self.assertEqual(program_list.read(root)[0].description, LONG_DESCRIPTION[:71])

    def test_a_list_without_a_product_or_a_program(self):
        cases = [
            ([TALLIK, CUENTIK], "no product name (a line `product = NAME`)"),
            ([PRODUCT], "no program"),
        ]
        for lines, fault in cases:
            with self.subTest(fault):
                message = self.message_of(lines)
                self.assertIn(words(f"{self.root}/programs.txt: {fault}"), words(message))


class ConfigurationTest(RowMessages):
    """The project's own build files over a made-up list with a bad row."""

    # Each platform's preset, and the tools that its toolchain needs.
    PLATFORMS = [
        ("default", ()),
        ("windows", ("x86_64-w64-mingw32-g++-posix", "x86_64-w64-mingw32-windres")),
        ("arm64", ("aarch64-linux-gnu-g++", "qemu-aarch64")),
    ]

    @staticmethod
    def without_build_flags():
        """The environment, but for the host's compiler and linker flags,
        which a package build sets and a cross compiler may not take."""
        return {name: value for name, value in os.environ.items()
                if name not in ("CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS")}

    def test_a_bad_row_stops_the_configuration_before_anything_is_built(self):
        root = new_folder(self)
        shutil.copytree(ROOT / "cmake", root / "cmake")
        for name in ("CMakeLists.txt", "CMakePresets.json"):
            shutil.copy(ROOT / name, root / name)
        # The configuration reaches the bad row only past the indented comment.
        made_tree(root, [PRODUCT, TALLIK, CUENTIK, "  # an indented comment", CONTIK],
                  left_out=["editions/portuguese.cpp"])
        presets = {preset["name"]: preset for preset in
                   json.loads((root / "CMakePresets.json").read_text())["configurePresets"]}
        for preset, tools in self.PLATFORMS:
            with self.subTest(preset=preset):
                lacking = [tool for tool in tools if not shutil.which(tool)]
                if lacking:
                    self.skipTest(f"no {' '.join(lacking)}")
                run = subprocess.run([program_list.cmake(), "--preset", preset], cwd=root,
                                     env=self.without_build_flags(), capture_output=True,
                                     text=True, check=False)
                self.assertNotEqual(run.returncode, 0, run.stdout)
                self.assert_names_the_row(run.stderr, root, "no edition editions/portuguese.cpp",
                                          CONTIK)
                build = root / presets[preset]["binaryDir"].replace("${sourceDir}/", "")
                made = [name for name in ("Makefile", "build.ninja") if (build / name).exists()]
                self.assertEqual(made, [], "a build system was made")


class BuiltEditionsTest(unittest.TestCase):
    def test_editions_follow_the_programs_built(self):
        tallik, cuentik = (next(edition for edition in editions.TEXTS if edition.name == name)
                           for name in ("tallik", "cuentik"))
        cases = [
            (None, (tallik, cuentik)),
            ("tallik cuentik", (tallik, cuentik)),
            ("cuentik tallik", (cuentik, tallik)),
        ]
        for built, expected in cases:
            with self.subTest(built=built):
                self.assertEqual(editions.built_editions((tallik, cuentik), built), expected)

    def test_a_program_without_texts_or_texts_without_a_program_fail(self):
        texts = [edition for edition in editions.TEXTS if edition.name in ("tallik", "cuentik")]
        cases = [
            ("tallik cuentik contik", "no texts for ['contik'], no program for []"),
            ("tallik", "no texts for [], no program for ['cuentik']"),
            ("", "no texts for [], no program for ['tallik', 'cuentik']"),
        ]
        for built, message in cases:
            with self.subTest(built=built):
                with self.assertRaisesRegex(ValueError, re.escape(message)):
                    editions.built_editions(texts, built)


if __name__ == "__main__":
    unittest.main()
