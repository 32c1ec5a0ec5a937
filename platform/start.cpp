// Start-up, and the release of what every screen shares at the end.
#include "platform/start.h"

#include "platform/services/background_thread.h"
#include "platform/services/config_file.h"
#include "platform/services/data.h"
#include "platform/services/pads.h"
#include "platform/services/signals.h"
#include "platform/services/timers.h"
#include "platform/services/waits.h"
#include "platform/shared.h"
#include "platform/window/icon.h"
#include "platform/window/pixel_order.h"
#include "platform/window/present.h"
#include "platform/window/view.h"
#include "platform/window/xerrors.h"
#include "platform/window/xframes.h"
#include "platform/window/xscreen.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

namespace {

// The size of the background, and so of the screen.
const int screen_w = 640, screen_h = 480;

// Every file the game reads is checked before the screen changes, so a bad start says why.
bool data_ready()
{
  for (const data_file &d : data_files()) {
    std::string why;
    std::FILE *f = open_data(d.name, why);
    if (!f) {
      if (why.empty())
        std::fprintf(stderr, "worm: cannot read %s; run worm from its game directory\n", d.name);
      else
        std::fprintf(stderr, "worm: %s %s; reinstall the game directory\n", d.name, why.c_str());
      return false;
    }
    std::fclose(f);
  }
  return true;
}

void read_mark()
{
  std::string why;
  std::FILE *f = open_data("font.txt", why);
  if (!f)
    return;
  if (!std::fgets(mark, sizeof mark, f))
    mark[0] = 0;
  std::fclose(f);
}

void release_shared()
{
  drop(board);
  board = nullptr;
  drop(fnt);
  fnt = nullptr;
}

// Ends a start that cannot go on: frees what was loaded, gives the screen back, then says why.
bool give_up(const char *what, const char *why)
{
  std::string reason = why;
  unwatch_window();
  stop_presenting();
  drop_frames();
  release_shared();
  drop(komp);
  komp = nullptr;
  allegro_exit();
  std::fprintf(stderr, "worm: %s%s\n", what, reason.c_str());
  return false;
}

// What start-up loads before the window opens, while the library sets up its keyboard.
struct early_load {
  data_report report;
  BITMAP *board = nullptr;
  BITMAP *font = nullptr;
  MIDI *tune = nullptr;
  window_icon icon;
  std::string icon_why;
};

early_load load_early()
{
  early_load e;
  e.report = check_data();
  if (!e.report.refusal.empty())
    return e;
  e.board = load_pcx("graphics/board.pcx", nullptr);
  e.font = load_pcx("graphics/font.pcx", nullptr);
  e.tune = load_midi("sound/bgm.mid");
  e.icon = load_icon("graphics/icon.tga", e.icon_why);
  return e;
}

// Then each one is loaded once, still before the screen changes: one the game cannot do without
// ends the start, any other is named with what goes missing.
bool data_loads(const data_report &r)
{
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
// own: the game shows its own frames; without them the library's screen takes whole scales
// only, and fit plays at the largest whole scale.
layout place_picture(view_settings &v, bool own)
{
  std::vector<std::string> complaints;
  // The launcher's --window and --fullscreen come for this run alone, over the kept screen.
  const char *screen = screen_for_run(std::getenv("WORM_SCREEN"),
                                      worm_setting("screen"), complaints);
  v = read_view(screen, worm_setting("scale"), complaints);
  if (!own)
    v.fit = false;
  const layout l = lay_out(v, pointer_monitor(), screen_w, screen_h);
  if (!l.complaint.empty())
    complaints.push_back(l.complaint);
  for (const std::string &c : complaints)
    std::fprintf(stderr, "worm: %s\n", c.c_str());
  return l;
}

// The game's own name, class and icon on its window, before the window appears.
void dress(const layout &l, bool full, const early_load &e)
{
  if (e.icon.empty())
    std::fprintf(stderr, "worm: graphics/icon.tga %s; the window gets a plain icon\n",
                 e.icon_why.c_str());
  dress_window("Worm", "worm-arcade", e.icon, l.window, full);
}

} // namespace

bool open_game()
{
  if (!data_ready())
    return false;
  no_library_icon();
  take_background();
  take_timers();
  if (allegro_init() != 0) {
    // Without a display the library starts no system at all, and mostly says nothing about it.
    const char *why = allegro_error[0] ? allegro_error : "no display";
    std::fprintf(stderr, "worm: no 640 x 480 mode at 24 or 32 bits could be set: %s\n", why);
    return false;
  }
  catch_signals();
  pass_x_errors();
  install_timer();
  // The title's first tick then comes on time without waiting for the thread to wake.
  wake_timers();
  set_color_depth(24);
  // The library takes a good while to set up its keyboard (its input method reads the locale's
  // tables): that goes on on a thread of its own while the data files are checked and loaded
  // here. Not the other way round: the loaders take any error code that this thread's calls
  // leave behind meanwhile for a failed read of their own.
  std::thread keyboard([] { install_keyboard(); });
  read_mark();
  early_load early = load_early();
  keyboard.join();
  // The library's kill key, Ctrl+Alt+End, would end the run with no save of a name being
  // typed; the close button and the signals end it properly.
  three_finger_flag = FALSE;
  board = early.board;
  fnt = early.font;
  komp = early.tune;
  if (!data_loads(early.report))
    return false;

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
  // Where the display takes the game's own frames, the window may take any size, and the
  // picture follows it; the library's screen then needs no more than the picture's size.
  // Elsewhere the library's screen is the window's picture, as large as the window.
  // A screen of colour maps would take the picture with garbled colours: it has no mode for
  // the game, as a display without 24- or 32-bit colour has none.
  const display_colours colours = colours_of_display();
  if (colours.depth > 0 && (!colours.true_colour || colours.depth < 15)) {
    char what[120];
    std::snprintf(what, sizeof what,
                  "no %d x %d mode at 24 or 32 bits could be set: the display's screen is %d-bit%s",
                  board->w, board->h, colours.depth, colours.true_colour ? "" : " colour-mapped");
    return give_up(what, "");
  }
  const bool own = frames_possible();
  view_settings settings;
  const layout view = place_picture(settings, own);
  const bool full = !settings.window;
  dress(view, full, early);
  if (own) {
    place_before_map();
    watch_window(settings);
  }
  const pixel_order loaded_as = pixel_order_now(24);
  if (!screen_mode(own ? screen_w : view.window.w, own ? screen_h : view.window.h)) {
    char what[80];
    std::snprintf(what, sizeof what, "no %d x %d mode at 24 or 32 bits could be set: ", board->w,
                  board->h);
    return give_up(what, allegro_error[0] ? allegro_error : "the display refused");
  }
  if (full)
    ask_full_screen();
  // From here on every screen draws on the canvas, and the presenter puts it on the window.
  const placement at{view.n, view.x, view.y, view.w, view.h};
  if (own ? !start_presenting(x_frames(), screen_w, screen_h, at)
          : !start_presenting(screen, screen_w, screen_h, at, push_to_display))
    return give_up("not enough memory for the picture", "");
  if (own) {
    on_wake(
        [] {
          follow_window();
          show_again_when_due();
        },
        until_shown_again);
    follow_now();
  }
  // The background and the font in the pixel format of the screen, now that it is known: the
  // same colours in another order, or, on a screen of another depth, loaded again.
  const std::pair<BITMAP **, const char *> early_pictures[] = {{&board, "graphics/board.pcx"},
                                                                {&fnt, "graphics/font.pcx"}};
  for (auto [picture, name] : early_pictures) {
    if (*picture && bitmap_color_depth(*picture) == get_color_depth()) {
      reorder_pixels(*picture, loaded_as);
    } else {
      drop(*picture);
      *picture = load_pcx(name, nullptr);
    }
  }
  if (!board)
    return give_up("graphics/board.pcx is damaged; ", "reinstall the game directory");
  if (!fnt)
    return give_up("graphics/font.pcx is damaged; ", "reinstall the game directory");
  install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr);
  set_trans_blender(0, 0, 0, 128);
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  start_pads();
  // From here on the waits sleep until a key or a tick comes, and the close button ends the run.
  arm_waits();

  return true;
}

void close_game()
{
  drop(komp);
  komp = nullptr;
  arm_waits(false);
  on_wake(nullptr);
  stop_pads();
  unwatch_window();
  // Freed here and not left to the exit: the library shuts down before any later clean-up runs.
  release_shared();
  stop_presenting();
  drop_frames();
  end_as_signalled();
}
