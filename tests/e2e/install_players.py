"""The installed game as players meet it. The build is installed into a scratch prefix, which is
then moved (the tree must not depend on where it was installed), and its launcher is run from an
unrelated folder by two players, each an unprivileged user of their own when the test runs as
root (with a spare uid, a home of their own and, for the first, an XDG_DATA_HOME):

- the options that do not play: --help, --version, a bad option, a stray argument;
- the first run makes the player's folder (data links, allegro.cfg, a fresh table) and reaches the
  menu; a one-player game that earns a place lands in that player's table under the typed name;
  exit passes the game's status 0 on;
- the second player's first run gets a table of its own; with no display the game says why;
- --reset-scores gives one player a fresh table and leaves the other's;
- --window plays in a window for that run alone: the player's allegro.cfg keeps screen = full
  beside the player's own settings, and the next plain run is full screen; --fullscreen --scale 1
  plays on the whole screen and keeps the scale;
- the installed files are not writable by the players, and nothing is written into the prefix;
- an installed data file that is missing: the game names it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from accounts import spare_ids
from drive import Game, expect, game_dir_from_args
from menu_look import Looks, leave_by_exit, wait_menu
from scores_look import FRESH, PROMPT, escape_held, table_bytes, table_shows

OLD = [(-10 * (i + 1), name) for i, name in
       enumerate(["kim", "lou", "max", "ned", "ola", "pia", "quin", "rex", "sue", "tod"])]
NAME = "worm-arcade"


def arg(name):
    return sys.argv[sys.argv.index(name) + 1]


game = game_dir_from_args()
build, version = arg("--build"), arg("--version")
# The sanitizers keep the source file names of their checks in the programs; that build is for the
# tests alone, so only a player's build is held to naming no folder of the build machine.
sanitized = "--sanitized" in sys.argv
looks = Looks(game)
root = os.geteuid() == 0


class Player:
    """A person at the computer: a uid (when run as root), a home, and where the game's folder of
    this player is expected."""

    def __init__(self, scratch, n, uid, xdg):
        self.home = os.path.join(scratch, "home%d" % n)
        os.makedirs(self.home)
        self.uid = uid
        if uid is not None:
            os.chown(self.home, uid, uid)
        self.xdg = os.path.join(self.home, "data") if xdg else None
        self.dir = os.path.join(self.xdg or os.path.join(self.home, ".local", "share"), NAME)

    def command(self, launcher, display=True):
        """The launcher's command line as this player, with only this player's variables."""
        who = [] if self.uid is None else ["setpriv", "--reuid=%d" % self.uid,
                                           "--regid=%d" % self.uid, "--clear-groups", "--"]
        env = ["env", "-u", "XDG_DATA_HOME"] + ([] if display else ["-u", "DISPLAY"])
        env.append("HOME=" + self.home)
        if self.xdg:
            env.append("XDG_DATA_HOME=" + self.xdg)
        return who + env + [launcher]

    def run(self, launcher, *args, display=False):
        return subprocess.run(self.command(launcher, display) + list(args), cwd=elsewhere,
                              capture_output=True, text=True, timeout=30)

    def table(self):
        with open(os.path.join(self.dir, "hiscores"), "rb") as f:
            return f.read()

    def write_table(self, rows):
        path = os.path.join(self.dir, "hiscores")
        with open(path, "wb") as f:
            f.write(table_bytes(rows))
        if self.uid is not None:
            os.chown(path, self.uid, self.uid)

    def config(self):
        with open(os.path.join(self.dir, "allegro.cfg")) as f:
            return f.read()


def snapshot(top):
    """Every path under top with what a write would change."""
    seen = {}
    for base, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(base, name)
            st = os.lstat(path)
            seen[os.path.relpath(path, top)] = (st.st_mode, st.st_uid, st.st_size, st.st_mtime_ns)
    return seen


def worm_settings(cfg):
    """The [worm] section of an allegro.cfg: name -> value, the first of a name counting."""
    found, section = {}, None
    for line in cfg.splitlines():
        words = line.strip()
        if words.startswith("["):
            section = words.lower()
        elif section == "[worm]" and "=" in words and not words.startswith("#"):
            name, value = (w.strip() for w in words.split("=", 1))
            found.setdefault(name.lower(), value)
    return found


def visible_window(g):
    """The size of the game's mapped window (of its class, worm-arcade), or None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", NAME],
                           env=g.env(), capture_output=True, text=True).stdout.split()
    for wid in found:
        geo = subprocess.run(["xdotool", "getwindowgeometry", wid], env=g.env(),
                             capture_output=True, text=True).stdout
        for line in geo.splitlines():
            if "Geometry:" in line:
                return tuple(int(v) for v in line.split()[-1].split("x"))
    return None


