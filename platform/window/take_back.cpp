/*
 * Keeps the screen pixels under each drawing as small bitmaps in one queue, oldest first, each
 * tagged with the mark in force. Undoing takes from the back and forgetting from the front, and
 * both stop at the first entry outside their range, so marks must not go down except after
 * put_back_to.
 */
#include "platform/window/take_back.h"

#include "platform/window/present.h"

#include <allegro.h>

#include <deque>

namespace {

struct kept {
  long mark;
  int x, y; // on the screen
  BITMAP *pixels;
};

bool keeping = false;
long mark_now = 0;
std::deque<kept> under;

void forget(kept &k) { destroy_bitmap(k.pixels); }

} // namespace

void keep_before_drawing(BITMAP *b, area a)
{
  if (!keeping || !b || !screen || !is_same_bitmap(b, screen))
    return;
  const area on = meet(a, {b->cl, b->ct, b->cr - b->cl, b->cb - b->ct});
  if (empty(on))
    return;
  // From b's own pixels to the screen's: a part starting 40 pixels into the screen, with on.x = 5,
  // gives x = 45.
  const int x = on.x + b->x_ofs - screen->x_ofs, y = on.y + b->y_ofs - screen->y_ofs;
  BITMAP *pixels = create_bitmap(on.w, on.h);
  if (!pixels)
    return;
  blit(screen, pixels, x, y, 0, 0, on.w, on.h);
  under.push_back({mark_now, x, y, pixels});
}

void keep_under(bool on)
{
  keeping = on;
  if (!on) {
    for (kept &k : under)
      forget(k);
    under.clear();
  }
}

void keep_mark(long mark) { mark_now = mark; }

void put_back_to(long mark)
{
  // Where drawings overlap, the oldest pixels must land last.
  while (!under.empty() && under.back().mark >= mark) {
    kept &k = under.back();
    blit(k.pixels, screen, 0, 0, k.x, k.y, k.pixels->w, k.pixels->h);
    drew_on(screen, {k.x, k.y, k.pixels->w, k.pixels->h});
    forget(k);
    under.pop_back();
  }
}

void forget_before(long mark)
{
  while (!under.empty() && under.front().mark < mark) {
    forget(under.front());
    under.pop_front();
  }
}
