// The farewell: the contact page shrinks into the middle of the screen to a falling whistle.
#pragma once

#include "platform/window/picture.h"

#include <vector>

// One frame of the shrink: where the page is drawn and the whistle's pitch meanwhile.
struct shrunk {
  int x, y, w, h, freq;
  bool operator==(const shrunk &) const = default;
};

// Every frame of the shrink on a w x h screen, biggest first.
std::vector<shrunk> shrink_frames(int w, int h);
// Draws one frame: page scaled into its rectangle of an otherwise black picture.
void shrink_frame(BITMAP *picture, BITMAP *page, const shrunk &f);

// The whole farewell; page() shows the contact page and waits for a key (display() in the game).
void farewell(void (*page)());
