"""The line ends of a Windows program's output, as the tests read it: every LF
must follow a CR, so that a program that writes a bare LF fails every test
that reads its output, though the output folded to LF would compare equal;
CR LF is folded to LF, and a POSIX program's output is taken as it is."""

import unittest
from unittest import mock

import running


class WindowsLineEndTest(unittest.TestCase):
    def test_a_bare_lf_fails_and_cr_lf_is_folded(self):
        # Each: the output made up, the platform, and what the tests compare
        # (None: a fault, naming how many bare LFs it found).
        cases = [
            ("CR LF throughout", b"Enter a number: 1\r\n2\r\n", "wine", b"Enter a number: 1\n2\n"),
            ("no line end at all", b"Enter a number: ", "wine", b"Enter a number: "),
            ("a bare LF at the end", b"1\r\n2\n", "wine", 1),
            ("a bare LF first", b"1\n2\r\n", "wine", 1),
            ("LF before CR", b"1\n\r2\n\r", "wine", 2),
            ("a CR alone", b"1\r2\r\n", "wine", b"1\r2\n"),
            ("POSIX output, LF alone", b"1\n2\n", "posix", b"1\n2\n"),
            ("POSIX output, CR LF kept", b"1\r\n", "posix", b"1\r\n"),
        ]
        for name, raw, platform, wanted in cases:
            with self.subTest(name), mock.patch.object(running, "PLATFORM", platform):
                if isinstance(wanted, bytes):
                    self.assertEqual(running.to_console_text(raw), wanted)
                else:
                    with self.assertRaisesRegex(AssertionError,
                                                f"^{wanted} LF without CR in Windows output"):
                        running.to_console_text(raw)


if __name__ == "__main__":
    unittest.main()
