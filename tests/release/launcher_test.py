"""The launcher and the player's allegro.cfg, in a scratch installation whose game, score tool and
patch linker are stand-ins (no display needed): --scale (1 to 8, auto, fit) written under [worm];
--window and --fullscreen told to the game for that run (WORM_SCREEN) and never written, the
file's screen as it was; 1.0.0's gfx_card line turned into [worm]'s screen, once; the player's
own lines kept; a bad --scale or an unknown option refused with one line and status 2, nothing
written, the value shown short and with no byte that a terminal would take for a command; a
failed write leaving the old file whole and no temporary file behind; the game started by its
own path, with no ".." or link in it.
Usage: launcher_test.py BUILT_LAUNCHER"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile

launcher = sys.argv[1]
failures = []
NAME = "worm-arcade"


def expect(ok, what):
    if not ok:
        failures.append(what)


def read_settings(text):
    """What Allegro reads from text: (section, name) -> value, the first of equal names counting;
    a name ends at a space, "=" or "#", and names and sections are in any case."""
    found, section = {}, ""
    for line in text.splitlines():
        line = line.lstrip()
        n = 0
        while n < len(line) and not line[n].isspace() and line[n] not in "=#":
            n += 1
        key = line[:n].lower()
        if not key:
            continue
        if key.startswith("[") and key.endswith("]"):
            section = key
            continue
        found.setdefault((section, key), line[n:].lstrip(" \t=").rstrip())
    return found


def worm_of(text):
    s = read_settings(text)
    return s.get(("[worm]", "screen")), s.get(("[worm]", "scale"))


def subsequence(part, whole):
    rest = iter(whole)
    return all(line in rest for line in part)


def gone_lines(text):
    """The lines of a player's file that the launcher may change or drop: [worm]'s screen and
    scale, [graphics]' gfx_card for a window or the whole screen (with the [graphics] line itself
    when its section held nothing else), and 1.0.0's own top lines."""
    out, section, header, alone = [], "", None, True
    for i, line in enumerate(text.splitlines() + ["[end]"]):
        key = line.split("=")[0].split("#")[0].strip().lower()
        value = line.split("=", 1)[-1].strip().upper()
        if key.startswith("["):
            if section == "[graphics]" and alone:
                out.append(header)
            section, header, alone = key, line, True
        elif (section == "[worm]" and key in ("screen", "scale")) or (i < 2 and text.startswith(
                OLD_TOP)) or (section == "[graphics]" and key == "gfx_card"
                              and value in ("XWIN", "XWFS")):
            out.append(line)
        elif line.strip():
            alone = False
    return out


