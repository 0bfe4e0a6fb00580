"""The editions' texts, and the bytes a run must write, built from them.

The texts are written out here on their own, not taken from the sources, so a
changed byte in either place shows. CTest names every program it built in
PROGRAMS, separated by spaces, and the binary of each in PROGRAM_<name>; the
editions here must be exactly those programs'. Without PROGRAMS every edition
here is taken, each binary found by its name. CONSOLE_PLATFORM says how they
are started: "posix" natively, or "wine" for the Windows build.
"""

import dataclasses
import os
import sys

PLATFORM = os.environ.get("CONSOLE_PLATFORM", "posix")

INT_MAX = 2**31 - 1
INT_MIN = -(2**31)

# What the command interpreter's pause writes while it waits, and in all, on
# each platform: the POSIX stand-in ends the line after the key; Wine's cmd
# does not. They are the platform's texts, not an edition's.
PAUSE_TEXTS = {
    "posix": (b"Press any key to continue . . . ", b"Press any key to continue . . . \n"),
    "wine": (b"Press any key to continue... ", b"Press any key to continue... "),
}
PAUSE_PROMPT, PAUSE_TEXT = PAUSE_TEXTS[PLATFORM]


def binary_of(program):
    """The path of a program's binary: PROGRAM_<name>, or else its name."""
    return os.environ.get(f"PROGRAM_{program}", program)


class Expected(bytes):
    """Bytes that a run must write, which know where in them each edition's
    text lies: (start, end, edition, field). A comparison with a run's output
    that finds one of those texts written otherwise says once, on standard
    error, that the tests keep their own copy of it here, and under which
    field: a text changed in the programs' sources fails every test that
    shows it, and none of those failures would say where to change it."""

    def __new__(cls, data, texts=()):
        expected = super().__new__(cls, data)
        expected.texts = tuple(texts)
        return expected

    def __eq__(self, other):
        equal = super().__eq__(other)
        # A run's output is plain bytes; two Expected are two texts of the tests.
        if equal is False and isinstance(other, bytes) and not isinstance(other, Expected):
            TEXT_HINT.give(self, other)
        return equal

    def __ne__(self, other):
        equal = self.__eq__(other)
        return equal if equal is NotImplemented else not equal

    __hash__ = bytes.__hash__

    def __add__(self, other):
        if not isinstance(other, bytes):
            return NotImplemented
        return Expected(b"".join((self, other)),
                        [*self.texts, *shifted(getattr(other, "texts", ()), len(self))])

    def __radd__(self, other):
        if not isinstance(other, bytes):
            return NotImplemented
        return Expected(other).__add__(self)


def shifted(texts, by):
    """Texts of Expected as they lie `by` bytes further on."""
    return [(start + by, end + by, *rest) for start, end, *rest in texts]


def changed_text(expected, actual):
    """The first of `expected`'s texts that `actual` writes otherwise, with
    all before it the same, or None. Output that stops inside a text, or
    differs before it, has not changed the text."""
    for start, end, edition, field in expected.texts:
        if actual[:start] != expected[:start]:
            return None
        if not expected[start:end].startswith(actual[start:end]):
            return start, end, edition, field
    return None


class TextHint:
    """The line that names where the tests keep a text that a run wrote
    otherwise, written once in a process: the first failure says it, and the
    rest, the same change seen again, stay as they are."""

    def __init__(self, stream=None):
        self.stream, self.given = stream, False

    def give(self, expected, actual):
        """Writes the line if `actual` is the first output to write one of
        `expected`'s texts otherwise."""
        text = None if self.given else changed_text(expected, actual)
        if text is None:
            return
        start, end, edition, field = text
        self.given = True
        stream = self.stream or sys.stderr
        stream.write(
            f"{edition} wrote {actual[start:end + 16]!r} where the tests expect its {field}, "
            f"{expected[start:end]!r}. The tests keep their own copy of each edition's texts, "
            f"in harness/editions.py: a text changed in editions/ is changed in {edition}'s "
            f"{field} there too.\n")
        stream.flush()


TEXT_HINT = TextHint()


@dataclasses.dataclass(frozen=True)
class Edition:
    name: str
    menu_prompt: bytes
    number_prompt: bytes
    lower_prompt: bytes
    higher_prompt: bytes
    not_even_message: bytes
    order_message: bytes
    pauses: bool

    def __post_init__(self):
        # Each text knows whose it is, so that a run that writes it otherwise
        # is told where the tests keep it.
        for field in dataclasses.fields(self):
            if field.type is bytes:
                text = getattr(self, field.name)
                object.__setattr__(self, field.name,
                                   Expected(text, [(0, len(text), self.name, field.name)]))

    @property
    def binary(self):
        return binary_of(self.name)


TEXTS = (
    Edition(
        name="tallik",
        menu_prompt=b"Enter a number from 1 to 7 to run a specific program: ",
        number_prompt=b"Enter a Number: ",
        lower_prompt=b"Enter a lower even number: ",
        higher_prompt=b"Enter a higher even number: ",
        not_even_message=b"Number is not even\n",
        order_message=b"Lower even number is higher than the higher even number.\n",
        pauses=True,
    ),
    Edition(
        name="cuentik",
        menu_prompt=b"Introduzca un numero del 1 al 7 para correr un programa: ",
        number_prompt=b"Introduzca un numero: ",
        lower_prompt=b"Introduzca un numero par inferior: ",
        higher_prompt=b"Introduzca un numero par superior: ",
        not_even_message=b"Numero no es par\n",
        order_message=b"Numero inferior es menor que el numero superior\n",
        pauses=False,
    ),
)


def built_editions(texts, built):
    """The editions of the programs named in `built` (a string of names, or
    None for every edition of `texts`), in that order. Raises ValueError when
    a program has no texts here, or texts here have no program."""
    if built is None:
        return tuple(texts)
    names = built.split()
    by_name = {edition.name: edition for edition in texts}
    untexted = [name for name in names if name not in by_name]
    unbuilt = [name for name in by_name if name not in names]
    if untexted or unbuilt:
        raise ValueError(f"the editions' texts in {__file__} do not match the programs built: "
                         f"no texts for {untexted}, no program for {unbuilt}")
    return tuple(by_name[name] for name in names)


EDITIONS = built_editions(TEXTS, os.environ.get("PROGRAMS"))

# Symbolic pieces of an expected output: an edition's text by its name, a
# number line by its int, or END for the end step of a program.
MENU, NUMBER, LOWER, HIGHER = "menu_prompt", "number_prompt", "lower_prompt", "higher_prompt"
NOT_EVEN, ORDER = "not_even_message", "order_message"
END = object()


def expected_output(edition, pieces):
    """The bytes an edition must write for a list of pieces, as Expected."""
    out, texts = bytearray(), []
    for piece in pieces:
        if piece is END:
            out += PAUSE_TEXT if edition.pauses else b""
        elif isinstance(piece, int):
            out += b"%d\n" % piece
        else:
            text = getattr(edition, piece)
            texts += shifted(text.texts, len(out))
            out += text
    return Expected(out, texts)


def evens(low, high):
    """The even run from an even `low` up to `high`, as the numbers it holds."""
    return list(range(low, high + 1, 2))
