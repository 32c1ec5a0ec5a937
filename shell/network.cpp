#include "shell/network.h"

#include "platform/services/keys.h"
#include "platform/services/net.h"
#include "platform/services/waits.h"
#include "platform/shared.h"
#include "platform/window/picture.h"
#include "platform/window/present.h"
#include "platform/window/xscreen.h"
#include "play/net_game.h"
#include "play/net_link.h"
#include "play/replay.h"
#include "play/wire.h"
#include "shell/replay_files.h"
#include "text/text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifndef WORM_VERSION
#define WORM_VERSION "0"
#endif

namespace {

using clock = std::chrono::steady_clock;

const std::string version = WORM_VERSION;

role mine = role::alone;
std::string host_place; // the host as it was given, for the joiner's messages
int player = 0;        // the other player's link, 0 while there is none
bool welcomed = false; // it has said hello with our version
bool refused = false;  // the joiner was turned away
int their_speed = 0;   // the other player has chosen two players, at this speed (0: not)
bool started = false;  // the joiner: the host has started a game, as start tells
message start;
long dropped = 0; // datagrams that were not one of our messages
bool link_failed = false; // the joiner's link ended before the host said hello
std::uint8_t games = 0;

void send(int who, const message &m, bool sure) { net_send(who, encode_message(m), sure); }

message hello_of(said kind)
{
  message m;
  m.kind = kind;
  m.version = version;
  return m;
}

void lost_player()
{
  if (player && welcomed)
    std::fprintf(stderr, "worm: the other player has left\n");
  player = 0;
  welcomed = false;
  their_speed = 0;
  started = false;
}

// The joiner turned away by a host of another version, which it names.
void other_version(const std::string &theirs)
{
  std::fprintf(stderr, "worm: the game at %s is worm %s: this is worm %s\n", host_place.c_str(),
               theirs.c_str(), version.c_str());
  refused = true;
}

void take_event(const net_event &e)
{
  switch (e.what) {
  case net_event::joined:
    if (mine == role::joiner) {
      player = e.who;
      send(player, hello_of(said::hello), true);
    }
    return; // a host waits for the newcomer's hello
  case net_event::left:
    if (mine == role::joiner && !welcomed)
      link_failed = true;
    if (e.quiet)
      std::fprintf(stderr, "worm: dropped a link from %s that said no hello within %d s\n",
                   e.from.c_str(), quiet_most_ms / 1000);
    if (e.who == player)
      lost_player();
    return;
  case net_event::datagram:
    break;
  }
  message m;
  if (!decode_message(e.bytes.data(), e.bytes.size(), m)) {
    dropped++;
    return;
  }
  if (mine == role::host && m.kind == said::hello) {
    message no = hello_of(said::refuse);
    if (m.protocol != wire_protocol || m.version != version) {
      std::fprintf(stderr, "worm: refused a player of worm %s: this is worm %s\n",
                   m.version.c_str(), version.c_str());
      no.reason = refusal::version;
    } else if (player && player != e.who) {
      no.reason = refusal::full;
    } else {
      player = e.who;
      welcomed = true;
      send(player, hello_of(said::hello), true);
      std::fprintf(stderr, "worm: the other player has joined\n");
      return;
    }
    send(e.who, no, true);
    net_drop(e.who, true);
    return;
  }
  if (e.who != player) {
    dropped++;
    return;
  }
  switch (m.kind) {
  case said::hello: // the host's answer
    if (m.protocol == wire_protocol && m.version == version) {
      welcomed = true;
    } else {
      other_version(m.version);
    }
    break;
  case said::refuse:
    if (m.reason == refusal::version) {
      other_version(m.version);
    } else {
      std::fprintf(stderr, "worm: the game at %s has its two players already\n", host_place.c_str());
      refused = true;
    }
    break;
  case said::ready:
    // Chosen (1-5) or given up (0); given up just as the start went out, it also ends the game
    // that began, as its link sees (net_link.h).
    their_speed = m.speed;
    break;
  case said::start:
    if (mine == role::joiner) {
      start = m;
      started = true;
    }
    break;
  case said::keys:
  case said::done:
    break; // a word of no game in play: the game in play reads its own (net_link.h)
  case said::bye:
    lost_player();
    break;
  }
}

// ENet pings the other side and answers its pings only when served: four times a second at least.
std::chrono::nanoseconds serve_due() { return std::chrono::milliseconds(250); }

// Up to three lines in the middle of the screen, over its background.
void say(const char *first, const char *second, const char *third = "")
{
  copy(board, screen, 0, 0, 0, 0, width(board), height(board));
  const int mid = wide() / 2, y = high() / 2;
  int below = y - 15;
  for (const char *line : {first, second, third}) {
    writer(line, screen, mid - 10 * int(std::string(line).size()), below);
    below += 50;
  }
  present_all();
}

// The waiting screen: what it waits for, how to leave, and which worm is the player's.
void say_waiting()
{
  const std::string whose = std::string("you steer the ") + own_worm() + " worm";
  say("waiting for the other player", "escape: back to the menu", whose.c_str());
}

// Waits, served, until done() says so or Escape is pressed (false) or the window closes.
template <class F> bool wait_until(F done)
{
  discard_keys();
  while (!closing()) {
    serve_link();
    if (done())
      return true;
    for (int k = key_if_any(); k; k = key_if_any())
      if ((k >> 8) == KEY_ESC)
        return false;
    nap(100);
  }
  return false;
}

// This machine's clock now, to the second.
moment moment_now()
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {std::uint16_t(local.tm_year + 1900), std::uint8_t(local.tm_mon + 1),
          std::uint8_t(local.tm_mday),         std::uint8_t(local.tm_hour),
          std::uint8_t(local.tm_min),          std::uint8_t(local.tm_sec)};
}

