// What every screen of the game shares: the background, the font, the music and the settings.
// It stands on the ground floor, under every screen, so that every floor can read it; the floors
// above own what they put there (start-up loads the pictures, the menu sets the settings). The
// counters that the timer thread raises are the timers' (timers.h).
#pragma once

#include "platform/services/sound.h"
#include "platform/window/picture.h"

#include <cstdint>

extern BITMAP *board;       // background of every screen; its size is the screen size
extern BITMAP *fnt;         // glyph strip of the game's font
extern MIDI *komp;          // background music, looped from the title to the farewell
extern char mark[256];      // font map line, the first line of font.txt

// The size the screens lay out on: the background's, or the screen's while there is none.
int wide();
int high();

extern std::uint8_t volume; // effect volume 0..250 in steps of 25; 0 means silence
extern std::uint8_t music;  // 1 music on, 0 off
