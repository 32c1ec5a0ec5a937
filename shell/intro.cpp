// The title sequence: tint and plates for the menu's background, the zoom out of the title
// picture to a fanfare, a key, the background music, and the slide over to the menu.
#include "shell/intro.h"

#include "platform/services/data.h"
#include "platform/services/sound.h"
#include "platform/services/timers.h"
#include "platform/services/waits.h"
#include "platform/shared.h"
#include "platform/window/present.h"
#include "play/board.h"
#include "shell/shell.h"


namespace {

constexpr int tile_size = 32;

void every_ms(int ms) { start_ticks(blocker, ms); }
void halt_ticks() { stop_ticks(blocker); }

} // namespace

const title_clock real_clock = {every_ms, wait_tick, halt_ticks, play_tune};

std::vector<area> zoom_windows(int w, int h)
{
  std::vector<area> out;
  for (int off = 4; off < w / 2; off += 4) {
    // The products are taken in floating point and cut toward zero; for these offsets they
    // come out whole anyway.
    int half_h = static_cast<int>(0.75 * off);
    int tall = static_cast<int>(1.5 * off);
    out.push_back({w / 2 - off, h / 2 - half_h, 2 * off, tall});
  }
  return out;
}

std::vector<int> scroll_steps(int w)
{
  std::vector<int> out;
  for (int x = 0; x < w; x += 16)
    out.push_back(x);
  return out;
}

void title_picture(BITMAP *work, BITMAP *tile, BITMAP *logo, BITMAP *background)
{
  int w = width(background);
  int h = height(background);
  wipe(work);
  if (tile)
    for (int x = 0; x < w; x += tile_size)
      for (int y = 0; y < h; y += tile_size)
        copy(tile, work, 0, 0, x, y, tile_size, tile_size);
  if (logo)
    stretch_masked(work, logo, 0, 0, w, h);
  copy(background, work, 0, 0, w, 0, w, h);
}

void title(const title_clock &clock)
{
  int w = width(board);
  int h = height(board);
  BITMAP *tile = load_whole_pcx("graphics/kelpo.pcx");
  BITMAP *logo = load_whole_pcx("graphics/logo2.pcx");
  BITMAP *plates = load_picture("graphics/boards.pcx");
  BITMAP *work = new_picture(2 * w, h);
  MIDI *fanfare = load_tune("sound/fanfar.mid");

  prepare_board(board, plates, tint_colour());
  if (work) {
    title_picture(work, tile, logo, board);
    if (music && fanfare)
      clock.tune(fanfare, false);
    clock.every(80);
    // Closing the window cuts the title short wherever it is.
    for (const area &a : zoom_windows(w, h)) {
      clock.tick();
      if (closing())
        break;
      stretch(work, screen, a.x, a.y, a.w, a.h, 0, 0, w, h);
      present_all();
    }
    if (!closing()) {
      copy(work, screen, 0, 0, 0, 0, w, h);
      present_all();
      // A key pressed during the zoom is still waiting and ends the title at once.
      next_key();
    }
    if (music && komp && !closing())
      clock.tune(komp, true);
    // Ticks that came during the wait are kept: the first step of the slide follows at once.
    clock.halt();
    if (!closing()) {
      clock.every(50);
      for (int x : scroll_steps(w)) {
        clock.tick();
        if (closing())
          break;
        copy(work, screen, x, 0, 0, 0, w, h);
        present_all();
      }
    }
  }
  copy(board, screen, 0, 0, 0, 0, w, h);
  present_all();

  drop(tile);
  drop(logo);
  drop(work);
  drop(plates);
  if (work)
    clock.halt();
  drop(fanfare);
}

void intro() { title(real_clock); }
