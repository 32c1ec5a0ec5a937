// worm: start-up, the main loop of the menu and what it opens, and the end of the run.
#include "platform/start.h"
#include "platform/waits.h"
#include "play/play.h"
#include "scores/scores.h"
#include "shell/recorded.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "text/text.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr const char *usage = "usage: worm [--record FOLDER | --replay FILE]";

// A recorded game played back, and nothing else: no title, no menu, no farewell.
int replay_only(const std::string &path)
{
  replay r;
  std::string why;
  if (!read_recorded(path, r, why)) {
    std::fprintf(stderr, "worm: %s\n", why.c_str());
    return 1;
  }
  if (!open_game())
    return 1;
  const long differs = replaygame(r);
  close_game();
  if (differs >= 0) {
    std::fprintf(stderr, "worm: %s: the game played back parts from the recording at tick %ld\n",
                 path.c_str(), differs);
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  std::optional<game_keeper> keeper;
  std::string replay_path;
  for (int i = 1; i < argc; i++) {
    const bool record = std::strcmp(argv[i], "--record") == 0;
    const bool again = std::strcmp(argv[i], "--replay") == 0;
    if ((!record && !again) || i + 1 >= argc || keeper || !replay_path.empty()) {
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
  if (!replay_path.empty())
    return replay_only(replay_path);

  if (!open_game())
    return 1;
  // The last run's settings, before the title: it plays its music only when the music is on.
  kept_settings kept;

  intro();

  int choice = 0;
  int speed = kept.speed();
  while (!closing()) {
    mmenu(&choice, &speed);
    kept.keep(speed);
    if (choice == 7 || closing())
      break;
    switch (choice) {
    case 0:
    case 1: {
      replay game;
      const int score = playgame(choice + 1, speed, keeper ? &game : nullptr);
      if (keeper)
        keeper->keep(game);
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
  close_game();
  return 0;
}
