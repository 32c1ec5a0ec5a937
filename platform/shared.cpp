/*
 * Holds the state all screens share, its pictures null until loaded.
 */
#include "platform/shared.h"

BITMAP *board = nullptr;
BITMAP *fnt = nullptr;
MIDI *komp = nullptr;
char mark[256] = {};

std::uint8_t volume = 250;
std::uint8_t music = 1;

// Tests board on each call, since start-up sets and frees it.
int wide() { return board ? width(board) : width(screen); }
int high() { return board ? height(board) : height(screen); }
