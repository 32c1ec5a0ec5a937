#include "platform/config_file.h"

#include <allegro.h>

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
