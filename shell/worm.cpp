// worm: start-up, the main loop of the menu and what it opens, and the end of the run.
#include "platform/services/waits.h"
#include "platform/start.h"
#include "play/game.h"
#include "play/replay_game.h"
#include "scores/scores.h"
#include "shell/network.h"
#include "shell/replay_files.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "text/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr const char *usage =
    "usage: worm [--record FOLDER] [--host [PORT | ADDRESS[:PORT]] | --join HOST[:PORT]] | worm "
    "--replay FILE";

// The first test turns away an empty string, for which strspn and strlen would agree on 0.
bool all_digits(const char *s) { return *s && std::strspn(s, "0123456789") == std::strlen(s); }

// A recorded game played back, and nothing else: no title, no menu, no farewell.
int replay_only(const std::string &path)
{
  replay r;
  std::string why;
  if (!read_replay_file(path, r, why)) {
    std::fprintf(stderr, "worm: %s\n", why.c_str());
    return 1;
  }
  if (!open_game())
    return 1;
  const long differs = replaygame(r);
  close_game();
  // A negative result means the playback matched; tick 0 is already a difference.
  if (differs >= 0) {
    std::fprintf(stderr, "worm: %s: the game played back parts from the recording at tick %ld\n",
                 path.c_str(), differs);
    return 1;
  }
  return 0;
}

} // namespace

// Returns 2 for a bad command line, 1 when the start or a playback fails, and 0 after a normal
// run. All options are read before the network or the window opens, so a wrong one leaves nothing
// to undo.
int main(int argc, char **argv)
{
  std::optional<game_keeper> keeper;
  std::string replay_path, host;
  role net = role::alone;
  int port = 0;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    // A second --host, or one after --join, fails this test and ends at the usage message below.
    if (a == "--host" && net == role::alone) {
      net = role::host;
      port = default_port;
      // Digits alone are a port, so "--host 7500" sets only the port and leaves host empty. A next
      // argument that starts with "-" is left for the loop, and the default port stands.
      if (i + 1 < argc && all_digits(argv[i + 1])) {
        const long p = std::strtol(argv[++i], nullptr, 10);
        // The length test also refuses leading zeros: 007441 has six characters, though its value
        // is in range.
        if (std::strlen(argv[i]) > 5 || p < 1 || p > 65535) {
          std::fprintf(stderr, "worm: --host: no UDP port %s\n", argv[i]);
          return 2;
        }
        port = int(p);
      } else if (i + 1 < argc && argv[i + 1][0] != '-') {
        if (!parse_place(argv[++i], host, port)) {
          std::fprintf(stderr, "worm: --host: not PORT, ADDRESS or ADDRESS:PORT: %s\n", argv[i]);
          return 2;
        }
        if (ipv6_address(host)) {
          std::fprintf(stderr, "worm: --host: IPv6 is not supported: use an IPv4 address of this "
                       "machine\n");
          return 2;
        }
      }
      continue;
    }
    if (a == "--join" && net == role::alone && i + 1 < argc) {
      net = role::joiner;
      if (!parse_place(argv[++i], host, port)) {
        std::fprintf(stderr, "worm: --join: not HOST or HOST:PORT: %s\n", argv[i]);
        return 2;
      }
      if (ipv6_address(host)) {
        std::fprintf(stderr, "worm: --join: IPv6 is not supported: use the host's IPv4 address\n");
        return 2;
      }
      continue;
    }
    const bool record = a == "--record";
    const bool again = a == "--replay";
    // Catches unknown words, a missing value, a second --record, and another --record or --replay
    // after a replay path. A --record before --replay, and the network options beside it, are
    // caught after the loop.
    if ((!record && !again) || i + 1 >= argc || (record && keeper) || !replay_path.empty()) {
      std::fprintf(stderr, "%s\n", usage);
      return 2;
    }
    const std::string value = argv[++i];
    if (again) {
      replay_path = value;
      continue;
    }
    std::string why;
    if (!usable_folder(value, why)) {
      std::fprintf(stderr, "worm: --record: %s\n", why.c_str());
      return 2;
    }
    keeper = game_keeper{value};
  }
  if (!replay_path.empty()) {
    if (keeper || net != role::alone) {
      std::fprintf(stderr, "%s\n", usage);
      return 2;
    }
    return replay_only(replay_path);
  }
  if (!start_network(net, host, port))
    return 1;

  // The network is already up here, so a window that fails to open must close it again.
  if (!open_game()) {
    end_network();
    return 1;
  }
  name_network_window();
  // The last run's settings, before the title: it plays its music only when the music is on.
  kept_settings kept;

  intro();

  int choice = 0;
  int speed = kept.speed();
  while (!closing()) {
    mmenu(&choice, &speed);
    // Runs before the choice is looked at, so a speed changed in the menu is kept on exit too.
    kept.keep(speed);
    if (choice == 7 || closing())
      break;
    switch (choice) {
    case 1:
      // Without a network game, entry 1 falls through to the game on this machine, where choice +
      // 1 makes 2 players; entry 0 makes 1.
      if (network_game()) {
        play_network_game(speed, keeper ? &*keeper : nullptr);
        break;
      }
      [[fallthrough]];
    case 0: {
      replay game;
      const int score = playgame(choice + 1, speed, keeper ? &game : nullptr);
      if (keeper)
        keeper->keep(game);
      // Only the one-player score goes to the high scores. A closing window skips them, but the
      // recording above has already been kept.
      if (choice == 0 && !closing())
        show_hs(checkscore(score));
      break;
    }
    case 2: display("help.txt"); break;
    case 3: show_hs(0); break;
    default: break;
    }
  }

  // A closed window asked to go, not for a goodbye: the farewell is left out.
  if (!closing())
    extro();
  // Whatever changed since the last menu, also when the close button or a signal ended the run.
  kept.keep(speed);
  // Every way out of the loop passes here, so the network is closed also when the window was
  // closed in the middle of a game.
  end_network();
  close_game();
  return 0;
}
