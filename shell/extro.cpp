// The farewell: the contact page, then the page shrinking away into the middle of the screen
// while a looped whistle falls in pitch.
#include "shell/extro.h"

#include "shell/present.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "shell/waits.h"
#include "shell/worm.h"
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
  clear_bitmap(picture);
  stretch_blit(page, picture, 0, 0, page->w, page->h, f.x, f.y, f.w, f.h);
}

void farewell(void (*page)())
{
  int w = board->w;
  int h = board->h;
  BITMAP *work = create_bitmap(w, h);
  SAMPLE *whistle = load_sample("sound/mm.wav");

  page();
  blit(screen, board, 0, 0, 0, 0, w, h);
  if (komp)
    destroy_midi(komp);
  komp = nullptr;

  // Started silent; the first frame raises it to the player's volume.
  sound_gated(whistle, volume, 0, 127, 1000, true);
  bool first = true;
  shrunk before{0, 0, w, h, 0};
  for (const shrunk &f : shrink_frames(w, h)) {
    if (closing())
      break; // the window is going: no need to see it shrink
    resound(whistle, volume, 127, f.freq, true);
    if (work) {
      shrink_frame(work, board, f);
      blit(work, screen, 0, 0, 0, 0, w, h);
    } else {
      shrink_frame(screen, board, f);
    }
    // Each frame lies on black inside the one before: only their places change.
    if (first) {
      present_all();
    } else {
      changed(before.x, before.y, before.w, before.h);
      changed(f.x, f.y, f.w, f.h);
      present();
    }
    first = false;
    before = f;
  }
  clear_bitmap(screen);
  present_all();

  if (whistle)
    destroy_sample(whistle);
  if (work)
    destroy_bitmap(work);
}

void extro() { farewell(contact_page); }
