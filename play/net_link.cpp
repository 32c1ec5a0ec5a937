/*
 * Each network event goes first to the link of the game in play, then to the lobby unless that
 * link claimed it. Keys and done messages wait in the link's queue, which next() empties in order
 * of arrival, serving the network when it finds none. Departures show through gone() instead.
 */
#include "play/net_link.h"

#include "platform/services/net.h"
#include "play/wire.h"

namespace {

void (*lobby_of_run)(const net_event &) = nullptr;
net_link *in_play = nullptr;

// A queue that nobody reads for long holds no more than this.
constexpr std::size_t most_words = 4096;

void take(const net_event &e)
{
  if (in_play && in_play->take(e))
    return;
  if (lobby_of_run)
    lobby_of_run(e);
}

} // namespace

void link_lobby(void (*lobby)(const net_event &)) { lobby_of_run = lobby; }

void serve_link(int ms) { net_serve(ms, take); }

void serve_link_now() { serve_link(0); }

net_link::net_link(int who) : player(who) { in_play = this; }

net_link::~net_link()
{
  // A newer link may have registered itself since; its place must survive this one's end.
  if (in_play == this)
    in_play = nullptr;
}

void net_link::send(const message &m, bool sure)
{
  if (player && !left)
    net_send(player, encode_message(m), sure);
  net_flush();
}

bool net_link::next(message &m)
{
  if (words.empty())
    serve_link();
  if (words.empty())
    return false;
  m = words.front();
  words.pop_front();
  return true;
}

bool net_link::gone() { return !player || left || gave_up; }

int net_link::round_trip() { return player && !left ? net_round_trip(player) : -1; }

bool net_link::take(const net_event &e)
{
  if (!player || e.who != player)
    return false;
  if (e.what == net_event::left) {
    left = true;
    return false; // the lobby hears it too
  }
  if (e.what != net_event::datagram)
    return false;
  message m;
  if (!decode_message(e.bytes.data(), e.bytes.size(), m))
    return false;
  switch (m.kind) {
  case said::keys:
  case said::done:
    // With 4096 waiting, the newest word is dropped but still claimed, so the lobby does not get
    // it.
    if (words.size() < most_words)
      words.push_back(m);
    return true;
  case said::bye:
    left = true;
    return false;
  case said::ready:
    // Unlike left, this leaves send() and round_trip() working.
    if (m.speed == 0)
      gave_up = true;
    return false;
  default:
    return false;
  }
}
