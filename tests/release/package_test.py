"""The Debian package made from this build: lintian finds no error in it; it holds the launcher
on PATH, the two programs in their private folder with no allegro.cfg beside them, the data and
the copyright file; its Depends come from the programs' libraries, it recommends freepats, and
it belongs to the games section."""

import glob
import os
import subprocess
import sys
import tempfile

build = sys.argv[1]
failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)


with tempfile.TemporaryDirectory(prefix="worm-deb-") as out:
    subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=build, check=True,
                   stdout=subprocess.DEVNULL)
    debs = glob.glob(os.path.join(out, "worm-arcade_*.deb"))
    if len(debs) != 1:
        sys.exit("cpack made %s" % debs)
    deb = debs[0]
    field = {}
    for key in ["Depends", "Recommends", "Section", "Version", "Package"]:
        field[key] = subprocess.run(["dpkg-deb", "-f", deb, key], capture_output=True,
                                    text=True, check=True).stdout.strip()
    files = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                           check=True).stdout
    lint = subprocess.run(["lintian", "--pedantic", deb], capture_output=True, text=True)

names = {line.split()[-1].lstrip(".") for line in files.splitlines()}
expect(field["Package"] == "worm-arcade", "package name %r" % field["Package"])
expect(os.path.basename(deb) == "worm-arcade_%s_%s.deb" % (
    field["Version"], subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                     text=True).stdout.strip()), "file name %s" % deb)
expect("liballegro4.4" in field["Depends"] and "libc6" in field["Depends"],
       "Depends %r" % field["Depends"])
expect(field["Recommends"] == "freepats", "Recommends %r" % field["Recommends"])
expect(field["Section"] == "games", "Section %r" % field["Section"])
for path in ["/usr/games/worm-arcade", "/usr/lib/games/worm/worm", "/usr/lib/games/worm/reset",
             "/usr/share/games/worm/graphics/board.pcx", "/usr/share/games/worm/sound/bgm.mid",
             "/usr/share/games/worm/font.txt", "/usr/share/games/worm/help.txt",
             "/usr/share/games/worm/contact.txt", "/usr/share/doc/worm-arcade/copyright",
             "/usr/share/doc/worm-arcade/changelog.gz"]:
    expect(path in names, "the package lacks %s" % path)
expect(not [n for n in names if n.endswith("allegro.cfg")], "an allegro.cfg is installed")
expect(not [n for n in names if n.startswith(("/usr/bin/", "/usr/games/"))
            and os.path.basename(n) in ("worm", "reset")], "worm or reset on PATH")
errors = [l for l in lint.stdout.splitlines() if l.startswith("E:")]
expect(not errors and lint.returncode == 0, "lintian (status %d):\n%s%s"
       % (lint.returncode, lint.stdout, lint.stderr))
print(lint.stdout, end="")
if failures:
    sys.exit("\n".join(failures))
print("package %s: %s; Depends %s" % (os.path.basename(deb), "lintian finds no error",
                                     field["Depends"]))
