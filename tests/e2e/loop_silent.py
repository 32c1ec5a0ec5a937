"""Without a sound device the game still runs, silently: sound is forced onto an ALSA card that
does not exist, so the library's sound installation fails. The menu clicks and switches the music
off and on again, and exit still ends with status 0."""


from drive import Game, game_dir_from_args
from menu_look import MUSIC, Looks, leave_by_exit, wait_menu, wait_shows

game = game_dir_from_args()
looks = Looks(game)
no_card = "[sound]\ndigi_card = ALSA\nmidi_card = ALSA\nalsa_card = 7\npatches = patches/\n"

with Game(game, config=no_card) as g:
    wait_menu(g, looks, 0)
    for key in ["Up", "Up", "Left", "Left", "Up", "Left"]:  # exit, volume 9, 8, music 0
        g.hold(key)
    wait_shows(g, looks, 5, 3, 0, 8, "the settings change without sound: volume 8, music 0")
    g.hold("Right")
    g.wait_until(lambda p: looks.value_is(p, 1, range(0, 2), MUSIC, 5), 15, "music 1 again")
    for key in ["Down", "Down"]:
        g.hold(key)
    leave_by_exit(g, "a silent game still exits with 0")
print("no sound device: the menu works silently and exit gives 0")
