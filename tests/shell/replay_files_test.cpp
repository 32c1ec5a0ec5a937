// Where the kept games go: the names of the files, and never one over another.
#include "shell/replay_files.h"

#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::set<std::string> names_in(const scratch &dir)
{
  std::set<std::string> out;
  for (const auto &e : std::filesystem::directory_iterator(dir.path))
    out.insert(e.path().filename().string());
  return out;
}

replay a_game()
{
  replay r;
  r.players = 2;
  r.speed = 3;
  r.ticks.resize(5);
  return r;
}

} // namespace

TEST(KeptGames, AGameOverTheNetworkIsNamedForTheHostsStartOnBothMachines)
{
  scratch dir("worm-kept");
  const game_keeper keeper{dir.path.string()};
  // A file of that name already there stays as it was.
  { std::ofstream(dir / "game-20270104-223000-net3-2.wormgame") << "someone's"; }
  keeper.keep(a_game(), "20270104-223000", 3);
  keeper.keep(a_game(), "20270104-223000", 3); // both machines' games kept in one folder
  keeper.keep(a_game(), "20270104-223000", 4);
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"game-20270104-223000-net3.wormgame",
                                                  "game-20270104-223000-net3-2.wormgame",
                                                  "game-20270104-223000-net3-3.wormgame",
                                                  "game-20270104-223000-net4.wormgame"}));
  std::ifstream planted(dir / "game-20270104-223000-net3-2.wormgame");
  std::string held;
  planted >> held;
  EXPECT_EQ(held, "someone's");
  // What was kept is the game's bytes.
  std::ifstream kept(dir / "game-20270104-223000-net3.wormgame", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(kept), {}};
  EXPECT_EQ(bytes, encode(a_game()));
}

TEST(KeptGames, AGameAtThisMachineIsNamedForTheMomentItIsKept)
{
  scratch dir("worm-kept");
  const game_keeper keeper{dir.path.string()};
  keeper.keep(a_game());
  keeper.keep(a_game());
  const std::set<std::string> names = names_in(dir);
  ASSERT_EQ(names.size(), 2u);
  // game-YYYYMMDD-HHMMSS-N.wormgame, N a digit.
  for (const std::string &n : names) {
    std::string shape = n;
    for (char &c : shape)
      c = c >= '0' && c <= '9' ? '9' : c;
    EXPECT_EQ(shape, "game-99999999-999999-9.wormgame") << n;
  }
}
