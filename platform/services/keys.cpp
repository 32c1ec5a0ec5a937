/*
 * Wraps Allegro's key array and buffer, and turns a running count of focus losses into a yes or no
 * for one asker.
 */
#include <allegro.h>

#include "platform/services/keys.h"

#include <atomic>
#include <cstdint>

static_assert(scancode::a == KEY_A && scancode::d == KEY_D && scancode::p == KEY_P);
static_assert(scancode::esc == KEY_ESC && scancode::backspace == KEY_BACKSPACE);
static_assert(scancode::enter == KEY_ENTER && scancode::enter_pad == KEY_ENTER_PAD);
static_assert(scancode::space == KEY_SPACE && scancode::lcontrol == KEY_LCONTROL);
static_assert(scancode::left == KEY_LEFT && scancode::right == KEY_RIGHT);
static_assert(scancode::up == KEY_UP && scancode::down == KEY_DOWN && scancode::f11 == KEY_F11);

bool held(int k) { return key[k] != 0; }
void discard_keys()
{
  while (keypressed())
    readkey();
}

bool window_key(int k) { return k == KEY_F11; }

namespace {
std::atomic<std::uint32_t> losses{0};
// Not atomic, so only one thread may call focus_gone().
std::uint32_t losses_seen = 0;
} // namespace

void lost_focus() { losses.fetch_add(1); }

bool focus_gone()
{
  // Read once, so a loss arriving later still shows at the next call; a count gone from 2 to 5
  // reports once.
  const std::uint32_t now = losses.load();
  const bool gone = now != losses_seen;
  losses_seen = now;
  return gone;
}

// readkey() alone would wait on an empty buffer.
int key_if_any() { return keypressed() ? readkey() : 0; }
