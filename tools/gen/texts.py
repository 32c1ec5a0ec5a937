# The text pages and the font map line. Pages show at most 15 lines of 30 characters.

HELP = """\
keys:   player 1   player 2
turn:   left right    a d
fast:   space     left ctrl
p pauses, enter goes on,
esc ends the game.
green apples: grow and score.
red skulls: grow, lose points.
purple spirals: you wobble.
walls and worms are deadly,
your own tail too!
the gates in the middle of
the top and bottom walls
lead to the other side.
"""

CONTACT = """\
thanks for playing worm!

made with care by
the worm team.

pictures, sounds, tunes
and code: the worm team.

a wriggle-soft production,
worm studios, since the
very first bite.

see you next time!
"""

MAX_LINES, MAX_CHARS = 15, 30


def check_page(name, text, mapped):
    lines = text.split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    assert len(lines) <= MAX_LINES, f'{name}: {len(lines)} lines'
    for ln in lines:
        assert len(ln) <= MAX_CHARS, f'{name}: line too long: {ln!r}'
        for ch in ln:
            assert ch.isdigit() or ch.isalpha() or ch in mapped, f'{name}: unmapped {ch!r}'
