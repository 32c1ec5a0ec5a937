#include "platform/services/net.h"

#include "platform/services/background_thread.h"
#include "platform/services/waits.h"

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <map>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

constexpr int peers = 2; // the player, and room to tell one more that the game is full
constexpr int channels = 2;
constexpr int sure_channel = 0, quick_channel = 1;

ENetHost *host = nullptr;
bool started = false;
bool listening = false;
int next_id = 1;

// A host's links that have joined and said nothing yet, and when each joined.
std::map<int, std::chrono::steady_clock::time_point> quiet;

int id_of(ENetPeer *p) { return int(reinterpret_cast<std::intptr_t>(p->data)); }

ENetPeer *peer_of(int who)
{
  if (!host)
    return nullptr;
  for (std::size_t i = 0; i < host->peerCount; i++) {
    ENetPeer *p = &host->peers[i];
    if (p->state != ENET_PEER_STATE_DISCONNECTED && id_of(p) == who)
      return p;
  }
  return nullptr;
}

// A peer that has vanished is let go within 3 s: a ping every 250 ms, and a reliable command
// unanswered for 2.5 s ends the link.
void watch_peer(ENetPeer *p)
{
  enet_peer_ping_interval(p, 250);
  enet_peer_timeout(p, 0, 1000, 2500);
}

bool start(std::string &why)
{
  if (!started) {
    if (enet_initialize() != 0) {
      why = "the network library would not start";
      return false;
    }
    started = true;
  }
  return true;
}

void readable() { wake_waits(); }

// Datagrams at the socket that are no datagram of ENet's for this host, dropped before ENet
// reads them, and counted.
long refused_datagrams = 0;

std::uint16_t u16_at(const enet_uint8 *b) { return std::uint16_t(b[0] << 8 | b[1]); }

// ENet's own reading of a datagram, as far as its shape goes: a header naming no peer (for a
// connect) or a peer of this host that is linked to where the datagram came from, in its
// session; then whole commands of known kinds, each send command with all its data, up to the
// last byte. What ENet would give up on part of the way is refused whole here.
bool well_formed(const ENetHost *h, const enet_uint8 *b, std::size_t n)
{
  if (n < 2)
    return false;
  const std::uint16_t word = u16_at(b);
  const unsigned flags = word & ENET_PROTOCOL_HEADER_FLAG_MASK;
  const unsigned session = (word & ENET_PROTOCOL_HEADER_SESSION_MASK) >>
                           ENET_PROTOCOL_HEADER_SESSION_SHIFT;
  const unsigned id = word & ~unsigned(ENET_PROTOCOL_HEADER_FLAG_MASK |
                                       ENET_PROTOCOL_HEADER_SESSION_MASK);
  if (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)
    return false; // this host has no compressor
  const ENetPeer *peer = nullptr;
  if (id != ENET_PROTOCOL_MAXIMUM_PEER_ID) {
    if (id >= h->peerCount)
      return false;
    peer = &h->peers[id];
    if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->state == ENET_PEER_STATE_ZOMBIE ||
        h->receivedAddress.host != peer->address.host ||
        h->receivedAddress.port != peer->address.port ||
        (peer->outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID &&
         session != peer->incomingSessionID))
      return false;
  }
  std::size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
  if (at > n || at == n)
    return false;
  while (at < n) {
    if (n - at < sizeof(ENetProtocolCommandHeader))
      return false;
    const unsigned command = b[at] & ENET_PROTOCOL_COMMAND_MASK;
    if (command == ENET_PROTOCOL_COMMAND_NONE || command >= ENET_PROTOCOL_COMMAND_COUNT)
      return false;
    const std::size_t size = enet_protocol_command_size(enet_uint8(command));
    if (size == 0 || n - at < size)
      return false;
    if (!peer && command != ENET_PROTOCOL_COMMAND_CONNECT)
      return false;
    std::size_t data = 0;
    switch (command) {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
      data = u16_at(b + at + 4);
      break;
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
      data = u16_at(b + at + 6);
      break;
    default:
      break;
    }
    at += size;
    if (n - at < data)
      return false;
    at += data;
  }
  return true;
}

int ENET_CALLBACK look_at(ENetHost *h, ENetEvent *)
{
  if (well_formed(h, h->receivedData, h->receivedDataLength))
    return 0;
  refused_datagrams++;
  return 1; // taken: ENet reads no further
}

} // namespace

bool net_listen(const std::string &address, int port, std::string &why)
{
  if (!start(why))
    return false;
  ENetAddress a{};
  a.host = ENET_HOST_ANY;
  if (!address.empty() && enet_address_set_host(&a, address.c_str()) != 0) {
    why = "no address for " + address;
    return false;
  }
  a.port = enet_uint16(port);
  host = enet_host_create(&a, peers, channels, 0, 0);
  if (!host) {
    const std::string taken = "cannot take UDP port " + std::to_string(port);
    why = address.empty()
              ? taken + " (is another game on it?)"
              : taken + " at " + address + " (is it this machine's, with no other game on it?)";
    return false;
  }
  host->intercept = look_at;
  listening = true;
  return true;
}

