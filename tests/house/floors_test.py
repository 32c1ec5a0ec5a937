#!/usr/bin/python3
"""The game's folders stand in floors: each may include its own headers and those of the floors
under it, and only the ground floor speaks to the libraries outside the game. The build links
each folder only downwards, but every folder sees every header, so this reads the includes
themselves. Inside a folder no file's includes lead back to it, as between folders.

Usage: floors_test.py SOURCE_DIR
"""
import os
import re
import sys
import tempfile
import unittest

# What each folder may include besides its own files. The ground floor is three: the library's
# services, the window and its picture over them, and start-up over both.
PLATFORM = {"platform", "platform/window", "platform/services"}
MAY_INCLUDE = {
    "platform/services": set(),
    "platform/window": {"platform/services"},
    "platform": {"platform/window", "platform/services"},
    "text": PLATFORM,
    "play": PLATFORM | {"text"},
    "scores": PLATFORM | {"text"},
    "shell": PLATFORM | {"text", "play", "scores"},
    "reset": {"scores"},
}
# Every library outside the game and the C++ and C libraries, by the headers it is included
# through: only the platform includes them. A library that the game comes to use goes here.
OUTSIDE = {
    "Allegro": ("allegro.h", "allegro/", "xalleg.h"),
    "X11 and its extensions": ("X11/",),
    "ENet": ("enet/",),
    "the kernel's own headers (the pads' joystick, the futex)": ("linux/",),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def outside_library(header):
    """The outside library that header belongs to, or None."""
    for library, starts in OUTSIDE.items():
        if header.startswith(starts):
            return library
    return None


def unit(path):
    """A file and its header are one unit: platform/services/net.cpp and platform/services/net.h are platform/net."""
    return os.path.splitext(path)[0]


def circles(root):
    """Each circle of includes among the game's files (a file and its header taken as one), as
    the units that make it: a include b, b include a, or a longer loop."""
    ties = {}
    for folder in MAY_INCLUDE:
        base = os.path.join(root, folder)
        if not os.path.isdir(base):
            continue
        for name in sorted(os.listdir(base)):
            if not name.endswith((".h", ".cpp")):
                continue
            me = unit(folder + "/" + name)
            with open(os.path.join(base, name), encoding="utf-8") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m and m.group(1) == '"' and unit(m.group(2)) != me:
                        ties.setdefault(me, set()).add(unit(m.group(2)))
    found, state = [], {}

    def visit(u, path):
        state[u] = "open"
        for v in sorted(ties.get(u, ())):
            if state.get(v) == "open":
                found.append(" -> ".join(path[path.index(v):] + [v]))
            elif v not in state:
                visit(v, path + [v])
        state[u] = "done"

    for u in sorted(ties):
        if u not in state:
            visit(u, [u])
    return found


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
                        library = outside_library(target)
                        if library and folder not in PLATFORM:
                            found.append("%s includes <%s> of %s" % (where, target, library))
                        continue
                    top = os.path.dirname(target)
                    if "/" not in target or not os.path.isfile(os.path.join(root, target)):
                        found.append("%s includes \"%s\", which is no file of the game" % (where, target))
                    elif top != folder and top not in allowed:
                        found.append("%s includes \"%s\": %s/ is not below %s/" % (where, target, top, folder))
    return found


class Floors(unittest.TestCase):
    def test_the_game_keeps_its_floors(self):
        self.assertEqual(faults(SOURCE), [])

    def test_no_includes_run_in_a_circle(self):
        self.assertEqual(circles(SOURCE), [])

    def test_a_circle_is_found(self):
        with tempfile.TemporaryDirectory() as root:
            for folder in MAY_INCLUDE:
                os.makedirs(os.path.join(root, folder), exist_ok=True)
            files = {
                "platform/a.h": "#pragma once\n",
                "platform/a.cpp": '#include "platform/a.h"\n#include "platform/b.h"\n',
                "platform/b.h": '#include "platform/c.h"\n',
                "platform/c.cpp": '#include "platform/c.h"\n#include "platform/a.h"\n',
                "platform/c.h": "#pragma once\n",
                "play/d.cpp": '#include "platform/a.h"\n',
            }
            for path, text in files.items():
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            self.assertEqual(circles(root), ["platform/a -> platform/b -> platform/c -> platform/a"])
            with open(os.path.join(root, "platform/c.cpp"), "w") as f:
                f.write('#include "platform/c.h"\n')
            self.assertEqual(circles(root), [])

    def test_a_fault_of_each_kind_is_found(self):
        # A tree of the game's folders with one good file a folder, then one bad line at a time.
        cases = [
            ("text/a.cpp", '#include "shell/shell.h"', "shell/ is not below text/"),
            ("play/a.cpp", '#include "scores/scores.h"', "scores/ is not below play/"),
            ("shell/a.cpp", "#include <allegro.h>", "<allegro.h> of Allegro"),
            ("text/a.cpp", "#include <allegro/internal/aintern.h>", "of Allegro"),
            ("scores/a.h", "  #  include <X11/Xlib.h>", "<X11/Xlib.h> of X11"),
            ("shell/a.cpp", "#include <enet/enet.h>", "<enet/enet.h> of ENet"),
            ("play/a.cpp", "#include <linux/joystick.h>", "<linux/joystick.h> of the kernel's"),
            ("play/a.cpp", '#include "play/gone.h"', "no file of the game"),
            ("platform/services/a.cpp", '#include "platform/window/x.h"',
             "platform/window/ is not below platform/services/"),
            ("platform/window/a.h", '#include "platform/x.h"', "platform/ is not below platform/window/"),
        ]
        for path, line, said in cases:
            with self.subTest(line=line), tempfile.TemporaryDirectory() as root:
                for folder in MAY_INCLUDE:
                    os.makedirs(os.path.join(root, folder), exist_ok=True)
                    with open(os.path.join(root, folder, "x.h"), "w") as f:
                        f.write("#pragma once\n")
                with open(os.path.join(root, "shell", "shell.h"), "w") as f:
                    f.write("#pragma once\n")
                with open(os.path.join(root, "scores", "scores.h"), "w") as f:
                    f.write("#pragma once\n")
                with open(os.path.join(root, "platform", "ok.cpp"), "w") as f:
                    f.write('#include <allegro.h>\n#include "platform/x.h"\n#include "platform/window/x.h"\n')
                with open(os.path.join(root, "platform", "window", "ok.cpp"), "w") as f:
                    f.write('#include <X11/Xlib.h>\n#include "platform/services/x.h"\n')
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
