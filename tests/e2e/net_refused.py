"""What a game over the network turns away, each in one line. A host refuses a player of
another version, naming both versions, and a third player once it has its two; a joiner
refuses a host of another version, and says so when no game answers, both with status 1. The other machine here is a stand-in (net_peer) that speaks the game's
messages with a version of its own. A host at one address says what the other player types to
join; an IPv6 address, which the network library cannot reach, and an address that is not the
machine's are refused before the window opens. Links that join a host and never say hello are
dropped, so that they cannot keep the real player out."""

import argparse
import subprocess
import time

from drive import Game, expect
from menu_look import Looks, wait_menu
from relay import free_port

parser = argparse.ArgumentParser()
parser.add_argument("--game", required=True)
parser.add_argument("--peer", required=True)
parser.add_argument("--version", required=True)
args = parser.parse_args()
looks = Looks(args.game)
ours = args.version


def peer(*words):
    return subprocess.run([args.peer, *words], capture_output=True, text=True, timeout=30)


def lines_of(g, text, timeout=5):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if text in g.output():
            return True
        time.sleep(0.05)
    return False


port = free_port()
with Game(args.game, start=False) as host, Game(args.game, start=False) as joiner:
    host.start(args=["--host", "127.0.0.1:%d" % port])
    wait_menu(host, looks, 0)
    for said in ("worm: waiting for the other player on UDP port %d at 127.0.0.1" % port,
                 "worm: the other player joins with: worm --join 127.0.0.1:%d" % port):
        expect(said in host.output(), "a host at 127.0.0.1 says %r; it said: %s"
               % (said, host.output()))
    got = peer("join", "127.0.0.1", str(port), "0.9").stdout.strip()
    expect(got == "refused: version " + ours, "a joiner of worm 0.9 is refused with the "
           "host's version, not %r" % got)
    said = "worm: refused a player of worm 0.9: this is worm %s" % ours
    expect(lines_of(host, said), "the host says %r; it said: %s" % (said, host.output()))

    joiner.start(args=["--join", "127.0.0.1:%d" % port])
    wait_menu(joiner, looks, 0)
    got = peer("join", "127.0.0.1", str(port), ours).stdout.strip()
    expect(got == "refused: full " + ours, "a third player is refused, not %r" % got)
    host.check_running("after refusing two players")
    joiner.check_running("after the host refused a third player")
print("a host refuses a player of worm 0.9 and a third player, and plays on")

for what, expected, fake in (
        ("a host of worm 0.9", "worm: the game at 127.0.0.1:%d is worm 0.9: this is worm %s",
         "0.9"),
        ("no game at the port", "worm: no game answers at 127.0.0.1:%d", None)):
    port = free_port()
    stand_in = None
    if fake:
        stand_in = subprocess.Popen([args.peer, "host", str(port), fake], stdout=subprocess.PIPE,
                                    text=True)
        expect(stand_in.stdout.readline().strip() == "listening", "the stand-in host listens")
    with Game(args.game, start=False) as g:
        started = time.time()
        g.start(args=["--join", "127.0.0.1:%d" % port])
        status = g.finish(15)
        line = expected % ((port, ours) if fake else (port,))
        expect(status == 1, "%s: the joiner ends with status 1, not %s" % (what, status))
        expect(line in g.output(), "%s: the joiner says %r; it said: %s"
               % (what, line, g.output()))
        print("%s: refused in %.1f s: %s" % (what, time.time() - started, line))
    if stand_in:
        stand_in.wait(15)

# Links that never say hello hold the host's places no longer than quiet_most: the real joiner
# gets in behind two of them.
port = free_port()
with Game(args.game, start=False) as host, Game(args.game, start=False) as joiner:
    host.start(args=["--host", str(port)])
    wait_menu(host, looks, 0)
    quiet = [subprocess.Popen([args.peer, "quiet", "127.0.0.1", str(port)],
                              stdout=subprocess.PIPE, text=True) for _ in range(2)]
    time.sleep(0.5)
    joiner.start(args=["--join", "127.0.0.1:%d" % port])
    wait_menu(joiner, looks, 0, timeout=15)
    said = "worm: dropped a link from 127.0.0.1 that said no hello within 2 s"
    expect(lines_of(host, said) and host.output().count(said) == 2,
           "the host drops both quiet links and says so; it said: %s" % host.output())
    for q in quiet:
        out, _ = q.communicate(timeout=15)
        expect(out.strip() == "left", "a quiet link is dropped, not %r" % out.strip())
    expect("the other player has joined" in host.output(), "the real joiner is the player")
    host.check_running("after dropping two quiet links")
print("a host drops two links that say no hello, and the real joiner gets in")

# What cannot be played is said before the window opens.
port = free_port()
for what, words, status, expected in (
        ("a joiner given an IPv6 address", ["--join", "[::1]:%d" % port], 2,
         "worm: --join: IPv6 is not supported: use the host's IPv4 address"),
        ("a joiner given a bare IPv6 address", ["--join", "::1"], 2,
         "worm: --join: IPv6 is not supported: use the host's IPv4 address"),
        ("a host given an IPv6 address", ["--host", "[::1]:%d" % port], 2,
         "worm: --host: IPv6 is not supported: use an IPv4 address of this machine"),
        ("a host at an address of another machine", ["--host", "192.0.2.1:%d" % port], 1,
         "worm: --host: cannot take UDP port %d at 192.0.2.1" % port)):
    with Game(args.game, start=False) as g:
        g.start(args=words)
        got = g.finish(15)
        expect(got == status, "%s: status %d, not %s" % (what, status, got))
        expect(expected in g.output(), "%s: says %r; it said: %s" % (what, expected, g.output()))
        print("%s: %s" % (what, expected))
