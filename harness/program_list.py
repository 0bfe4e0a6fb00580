"""Reads programs.txt, the one list of the project's programs, for the tools
that are not CMake: python3 harness/program_list.py [FIELD] prints that field
of every row, one row a line (the program's name by default; man_pages are
separated by spaces). CMake reads the same list in cmake/Programs.cmake, which
checks each field; here a row needs only its six fields.
"""

import dataclasses
import pathlib
import sys

LIST = pathlib.Path(__file__).resolve().parent.parent / "programs.txt"


@dataclasses.dataclass(frozen=True)
class Program:
    name: str
    edition: str
    language: str
    description: str
    guide: str
    man_pages: tuple


FIELDS = tuple(field.name for field in dataclasses.fields(Program))


def read(path=LIST):
    """The rows of the list at `path`, in its order; ValueError when a row
    has not six fields, or there is none."""
    programs = []
    for number, line in enumerate(pathlib.Path(path).read_text(encoding="ascii").splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        fields = [field.strip() for field in line.split("|")]
        if len(fields) != len(FIELDS):
            raise ValueError(f"{path}:{number}: {len(fields)} fields, not {len(FIELDS)}")
        *named, man_pages = fields
        programs.append(Program(*named, tuple(man_pages.split())))
    if not programs:
        raise ValueError(f"{path}: no program")
    return programs


def main(arguments):
    field = arguments[0] if arguments else "name"
    if len(arguments) > 1 or field not in FIELDS:
        sys.exit(f"usage: program_list.py [{'|'.join(FIELDS)}]")
    for program in read():
        value = getattr(program, field)
        print(" ".join(value) if isinstance(value, tuple) else value)


if __name__ == "__main__":
    main(sys.argv[1:])
