"""tools/install.sh with stand-ins for dpkg-query, id, sudo and apt-get: as root it calls apt-get,
as a user with sudo it calls sudo apt-get, as a user without sudo it prints one line naming the
packages and the command to run as root and exits 1; with nothing missing it does nothing."""

import os
import subprocess
import sys
import tempfile

script = os.path.join(sys.argv[1], "tools", "install.sh")
failures = []

STUBS = {
    "dpkg-query": 'case "$3" in g++|cmake) echo "install ok installed" ;; *) exit 1 ;; esac',
    "id": 'echo "$UID_SEEN"',
    "sudo": 'echo "sudo $*" >> "$CALLS"',
    "apt-get": 'echo "apt-get $*" >> "$CALLS"',
}

#   kind    uid   sudo   status  calls (first words)               stdout/err lines
CASES = [
    ("play", "0", False, 0, ["apt-get update", "apt-get install"], None),
    ("play", "1000", True, 0, ["sudo apt-get update", "sudo apt-get install"], None),
    ("package", "1000", False, 1, [], "missing Debian packages: make pkg-config liballegro4-dev "
     "libx11-dev libxrandr-dev libxext-dev freepats dpkg-dev; as root, run: apt-get install make "
     "pkg-config liballegro4-dev libx11-dev libxrandr-dev libxext-dev freepats dpkg-dev"),
]

for kind, uid, sudo, status, calls, said in CASES:
    with tempfile.TemporaryDirectory() as bin_dir:
        for name, body in STUBS.items():
            if name == "sudo" and not sudo:
                continue
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n%s\n" % body)
            os.chmod(path, 0o755)
        for tool in ["sh", "grep", "cat"]:
            os.symlink(subprocess.run(["sh", "-c", "command -v " + tool], capture_output=True,
                                      text=True).stdout.strip(), os.path.join(bin_dir, tool))
        log = os.path.join(bin_dir, "calls")
        open(log, "w").close()
        env = {"PATH": bin_dir, "UID_SEEN": uid, "CALLS": log}
        done = subprocess.run(["sh", script, kind], env=env, capture_output=True, text=True)
        with open(log) as f:
            seen = f.read().splitlines()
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

# Everything there: no call, no word.
with tempfile.TemporaryDirectory() as bin_dir:
    with open(os.path.join(bin_dir, "dpkg-query"), "w") as f:
        f.write('#!/bin/sh\necho "install ok installed"\n')
    os.chmod(os.path.join(bin_dir, "dpkg-query"), 0o755)
    for tool in ["sh", "grep"]:
        os.symlink(subprocess.run(["sh", "-c", "command -v " + tool], capture_output=True,
                                  text=True).stdout.strip(), os.path.join(bin_dir, tool))
    done = subprocess.run(["sh", script, "test"], env={"PATH": bin_dir}, capture_output=True,
                          text=True)
    if done.returncode != 0 or done.stdout or done.stderr:
        failures.append("all installed: %d %r %r" % (done.returncode, done.stdout, done.stderr))

if failures:
    sys.exit("\n".join(failures))
print("install.sh: apt-get as root, sudo apt-get as a user, one line and status 1 without sudo")
