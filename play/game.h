// One game as the play screen runs it: the rules' record, with the drawer that shows it, the
// sounds it plays and the keys that steer it. playgame() strings these together with the timers
// for a game at one machine; a recorded game played back (replay_game.h) and a game over the
// network (net_game.h) string them together in their own ways; tests and the benchmark call
// them directly.
#pragma once

#include "platform/services/sound.h"
#include "play/draw.h"
#include "play/keys.h"
#include "play/rules.h"

struct replay;

// The pickup sounds, by item kind.
struct voices {
  SAMPLE *by_kind[item_kinds] = {};
};

// The record and its drawer are one object, so that the record's fields and the drawer's
// pictures are at hand by name wherever a game is set up or looked into.
struct state : match, drawer {
  voices sounds;
  keymap keys;
  bool timed = false; // the timers were installed and must come off again
  events happenings;  // what the last tick or step brought about
};

// Loads what the game needs, places worms and items and draws the field. With timed set it also
// installs the tick and frame-rate timers, which only a program with a timer driver can do.
void setup_game(state &s, int players, int speed, bool timed = false);

// One tick: the keys, the rules, then the drawing and the sounds of what happened.
void game_tick(state &s);
// One tick of the rules on the given keys, drawn and sounded.
void play_tick(state &s, const input &in);
// Draws and sounds what s.happenings tell, in their order. Again (a tick played once more after
// a correction of the network's): drawn only, neither sounded nor counted as a frame. Without
// sounded, drawn and counted but not sounded (a game over the network sounds its events itself).
void show(state &s, bool again = false, bool sounded = true);
// The sound of one event: a pickup's, panned with the worm's x across the field; nothing for
// any other.
void hear(const voices &v, const event &e);

// The end picture, the two-player penalty and verdict, the release; returns player 1's score.
int finish_game(state &s);

// Gives back what setup loaded; safe to call twice.
void release_game(state &s);

// Plays a whole game at this machine and returns player 1's final score. With keep, the game is
// recorded there tick by tick (its start and every tick's keys).
int playgame(int players, int speed, replay *keep = nullptr);
