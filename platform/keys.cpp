/*
 * Checks at compile time that the scancodes listed equal Allegro's, so held() can index key[] with
 * them untranslated.
 */
#include <allegro.h>

#include "platform/keys.h"

static_assert(scancode::a == KEY_A && scancode::d == KEY_D && scancode::p == KEY_P);
static_assert(scancode::esc == KEY_ESC && scancode::backspace == KEY_BACKSPACE);
static_assert(scancode::enter == KEY_ENTER && scancode::enter_pad == KEY_ENTER_PAD);
static_assert(scancode::space == KEY_SPACE && scancode::lcontrol == KEY_LCONTROL);
static_assert(scancode::left == KEY_LEFT && scancode::right == KEY_RIGHT);
static_assert(scancode::up == KEY_UP && scancode::down == KEY_DOWN);

bool held(int k) { return key[k] != 0; }
void discard_keys()
{
  // readkey() blocks on an empty buffer, so keypressed() has to come before each call.
  while (keypressed())
    readkey();
}
