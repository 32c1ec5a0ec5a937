"""Two games on two X servers, joined over the network: the host (--host PORT) and the joiner
(--join 127.0.0.1:PORT), each steered by real key events on its own display. Both choose the
two-player game, and it plays at the host's speed with the host's worm as player 1: the host
turns left, the joiner turns right with player 1's keys (either set steers its own worm). Both
show the same end picture, pixel for pixel outside the frame-rate line, and the same verdict,
and both keep the very same recording of the game.

Once straight over loopback, with garbage datagrams sent at the host's port all through the
game (the host refuses and counts every one of them, and none of the game's own), and once through a relay that delays each datagram by 80 ms with 20 ms of jitter and
loses 5 % of them each way. Then the joiner is killed in the middle of a game: the host says
"the other player has left" within 3 s, and its menu opens again with no key pressed."""

import os
import random
import re
import socket
import time

import numpy as np

import xclient
from drive import Game, expect, game_dir_from_args
from menu_look import RATE_BOX, Looks, leave_by_exit, wait_menu
from relay import Relay, free_port

game = game_dir_from_args()
looks = Looks(game)
VERDICTS = (("player 1 wins", 190), ("player 2 wins", 190), ("stalemate", 230))
MIDDLE_Y = 225


def verdict(shot):
    said = [v for v, x in VERDICTS if looks.shows(shot, v, x, MIDDLE_Y)]
    return said[0] if len(said) == 1 else None


def shows_middle(shot, text, line=0):
    return looks.shows(shot, text, 320 - 10 * len(text), MIDDLE_Y + 50 * line)


def title(g):
    """The name the game's window has on the desktop (_NET_WM_NAME)."""
    w = xclient.game_window(g.link(), g.proc.pid)
    return xclient.text_property(w, "_NET_WM_NAME") if w is not None else None


def titled(g, pattern, what):
    """Waits until the window's name is pattern, a regular expression, whole."""
    g.wait_for(lambda: re.fullmatch(pattern, title(g) or ""), 5,
               "%s: the window named %r, not %r" % (what, pattern, title(g)))


def without_rate(shot):
    a = np.asarray(shot.convert("RGB")).copy()
    x, y, w, h = RATE_BOX
    a[y:y + h, x:x + w] = 0
    return a


def choose_two(g):
    g.hold("Down")
    g.wait_until(lambda p: looks.marker_at(p, 1), 5, "the marker on two player game")
    g.hold("Return")


def kept_file(folder):
    """The name and the bytes of the last game kept in folder."""
    names = sorted(os.listdir(folder))
    expect(len(names) >= 1, "a game kept in %s" % folder)
    with open(os.path.join(folder, names[-1]), "rb") as f:
        return names[-1], f.read()


def garbage(port, stop_at):
    """Datagrams of random bytes and lengths at the port until stop_at."""
    r = random.Random(5)
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sent = 0
    while time.time() < stop_at:
        s.sendto(bytes(r.randrange(256) for _ in range(r.randrange(1, 200))), ("127.0.0.1", port))
        sent += 1
        time.sleep(0.01)
    s.close()
    return sent


