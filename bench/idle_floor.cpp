// The least a program on this library can cost while it waits for a key: it starts the library,
// the keyboard and the timers, sets the game's 640 x 480 mode, paints the screen one colour and
// then waits, forever or until Escape, in one of two ways:
//   idle_floor poll     looks at keypressed() every 20 ms and sleeps in between;
//   idle_floor readkey  waits inside the library's readkey().
// bench/idle_cpu.py runs it beside the game as the reference for what waiting must cost.
// Needs a display (run it under Xvfb).
#include <allegro.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char **argv)
{
  bool poll = argc == 2 && std::strcmp(argv[1], "poll") == 0;
  bool wait = argc == 2 && std::strcmp(argv[1], "readkey") == 0;
  if (!poll && !wait) {
    std::fprintf(stderr, "usage: idle_floor poll|readkey\n");
    return 2;
  }
  if (allegro_init() != 0) {
    std::fprintf(stderr, "idle_floor: the library needs a display (try Xvfb)\n");
    return 1;
  }
  install_keyboard();
  install_timer();
  set_color_depth(24);
  if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) != 0) {
    set_color_depth(32);
    if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) != 0) {
      allegro_exit();
      std::fprintf(stderr, "idle_floor: no 640 x 480 mode: %s\n", allegro_error);
      return 1;
    }
  }
  // A colour the game never fills the screen with, so a script can see the mode is up.
  clear_to_color(screen, makecol(0, 64, 128));

  for (;;) {
    if (poll) {
      while (!keypressed())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if ((readkey() >> 8) == KEY_ESC)
      break;
  }
  return 0;
}
END_OF_MAIN()
