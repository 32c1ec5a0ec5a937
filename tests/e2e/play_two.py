"""A two-player game with nobody steering: the worms meet in the middle, player 2 is marked and
pays 50, which leaves player 1 ahead: "player 1 wins" stands on the screen until a key, and the
menu comes back on "two player game"."""

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, wait_menu

game = game_dir_from_args()
looks = Looks(game)
verdict_y = 225  # bottom edge of the verdict
x = 190  # left edge of "player 1 wins" and "player 2 wins"

with Game(game) as g:
    wait_menu(g, looks, 0)
    g.hold("Down")
    g.wait_until(lambda p: looks.marker_at(p, 1), 5, "the marker on two player game")
    g.hold("Return")
    shot = g.wait_until(lambda p: looks.shows(p, "player 1 wins", x, verdict_y), 15,
                        "the verdict player 1 wins")
    expect(not looks.shows(shot, "player 2 wins", x, verdict_y), "one verdict only", g, "both.png")
    expect(not looks.shows(shot, "stalemate", 230, verdict_y), "no stalemate", g, "both.png")
    expect(g.running(), "the verdict waits for a key")
    g.hold("space")
    shot = wait_menu(g, looks, 1, timeout=15)
    expect(looks.menu_shows(shot, 1, 3, 1, 10), "the menu opens again on two player game", g,
           "after.png")
print("two-player game: verdict player 1 wins, then the menu on entry 1")
