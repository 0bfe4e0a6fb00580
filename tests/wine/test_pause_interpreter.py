"""The pause runs the system's own cmd.exe, not one planted beside the program:
tallik.exe started with no COMSPEC, or a relative one, from a folder that holds
a planted cmd.exe, still shows cmd's pause, and the planted one never runs.
So it does with a COMSPEC that names a drive but no folder ("Y:cmd.exe"), or a
folder but no drive ("\\cmd.exe"): each is looked up from where the program
was started. A COMSPEC set to an absolute path (C:\\... or \\\\...) is the
user's choice, and is what runs; one with forward slashes (C:/..., //?/...) is
not kept, since for some of them Wine's system() starts nothing at all.

CTest names the launcher (tests/wine/start_without_comspec.cpp) in LAUNCHER and
the planted interpreter (tests/wine/planted_cmd.cpp) in PLANTED_CMD."""

import contextlib
import os
import shutil
import tempfile
import unittest

import console
from console import END, MENU, windows_path

PLANTED_TEXT = b"planted cmd.exe ran\n"
ONE_TO_TEN = [MENU, *range(1, 11)]

# A drive letter of the test's own, mapped onto its folder, so that a planted
# cmd.exe can stand at the root of the current drive.
DRIVE = "y:"


@contextlib.contextmanager
def drive_on(folder):
    """Maps DRIVE onto `folder` in the Wine prefix while the block runs."""
    link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", DRIVE)
    os.symlink(folder, link)
    try:
        yield DRIVE.upper()
    finally:
        os.remove(link)


class PauseInterpreterTest(unittest.TestCase):
    def test_the_pause_runs_the_system_interpreter(self):
        english = next(edition for edition in console.EDITIONS if edition.pauses)
        with tempfile.TemporaryDirectory() as folder, drive_on(folder) as drive:
            planted_here = os.path.join(folder, "downloads")
            elsewhere = os.path.join(folder, "tools")
            for place in (planted_here, elsewhere):
                os.mkdir(place)
            # Beside the program, and at the root of its drive.
            for planted in (planted_here, folder):
                shutil.copy(os.environ["PLANTED_CMD"], os.path.join(planted, "cmd.exe"))
            on_drive = f"{drive}\\downloads"
            chosen = os.path.join(elsewhere, "chosen-shell.exe")
            shutil.copy(os.environ["PLANTED_CMD"], chosen)
            # Each row: its name, the folder started from, COMSPEC (None: none
            # at all), the output after program 1, and whether the planted
            # interpreter is what ends it.
            rows = [
                ("no COMSPEC", planted_here, None, [*ONE_TO_TEN, END], False),
                ("a relative COMSPEC", planted_here, "cmd.exe", [*ONE_TO_TEN, END], False),
                ("a COMSPEC on the drive", on_drive, f"{drive}cmd.exe", [*ONE_TO_TEN, END], False),
                ("a COMSPEC at the drive's root", on_drive, "\\cmd.exe", [*ONE_TO_TEN, END],
                 False),
                ("an absolute COMSPEC of the user's", elsewhere, windows_path(chosen),
                 ONE_TO_TEN, True),
                ("the user's as a device path", elsewhere, "\\\\?\\" + windows_path(chosen),
                 ONE_TO_TEN, True),
                # Forward slashes: not a form that is kept, so cmd's pause
                # shows and the user's interpreter does not run.
                *((f"a COMSPEC of {comspec}", planted_here, comspec, [*ONE_TO_TEN, END], False)
                  for comspec in ("C:/windows/system32/cmd.exe", "//?/C:/windows/system32/cmd.exe",
                                  windows_path(chosen).replace("\\", "/"))),
            ]
            results = console.run_table([
                dict(edition=english, stdin=b"1\n", case=f"started with {name}",
                     expected_size=len(console.expected_output(english, pieces)) + 100,
                     argv=["wine", os.environ["LAUNCHER"],
                           directory if directory == on_drive else windows_path(directory),
                           windows_path(english.binary), *([comspec] if comspec else [])])
                for name, directory, comspec, pieces, _ in rows])
        for (name, _, _, pieces, planted_runs), result in zip(rows, results):
            with self.subTest(name):
                result = console.outcome(result)
                if not planted_runs:
                    self.assertNotIn(PLANTED_TEXT, result.stdout, "the planted cmd.exe ran")
                expected = console.expected_output(english, pieces)
                self.assertEqual(result.stdout, expected + (PLANTED_TEXT if planted_runs else b""))
                self.assertEqual((result.stderr, result.status), (b"", 0))


if __name__ == "__main__":
    unittest.main()
