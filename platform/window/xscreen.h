// The game's window on the X display, beyond what the library does itself: which monitor it
// goes on, its name, class and icon, the full-screen request, and sending each frame at once.
// Everything here needs the library started on X (after allegro_init); without X it does
// nothing and the monitor is 640 x 480.
#pragma once

#include "platform/window/view.h"

#include <string>
#include <vector>

// Keeps the library from giving the window its own icon: called before allegro_init(), so that
// the only icon the window has is the game's.
void no_library_icon();

// The monitor the pointer is on (RandR's monitors), else the whole X screen.
area pointer_monitor();

// An icon for the window manager: for each size, its width, height, then its pixels as
// 0xAARRGGBB, row by row (the layout of _NET_WM_ICON).
using window_icon = std::vector<unsigned long>;

// Names the window and gives it its icon, and places it; with full, asks the window manager to
// show it full screen. Called before the graphics mode maps the window.
void dress_window(const char *title, const char *wm_class, const window_icon &icon, const area &at,
                  bool full);
// Names the window anew, as the desktop shows it (its title and icon name), once it is open;
// and a note after that name for a while (the network's round trip, say), none when empty.
void name_window(const std::string &title);
void note_on_window(const std::string &note);
// Whether the game plays in a window now rather than full screen: the screen choice it started
// with, until F11 changes it.
bool window_chosen();
// Whether F11 has switched the screen since the start. From then on window_chosen() is the
// player's choice, which the settings keep; before, it may be a screen given for this run alone.
bool screen_switched();

// For a window whose picture the game shows itself (xframes.h): the window comes up at the
// place and size given to dress_window, with size hints that let the manager move, resize and maximise it and show it
// full screen. Called before the graphics mode maps the window.
void place_before_map();

// After the graphics mode has mapped the window: asks a window manager again for full screen,
// in the way the desktop standard asks of a mapped window, on the monitor the window is on.
void ask_full_screen();

// From here on (called before the window is mapped) the window is watched: its size as the
// manager, the player or the screen changes it, F11, and the keyboard's focus (keys.h). The
// picture follows the window with the settings in v.
void watch_window(const view_settings &v);
// Puts the picture where it belongs in the window now, once presenting has started.
void follow_now();
// When the window changed its size or was uncovered since the last look, puts the picture
// where it belongs now and shows it whole. On the thread that draws: every wait calls it.
void follow_window();
// Stops watching, before the library shuts down.
void unwatch_window();

// Sends everything drawn so far to the display and waits until it has taken it.
void push_to_display();
