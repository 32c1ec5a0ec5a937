"""High scores where the player may not write, played by a user whose rights the file system
holds to (nobody when the tests run as root, who may write anything).

First hiscores is a table the player may only read, in a folder the player may write: a score
that enters is asked for and shown, the game says once that it could not save, and the table is
left as it was, mode and all, not replaced by a new file. Then the whole folder is read-only and
hiscores already holds the default table: a score that earns no place has nothing to save, so
the game says nothing at all."""

import os
import pwd
import stat
import sys

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, wait_menu
from scores_look import FRESH, PROMPT, after_game, entered_on_top, escape_held, leave, table_bytes

OLD = [(-7 * (i + 1), "p%d" % i) for i in range(10)]

game = game_dir_from_args()
looks = Looks(game)

if os.geteuid() == 0:
    try:
        user = pwd.getpwnam("nobody")
    except KeyError:
        print("no user but root on this machine: nothing to try read-only files on")
        sys.exit(0)
    uid, gid = user.pw_uid, user.pw_gid
else:
    uid, gid = os.geteuid(), os.getegid()


def as_player(folder, table, file_mode, folder_mode):
    """The copy belongs to the player, who starts worm through a small script; the table and the
    folder get the modes of the case."""
    with open(os.path.join(folder, "hiscores"), "wb") as f:
        f.write(table)
    with open(os.path.join(folder, "as-player"), "w") as f:
        if uid == os.geteuid():
            f.write("#!/bin/sh\nexec ./worm\n")
        else:
            f.write("#!/bin/sh\nexec setpriv --reuid=%d --regid=%d --clear-groups ./worm\n"
                    % (uid, gid))
    os.chmod(os.path.join(folder, "as-player"), 0o755)
    os.chmod(os.path.dirname(folder), 0o755)  # the scratch folder around the copy
    for top, dirs, files in os.walk(folder):
        for name in [top] + [os.path.join(top, n) for n in dirs + files]:
            os.lchown(name, uid, gid)
    os.chmod(os.path.join(folder, "hiscores"), file_mode)
    os.chmod(folder, folder_mode)


def messages(g):
    return [s for s in g.output().splitlines() if s.startswith("worm:")]


def entries(folder):
    return sorted(os.listdir(folder))


# A table the player may only read.
with Game(game, start=False,
          setup=lambda d: as_player(d, table_bytes(OLD), 0o444, 0o755)) as g:
    path = os.path.join(g.dir, "hiscores")
    before, inode = entries(g.dir), os.stat(path).st_ino
    g.start("./as-player")
    entered_on_top(g, looks, "ro", OLD)
    said = messages(g)
    expect(said == ["worm: cannot save the high scores to hiscores: Permission denied"],
           "one line says why the table was not saved: %s" % said)
    st = os.lstat(path)
    with open(path, "rb") as f:
        expect(f.read() == table_bytes(OLD), "the read-only table is left as it was")
    expect(st.st_ino == inode and stat.S_IMODE(st.st_mode) == 0o444,
           "the read-only table was replaced (inode %d, mode %o)" % (st.st_ino, st.st_mode))
    expect(entries(g.dir) == before, "files left behind: %s" % (set(entries(g.dir)) - set(before)))
    g.hold("space")
    g.wait_until(lambda p: looks.menu_shows(p, 0, 3, 1, 10), 10, "the menu after the table")
    status = leave(g, looks, 0)
    expect(status == 0, "worm ends with status 0 beside a read-only table, not %s" % status)
    expect(messages(g) == said, "nothing more is said after the one line: %s" % messages(g))

# A read-only folder whose table a game leaves as it is.
with Game(game, start=False,
          setup=lambda d: as_player(d, table_bytes(FRESH), 0o644, 0o555)) as g:
    path = os.path.join(g.dir, "hiscores")
    os.utime(path, (1e9, 1e9))
    before = entries(g.dir)
    try:
        g.start("./as-player")
        wait_menu(g, looks, 0)
        with escape_held(g):  # 0 earns no place in the default table: the menu comes straight back
            shot = g.wait_until(lambda p: looks.shows(p, *PROMPT) or after_game(looks, p), 20,
                                "the menu after the game")
        expect(looks.menu_shows(shot, 0, 3, 1, 10), "the menu follows the game", g, "menu.png")
        status = leave(g, looks, 0)
        expect(status == 0, "worm ends with status 0 in a read-only folder, not %s" % status)
        expect(messages(g) == [], "a game that changed no score says: %s" % messages(g))
        with open(path, "rb") as f:
            expect(f.read() == table_bytes(FRESH), "the table is still the default one")
        expect(os.stat(path).st_mtime == 1e9, "the table was written again")
        expect(entries(g.dir) == before, "files left behind: %s" % (set(entries(g.dir)) - set(before)))
    finally:
        os.chmod(g.dir, 0o755)  # so that the copy can go, also for a user who is not root
print("read-only high scores: one line said and the table left whole; nothing said when "
      "nothing changed")
