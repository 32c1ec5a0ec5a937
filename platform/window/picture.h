// Pictures and drawing: the library's bitmaps behind a few plain calls, so that the screens above
// this floor draw without the library's own header.
#pragma once

struct BITMAP; // the library's picture; only its size is read above this floor

// The picture every screen draws on. It is the library's own `screen`, which the presenter
// points at its canvas once the window is open.
extern "C" BITMAP *screen;

int width(const BITMAP *b);
int height(const BITMAP *b);

// A new w x h picture at the current depth, its contents undefined; null when out of memory.
BITMAP *new_picture(int w, int h);
// The w x h part of b at (x, y), sharing b's pixels.
BITMAP *part_of(BITMAP *b, int x, int y, int w, int h);
// A picture from a PCX file, converted to the current depth; null when it will not load.
BITMAP *load_picture(const char *name);
// Frees a picture; nothing for null.
void drop(BITMAP *b);

// A colour of the current depth.
int colour(int r, int g, int b);
// The colour that masked copies leave out.
int mask_colour(const BITMAP *b);

// Copies the w x h rectangle at (sx, sy) of from onto to at (dx, dy), clipped to to.
void copy(BITMAP *from, BITMAP *to, int sx, int sy, int dx, int dy, int w, int h);
// The same, leaving out from's mask colour.
void copy_masked(BITMAP *from, BITMAP *to, int sx, int sy, int dx, int dy, int w, int h);
// Scales the sw x sh rectangle at (sx, sy) of from into the dw x dh one at (dx, dy) of to.
void stretch(BITMAP *from, BITMAP *to, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
             int dh);
// Scales all of sprite into the w x h rectangle at (x, y) of to, leaving out its mask colour.
void stretch_masked(BITMAP *to, BITMAP *sprite, int x, int y, int w, int h);
// Fills the rectangle from (x1, y1) to (x2, y2), both included, in the drawing mode set: from
// start-up on, translucent, at half strength over what lies beneath.
void fill(BITMAP *b, int x1, int y1, int x2, int y2, int c);
// Every pixel black, or c, whatever the drawing mode.
void wipe(BITMAP *b);
void wipe_to(BITMAP *b, int c);

// Holds the screen for a run of drawing, and lets it go again.
void hold_screen();
void let_screen_go();

// Text in the library's own small font, on a black ground: the rate line under the field.
void print(BITMAP *b, const char *text, int x, int y, int c);
int print_width(const char *text);
int print_height();