def one_game(name, relay_conditions=None, with_garbage=False):
    port = free_port()
    figures = {"WORM_NET_FIGURES": "1"}
    with Game(game, start=False, env=figures) as host, Game(game, start=False) as joiner:
        relay = Relay(port, *relay_conditions) if relay_conditions else None
        try:
            folders = []
            for g in (host, joiner):
                folders.append(os.path.join(g.folder, "kept"))
                os.mkdir(folders[-1])
            host.start(args=["--host", str(port), "--record", folders[0]])
            wait_menu(host, looks, 0)
            to = relay.port if relay else port
            joiner.start(args=["--join", "127.0.0.1:%d" % to, "--record", folders[1]])
            wait_menu(joiner, looks, 0)
            # The joiner's own speed is 1: the game plays at the host's, which is 3.
            for _ in range(4):
                joiner.hold("Down")
            joiner.wait_until(lambda p: looks.marker_at(p, 4), 5, "the joiner's marker on speed")
            for _ in range(3):
                joiner.hold("Left")
            for _ in range(4):
                joiner.hold("Up")
            joiner.wait_until(lambda p: looks.marker_at(p, 0), 5, "the joiner's marker back up")

            titled(host, "Worm - host, orange", name)
            titled(joiner, "Worm - joiner, blue", name)
            choose_two(host)
            host.wait_until(lambda p: shows_middle(p, "waiting for the other player"), 10,
                            "the host waiting for the other player")
            host.wait_until(lambda p: shows_middle(p, "you steer the orange worm", 2), 5,
                            "the host's worm on its waiting screen")
            choose_two(joiner)
            titled(host, r"Worm - host, orange - \d+ ms round trip", name)
            host.down("Left")
            joiner.down("Right")
            sent = garbage(port, time.time() + 0.7) if with_garbage else 0
            if not with_garbage:
                time.sleep(0.7)
            host.up("Left")
            joiner.up("Right")
            ends = [g.wait_until(lambda p: verdict(p) is not None, 40, "a verdict")
                    for g in (host, joiner)]
            said = [verdict(p) for p in ends]
            expect(said[0] == said[1], "%s: the same verdict on both, not %s" % (name, said))
            a, b = without_rate(ends[0]), without_rate(ends[1])
            differ = int(np.count_nonzero((a != b).any(axis=2)))
            if differ:
                host.save("host-end.png")
                joiner.save("joiner-end.png")
            expect(differ == 0, "%s: the same end picture on both, not %d pixels apart"
                   % (name, differ))
            for g in (host, joiner):
                g.hold("space")
            for g in (host, joiner):
                wait_menu(g, looks, 1, timeout=15)
            titled(host, "Worm - host, orange", name + ", after the game")
            # Every garbage datagram refused and counted, and none of the game's own.
            said_figures = host.wait_for(
                lambda: re.search(r"(\d+) datagrams refused", host.output()), 10,
                "the host's figures of the game")
            refused = int(said_figures.group(1))
            expect(refused == sent, "%s: %d datagrams refused, not the %d of garbage"
                   % (name, refused, sent))
            named, kept = zip(*[kept_file(f) for f in folders])
            expect(kept[0] == kept[1], "%s: the two recordings are the same bytes" % name)
            expect(named[0] == named[1] and re.fullmatch(r"game-\d{8}-\d{6}-net\d+\.wormgame",
                                                         named[0]),
                   "%s: both machines name the game for the host's start: %r" % (name, named))
            expect(kept[0][11] == 3, "%s: played at the host's speed 3, not %d"
                   % (name, kept[0][11]))
            for g in (host, joiner):
                for _ in range(6):
                    g.hold("Down")
                g.wait_until(lambda p: looks.marker_at(p, 7), 10, "the marker on exit")
            leave_by_exit(joiner, "the joiner ends with status 0")
            leave_by_exit(host, "the host ends with status 0")
            for g, who in ((host, "host"), (joiner, "joiner")):
                expect("parted" not in g.output(), "%s: the %s's checksums never differed: %s"
                       % (name, who, g.output()))
            extra = " (%d garbage datagrams at the host)" % sent if with_garbage else ""
            if relay:
                extra += " (the relay passed %d datagrams, lost %d)" % (relay.passed, relay.lost)
            print("%s: %s on both, end pictures and recordings equal%s" % (name, said[0], extra))
        finally:
            if relay:
                relay.close()


def killed_peer():
    port = free_port()
    with Game(game, start=False) as host, Game(game, start=False) as joiner:
        host.start(args=["--host", str(port)])
        wait_menu(host, looks, 0)
        joiner.start(args=["--join", "127.0.0.1:%d" % port])
        wait_menu(joiner, looks, 0)
        choose_two(host)
        choose_two(joiner)
        # Both go some way from their gates, then steer in circles, so the game lasts.
        time.sleep(0.5)
        host.down("Left")
        joiner.down("Left")
        time.sleep(1.0)
        joiner.proc.kill()
        killed = time.time()
        host.wait_until(lambda p: shows_middle(p, "the other player has left"), 6,
                        "the other player has left", every=0.05)
        noticed = time.time() - killed
        host.up("Left")
        expect(noticed <= 3.0, "the host noticed within 3 s, not %.2f s" % noticed)
        wait_menu(host, looks, 1, timeout=10, nudge=None)
        leave_by_exit_after_moving(host)
        print("a joiner killed in the middle of a game: the host said so after %.2f s and "
              "opened its menu with no key" % noticed)


def leave_by_exit_after_moving(g):
    for _ in range(6):
        g.hold("Down")
    g.wait_until(lambda p: looks.marker_at(p, 7), 10, "the marker on exit")
    leave_by_exit(g, "the host ends with status 0")


one_game("over loopback", with_garbage=True)
one_game("through a relay of 80 ms, 20 ms jitter, 5 % lost", (80, 20, 0.05))
killed_peer()
