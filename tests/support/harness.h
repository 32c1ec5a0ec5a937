// A game world for tests without a display: Allegro's SYSTEM_NONE driver, a 640 x 480 memory
// bitmap standing in for the screen, the real font and background from the game directory,
// scripted keys for readkey(), and recorded sound effects.
#pragma once

#include <allegro.h>

#include <string>
#include <vector>

// Starts the library once per test program; later calls only reset the state tests change
// (screen cleared, board reloaded, volume/music at their start values, sounds forgotten).
void fresh_world();

// A readkey() value: scancode in the high byte, character code in the low byte.
constexpr int press(int scancode, int ascii = 0) { return (scancode << 8) | (ascii & 0xff); }

// The keys that readkey() will hand out, in order; a test that reads past the end aborts.
void script_keys(const std::vector<int> &keys);
// A pause in a script: keypressed() reports no key while the script stands at it, and readkey()
// goes past it to the next key. Keys before it are the ones already waiting when a screen starts
// (and that it discards); keys after it are typed once the screen is up.
constexpr int key_gap = -1;
// Keys of the script not yet read.
std::size_t keys_left();

// Releases every key of the key-state array.
void release_all();

// The colour at (x, y) of a bitmap as 0xRRGGBB, whatever its pixel format.
int rgb_at(BITMAP *bmp, int x, int y);

// Directory holding the game's data files.
std::string game_dir();