class Scratch:
    """An installation of the launcher with stand-ins, and a home for the player."""

    def __init__(self, top):
        self.top = top
        private = os.path.join(top, "lib", "games", "worm")
        os.makedirs(private)
        os.makedirs(os.path.join(top, "games"))
        os.makedirs(os.path.join(top, "share", "games", "worm"))
        shutil.copy(launcher, os.path.join(top, "games", NAME))
        os.chmod(os.path.join(top, "games", NAME), 0o755)
        for name, body in [("worm", 'printf "%s\\n%s\\n" "$ALLEGRO" "$0" > "$WORM_PLAYED"\n'
                                     'printf %s "${WORM_SCREEN-unset}" > "$WORM_PLAYED.screen"\n'
                                     'printf "%s\\n" "$@" > "$WORM_PLAYED.args"'),
                           ("reset", ": > hiscores"), ("patches.sh", "mkdir -p \"$1/patches\"")]:
            path = os.path.join(private, name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n%s\n" % body)
            os.chmod(path, 0o755)
        self.played = os.path.join(top, "played")
        # The game as it is started: by the path of the installed file itself.
        self.game = os.path.realpath(os.path.join(private, "worm"))
        self.homes = 0

    def home(self):
        self.homes += 1
        home = os.path.join(self.top, "home%d" % self.homes)
        os.makedirs(home)
        return home

    def run(self, home, *args, path=None, umask=0o022, launcher=None):
        if os.path.exists(self.played):
            os.remove(self.played)
        env = {"HOME": home, "WORM_PLAYED": self.played,
               "PATH": (path + ":" if path else "") + os.environ["PATH"]}
        return subprocess.run([launcher or os.path.join(self.top, "games", NAME), *args], env=env,
                              capture_output=True, text=True, timeout=30, cwd=self.top,
                              preexec_fn=lambda: os.umask(umask))

    def fresh(self, *args):
        """The allegro.cfg that a first run with args writes."""
        home = self.home()
        done = self.run(home, *args)
        assert done.returncode == 0, done.stderr
        return read(folder(home))


def folder(home):
    return os.path.join(home, ".local", "share", NAME)


def read(d):
    with open(os.path.join(d, "allegro.cfg")) as f:
        return f.read()


def leftovers(d):
    return [n for n in os.listdir(d) if n.startswith("allegro.cfg.")] if os.path.isdir(d) else []


# What 1.0.0's launcher wrote on a first run, and the start of it that named gfx_card.
OLD_TOP = ("# Allegro's settings for worm, yours alone. worm-arcade sets gfx_card for --window "
           "(XWIN) and\n# --fullscreen (XWFS); everything else here is left as you write it.\n")
OLD = OLD_TOP + """[graphics]
gfx_card = %s

[sound]
# The music's instruments: Debian's freepats, linked into patches/ by worm-arcade.
patches = patches/
"""
# A player's own file, with a [worm] section that holds the scale only.
MINE = """# my settings
[graphics]
color_depth = 32

[worm]
# big
scale = 3

[sound]
digi_card = ALSA
alsa_device = hw:1
patches = patches/

[joystick]
joystick_device_0 = /dev/input/by-id/usb-my-pad-joystick
"""
# One with no [worm] and no line feed at the end.
BARE = "[sound]\ndigi_card = ALSA\npatches = patches/"
SAME = "unchanged"


class Fresh:
    """After the run, the file a first run with these options writes; with window, that file
    with its screen a window (which only 1.0.0's gfx_card line still writes)."""

    def __init__(self, *args, window=False):
        self.args = args
        self.window = window


#   what, the file before (None: the first run), options, [worm]'s screen and scale after,
#   the whole file after (None: not checked beyond the lines kept)
CASES = [
    ("first run", None, [], ("full", "auto"), None),
    ("first run in a window at 2", None, ["--window", "--scale", "2"], ("full", "2"), None),
    ("first run at 8", None, ["--scale=8", "--fullscreen"], ("full", "8"), None),
    ("first run fit", None, ["--scale", "fit"], ("full", "fit"), None),
    ("fit in place of the player's scale", MINE, ["--scale=fit"], (None, "fit"),
     MINE.replace("scale = 3", "scale = fit")),
    ("the last screen option counts", None, ["--window", "--fullscreen"], ("full", "auto"), None),
    ("a window for this run, nothing written", MINE, ["--window"], (None, "3"), SAME),
    ("a window for this run over the kept screen", MINE.replace("# big\n", "screen = full\n"),
     ["--window"], ("full", "3"), SAME),
    ("full screen for this run over a kept window", MINE.replace("# big\n", "screen = window\n"),
     ["--fullscreen"], ("window", "3"), SAME),
    ("the scale changed where it is", MINE, ["--scale", "auto", "--fullscreen"], (None, "auto"),
     MINE.replace("scale = 3", "scale = auto")),
    ("nothing asked, nothing written", MINE, [], (None, "3"), SAME),
    ("the same again, nothing written", MINE, ["--scale=3"], (None, "3"), SAME),
    ("names in any case", "[Worm]\n  SCREEN=window # mine\nScale = 2\n", ["--scale=3", "--fullscreen"],
     ("window # mine", "3"), "[Worm]\n  SCREEN=window # mine\nscale = 3\n"),
    ("[worm] added at the end", BARE, ["--window", "--scale", "1"], ("full", "1"), None),
    ("1.0.0's file for the whole screen", OLD % "XWFS", [], ("full", "auto"), Fresh()),
    ("1.0.0's file for a window", OLD % "XWIN", [], ("window", "auto"), Fresh(window=True)),
    ("1.0.0's window kept, full screen for this run at 2", OLD % "XWIN",
     ["--fullscreen", "--scale", "2"], ("window", "2"), Fresh("--scale", "2", window=True)),
    ("a window in lower case, beside the player's lines",
     "[graphics]\ncolor_depth = 32\ngfx_card = xwin\n[sound]\ndigi_card = ALSA\n", [],
     ("window", "auto"), None),
    ("an old window line over [worm]'s screen", MINE.replace("color_depth = 32", "gfx_card = XWIN")
     .replace("# big\n", "# big\nscreen = full\n"), [], ("window", "3"),
     MINE.replace("color_depth = 32\n", "").replace("# big\n", "# big\nscreen = window\n")),
    ("another card left alone", "[graphics]\ngfx_card = XDGA2\n", [], (None, None), SAME),
    ("gfx_card outside [graphics] left alone", "[sound]\ngfx_card = XWIN\n", [], (None, None),
     SAME),
    ("the first gfx_card counts", "[graphics]\ngfx_card = XDGA2\ngfx_card = XWIN\n", [],
     (None, None), SAME),
]

top = tempfile.mkdtemp(prefix="worm-launcher-")
try:
    scratch = Scratch(top)
    for what, before, args, worm, after in CASES:
        home = scratch.home()
        d = folder(home)
        if before is not None:
            os.makedirs(d)
            with open(os.path.join(d, "allegro.cfg"), "w") as f:
                f.write(before)
            os.chmod(os.path.join(d, "allegro.cfg"), 0o640)
            was = os.stat(os.path.join(d, "allegro.cfg"))
        done = scratch.run(home, *args)
        case = "%s (%s)" % (what, " ".join(args) or "no options")
        if done.returncode != 0 or done.stderr:
            failures.append("%s: status %d, %r" % (case, done.returncode, done.stderr))
            continue
        expect(os.path.exists(scratch.played) and open(scratch.played).read() == d + "\n"
               + scratch.game + "\n", "%s: the game did not start as %s with ALLEGRO set to the "
               "player's folder: %r" % (case, scratch.game, open(scratch.played).read()
                                        if os.path.exists(scratch.played) else None))
        text = read(d)
        expect(worm_of(text) == worm, "%s: [worm] reads %s, not %s:\n%s"
               % (case, worm_of(text), worm, text))
        expect(read_settings(text).get(("[sound]", "patches")) == "patches/"
               or "patches" not in (before or "patches"),
               "%s: the music's instruments are gone:\n%s" % (case, text))
        told = {"--window": "window", "--fullscreen": "full"}
        told = ([told[a] for a in args if a in told] or ["unset"])[-1]
        with open(scratch.played + ".screen") as f:
            heard = f.read()
        expect(heard == told, "%s: the game was told WORM_SCREEN=%s, not %s" % (case, heard, told))
        if isinstance(after, Fresh):
            fresh = after
            after = scratch.fresh(*fresh.args)
            if fresh.window:
                after = after.replace("\nscreen = full\n", "\nscreen = window\n")
        now = os.stat(os.path.join(d, "allegro.cfg"))
        if after == SAME:
            expect(text == before and (now.st_ino, now.st_mtime_ns) == (was.st_ino, was.st_mtime_ns),
                   "%s: the file was written again" % case)
        elif after is not None:
            expect(text == after, "%s: allegro.cfg reads\n%s\nnot\n%s" % (case, text, after))
        if before is not None:
            kept = [l for l in before.splitlines() if l not in gone_lines(before)]
            expect(subsequence(kept, text.splitlines()),
                   "%s: lost some of the player's lines:\n%s" % (case, text))
            expect(stat.S_IMODE(now.st_mode) == 0o640, "%s: mode %o" % (case, now.st_mode))
        else:
            expect(stat.S_IMODE(now.st_mode) == 0o644, "%s: a new file of mode %o under umask "
                   "022" % (case, now.st_mode))
        expect(not leftovers(d), "%s: left %s" % (case, leftovers(d)))
        expect(read_settings(text).get(("[graphics]", "gfx_card"), "").upper() not in ("XWIN", "XWFS"),
               "%s: the old gfx_card line is still there:\n%s" % (case, text))
        # The next plain run finds nothing to change: an old line is turned over once.
        scratch.run(home)
        expect(read(d) == text and os.stat(os.path.join(d, "allegro.cfg")).st_ino == now.st_ino,
               "%s: the next run changed the file again:\n%s" % (case, read(d)))

    # A bad --scale: one line, status 2, and the file as it was, byte for byte; on a first run
    # not even the folder. The good option beside it is not written either.
    for value in ["0", "9", "10", "-1", "2.5", "x", "", "auto2", " 2", "2 ", "FIT", "fit2", "fi"]:
        for args in (["--scale", value], ["--window", "--scale=" + value]):
            for before in (MINE, None):
                home = scratch.home()
                d = folder(home)
                if before is not None:
                    os.makedirs(d)
                    with open(os.path.join(d, "allegro.cfg"), "w") as f:
                        f.write(before)
                done = scratch.run(home, *args)
                case = "%r on %s" % (args, "a first run" if before is None else "a player's file")
                expect(done.returncode == 2 and not done.stdout and len(done.stderr.splitlines()) == 1
                       and "--scale" in done.stderr and repr(value)[1:-1] in done.stderr,
                       "%s: status %d, %r %r" % (case, done.returncode, done.stdout, done.stderr))
                expect(not os.path.exists(scratch.played), "%s: the game started" % case)
                if before is None:
                    expect(not os.path.exists(d), "%s: the folder was made" % case)
                else:
                    expect(read(d) == before and sorted(os.listdir(d)) == ["allegro.cfg"],
                           "%s: the folder holds %s, allegro.cfg %r" % (case, os.listdir(d), read(d)))
    # What the player typed, shown in the one line of a refusal: short, and with nothing a
    # terminal would take for a command of its own (an escape sequence, a line end, a byte of
    # UTF-8, a backslash that echo would read as one).
    SCALE = "%s: --scale takes a whole number from 1 to 8, auto or fit, not '%s'" % (NAME, "%s")
    UNKNOWN = "%s: unknown option '%s'" % (NAME, "%s")
    for args, line in [
            (["--scale", "2x"], SCALE % "2x"),
            (["--scale", "\x1b[2J\x1b[31m"], SCALE % "\\x1b[2J\\x1b[31m"),
            (["--scale=\x1b]0;owned\x07"], SCALE % "\\x1b]0;owned\\x07"),
            (["--scale", "1\n2\r3\t"], SCALE % "1\\x0a2\\x0d3\\x09"),
            (["--scale", "a\\cb\\n"], SCALE % "a\\\\cb\\\\n"),
            (["--scale", "\u00e9"], SCALE % "\\xc3\\xa9"),
            (["--scale", "9" * 100000], SCALE % ("9" * 40 + "... (100000 bytes)")),
            (["--scale", "x" * 38 + "\x1b"], SCALE % ("x" * 38 + "... (39 bytes)")),
            (["--colour\x1b[0m"], UNKNOWN % "--colour\\x1b[0m"),
            (["--" + "y" * 5000], UNKNOWN % ("--" + "y" * 38 + "... (5002 bytes)")),
    ]:
        home = scratch.home()
        done = scratch.run(home, *args)
        shown = done.stderr.splitlines()[:1]
        expect(done.returncode == 2 and shown == [line] and not done.stdout
               and not os.path.exists(folder(home)) and not os.path.exists(scratch.played),
               "%r: status %d, %r, not %r" % ([a[:60] for a in args], done.returncode,
                                              done.stderr[:300], line))
        if args[0].startswith("--scale"):
            expect(len(done.stderr.splitlines()) == 1, "%r: more than one line: %r"
                   % ([a[:60] for a in args], done.stderr[:300]))

    home = scratch.home()
    done = scratch.run(home, "--window", "--scale")
    expect(done.returncode == 2 and len(done.stderr.splitlines()) == 1 and "--scale" in done.stderr
           and not os.path.exists(folder(home)),
           "--scale with no value: status %d, %r" % (done.returncode, done.stderr))

    # A folder to keep games in and a kept game go on to the game made whole from where the
    # launcher was started (the game runs in the player's folder), spaces and all.
    here = os.path.realpath(scratch.top)
    for args, passed in [
            (["--record", "kept"], ["--record", os.path.join(here, "kept")]),
            (["--record", "/srv/games kept/"], ["--record", "/srv/games kept/"]),
            (["--replay", "a game.wormgame"], ["--replay", os.path.join(here, "a game.wormgame")]),
            (["--window", "--replay", "/x/g.wormgame"], ["--replay", "/x/g.wormgame"]),
            # The network's options go on as they were given, a host's port or address only
            # when given.
            (["--host"], ["--host"]),
            (["--host", "9000", "--window"], ["--host", "9000"]),
            (["--host", "192.168.1.5:9000", "--record", "k"],
             ["--record", os.path.join(here, "k"), "--host", "192.168.1.5:9000"]),
            (["--host", "--window"], ["--host"]),
            (["--join", "example.org:9000", "--record", "k"],
             ["--record", os.path.join(here, "k"), "--join", "example.org:9000"]),
    ]:
        done = scratch.run(scratch.home(), *args)
        got = None
        if os.path.exists(scratch.played + ".args"):
            with open(scratch.played + ".args") as f:
                got = f.read().splitlines()
            os.remove(scratch.played + ".args")
        expect(done.returncode == 0 and got == passed, "%r: status %d, the game got %r, not %r (%r)"
               % (args, done.returncode, got, passed, done.stderr))
    for args in (["--record"], ["--window", "--replay", ""], ["--join"], ["--host", "--join", "h"]):
        home = scratch.home()
        done = scratch.run(home, *args)
        expect(done.returncode == 2 and len(done.stderr.splitlines()) == 1 and args[-1 if args[-1] else -2]
               in done.stderr and not os.path.exists(folder(home)),
               "%r: status %d, %r" % (args, done.returncode, done.stderr))

    # The help, asked for either way, names the options and stops before anything is made.
    for ask in ("--help", "-h"):
        home = scratch.home()
        done = scratch.run(home, ask)
        words = " ".join(done.stdout.split())
        expect(done.returncode == 0 and not done.stderr and all(w in words for w in [
               "--scale N", "--scale auto", "--scale fit", "--window", "--fullscreen", "-h, --help",
               "video mode is never changed", "this time only",
               "--window and --fullscreen leave the kept choice as it is"])
               and not os.path.exists(folder(home)),
               "%s: status %d, %r %r" % (ask, done.returncode, done.stdout, done.stderr))

    # Started through a link to the launcher, and through a linked folder above it: the game
    # is still started by its own path.
    os.symlink(os.path.join(top, "games", NAME), os.path.join(top, "alias"))
    os.symlink(top, os.path.join(top, "linked"))
    for via in (os.path.join(top, "alias"), os.path.join(top, "linked", "games", NAME)):
        home = scratch.home()
        done = scratch.run(home, launcher=via)
        ran = open(scratch.played).read() if os.path.exists(scratch.played) else None
        expect(done.returncode == 0 and ran == folder(home) + "\n" + scratch.game + "\n",
               "through %s: status %d, %r, the game started as %r" % (via, done.returncode,
                                                                       done.stderr, ran))

    # A rename that fails: status 1, the old file whole, the temporary file gone, no game; the
    # same on a first run, which leaves no allegro.cfg at all.
    broken = os.path.join(top, "broken")
    os.makedirs(broken)
    with open(os.path.join(broken, "mv"), "w") as f:
        f.write("#!/bin/sh\nexit 1\n")
    os.chmod(os.path.join(broken, "mv"), 0o755)
    for before in (OLD % "XWIN", None):
        home = scratch.home()
        d = folder(home)
        if before is not None:
            os.makedirs(d)
            with open(os.path.join(d, "allegro.cfg"), "w") as f:
                f.write(before)
        done = scratch.run(home, "--scale", "2", path=broken)
        case = "a failed rename on %s" % ("a first run" if before is None else "1.0.0's file")
        expect(done.returncode == 1 and "cannot write" in done.stderr,
               "%s: status %d, %r" % (case, done.returncode, done.stderr))
        expect(not os.path.exists(scratch.played), "%s: the game started" % case)
        expect(not leftovers(d), "%s: left %s" % (case, leftovers(d)))
        expect(os.path.exists(os.path.join(d, "allegro.cfg")) == (before is not None)
               and (before is None or read(d) == before), "%s: allegro.cfg changed" % case)

finally:
    shutil.rmtree(top, ignore_errors=True)

if failures:
    sys.exit("\n".join(failures))
print("launcher: --scale under [worm], --window and --fullscreen told to the game for one run and "
      "never written, 1.0.0's gfx_card line turned over once, the player's lines kept, bad scales "
      "and options refused and shown safely, failed writes leave the old file, the game started "
      "by its own path")
