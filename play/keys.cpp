// The keys of a tick, read from the library's key-state array into the rules' input record.
#include "play/keys.h"

#include "platform/waits.h"

namespace {

// Holds the game while P is down, or after the focus went to another window, until Enter is
// seen (or the window closes); a short nap keeps the core free and lets the picture follow its
// window meanwhile.
void pause_game()
{
  while (!held(KEY_ENTER) && !closing())
    nap(1);
}

} // namespace

input read_keys(const keymap &keys, bool may_pause)
{
  input in;
  // Escape counts as it stood when the tick came; one pressed during the pause does not.
  in.escape = held(KEY_ESC);
  if (may_pause && (held(KEY_P) || focus_gone()))
    pause_game();
  for (int i = 0; i < 2; i++)
    in.worm[i] = {held(keys.left[i]), held(keys.right[i]), held(keys.fast[i])};
  return in;
}
