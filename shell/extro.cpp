// The farewell: the contact page, then the page shrinking away into the middle of the screen
// while a looped whistle falls in pitch.
#include "shell/extro.h"

#include "platform/services/sound.h"
#include "platform/services/waits.h"
#include "platform/shared.h"
#include "platform/window/present.h"
#include "shell/shell.h"
#include "text/text.h"

namespace {

void contact_page() { display("contact.txt"); }

} // namespace

std::vector<shrunk> shrink_frames(int w, int h)
{
  std::vector<shrunk> out;
  for (int n = h / 2; n > 0; n -= 2)
    out.push_back({w / 2 - (w * n) / h, h / 2 - n, (2 * w * n) / h, 2 * n, 1000 + 8 * n - h});
  return out;
}

void shrink_frame(BITMAP *picture, BITMAP *page, const shrunk &f)
{
  wipe(picture);
  stretch(page, picture, 0, 0, width(page), height(page), f.x, f.y, f.w, f.h);
}

void farewell(void (*page)())
{
  int w = width(board);
  int h = height(board);
  BITMAP *work = new_picture(w, h);
  SAMPLE *whistle = load_sound("sound/mm.wav");

  page();
  copy(screen, board, 0, 0, 0, 0, w, h);
  drop(komp);
  komp = nullptr;

  // Started silent; the first frame raises it to the player's volume.
  sound_gated(whistle, volume, 0, 127, 1000, true);
  bool first = true;
  shrunk before{0, 0, w, h, 0};
  for (const shrunk &f : shrink_frames(w, h)) {
    if (closing())
      break; // the window is going: no need to see it shrink
    resound(whistle, volume, 127, f.freq, true);
    // Each frame lies on black inside the one before, the first one the whole screen: only the
    // place of the one before changes.
    if (work) {
      shrink_frame(work, board, f);
      copy(work, screen, before.x, before.y, before.x, before.y, before.w, before.h);
    } else {
      shrink_frame(screen, board, f);
    }
    if (first)
      present_all();
    else
      present();
    first = false;
    before = f;
  }
  wipe(screen);
  present_all();

  drop(whistle);
  drop(work);
}

void extro() { farewell(contact_page); }
