// The state of one game and the rules that move it on, one tick at a time.
// playgame() strings these together with the timers; tests and the benchmark call them directly.
#pragma once

#include "play/play.h"

#include <allegro.h>

#include <cstdint>

// Worms and items share one record; for an item dx is its kind, len its growth,
// score its score change and wobble the wobble ticks it gives.
struct entity {
  std::int32_t x, y, dx, dy, len, score, sprite, wobble;
};

constexpr int trail_points = 512; // the ring of every worm
constexpr int offfield = 614;     // unwritten trail points sit here, outside the field
constexpr int item_count = 7;
constexpr int longest = 512;      // a worm's maxlen may not pass this

// Field geometry on the screen and on the background.
constexpr int field_left = 23, field_top = 23, field_w = 594, field_h = 434;

// A rectangle of the screen.
struct area {
  int x, y, w, h;
};

// What the screen is known to show of the pictures a step may leave alone: the items that still
// lie untouched on top of their squares and the characters of the rate line. Anything drawn over
// an item's square or the line forgets what was known there, so the next step draws it again.
// Comes fresh with the rest of the state at setup.
struct canvas {
  bool whole = false;            // draw every item and the whole rate line in every step
  bool shown[item_count] = {};   // item m lies untouched where it was last drawn
  entity at[item_count] = {};    // ... and that was here
  char line[64] = {};            // the rate line's characters as they stand, one a cell
  int cells = 0;                 // how many of them are known, from the left
  int line_y = 0;                // the row they stand on
  unsigned redrawn = 0;          // the items the last pass drew, one bit each

  // Drawing done on the screen so far: copies and sprites, the pixels they cover, and glyphs.
  long blits = 0, pixels = 0, glyphs = 0;
};

struct state {
  int players = 1;
  int speed = 3;
  entity worm[2] = {};
  int dir[2] = {};
  int slot[2] = {};
  int maxlen[2] = {};
  point trail[2][trail_points] = {};
  entity item[item_count] = {};
  int ended = 0;
  bool scored = false;

  BITMAP *field = nullptr;
  BITMAP *sprites = nullptr;
  BITMAP *plates = nullptr;
  SAMPLE *samples[3] = {}; // by item kind
  int red = 0;

  int left_key[2] = {};
  int right_key[2] = {};
  int fast_key[2] = {};

  bool timed = false; // the timers were installed and must come off again

  canvas paint;
};

// The step (dx, dy) of direction d, 0..31.
point velocity(int d);

// A new random place for an item: x first, then y, its whole picture on the field.
void place(entity &it);
// Item m's picture centred on it, and worm i's picture centred on p, drawn on the field.
void draw_item(state &s, int m);
void draw_dot(state &s, int i, point p);
// Copies the background back over the size x size square of the field at (x, y).
void unveil(state &s, int x, int y, int size);

// The items in index order, each over everything before it: every item whose square something
// has drawn over since it was last drawn, and every item that one drawn now lies under.
// With paint.whole, all seven.
void draw_items(state &s);
// Something was drawn over this part of the screen: the items whose squares it meets, except
// those above index above, and the rate line's cells under it are no longer known to be shown.
void touch(state &s, area a, int above = -1);
// Counts a copy or sprite onto the screen at a, clipped to clip, and touches what it covers.
void drawn(state &s, area a, area clip);

// Loads what the game needs, places worms and items and draws the field. With timed set it also
// installs the tick and frame-rate timers, which only a program with a timer driver can do.
void setup_game(state &s, int players, int speed, bool timed = false);

// One tick: Escape, the pause, and a worm step for every worm. Reads the key-state array.
void game_tick(state &s);

// One worm's step: steering, move, trail, collisions, items, score plate and frame-rate line.
void worm_step(state &s, int i);

// The checks after a move: gates, edges, trails and items, then the item redraw.
void collide(state &s, int i);

// The end picture, the two-player penalty and verdict, the release; returns player 1's score.
int finish_game(state &s);

// Redraws player i's score plate on the screen.
void draw_plate(state &s, int i);

// The frame-rate line under the field, with worm i's length: only the characters that differ
// from those known to stand there, or with paint.whole the whole line.
void draw_rate(state &s, int i);

// Gives back what setup loaded; safe to call twice.
void release_game(state &s);
