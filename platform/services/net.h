// The network, through ENet: one host that takes players on a UDP port, or one that joins such a
// host. Datagrams go out on two channels: one for what must arrive (in order), one for what may
// be lost. The socket joins the waits: a datagram wakes whatever the game is waiting for, and
// each wait serves the network as it wakes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct net_event {
  enum kind { joined, left, datagram } what = datagram;
  int who = 0; // the peer: a small number, the same for one peer from joined to left
  std::vector<std::uint8_t> bytes;
  // left: the host dropped the link, as it said nothing within quiet_most of joining.
  bool quiet = false;
  std::string from; // left, when quiet: the peer's address
};

// How long a host waits for the first word of a link that has joined it before it drops the
// link: a stranger's links that never speak would hold its places for good.
constexpr int quiet_most_ms = 2000;

// Waits for players on port, at the IPv4 address named (a name or a number), or at every
// address of the machine when none is. False with why on failure.
bool net_listen(const std::string &address, int port, std::string &why);
// This machine's IPv4 addresses, as numbers, those of the interfaces that are up; loopback's
// left out.
std::vector<std::string> net_addresses();
// Starts joining host:port. False with why when the host has no address.
bool net_join(const std::string &host, int port, std::string &why);
// Serves the network for at most ms milliseconds (0: only what is there now), handing every
// event to take.
void net_serve(int ms, void (*take)(const net_event &));
// Sends bytes to who: sure, in order; or as soon as can be, and maybe lost.
void net_send(int who, const std::vector<std::uint8_t> &bytes, bool sure);
// Ends the link to who once what was sent sure has gone (later), or at once.
void net_drop(int who, bool later);
// Sends what is queued now.
void net_flush();
// The round trip to who, in milliseconds, as ENet measures it.
int net_round_trip(int who);
// Datagrams at the socket that were no datagram of ENet's for this host (garbage, a stranger's,
// a stale session's): dropped before ENet read them, and counted here.
long net_refused();
// Bytes sent and received since the start, UDP payload only.
std::uint64_t net_sent_bytes();
std::uint64_t net_received_bytes();
// Closes the socket.
void net_close();
// Whether the waits are woken for datagrams: on between games, off while a game serves the
// network at every tick.
void net_wake_waits(bool on);
