# The text pages. A page shows at most 15 lines of 30 characters; the last line that clears
# the bottom wall is the 14th.

HELP = """\
player 1 turns with left and
right, fast with space held.
player 2 turns with a and d,
fast with left ctrl held.
p pauses, enter plays on,
esc ends the game.

green apple: grow and score.
red skull: grow, lose points.
purple spiral: you wander.
walls, worms and tails kill.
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
