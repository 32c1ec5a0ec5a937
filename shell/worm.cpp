// worm: start-up, the main loop, and the release of what every screen shares.
#include "play/play.h"
#include "scores/scores.h"
#include "shell/data.h"
#include "shell/present.h"
#include "shell/shell.h"
#include "shell/waits.h"
#include "shell/view.h"
#include "shell/worm.h"
#include "shell/xscreen.h"
#include "text/text.h"

#include <cstdio>
#include <string>

namespace {

// The size of the background, and so of the screen.
const int screen_w = 640, screen_h = 480;

// Every file the game reads is checked before the screen changes, so a bad start says why.
bool data_ready()
{
  for (const data_file &d : data_files()) {
    std::FILE *f = std::fopen(d.name, "rb");
    if (!f) {
      std::fprintf(stderr, "worm: cannot read %s; run worm from its game directory\n", d.name);
      return false;
    }
    std::fclose(f);
  }
  return true;
}

void read_mark()
{
  std::FILE *f = std::fopen("font.txt", "r");
  if (!f)
    return;
  if (!std::fgets(mark, sizeof mark, f))
    mark[0] = 0;
  std::fclose(f);
}

void release_shared()
{
  if (board)
    destroy_bitmap(board);
  board = nullptr;
  if (fnt)
    destroy_bitmap(fnt);
  fnt = nullptr;
}

// Ends a start that cannot go on: frees what was loaded, gives the screen back, then says why.
int give_up(const char *what, const char *why)
{
  std::string reason = why;
  release_shared();
  if (komp)
    destroy_midi(komp);
  komp = nullptr;
  allegro_exit();
  std::fprintf(stderr, "worm: %s%s\n", what, reason.c_str());
  return 1;
}

// Then each one is loaded once, still before the screen changes: one the game cannot do without
// ends the start, any other is named with what goes missing.
bool data_loads()
{
  const data_report r = check_data();
  if (!r.refusal.empty()) {
    give_up(r.refusal.c_str(), "");
    return false;
  }
  for (const std::string &w : r.warnings)
    std::fprintf(stderr, "worm: %s\n", w.c_str());
  return true;
}

// 24 bits first, 32 if the system offers only that. Always the library's window: full screen
// is a window the size of the monitor, so the monitor's own mode is never touched.
bool screen_mode(int w, int h)
{
  if (set_gfx_mode(GFX_XWINDOWS, w, h, 0, 0) == 0)
    return true;
  set_color_depth(32);
  return set_gfx_mode(GFX_XWINDOWS, w, h, 0, 0) == 0;
}

// Where the picture goes on the player's screen, from the settings under [worm] in allegro.cfg
// and the monitor under the pointer; says on stderr what it could not do as asked.
layout place_picture(bool &full)
{
  std::vector<std::string> complaints;
  const view_settings v = read_view(get_config_string("worm", "screen", nullptr),
                                    get_config_string("worm", "scale", nullptr), complaints);
  const layout l = lay_out(v, pointer_monitor(), screen_w, screen_h);
  if (!l.complaint.empty())
    complaints.push_back(l.complaint);
  for (const std::string &c : complaints)
    std::fprintf(stderr, "worm: %s\n", c.c_str());
  full = !v.window;
  return l;
}

// The game's own name, class and icon on its window, before the window appears.
void dress(const layout &l, bool full)
{
  std::string why;
  const window_icon icon = load_icon("graphics/icon.tga", why);
  if (icon.empty())
    std::fprintf(stderr, "worm: graphics/icon.tga %s; the window gets a plain icon\n",
                 why.c_str());
  dress_window("Worm", "worm-arcade", icon, l.window, full);
}

} // namespace

int main()
{
  if (!data_ready())
    return 1;
  no_library_icon();
  if (allegro_init() != 0) {
    // Without a display the library starts no system at all, and mostly says nothing about it.
    const char *why = allegro_error[0] ? allegro_error : "no display";
    std::fprintf(stderr, "worm: no 640 x 480 mode at 24 or 32 bits could be set: %s\n", why);
    return 1;
  }
  install_keyboard();
  install_timer();
  // The title's first tick then comes on time without waiting for the thread to wake.
  wake_timers();
  set_color_depth(24);
  read_mark();
  if (!data_loads())
    return 1;

  board = load_pcx("graphics/board.pcx", nullptr);
  if (!board)
    return give_up("graphics/board.pcx is damaged; ", "reinstall the game directory");
  // The field, the gates and the plates are laid out for this size and no other; a far larger
  // picture even brings the X driver down.
  if (board->w != screen_w || board->h != screen_h) {
    char what[80];
    std::snprintf(what, sizeof what, "graphics/board.pcx is %d x %d, not %d x %d; ", board->w,
                  board->h, screen_w, screen_h);
    return give_up(what, "reinstall the game directory");
  }
  komp = load_midi("sound/bgm.mid");
  bool full = true;
  const layout view = place_picture(full);
  dress(view, full);
  if (!screen_mode(view.window.w, view.window.h)) {
    char what[80];
    std::snprintf(what, sizeof what, "no %d x %d mode at 24 or 32 bits could be set: ", board->w,
                  board->h);
    return give_up(what, allegro_error[0] ? allegro_error : "the display refused");
  }
  if (full)
    ask_full_screen();
  // From here on every screen draws on the canvas, and the presenter puts it on the window.
  if (!start_presenting(screen, screen_w, screen_h, {view.n, view.x, view.y}, push_to_display))
    return give_up("not enough memory for the picture", "");
  // Load the background again now that the pixel format of the screen is known.
  BITMAP *sized = board;
  board = load_pcx("graphics/board.pcx", nullptr);
  destroy_bitmap(sized);
  fnt = load_pcx("graphics/font.pcx", nullptr);
  if (!board)
    return give_up("graphics/board.pcx is damaged; ", "reinstall the game directory");
  if (!fnt)
    return give_up("graphics/font.pcx is damaged; ", "reinstall the game directory");
  install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr);
  set_trans_blender(0, 0, 0, 128);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  // From here on the waits sleep until a key or a tick comes, and the close button ends the run.
  arm_waits();

  intro();

  int choice = 0;
  int speed = 3;
  while (!closing()) {
    mmenu(&choice, &speed);
    if (choice == 7 || closing())
      break;
    switch (choice) {
    case 0: {
      const int score = playgame(1, speed);
      if (!closing())
        show_hs(checkscore(score));
      break;
    }
    case 1: playgame(2, speed); break;
    case 2: display("help.txt"); break;
    case 3: show_hs(0); break;
    default: break;
    }
  }

  // A closed window asked to go, not for a goodbye: the farewell is left out.
  if (!closing())
    extro();
  if (komp)
    destroy_midi(komp);
  komp = nullptr;
  arm_waits(false);
  // Freed here and not left to the exit: the library shuts down before any later clean-up runs.
  release_shared();
  stop_presenting();
  return 0;
}
END_OF_MAIN()
