// The keyboard: the keys the game knows, whether one is held, and the queue of pressed keys.
#pragma once

// The keys' scancodes, as the library numbers them (checked against its header where it is in).
namespace scancode {
constexpr int a = 1, d = 4, p = 16, esc = 59, backspace = 63, enter = 67, space = 75;
constexpr int left = 82, right = 83, up = 84, down = 85, enter_pad = 91, lcontrol = 117;
constexpr int f11 = 57;
} // namespace scancode

// The library's own names for them, where its header is not in to give them.
#ifndef ALLEGRO_H
constexpr int KEY_A = scancode::a, KEY_D = scancode::d, KEY_P = scancode::p;
constexpr int KEY_ESC = scancode::esc, KEY_BACKSPACE = scancode::backspace;
constexpr int KEY_ENTER = scancode::enter, KEY_ENTER_PAD = scancode::enter_pad;
constexpr int KEY_SPACE = scancode::space, KEY_LCONTROL = scancode::lcontrol;
constexpr int KEY_LEFT = scancode::left, KEY_RIGHT = scancode::right;
constexpr int KEY_UP = scancode::up, KEY_DOWN = scancode::down;
constexpr int KEY_F11 = scancode::f11;
#endif

// Whether the key with scancode k is down now, as the key-state array has it.
bool held(int k);
// Drops every key pressed before a screen came up.
void discard_keys();
// The next key in the buffer as readkey() gives it, or 0 at once when none is waiting.
int key_if_any();

// The keys that the window takes for itself (F11 switches between full screen and a window):
// they never reach the key queue, so no page takes one for "any key" and no name gets one.
bool window_key(int scancode);

// The keyboard's focus: the window calls lost_focus() each time the player takes the focus to
// another window, from any thread. focus_gone() tells whether that happened since it last asked.
void lost_focus();
bool focus_gone();
