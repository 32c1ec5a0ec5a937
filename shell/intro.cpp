// The title sequence: tint and plates for the menu's background, the zoom out of the title
// picture to a fanfare, a key, the background music, and the slide over to the menu.
#include "shell/intro.h"

#include "play/play.h"
#include "shell/data.h"
#include "shell/present.h"
#include "shell/shell.h"
#include "shell/waits.h"
#include "shell/worm.h"

#include <cstdlib>

namespace {

constexpr int plate_w = 101; // each score plate of boards.pcx
constexpr int plate_h = 35;
constexpr int tile_size = 32;

void every_ms(int ms) { start_ticks(blocker, ms); }
void halt_ticks() { remove_int(blocker); }
void play_tune(MIDI *m, bool loop) { play_midi(m, loop ? 1 : 0); }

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

shade pick_tint()
{
  // Two statements on purpose: the first value is blue, the second red.
  int blue = std::rand() % 128;
  int red = std::rand() % 128;
  return {red, blue};
}

int tint_colour()
{
  shade s = pick_tint();
  return makecol(s.red, 0, s.blue);
}

void prepare_board(BITMAP *bmp, BITMAP *plates, int colour)
{
  // Fixed corners: the field of the background picture, blended at half strength by the
  // translucent mode that start-up leaves on.
  rectfill(bmp, 23, 23, 617, 457, colour);
  if (!plates)
    return;
  masked_blit(plates, bmp, 0, 0, 0, 0, plate_w, plate_h);
  masked_blit(plates, bmp, plate_w, 0, bmp->w - plate_w, 0, plate_w, plate_h);
}

void title_picture(BITMAP *work, BITMAP *tile, BITMAP *logo, BITMAP *background)
{
  int w = background->w;
  int h = background->h;
  clear_bitmap(work);
  if (tile)
    for (int x = 0; x < w; x += tile_size)
      for (int y = 0; y < h; y += tile_size)
        blit(tile, work, 0, 0, x, y, tile_size, tile_size);
  if (logo)
    stretch_sprite(work, logo, 0, 0, w, h);
  blit(background, work, 0, 0, w, 0, w, h);
}

void title(const title_clock &clock)
{
  int w = board->w;
  int h = board->h;
  BITMAP *tile = load_whole_pcx("graphics/kelpo.pcx");
  BITMAP *logo = load_whole_pcx("graphics/logo2.pcx");
  BITMAP *plates = load_pcx("graphics/boards.pcx", nullptr);
  BITMAP *work = create_bitmap(2 * w, h);
  MIDI *fanfare = load_midi("sound/fanfar.mid");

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
      stretch_blit(work, screen, a.x, a.y, a.w, a.h, 0, 0, w, h);
      present_all();
    }
    if (!closing()) {
      blit(work, screen, 0, 0, 0, 0, w, h);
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
        blit(work, screen, x, 0, 0, 0, w, h);
        present_all();
      }
    }
  }
  blit(board, screen, 0, 0, 0, 0, w, h);
  present_all();

  if (tile)
    destroy_bitmap(tile);
  if (logo)
    destroy_bitmap(logo);
  if (work)
    destroy_bitmap(work);
  if (plates)
    destroy_bitmap(plates);
  if (work)
    clock.halt();
  if (fanfare)
    destroy_midi(fanfare);
}

void intro() { title(real_clock); }
