// A pretend network between two sides of a game, for the tests: datagrams delayed, jittered,
// reordered and lost, every message through its bytes; a player for each side; and the two
// sides played over it, each on its own clock.
#pragma once

#include "play/rollback.h"
#include "play/wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

struct conditions {
  const char *name;
  int delay_ms, jitter_ms; // each way
  double loss;
  int games;
};

struct datagram {
  long at; // when it arrives, in ms
  std::vector<std::uint8_t> bytes;
};

struct pipe_to {
  std::vector<datagram> on_the_way;
  std::mt19937 rnd;
  const conditions *c;
  long sent = 0, lost = 0, bytes = 0;

  void send(long now, const message &m)
  {
    sent++;
    std::vector<std::uint8_t> b = encode_message(m);
    bytes += long(b.size());
    if (std::uniform_real_distribution<double>(0, 1)(rnd) < c->loss) {
      lost++;
      return;
    }
    const int j = c->jitter_ms ? int(rnd() % unsigned(2 * c->jitter_ms + 1)) - c->jitter_ms : 0;
    on_the_way.push_back({now + std::max(0, c->delay_ms + j), std::move(b)});
  }
  // What has arrived by now, in the order it arrived (which jitter may change).
  std::vector<message> arrived(long now)
  {
    std::stable_sort(on_the_way.begin(), on_the_way.end(),
                     [](const datagram &a, const datagram &b) { return a.at < b.at; });
    std::vector<message> out;
    while (!on_the_way.empty() && on_the_way.front().at <= now) {
      message m;
      const std::vector<std::uint8_t> &b = on_the_way.front().bytes;
      EXPECT_TRUE(decode_message(b.data(), b.size(), m));
      out.push_back(m);
      on_the_way.erase(on_the_way.begin());
    }
    return out;
  }
};

// One side's player: heads back toward the middle of the field when it has come far from it,
// wanders at random near it, and presses Escape at a tick when asked. It sees its own side's
// match, guesses and all, as a player sees the screen.
struct player {
  std::mt19937 keys;
  long escape_at = -1;
  std::uint8_t at(long t, const match &m, int i)
  {
    const unsigned k = keys() % 16;
    std::uint8_t b = t == escape_at ? esc_bit : 0;
    if (t < 3)
      return b;
    const point v = velocity(m.dir[i]);
    const long wx = 297 - m.worm[i].x, wy = 217 - m.worm[i].y;
    if (wx * wx + wy * wy > 160 * 160) {
      const bool left = long(v.x) * wy - long(v.y) * wx < 0;
      return std::uint8_t(b | (left ? left_bit : right_bit) | (k == 0 ? fast_bit : 0));
    }
    return std::uint8_t(b | (k > 3 ? left_bit : 0) | (k == 0 ? right_bit : 0) |
                        (k == 15 ? fast_bit : 0));
  }
};

// Two sides of one game over the pretend network, from one seed: each side is played at a tick
// every 15 ms of its own clock, side 0 from 0 ms on and side 1 from `late` ms on. At each of its
// ticks a side takes what has reached it, catches up, plays its player's keys when it may and
// sends its keys message; side 0 goes first in a millisecond that is a tick of both.
struct two_sides {
  struct side {
    rollback *game;
    const match *seen; // the side's own match, as its player sees it
    int worm;          // the side's own worm
  };
  side sides[2];
  long late;
  std::uint8_t game; // the game's number in the keys messages
  pipe_to pipes[2];  // pipes[i]: to side i
  player players[2];

  two_sides(unsigned seed, const conditions &c, side first, side second, long late_ms,
            std::uint8_t game_number)
      : sides{first, second}, late(late_ms), game(game_number),
        players{{std::mt19937(seed * 2 + 1)}, {std::mt19937(seed * 2 + 2)}}
  {
    for (int i = 0; i < 2; i++) {
      pipes[i].rnd.seed(seed * 31 + unsigned(i));
      pipes[i].c = &c;
    }
  }

  // Plays on until both games are over, either side has found a mismatch, or 200 s have passed;
  // gives the millisecond it stopped at.
  long play()
  {
    const long starts[2] = {0, late};
    long now = 0;
    for (; now < 200000; now++) {
      for (int i = 0; i < 2; i++) {
        if (now < starts[i] || (now - starts[i]) % 15 != 0)
          continue;
        rollback &s = *sides[i].game;
        for (const message &m : pipes[i].arrived(now))
          s.take(m);
        s.catch_up();
        if (s.may_step())
          s.step(players[i].at(s.played(), *sides[i].seen, sides[i].worm));
        pipes[1 - i].send(now, s.keys_message(game));
      }
      const bool both_over = sides[0].game->over() && sides[1].game->over();
      if (both_over || sides[0].game->mismatch() >= 0 || sides[1].game->mismatch() >= 0)
        break;
    }
    return now;
  }
};
