"""The game installed from its Debian package, started by name as a player would: the launcher on
PATH reaches the menu and "exit" ends it with status 0. Runs where the package is installed (CI
installs it and sets WORM_PACKAGE_INSTALLED=1, which makes a missing package a failure); it is
skipped elsewhere."""

import os
import shutil
import subprocess
import sys
import tempfile

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, leave_by_exit, wait_menu

LAUNCHER = "/usr/games/worm-arcade"
SKIP = 77

game = game_dir_from_args()
owned = subprocess.run(["dpkg", "-S", LAUNCHER], capture_output=True).returncode == 0
if not owned:
    if os.environ.get("WORM_PACKAGE_INSTALLED"):
        sys.exit("%s is not installed from a package" % LAUNCHER)
    print("the worm-arcade package is not installed: nothing to check")
    sys.exit(SKIP)

looks = Looks(game)
home = tempfile.mkdtemp(prefix="worm-player-")
try:
    who = []
    if os.geteuid() == 0:  # as a user of no privilege, with a home of its own
        os.chown(home, 65534, 65534)
        who = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
    with Game(game, start=False) as g:
        # A player's PATH holds /usr/games (root's does not).
        command = who + ["env", "-u", "XDG_DATA_HOME", "HOME=" + home,
                         "PATH=/usr/local/bin:/usr/bin:/bin:/usr/games", "worm-arcade"]
        g.start(command[0], command[1:], cwd=home)
        wait_menu(g, looks, 0)
        g.hold("Up")
        g.wait_until(lambda p: looks.marker_at(p, 7), 10, "the marker on exit")
        leave_by_exit(g, "exit ends the installed game with status 0")
    table = os.path.join(home, ".local", "share", "worm-arcade", "hiscores")
    expect(os.path.getsize(table) == 95, "the player's fresh table is %d bytes"
           % os.path.getsize(table))
finally:
    shutil.rmtree(home, ignore_errors=True)
print("installed package: worm-arcade by name reaches the menu, exit ends it with status 0")
