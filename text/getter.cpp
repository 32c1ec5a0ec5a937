#include "text/text.h"

#include "platform/services/keys.h"
#include "platform/services/pads.h"
#include "platform/services/waits.h"
#include "platform/shared.h"
#include "platform/window/present.h"

#include <cstring>

// Name entry: the typed text stays centred under the prompt; Enter ends it, and so does any key
// once the buffer is full, and so does the window closing. Leaves the text, a newline and a zero
// byte in buf.
void getter(const char *prompt, int length, char *buf, int size)
{
  if (size < 2) {
    if (size == 1)
      buf[0] = 0;
    return;
  }
  std::memset(buf, 0, size);
  // A pad cannot type a name: its buttons stand for no key here.
  const pad_keys pads_were = pads_as_keys_now();
  pads_as_keys(pad_keys::none);
  int count = 0, offset = 0;
  const int w = wide(), h = high();
  if (board)
    copy(board, screen, 0, 0, 0, 0, w, h);
  discard_keys();
  writer(prompt, screen, w / 2 - 10 * length, h / 2 - 30);
  present_all();

  for (;;) {
    int k = next_key();
    if (closing())
      break;
    int scan = k >> 8, c = k & 0xff;
    if (scan == KEY_ENTER || scan == KEY_ENTER_PAD || count >= size - 2)
      break;
    if (scan == KEY_BACKSPACE) {
      if (count > 0) {
        buf[--count] = 0;
        offset -= 10;
      }
    } else if (scan != KEY_LEFT && scan != KEY_RIGHT && c != 0 && c != '\n') {
      // Keys without a character, and newlines, would break the name's line in the file.
      buf[count++] = static_cast<char>(c);
      offset += 10;
    }
    if (board)
      copy(board, screen, 0, h / 2 - 30, 0, h / 2 - 30, w, 30);
    writer(buf, screen, w / 2 - offset, h / 2);
    present();
  }
  buf[count] = '\n';
  buf[count + 1] = 0;
  pads_as_keys(pads_were);
}
