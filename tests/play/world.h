// A game on the memory screen, with pictures and sounds of the tests' own whose colours and
// lengths tell at a glance which was drawn or played.
#pragma once

#include "play/game.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

// Colours of the test pictures, as 0xRRGGBB.
constexpr int worm1_rgb = 0x14dc28, worm2_rgb = 0x2814dc;
constexpr int good_rgb = 0xe6c80a, bad_rgb = 0x960a0a, wobble_rgb = 0x0a9696;
constexpr int plate1_rgb = 0xc8c8c8, plate2_rgb = 0x787878;
// Sample lengths by item kind, so a played sample shows which file it came from.
constexpr int good_len = 100, bad_len = 200, wobble_len = 300;

// The test background at a screen point: red and green from x and y, blue from their high bits.
int board_rgb(int x, int y);

// Glyph cells of a written text, read back from the colours of the test font strip.
std::vector<int> glyphs_at(BITMAP *bmp, int x, int y, int n);
// The glyph cells a text should draw.
std::vector<int> glyphs_of(const std::string &text);

// Each channel within tol of the other.
bool close_rgb(int a, int b, int tol = 2);

// One worm's step on the given keys, drawn and sounded, as a tick does it for each worm.
void worm_step(state &s, int i, const steering &keys = {});

class play_test : public ::testing::Test {
protected:
  state s;

  void SetUp() override;
  void TearDown() override;

  // A fresh game from seed 1 (play/random.h), as a fresh run of the program would play it.
  void start(int players, int speed = 3);
  // Moves every item into the top right corner, away from the worms' paths.
  void items_away();
  // One tick with exactly these keys held.
  void tick(std::initializer_list<int> held = {});
  // A scripted game. The ticks are counted from 0, the first tick after start(), tick() and
  // run() alike. hold(k, from, to) holds key k in the ticks from `from` up to, but not
  // including, `to`: hold(KEY_LEFT, 10, 14) holds it in ticks 10, 11, 12 and 13.
  void hold(int k, int from, int to);
  // Plays the next ticks ticks, each with exactly the keys the script holds in it, and stops
  // after a tick that ends the game; returns how many it played.
  int run(int ticks);
  // Puts worm i at (x, y) heading in direction d with an empty trail of length 1.
  void put(int i, int x, int y, int d);

private:
  BITMAP *saved_fnt = nullptr;
  struct held_key {
    int k, from, to;
  };
  std::vector<held_key> script;
  int played = 0; // ticks since start()
};
