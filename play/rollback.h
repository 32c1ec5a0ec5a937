// A game of two machines, each with one worm of the match: each side plays its own worm on its
// own keys at once, and the other worm on the keys that side last sent, until that side's real
// keys of the tick come in. When they differ from the guess, the match goes back to the tick
// where they part, as it was saved then, and plays the ticks since once more. A tick whose keys
// of both sides are in is settled: it is recorded as the game's own, and every 64th has its
// checksum taken, which the other side compares with its own.
//
// Plain data and plain functions over the rules' record; how a tick is played (drawn, sounded,
// or neither), how a match is kept and put back, are the hooks a screen puts in.
#pragma once

#include "play/replay.h"
#include "play/rules.h"
#include "play/wire.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr int kept_ticks = 64;  // how far back a correction can go
constexpr int lead_limit = 50;  // how many ticks a side plays on before the other's keys

// The keys of both players' sets joined into one side's: left from either, right from either.
std::uint8_t side_of(const input &in);
// One worm's steering on a side's keys.
steering steering_of(std::uint8_t keys);

class rollback {
public:
  // me: this side's worm, 0 (the host's) or 1.
  rollback(match &live, int me);
  virtual ~rollback() = default;

  // After start_match on live, from the numbers it started with.
  void begin(const draws &from);

  // Whether this side may play its next tick now: the match goes on and this side is not more
  // than lead_limit ticks ahead of the other's keys.
  bool may_step() const;
  // Plays the next tick on this side's keys (key_bits), the other's guessed.
  void step(std::uint8_t own);
  // The other side's keys of tick t, as a message brings them. Ticks already had or that leave
  // a gap are passed over.
  void heard(std::uint32_t t, std::uint8_t keys);
  // Goes back to the first tick that was played on a wrong guess, if any, and plays on from
  // there to where the match stood; then settles every tick that now has both sides' keys.
  void catch_up();

  // The message of keys this side sends every tick: every key the other side has not said it
  // has (up to most_keys), how many of its keys this side has, and the latest checksum.
  message keys_message(std::uint8_t game) const;
  // A keys message from the other side taken in; false once the checksums differ.
  bool take(const message &m);

  // The other side's checksum of its match after tick t: false when it differs from this side's
  // own checksum of that tick (known now or later); then mismatch() tells the tick.
  bool compare(std::uint32_t t, std::uint64_t sum);
  long mismatch() const { return parted; }

  // The game is over: it ended in a settled tick. Both sides stop at the same tick then.
  bool over() const { return ended_at >= 0; }
  long end() const { return ended_at + 1; } // the ticks it lasted

  long played() const { return done; }       // ticks played on this side
  long settled() const { return sure; }      // ticks with both sides' keys, recorded
  // This side's keys from tick from on (at most most_keys), for a message.
  std::vector<std::uint8_t> keys_from(std::uint32_t from) const;
  // The latest checksum this side took: its tick (0 for none) and its value.
  std::uint32_t last_mark() const;
  std::uint64_t last_sum() const;

  const replay &record() const { return rec.game; }
  replay &record() { return rec.game; }

  // Ticks played again after a wrong guess: in all, and the most at one time.
  long again_total = 0, again_most = 0, corrections = 0;

protected:
  // Plays one tick on the live match; again when it is played once more after a correction.
  virtual void play(const input &in, bool again);
  // Keeps the live match as it stands before tick t, and puts it back.
  virtual void keep(long t);
  virtual void put_back(long t);
  // A tick is settled (for drawing that keeps what it draws over until then).
  virtual void settle(long) {}

  match &live;

private:
  input input_of(long t) const;
  const match &after(long t) const;

  int ours;
  std::vector<std::uint8_t> mine, theirs, guessed;
  std::unique_ptr<match[]> saved;
  long done = 0, sure = 0, they_have = 0, redo = -1, ended_at = -1, parted = -1;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> pending; // their sums not yet checked
  recorder rec;
};
