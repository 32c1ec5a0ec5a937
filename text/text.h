// The game's own bitmap font, text pages and name entry.
#pragma once

#include "platform/window/picture.h"

// Cell of the glyph strip that draws byte c: digits 0..9, letters 10..35 (either case),
// other bytes by their last position from 36 on in the font map line, else 40.
int glyph(unsigned char c);

// Draws one character with its left edge at x and its bottom edge at y.
void putter(char c, BITMAP *bmp, int x, int y);
// Draws a zero-terminated text, 20 pixels a character, bottom edge at y.
void writer(const char *text, BITMAP *bmp, int x, int y);

// Shows a text file over the background and waits for a key.
void display(const char *path);
// Asks for a line of text under a centred prompt; leaves text, '\n', '\0' in buf. A closing
// window ends it as Enter would.
void getter(const char *prompt, int length, char *buf, int size);