def wait_menu_at(g, x, y, what):
    """Waits for the menu with its marker on top drawn with its corner at (x, y), with the
    pointer over the picture (a window hears keys only then) and an Escape now and then for the
    title, which waits for a key."""
    g.xdo("mousemove", str(x + 320), str(y + 240))
    deadline = time.time() + 40
    while time.time() < deadline:
        expect(g.running(), "the game ended before %s: %s" % (what, g.output()))
        if looks.marker_at(g.shot().crop((x, y, x + 640, y + 480)), 0):
            return
        g.hold("Escape", 0.05, 0.6)
    expect(False, "no %s within 40 s" % what, g, "menu.png")


def stop(g):
    g.proc.terminate()
    g.proc.wait(10)


scratch = tempfile.mkdtemp(prefix="worm-install-")
try:
    os.chmod(scratch, 0o755)
    elsewhere = os.path.join(scratch, "elsewhere")
    os.makedirs(elsewhere)
    first = os.path.join(scratch, "first")
    subprocess.run(["cmake", "--install", build, "--prefix", first, "--strip"], check=True,
                   stdout=subprocess.DEVNULL)
    prefix = os.path.join(scratch, "moved")
    os.rename(first, prefix)
    launcher = os.path.join(prefix, "games", NAME)
    data = os.path.join(prefix, "share", "games", "worm")

    # The build and source folders are nowhere in the installed files.
    src = os.path.dirname(os.path.abspath(__file__))
    marks = {os.path.abspath(build).encode(), os.path.dirname(os.path.dirname(src)).encode()}
    for base, _, files in os.walk(prefix):
        for name in files:
            with open(os.path.join(base, name), "rb") as f:
                body = f.read()
            expect(sanitized or not any(m in body for m in marks),
                   "%s names a folder of the build machine" % os.path.join(base, name))
    before = snapshot(prefix)

    uids = spare_ids(2) if root else [None, None]
    ann = Player(scratch, 1, uids[0], xdg=True)
    bob = Player(scratch, 2, uids[1], xdg=False)
    print("players: %s" % ("uids %d and %d" % tuple(uids) if root
                           else "this user with two homes (not root: no other users)"))

    # Options that do not play: nothing is made, the game does not start.
    usage = "Usage: %s" % NAME
    for args, status, out, err in [
            (["--help"], 0, [usage, "--window", "--fullscreen", "--scale N", "--reset-scores",
                             "--version"], []),
            (["--version"], 0, ["%s %s\n" % (NAME, version)], []),
            (["--bogus"], 2, [], ["unknown option '--bogus'", usage]),
            (["--window", "stray"], 2, [], ["unknown option 'stray'", usage])]:
        done = ann.run(launcher, *args)
        expect(done.returncode == status, "%s ends with %d, not %d: %s" % (args, done.returncode, status, done.stderr))
        expect(all(t in done.stdout for t in out) and (out or not done.stdout),
               "%s prints %r" % (args, done.stdout))
        expect(all(t in done.stderr for t in err) and (err or not done.stderr),
               "%s says %r on stderr" % (args, done.stderr))
        expect(not os.path.exists(ann.dir), "%s made the player's folder" % args)

    with Game(game, start=False) as g:
        # The first run: the folder, its links into the installed data, the settings and a
        # fresh table are there by the time the menu shows.
        g.start(ann.command(launcher)[0], ann.command(launcher)[1:], cwd=elsewhere)
        wait_menu(g, looks, 0)
        expect(ann.table() == table_bytes(FRESH), "the first run's table is %r" % ann.table())
        for name in ["graphics", "sound", "font.txt", "help.txt", "contact.txt"]:
            link = os.path.join(ann.dir, name)
            expect(os.path.realpath(link) == os.path.realpath(os.path.join(data, name)),
                   "%s leads to %s" % (name, os.path.realpath(link)))
        cfg = ann.config()
        expect(worm_settings(cfg) == {"screen": "full", "scale": "auto"} and "gfx_card" not in cfg
               and "patches = patches/" in cfg, "the first allegro.cfg:\n%s" % cfg)
        if root:
            owners = {os.lstat(os.path.join(b, n)).st_uid for b, ds, fs in os.walk(ann.dir)
                      for n in ds + fs}
            expect(owners == {ann.uid}, "the player's folder holds files of uids %s" % owners)

        # A game that earns a place: 0 beats the table of negative scores written meanwhile.
        ann.write_table(OLD)
        with escape_held(g):
            g.wait_until(lambda p: looks.shows(p, *PROMPT), 20, "the name prompt")
        g.type("ada")
        g.hold("Return")
        rows = [(0, "ada")] + OLD[:9]
        g.wait_until(lambda p: table_shows(looks, p, rows), 10, "the table with ada on top")
        g.hold("space")
        wait_menu(g, looks, 0)
        g.hold("Up")
        g.wait_until(lambda p: looks.marker_at(p, 7), 10, "the marker on exit")
        leave_by_exit(g, "exit through the launcher ends with status 0")
        expect(ann.table() == table_bytes(rows), "ann's table after the game is %r" % ann.table())

    # The second player, here without a display: the folder and a table of their own, and the
    # game's own word for the missing display.
    done = bob.run(launcher)
    expect(done.returncode == 1 and "worm: no 640 x 480 mode" in done.stderr,
           "without a display: status %d, %r" % (done.returncode, done.stderr))
    expect(bob.table() == table_bytes(FRESH), "bob's first table is %r" % bob.table())
    expect(ann.table() == table_bytes(rows), "bob's first run changed ann's table")

    # A fresh table for one player only.
    bob.write_table(OLD)
    done = ann.run(launcher, "--reset-scores")
    expect(done.returncode == 0 and done.stdout == "%s: a fresh high-score table in %s\n"
           % (NAME, os.path.join(ann.dir, "hiscores")),
           "--reset-scores: status %d, %r %r" % (done.returncode, done.stdout, done.stderr))
    expect(ann.table() == table_bytes(FRESH), "ann's table after --reset-scores: %r" % ann.table())
    expect(bob.table() == table_bytes(OLD), "ann's --reset-scores changed bob's table")

    # A window for one run, the file's screen left as it was beside the player's own settings;
    # then the whole screen again with no option, and with a scale of 1 kept. On a 1024 x 768
    # screen none has room for twice the picture: each shows it as it is, in the middle, the
    # window 640 x 480 around it, the full screen's window the whole screen.
    with open(os.path.join(ann.dir, "allegro.cfg"), "a") as f:
        f.write("# ann's own line\n")
    with Game(game, start=False, screen="1024x768x24") as g:
        for args, worm, window in [
                (["--window"], {"screen": "full", "scale": "auto"}, (640, 480)),
                ([], {"screen": "full", "scale": "auto"}, (1024, 768)),
                (["--fullscreen", "--scale", "1"], {"screen": "full", "scale": "1"}, (1024, 768))]:
            command = ann.command(launcher) + args
            g.start(command[0], command[1:], cwd=elsewhere)
            wait_menu_at(g, 192, 144, "the menu in the middle for %s" % args)
            size = visible_window(g)
            expect(size == window, "%s: the game's mapped window is %s" % (args, size), g,
                   "window.png")
            cfg = ann.config()
            expect(worm_settings(cfg) == worm
                   and [l.split("=")[0].strip() for l in cfg.splitlines()].count("screen") == 1
                   and "gfx_card" not in cfg and "# ann's own line\n" in cfg
                   and "patches = patches/" in cfg, "%s: allegro.cfg reads\n%s" % (args, cfg))
            stop(g)

    # Nothing the players did reached the installed tree, nor could it.
    expect(snapshot(prefix) == before, "the runs changed the installed tree")
    if root:
        for p in (ann, bob):
            done = subprocess.run(p.command("find", display=False)[:-1] + ["find", prefix,
                                  "-writable"], capture_output=True, text=True)
            expect(done.returncode == 0 and not done.stdout,
                   "uid %d may write %r %r" % (p.uid, done.stdout, done.stderr))
    else:
        loose = [k for k, v in before.items() if v[0] & 0o022 and not os.path.islink(
            os.path.join(prefix, k))]
        expect(not loose, "installed files writable by others: %s" % loose)

    # A data file gone from the installation: the game names it before it opens a screen.
    os.remove(os.path.join(data, "sound", "hs.wav"))
    done = bob.run(launcher)
    expect(done.returncode == 1 and "worm: cannot read sound/hs.wav" in done.stderr,
           "with sound/hs.wav gone: status %d, %r" % (done.returncode, done.stderr))
finally:
    shutil.rmtree(scratch, ignore_errors=True)
print("installed: options, two players' own folders and tables, a placed score, a reset of one, "
      "window and full screen, a read-only tree left as installed, a missing file named")
