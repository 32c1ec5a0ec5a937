"""The menu's settings kept from one run to the next in allegro.cfg's [worm] section.

Speed, music and volume changed in the menu, the game left by exit and started again: the new
menu shows them, and the file holds them under [worm] with every other line as it was. A run that
changes nothing writes nothing; a run ended by SIGTERM in the menu writes what changed. Then a
link at allegro.cfg, to a file that holds a damaged volume: the game names the value once and plays
at the default, and its save puts a plain file in the link's place, with the lines that the link
led to, and leaves the file it led to as it was. Last, the file the settings go to is the one the
game library reads: with none beside worm, the one in the folder named by ALLEGRO before
~/allegro.cfg, then that one, and with none at all a new one beside worm. A save that fails (a
folder in the file's place) is named in one line, and the game plays on."""

import os
import signal

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, leave_by_exit, wait_menu, wait_shows

game = game_dir_from_args()
looks = Looks(game)

MINE = "# my own settings, kept\n"
OTHER = "\n[mine]\n# a section of my own\nkeep = this\n"


def read(path):
    with open(path) as f:
        return f.read()


def under_worm(text, lines):
    """text with lines right under its first [worm] line, where the game puts missing ones."""
    head, rest = text.split("[worm]\n", 1)
    return head + "[worm]\n" + "".join(l + "\n" for l in lines) + rest


def step_to(g, at, entry):
    """Moves the marker down from entry `at` to `entry`, each step seen on the screen."""
    while at != entry:
        at += 1
        g.hold("Down")
        g.wait_until(lambda p: looks.marker_entry(p) == at, 15, "the marker on entry %d" % at)


def said(g):
    return [l for l in g.output().splitlines() if l.startswith("worm:")]


def own_lines(folder):
    with open(os.path.join(folder, "allegro.cfg"), "a") as f:
        f.write(OTHER)
    text = read(os.path.join(folder, "allegro.cfg"))
    with open(os.path.join(folder, "allegro.cfg"), "w") as f:
        f.write(MINE + text)


with Game(game, setup=own_lines) as g:
    cfg = os.path.join(g.dir, "allegro.cfg")
    before = read(cfg)
    shot = wait_menu(g, looks, 0)
    expect(looks.menu_shows(shot, 0, 3, 1, 10), "a file without the settings gives speed 3, "
           "music 1 and volume 10", g, "first.png")
    step_to(g, 0, 4)
    g.hold("Right")
    wait_shows(g, looks, 4, 4, 1, 10, "speed 4")
    step_to(g, 4, 5)
    g.hold("Left")
    wait_shows(g, looks, 5, 4, 0, 10, "music 0")
    step_to(g, 5, 6)
    g.hold("Left")
    g.hold("Left")
    wait_shows(g, looks, 6, 4, 0, 8, "volume 8")
    step_to(g, 6, 7)
    leave_by_exit(g, "exit ends worm with status 0")
    expect(not said(g), "the run said %s" % said(g))
    want = under_worm(before, ["speed = 4", "music = off", "volume = 200"])
    now = read(cfg)
    expect(now == want, "allegro.cfg after the run reads\n%s\nnot\n%s" % (now, want))

    # The next run starts with them, and writes nothing when nothing changes.
    os.utime(cfg, (1e9, 1e9))
    inode = os.stat(cfg).st_ino
    g.start()
    shot = wait_menu(g, looks, 0)
    expect(looks.menu_shows(shot, 0, 4, 0, 8), "the next run shows speed 4, music 0 and volume "
           "8", g, "again.png")
    g.hold("Up")
    g.wait_until(lambda p: looks.marker_entry(p) == 7, 15, "the marker on exit")
    leave_by_exit(g, "exit ends the second run with status 0")
    expect(read(cfg) == want and os.stat(cfg).st_mtime == 1e9 and os.stat(cfg).st_ino == inode,
           "a run that changed nothing wrote allegro.cfg")

    # A run ended by a signal in the menu keeps what changed before it.
    g.start()
    wait_menu(g, looks, 0)
    step_to(g, 0, 4)
    g.hold("Right")
    wait_shows(g, looks, 4, 5, 0, 8, "speed 5")
    g.proc.send_signal(signal.SIGTERM)
    status = g.finish(10)
    expect(status == -signal.SIGTERM, "SIGTERM ends worm by that signal, not %s" % status)
    now = read(cfg)
    expect(now == want.replace("speed = 4", "speed = 5"),
           "after SIGTERM allegro.cfg reads\n%s" % now)


