// The link to the other machine as the game reads it. The network is served here: each word of
// the game in play (its keys, its end) goes straight from the datagram into that game's queue,
// and every other event (a hello, the menu's words, a player leaving) goes on to the lobby that
// keeps the run's link with the other player (shell/network.h).
#pragma once

#include "play/net_game.h"

#include <deque>

struct net_event;

// Where the events that are no word of a game go, from now on.
void link_lobby(void (*lobby)(const net_event &));
// Serves the network for at most ms milliseconds (0: only what is there now).
void serve_link(int ms = 0);
// The same, for every wait as it wakes (waits.h).
void serve_link_now();

// The link with the other player's machine for one game: from its making to its end, the words
// of a game that the player (who, 0 for nobody) sends come here. One at a time.
class net_link : public other_side {
public:
  explicit net_link(int who);
  ~net_link() override;
  net_link(const net_link &) = delete;
  net_link &operator=(const net_link &) = delete;

  void send(const message &m, bool sure) override;
  bool next(message &m) override;
  // The player has left, said goodbye, or given up the game just as it began.
  bool gone() override;
  int round_trip() override;

  // An event from the network: false when it is no word of this game.
  bool take(const net_event &e);

private:
  int player;
  bool left = false;     // the player's link ended, or it said goodbye
  bool gave_up = false;  // it gave up waiting just as the start went out
  std::deque<message> words;
};
