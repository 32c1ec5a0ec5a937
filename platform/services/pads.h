// Gamepads, through the library's joystick driver: the pads present at start-up, each read as
// plain flags. In play they steer beside the keyboard; around play they stand in for keys: in
// the menu the stick and the d-pad are the arrow keys and button 0 is Enter, on the other
// screens any button is "any key", and name entry takes none of them.
#pragma once

constexpr int most_pads = 2;

// One pad as it stands: the stick's or the d-pad's directions past the dead zone, and its
// buttons.
struct pad_state {
  bool left = false, right = false, up = false, down = false;
  int buttons = 0;      // how many it has
  unsigned held = 0;    // button b held: bit b
};

// What a pad's buttons mean, wherever the game reads them. Button 0 is Enter: the menu's choice,
// and the end of a pause. In play the face buttons are the fast turn and Start pauses: pads of
// 8 buttons or more have four face buttons (0-3) and Start as button 7; smaller ones three
// (0-2), and their fourth button stands for Start. Around play any button is any key.
constexpr unsigned enter_button = 1u;
constexpr bool big_pad(const pad_state &p) { return p.buttons >= 8; }
constexpr unsigned face_buttons(const pad_state &p) { return big_pad(p) ? 0xfu : 0x7u; }
constexpr unsigned start_button(const pad_state &p) { return big_pad(p) ? 1u << 7 : 1u << 3; }

// A pad's stick position, -127 to 127, as a direction: past the dead zone or not.
constexpr int dead_zone = 48;
constexpr bool pushed_low(int pos) { return pos <= -dead_zone; }
constexpr bool pushed_high(int pos) { return pos >= dead_zone; }

// Installs the library's joystick driver; pads are optional: none, or a driver that fails, is
// no error (one line on stderr when a pad's device is there but cannot be read).
void start_pads();
void stop_pads();
// poll_pads reads every pad anew (the library's poll; the pads' files then wake the waits
// again); pad(i) is pad i as it stands, nothing held for a pad that is not there.
void poll_pads();
pad_state pad(int i);

// What the pads stand in for around play. While a mode other than none is set, each wait polls
// the pads a few dozen times a second and puts the keys they stand for in the key buffer.
enum class pad_keys { none, any_key, menu };
void pads_as_keys(pad_keys mode);
pad_keys pads_as_keys_now();
