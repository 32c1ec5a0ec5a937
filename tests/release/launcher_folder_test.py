"""The launcher and the player's folder when the folder is not as the launcher left it, run as an
unprivileged user (a spare uid through setpriv when the test runs as root) with a scratch HOME, in
a scratch installation whose game and score tool are stand-ins and whose patch linker is the real
one:

- links planted in the folder (by someone who may write there) at patches/default.cfg, at
  allegro.cfg.new, at allegro.cfg (dangling, or to a file of the player's elsewhere), at patches/
  (to another folder), at a data link's name and at patches/Tone_000: the launcher writes through
  none of them, so every file outside the folder stays byte for byte and nothing is made there;
  named pipes at those names, which the launcher must not wait on; each planted name ends up as
  the launcher's own file, folder or link, and the start never hangs (each run is bounded, and
  whatever it left waiting is ended with it);
- an installation this user cannot read (a folder of it, or one of its programs): one line that
  names what cannot be read, status 1, and nothing made in the player's folder;
- a folder the user may not write, one on a full disk, and a first run on a full disk: one line
  naming the folder, status 1, no game, nothing left behind; once the space is back, the next start
  mends what the full disk cut short; a read-only folder that already holds all it needs plays;
- a HOME that is not a full path is refused like an unset one, and nothing is made.
Usage: launcher_folder_test.py BUILT_LAUNCHER PATCHES_SH"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from accounts import spare_ids

launcher, patches_sh = sys.argv[1], sys.argv[2]
failures = []
NAME = "worm-arcade"
FREEPATS = os.path.isfile("/etc/timidity/freepats.cfg") and os.path.isdir("/usr/share/midi/freepats")
root = os.geteuid() == 0


def expect(ok, what):
    if not ok:
        failures.append(what)




uid = spare_ids(1)[0] if root else os.getuid()


def mine(path):
    """Hands a path (and, for a folder, all in it) to the player."""
    if not root:
        return
    os.lchown(path, uid, uid)
    if os.path.isdir(path) and not os.path.islink(path):
        for base, dirs, files in os.walk(path):
            for n in dirs + files:
                os.lchown(os.path.join(base, n), uid, uid)


top = tempfile.mkdtemp(prefix="worm-folder-")
os.chmod(top, 0o755)
private = os.path.join(top, "lib", "games", "worm")
os.makedirs(private)
os.makedirs(os.path.join(top, "games"))
data = os.path.join(top, "share", "games", "worm")
for d in ("graphics", "sound"):
    os.makedirs(os.path.join(data, d))
for f in ("font.txt", "help.txt", "contact.txt"):
    with open(os.path.join(data, f), "w") as out:
        out.write(f + "\n")
shutil.copy(launcher, os.path.join(top, "games", NAME))
shutil.copy(patches_sh, os.path.join(private, "patches.sh"))
os.makedirs(os.path.join(top, "run"))
os.chmod(os.path.join(top, "run"), 0o1777)
played = os.path.join(top, "run", "played")  # the stand-in game says here that it ran
for name, body in [("worm", ': > "$WORM_PLAYED"'), ("reset", "printf 'table\\n' > hiscores")]:
    with open(os.path.join(private, name), "w") as f:
        f.write("#!/bin/sh\n%s\n" % body)
for p in (os.path.join(top, "games", NAME), *(os.path.join(private, n) for n in os.listdir(private))):
    os.chmod(p, 0o755)
homes = 0


def new_home():
    global homes
    homes += 1
    home = os.path.join(top, "home%d" % homes)
    os.makedirs(os.path.join(home, ".local", "share"))
    mine(home)
    return home


def folder(home):
    return os.path.join(home, ".local", "share", NAME)


def run(home, *args, seconds=30):
    """The launcher run as the player, for at most seconds: a run that takes longer is ended
    with everything it started (its session), and reads as status None."""
    if os.path.exists(played):
        os.remove(played)
    who = [] if not root else ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid,
                               "--clear-groups", "--"]
    env = {"HOME": home, "WORM_PLAYED": played, "PATH": os.environ["PATH"]}
    p = subprocess.Popen(who + [os.path.join(top, "games", NAME), *args], env=env, cwd=top,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                         start_new_session=True)
    try:
        out, err = p.communicate(timeout=seconds)
        return subprocess.CompletedProcess(p.args, p.returncode, out, err)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, err = p.communicate()
        return subprocess.CompletedProcess(p.args, None, out,
                                           err + "(still running after %d s)" % seconds)


def outside_files(base):
    """Files outside any player's folder that a planted link leads to: each must stay as it is."""
    os.makedirs(base, exist_ok=True)
    files = {}
    for n in ("secret", "config", "other/keep"):
        path = os.path.join(base, n)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("outside: %s\n" % n)
        files[path] = "outside: %s\n" % n
    mine(base)
    return files


