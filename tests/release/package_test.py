"""The Debian package made from this build: lintian finds no error in it; it holds the launcher
on PATH, the two programs in their private folder with no allegro.cfg beside them, the data and
the copyright file; its Depends come from the programs' libraries, it recommends freepats, and
it belongs to the games section."""

import glob
import io
import os
import subprocess
import sys
import tarfile
import tempfile

from debian import copyright as dep5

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
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True,
                          check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as t:
        notice = t.extractfile("./usr/share/doc/worm-arcade/copyright").read().decode()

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
# Software centres take the screenshots from the web page; in the package they only weigh.
expect(not [n for n in names if n.endswith(".png") and "/usr/share/icons/" not in n],
       "pictures other than icons are installed: %s"
       % sorted(n for n in names if n.endswith(".png") and "/usr/share/icons/" not in n))
expect(not [n for n in names if n.startswith(("/usr/bin/", "/usr/games/"))
            and os.path.basename(n) in ("worm", "reset")], "worm or reset on PATH")
# The copyright file in Debian's machine-readable form, read by Debian's own parser (which
# refuses one that is not), saying what LICENSE says: its holder, and its licence word for word.
source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
with open(os.path.join(source, "LICENSE")) as f:
    licence = f.read()
holder = licence.split("Copyright (c) ", 1)[1].split("\n", 1)[0]
expat = licence[licence.index("Permission is hereby granted"):
                licence.index('\n\n"The Software" includes')]
try:
    c = dep5.Copyright(io.StringIO(notice), strict=True)
    files = list(c.all_files_paragraphs())
    licences = {p.license.synopsis: p.license.text for p in c.all_license_paragraphs()}
    expect(c.header.upstream_name == "worm", "Upstream-Name %r" % c.header.upstream_name)
    expect([p.files for p in files] == [("*",)], "Files paragraphs %s" % [p.files for p in files])
    expect(files and files[0].copyright == holder and files[0].license.synopsis == "Expat",
           "Files: * says %r under %r" % (files and files[0].copyright,
                                          files and files[0].license.synopsis))
    expect(licences.get("Expat") == expat, "the Expat paragraph is not LICENSE's text:\n%s"
           % licences.get("Expat"))
except (dep5.Error, ValueError) as e:
    failures.append("copyright is not in the machine-readable form: %s\n%s" % (e, notice))

errors = [l for l in lint.stdout.splitlines() if l.startswith("E:")]
expect(not errors and lint.returncode == 0, "lintian (status %d):\n%s%s"
       % (lint.returncode, lint.stdout, lint.stderr))
print(lint.stdout, end="")
if failures:
    sys.exit("\n".join(failures))
print("package %s: %s; Depends %s" % (os.path.basename(deb), "lintian finds no error",
                                     field["Depends"]))
