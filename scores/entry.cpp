#include "scores/scores.h"

#include "platform/services/signals.h"
#include "platform/services/sound.h"
#include "platform/services/waits.h"
#include "platform/shared.h"
#include "platform/window/xerrors.h"
#include "text/text.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char *const file = "hiscores";

// After a save that failed, or with a file that cannot be read, the rows of this run that the
// file does not hold yet live on here, in the order they were entered, so the rest of the run
// still sees its scores; and every later save puts them into the file as it stands then.
bool keeping = false;
std::vector<hsrow> kept_rows;
// The table they went into, for as long as the file cannot be read.
hstable kept_base;

bool signal_came() { return ending_signal() != 0; }

// What the run keeps after a save that failed: the rows of its own that stayed in the table.
void keep(const hsentry &e, const std::vector<hsrow> &earlier, const hsrow *r)
{
  std::vector<hsrow> rows;
  for (std::size_t i = 0; i < earlier.size(); i++)
    if (e.earlier_at[i] < hsrows)
      rows.push_back(earlier[i]);
  if (r && e.row < hsrows)
    rows.push_back(*r);
  keeping = true;
  kept_rows = rows;
  kept_base = e.base;
}

// The table as the run knows it, and in base the table under this run's kept rows: the file's,
// or where it cannot be read, the one those rows went into. Says on stderr what is wrong with the
// file, unless a failed save has said so already.
hsread read_known(hstable &base)
{
  hsread r = read_table(file);
  base = r.table;
  if (keeping) {
    if (r.file == hsread::unreadable)
      base = kept_base;
    r.table = base;
    place_rows(r.table, kept_rows);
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

} // namespace

lock_wait save_wait() { return {std::chrono::milliseconds{5000}, signal_came}; }

void forget_table()
{
  keeping = false;
  kept_rows.clear();
}

hsread known_table()
{
  hstable base;
  return read_known(base);
}

std::int8_t checkscore(int score)
{
  hstable base;
  hsread r = read_known(base);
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

  // Another game may have saved since this one read the table: the rows go into the file's
  // table as it is at the save, this run's kept rows first. A file that is there but cannot be
  // read may still hold scores: it is left alone (that has been said), and the run goes on with
  // the table it knows. The name has been entered: a lost X connection ends the game only after
  // the save.
  const std::vector<hsrow> earlier = kept_rows;
  const hsrow *row = places ? &entered : nullptr;
  save_under_way saving;
  const hsentry e = enter_rows(file, earlier, row, base, save_wait());
  if (!e.saved && r.file != hsread::unreadable)
    std::fprintf(stderr, "worm: cannot save the high scores to %s: %s\n", file, e.why.c_str());
  if (e.saved)
    forget_table();
  else
    keep(e, earlier, row);
  return static_cast<std::int8_t>(e.row);
}
