"""One table of console sessions, shared by both editions and both platforms.

Each case is the whole of standard input and the pieces of the output that must
follow (see console.expected_output). Number runs are spelled with range(), so
the expected numbers never come from the programs themselves.
"""

from console import END, HIGHER, INT_MAX, INT_MIN, LOWER, MENU, NOT_EVEN, NUMBER, ORDER, evens


CASES = [
    # The five fixed programs.
    ("count to ten", b"1\n", [MENU, *range(1, 11), END]),
    ("ninety to a hundred", b"2\n", [MENU, *range(90, 101), END]),
    ("evens ninety to a hundred", b"3\n", [MENU, *evens(90, 100), END]),
    ("down from three", b"4\n", [MENU, 3, 2, 1, END]),
    ("odds down from ninety-nine", b"5\n", [MENU, 99, 97, 95, 93, 91, END]),
    # Selections that run nothing: no output after the menu, no pause.
    ("selection 0", b"0\n", [MENU]),
    ("selection 8", b"8\n", [MENU]),
    ("selection -1", b"-1\n", [MENU]),
    ("selection INT_MAX", b"2147483647\n", [MENU]),
    ("selection INT_MIN", b"-2147483648\n", [MENU]),
    ("selection above the range", b"2147483648\n", [MENU]),
    ("selection below the range", b"-2147483649\n", [MENU]),
    ("selection of 2^32 + 1", b"4294967297\n", [MENU]),
    ("selection -4 with leading zeros", b"-0004\n", [MENU]),
    ("two signs", b"+-4\n", [MENU]),
    ("no input at all", b"", [MENU]),
    ("empty lines then end of input", b"\n\n\n", [MENU]),
    ("a word", b"abc\n", [MENU]),
    ("a lone sign", b"-\n", [MENU]),
    # How the selection is read.
    ("leading spaces and tabs", b"  \t 3\n", [MENU, *evens(90, 100), END]),
    ("every kind of blank first", b"\v\f\r\t 0000004", [MENU, 3, 2, 1, END]),
    ("blank lines first", b"\n\n4\n", [MENU, 3, 2, 1, END]),
    ("plus sign", b"+4\n", [MENU, 3, 2, 1, END]),
    ("leading zeros", b"0005\n", [MENU, 99, 97, 95, 93, 91, END]),
    ("trailing text", b"1 and some more text\n", [MENU, *range(1, 11), END]),
    ("text straight after", b"2abc\n", [MENU, *range(90, 101), END]),
    ("decimal point ends it", b"4.9\n", [MENU, 3, 2, 1, END]),
    ("decimal point and no newline", b"3.7", [MENU, *evens(90, 100), END]),
    ("no final newline", b"1", [MENU, *range(1, 11), END]),
    ("CR LF line end", b"3\r\n", [MENU, *evens(90, 100), END]),
    # Program 6.
    ("count to 5", b"6\n5\n", [MENU, NUMBER, *range(1, 6), END]),
    ("count to 5 from the menu line", b"6 5\n", [MENU, NUMBER, *range(1, 6), END]),
    ("count to 1", b"6\n1\n", [MENU, NUMBER, 1, END]),
    ("count to 0", b"6\n0\n", [MENU, NUMBER, END]),
    ("count to -3", b"6\n-3\n", [MENU, NUMBER, END]),
    ("count to minus zero", b"6\n-0\n", [MENU, NUMBER, END]),
    ("count to a sign and a blank before the digits", b"6\n- 3", [MENU, NUMBER, END]),
    ("count to INT_MIN", b"6\n-2147483648\n", [MENU, NUMBER, END]),
    ("count to 1000", b"6\n1000\n", [MENU, NUMBER, *range(1, 1001), END]),
    ("count to a limit above the range", b"6\n2147483648\n", [MENU, NUMBER, END]),
    ("count to a limit below the range", b"6\n-2147483649\n", [MENU, NUMBER, END]),
    ("count to a word", b"6\nabc\n", [MENU, NUMBER, END]),
    ("count with no limit", b"6\n", [MENU, NUMBER, END]),
    # Program 7: runs.
    ("evens 4 to 10", b"7\n4\n10\n", [MENU, LOWER, HIGHER, *evens(4, 10), END]),
    ("evens 4 to 10 on one line", b"7\n4 10\n", [MENU, LOWER, HIGHER, *evens(4, 10), END]),
    ("evens all on the menu line", b"7 4 10\n", [MENU, LOWER, HIGHER, *evens(4, 10), END]),
    ("evens 4 to odd 9", b"7\n4\n9\n", [MENU, LOWER, HIGHER, 4, 6, 8, END]),
    ("evens 4 to 5", b"7\n4\n5\n", [MENU, LOWER, HIGHER, 4, END]),
    ("evens -4 to 2", b"7\n-4\n2\n", [MENU, LOWER, HIGHER, -4, -2, 0, 2, END]),
    ("evens 0 to 2", b"7\n0\n2\n", [MENU, LOWER, HIGHER, 0, 2, END]),
    ("evens -20 to -11", b"7\n-20\n-11\n", [MENU, LOWER, HIGHER, *evens(-20, -12), END]),
    ("evens -1000 to 1000", b"7\n-1000\n1000\n", [MENU, LOWER, HIGHER, *evens(-1000, 1000), END]),
    (
        "evens up to INT_MAX",
        b"7\n2147483640\n2147483647\n",
        [MENU, LOWER, HIGHER, *evens(INT_MAX - 7, INT_MAX - 1), END],
    ),
    (
        "evens up to INT_MAX - 1",
        b"7\n2147483642\n2147483646\n",
        [MENU, LOWER, HIGHER, *evens(INT_MAX - 5, INT_MAX - 1), END],
    ),
    (
        "evens from INT_MIN",
        b"7\n-2147483648\n-2147483641\n",
        [MENU, LOWER, HIGHER, *evens(INT_MIN, INT_MIN + 6), END],
    ),
    # Program 7: messages.
    ("evens 4 and 4", b"7\n4\n4\n", [MENU, LOWER, HIGHER, ORDER, END]),
    ("evens 10 and 4", b"7\n10\n4\n", [MENU, LOWER, HIGHER, ORDER, END]),
    ("evens 0 and INT_MIN", b"7\n0\n-2147483648\n", [MENU, LOWER, HIGHER, ORDER, END]),
    ("odd lower 3", b"7\n3\n10\n", [MENU, LOWER, NOT_EVEN, END]),
    ("odd lower -3", b"7\n-3\n10\n", [MENU, LOWER, NOT_EVEN, END]),
    ("odd lower INT_MAX", b"7\n2147483647\n", [MENU, LOWER, NOT_EVEN, END]),
    # Program 7: numbers that cannot be read end it quietly.
    ("lower below the range", b"7\n-2147483649\n2\n", [MENU, LOWER, END]),
    ("lower above the range", b"7\n2147483648\n", [MENU, LOWER, END]),
    ("lower a word", b"7\nabc\n", [MENU, LOWER, END]),
    ("no lower", b"7\n", [MENU, LOWER, END]),
    ("higher a word", b"7\n4\nabc\n", [MENU, LOWER, HIGHER, END]),
    ("higher above the range", b"7\n4\n2147483648\n", [MENU, LOWER, HIGHER, END]),
    ("no higher", b"7\n4\n", [MENU, LOWER, HIGHER, END]),
]
