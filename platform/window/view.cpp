/*
 * Turns the text of the settings into values, and those into a scale, a size and a place by
 * whole-number arithmetic. lay_out sizes the window itself from the monitor, while place_in takes
 * the room as given; the fit branch of lay_out uses place_in for the picture's size. Both divide
 * by the picture's width and height, which must be above zero.
 */
#include "platform/window/view.h"

#include "platform/services/config_file.h"
#include "platform/window/fit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

view_settings read_view(const char *screen, const char *scale,
                        std::vector<std::string> &complaints)
{
  view_settings v;
  if (screen && *screen) {
    if (std::strcmp(screen, "window") == 0)
      v.window = true;
    else if (std::strcmp(screen, "full") != 0)
      complaints.push_back("screen = " + shown_value(screen) +
                           " in allegro.cfg is neither full nor window; playing full screen");
  }
  if (scale && std::strcmp(scale, "fit") == 0) {
    v.fit = true;
  } else if (scale && *scale && std::strcmp(scale, "auto") != 0) {
    // Just one character from 1 to 8 passes, so 0, 10 and 2x each end in a complaint and leave the
    // scale at auto.
    const bool digit = std::strlen(scale) == 1 && scale[0] >= '1' && scale[0] <= '0' + most_scale;
    if (digit)
      v.scale = scale[0] - '0';
    else
      complaints.push_back("scale = " + shown_value(scale) +
                           " in allegro.cfg is neither auto, fit nor a whole number from 1 to 8; "
                           "using auto");
  }
  return v;
}

const char *screen_for_run(const char *once, const char *kept,
                           std::vector<std::string> &complaints)
{
  // The result is one of the two pointers passed in, not a copy, and kept goes back unchecked,
  // null included.
  if (!once || !*once)
    return kept;
  if (std::strcmp(once, "full") == 0 || std::strcmp(once, "window") == 0)
    return once;
  complaints.push_back("WORM_SCREEN=" + shown_value(once) +
                       " is neither full nor window; the screen is the one allegro.cfg keeps");
  return kept;
}

layout lay_out(const view_settings &v, const area &monitor, int pic_w, int pic_h)
{
  // The room the picture may take: the whole monitor, or 90 % of it for a window.
  const int room_w = v.window ? monitor.w * 9 / 10 : monitor.w;
  const int room_h = v.window ? monitor.h * 9 / 10 : monitor.h;
  if (v.fit) {
    // Only the size and n are used: p.x and p.y centre the picture in the room, which for a window
    // is not the monitor.
    const placement p = place_in(v, room_w, room_h, pic_w, pic_h);
    layout l;
    l.n = p.n;
    l.w = p.w;
    l.h = p.h;
    if (v.window) {
      l.window = {monitor.x + (monitor.w - p.w) / 2, monitor.y + (monitor.h - p.h) / 2, p.w, p.h};
      return l;
    }
    l.window = {monitor.x, monitor.y, std::max(monitor.w, p.w), std::max(monitor.h, p.h)};
    l.x = (l.window.w - p.w) / 2;
    l.y = (l.window.h - p.h) / 2;
    return l;
  }
  // A 320 x 200 picture on a 1920 x 1080 monitor gives min(6, 5) = 5; for a window the room is
  // 1728 x 972, which gives 4.
  int fits = std::min(room_w / pic_w, room_h / pic_h);
  fits = std::clamp(fits, 1, most_scale);

  layout l;
  l.n = fits;
  if (v.scale > fits) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "scale %d does not fit %s on this %d x %d monitor; playing at %dx", v.scale,
                  v.window ? "a window" : "the screen", monitor.w, monitor.h, fits);
    l.complaint = line;
  } else if (v.scale > 0) {
    l.n = v.scale;
  }

  const int w = pic_w * l.n, h = pic_h * l.n;
  l.w = w;
  l.h = h;
  if (v.window) {
    l.window = {monitor.x + (monitor.w - w) / 2, monitor.y + (monitor.h - h) / 2, w, h};
    // A monitor smaller than the window: its top left corner stays on the monitor.
    l.window.x = std::max(l.window.x, monitor.x);
    l.window.y = std::max(l.window.y, monitor.y);
    return l;
  }
  // Never smaller than the picture, even on a monitor that is.
  l.window = {monitor.x, monitor.y, std::max(monitor.w, w), std::max(monitor.h, h)};
  l.x = (l.window.w - w) / 2;
  l.y = (l.window.h - h) / 2;
  return l;
}

placement place_in(const view_settings &v, int room_w, int room_h, int pic_w, int pic_h)
{
  placement p;
  // A room smaller than the picture takes the other branch even for fit, where the division gives
  // 0 and the clamp raises it to 1.
  if (v.fit && room_w >= pic_w && room_h >= pic_h) {
    const fit_size f = fit_in(pic_w, pic_h, room_w, room_h);
    p.w = f.w;
    p.h = f.h;
    // Rounded up, so that n blocks cover the fitted size both ways: 800 x 500 from 320 x 200 gives
    // 3, and exactly 640 x 400 gives 2.
    p.n = std::max((f.w + pic_w - 1) / pic_w, (f.h + pic_h - 1) / pic_h);
  } else {
    const int fits = std::clamp(std::min(room_w / pic_w, room_h / pic_h), 1, most_scale);
    // The chosen scale stays in v, so it returns when the room grows: for a 320 x 200 picture, 4
    // gives way to 2 at 640 x 400 and is back at 1280 x 800.
    p.n = v.scale > 0 && v.scale <= fits ? v.scale : fits;
    p.w = pic_w * p.n;
    p.h = pic_h * p.n;
  }
  p.x = std::max(0, (room_w - p.w) / 2);
  p.y = std::max(0, (room_h - p.h) / 2);
  return p;
}
