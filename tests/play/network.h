// A pretend network between two sides of a game, for the tests: datagrams delayed, jittered,
// reordered and lost, every message through its bytes; and a player for each side.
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