bool net_join(const std::string &name, int port, std::string &why)
{
  if (!start(why))
    return false;
  ENetAddress a{};
  if (enet_address_set_host(&a, name.c_str()) != 0) {
    why = "no address for " + name;
    return false;
  }
  a.port = enet_uint16(port);
  host = enet_host_create(nullptr, 1, channels, 0, 0);
  if (!host) {
    why = "cannot open a UDP socket";
    return false;
  }
  host->intercept = look_at;
  ENetPeer *p = enet_host_connect(host, &a, channels, 0);
  if (!p) {
    why = "cannot reach " + name;
    return false;
  }
  p->data = reinterpret_cast<void *>(std::intptr_t(next_id++));
  watch_peer(p);
  return true;
}

namespace {

// Drops the links that have said nothing for quiet_most_ms since they joined, each told to take
// as a link that has left.
void drop_quiet_links(void (*take)(const net_event &))
{
  const auto now = std::chrono::steady_clock::now();
  for (auto it = quiet.begin(); it != quiet.end();) {
    if (now - it->second < std::chrono::milliseconds(quiet_most_ms)) {
      ++it;
      continue;
    }
    net_event out;
    out.what = net_event::left;
    out.who = it->first;
    out.quiet = true;
    it = quiet.erase(it);
    if (ENetPeer *p = peer_of(out.who)) {
      char ip[64] = "?";
      enet_address_get_host_ip(&p->address, ip, sizeof ip);
      out.from = ip;
      enet_peer_disconnect_now(p, 0);
      p->data = nullptr;
    }
    take(out);
  }
}

} // namespace

void net_serve(int ms, void (*take)(const net_event &))
{
  if (!host)
    return;
  ENetEvent e;
  int got = enet_host_service(host, &e, enet_uint32(ms));
  while (got > 0) {
    net_event out;
    switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT:
      if (!e.peer->data)
        e.peer->data = reinterpret_cast<void *>(std::intptr_t(next_id++));
      watch_peer(e.peer);
      out.what = net_event::joined;
      out.who = id_of(e.peer);
      if (listening)
        quiet[out.who] = std::chrono::steady_clock::now();
      take(out);
      break;
    case ENET_EVENT_TYPE_DISCONNECT:
      out.what = net_event::left;
      out.who = id_of(e.peer);
      quiet.erase(out.who);
      e.peer->data = nullptr;
      take(out);
      break;
    case ENET_EVENT_TYPE_RECEIVE:
      out.what = net_event::datagram;
      out.who = id_of(e.peer);
      quiet.erase(out.who);
      out.bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
      enet_packet_destroy(e.packet);
      take(out);
      break;
    case ENET_EVENT_TYPE_NONE:
      break;
    }
    got = enet_host_check_events(host, &e);
  }
  drop_quiet_links(take);
  // Everything there was read: the next datagram wakes the waits again.
  rewatch_socket();
}

void net_send(int who, const std::vector<std::uint8_t> &bytes, bool sure)
{
  ENetPeer *p = peer_of(who);
  if (!p)
    return;
  ENetPacket *packet = enet_packet_create(bytes.data(), bytes.size(),
                                          sure ? ENET_PACKET_FLAG_RELIABLE
                                               : ENET_PACKET_FLAG_UNSEQUENCED);
  if (packet && enet_peer_send(p, sure ? sure_channel : quick_channel, packet) != 0)
    enet_packet_destroy(packet);
}

void net_drop(int who, bool later)
{
  if (ENetPeer *p = peer_of(who)) {
    if (later)
      enet_peer_disconnect_later(p, 0);
    else
      enet_peer_disconnect_now(p, 0);
  }
}

void net_flush()
{
  if (host)
    enet_host_flush(host);
}

int net_round_trip(int who)
{
  ENetPeer *p = peer_of(who);
  return p ? int(p->roundTripTime) : -1;
}

long net_refused() { return refused_datagrams; }

std::uint64_t net_sent_bytes() { return host ? host->totalSentData : 0; }
std::uint64_t net_received_bytes() { return host ? host->totalReceivedData : 0; }

void net_close()
{
  watch_socket(-1, nullptr);
  if (host) {
    enet_host_flush(host);
    enet_host_destroy(host);
    host = nullptr;
  }
  listening = false;
  quiet.clear();
  if (started) {
    enet_deinitialize();
    started = false;
  }
}

void net_wake_waits(bool on) { watch_socket(on && host ? int(host->socket) : -1, readable); }

std::vector<std::string> net_addresses()
{
  std::vector<std::string> out;
  ifaddrs *all = nullptr;
  if (getifaddrs(&all) != 0)
    return out;
  for (const ifaddrs *i = all; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
        (i->ifa_flags & IFF_LOOPBACK))
      continue;
    char text[INET_ADDRSTRLEN];
    const auto *in = reinterpret_cast<const sockaddr_in *>(i->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
      out.emplace_back(text);
  }
  freeifaddrs(all);
  return out;
}
