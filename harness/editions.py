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

PLATFORM = os.environ.get("CONSOLE_PLATFORM", "posix")

INT_MAX = 2**31 - 1
INT_MIN = -(2**31)

# What the command interpreter's pause writes while it waits, and in all: the
# POSIX stand-in ends the line after the key; Wine's cmd does not.
PAUSE_PROMPT, PAUSE_TEXT = {
    "posix": (b"Press any key to continue . . . ", b"Press any key to continue . . . \n"),
    "wine": (b"Press any key to continue... ", b"Press any key to continue... "),
}[PLATFORM]


def binary_of(program):
    """The path of a program's binary: PROGRAM_<name>, or else its name."""
    return os.environ.get(f"PROGRAM_{program}", program)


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
    """The bytes an edition must write for a list of pieces."""
    out = bytearray()
    for piece in pieces:
        if piece is END:
            out += PAUSE_TEXT if edition.pauses else b""
        elif isinstance(piece, int):
            out += b"%d\n" % piece
        else:
            out += getattr(edition, piece)
    return bytes(out)


def evens(low, high):
    """The even run from an even `low` up to `high`, as the numbers it holds."""
    return list(range(low, high + 1, 2))
