// How a player's words for the network are read, and what a host tells its player.
#include "shell/network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs tables of text through parse_place, ipv6_address and join_advice and compares what comes
// back. parse_place answers whether the text was understood and hands the host and port back
// through its last two arguments, while join_advice goes the other way, from addresses and a port
// to the line shown to the host's player. The tests share nothing but default_port, the port taken
// when none is typed and left out when the advice is written.
TEST(Network, PlacesAsPlayersTypeThem)
{
  struct row {
    const char *name, *text;
    bool read;
    const char *host;
    int port;
  };
  // A bare ::1 is all host, so IPv6 needs brackets before a port can follow. 000080 is refused
  // although its value, 80, is in range.
  const row rows[] = {
      {"a name", "example.invalid", true, "example.invalid", default_port},
      {"a name and port", "example.invalid:9000", true, "example.invalid", 9000},
      {"an address and port", "192.168.1.5:7500", true, "192.168.1.5", 7500},
      {"the highest port", "h:65535", true, "h", 65535},
      {"bracketed IPv6 and port", "[::1]:7441", true, "::1", 7441},
      {"bracketed IPv6", "[fe80::1]", true, "fe80::1", default_port},
      {"bare IPv6", "::1", true, "::1", default_port},
      {"port 0", "h:0", false, "", 0},
      {"a port too high", "h:65536", false, "", 0},
      {"a port of six digits", "h:000080", false, "", 0},
      {"a port with a sign", "h:+80", false, "", 0},
      {"a colon and no port", "h:", false, "", 0},
      {"no host", ":7441", false, "", 0},
      {"nothing", "", false, "", 0},
      {"brackets left open", "[::1", false, "", 0},
      {"brackets and no colon", "[::1]7441", false, "", 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string host;
    int port = 0;
    // A wrong answer ends the whole test here, so the rows after it do not run.
    ASSERT_EQ(parse_place(r.text, host, port), r.read);
    // Refused rows carry "" and 0 only as fillers; what parse_place leaves in host and port then
    // is not checked.
    if (r.read) {
      EXPECT_EQ(host, r.host);
      EXPECT_EQ(port, r.port);
    }
  }
}

TEST(Network, OnlyIPv6AddressesHaveAColon)
{
  // The addresses stand without brackets, the form in which parse_place hands them back.
  for (const char *v6 : {"::1", "fe80::1", "2001:db8::7"})
    EXPECT_TRUE(ipv6_address(v6)) << v6;
  for (const char *v4 : {"127.0.0.1", "example.invalid", "localhost"})
    EXPECT_FALSE(ipv6_address(v4)) << v4;
}

TEST(Network, TheHostSaysWhatTheOtherPlayerTypes)
{
  struct row {
    const char *name;
    std::vector<std::string> addresses;
    int port;
    const char *said;
  };
  // The first address goes into the command and the others follow in brackets, each with the port
  // when it is not default_port.
  const row rows[] = {
      {"one address, the usual port", {"192.168.1.5"}, default_port,
       "the other player joins with: worm --join 192.168.1.5"},
      {"one address, a port of its own", {"192.168.1.5"}, 9000,
       "the other player joins with: worm --join 192.168.1.5:9000"},
      {"three addresses", {"192.168.1.5", "10.0.0.2", "172.17.0.1"}, 9000,
       "the other player joins with: worm --join 192.168.1.5:9000 (or 10.0.0.2:9000, "
       "172.17.0.1:9000)"},
      {"none but loopback", {}, default_port,
       "this machine has no network address but loopback: only a game on this machine can "
       "join"},
  };
  for (const row &r : rows)
    EXPECT_EQ(join_advice(r.addresses, r.port), r.said) << r.name;
}
