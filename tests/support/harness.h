// A game world for tests without a display: Allegro's SYSTEM_NONE driver, a 640 x 480 memory
// bitmap standing in for the screen, the real font and background from the game directory,
// scripted keys for keypressed() and readkey(), and recorded sound effects.
#pragma once

#include <allegro.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Starts the library once per test program; later calls only reset the state tests change
// (screen cleared, board reloaded, volume/music at their start values, sounds forgotten).
void fresh_world();

// A readkey() value: scancode in the high byte, character code in the low byte.
constexpr int press(int scancode, int ascii = 0) { return (scancode << 8) | (ascii & 0xff); }

// The tests' one keyboard, behind keypressed() and readkey(): a script of keys that readkey()
// hands out in order. A key may carry an action that runs just before it is handed out, to
// change the world while a screen runs.
struct typed {
  typed(int k, std::function<void()> action = {}) : key(k), before(std::move(action)) {}
  int key;
  std::function<void()> before;
};

// The keys that readkey() will hand out, in order; a test that reads past the end aborts.
void script_keys(const std::vector<int> &keys);
// The same, with actions.
void script_typed(const std::vector<typed> &keys);
// A pause in a script: keypressed() reports no key while the script stands at it, and readkey()
// goes past it to the next key. Keys before it are the ones already waiting when a screen starts
// (and that it discards); keys after it are typed once the screen is up.
constexpr int key_gap = -1;
// Keys of the script not yet read.
std::size_t keys_left();

// For a screen that runs on a thread of its own: from now until the next fresh_world(), a read
// from an empty script waits for the next key to land instead of aborting.
void keys_come_live();
// A key lands at the end of the script, from any thread, as the library's keyboard puts one in
// its buffer.
void land_key(int k);
// How often keypressed() has been asked since the count was last set to 0.
extern std::atomic<int> key_looks;

// Releases every key of the key-state array.
void release_all();

// The colour at (x, y) of a bitmap as 0xRRGGBB, whatever its pixel format.
int rgb_at(BITMAP *bmp, int x, int y);

// Directory holding the game's data files.
std::string game_dir();
