// The drawer of play: what a tick's events look like on the screen. It keeps its own pictures
// and its own memory of what the screen shows, and draws only what that memory says is needed.
#pragma once

#include "platform/window/area.h"
#include "platform/window/picture.h"
#include "play/rules.h"

// Field geometry on the screen and on the background.
constexpr int field_left = 23, field_top = 23, field_w = 594, field_h = 434;

// An item as it was drawn: its place and its picture.
struct drawn_item {
  std::int32_t x, y, sprite;
  bool operator==(const drawn_item &) const = default;
};

// What the screen is known to show of the pictures a step may leave alone: the items that still
// lie untouched on top of their squares and the characters of the rate line. Anything drawn over
// an item's square or the line forgets what was known there, so the next step draws it again.
// Comes fresh with the rest of the drawer at setup.
struct screen_memory {
  bool whole = false;              // draw every item and the whole rate line in every step
  bool shown[item_count] = {};     // item m lies untouched where it was last drawn
  drawn_item at[item_count] = {};  // ... and that was here
  char line[64] = {};              // the rate line's characters as they stand, one a cell
  int cells = 0;                   // how many of them are known, from the left
  int line_y = 0;                  // the row they stand on
  unsigned redrawn = 0;            // the items the last pass drew, one bit each

  // Drawing done on the screen so far, for the benchmark and the tests that weigh a tick's work.
  struct tally {
    long blits = 0;  // copies and sprites
    long pixels = 0; // the pixels they and the glyphs cover
    long glyphs = 0;
    bool operator==(const tally &) const = default;
  } counts;

  bool operator==(const screen_memory &) const = default;
};

struct drawer {
  BITMAP *field = nullptr;   // the field part of the screen
  BITMAP *sprites = nullptr;
  BITMAP *plates = nullptr;
  int red = 0;               // the rate line's colour
  screen_memory known;
};

// Draws what one event shows: a worm's point, an erased square, an item, a plate, the rate line.
void draw(drawer &d, const event &e);

// Item m's picture centred on it, and a worm's sprite centred on p, drawn on the field.
void draw_item(drawer &d, int m, drawn_item it);
void draw_dot(drawer &d, int sprite, point p);
// Copies the background back over the size x size square of the field at (x, y).
void unveil(drawer &d, int x, int y, int size);

// The items in index order, each over everything before it: every item whose square something
// has drawn over since it was last drawn, and every item that one drawn now lies under.
// With known.whole, all seven.
void draw_items(drawer &d, const entity (&items)[item_count]);
// Something was drawn over this part of the screen: the items whose squares it meets, except
// those above index above, and the rate line's cells under it are no longer known to be shown.
void touch(drawer &d, area a, int above = -1);
// Counts a copy or sprite onto the screen at a, clipped to clip, and touches what it covers.
void drawn(drawer &d, area a, area clip);

// Left edge of player i's score plate area: top left for player 1, top right for player 2.
int plate_x(int i);
// Redraws player i's score plate on the screen, showing score.
void draw_plate(drawer &d, int i, int score);

// The frame-rate line under the field, with a worm's length: only the characters that differ
// from those known to stand there, or with known.whole the whole line.
void draw_rate(drawer &d, int length);
