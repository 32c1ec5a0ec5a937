// Scratch folders for tests that read and write files by relative name.
#pragma once

#include <filesystem>
#include <string>

// A fresh empty folder /tmp/<prefix>-XXXXXX, removed with everything in it when it goes.
struct scratch {
  std::filesystem::path path;
  explicit scratch(const std::string &prefix = "worm-test");
  ~scratch();
  scratch(const scratch &) = delete;
  scratch &operator=(const scratch &) = delete;
  std::string operator/(const std::string &name) const { return (path / name).string(); }
};

// Works inside a folder for the length of a scope, then goes back: to where it was, or to the
// folder given.
struct inside {
  std::filesystem::path back;
  explicit inside(const std::filesystem::path &p,
                  const std::filesystem::path &back_to = std::filesystem::current_path());
  ~inside();
  inside(const inside &) = delete;
  inside &operator=(const inside &) = delete;
};

// A scratch folder that is the working directory for as long as it lives; on the way out the
// working directory goes back first, then the folder is removed.
struct scratch_room {
  scratch dir;
  inside in;
  explicit scratch_room(const std::string &prefix = "worm-test",
                        const std::filesystem::path &back_to = std::filesystem::current_path())
      : dir(prefix), in(dir.path, back_to)
  {
  }
  std::string operator/(const std::string &name) const { return dir / name; }
};
