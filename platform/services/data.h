// The data files the game reads, and what start-up makes of one that is there but will not load.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

struct BITMAP; // the library's picture

enum class data_kind { map, page, picture, sample, tune };

struct data_file {
  const char *name;
  data_kind kind;
  // What the game does without the file, in the words start-up prints; null when it cannot go
  // on without it.
  const char *without;
  // Pictures the game cuts parts from: the least width and height that hold every part.
  int min_w = 0, min_h = 0;
  // Loaded by start-up right after the check anyway, which says so when it fails: the check
  // only reads it through, and saves a second load of the largest picture.
  bool loaded_next = false;
};

// Every file the game reads, in the order start-up checks them.
std::span<const data_file> data_files();

// Opens a data file for reading, but only a regular file (through links) of a size the game can
// use: a pipe would hang the start and a device such as /dev/zero would never end. Null
// otherwise, with why saying what the file is ("is not a regular file", "is larger than
// 64 KiB"), or empty when the system could not open it at all (errno then says why).
std::FILE *open_data(const char *name, std::string &why);

// Whether the bytes of a PCX file hold their whole picture: a header the library's loader takes
// and, line by line, every run the picture needs before the file ends (the loader itself fills
// in whatever is cut off without a word), then the palette of a 256-colour picture.
bool pcx_whole(const std::string &bytes);

// A picture loaded only when its file is whole (the loader takes a cut file and makes up the
// rest); null otherwise, as for any picture that fails to load.
BITMAP *load_whole_pcx(const char *name);

// Whether bytes are plain text: printable ASCII, tabs and line ends.
bool plain_text(const std::string &bytes);

// What is wrong with a file that can be read ("is damaged", "is 20 x 20, smaller than ..."),
// found by loading it once and freeing it again; empty when nothing is. Needs the library
// started; pictures load with whatever colour depth is set, which is all a check needs.
std::string data_fault(const data_file &f);

// The verdict on the whole set: the one line that ends a start (empty when the game can start),
// else a line for each file that the game does without. Lines carry no "worm: " in front.
struct data_report {
  std::string refusal;
  std::vector<std::string> warnings;
};
data_report check_data();
