// How fast the farewell's shrink runs on this machine. It has no pacing of its own, so its speed
// is the machine's: run under an X server for the real screen, without one on a memory screen.
//   Xvfb :99 -screen 0 640x480x24 & DISPLAY=:99 ./extro_bench [runs]
#include "shell/extro.h"
#include "platform/shared.h"

#include <allegro.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
void no_page() {}
} // namespace

int main(int argc, char **argv)
{
  int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  bool real = false;
  if (std::getenv("DISPLAY") && allegro_init() == 0) {
    install_timer();
    set_color_depth(24);
    real = set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) == 0;
    if (!real) {
      set_color_depth(32);
      real = set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) == 0;
    }
  }
  if (!real) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    screen = create_bitmap(640, 480);
  }
  set_trans_blender(0, 0, 0, 128);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  board = create_bitmap(640, 480);
  volume = 0; // no sample: only the drawing is timed
  std::size_t frames = shrink_frames(640, 480).size();
  double best = 1e9, total = 0;
  for (int i = 0; i < runs; i++) {
    clear_to_color(screen, makecol(90, 40, 120));
    auto t0 = std::chrono::steady_clock::now();
    farewell(no_page);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = s < best ? s : best;
    total += s;
  }
  std::printf("%s screen at %d bits: %zu frames, mean %.2f ms a shrink (%.0f frames/s), best %.2f ms "
              "(%.0f frames/s), %d runs\n",
              real ? "X11" : "memory", bitmap_color_depth(screen), frames, 1000 * total / runs,
              frames * runs / total, 1000 * best, frames / best, runs);
  destroy_bitmap(board);
  board = nullptr;
  return 0;
}
