"""tools/install.sh with stand-ins for dpkg-query, apt-cache, id, sudo and apt-get: as root it calls
apt-get, as a user with sudo it calls sudo apt-get, as a user without sudo it prints one line
naming the packages and the command to run as root and exits 1; with nothing missing it does
nothing. The fuzzing runtime the tests install is the one of the release's clang: the
libclang-rt-N-dev of the clang-N that the installed clang depends on, else the one apt names,
asked again once apt has its lists; with none named, a note, and the rest installed."""

import os
import subprocess
import sys
import tempfile

script = os.path.join(sys.argv[1], "tools", "install.sh")
failures = []

STUBS = {
    # The packages in $INSTALLED are there; clang's Depends, when it is, are $CLANG_DEPENDS.
    "dpkg-query": 'case " $INSTALLED " in *" $3 "*) ;; *) exit 1 ;; esac\n'
                  'case "$2" in *Depends*) echo "$CLANG_DEPENDS" ;; *) echo "install ok installed" ;; '
                  'esac',
    # apt-cache depends clang as apt knows it: $APT_BEFORE, and $APT_AFTER after an update.
    "apt-cache": '[ "$1 $2" = "depends clang" ] || exit 1\n'
                 'if grep -q "apt-get update" "$CALLS"; then said=$APT_AFTER; else said=$APT_BEFORE; fi\n'
                 '[ -z "$said" ] || printf "clang\\n  Depends: %s\\n  Breaks: <clang-3.2>\\n" "$said"',
    "id": 'echo "$UID_SEEN"',
    "sudo": 'echo "sudo $*" >> "$CALLS"',
    "apt-get": 'echo "apt-get $*" >> "$CALLS"',
}


def run(kind, uid, sudo, **env):
    """install.sh KIND with the stand-ins: the run, and the calls it made."""
    with tempfile.TemporaryDirectory() as bin_dir:
        for name, body in STUBS.items():
            if name == "sudo" and not sudo:
                continue
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n%s\n" % body)
            os.chmod(path, 0o755)
        for tool in ["sh", "grep", "cat", "sed"]:
            os.symlink(subprocess.run(["sh", "-c", "command -v " + tool], capture_output=True,
                                      text=True).stdout.strip(), os.path.join(bin_dir, tool))
        log = os.path.join(bin_dir, "calls")
        open(log, "w").close()
        env = dict({"INSTALLED": "g++ cmake", "CLANG_DEPENDS": "", "APT_BEFORE": "",
                    "APT_AFTER": ""}, **env, PATH=bin_dir, UID_SEEN=uid, CALLS=log)
        done = subprocess.run(["sh", script, kind], env=env, capture_output=True, text=True)
        with open(log) as f:
            return done, f.read().splitlines()

#   kind    uid   sudo   status  calls (first words)               stdout/err lines
CASES = [
    ("play", "0", False, 0, ["apt-get update", "apt-get install"], None),
    ("play", "1000", True, 0, ["sudo apt-get update", "sudo apt-get install"], None),
    ("package", "1000", False, 1, [], "missing Debian packages: make pkg-config liballegro4-dev "
     "libx11-dev libxrandr-dev libxext-dev libenet-dev freepats dpkg-dev; as root, run: apt-get "
     "install make pkg-config liballegro4-dev libx11-dev libxrandr-dev libxext-dev libenet-dev "
     "freepats dpkg-dev"),
]

for kind, uid, sudo, status, calls, said in CASES:
    done, seen = run(kind, uid, sudo)
    case = "%s as uid %s %s sudo" % (kind, uid, "with" if sudo else "without")
    if done.returncode != status:
        failures.append("%s: status %d (%s)" % (case, done.returncode, done.stderr))
    if [" ".join(c.split()[:len(w.split())]) for c, w in zip(seen, calls)] != calls \
            or len(seen) != len(calls):
        failures.append("%s: calls %s" % (case, seen))
    if said is not None and (done.stdout + done.stderr).splitlines() != [said]:
        failures.append("%s: says %r %r" % (case, done.stdout, done.stderr))
    if calls and "g++" in " ".join(seen):
        failures.append("%s: installs g++, which is there: %s" % (case, seen))

# The fuzzing runtime for the clang of the release, in the install call of the tests' packages.
#   what, installed, clang's Depends, apt's clang before and after an update, the runtime asked
#   for (None: none), a note on stderr
RUNTIMES = [
    ("Debian 12 with its clang", "g++ cmake clang", "clang-14 (>= 14~)", "clang-14", "clang-14",
     "libclang-rt-14-dev", False),
    ("a later release, no clang yet", "g++ cmake", "", "clang-19", "clang-19",
     "libclang-rt-19-dev", False),
    ("the installed clang over a newer one in apt", "g++ cmake clang", "clang-16 (>= 16), libc6",
     "clang-19", "clang-19", "libclang-rt-16-dev", False),
    ("apt without its lists until the update", "g++ cmake", "", "", "clang-15",
     "libclang-rt-15-dev", False),
    ("the runtime there already", "g++ cmake clang libclang-rt-14-dev", "clang-14 (>= 14~)",
     "clang-14", "clang-14", None, False),
    ("no clang named anywhere", "g++ cmake", "", "", "", None, True),
]
for what, there, depends, before, after, want, note in RUNTIMES:
    done, seen = run("test", "0", False, INSTALLED=there, CLANG_DEPENDS=depends,
                     APT_BEFORE=before, APT_AFTER=after)
    asked = [w for c in seen if c.startswith("apt-get install") for w in c.split()
             if w.startswith("libclang-rt-")]
    if done.returncode != 0 or asked != ([want] if want else []):
        failures.append("%s: status %d, asked for %s, not %s (%s)"
                        % (what, done.returncode, asked, want, done.stderr))
    asked_clang = any(c.startswith("apt-get install") and "clang" in c.split() for c in seen)
    if asked_clang == ("clang" in there.split()):
        failures.append("%s: clang %s asked for: %s" % (what, "not" if not asked_clang else "",
                                                         seen))
    noted = "fuzzing runtime" in done.stderr
    if noted != note:
        failures.append("%s: %s note: %r" % (what, "no" if note else "a", done.stderr))

# Everything there: no call, no word.
with tempfile.TemporaryDirectory() as bin_dir:
    with open(os.path.join(bin_dir, "dpkg-query"), "w") as f:
        f.write('#!/bin/sh\necho "install ok installed"\n')
    os.chmod(os.path.join(bin_dir, "dpkg-query"), 0o755)
    for tool in ["sh", "grep", "sed"]:
        os.symlink(subprocess.run(["sh", "-c", "command -v " + tool], capture_output=True,
                                  text=True).stdout.strip(), os.path.join(bin_dir, tool))
    done = subprocess.run(["sh", script, "test"], env={"PATH": bin_dir}, capture_output=True,
                          text=True)
    if done.returncode != 0 or done.stdout or done.stderr:
        failures.append("all installed: %d %r %r" % (done.returncode, done.stdout, done.stderr))

if failures:
    sys.exit("\n".join(failures))
print("install.sh: apt-get as root, sudo apt-get as a user, one line and status 1 without sudo, "
      "the fuzzing runtime of the release's clang")
