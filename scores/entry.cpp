#include "scores/scores.h"

#include "platform/shared.h"
#include "platform/sound.h"
#include "platform/waits.h"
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
  SAMPLE *hs = load_sound("sound/hs.wav");

  // Whether the score earns a place in the table as it stands now; where the row goes is settled
  // only when it is saved, in the table as it stands then.
  hstable seen = r.table;
  hsrow entered{};
  entered.score = score;
  const bool places = place_row(seen, entered) < hsrows;
  if (places) {
    sound(hs, volume, 127, 1000, false);
    getter("enter your name", 15, entered.name, hsslot);
    if (closing()) {
      // The window closed before the name was given: the entry is dropped and the file keeps
      // the table it had.
      drop(hs);
      return 10;
    }
  }
  drop(hs);

  std::string why;
  if (r.file == hsread::unreadable || unsaved) {
    // A file that is there but cannot be read may still hold scores: it is left alone. After a
    // failed save the kept table is newer than the file, and is what this run builds on.
    hstable t = r.table;
    int row = places ? place_row(t, entered) : hsrows;
    if (r.file == hsread::unreadable) {
      unsaved = t;
    } else if (file_holds(file, t) || save_table(t, file, why)) {
      unsaved.reset();
    } else {
      std::fprintf(stderr, "worm: cannot save the high scores to %s: %s\n", file, why.c_str());
      unsaved = t;
    }
    return static_cast<std::int8_t>(row);
  }

  // Another game may have saved since this one read the table: the row goes into the file's
  // table as it is at the save.
  hsentry e = enter_score(file, places ? &entered : nullptr, r.table);
  if (!e.saved) {
    std::fprintf(stderr, "worm: cannot save the high scores to %s: %s\n", file, e.why.c_str());
    unsaved = e.table;
  }
  return static_cast<std::int8_t>(e.row);
}
