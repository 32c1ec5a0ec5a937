"""An empty font.txt: the game still starts, its font map holds nothing, so every character that
only the map names (the space, the colon) is drawn with the font's stand-in glyph, while letters
and digits are drawn as always; exit still gives status 0."""

import os

from drive import Game, expect, game_dir_from_args
from menu_look import Looks, leave_by_exit, wait_menu

game = game_dir_from_args()


def empty_map(d):
    open(os.path.join(d, "font.txt"), "wb").close()


with Game(game, setup=empty_map) as g:
    looks = Looks(g.dir)
    expect(looks.map == b"", "the copy's font.txt is empty")
    shipped = Looks(game)
    # Only worth looking at if the empty map draws the entries differently from the shipped one.
    expect(looks.text("set speed:", 220, 260) != shipped.text("set speed:", 220, 260),
           "the shipped map names the colon and the space")
    shot = wait_menu(g, looks, 0)
    expect(looks.menu_shows(shot, 0, 3, 1, 10),
           "the menu drawn with an empty font map: entries, values and marker", g, "empty.png")
    g.hold("Up")
    g.wait_until(lambda p: looks.marker_at(p, 7), 15, "the marker on exit")
    leave_by_exit(g, "exit gives status 0")
print("empty font.txt: the menu is drawn with an empty map and exit gives 0")