// YYYYMMDD-HHMMSS.
std::string stamp_of(const moment &w)
{
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", w.year, w.month, w.day, w.hour,
                w.minute, w.second);
  return text;
}

void tell_ready(int speed)
{
  message m;
  m.kind = said::ready;
  m.speed = std::uint8_t(speed);
  if (player && welcomed)
    send(player, m, true);
  net_flush();
}

} // namespace

bool parse_place(const std::string &text, std::string &host, int &port)
{
  port = default_port;
  std::string p;
  if (!text.empty() && text[0] == '[') {
    const auto close = text.find(']');
    if (close == std::string::npos)
      return false;
    host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':')
        return false;
      p = text.substr(close + 2);
      if (p.empty())
        return false;
    }
  } else {
    const auto colon = text.find(':');
    // More than one colon and no brackets: an IPv6 address without a port.
    if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
      host = text.substr(0, colon);
      p = text.substr(colon + 1);
      if (p.empty())
        return false;
    } else {
      host = text;
    }
  }
  if (host.empty())
    return false;
  if (!p.empty()) {
    if (p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos)
      return false;
    port = std::atoi(p.c_str());
    if (port < 1 || port > 65535)
      return false;
  }
  return true;
}

bool ipv6_address(const std::string &host) { return host.find(':') != std::string::npos; }

std::string join_advice(const std::vector<std::string> &addresses, int port)
{
  if (addresses.empty())
    return "this machine has no network address but loopback: only a game on this machine can "
           "join";
  const std::string at = port == default_port ? "" : ":" + std::to_string(port);
  std::string line = "the other player joins with: worm --join " + addresses[0] + at;
  for (std::size_t i = 1; i < addresses.size(); i++)
    line += (i == 1 ? " (or " : ", ") + addresses[i] + at;
  return addresses.size() > 1 ? line + ")" : line;
}

