"""programs.txt for the tools that are not CMake, as the configuration reads
it: cmake/ProgramList.cmake reads and checks the list with the code that the
configuration runs, and this module takes its JSON. So a row that stops the
configuration fails here too, with the same message. CMAKE names the cmake to
run (cmake on the path by default).
"""

import dataclasses
import json
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
READER = ROOT / "cmake" / "ProgramList.cmake"


@dataclasses.dataclass(frozen=True)
class Program:
    name: str
    edition: str
    language: str
    description: str
    guide: str
    man_pages: tuple


@dataclasses.dataclass(frozen=True)
class Listing:
    product: str
    programs: list


class ProgramListError(ValueError):
    """programs.txt has a bad row, or cannot be read; the message is CMake's."""


def cmake():
    """The cmake to run: CMAKE, or the one on the path."""
    return os.environ.get("CMAKE", "cmake")


def listing(root=ROOT):
    """The product's name and the programs, in the list's order, of
    root/programs.txt, whose rows' files are looked for under `root`."""
    run = subprocess.run([cmake(), f"-DSOURCE_DIR={root}", "-P", str(READER)],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise ProgramListError(run.stderr.strip() or f"{READER} ended with status {run.returncode}")
    parsed = json.loads(run.stdout)
    programs = [Program(**{**row, "man_pages": tuple(row["man_pages"])})
                for row in parsed["programs"]]
    return Listing(parsed["product"], programs)


def read(root=ROOT):
    """The programs of root/programs.txt, in its order."""
    return listing(root).programs


def listing_or_exit():
    """The listing of the project's programs.txt, or the end of the run,
    with the reader's message, when it has a bad row."""
    try:
        return listing()
    except ProgramListError as error:
        sys.exit(str(error))
