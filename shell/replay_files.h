// Replays on disk: every game of a run kept in a folder (--record), and one read back to be
// played again (--replay).
#pragma once

#include "play/replay.h"

#include <string>

// Keeps each game given to it as a file of its own in folder, never over another file: a game at
// this machine named for the moment it was kept (game-YYYYMMDD-HHMMSS-N.wormgame), a game over
// the network for the moment the host started it and the host's number of it
// (game-YYYYMMDD-HHMMSS-netG.wormgame), the same name on both machines. A game that cannot be
// written is told in one line on stderr, and the run goes on.
struct game_keeper {
  std::string folder;
  void keep(const replay &r) const;
  // stamp: YYYYMMDD-HHMMSS.
  void keep(const replay &r, const std::string &stamp, int game) const;

private:
  // Under the first free name of names(1), names(2), ...
  template <class Names> void keep_as(const replay &r, Names names) const;
};

// Whether path names a folder that games can be kept in; the reason in one line if not.
bool usable_folder(const std::string &path, std::string &why);

// The recorded game in the file at path; false with the reason in one line.
bool read_replay_file(const std::string &path, replay &r, std::string &why);
