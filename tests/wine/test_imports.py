"""The Windows programs run on a bare Windows machine: they import only DLLs
that every Windows has, and no MinGW runtime DLL. CTest names every program in
PROGRAMS, the binary of each in PROGRAM_<name>, and the objdump to read them
with in OBJDUMP."""

import os
import re
import subprocess
import unittest

from editions import binary_of

SYSTEM_DLLS = {"KERNEL32.dll", "msvcrt.dll"}


class ImportsTest(unittest.TestCase):
    def test_only_system_dlls_are_imported(self):
        programs = os.environ["PROGRAMS"].split()
        self.assertTrue(programs, "PROGRAMS names no program")
        for program in programs:
            binary = binary_of(program)
            with self.subTest(binary=os.path.basename(binary)):
                dump = subprocess.run(
                    [os.environ["OBJDUMP"], "-p", binary],
                    capture_output=True, check=True, text=True,
                ).stdout
                imported = set(re.findall(r"DLL Name: (\S+)", dump))
                self.assertTrue(imported, "no imports found: is this a PE file?")
                self.assertLessEqual(imported, SYSTEM_DLLS)


if __name__ == "__main__":
    unittest.main()
