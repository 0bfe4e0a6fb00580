"""A Windows program carries its resources: version information in its
language with Unicode (what the Details tab of its properties shows), one
icon, and a manifest that runs it as the invoking user and declares Windows 7
to 11; the version information and the icon are filed under its language.

They are read back from the built file with windres, as rc text. CTest names
the tool in WINDRES and the program in PROGRAM, and gives the program's row:
NAME, LANGUAGE (a Windows language id in four hex digits), DESCRIPTION,
VERSION and PRODUCT."""

import os
import re
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

# The resource types looked at: RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST.
ICON, ICON_GROUP, VERSION, MANIFEST = 3, 14, 16, 24

# The Unicode code page, as the version information names it.
UNICODE = 1200

WINDOWS_7_TO_11 = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
}


def resources(rc_text):
    """Each resource of windres's rc text as (type, name, language id, the
    lines of its body). windres puts a LANGUAGE statement before the first
    resource and wherever the language changes; it holds for the resources
    after it."""
    found, language = [], None
    for line in rc_text.splitlines():
        if statement := re.fullmatch(r"LANGUAGE (\d+), (\d+)", line):
            # The primary language is the id's low 10 bits, the sublanguage above.
            language = int(statement[1]) | int(statement[2]) << 10
        elif header := re.match(r"(\w+) (\d+|VERSIONINFO)\b", line):
            kind = VERSION if header[2] == "VERSIONINFO" else int(header[2])
            found.append((kind, header[1], language, []))
        elif found:
            found[-1][3].append(line)
    return found


def string_literal(text):
    """The bytes of an rc string literal's inside: "" is a quote, and a
    backslash starts a C escape."""
    escapes = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}

    def unescaped(match):
        piece = match[0]
        if piece == '""':
            return '"'
        if piece[1:].isdigit():
            return chr(int(piece[1:], 8))
        return escapes.get(piece[1], piece)

    return re.sub(r'""|\\([0-7]{1,3}|.)', unescaped, text).encode("latin-1")


def local_name(element):
    return element.tag.rsplit("}", 1)[-1]


class ResourcesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rc_text = subprocess.run([os.environ["WINDRES"], "-i", os.environ["PROGRAM"], "-O", "rc"],
                                 capture_output=True, check=True, text=True).stdout
        cls.resources = resources(rc_text)
        cls.language = os.environ["LANGUAGE"]

    def bodies(self, kind):
        return ["\n".join(body) for found, _, _, body in self.resources if found == kind]

    def version_information(self):
        bodies = self.bodies(VERSION)
        self.assertEqual(len(bodies), 1, "one version information")
        return bodies[0]

    def test_version_strings(self):
        strings = dict(re.findall(r'VALUE "(\w+)", "([^"]*)"', self.version_information()))
        version = os.environ["VERSION"]
        self.assertEqual(
            {key: strings.get(key) for key in ("ProductName", "FileDescription", "FileVersion",
                                               "ProductVersion", "OriginalFilename")},
            {"ProductName": os.environ["PRODUCT"], "FileDescription": os.environ["DESCRIPTION"],
             "FileVersion": version, "ProductVersion": version,
             "OriginalFilename": os.environ["NAME"] + ".exe"})

    def test_version_information_is_in_its_language(self):
        text = self.version_information()
        # The string table's key is the language and the code page in hex;
        # the translation holds the same two as numbers.
        tables = re.findall(r'BLOCK "([0-9A-Fa-f]{8})"', text)
        self.assertEqual([table.upper() for table in tables], [f"{self.language}04B0".upper()])
        translations = re.findall(r'VALUE "Translation", (\w+), (\w+)', text)
        self.assertEqual([(int(language, 0), int(page, 0)) for language, page in translations],
                         [(int(self.language, 16), UNICODE)])

    def test_filed_under_its_language(self):
        for kind, what in ((VERSION, "version information"), (ICON_GROUP, "icon group"),
                           (ICON, "icon images")):
            with self.subTest(resources=what):
                languages = {language for found, _, language, _ in self.resources
                             if found == kind}
                self.assertEqual({f"{language:04X}" for language in languages}, {self.language})

    def test_one_icon_with_all_its_images(self):
        groups = self.bodies(ICON_GROUP)
        self.assertEqual(len(groups), 1, "one icon group")
        # Each of the group's images is named by the last number of its line.
        named = set(re.findall(r'^\s*"[^"]*"(?:, \w+){3}, (\d+)', groups[0], re.MULTILINE))
        images = {name for found, name, _, _ in self.resources if found == ICON}
        self.assertTrue(images, "no icon images")
        self.assertEqual(named, images)

    def test_manifest(self):
        bodies = self.bodies(MANIFEST)
        self.assertEqual(len(bodies), 1, "one manifest")
        pieces = re.findall(r'^\s*"(.*)"\s*$', bodies[0], re.MULTILINE)
        self.assertTrue(pieces, f"a manifest not shown as text: {bodies[0][:200]!r}")
        manifest = ElementTree.fromstring(b"".join(map(string_literal, pieces)))
        levels = [element.get("level") for element in manifest.iter()
                  if local_name(element) == "requestedExecutionLevel"]
        self.assertEqual(levels, ["asInvoker"])
        systems = {element.get("Id") for element in manifest.iter()
                   if local_name(element) == "supportedOS"}
        self.assertLessEqual(WINDOWS_7_TO_11, systems)


if __name__ == "__main__":
    unittest.main()
