"""tools/check-quotes against man pages and guides made up here for three
programs, the third a French edition with an accent in a prompt: pages that
quote their own edition's texts, and the pause's prompt, pass, in each form
a page quotes them, and a roff comment is none; each wrong quote is told with
its file, its line and the text that should be there, a text of three words
in prose too; and a guide that is not 7-bit ASCII needs UTF-8 and a byte
order mark."""

import pathlib
import tempfile
import unittest

import editions
from program_list import Program
from test_package_checks import load_tool

check_quotes = load_tool("check-quotes")

TALLIK, CUENTIK = (next(edition for edition in editions.TEXTS if edition.name == name)
                   for name in ("tallik", "cuentik"))
COMPTIK = editions.Edition(
    name="comptik",
    menu_prompt="Entrez un nombre de 1 \u00e0 7 : ".encode(),
    number_prompt=b"Entrez un nombre : ",
    lower_prompt=b"Entrez un nombre pair inf\xc3\xa9rieur : ",
    higher_prompt=b"Entrez un nombre pair sup\xc3\xa9rieur : ",
    not_even_message=b"Le nombre n'est pas pair\n",
    order_message=b"Le nombre inf\xc3\xa9rieur est plus grand\n",
    pauses=False,
)
TEXTS = (TALLIK, CUENTIK, COMPTIK)

PROGRAMS = [
    Program("tallik", "english", "0409", "English", "README.txt", ("tallik.1",)),
    Program("cuentik", "spanish", "0C0A", "Spanish", "LEAME.txt", ("cuentik.1",)),
    Program("comptik", "french", "040C", "French", "LISEZMOI.txt",
            ("comptik.1", "fr/comptik.1")),
]

# A page of comptik that quotes its texts in every form the man pages use:
# a font request, quoted or not; a line of an example with what is typed; an
# inline font change in prose; groff's accents; and the pause's prompt.
GOOD_PAGE = r""".TH COMPTIK 1
.\" Entrez un nombre de 1 a 7, in a comment, is no quote.
.SH DESCRIPTION
.B comptik
shows a menu,
.IP
.B Entrez un nombre de 1 \[`a] 7 :
.PP
asks
.B "Entrez un nombre pair inf\['e]rieur :"
and answers with
.BR "Le nombre n'est pas pair" .
Its prompt for program 6 is \fBEntrez un nombre :\fR and nothing more.
Unlike tallik it never writes
.B "Press any key to continue . . ."
.SH EXAMPLES
.nf
.RS
Entrez un nombre de 1 \[`a] 7 : 6
Entrez un nombre : 2
1
2
.RE
.fi
"""

# A page of comptik's with roff comments (\" to the end of the line) after
# its quotes and in its prose, each holding the start of a text, whole or not.
COMMENTED_PAGE = r""".TH COMPTIK 1
.B "Entrez un nombre :" \" Entrez un nombre, program 6's prompt
asks for its limit. \" Entrez un nombre pair inf, cut short here
.BR "Le nombre n'est pas pair" . \" Le nombre n'est, as program 7 says
.nf
Entrez un nombre : 6 \" Entrez un nombre de 1
.fi
"""

# A page of tallik's that quotes its texts of three words in prose: a quote
# of one is marked by its first two words.
TALLIK_PROSE = r""".TH TALLIK 1
Program 6 asks Enter a Number: and reads the limit;
with no Enter and no echo, as
\fBEnter a Number:\fR asks.
"""

# A guide of comptik's that quotes its texts, in UTF-8 with a mark.
GOOD_GUIDE = check_quotes.BOM + """comptik \u00e9crit "Entrez un nombre pair sup\u00e9rieur :"
et puis "Le nombre inf\u00e9rieur est plus grand", quand il le faut.

   Entrez un nombre de 1 \u00e0 7 : 6
""".encode()


def made_tree(root, programs, files):
    """Writes every man page and guide of `programs` below `root`, each an
    ASCII text that quotes nothing, but for `files` (path to bytes)."""
    paths = [f"docs/man/{page}" for program in programs for page in program.man_pages]
    paths += [f"packaging/windows/{program.guide}" for program in programs]
    for path in paths:
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_bytes(files.get(path, b".TH A 1\nNothing quoted here.\n"))


