// The player's settings, kept from one run to the next in the [worm] section of the allegro.cfg
// the library reads: the menu's speed, music and effect volume, and whether the game plays full
// screen or in a window. The launcher writes the scale, which the game never touches; its
// --window and --fullscreen reach the game for one run (WORM_SCREEN) and are never kept.
#pragma once

#include <string>
#include <vector>

struct settings {
  int speed = 3;       // 1 to 5
  bool music = true;   // music = on | off
  int volume = 250;    // 0 to 250 in steps of 25
  bool window = false; // screen = window | full
  bool operator==(const settings &) const = default;
};

// The menu's settings from the values of `speed`, `music` and `volume` under [worm] (null, or
// empty, where a line is missing). A value the game does not know keeps the default and adds one
// line to complaints that names it. The screen is read where the window is made.
settings read_settings(const char *speed_value, const char *music_value,
                       const char *volume_value, std::vector<std::string> &complaints);

// One line of the [worm] section: its name and the value it is to have.
struct setting_line {
  std::string name, value;
};

// The lines a save writes when the settings have gone from `kept` (what the file holds) to
// `now`: none when nothing changed; else speed, music and volume, and the screen when that
// changed.
std::vector<setting_line> lines_to_write(const settings &kept, const settings &now);

// The text of an allegro.cfg with these lines set under [worm], every other line as it was. The
// lines are read as the library reads them: a name ends at a space, "=" or "#"; a name in
// brackets opens a section; names and sections in any case; the first of two equal names, in
// any [worm] section, counts. That one is changed where it stands, unless it already holds the
// value; a missing one goes right under the first [worm], and a missing [worm] comes at the end.
std::string with_settings(const std::string &file, const std::vector<setting_line> &lines);

// Sets the lines in the file at path, replaced whole (a link there is replaced by a plain file,
// and what it led to stays as it was). False with the reason in why when it cannot be done; the
// old file then stays as it was.
bool save_settings(const std::string &path, const std::vector<setting_line> &lines,
                   std::string &why);

// The settings of this run, from the start to the end.
class kept_settings {
public:
  // Reads the menu's settings from the library's allegro.cfg: the effect volume and the music go
  // to the shared ones, the speed to speed(); a damaged value is named in one line on stderr.
  // The screen is the one the file holds, which this run may not play on (WORM_SCREEN); once F11
  // has switched the screen, the one it leaves is kept. Called once the game is open, before the
  // title.
  kept_settings();

  int speed() const { return start_speed; }

  // Writes the settings the game plays with now (the speed given, the rest shared), if they
  // differ from those last written, or read at the start. A failed write is named in one line
  // on stderr, and is not tried again until the settings change again.
  void keep(int speed);

private:
  std::string path;
  settings kept;
  int start_speed = 3;
};