def linked(folder):
    """allegro.cfg a link to a file beside the game's folder, which holds a damaged volume."""
    target = os.path.join(os.path.dirname(folder), "theirs.cfg")
    text = read(os.path.join(folder, "allegro.cfg")).replace("[worm]\n", "[worm]\nvolume = loud\n")
    with open(target, "w") as f:
        f.write(text)
    os.remove(os.path.join(folder, "allegro.cfg"))
    os.symlink("../theirs.cfg", os.path.join(folder, "allegro.cfg"))


with Game(game, setup=linked) as g:
    cfg = os.path.join(g.dir, "allegro.cfg")
    target = os.path.join(g.folder, "theirs.cfg")
    theirs = read(target)
    shot = wait_menu(g, looks, 0)
    expect(said(g) == ["worm: volume = loud in allegro.cfg is not one of 0, 25, 50 ... 250; the "
                       "volume is 250"], "the damaged volume is named once: %s" % said(g))
    expect(looks.menu_shows(shot, 0, 3, 1, 10), "a damaged volume plays at 10", g, "damaged.png")
    step_to(g, 0, 4)
    g.hold("Left")
    wait_shows(g, looks, 4, 2, 1, 10, "speed 2")
    g.hold("Up")
    g.hold("Up")
    g.hold("Up")
    g.hold("Up")
    g.hold("Up")
    g.wait_until(lambda p: looks.marker_entry(p) == 7, 15, "the marker on exit")
    leave_by_exit(g, "exit ends worm with status 0")
    expect(not os.path.islink(cfg) and os.path.isfile(cfg), "allegro.cfg is still a link")
    expect(read(target) == theirs, "the file the link led to was written:\n%s" % read(target))
    want = under_worm(theirs.replace("volume = loud", "volume = 250"), ["speed = 2", "music = on"])
    now = read(cfg)
    expect(now == want, "allegro.cfg in the link's place reads\n%s\nnot\n%s" % (now, want))
    expect(not [n for n in os.listdir(g.dir) if n.startswith("allegro.cfg.")],
           "temporary files left: %s" % os.listdir(g.dir))


def faster(g, what):
    """From the first menu: the speed one up, then exit."""
    wait_menu(g, looks, 0)
    step_to(g, 0, 4)
    g.hold("Right")
    wait_shows(g, looks, 4, 4, 1, 10, "speed 4 (%s)" % what)
    step_to(g, 4, 7)
    leave_by_exit(g, "exit ends worm with status 0 (%s)" % what)


#   what, the folders that hold an allegro.cfg (of "allegro", the folder ALLEGRO names, and
#   "home"), the one written ("game": beside worm)
PLACES = [("$ALLEGRO's before ~/allegro.cfg", ["allegro", "home"], "allegro"),
          ("~/allegro.cfg", ["home"], "home"),
          ("none anywhere: one beside worm", [], "game")]
for what, holding, written in PLACES:
    with Game(game, start=False) as g:
        folders = {"game": g.dir}
        for f in ("allegro", "home"):
            folders[f] = os.path.join(g.folder, f)
            os.mkdir(folders[f])
        cfg = os.path.join(g.dir, "allegro.cfg")
        text = read(cfg)
        os.remove(cfg)
        for f in holding:
            with open(os.path.join(folders[f], "allegro.cfg"), "w") as out:
                out.write(text)
        g.extra_env = {"HOME": folders["home"], "ALLEGRO": folders["allegro"]}
        g.start()
        faster(g, what)
        for f, folder in folders.items():
            path = os.path.join(folder, "allegro.cfg")
            now = read(path) if os.path.exists(path) else None
            if f == written:
                want = under_worm(text, ["speed = 4", "music = on", "volume = 250"]) \
                    if holding else "[worm]\nspeed = 4\nmusic = on\nvolume = 250\n"
                expect(now == want, "%s: %s reads\n%s" % (what, path, now))
            else:
                expect(now == (text if f in holding else None), "%s: %s was written" % (what, path))

# A file that cannot be written: one line says so, and the game plays on to its end.
with Game(game, start=False) as g:
    cfg = os.path.join(g.dir, "allegro.cfg")
    os.remove(cfg)
    os.mkdir(cfg)
    g.extra_env = {"HOME": g.folder, "ALLEGRO": g.folder}
    g.start()
    faster(g, "a folder at allegro.cfg")
    expect(said(g) == ["worm: cannot keep the settings in %s: Is a directory; they last until "
                       "the game is closed" % cfg], "a save that fails says so once: %s" % said(g))
    expect(os.path.isdir(cfg) and not os.listdir(cfg), "the folder at allegro.cfg changed")
print("menu settings: kept from one run to the next, nothing written when nothing changed, kept "
      "after SIGTERM; a link at allegro.cfg replaced, its target untouched; the file the library "
      "reads written, from beside worm, $ALLEGRO and home, or a new one beside worm; a failed save "
      "named once")