bool start_network(role r, const std::string &host, int port)
{
  mine = r;
  link_lobby(take_event);
  std::string why;
  if (r == role::host) {
    if (!net_listen(host, port, why)) {
      std::fprintf(stderr, "worm: --host: %s\n", why.c_str());
      return false;
    }
    if (host.empty()) {
      std::fprintf(stderr, "worm: waiting for the other player on UDP port %d\n", port);
      std::fprintf(stderr, "worm: %s\n", join_advice(net_addresses(), port).c_str());
    } else {
      std::fprintf(stderr, "worm: waiting for the other player on UDP port %d at %s\n", port,
                   host.c_str());
      std::fprintf(stderr, "worm: %s\n", join_advice({host}, port).c_str());
    }
  } else if (r == role::joiner) {
    host_place = host + ":" + std::to_string(port);
    if (!net_join(host, port, why)) {
      std::fprintf(stderr, "worm: --join: %s\n", why.c_str());
      return false;
    }
    const auto until = clock::now() + std::chrono::seconds(5);
    while (!welcomed && !refused && clock::now() < until) {
      serve_link(50);
      // A link that gave up before the host took it (its places held, say) is tried anew for
      // as long as the joiner waits.
      if (link_failed && !welcomed && !refused) {
        link_failed = false;
        net_close();
        if (!net_join(host, port, why))
          break;
      }
    }
    if (refused) {
      net_close();
      return false;
    }
    if (!welcomed) {
      std::fprintf(stderr, "worm: no game answers at %s\n", host_place.c_str());
      net_close();
      return false;
    }
  }
  if (r != role::alone) {
    on_wake(serve_link_now, serve_due, 1);
    net_wake_waits(true);
  }
  return true;
}

const char *own_worm() { return mine == role::joiner ? "blue" : "orange"; }

void name_network_window()
{
  if (mine != role::alone)
    name_window(std::string("Worm - ") + (mine == role::host ? "host" : "joiner") + ", " +
                own_worm());
}

bool network_game() { return mine == role::host || (mine == role::joiner && player && welcomed); }

void play_network_game(int speed, game_keeper *keeper)
{
  if (mine == role::joiner) {
    started = false;
    tell_ready(speed);
    say_waiting();
    if (!wait_until([] { return started || !player || refused; })) {
      tell_ready(0);
      return;
    }
    if (!player) {
      say("the other player has left", "");
      nap(2000);
      return;
    }
  } else {
    say_waiting();
    int told = 0;
    if (!wait_until([&] {
          // A player who joins while this side waits hears at once that it is chosen.
          if (player != told && player && welcomed) {
            tell_ready(speed);
            told = player;
          }
          return player && welcomed && their_speed > 0;
        })) {
      tell_ready(0);
      return;
    }
    start = {};
    start.kind = said::start;
    start.game = ++games;
    start.speed = std::uint8_t(speed);
    start.numbers = program_draws().saved();
    start.when = moment_now();
    their_speed = 0;
    send(player, start, true);
    net_flush();
  }
  draws from;
  if (!from.restore(start.numbers))
    return;
  net_wake_waits(false);
  replay game;
  net_outcome out;
  {
    net_link link(player);
    out = netgame(mine == role::host ? 0 : 1, start.speed, from, start.game, link,
                  keeper ? &game : nullptr);
  }
  net_wake_waits(true);
  started = false;
  if (keeper && out.how == net_outcome::over)
    keeper->keep(game, stamp_of(start.when), start.game);
  if (std::getenv("WORM_NET_FIGURES"))
    std::fprintf(stderr,
                 "worm: net game %d: %ld ticks, %ld corrections, %ld ticks played again, at "
                 "most %ld; round trip %d ms; %llu bytes sent, %llu received; %ld messages "
                 "dropped, %ld datagrams refused; %ld sounds of eats taken back, %ld too late "
                 "to play\n",
                 start.game, out.ticks, out.corrections, out.again_total, out.again_most,
                 net_round_trip(player), static_cast<unsigned long long>(net_sent_bytes()),
                 static_cast<unsigned long long>(net_received_bytes()), dropped, net_refused(),
                 out.sounds_taken_back, out.sounds_too_late);
}

void end_network()
{
  if (mine == role::alone)
    return;
  if (player) {
    message bye;
    bye.kind = said::bye;
    send(player, bye, true);
    net_flush();
    net_drop(player, true);
    // A moment for the goodbye to go out.
    net_serve(100, [](const net_event &) {});
  }
  on_wake(nullptr, nullptr, 1);
  net_close();
}
