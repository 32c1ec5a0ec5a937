// The keys that steer the worms, and the keys of a tick read into the rules' input record.
#pragma once

#include "platform/services/keys.h"
#include "platform/services/pads.h"
#include "play/rules.h"

// Which key does what for each player.
struct keymap {
  int left[2] = {KEY_LEFT, KEY_A};
  int right[2] = {KEY_RIGHT, KEY_D};
  int fast[2] = {KEY_SPACE, KEY_LCONTROL};
};

// The keys of a tick, each read once: Escape as it stands when the tick comes, then, while P is
// held or when the window lost the keyboard's focus since the last tick, the pause until Enter
// (or the window closing), then the worms' keys as they stand after it.
// Without may_pause neither P nor a lost focus pauses: in a game over the network, a pause
// would hold the other player's game as well.
input read_keys(const keymap &keys, bool may_pause = true);

// A pad as a player's keys: the stick's or the d-pad's left and right are the turns, any face
// button held is the fast turn (the buttons as platform/services/pads.h names them).
steering pad_steering(const pad_state &p);
// Whether the pad's Start (or fourth button) is held: it pauses as P does.
bool pad_pauses(const pad_state &p);
