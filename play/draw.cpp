// Drawing on the field and placing items. Each drawing helper does nothing when a picture, the
// background or the field itself is missing, so a game with a lost file still plays.
//
// Every drawing of play is counted and tells the canvas what it covered: which items still lie
// untouched on top of their squares, and which characters of the rate line still stand. A step
// then draws only those that something has drawn over, and the screen comes out as if it had
// drawn them all.
#include "play/game.h"
#include "shell/present.h"
#include "shell/worm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr area field_area{field_left, field_top, field_w, field_h};

area meet(area a, area b)
{
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool empty(area a) { return a.w <= 0 || a.h <= 0; }

bool overlap(area a, area b) { return !empty(meet(a, b)); }

// An item's square on the screen, at the place given.
area square(const entity &it) { return {it.x - 16 + field_left, it.y - 16 + field_top, 33, 33}; }

area screen_area() { return {0, 0, screen ? screen->w : 0, screen ? screen->h : 0}; }

bool still_shown(const state &s, int m)
{
  const entity &now = s.item[m], &then = s.paint.at[m];
  return s.paint.shown[m] && now.x == then.x && now.y == then.y && now.sprite == then.sprite;
}

// The rate line's row on the screen: under the field, in the built-in font.
int rate_y() { return (board ? board->h : screen->h) - 10; }

// Forgets the items above index above whose squares meet a.
void cover_items(state &s, area a, int above)
{
  canvas &c = s.paint;
  for (int m = above + 1; m < item_count; m++)
    if (c.shown[m] && overlap(a, square(c.at[m])))
      c.shown[m] = false;
}

// Counts one copy or sprite onto the screen, over the part on of it that lands, and marks it
// for the presenter.
void count(state &s, area on)
{
  s.paint.blits += 1;
  s.paint.pixels += long(on.w) * on.h;
  changed(on.x, on.y, on.w, on.h);
}

// Marks text drawn on the screen for the presenter.
void lettered(area a) { changed(a.x, a.y, a.w, a.h); }

} // namespace

void place(entity &it)
{
  it.x = 20 + std::rand() % 554;
  it.y = 20 + std::rand() % 394;
}

void touch(state &s, area a, int above)
{
  if (empty(a))
    return;
  cover_items(s, a, above);
  canvas &c = s.paint;
  if (c.cells && overlap(a, {0, c.line_y, c.cells * text_length(font, " "), text_height(font)}))
    c.cells = 0;
}

void drawn(state &s, area a, area clip)
{
  area on = meet(a, clip);
  if (empty(on))
    return;
  count(s, on);
  touch(s, on);
}

void draw_item(state &s, int m)
{
  if (!s.sprites || !s.field)
    return;
  const entity &it = s.item[m];
  masked_blit(s.sprites, s.field, it.sprite, 0, it.x - 16, it.y - 16, 33, 33);
  area on = meet(square(it), field_area);
  canvas &c = s.paint;
  if (!empty(on))
    count(s, on);
  // Only the items drawn after this one lie over it; those before it stay as they are beneath.
  touch(s, on, m);
  c.shown[m] = true;
  c.at[m] = it;
  c.redrawn |= 1u << m;
}

void draw_items(state &s)
{
  s.paint.redrawn = 0;
  for (int m = 0; m < item_count; m++)
    if (s.paint.whole || !still_shown(s, m))
      draw_item(s, m);
}

void draw_dot(state &s, int i, point p)
{
  if (s.sprites && s.field) {
    masked_blit(s.sprites, s.field, s.worm[i].sprite, 0, p.x - 4, p.y - 4, 9, 9);
    drawn(s, {p.x - 4 + field_left, p.y - 4 + field_top, 9, 9}, field_area);
  }
}

void unveil(state &s, int x, int y, int size)
{
  if (board && s.field) {
    blit(board, s.field, x + field_left, y + field_top, x, y, size, size);
    drawn(s, {x + field_left, y + field_top, size, size}, field_area);
  }
}

void draw_rate(state &s, int i)
{
  canvas &c = s.paint;
  int y = rate_y();
  if (c.whole) {
    // Background colour 0, opaque: the line wipes its own old figures.
    int shown = fps.load();
    textprintf_ex(screen, font, 0, y, s.red, 0, "%d fps, %d length", shown, s.worm[i].len);
    char text[sizeof c.line];
    int n = std::snprintf(text, sizeof text, "%d fps, %d length", shown, s.worm[i].len);
    cover_items(s, meet({0, y, text_length(font, text), text_height(font)}, screen_area()), -1);
    lettered({0, y, text_length(font, text), text_height(font)});
    c.glyphs += n;
    c.pixels += long(text_length(font, text)) * text_height(font);
    c.cells = 0;
    return;
  }

  char text[sizeof c.line];
  int n = std::snprintf(text, sizeof text, "%d fps, %d length", fps.load(), s.worm[i].len);
  n = std::clamp(n, 0, int(sizeof text) - 1);
  int cell = text_length(font, " ");
  // In a font whose every glyph fills a cell of one width, opaque, a character printed on its
  // own is the same pixels as within the line: print only the cells that differ.
  bool cellwise = text_length(font, text) == n * cell;
  if (!cellwise || y != c.line_y)
    c.cells = 0;

  for (int from = 0; from < n;) {
    auto known = [&](int k) { return cellwise && k < c.cells && c.line[k] == text[k]; };
    if (known(from)) {
      from++;
      continue;
    }
    int to = from + 1;
    while (to < n && !known(to))
      to++;
    char run[sizeof c.line];
    std::copy(text + from, text + to, run);
    run[to - from] = 0;
    textout_ex(screen, font, run, from * cell, y, s.red, 0);
    cover_items(s, meet({from * cell, y, text_length(font, run), text_height(font)}, screen_area()),
                -1);
    lettered({from * cell, y, text_length(font, run), text_height(font)});
    c.glyphs += to - from;
    c.pixels += long(text_length(font, run)) * text_height(font);
    from = to;
  }
  if (cellwise) {
    std::copy(text, text + n, c.line);
    c.cells = std::max(c.cells, n);
    c.line_y = y;
  }
}
