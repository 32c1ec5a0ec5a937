// Two players on two machines, the run's side of it: a run that hosts waits for one other player
// on a UDP port; a run that joins one has that player's machine as its host. The two say hello
// with their versions, choose the two-player game and start it here; the game itself reads its
// words through play/net_link.h, which serves the network for every wait. "two player game" in
// the menu then means a game with the other machine.
#pragma once

#include <string>
#include <vector>

class game_keeper;

enum class role { alone, host, joiner };

// The UDP port a host waits on when none is given.
constexpr int default_port = 7441;

// The network for this run, before the window opens. The host takes its port, at the address
// given in host or at every one of the machine's, and says what the other player types to join;
// the joiner reaches its host and checks that it runs the same version. False after one line
// on stderr.
bool start_network(role r, const std::string &host, int port);
// Once the window is open: names it for this machine's side and worm ("Worm - host, orange"),
// in a run over the network.
void name_network_window();
// The worm this machine's player steers in a game with the other machine: its colour.
const char *own_worm();
// Whether "two player game" is a game with the other machine: a host always is (it waits for a
// player when none has joined), a joiner while its host is there.
bool network_game();
// The two-player game with the other machine at speed (the host's counts): waits until both
// have chosen it, plays it, records it with keeper. Escape while waiting gives it up.
void play_network_game(int speed, game_keeper *keeper);
// Says goodbye to the other player and closes the network.
void end_network();

// "HOST", "HOST:PORT" or "[HOST]:PORT" into its parts, the default port where none is given;
// false for an empty host or a port that is not 1-65535.
bool parse_place(const std::string &text, std::string &host, int &port);
// Whether a host so parsed is an IPv6 address, which the network library cannot reach.
bool ipv6_address(const std::string &host);

// What the host says so that its player can tell the other one what to type: the command with
// the first of this machine's addresses (the port when it is not the default), and the others
// after it; or that no other machine can reach it, when it has none but loopback.
std::string join_advice(const std::vector<std::string> &addresses, int port);
