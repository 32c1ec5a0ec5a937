// The play screen: a game's setup, its end picture and verdict, the screen's answer to the rules'
// events (the drawer's and the sounds'), and the paced loop of a game at this machine.
#include "play/game.h"

#include "platform/services/keys.h"
#include "platform/services/pads.h"
#include "platform/services/sound.h"
#include "platform/services/timers.h"
#include "platform/services/waits.h"
#include "platform/shared.h"
#include "platform/window/present.h"
#include "play/board.h"
#include "play/replay.h"
#include "text/text.h"

#include <memory>
#include <string>

namespace {

std::string number(int n) { return std::to_string(n); }

} // namespace

void hear(const voices &v, const event &e)
{
  if (e.what == happened::ate)
    sound(v.by_kind[e.kind], volume, e.value * 256 / 594, 1000, false);
}

void setup_game(state &s, int players, int speed, bool timed)
{
  s = state{};
  s.red = colour(255, 0, 0);
  s.field = part_of(screen, field_left, field_top, field_w, field_h);
  s.plates = load_picture("graphics/boards.pcx");
  s.sprites = load_picture("graphics/sprites.pcx");
  if (timed) {
    tick_every(fpscount, 1000);
    start_ticks(blocker, tick_ms(speed));
    s.timed = true;
  }

  // A fresh background for every game; the last one holds the previous end picture.
  if (BITMAP *fresh = load_picture("graphics/board.pcx")) {
    drop(board);
    board = fresh;
  }

  s.sounds.by_kind[skull] = load_sound("sound/ueh.wav");
  s.sounds.by_kind[apple] = load_sound("sound/mmm.wav");
  s.sounds.by_kind[spiral] = load_sound("sound/groovey.wav");

  if (board)
    copy(board, screen, 0, 0, 0, 0, width(board), height(board));

  // Only a focus lost from here on pauses the game; the pads steer now, they are no keys.
  focus_gone();
  pads_as_keys(pad_keys::none);
  start_match(s, players, speed, program_draws(), s.happenings);
  show(s);
  present_all();
}

void show(state &s, bool again, bool sounded)
{
  for (const event &e : s.happenings) {
    if (!again) {
      if (sounded)
        hear(s.sounds, e);
      if (e.what == happened::stepped)
        counter += 1;
    }
    draw(s, e);
  }
  s.happenings.clear();
}

void game_tick(state &s) { play_tick(s, read_keys(s.keys)); }

void play_tick(state &s, const input &in)
{
  tick(s, in, s.happenings);
  show(s);
}

void release_game(state &s)
{
  pads_as_keys(pad_keys::any_key);
  if (s.timed) {
    stop_ticks(fpscount);
    stop_ticks(blocker);
    s.timed = false;
  }
  drop(s.field);
  drop(s.sprites);
  drop(s.plates);
  for (SAMPLE *&smp : s.sounds.by_kind) {
    drop(smp);
    smp = nullptr;
  }
  s.field = s.sprites = s.plates = nullptr;
}

int finish_game(state &s)
{
  int w = wide(), h = high();
  // The program's random numbers go on from where the match's stand, as one stream.
  program_draws() = s.rng;
  // The last frame, tinted as the title tints it, with the plates on top: the background of the
  // screens that follow.
  if (board)
    copy(screen, board, 0, 0, 0, 0, w, h);
  int tint = tint_colour();
  if (board)
    prepare_board(board, s.plates, tint);
  if (s.timed)
    nap(500);

  if (s.players == 2) {
    end_penalty(s);
    for (int i = 0; i < 2; i++)
      writer(number(s.worm[i].score).c_str(), board, plate_x(i) + 5, 30);
    if (board)
      copy(board, screen, 0, 0, 0, 0, w, h);
    switch (winner(s)) {
    case 1:
      writer("player 1 wins", screen, w / 2 - 130, h / 2 - 15);
      break;
    case 2:
      writer("player 2 wins", screen, w / 2 - 130, h / 2 - 15);
      break;
    default:
      writer("stalemate", screen, w / 2 - 90, h / 2 - 15);
    }
    present_all();
    pads_as_keys(pad_keys::any_key);
    discard_keys();
    next_key();
  }

  writer(number(s.worm[0].score).c_str(), board, 5, 30);
  release_game(s);
  return s.worm[0].score;
}

int playgame(int players, int speed, replay *keep)
{
  auto s = std::make_unique<state>(); // two 512-point trails: kept off the stack
  const draws from = program_draws();
  setup_game(*s, players, speed, true);
  // Kept only when asked for: a checksum of the whole record every tick is not free.
  recorder rec;
  if (keep)
    rec.begin(*s, from);
  while (!s->ended) {
    wait_tick();
    if (closing()) {
      // The window is going: no end picture, no verdict, nothing to score.
      release_game(*s);
      if (keep)
        *keep = std::move(rec.game);
      return s->worm[0].score;
    }
    const input in = read_keys(s->keys);
    play_tick(*s, in);
    if (keep)
      rec.add(in, *s);
    present();
  }
  if (keep)
    *keep = std::move(rec.game);
  return finish_game(*s);
}
