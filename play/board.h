// The background as the title and the end of a game leave it for the screens after them: the
// field under a dark tint, and the two score plates in the top corners.
#pragma once

#include "platform/window/picture.h"

// The dark tint of the menu's background; takes the next two values of the program's stream of
// random numbers (play/random.h): blue, then red.
struct shade {
  int red, blue;
};
shade pick_tint();
// The same as a colour of the current depth.
int tint_colour();

// Tints the field of the background and puts the two score plates in its top corners.
// Without plates the tint alone is drawn.
void prepare_board(BITMAP *bmp, BITMAP *plates, int tint);
