"""The package is the same, byte for byte, when it is built twice from one tree in two folders of
different names, by builders of different umasks (022 and 077), with no SOURCE_DATE_EPOCH set:
each folder a checkout of the tree's files under that umask (its last commit at a time of the
test's choosing) built by ./package.sh under it. Every file in the package carries the time of
that commit, and every folder in it is rwxr-xr-x. A copy of the tree with no checkout around it
is dated by its CHANGELOG heading instead. Prints the two packages' checksums.
Usage: reproducible_test.py SOURCE_DIR"""

import datetime
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

source = os.path.abspath(sys.argv[1])
COMMITTED = 1700000000  # 2023-11-14 22:13:20 UTC, unlike any date of the tree itself
env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)


def copy_tree(to, mask=0o022):
    """The tree's tracked files as they stand now, uncommitted changes included, with the modes
    that a checkout under the umask mask gives them."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z"], capture_output=True,
                            check=True).stdout.decode().split("\0")
    for rel in filter(None, listed):
        src = os.path.join(source, rel)
        if not os.path.lexists(src):
            continue
        os.makedirs(os.path.dirname(os.path.join(to, rel)), exist_ok=True)
        shutil.copy2(src, os.path.join(to, rel), follow_symlinks=False)
        if not os.path.islink(src):
            os.chmod(os.path.join(to, rel), os.stat(src).st_mode & 0o7777 & ~mask)


def checkout(to, mask):
    copy_tree(to, mask)
    stamp = "@%d +0000" % COMMITTED
    git_env = dict(env, GIT_AUTHOR_DATE=stamp, GIT_COMMITTER_DATE=stamp,
                   GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t.invalid",
                   GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@t.invalid")
    for args in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "tree"]):
        subprocess.run(["git", "-C", to, *args], env=git_env, check=True,
                       preexec_fn=lambda: os.umask(mask))


def package(tree, mask):
    done = subprocess.run(["./package.sh"], cwd=tree, env=env, capture_output=True, text=True,
                          preexec_fn=lambda: os.umask(mask))
    if done.returncode != 0:
        raise AssertionError("package.sh in %s: %s%s" % (tree, done.stdout, done.stderr))
    return done.stdout.splitlines()[-1]


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def members(deb):
    """Every member of the package's data archive: name -> (mode, time, MD5 of a file's bytes)."""
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True,
                         check=True).stdout
    sums = subprocess.run(["dpkg-deb", "-I", deb, "md5sums"], capture_output=True, text=True,
                          check=True).stdout
    md5 = {"./" + line.split(None, 1)[1]: line.split()[0] for line in sums.splitlines()}
    with tempfile.TemporaryFile() as f:
        f.write(tar)
        f.seek(0)
        with tarfile.open(fileobj=f) as t:
            return {m.name: ("%s%o" % ("d" if m.isdir() else "", m.mode), m.mtime, md5.get(m.name))
                    for m in t.getmembers()}


top = tempfile.mkdtemp(prefix="worm-repro-")
try:
    # (No space in the names: dpkg-buildflags' -ffile-prefix-map cannot carry one.)
    builds = [(os.path.join(top, "a"), 0o022),
              (os.path.join(top, "a-much-longer-folder-name", "worm"), 0o077)]
    debs = []
    for tree, mask in builds:
        checkout(tree, mask)
        debs.append(package(tree, mask))
    sums = [digest(d) for d in debs]
    for (tree, mask), deb, s in zip(builds, debs, sums):
        print("%s  %s (built in %s under umask %03o)" % (s, os.path.basename(deb),
                                                         os.path.relpath(tree, top), mask))
    expect(sums[0] == sums[1], "the two builds differ")
    held = [members(d) for d in debs]
    apart = sorted("%s: %s against %s" % (n, held[0].get(n), held[1].get(n))
                   for n in set(held[0]) | set(held[1]) if held[0].get(n) != held[1].get(n))
    expect(not apart, "the members that differ (mode, time, MD5) under umask 022 and 077:\n  "
           + "\n  ".join(apart))
    times = {t for h in held for _, t, _ in h.values()}
    expect(times == {COMMITTED}, "the files are dated %s, not by the commit (%d)"
           % (sorted(times), COMMITTED))
    closed = sorted(n for h in held for n, (mode, _, _) in h.items()
                    if mode.startswith("d") and mode != "d755")
    expect(not closed, "folders not rwxr-xr-x: %s" % closed)

    # Without a checkout, the date of this version's heading in the CHANGELOG, at midnight UTC.
    bare = os.path.join(top, "bare")
    copy_tree(bare)
    with open(os.path.join(bare, "CMakeLists.txt")) as f:
        version = re.search(r"project\(worm VERSION ([0-9.]+)", f.read()).group(1)
    with open(os.path.join(bare, "CHANGELOG")) as f:
        day = re.search(r"^## %s \((\d+-\d+-\d+)\)$" % re.escape(version), f.read(), re.M).group(1)
    want = int(datetime.datetime.strptime(day, "%Y-%m-%d").replace(
        tzinfo=datetime.timezone.utc).timestamp())
    script = os.path.join(top, "date.cmake")
    with open(script, "w") as f:
        f.write('include("%s/release/source_date.cmake")\nmessage("$ENV{SOURCE_DATE_EPOCH}")\n'
                % bare)
    said = subprocess.run(["cmake", "-DWORM_SOURCE_DIR=" + bare, "-DWORM_VERSION=" + version,
                           "-P", script], env=env, capture_output=True, text=True)
    expect(said.stderr.strip() == str(want), "a tree without a checkout is dated %r, not %d (%s)"
           % (said.stderr.strip(), want, day))
    # A SOURCE_DATE_EPOCH of the builder's own wins over both.
    said = subprocess.run(["cmake", "-DWORM_SOURCE_DIR=" + builds[0][0], "-DWORM_VERSION=" + version,
                           "-P", script], env=dict(env, SOURCE_DATE_EPOCH="1234"),
                          capture_output=True, text=True)
    expect(said.stderr.strip() == "1234", "SOURCE_DATE_EPOCH=1234 gave %r" % said.stderr.strip())
finally:
    shutil.rmtree(top, ignore_errors=True)

if failures:
    sys.exit("\n".join(failures))
print("the package: the same bytes from two folders under umasks 022 and 077, its files dated by "
      "the last commit")
