// A game over the network on the screen: the loop of its ticks, each side's own worm at once and
// the other's keys taken from the link as they come; the rollback drawn, with the screen put
// back under a tick played again; and the end, the same on both machines.
#include "play/net_game.h"

#include "platform/services/waits.h"
#include "platform/shared.h"
#include "platform/window/present.h"
#include "platform/window/take_back.h"
#include "platform/window/xscreen.h"
#include "play/replay.h"
#include "play/wire.h"
#include "text/text.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>

drawn_rollback::drawn_rollback(state &st, int me) : rollback(st, me), s(st) {}

void drawn_rollback::play(const input &in, bool again)
{
  const long t = at++;
  tick(s, in, s.happenings);
  // What this tick brought when it was played before.
  std::map<made_by, bool> before(sounds_made.lower_bound({t, INT_MIN, INT_MIN}),
                                 sounds_made.lower_bound({t + 1, INT_MIN, INT_MIN}));
  // The tick played last, of which this one is behind when it is played again.
  const long late_ms = (played() - 1 - t) * tick_ms(s.speed);
  for (const event &e : s.happenings) {
    if (e.what != happened::ate)
      continue;
    const made_by by{t, e.who, e.item};
    before.erase(by);
    if (sounds_made.count(by))
      continue;
    const bool sounded = !again || late_ms <= too_late_ms;
    sounds_made[by] = sounded;
    if (sounded)
      hear(s.sounds, e);
    else
      too_late++;
  }
  // Brought before, and no longer there: heard for nothing, or never missed.
  for (const auto &[gone, sounded] : before) {
    sounds_made.erase(gone);
    if (sounded)
      taken_back++;
    else
      too_late--;
  }
  show(s, again, false);
}

long drawn_rollback::sounds_taken_back() const
{
  long n = taken_back;
  for (auto it = sounds_made.lower_bound({played(), INT_MIN, INT_MIN}); it != sounds_made.end(); ++it)
    n += it->second;
  return n;
}

long drawn_rollback::sounds_too_late() const
{
  long n = too_late;
  for (auto it = sounds_made.lower_bound({played(), INT_MIN, INT_MIN}); it != sounds_made.end(); ++it)
    n -= !it->second;
  return n;
}

void drawn_rollback::keep(long t)
{
  rollback::keep(t);
  memory[t % kept_ticks] = s.known;
  keep_mark(t);
  at = t;
}

void drawn_rollback::put_back(long t)
{
  rollback::put_back(t);
  s.known = memory[t % kept_ticks];
  put_back_to(t);
  keep_mark(t);
  at = t;
}

void drawn_rollback::settle(long t)
{
  forget_before(t + 1);
  sounds_made.erase(sounds_made.begin(), sounds_made.lower_bound({t + 1, INT_MIN, INT_MIN}));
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

  // The window's name tells the round trip, anew every second.
  const long second = 1000 / tick_ms(speed);
  long ticks_waited = 0;
  while (out.how == net_outcome::over) {
    wait_tick();
    if (closing()) {
      out.how = net_outcome::closed;
      break;
    }
    if (ticks_waited++ % second == 0)
      if (const int ms = other.round_trip(); ms >= 0)
        note_on_window(std::to_string(ms) + " ms round trip");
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
  note_on_window("");
  out.corrections = rb->corrections;
  out.again_total = rb->again_total;
  out.again_most = rb->again_most;
  out.ticks = rb->settled();
  out.sounds_taken_back = rb->sounds_taken_back();
  out.sounds_too_late = rb->sounds_too_late();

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