def tree(base):
    """What is under base: relative path -> (kind, bytes or link target)."""
    seen = {}
    for b, dirs, files in os.walk(base):
        for n in dirs + files:
            p = os.path.join(b, n)
            rel = os.path.relpath(p, base)
            if os.path.islink(p):
                seen[rel] = ("link", os.readlink(p))
            elif os.path.isdir(p):
                seen[rel] = ("folder", None)
            else:
                with open(p, "rb") as f:
                    seen[rel] = ("file", f.read())
    return seen


def temps(d):
    """The launcher's temporary files in a folder (a name, ".new-" and six characters)."""
    return [n for n in os.listdir(d) if re.search(r"\.new-\w{6}$", n)]


def own_kinds(d):
    """What is wrong with the launcher's own names in the folder d, or None."""
    wrong = []
    for f in ("graphics", "sound", "font.txt", "help.txt", "contact.txt"):
        p = os.path.join(d, f)
        if not (os.path.islink(p) and os.readlink(p) == os.path.join(data, f)):
            wrong.append("%s is not the link to the data" % f)
    p = os.path.join(d, "patches")
    if os.path.islink(p) or not os.path.isdir(p):
        wrong.append("patches is not a folder")
    elif FREEPATS:
        cfg = os.path.join(p, "default.cfg")
        if os.path.islink(cfg) or not os.path.isfile(cfg):
            wrong.append("patches/default.cfg is not a file")
        for n in ("Tone_000", "Drum_000"):
            q = os.path.join(p, n)
            if not (os.path.islink(q) and os.readlink(q) == "/usr/share/midi/freepats/" + n):
                wrong.append("patches/%s is not the link to freepats" % n)
    cfg = os.path.join(d, "allegro.cfg")
    if os.path.islink(cfg) or not os.path.isfile(cfg) or "[worm]" not in open(cfg).read():
        wrong.append("allegro.cfg is not a file of settings")
    left = temps(d) + (temps(p) if os.path.isdir(p) and not os.path.islink(p) else [])
    if left:
        wrong.append("left behind: %s" % left)
    return "; ".join(wrong) or None


