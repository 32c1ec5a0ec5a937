// The main menu: eight entries, a marker on the current one, and the three settings beside theirs.
#include "platform/services/data.h"
#include "platform/services/keys.h"
#include "platform/services/pads.h"
#include "platform/services/sound.h"
#include "platform/services/waits.h"
#include "platform/shared.h"
#include "platform/window/present.h"
#include "shell/shell.h"
#include "text/text.h"

#include <cstdio>

namespace {

// The entries top to bottom, each with its left edge as an offset from the middle of the screen.
struct entry {
  const char *text;
  int dx;
};
const entry entries[8] = {
    {"one player game", -150}, {"two player game", -150}, {"help", -40},  {"high scores", -110},
    {"set speed:", -100},      {"music:", -60},           {"sound volume:", -140}, {"exit", -40},
};

const int speed_entry = 4, music_entry = 5, volume_entry = 6, exit_entry = 7;

// The value beside a setting: where it is written and the patch of background that wipes it.
struct field {
  int y;     // bottom edge of the text
  int width; // of the wiping patch, which starts 30 rows above y
};
const field speed_field{260, 30}, music_field{300, 30}, volume_field{340, 41};

// Left edge of every value.
int field_x() { return width(board) / 2 + 130; }

void draw_value(const field &f, int value)
{
  char digits[12];
  std::snprintf(digits, sizeof digits, "%d", value);
  writer(digits, screen, field_x(), f.y);
}

void redraw_value(const field &f, int value)
{
  copy(board, screen, field_x(), f.y - 30, field_x(), f.y - 30, f.width, 30);
  draw_value(f, value);
}

// The marker and the piece of screen it covers.
struct marker {
  BITMAP *pic = nullptr;
  BITMAP *under = nullptr;

  int x() const { return (width(board) - width(pic)) / 2; }
  static int y(int n) { return 40 * n + 55; }

  void put(int n)
  {
    copy(screen, under, x(), y(n), 0, 0, width(pic), height(pic));
    copy_masked(pic, screen, 0, 0, x(), y(n), width(pic), height(pic));
  }
  void take(int n) { copy(under, screen, 0, 0, x(), y(n), width(pic), height(pic)); }
};

// Stands in for a marker picture that would not load: a thin frame around the entry, so the
// menu can still be used. Filling sub-bitmaps keeps clear of the translucent drawing mode.
BITMAP *plain_marker()
{
  const int w = 440, h = 50, t = 2;
  BITMAP *pic = new_picture(w, h);
  wipe_to(pic, mask_colour(pic));
  const int sides[4][4] = {{0, 0, w, t}, {0, h - t, w, t}, {0, 0, t, h}, {w - t, 0, t, h}};
  for (const auto &s : sides) {
    BITMAP *edge = part_of(pic, s[0], s[1], s[2], s[3]);
    wipe_to(edge, colour(255, 255, 255));
    drop(edge);
  }
  return pic;
}

void music_on()
{
  music = 1;
  if (komp)
    play_tune(komp, true);
}

// Stops whatever tune is playing.
void music_off()
{
  music = 0;
  stop_tune();
}

} // namespace

void mmenu(int *choice, int *speed)
{
  int n = *choice;
  int s = *speed;

  SAMPLE *click = load_sound("sound/mm2.wav");
  marker m;
  m.pic = load_whole_pcx("graphics/select.pcx");
  if (!m.pic)
    m.pic = plain_marker();
  m.under = new_picture(width(m.pic), height(m.pic));

  const int mid = width(board) / 2;
  copy(board, screen, 0, 0, 0, 0, width(board), height(board));
  hold_screen();
  for (int i = 0; i < 8; i++)
    writer(entries[i].text, screen, mid + entries[i].dx, 100 + 40 * i);
  let_screen_go();
  // The values go down before the marker, so that what it saves under itself holds them too
  // wherever it overlaps a field; taking it away later then never wipes a digit.
  draw_value(speed_field, s);
  draw_value(music_field, music);
  draw_value(volume_field, volume / 25);
  m.put(n);
  present_all();

  // The pads' sticks and d-pads are the arrow keys here, and button 0 is Enter.
  pads_as_keys(pad_keys::menu);
  discard_keys();

  for (;;) {
    const int k = next_key() >> 8;
    if (closing()) {
      n = exit_entry; // the window is going, as if by "exit"
      break;
    }
    if (k == KEY_ENTER && (n < speed_entry || n == exit_entry))
      break;
    m.take(n);

    // The rows are tried in order; at most one applies, and an unknown key only blinks the marker.
    if (k == KEY_UP) {
      n = n == 0 ? 7 : n - 1;
      sound(click, volume, 127, 400 + 200 * n, false);
    } else if (k == KEY_DOWN) {
      n = n == 7 ? 0 : n + 1;
      sound(click, volume, 127, 400 + 200 * n, false);
    } else if (k == KEY_RIGHT && n == speed_entry) {
      if (s < 5)
        s++;
      redraw_value(speed_field, s);
      sound(click, volume, 127, 400 + 300 * s, false);
    } else if (k == KEY_LEFT && n == speed_entry) {
      if (s > 1)
        s--;
      redraw_value(speed_field, s);
      sound(click, volume, 127, 400 + 300 * s, false);
    } else if (k == KEY_RIGHT && n == music_entry) {
      if (music == 0) {
        music_on();
        redraw_value(music_field, music);
      }
      sound(click, volume, 127, 1000, false);
    } else if (k == KEY_LEFT && n == music_entry) {
      if (music == 1) {
        music_off();
        redraw_value(music_field, music);
      }
      sound(click, volume, 127, 400, false);
    } else if (k == KEY_RIGHT && n == volume_entry) {
      if (volume <= 249) {
        volume += 25;
        redraw_value(volume_field, volume / 25);
      }
      sound(click, volume, 127, 500 + 4 * volume, false);
    } else if (k == KEY_LEFT && n == volume_entry) {
      // Already silent: not even a click, and nothing to redraw.
      if (volume != 0) {
        volume -= 25;
        redraw_value(volume_field, volume / 25);
        sound(click, volume, 127, 500 + 4 * volume, false);
      }
    }

    m.put(n);
    present();
  }

  pads_as_keys(pad_keys::any_key);
  drop(click);
  drop(m.pic);
  drop(m.under);
  *choice = n;
  *speed = s;
}
