#include "scores/scores.h"
#include "shell/sound.h"
#include "shell/waits.h"
#include "shell/worm.h"
#include "text/text.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const char *const file = "hiscores";

// A table that could not be saved lives on here, so the rest of the run still sees its scores.
std::optional<hstable> unsaved;

} // namespace

void forget_table() { unsaved.reset(); }

hsread known_table()
{
  hsread r = read_table(file);
  if (unsaved) {
    r.table = *unsaved; // newer than whatever the file holds
    return r;
  }
  if (r.file == hsread::unreadable)
    std::fprintf(stderr, "worm: cannot read the high scores in %s: %s; new scores are kept for this run only\n",
                 file, r.why.c_str());
  else if (r.file == hsread::found && (r.rows < hsrows || r.mended))
    std::fprintf(stderr, "worm: %s is damaged; what could not be read is taken from the default table\n",
                 file);
  return r;
}

std::int8_t checkscore(int score)
{
  hsread r = known_table();
  hstable &t = r.table;
  SAMPLE *hs = load_sample("sound/hs.wav");

  int row = 10;
  for (int i = 0; i < hsrows && row == 10; i++)
    if (t.row[i].score < score)
      row = i;
  if (row < hsrows) {
    for (int j = hsrows - 2; j >= row; j--)
      t.row[j + 1] = t.row[j];
    sound(hs, volume, 127, 1000, false);
    std::memset(t.row[row].name, 0, hsslot);
    getter("enter your name", 15, t.row[row].name, hsslot);
    t.row[row].score = score;
    if (closing()) {
      // The window closed before the name was given: the entry is dropped and the file keeps
      // the table it had.
      if (hs)
        destroy_sample(hs);
      return 10;
    }
  }

  // A file that is there but cannot be read may still hold scores: it is left alone.
  std::string why;
  if (r.file == hsread::unreadable) {
    unsaved = t;
  } else if (file_holds(file, t) || save_table(t, file, why)) {
    // A file that already holds the table has nothing to be saved, whether it could be or not.
    unsaved.reset();
  } else {
    std::fprintf(stderr, "worm: cannot save the high scores to %s: %s\n", file, why.c_str());
    unsaved = t;
  }
  if (hs)
    destroy_sample(hs);
  return static_cast<std::int8_t>(row);
}
