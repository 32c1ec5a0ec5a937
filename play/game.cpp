// A whole game: setup, the paced loop, the end picture and the verdict; and the play screen's
// answer to the rules' events, the drawer's and the sounds'.
#include "play/game.h"

#include "platform/keys.h"
#include "platform/pads.h"
#include "platform/present.h"
#include "platform/shared.h"
#include "platform/sound.h"
#include "platform/timers.h"
#include "platform/waits.h"
#include "play/board.h"
#include "play/replay.h"
#include "play/rollback.h"
#include "text/text.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

std::string number(int n) { return std::to_string(n); }

// The sound of one event: a pickup's, panned with the worm's x across the field.
void hear(const voices &v, const event &e)
{
  if (e.what == happened::ate)
    sound(v.by_kind[e.kind], volume, e.value * 256 / 594, 1000, false);
}

} // namespace

void setup_game(state &s, int players, int speed, bool timed)
{
  s = state{};
  s.red = colour(255, 0, 0);
  s.field = part_of(screen, field_left, field_top, field_w, field_h);
  s.plates = load_picture("graphics/boards.pcx");
  s.sprites = load_picture("graphics/sprites.pcx");
  if (timed) {
    tick_every(fpscount, 1000);
    start_ticks(blocker, 65 - 10 * speed);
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

void show(state &s, bool again)
{
  for (const event &e : s.happenings) {
    if (!again) {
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

drawn_rollback::drawn_rollback(state &st, int me) : rollback(st, me), s(st) {}

void drawn_rollback::play(const input &in, bool again)
{
  tick(s, in, s.happenings);
  show(s, again);
}

void drawn_rollback::keep(long t)
{
  rollback::keep(t);
  memory[t % kept_ticks] = s.known;
  keep_mark(t);
}

void drawn_rollback::put_back(long t)
{
  rollback::put_back(t);
  s.known = memory[t % kept_ticks];
  put_back_to(t);
  keep_mark(t);
}

void drawn_rollback::settle(long t) { forget_before(t + 1); }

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

long replaygame(const replay &r)
{
  auto s = std::make_unique<state>();
  program_draws() = r.start;
  setup_game(*s, r.players, r.speed, true);
  long differs = -1;
  for (std::size_t t = 0; t < r.ticks.size() && !s->ended; t++) {
    wait_tick();
    if (closing() || read_keys(s->keys).escape) {
      release_game(*s);
      return differs;
    }
    play_tick(*s, r.ticks[t]);
    present();
    if (differs < 0 && !agrees(r, t + 1, *s))
      differs = long(t);
  }
  finish_game(*s);
  return differs;
}

namespace {

// The other side is taken to have left after this long without a word.
constexpr auto silence = std::chrono::milliseconds(2000);
// After the last tick, how long a side waits for the other's word that it has every key.
constexpr auto farewell = std::chrono::milliseconds(3000);

// One line over the picture, in the middle of the screen, shown for two seconds.
void say_over_game(const char *text)
{
  const int n = int(std::string(text).size());
  writer(text, screen, wide() / 2 - 10 * n, high() / 2 - 15);
  present();
  nap(2000);
}

} // namespace

net_outcome netgame(int me, int speed, const draws &from, std::uint8_t game, other_side &other,
                    replay *keep)
{
  using clock = std::chrono::steady_clock;
  net_outcome out;
  auto s = std::make_unique<state>();
  program_draws() = from;
  setup_game(*s, 2, speed, true);
  auto rb = std::make_unique<drawn_rollback>(*s, me);
  rb->begin(from);
  keep_under(true);
  auto heard = clock::now();
  bool they_are_done = false;
  message m;
  auto take_in = [&] {
    while (other.next(m)) {
      if (m.kind == said::bye) {
        out.how = net_outcome::left;
        continue;
      }
      if (m.game != game)
        continue; // a word of another game
      heard = clock::now();
      if (m.kind == said::keys)
        rb->take(m);
      else if (m.kind == said::done)
        they_are_done = true;
    }
    if (other.gone() || clock::now() - heard > silence)
      out.how = net_outcome::left;
  };

  while (out.how == net_outcome::over) {
    wait_tick();
    if (closing()) {
      out.how = net_outcome::closed;
      break;
    }
    take_in();
    rb->catch_up();
    if (rb->mismatch() >= 0) {
      out.how = net_outcome::parted;
      out.tick = rb->mismatch();
      break;
    }
    if (rb->over())
      break;
    if (rb->may_step())
      rb->step(side_of(read_keys(s->keys, false)));
    other.send(rb->keys_message(game), false);
    present();
  }
  keep_under(false);
  out.corrections = rb->corrections;
  out.again_total = rb->again_total;
  out.again_most = rb->again_most;
  out.ticks = rb->settled();

  if (out.how == net_outcome::over) {
    // Both sides have every key of the game; each says so, and waits a while for the other's
    // word, sending its keys on meanwhile in case the last ones were lost.
    message done;
    done.kind = said::done;
    done.game = game;
    done.end = std::uint32_t(rb->end());
    other.send(done, true);
    const auto until = clock::now() + farewell;
    while (!they_are_done && out.how == net_outcome::over && clock::now() < until &&
           !closing()) {
      wait_tick();
      take_in();
      other.send(rb->keys_message(game), false);
    }
    if (keep)
      *keep = rb->record();
    finish_game(*s);
    return out;
  }

  if (out.how == net_outcome::closed) {
    release_game(*s);
    return out;
  }
  if (out.how == net_outcome::parted) {
    std::fprintf(stderr, "worm: the two games parted at tick %ld; the game ends there\n",
                 out.tick);
    say_over_game("the two games differ");
  } else {
    say_over_game("the other player has left");
  }
  release_game(*s);
  return out;
}
