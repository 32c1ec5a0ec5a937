// The window's icon, read from the game's own picture of it.
#pragma once

#include <string>
#include <vector>

// The window's icon: graphics/icon.tga holds every size, 16, 24, 32, 48, 64, 128 and 256
// pixels, side by side from the smallest, top aligned. Returned in the layout of the desktop's
// icon property: for each size its width, its height, then its pixels as 0xAARRGGBB row by row.
// Empty, with why set, when the file is missing, damaged or not laid out so.
std::vector<unsigned long> load_icon(const char *name, std::string &why);
