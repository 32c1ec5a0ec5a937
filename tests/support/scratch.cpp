/*
 * Makes and removes temporary folders and switches the working directory, reporting filesystem
 * failures to GoogleTest instead of throwing them.
 */
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace fs = std::filesystem;

scratch::scratch(const std::string &prefix)
{
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp() writes the chosen name over the X's, so it needs a writable copy with its own
  // terminating zero.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data()))
    ADD_FAILURE() << "no scratch folder " << pattern;
  else
    path = name.data();
}

scratch::~scratch()
{
  // The path stays empty when no folder could be made.
  if (path.empty())
    return;
  // A test may have taken away its own rights to the folder; give them back to clear it.
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
  EXPECT_FALSE(ec) << "scratch folder " << path << " left behind: " << ec.message();
}

inside::inside(const fs::path &p, const fs::path &back_to) : back(back_to)
{
  std::error_code ec;
  fs::current_path(p, ec);
  EXPECT_FALSE(ec) << "cannot work in " << p << ": " << ec.message();
}

inside::~inside()
{
  std::error_code ec;
  // An exception leaving a destructor would end the program, hence the error_code form.
  fs::current_path(back, ec);
  EXPECT_FALSE(ec) << "cannot go back to " << back << ": " << ec.message();
}
