// The allegro.cfg that the library takes its settings from, and the game's own lines in it. Both
// need the library started (after allegro_init), which is when it reads the file.
#pragma once

#include <string>

// The file the library read: the first allegro.cfg it finds beside the executable, then in the
// folder named by $ALLEGRO, then ~/allegro.cfg, ~/.allegrorc, /etc/allegro.cfg and
// /etc/allegrorc; with none of them there, the one beside the executable, which a save makes.
std::string config_file();

// The value of a name under [worm] as the library read it, or null when there is no such line.
const char *worm_setting(const char *name);

// A setting's value as a message on the terminal shows it, on one line that stays short and
// sends the terminal nothing but text: printable ASCII as it is, a backslash doubled, any other
// byte (an escape, a line end, a byte of UTF-8) as \xHH; at most shown_most characters of
// that, and a value cut short ends in "... (N bytes)".
constexpr std::size_t shown_most = 40;
std::string shown_value(const std::string &value);
