"""tools/check-reproducible over two builds made up here (--built), each a
folder with a ZIP and a Debian package that hold every program of
programs.txt, or not: the check names each program it hashed, and fails,
naming what is lacking or that the builds differ."""

import io
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import program_list

CHECK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check-reproducible"
PROGRAMS = [program.name for program in program_list.read()]
FOLDER = "tallik-cuentik-1.0.0-windows-x86_64"
# Every file of a made-up build is dated at this time, so that two builds of
# the same files give the same bytes, as the project's builds do.
EPOCH = 1_800_000_000


def made_build(root, zip_programs=PROGRAMS, deb_programs=PROGRAMS, changed=()):
    """Writes a build in `root`: windows/*.zip with zip_programs' .exe files,
    and a .deb with deb_programs in /usr/bin. Each file's bytes name it; those
    of the programs in `changed` have a byte more, in both packages."""
    def program_bytes(name):
        return f"the program {name}\n".encode() + (b"!" if name in changed else b"")

    (root / "windows").mkdir(parents=True)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        contents = {"LICENSE": b"a licence\r\n"}
        contents |= {f"{name}.exe": program_bytes(name) for name in zip_programs}
        for name, data in contents.items():
            archive.writestr(zipfile.ZipInfo(f"{FOLDER}/{name}", (2027, 1, 15, 8, 0, 0)), data)
    (root / "windows" / f"{FOLDER}.zip").write_bytes(buffer.getvalue())

    staging = root / "staging"
    (staging / "DEBIAN").mkdir(parents=True)
    (staging / "DEBIAN" / "control").write_text(
        "Package: tallik-cuentik\nVersion: 1.0.0-1\nArchitecture: amd64\n"
        "Maintainer: someone <someone@example.org>\nDescription: made up\n made up\n")
    (staging / "usr" / "bin").mkdir(parents=True)
    for name in deb_programs:
        (staging / "usr" / "bin" / name).write_bytes(program_bytes(name))
    for path in [staging, *staging.rglob("*")]:
        os.utime(path, (EPOCH, EPOCH))
    subprocess.run(["dpkg-deb", "--root-owner-group", "-Zgzip", "--build", str(staging),
                    str(root / "tallik-cuentik_1.0.0-1_amd64.deb")],
                   check=True, capture_output=True,
                   env={**os.environ, "SOURCE_DATE_EPOCH": str(EPOCH)})
    shutil.rmtree(staging)


@unittest.skipUnless(shutil.which("dpkg-deb"), "no dpkg-deb (install dpkg)")
class ReproducibleCheckTest(unittest.TestCase):
    def check(self, first, second):
        """Runs the check over two builds, each made by made_build with the
        arguments given; returns its status, standard output and error."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        roots = [pathlib.Path(folder.name) / name for name in ("first", "second")]
        for root, arguments in zip(roots, (first, second)):
            made_build(root, **arguments)
        run = subprocess.run([str(CHECK), "--built", *map(str, roots)],
                             capture_output=True, text=True, check=False)
        return run.returncode, run.stdout, run.stderr

    def test_the_same_bytes_name_every_program(self):
        status, out, err = self.check({}, {})
        self.assertEqual((status, err), (0, ""))
        for name in PROGRAMS:
            with self.subTest(name):
                self.assertRegex(out, rf"(?m)^[0-9a-f]{{64}}  zip/{FOLDER}/{name}\.exe$")
                self.assertRegex(out, rf"(?m)^[0-9a-f]{{64}}  deb/usr/bin/{name}$")
        self.assertIn("with every program of programs.txt in each package: " + " ".join(PROGRAMS),
                      out)

    def test_a_program_lacking_fails_and_is_named(self):
        first, last = PROGRAMS[0], PROGRAMS[-1]
        others = PROGRAMS[1:]
        cases = [
            ("no first program in either ZIP", {"zip_programs": others}, {"zip_programs": others},
             f"the first build lacks {first}.exe in its ZIP"),
            ("no last program in the second ZIP", {}, {"zip_programs": PROGRAMS[:-1]},
             f"the second build lacks {last}.exe in its ZIP"),
            ("no first program in either .deb", {"deb_programs": others}, {"deb_programs": others},
             f"the first build lacks /usr/bin/{first} in its Debian package"),
            ("no program at all in the second", {}, {"zip_programs": [], "deb_programs": []},
             f"the second build lacks {last}.exe in its ZIP"),
        ]
        for name, first_build, second_build, message in cases:
            with self.subTest(name):
                status, _, err = self.check(first_build, second_build)
                self.assertEqual(status, 1)
                self.assertIn(f"check-reproducible: {message}\n", err)

    def test_builds_that_differ_fail(self):
        for changed in (PROGRAMS[0], PROGRAMS[-1]):
            with self.subTest(changed=changed):
                status, out, err = self.check({}, {"changed": [changed]})
                self.assertEqual(status, 1)
                self.assertRegex(out, rf"(?m)^\+[0-9a-f]{{64}}  zip/{FOLDER}/{changed}\.exe$")
                self.assertIn("check-reproducible: the two builds differ", err)


if __name__ == "__main__":
    unittest.main()
