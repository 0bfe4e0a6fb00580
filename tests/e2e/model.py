"""A model of both editions, written from how the programs are meant to behave,
for the randomized test to compare the binaries against.

It works on the whole of standard input at once and gives the pieces of the
output (as console.expected_output takes them), with runs of numbers kept as
range objects so that a case's size is known before anything is built.
"""

import console
from console import END, HIGHER, INT_MAX, INT_MIN, LOWER, MENU, NOT_EVEN, NUMBER, ORDER

WHITESPACE = b" \t\n\v\f\r"
DIGITS = b"0123456789"


class Reader:
    """`std::cin >> int` in the "C" locale: skip whitespace, an optional sign,
    decimal digits up to the first byte that cannot go on. A read fails with no
    digit or a value outside int; after one failure every read fails."""

    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.failed = False

    def read(self):
        """The number read, or None when the read fails."""
        if self.failed:
            return None
        data, pos = self.data, self.pos
        while pos < len(data) and data[pos] in WHITESPACE:
            pos += 1
        negative = False
        if pos < len(data) and data[pos] in b"+-":
            negative = data[pos] == ord("-")
            pos += 1
        start = pos
        while pos < len(data) and data[pos] in DIGITS:
            pos += 1
        self.pos = pos
        if pos == start:
            self.failed = True
            return None
        value = int(data[start:pos])
        if negative:
            value = -value
        if not INT_MIN <= value <= INT_MAX:
            self.failed = True
            return None
        return value


def session(stdin):
    """The pieces one run writes for `stdin`, the same for both editions."""
    reader = Reader(stdin)
    pieces = [MENU]
    selection = reader.read()
    if selection is None or not 1 <= selection <= 7:
        return pieces
    if selection == 1:
        pieces.append(range(1, 11))
    elif selection == 2:
        pieces.append(range(90, 101))
    elif selection == 3:
        pieces.append(range(90, 101, 2))
    elif selection == 4:
        pieces.append(range(3, 0, -1))
    elif selection == 5:
        pieces.append(range(99, 90, -2))
    elif selection == 6:
        pieces.append(NUMBER)
        number = reader.read()
        if number is not None:
            pieces.append(range(1, number + 1))
    else:
        pieces.append(LOWER)
        count = reader.read()
        if count is not None:
            if count % 2:
                pieces.append(NOT_EVEN)
            else:
                pieces.append(HIGHER)
                number = reader.read()
                if number is None:
                    pass
                elif number > count:
                    pieces.append(range(count, number + 1, 2))
                else:
                    pieces.append(ORDER)
    pieces.append(END)
    return pieces


def line_count(pieces):
    """How many number lines the pieces hold, without building them."""
    return sum(len(piece) for piece in pieces if isinstance(piece, range))


def flatten(pieces):
    """The pieces with each run spelled out as its numbers."""
    out = []
    for piece in pieces:
        if isinstance(piece, range):
            out.extend(piece)
        else:
            out.append(piece)
    return out


def expected_output(edition, stdin):
    return console.expected_output(edition, flatten(session(stdin)))
