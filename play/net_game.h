// A game over the network, as each of the two machines plays it: its own worm at once, the
// other's guessed until its keys come and played again from the tick of a wrong guess, the
// screen put back and drawn again with it.
#pragma once

#include "play/game.h"
#include "play/random.h"
#include "play/rollback.h"

#include <cstdint>
#include <map>

// The link to the other machine, as the game needs it (net_link.h has the network's).
struct message;
struct other_side {
  virtual ~other_side() = default;
  // Sends a message: sure (it arrives, in order) or quick (it may be lost).
  virtual void send(const message &m, bool sure) = 0;
  // The next message from the other side, the network served first; false when none is there.
  virtual bool next(message &m) = 0;
  // Whether the other side has left (its link ended).
  virtual bool gone() = 0;
  // The round trip to the other side in milliseconds, as the link measures it; -1 for none.
  virtual int round_trip() { return -1; }
};

// How a game over the network ended.
struct net_outcome {
  enum how_it_ended { over, left, parted, closed } how = over;
  long tick = -1;                                // parted: the tick whose checksums differ
  long corrections = 0, again_total = 0, again_most = 0; // ticks played again after wrong guesses
  long ticks = 0;
  long sounds_taken_back = 0, sounds_too_late = 0; // as drawn_rollback counts them
};

// Plays a game over the network as side me (0: the host, player 1), from the host's speed and
// random numbers, to the end picture and the verdict on both machines; game is its number,
// which every message of it carries. With keep, the game is recorded there.
net_outcome netgame(int me, int speed, const draws &from, std::uint8_t game, other_side &other,
                    replay *keep = nullptr);

// The rollback of a game over the network on the screen: each tick drawn as it is first played;
// the screen under every tick's drawing kept (keep_under must be on) until the tick is settled,
// and put back with the drawer's memory when a tick is played again, so that the screen ends as
// the game's own ticks alone would have drawn it.
//
// A sound belongs to the event that made it (a worm's pickup of an item at a tick), and is
// heard once: the first time a tick played brings it, first or again. One that a tick played
// again brings for the first time is heard then, late by the correction, or left out when that
// is more than too_late; one that a correction takes back was heard and stays so. Both are
// counted.
class drawn_rollback : public rollback {
public:
  drawn_rollback(state &st, int me);

  static constexpr int too_late_ms = 250;
  // So far: the sounds heard of eats that the game did not keep, and the eats of the game that
  // were never heard. A tick past the end a correction found is no tick of the game.
  long sounds_taken_back() const;
  long sounds_too_late() const;

protected:
  void play(const input &in, bool again) override;
  void keep(long t) override;
  void put_back(long t) override;
  void settle(long t) override;

private:
  struct made_by {
    long tick;
    int who, item;
    auto operator<=>(const made_by &) const = default;
  };

  state &s;
  screen_memory memory[kept_ticks];
  long at = 0; // the tick being played
  long taken_back = 0, too_late = 0;
  // The pickups of the ticks not settled yet: sounded, or left out too late.
  std::map<made_by, bool> sounds_made;
};
