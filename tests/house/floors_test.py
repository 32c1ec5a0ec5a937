#!/usr/bin/python3
"""The game's folders stand in floors: each may include its own headers and those of the floors
under it, and only the ground floor speaks to the library and to X. The build links each folder
only downwards, but every folder sees every header, so this reads the includes themselves.

Usage: floors_test.py SOURCE_DIR
"""
import os
import re
import sys
import tempfile
import unittest

# What each folder may include besides its own files.
MAY_INCLUDE = {
    "platform": set(),
    "text": {"platform"},
    "play": {"platform", "text"},
    "scores": {"platform", "text"},
    "shell": {"platform", "text", "play", "scores"},
    "reset": {"scores"},
}
# Headers of the library and the window system, which only the platform may include.
LIBRARY = re.compile(r"^(allegro|xalleg|X11/)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def faults(root):
    """One line for every include in the game's folders that runs up a floor, sideways, to a
    missing file, or to the library from above the platform."""
    found = []
    for folder, allowed in MAY_INCLUDE.items():
        base = os.path.join(root, folder)
        if not os.path.isdir(base):
            found.append("%s/ is missing" % folder)
            continue
        for name in sorted(os.listdir(base)):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(base, name)
            with open(path, encoding="utf-8") as f:
                for n, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    where = "%s/%s:%d" % (folder, name, n)
                    if kind == "<":
                        if LIBRARY.match(target) and folder != "platform":
                            found.append("%s includes the library's <%s>" % (where, target))
                        continue
                    top = target.split("/")[0]
                    if "/" not in target or not os.path.isfile(os.path.join(root, target)):
                        found.append("%s includes \"%s\", which is no file of the game" % (where, target))
                    elif top != folder and top not in allowed:
                        found.append("%s includes \"%s\": %s/ is not below %s/" % (where, target, top, folder))
    return found


class Floors(unittest.TestCase):
    def test_the_game_keeps_its_floors(self):
        self.assertEqual(faults(SOURCE), [])

    def test_a_fault_of_each_kind_is_found(self):
        # A tree of the game's folders with one good file a folder, then one bad line at a time.
        cases = [
            ("text/a.cpp", '#include "shell/shell.h"', "shell/ is not below text/"),
            ("play/a.cpp", '#include "scores/scores.h"', "scores/ is not below play/"),
            ("shell/a.cpp", "#include <allegro.h>", "the library's <allegro.h>"),
            ("scores/a.h", "  #  include <X11/Xlib.h>", "the library's <X11/Xlib.h>"),
            ("play/a.cpp", '#include "play/gone.h"', "no file of the game"),
        ]
        for path, line, said in cases:
            with self.subTest(line=line), tempfile.TemporaryDirectory() as root:
                for folder in MAY_INCLUDE:
                    os.mkdir(os.path.join(root, folder))
                    with open(os.path.join(root, folder, "x.h"), "w") as f:
                        f.write("#pragma once\n")
                with open(os.path.join(root, "shell", "shell.h"), "w") as f:
                    f.write("#pragma once\n")
                with open(os.path.join(root, "scores", "scores.h"), "w") as f:
                    f.write("#pragma once\n")
                with open(os.path.join(root, "platform", "ok.cpp"), "w") as f:
                    f.write('#include <allegro.h>\n#include "platform/x.h"\n')
                with open(os.path.join(root, "shell", "ok.cpp"), "w") as f:
                    f.write('#include "play/x.h"\n#include "scores/scores.h"\n#include <vector>\n')
                self.assertEqual(faults(root), [])
                with open(os.path.join(root, path), "w") as f:
                    f.write(line + "\n")
                found = faults(root)
                self.assertEqual(len(found), 1, found)
                self.assertIn(said, found[0])


if __name__ == "__main__":
    SOURCE = sys.argv.pop(1)
    unittest.main()
