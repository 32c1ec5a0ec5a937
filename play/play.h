// One game of one or two worms.
#pragma once

#include "play/draws.h"

#include <cstdint>

struct replay;

// Plays a whole game and returns player 1's final score. With keep, the game is recorded there
// tick by tick (its start and every tick's keys).
int playgame(int players, int speed, replay *keep = nullptr);

// Plays a recorded game back on the screen from its start and its keys, to its end picture and
// verdict; Escape leaves it early. The tick whose match differs from the recording's checksum,
// or -1 when none does.
long replaygame(const replay &r);

// A game of two machines: the link to the other one, as the game needs it.
struct message;
struct other_side {
  virtual ~other_side() = default;
  // Sends a message: sure (it arrives, in order) or quick (it may be lost).
  virtual void send(const message &m, bool sure) = 0;
  // The next message from the other side, the network served first; false when none is there.
  virtual bool next(message &m) = 0;
  // Whether the other side has left (its link ended).
  virtual bool gone() = 0;
};

// How a game over the network ended.
struct net_outcome {
  enum how_it_ended { over, left, parted, closed } how = over;
  long tick = -1;                                // parted: the tick whose checksums differ
  long corrections = 0, again_total = 0, again_most = 0; // ticks played again after wrong guesses
  long ticks = 0;
};

// Plays a game over the network as side me (0: the host, player 1), from the host's speed and
// random numbers, to the end picture and the verdict on both machines; game is its number,
// which every message of it carries. With keep, the game is recorded there.
net_outcome netgame(int me, int speed, const draws &from, std::uint8_t game, other_side &other,
                    replay *keep = nullptr);
