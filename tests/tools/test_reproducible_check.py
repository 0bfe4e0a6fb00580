"""tools/check-reproducible over two builds made up here (--built), each a
folder with a ZIP, a Debian package and the Linux archives that hold every
program of programs.txt, or not: the check names each program it hashed, and fails,
naming what is lacking or that the builds differ."""

import gzip
import io
import os
import tarfile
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
# Each Linux archive's preset, which names the folder it is built in, and its
# processor.
ARCHIVES = {"static-x86_64": "x86_64", "static-aarch64": "aarch64"}
# Every file of a made-up build is dated at this time, so that two builds of
# the same files give the same bytes, as the project's builds do.
EPOCH = 1_800_000_000


def made_build(root, zip_programs=PROGRAMS, deb_programs=PROGRAMS, archive_programs=None,
               changed=()):
    """Writes a build in `root`: windows/*.zip with zip_programs' .exe files,
    a .deb with deb_programs in /usr/bin, and each Linux archive, PRESET/*.tar.gz,
    with archive_programs (a preset mapped to its programs; PROGRAMS for the
    others) in bin/. Each file's bytes name it; those of the programs in
    `changed` have a byte more, in every package."""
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

    for preset, processor in ARCHIVES.items():
        folder = f"tallik-cuentik-1.0.0-linux-{processor}"
        (root / preset).mkdir()
        with open(root / preset / f"{folder}.tar.gz", "wb") as file, \
                gzip.GzipFile("", "wb", fileobj=file, mtime=0) as compressed, \
                tarfile.open(fileobj=compressed, mode="w") as archive:
            for name in (archive_programs or {}).get(preset, PROGRAMS):
                data = program_bytes(name)
                info = tarfile.TarInfo(f"{folder}/bin/{name}")
                info.size, info.mtime, info.mode = len(data), EPOCH, 0o755
                archive.addfile(info, io.BytesIO(data))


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
                for preset, processor in ARCHIVES.items():
                    self.assertRegex(out, rf"(?m)^[0-9a-f]{{64}}  {preset}/tallik-cuentik-1\.0\.0-"
                                     rf"linux-{processor}/bin/{name}$")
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
            ("no last program in the first 64-bit ARM archive",
             {"archive_programs": {"static-aarch64": PROGRAMS[:-1]}}, {},
             f"the first build lacks bin/{last} in its static-aarch64 archive"),
            ("no first program in either x86-64 archive",
             {"archive_programs": {"static-x86_64": others}},
             {"archive_programs": {"static-x86_64": others}},
             f"the first build lacks bin/{first} in its static-x86_64 archive"),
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
                self.assertRegex(out, rf"(?m)^\+[0-9a-f]{{64}}  static-aarch64/"
                                 rf"tallik-cuentik-1\.0\.0-linux-aarch64/bin/{changed}$")
                self.assertIn("check-reproducible: the two builds differ", err)


if __name__ == "__main__":
    unittest.main()
