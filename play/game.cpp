// A whole game: setup, the paced loop, the end picture and the verdict.
#include "play/game.h"
#include "shell/present.h"
#include "shell/waits.h"
#include "shell/worm.h"
#include "text/text.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

int wide() { return board ? board->w : screen->w; }
int high() { return board ? board->h : screen->h; }

// Left edge of player i's score plate area: top left for player 1, top right for player 2.
int plate_x(int i) { return (wide() - 75) * i; }

std::string number(int n) { return std::to_string(n); }

// Seven items by index: three good, two bad, two wobble.
void fill_items(state &s)
{
  for (int m = 0; m < item_count; m++) {
    entity &it = s.item[m];
    it = {};
    if (m < 3)
      it.dx = 0, it.len = 5, it.score = s.speed + 5, it.sprite = 122;
    else if (m < 5)
      it.dx = 1, it.len = 5, it.score = s.speed - 10, it.sprite = 156;
    else
      it.dx = 2, it.len = 0, it.score = 0, it.sprite = 68, it.wobble = 100;
  }
}

// Reads every key that is waiting and forgets it.
void drain_keys()
{
  while (keypressed())
    readkey();
}

} // namespace

void setup_game(state &s, int players, int speed, bool timed)
{
  s = state{};
  // The key tables, plates and verdict know two players; anything else plays as the nearest.
  s.players = players < 1 ? 1 : players > 2 ? 2 : players;
  s.speed = speed;

  s.red = makecol(255, 0, 0);
  s.field = create_sub_bitmap(screen, field_left, field_top, field_w, field_h);
  s.plates = load_pcx("graphics/boards.pcx", nullptr);
  s.sprites = load_pcx("graphics/sprites.pcx", nullptr);
  if (timed) {
    install_int(fpscount, 1000);
    start_ticks(blocker, 65 - 10 * speed);
    s.timed = true;
  }

  // A fresh background for every game; the last one holds the previous end picture.
  if (BITMAP *fresh = load_pcx("graphics/board.pcx", nullptr)) {
    if (board)
      destroy_bitmap(board);
    board = fresh;
  }

  s.samples[1] = load_sample("sound/ueh.wav");
  s.samples[0] = load_sample("sound/mmm.wav");
  s.samples[2] = load_sample("sound/groovey.wav");

  if (board)
    blit(board, screen, 0, 0, 0, 0, board->w, board->h);

  s.left_key[0] = KEY_LEFT, s.left_key[1] = KEY_A;
  s.right_key[0] = KEY_RIGHT, s.right_key[1] = KEY_D;
  s.fast_key[0] = KEY_SPACE, s.fast_key[1] = KEY_LCONTROL;

  for (int i = 0; i < s.players; i++) {
    for (point &p : s.trail[i])
      p = {offfield, offfield};
    s.slot[i] = 0;
    s.dir[i] = 16 * i + 8;
    s.maxlen[i] = 10;
    s.worm[i] = {297, 430 - 426 * i, 0, 16 * i - 8, 1, 0, 102 + 10 * i, 0};
  }

  fill_items(s);
  for (int m = 0; m < item_count; m++) {
    place(s.item[m]);
    draw_item(s, m);
  }

  s.ended = 0;
  s.scored = false;
  present_all();
}

void draw_plate(state &s, int i)
{
  int x = plate_x(i);
  area whole_screen{0, 0, screen->w, screen->h};
  if (board) {
    blit(board, screen, x, 0, x, 0, 75, 30);
    drawn(s, {x, 0, 75, 30}, whole_screen);
  }
  std::string text = number(s.worm[i].score);
  writer(text.c_str(), screen, x + 5, 30);
  changed(x + 5, 0, 20 * int(text.size() - 1) + 29, 30);
  if (fnt) {
    // Each glyph is a 29 x 30 cell that reaches from the top row down to the text's baseline.
    int n = int(text.size());
    s.paint.glyphs += n;
    s.paint.pixels += 29 * 30 * n;
    touch(s, {x + 5, 0, 20 * (n - 1) + 29, 30});
  }
}

void release_game(state &s)
{
  if (s.timed) {
    remove_int(fpscount);
    remove_int(blocker);
    s.timed = false;
  }
  if (s.field)
    destroy_bitmap(s.field);
  if (s.sprites)
    destroy_bitmap(s.sprites);
  if (s.plates)
    destroy_bitmap(s.plates);
  for (SAMPLE *&smp : s.samples) {
    if (smp)
      destroy_sample(smp);
    smp = nullptr;
  }
  s.field = s.sprites = s.plates = nullptr;
}

int finish_game(state &s)
{
  int w = wide(), h = high();
  // The last frame, tinted, with the plates on top: the background of the screens that follow.
  if (board)
    blit(screen, board, 0, 0, 0, 0, w, h);
  int blue = std::rand() % 128;
  int red = std::rand() % 128;
  if (board) {
    rectfill(board, 23, 23, 617, 457, makecol(red, 0, blue));
    if (s.plates) {
      masked_blit(s.plates, board, 0, 0, 0, 0, 101, 35);
      masked_blit(s.plates, board, 101, 0, w - 101, 0, 101, 35);
    }
  }
  if (s.timed)
    nap(500);

  if (s.players == 2) {
    if (s.ended == 1 || s.ended == 2)
      s.worm[s.ended - 1].score -= 50;
    for (int i = 0; i < 2; i++)
      writer(number(s.worm[i].score).c_str(), board, plate_x(i) + 5, 30);
    if (board)
      blit(board, screen, 0, 0, 0, 0, w, h);
    int one = s.worm[0].score, two = s.worm[1].score;
    if (one > two)
      writer("player 1 wins", screen, w / 2 - 130, h / 2 - 15);
    else if (two > one)
      writer("player 2 wins", screen, w / 2 - 130, h / 2 - 15);
    else
      writer("stalemate", screen, w / 2 - 90, h / 2 - 15);
    present_all();
    drain_keys();
    next_key();
  }

  writer(number(s.worm[0].score).c_str(), board, 5, 30);
  release_game(s);
  return s.worm[0].score;
}

int playgame(int players, int speed)
{
  auto s = std::make_unique<state>(); // two 512-point trails: kept off the stack
  setup_game(*s, players, speed, true);
  while (!s->ended) {
    wait_tick();
    if (closing()) {
      // The window is going: no end picture, no verdict, nothing to score.
      release_game(*s);
      return s->worm[0].score;
    }
    game_tick(*s);
    present();
  }
  return finish_game(*s);
}
