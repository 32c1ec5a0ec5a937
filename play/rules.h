// The rules of one game as plain functions over a plain record: no screen, no keyboard, no sound.
// A tick takes the keys held as a small input record, moves the worms on and tells what happened
// as a list of events, in the order it happened; the play screen draws and sounds from them.
#pragma once

#include "play/random.h"

#include <cstdint>
#include <vector>

// A point of a worm's trail, in field coordinates.
struct point {
  std::int32_t x, y;
};

// Worms and items share one record; for an item dx is its kind, len its growth,
// score its score change and wobble the wobble ticks it gives.
struct entity {
  std::int32_t x, y, dx, dy, len, score, sprite, wobble;
};

// The kinds of item, as an item's dx holds them.
enum item_kind : std::int32_t {
  apple = 0,  // grows the worm and scores
  skull = 1,  // grows the worm and costs points
  spiral = 2, // makes the worm wobble for a while
};
constexpr int item_kinds = 3;

constexpr int trail_points = 512; // the ring of every worm
constexpr int offfield = 614;     // unwritten trail points sit here, outside the field
constexpr int item_count = 7;
constexpr int longest = 512;      // a worm's maxlen may not pass this

// How long a tick of play lasts at a speed of 1 to 5, in milliseconds.
constexpr int tick_ms(int speed) { return 65 - 10 * speed; }

// Everything the rules know of a game.
struct match {
  int players = 1;
  int speed = 3;
  entity worm[2] = {};
  int dir[2] = {};
  int slot[2] = {};
  int maxlen[2] = {};
  point trail[2][trail_points] = {};
  entity item[item_count] = {};
  int ended = 0; // 0 while it goes on, else the player on whose account it ended
  draws rng;     // every random number the game draws: the items' places, the wobble
};

// The keys of one worm, held or not, as they stood when the tick began.
struct steering {
  bool left = false, right = false, fast = false;
};

// The keys of one tick.
struct input {
  bool escape = false;
  steering worm[2] = {};
};

// What a tick can bring about. An event tells of one worm (who: 0 or 1) or one item (item: its
// index), at a place (at), with a value, as written beside each kind.
enum class happened : std::uint8_t {
  left,     // at: the worm's trail point its head overwrites now, given back to the background
  mended,   // at: the worm's tail from now on, shown again; value: the worm's sprite
  moved,    // at: the worm's new trail point; value: its sprite
  ate,      // the worm ate the item (of kind) that lay at at; value: the worm's x at that moment
  retraced, // at: a point of the worm's trail, shown again after a meal; value: its sprite
  lies,     // the item lies at at, value its sprite: all seven, in order, after every move
  scored,   // value: the worm's score after a meal
  stepped,  // the worm's step is over; value: its length
  ended,    // the game ends, on the account of player value (1 or 2)
};

struct event {
  happened what;
  std::int8_t who = 0;
  std::int8_t item = 0;
  std::int8_t kind = 0;
  point at = {};
  std::int32_t value = 0;
};

using events = std::vector<event>;

// The step (dx, dy) of direction d, 0..31.
point velocity(int d);

// Turns a worm's trail ring into a line from its oldest point (0) to its head (count - 1);
// newest is the index of the head. Points from count on are left alone.
void sort(point *points, int newest, int count);

// A new random place for an item, drawn from r: x first, then y, its whole picture on the field.
void place(entity &it, draws &r);

// A fresh game: the worms at their gates, the seven items at random places (their lies events),
// drawing from a copy of from, which is the match's own from then on.
void start_match(match &m, int players, int speed, const draws &from, events &out);

// One tick: Escape, then a step for every worm.
void tick(match &m, const input &in, events &out);

// One worm's step: steering, move, trail, collisions and items.
void step(match &m, int i, const steering &keys, events &out);

// The checks after worm i's move: gates, edges, trails and items; whether it ate.
bool collide(match &m, int i, events &out);

// The game ends on the account of player (1 or 2), and says so.
void end_game(match &m, int player, events &out);

// The two-player end: the player on whose account the game ended loses 50 points.
void end_penalty(match &m);
// The player with more points, or 0 for a stalemate.
int winner(const match &m);
