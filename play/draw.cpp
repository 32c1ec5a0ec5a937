// The drawer of play: the field, the items, the score plates and the rate line. Each drawing
// helper does nothing when a picture, the background or the field itself is missing, so a game
// with a lost file still plays.
//
// Every drawing of play is counted and tells the drawer's memory what it covered: which items still lie
// untouched on top of their squares, and which characters of the rate line still stand. A step
// then draws only those that something has drawn over, and the screen comes out as if it had
// drawn them all.
#include "play/draw.h"

#include "platform/services/timers.h"
#include "platform/shared.h"
#include "text/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr area field_area{field_left, field_top, field_w, field_h};

// An item's square on the screen, at the place given.
area square(const drawn_item &it) { return {it.x - 16 + field_left, it.y - 16 + field_top, 33, 33}; }

area screen_area() { return {0, 0, screen ? width(screen) : 0, screen ? height(screen) : 0}; }

bool still_shown(const drawer &d, int m, drawn_item now)
{
  const drawn_item &then = d.known.at[m];
  return d.known.shown[m] && now.x == then.x && now.y == then.y && now.sprite == then.sprite;
}

// Item m as the pass finds it: drawn again unless it still lies untouched where it is. The pass
// goes through the items in index order, so item 0 begins it.
void pass_item(drawer &d, int m, drawn_item it)
{
  if (m == 0)
    d.known.redrawn = 0;
  if (d.known.whole || !still_shown(d, m, it))
    draw_item(d, m, it);
}

// The rate line's row on the screen: under the field, in the built-in font.
int rate_y() { return high() - 10; }

// Forgets the items above index above whose squares meet a.
void cover_items(drawer &d, area a, int above)
{
  screen_memory &c = d.known;
  for (int m = above + 1; m < item_count; m++)
    if (c.shown[m] && overlap(a, square(c.at[m])))
      c.shown[m] = false;
}

// Counts one copy or sprite onto the screen, over the part on of it that lands.
void count(drawer &d, area on)
{
  d.known.counts.blits += 1;
  d.known.counts.pixels += long(on.w) * on.h;
}

} // namespace

void draw(drawer &d, const event &e)
{
  switch (e.what) {
  case happened::left:
    unveil(d, e.at.x - 4, e.at.y - 4, 9);
    break;
  case happened::mended:
  case happened::moved:
  case happened::retraced:
    draw_dot(d, e.value, e.at);
    break;
  case happened::ate:
    unveil(d, e.at.x - 16, e.at.y - 16, 33);
    break;
  case happened::lies:
    pass_item(d, e.item, {e.at.x, e.at.y, e.value});
    break;
  case happened::scored:
    draw_plate(d, e.who, e.value);
    break;
  case happened::stepped:
    draw_rate(d, e.value);
    break;
  case happened::ended:
    break;
  }
}

void touch(drawer &d, area a, int above)
{
  if (empty(a))
    return;
  cover_items(d, a, above);
  screen_memory &c = d.known;
  if (c.cells && overlap(a, {0, c.line_y, c.cells * print_width(" "), print_height()}))
    c.cells = 0;
}

void drawn(drawer &d, area a, area clip)
{
  area on = meet(a, clip);
  if (empty(on))
    return;
  count(d, on);
  touch(d, on);
}

void draw_item(drawer &d, int m, drawn_item it)
{
  if (!d.sprites || !d.field)
    return;
  copy_masked(d.sprites, d.field, it.sprite, 0, it.x - 16, it.y - 16, 33, 33);
  area on = meet(square(it), field_area);
  screen_memory &c = d.known;
  if (!empty(on))
    count(d, on);
  // Only the items drawn after this one lie over it; those before it stay as they are beneath.
  touch(d, on, m);
  c.shown[m] = true;
  c.at[m] = it;
  c.redrawn |= 1u << m;
}

void draw_items(drawer &d, const entity (&items)[item_count])
{
  for (int m = 0; m < item_count; m++)
    pass_item(d, m, {items[m].x, items[m].y, items[m].sprite});
}

void draw_dot(drawer &d, int sprite, point p)
{
  if (d.sprites && d.field) {
    copy_masked(d.sprites, d.field, sprite, 0, p.x - 4, p.y - 4, 9, 9);
    drawn(d, {p.x - 4 + field_left, p.y - 4 + field_top, 9, 9}, field_area);
  }
}

void unveil(drawer &d, int x, int y, int size)
{
  if (board && d.field) {
    copy(board, d.field, x + field_left, y + field_top, x, y, size, size);
    drawn(d, {x + field_left, y + field_top, size, size}, field_area);
  }
}

int plate_x(int i) { return (wide() - 75) * i; }

void draw_plate(drawer &d, int i, int score)
{
  int x = plate_x(i);
  area whole_screen{0, 0, width(screen), height(screen)};
  if (board) {
    copy(board, screen, x, 0, x, 0, 75, 30);
    drawn(d, {x, 0, 75, 30}, whole_screen);
  }
  std::string text = std::to_string(score);
  writer(text.c_str(), screen, x + 5, 30);
  if (fnt) {
    // Each glyph is a 29 x 30 cell that reaches from the top row down to the text's baseline.
    int n = int(text.size());
    d.known.counts.glyphs += n;
    d.known.counts.pixels += 29 * 30 * n;
    touch(d, {x + 5, 0, 20 * (n - 1) + 29, 30});
  }
}

void draw_rate(drawer &d, int length)
{
  screen_memory &c = d.known;
  int y = rate_y();
  if (c.whole) {
    // Background colour 0, opaque: the line wipes its own old figures.
    int shown = fps.load();
    char text[sizeof c.line];
    int n = std::snprintf(text, sizeof text, "%d fps, %d length", shown, length);
    print(screen, text, 0, y, d.red);
    cover_items(d, meet({0, y, print_width(text), print_height()}, screen_area()), -1);
    c.counts.glyphs += n;
    c.counts.pixels += long(print_width(text)) * print_height();
    c.cells = 0;
    return;
  }

  char text[sizeof c.line];
  int n = std::snprintf(text, sizeof text, "%d fps, %d length", fps.load(), length);
  n = std::clamp(n, 0, int(sizeof text) - 1);
  int cell = print_width(" ");
  // In a font whose every glyph fills a cell of one width, opaque, a character printed on its
  // own is the same pixels as within the line: print only the cells that differ.
  bool cellwise = print_width(text) == n * cell;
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
    print(screen, run, from * cell, y, d.red);
    cover_items(d, meet({from * cell, y, print_width(run), print_height()}, screen_area()),
                -1);
    c.counts.glyphs += to - from;
    c.counts.pixels += long(print_width(run)) * print_height();
    from = to;
  }
  if (cellwise) {
    std::copy(text, text + n, c.line);
    c.cells = std::max(c.cells, n);
    c.line_y = y;
  }
}
