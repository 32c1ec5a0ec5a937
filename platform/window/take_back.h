// Drawing that can be taken back, for a game over the network that plays ticks again after a
// wrong guess. While keeping is on, every drawing call of platform/window/picture.h on the screen (or
// on a part of it) first keeps the pixels it is about to cover, under the last mark given (a
// tick, say); the screen can then be put back as it stood when a mark was given. Turning it off
// forgets everything kept.
#pragma once

#include "platform/window/area.h"

struct BITMAP;

void keep_under(bool on);
void keep_mark(long mark);
// Puts back, newest first, what the drawing under mark and every later mark covered, and
// forgets it; the presenter is told of every rectangle put back.
void put_back_to(long mark);
// Forgets what was kept under the marks before mark.
void forget_before(long mark);

// For the drawing calls of platform/window/picture.h: keeps what a drawing on b over a (in b's own
// pixels, clipped to b) is about to cover, while keeping is on and b is the screen or a part
// of it.
void keep_before_drawing(BITMAP *b, area a);