try:
    # -- planted links ---------------------------------------------------------------------
    # name in the folder -> what it is made to point to ("@" the outside folder), or a named
    # pipe ("pipe"); made after a first run, or before it ("first") in an empty folder.
    PLANTS = [
        ("patches/default.cfg", "@/secret", False),
        ("allegro.cfg.new", "@/secret", False),
        ("allegro.cfg", "@/missing.cfg", False),
        ("allegro.cfg", "@/missing.cfg", True),
        ("allegro.cfg", "@/config", False),
        ("patches", "@/other", False),
        ("patches", "@/other", True),
        ("help.txt", "@/secret", False),
        ("graphics", "@/other", False),
        ("patches/Tone_000", "@/other", False),
        ("patches/default.cfg", "pipe", False),
        ("allegro.cfg", "pipe", False),
        ("patches", "pipe", True),
        ("patches/Tone_000", "pipe", False),
        ("help.txt", "pipe", False),
    ]
    for name, to, first in PLANTS:
        for args in ([], ["--window", "--scale", "2"]):
            case = "%s at %s%s (%s)" % ("a named pipe" if to == "pipe" else "a link to " + to,
                                        name, ", first run" if first else "",
                                        " ".join(args) or "no options")
            home = new_home()
            d = folder(home)
            outside = os.path.join(home, "outside")
            files = outside_files(outside)
            if not first:
                done = run(home)
                assert done.returncode == 0, done.stderr
            else:
                os.makedirs(d)
                mine(d)
            at = os.path.join(d, name)
            if os.path.lexists(at):
                shutil.rmtree(at) if os.path.isdir(at) and not os.path.islink(at) else os.remove(at)
            if to == "pipe":
                os.mkfifo(at)
            else:
                os.symlink(to.replace("@", outside), at)
            mine(at)
            before = tree(outside)
            done = run(home, *args, seconds=10 if to == "pipe" else 30)
            expect(done.returncode == 0 and not done.stderr and os.path.exists(played),
                   "%s: status %s, %r" % (case, done.returncode, done.stderr))
            expect(tree(outside) == before,
                   "%s: the outside folder changed:\n%s\nnot\n%s" % (case, tree(outside), before))
            for path, text in files.items():
                expect(open(path).read() == text, "%s: %s changed" % (case, path))
            wrong = own_kinds(d)
            expect(wrong is None, "%s: %s" % (case, wrong))
            if name == "allegro.cfg.new":
                expect(os.path.islink(at), "%s: the stray link was removed" % case)

    # -- a folder that cannot be written -----------------------------------------------------
    def one_line(done, d, case):
        lines = done.stderr.splitlines()
        expect(done.returncode == 1 and len(lines) == 1 and lines[0].startswith(NAME + ": ")
               and d in lines[0] and not done.stdout and not os.path.exists(played),
               "%s: status %s, %r %r" % (case, done.returncode, done.stdout, done.stderr))
        return lines[0] if lines else ""

    # Read-only as the player sees it (root may write anywhere): what needs writing stops the
    # start with one line; a folder that already holds all it needs plays.
    home = new_home()
    d = folder(home)
    done = run(home)
    assert done.returncode == 0, done.stderr
    os.chmod(d, 0o555)
    done = run(home)
    expect(done.returncode == 0 and not done.stderr and os.path.exists(played),
           "a read-only folder that holds all it needs: status %d, %r" % (done.returncode,
                                                                       done.stderr))
    for what, spoil in [("a data link gone", lambda: os.remove(os.path.join(d, "help.txt"))),
                        ("--scale 2 to write", None)]:
        os.chmod(d, 0o755)
        if spoil:
            spoil()
        os.chmod(d, 0o555)
        done = run(home, *([] if spoil else ["--scale", "2"]))
        line = one_line(done, d, "a read-only folder, " + what)
        expect(line.endswith(": Permission denied"), "a read-only folder, %s: %r" % (what, line))
        expect(not temps(d), "a read-only folder, %s: left %s" % (what, temps(d)))
    os.chmod(d, 0o755)

    # A full disk, on a small file system of its own (root alone may make one).
    if root:
        mnt = os.path.join(top, "small")
        os.makedirs(mnt)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,mode=0755", "tmpfs", mnt], check=True)
        try:
            home = os.path.join(mnt, "home")
            os.makedirs(os.path.join(home, ".local", "share"))
            mine(home)
            d = folder(home)

            def fill():
                try:
                    with open(os.path.join(home, "fill"), "wb") as f:
                        while True:
                            f.write(b"\0" * 4096)
                            f.flush()
                except OSError:
                    pass
                # Room for small names, none for their contents.
                for i in range(64):
                    try:
                        with open(os.path.join(home, "fill%d" % i), "wb") as f:
                            f.write(b"\0" * 512)
                    except OSError:
                        break

            def unfill():
                for n in os.listdir(home):
                    if n.startswith("fill"):
                        os.remove(os.path.join(home, n))

            # The first run on a full disk: one line, and nothing half made is taken for done.
            os.makedirs(d)
            mine(d)
            fill()
            done = run(home)
            line = one_line(done, d, "a first run on a full disk")
            expect(line.endswith(": No space left on device"), "a full disk: %r" % line)
            cfg = os.path.join(d, "allegro.cfg")
            expect(not os.path.exists(cfg) or os.path.getsize(cfg) > 0,
                   "a full disk left an empty allegro.cfg")
            expect(not temps(d), "a full disk left %s" % temps(d))
            # --scale 2 on a full disk, after a start that wrote everything.
            unfill()
            done = run(home)
            expect(done.returncode == 0 and not done.stderr, "after the space came back: %r"
                   % done.stderr)
            settled = open(cfg).read()
            fill()
            done = run(home, "--scale", "2")
            one_line(done, d, "--scale 2 on a full disk")
            expect(open(cfg).read() == settled, "--scale 2 on a full disk changed allegro.cfg")
            expect(not temps(d), "--scale 2 on a full disk left %s" % temps(d))
            unfill()
            # An empty allegro.cfg, as 1.0.0 left on a full disk, is written afresh.
            with open(cfg, "w"):
                pass
            mine(cfg)
            done = run(home)
            expect(done.returncode == 0 and "[worm]" in open(cfg).read()
                   and "patches = patches/" in open(cfg).read(),
                   "an empty allegro.cfg is not mended: %r, %r" % (done.stderr, open(cfg).read()))
            wrong = own_kinds(d)
            expect(wrong is None, "after the full disk: %s" % wrong)
        finally:
            subprocess.run(["umount", mnt], check=True)
    else:
        print("not root: the full disk is left out (it needs a small file system of its own)")

    # -- an installation this user cannot read -----------------------------------------------
    # As a package built under a umask of 077 installs it: folders that only root may enter. What
    # cannot be read is named, not the player's folder, and nothing is made there.
    shut = 0o700 if root else 0o000
    for path, mode, line in [
            (private, shut, "cannot read the installed game in %s: Permission denied"),
            (data, shut, "cannot read the installed game in %s: Permission denied"),
            (os.path.join(data, "sound"), shut,
             "cannot read the installed game in %s: Permission denied"),
            (os.path.join(private, "worm"), 0o644,
             "cannot run the installed program %s: Permission denied")]:
        was = os.stat(path).st_mode
        os.chmod(path, mode)
        try:
            home = new_home()
            done = run(home)
        finally:
            os.chmod(path, was)
        case = "%s at mode %o" % (os.path.relpath(path, top), mode)
        expect(done.returncode == 1 and done.stderr == "%s: %s\n" % (NAME, line % path)
               and not done.stdout and not os.path.exists(played),
               "%s: status %s, %r %r" % (case, done.returncode, done.stdout, done.stderr))
        expect(not os.path.lexists(folder(home)), "%s: the player's folder was made" % case)

    # -- HOME ------------------------------------------------------------------------------
    for value in ("", "relative/home", "./home", "~"):
        done = subprocess.run(["env", "-u", "XDG_DATA_HOME", "HOME=" + value,
                               os.path.join(top, "games", NAME)], cwd=top, capture_output=True,
                              text=True, timeout=30)
        lines = done.stderr.splitlines()
        expect(done.returncode == 1 and len(lines) == 1 and "HOME" in lines[0]
               and not os.path.exists(os.path.join(top, value or "x", ".local")),
               "HOME=%r: status %d, %r" % (value, done.returncode, done.stderr))
finally:
    subprocess.run(["chmod", "-R", "u+w", top])
    shutil.rmtree(top, ignore_errors=True)

if failures:
    sys.exit("\n".join(failures))
print("launcher: no write through a planted link, no wait on a planted pipe, one line for a "
      "folder it cannot write or an installation it cannot read, mended after a full disk, a "
      "relative HOME refused")
