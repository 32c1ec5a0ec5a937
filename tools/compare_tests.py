#!/usr/bin/python3
"""Compares the bodies of every TEST / TEST_F / TEST_P in tests/ between two states of the tree,
by suite.name, with whitespace normalised: which moved (same body, another file), which stayed,
which changed, which are gone and which are new.

Usage: compare_tests.py [--repo DIR] BEFORE [AFTER]
  BEFORE, AFTER: git revisions; AFTER defaults to the working tree (".").
"""
import argparse
import re
import subprocess
import sys
import os

HEAD = re.compile(r"^\s*(TEST|TEST_F|TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.M)


def files_at(repo, rev):
    if rev == ".":
        out = {}
        for d, _, fs in os.walk(os.path.join(repo, "tests")):
            for f in fs:
                if f.endswith((".cpp", ".h")):
                    p = os.path.join(d, f)
                    out[os.path.relpath(p, repo)] = open(p, encoding="utf-8").read()
        return out
    names = subprocess.run(["git", "-C", repo, "ls-tree", "-r", "--name-only", rev, "tests"],
                           check=True, capture_output=True, text=True).stdout.split()
    return {n: subprocess.run(["git", "-C", repo, "show", "%s:%s" % (rev, n)], check=True,
                              capture_output=True, text=True).stdout
            for n in names if n.endswith((".cpp", ".h"))}


def body_from(text, i):
    """The text from the brace at or after i to its match, strings, characters and comments
    skipped."""
    i = text.index("{", i)
    depth, j, n = 0, i, len(text)
    while j < n:
        c = text[j]
        if text.startswith("//", j):
            j = text.find("\n", j)
            j = n if j < 0 else j
            continue
        if text.startswith("/*", j):
            j = text.index("*/", j) + 2
            continue
        if c in "\"'":
            if c == '"' and j > 0 and text[j - 1] == "R":  # R"(...)"
                m = re.match(r'"([^(\s]*)\(', text[j:])
                end = text.index(")" + m.group(1) + '"', j)
                j = end + len(m.group(1)) + 2
                continue
            k = j + 1
            while text[k] != c:
                k += 2 if text[k] == "\\" else 1
            j = k + 1
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return text[i:j + 1]
        j += 1
    raise ValueError("no end to the body at %d" % i)


def tests_in(files):
    out = {}
    for path, text in files.items():
        for m in HEAD.finditer(text):
            key = "%s.%s" % (m.group(2), m.group(3))
            body = " ".join(body_from(text, m.end()).split())
            if key in out:
                sys.exit("%s twice: %s and %s" % (key, out[key][0], path))
            out[key] = (path, m.group(1), body)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repo", default=".")
    ap.add_argument("before")
    ap.add_argument("after", nargs="?", default=".")
    ap.add_argument("--quiet", action="store_true", help="the summary and the changes only")
    a = ap.parse_args()
    old = tests_in(files_at(a.repo, a.before))
    new = tests_in(files_at(a.repo, a.after))
    moved, stayed, changed, gone, added = [], [], [], [], []
    for k in sorted(old):
        if k not in new:
            gone.append(k)
        elif old[k][2] != new[k][2] or old[k][1] != new[k][1]:
            changed.append(k)
        elif old[k][0] != new[k][0]:
            moved.append(k)
        else:
            stayed.append(k)
    added = sorted(k for k in new if k not in old)
    if not a.quiet:
        for k in moved:
            print("moved, same body  %-70s %s -> %s" % (k, old[k][0], new[k][0]))
    for k in changed:
        where = old[k][0] if old[k][0] == new[k][0] else "%s -> %s" % (old[k][0], new[k][0])
        print("CHANGED body      %-70s %s" % (k, where))
    for k in gone:
        print("GONE              %-70s %s" % (k, old[k][0]))
    for k in added:
        print("new               %-70s %s" % (k, new[k][0]))
    print("%s -> %s: %d tests before, %d after; %d moved with the same body, %d stayed with the "
          "same body, %d changed, %d gone, %d new"
          % (a.before, a.after, len(old), len(new), len(moved), len(stayed), len(changed),
             len(gone), len(added)))
    return 1 if gone else 0


if __name__ == "__main__":
    sys.exit(main())
