#include "platform/services/config_file.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>

std::string config_file()
{
  // The library's own search, the one it made when it started; where it finds nothing it takes
  // the name beside the executable.
  char path[1024];
  if (find_allegro_resource(path, "allegro.cfg", nullptr, nullptr, nullptr, nullptr, nullptr,
                            sizeof path) != 0) {
    char exe[1024];
    get_executable_name(exe, sizeof exe);
    replace_filename(path, exe, "allegro.cfg", sizeof path);
  }
  return path;
}

const char *worm_setting(const char *name) { return get_config_string("worm", name, nullptr); }

std::string shown_value(const std::string &value)
{
  std::string out;
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    char piece[5] = {c, 0};
    if (c == '\\')
      piece[1] = '\\';
    else if (b < 0x20 || b > 0x7e)
      std::snprintf(piece, sizeof piece, "\\x%02x", b);
    if (out.size() + std::strlen(piece) > shown_most)
      return out + "... (" + std::to_string(value.size()) + " bytes)";
    out += piece;
  }
  return out;
}