class QuoteCheckTest(unittest.TestCase):
    def faults_of(self, files, programs=PROGRAMS, texts=TEXTS):
        """The faults that the check finds in a tree of `files`."""
        with tempfile.TemporaryDirectory() as folder:
            made_tree(pathlib.Path(folder), programs, files)
            return check_quotes.faults_of(pathlib.Path(folder), programs, texts)

    def test_the_own_texts_in_every_form_pass(self):
        cases = [
            ("a man page", "docs/man/fr/comptik.1", GOOD_PAGE.encode()),
            ("a guide", "packaging/windows/LISEZMOI.txt", GOOD_GUIDE),
            ("comments after quotes and in prose", "docs/man/fr/comptik.1",
             COMMENTED_PAGE.encode()),
            ("a text of three words in prose", "docs/man/tallik.1", TALLIK_PROSE.encode()),
            ("the project's tallik.1", "docs/man/tallik.1",
             (check_quotes.ROOT / "docs/man/tallik.1").read_bytes()),
        ]
        for name, path, text in cases:
            with self.subTest(name):
                self.assertEqual(self.faults_of({path: text}), [])

    def test_a_wrong_quote_names_its_line_and_the_text_it_should_be(self):
        # Each: the lines put in place of GOOD_PAGE's line 7, the line of
        # the page that is wrong then, what the fault says it is, and what
        # it should be.
        cases = [
            ("cuentik's menu, copied",
             ".B Introduzca un numero del 1 al 7 para correr un programa:", 7,
             "is cuentik's menu_prompt, not comptik's", "Entrez un nombre de 1 \u00e0 7 :"),
            ("cuentik's prompt in an example, with the number typed",
             ".nf\nIntroduzca un numero par superior: 8\n.fi",
             8, "is cuentik's higher_prompt, not comptik's",
             "Entrez un nombre pair sup\u00e9rieur : 8"),
            ("tallik's message in prose", "with Number is not even as its answer,", 7,
             "is tallik's not_even_message, not comptik's", "Le nombre n'est pas pair"),
            ("a prompt cut short in prose", "asks Entrez un nombre pair inf and reads it", 7,
             "is none of comptik's texts", "Entrez un nombre pair inf\u00e9rieur :"),
            ("a prompt cut short in a request", ".B Entrez un nombre de 1", 7,
             "is none of comptik's texts", "Entrez un nombre de 1 \u00e0 7 :"),
            ("an accent lost", ".B Entrez un nombre de 1 a 7 :", 7,
             "is none of comptik's texts", "Entrez un nombre de 1 \u00e0 7 :"),
            ("the wrong accent", r".B Entrez un nombre de 1 \['a] 7 :", 7,
             "is none of comptik's texts", "Entrez un nombre de 1 \u00e0 7 :"),
            ("a word changed at the start", ".B \"Saisissez un nombre pair inf\\['e]rieur :\"", 7,
             "is none of comptik's texts", "Entrez un nombre pair inf\u00e9rieur :"),
            ("a message's end changed", ".IR \"Le nombre inf\\['e]rieur est plus petit\" .", 7,
             "is none of comptik's texts", "Le nombre inf\u00e9rieur est plus grand"),
            ("the pause's prompt written otherwise", "then Press any key to continue . .", 7,
             "is none of comptik's texts", "Press any key to continue . . ."),
            ("two words typed after a prompt", ".nf\nEntrez un nombre : 6 7\n.fi", 8,
             "is none of comptik's texts", "Entrez un nombre :"),
            ("a message's last word made longer, in prose", "it ends Le nombre n'est pas pairs",
             7, "is none of comptik's texts", "Le nombre n'est pas pair"),
            ("a wrong quote before a comment", r'.B "Entrez un nombre de 1 a 7 :" \" the menu', 7,
             "is none of comptik's texts", "Entrez un nombre de 1 \u00e0 7 :"),
        ]
        page_lines = GOOD_PAGE.splitlines()
        for name, lines, number, what, wanted in cases:
            with self.subTest(name):
                page = "\n".join([*page_lines[:6], lines, *page_lines[7:]])
                faults = self.faults_of({"docs/man/fr/comptik.1": page.encode()})
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(faults[0].startswith(f"docs/man/fr/comptik.1:{number}: "), faults)
                self.assertIn(f'{what}: it should be "{wanted}"', faults[0])

    def test_a_wrong_quote_of_three_words_in_prose_is_found(self):
        # Each: tallik's line 2 in place of TALLIK_PROSE's, what the fault
        # says it is, and what it should be.
        cases = [
            ("its last word wrong", "Program 6 asks Enter a Numbers: and reads the limit;",
             "Enter a Numbers: and reads the limit;", "Enter a Number:"),
            ("a letter after it", "Program 6 asks Enter a Number:s and reads the limit;",
             "Enter a Number:s and reads the limit;", "Enter a Number:"),
        ]
        lines = TALLIK_PROSE.splitlines()
        for name, line, wrote, wanted in cases:
            with self.subTest(name):
                page = "\n".join([lines[0], line, *lines[2:]])
                faults = self.faults_of({"docs/man/tallik.1": page.encode()})
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(faults[0].startswith(
                    f'docs/man/tallik.1:2: "{wrote}" is none of tallik\'s texts: it should be'
                    f' "{wanted}", tallik\'s number_prompt.'), faults)

    def test_a_guide_quotes_its_own_texts_too(self):
        cases = [
            ("a quoted text", 'comptik \u00e9crit "Le nombre est impair" et termine.', 1,
             "Le nombre n'est pas pair"),
            ("an example", "   Introduzca un numero del 1 al 7 para correr un programa: 6", 4,
             "Entrez un nombre de 1 \u00e0 7 : 6"),
        ]
        lines = GOOD_GUIDE.decode("utf-8-sig").splitlines()
        for name, line, number, wanted in cases:
            with self.subTest(name):
                guide = "\n".join([*lines[:number - 1], line, *lines[number:]])
                faults = self.faults_of(
                    {"packaging/windows/LISEZMOI.txt": check_quotes.BOM + guide.encode()})
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(
                    faults[0].startswith(f"packaging/windows/LISEZMOI.txt:{number}: "), faults)
                self.assertIn(f'it should be "{wanted}"', faults[0])

    def test_a_file_that_two_programs_share_quotes_either(self):
        shared = [Program("tallik", "english", "0409", "English", "README.txt", ("both.1",)),
                  Program("cuentik", "spanish", "0C0A", "Spanish", "README.txt", ("both.1",))]
        page = b".B Enter a Number:\n.B Introduzca un numero:\n.B Entrez un nombre :\n"
        faults = self.faults_of({"docs/man/both.1": page}, programs=shared)
        self.assertEqual(len(faults), 1, faults)
        self.assertTrue(faults[0].startswith("docs/man/both.1:3: "), faults)
        self.assertIn("is comptik's number_prompt, not cuentik or tallik's", faults[0])

    def test_a_guide_that_is_not_ascii_is_utf_8_with_a_byte_order_mark(self):
        accented = "Version 1.0\nUne ligne accentu\u00e9e\n"
        cases = [
            ("ASCII without a mark", b"Version 1.0\nplain\n", None),
            ("ASCII with a mark", check_quotes.BOM + b"Version 1.0\nplain\n", None),
            ("UTF-8 with a mark", check_quotes.BOM + accented.encode(), None),
            ("UTF-8 without a mark", accented.encode(),
             "packaging/windows/LISEZMOI.txt:2: not 7-bit ASCII, and no UTF-8 byte order mark"),
            ("Latin-1", check_quotes.BOM + accented.encode("latin-1"),
             "packaging/windows/LISEZMOI.txt:2: not UTF-8"),
        ]
        for name, text, fault in cases:
            with self.subTest(name):
                faults = self.faults_of({"packaging/windows/LISEZMOI.txt": text})
                if fault is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertTrue(faults[0].startswith(fault), faults)
        faults = self.faults_of({"packaging/windows/LISEZMOI.txt": accented.encode()})
        self.assertIn(r"sed -i '1s/^/\xef\xbb\xbf/' packaging/windows/LISEZMOI.txt", faults[0])

    def test_a_program_without_texts_is_named(self):
        faults = self.faults_of({}, texts=(TALLIK, CUENTIK))
        self.assertEqual(faults, ["programs.txt: comptik has no texts in harness/editions.py, to "
                                  "hold its man pages' and guide's quotes against: add its row to "
                                  "TEXTS"])


if __name__ == "__main__":
    unittest.main()
