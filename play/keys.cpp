// The keys of a tick, read from the library's key-state array into the rules' input record.
#include "play/keys.h"

#include "platform/services/waits.h"

namespace {

// Holds the game while P is down, or after the focus went to another window, until Enter is
// seen, or a pad's button 0 or Start pressed anew (or the window closes); a short nap keeps the
// core free and lets the picture follow its window meanwhile.
void pause_game()
{
  unsigned was[most_pads] = {};
  for (int i = 0; i < most_pads; i++)
    was[i] = pad(i).held;
  for (;;) {
    if (held(KEY_ENTER) || closing())
      return;
    poll_pads();
    for (int i = 0; i < most_pads; i++) {
      const pad_state p = pad(i);
      if (p.held & ~was[i] & (enter_button | start_button(p)))
        return;
      was[i] = p.held;
    }
    nap(1);
  }
}

} // namespace

steering pad_steering(const pad_state &p)
{
  return {p.left, p.right, (p.held & face_buttons(p)) != 0};
}

bool pad_pauses(const pad_state &p) { return (p.held & start_button(p)) != 0; }

input read_keys(const keymap &keys, bool may_pause)
{
  input in;
  // Escape counts as it stood when the tick came; one pressed during the pause does not.
  in.escape = held(KEY_ESC);
  poll_pads();
  bool pause = held(KEY_P);
  for (int i = 0; i < most_pads; i++)
    pause |= pad_pauses(pad(i));
  if (may_pause && (pause || focus_gone())) {
    pause_game();
    poll_pads();
  }
  // Pad i steers worm i beside the keyboard: either one holding a key holds it.
  for (int i = 0; i < 2; i++) {
    const steering p = pad_steering(pad(i));
    in.worm[i] = {held(keys.left[i]) || p.left, held(keys.right[i]) || p.right,
                  held(keys.fast[i]) || p.fast};
  }
  return in;
}
