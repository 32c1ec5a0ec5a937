// A stand-in for the other machine, for the tests of what the game refuses: it speaks the game's
// messages over ENet with a version of its own choosing.
//   net_peer join HOST PORT VERSION   says hello to a host and prints its answer in one line
//   net_peer host PORT VERSION        answers one joiner's hello with its own version, then
//                                     waits up to 10 s for it to leave, and prints what it saw
//   net_peer quiet HOST PORT          links to a host and says nothing: prints "left" when the
//                                     host drops the link within 10 s, else "still linked"
#include "platform/services/net.h"
#include "play/wire.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string version;
std::string answer; // what the other side said, in one line
bool joined = false, gone = false;
int other = 0;
bool hosting = false, quiet = false;

void take(const net_event &e)
{
  if (e.what == net_event::joined) {
    other = e.who;
    joined = true;
    if (!hosting && !quiet) {
      message hello;
      hello.kind = said::hello;
      hello.version = version;
      net_send(other, encode_message(hello), true);
    }
    return;
  }
  if (e.what == net_event::left) {
    gone = true;
    if (answer.empty())
      answer = "left";
    return;
  }
  message m;
  if (!decode_message(e.bytes.data(), e.bytes.size(), m)) {
    answer = "not a message";
    return;
  }
  if (m.kind == said::hello) {
    answer = "hello " + m.version;
    if (hosting) {
      message back;
      back.kind = said::hello;
      back.version = version;
      net_send(e.who, encode_message(back), true);
    }
  } else if (m.kind == said::refuse) {
    answer = std::string("refused: ") + (m.reason == refusal::version ? "version " : "full ") +
             m.version;
  }
}

} // namespace

int main(int argc, char **argv)
{
  const std::string mode = argc > 1 ? argv[1] : "";
  std::string why;
  if (mode == "join" && argc == 5) {
    version = argv[4];
    if (!net_join(argv[2], std::atoi(argv[3]), why)) {
      std::printf("%s\n", why.c_str());
      return 1;
    }
  } else if (mode == "quiet" && argc == 4) {
    quiet = true;
    if (!net_join(argv[2], std::atoi(argv[3]), why)) {
      std::printf("%s\n", why.c_str());
      return 1;
    }
  } else if (mode == "host" && argc == 4) {
    version = argv[3];
    hosting = true;
    if (!net_listen("", std::atoi(argv[2]), why)) {
      std::printf("%s\n", why.c_str());
      return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "usage: net_peer join HOST PORT VERSION | host PORT VERSION | quiet HOST "
                 "PORT\n");
    return 2;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until && !gone && (hosting || answer.empty()))
    net_serve(50, take);
  if (quiet)
    answer = gone ? "left" : joined ? "still linked" : "never linked";
  std::printf("%s\n", answer.empty() ? "no answer" : answer.c_str());
  net_close();
  return 0;
}
