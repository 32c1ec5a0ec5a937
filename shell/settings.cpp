#include "shell/settings.h"

#include "platform/services/config_file.h"
#include "platform/shared.h"
#include "platform/window/view.h"
#include "platform/window/xerrors.h"
#include "platform/window/xscreen.h"
#include "scores/replace.h"
#include "scores/scores.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool given(const char *value) { return value && *value; }

// The spaces the library's reader passes over.
bool space(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string lower(std::string s)
{
  for (char &c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// One line of the file: its text, and the line end after it ("" on a last line without one).
struct line {
  std::string text, end;
};

// The lines as the library splits them: a line ends at a CR or an LF, and a CR LF or an LF CR
// is one line end.
std::vector<line> lines_of(const std::string &file)
{
  std::vector<line> out;
  for (std::size_t at = 0; at < file.size();) {
    std::size_t end = file.find_first_of("\r\n", at);
    if (end == std::string::npos) {
      out.push_back({file.substr(at), ""});
      break;
    }
    std::size_t next = end + 1;
    if (next < file.size() && file[next] != file[end] &&
        (file[next] == '\r' || file[next] == '\n'))
      next++;
    out.push_back({file.substr(at, end - at), file.substr(end, next - end)});
    at = next;
  }
  return out;
}

// A line as the library reads it: its name in lower case ("" for a blank line or a comment) and
// its value.
struct reading {
  std::string name, value;
  bool section() const { return name.size() >= 2 && name.front() == '[' && name.back() == ']'; }
};

reading read_line(const std::string &text)
{
  std::size_t i = 0;
  while (i < text.size() && space(text[i]))
    i++;
  std::size_t start = i;
  while (i < text.size() && !space(text[i]) && text[i] != '=' && text[i] != '#')
    i++;
  reading r;
  r.name = lower(text.substr(start, i - start));
  if (r.name.empty())
    return r;
  while (i < text.size() && (space(text[i]) || text[i] == '='))
    i++;
  std::size_t end = text.size();
  while (end > i && space(text[end - 1]))
    end--;
  r.value = text.substr(i, end - i);
  return r;
}

bool blank(const std::string &text)
{
  for (char c : text)
    if (!space(c))
      return false;
  return true;
}

// The whole of the file at path, read through a link there, into bytes; a file that is not
// there reads as empty. plain says whether the path itself is a plain file (no link).
bool read_config(const std::string &path, std::string &bytes, bool &plain, std::string &why)
{
  bytes.clear();
  why.clear();
  struct stat st;
  plain = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // Never blocks on a pipe, and takes no terminal.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT)
      return true;
    why = std::strerror(errno);
    return false;
  }
  const std::size_t most = 1 << 20;
  if (fstat(fd, &st) != 0)
    why = std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    why = std::strerror(EISDIR);
  else if (!S_ISREG(st.st_mode))
    why = "not a plain file";
  else if (static_cast<std::size_t>(st.st_size) > most)
    why = "larger than 1 MiB";
  bool ok = why.empty();
  char buf[4096];
  while (ok) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      why = std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else if (bytes.size() + static_cast<std::size_t>(n) > most) {
      why = "larger than 1 MiB";
      ok = false;
    } else {
      bytes.append(buf, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  return ok;
}

const char *on_off(bool on) { return on ? "on" : "off"; }

} // namespace

settings read_settings(const char *speed_value, const char *music_value,
                       const char *volume_value, std::vector<std::string> &complaints)
{
  settings s;
  if (given(speed_value)) {
    if (std::strlen(speed_value) == 1 && speed_value[0] >= '1' && speed_value[0] <= '5')
      s.speed = speed_value[0] - '0';
    else
      complaints.push_back("speed = " + shown_value(speed_value) +
                           " in allegro.cfg is not a whole number from 1 to 5; playing at speed " +
                           std::to_string(s.speed));
  }
  if (given(music_value)) {
    if (std::strcmp(music_value, "on") == 0 || std::strcmp(music_value, "off") == 0)
      s.music = std::strcmp(music_value, "on") == 0;
    else
      complaints.push_back("music = " + shown_value(music_value) +
                           " in allegro.cfg is neither on nor off; the music is " +
                           on_off(s.music));
  }
  if (given(volume_value)) {
    const std::size_t n = std::strlen(volume_value);
    int v = 0;
    bool digits = n <= 3;
    for (std::size_t i = 0; digits && i < n; i++) {
      digits = volume_value[i] >= '0' && volume_value[i] <= '9';
      v = v * 10 + (volume_value[i] - '0');
    }
    if (digits && v <= 250 && v % 25 == 0)
      s.volume = v;
    else
      complaints.push_back("volume = " + shown_value(volume_value) +
                           " in allegro.cfg is not one of 0, 25, 50 ... 250; the volume is " +
                           std::to_string(s.volume));
  }
  return s;
}

std::vector<setting_line> lines_to_write(const settings &kept, const settings &now)
{
  if (kept == now)
    return {};
  std::vector<setting_line> out = {{"speed", std::to_string(now.speed)},
                                   {"music", on_off(now.music)},
                                   {"volume", std::to_string(now.volume)}};
  if (kept.window != now.window)
    out.push_back({"screen", now.window ? "window" : "full"});
  return out;
}

std::string with_settings(const std::string &file, const std::vector<setting_line> &set)
{
  const std::vector<line> lines = lines_of(file);
  // Where each name stands first in a [worm] section, and where the first [worm] opens.
  const std::size_t none = lines.size();
  std::size_t header = none;
  std::vector<std::size_t> at(set.size(), none);
  std::vector<std::string> values(lines.size());
  std::string section;
  for (std::size_t i = 0; i < lines.size(); i++) {
    const reading r = read_line(lines[i].text);
    if (r.section()) {
      section = r.name;
      if (section == "[worm]" && header == none)
        header = i;
      continue;
    }
    values[i] = r.value;
    if (section != "[worm]")
      continue;
    for (std::size_t k = 0; k < set.size(); k++)
      if (at[k] == none && r.name == lower(set[k].name))
        at[k] = i;
  }

  bool any_missing = false;
  for (std::size_t k = 0; k < set.size(); k++)
    any_missing = any_missing || at[k] == none;
  auto line_for = [](const setting_line &s) { return s.name + " = " + s.value; };
  // New lines end as the [worm] line does.
  const std::string eol = header < none && !lines[header].end.empty() ? lines[header].end : "\n";
  std::string out;
  for (std::size_t i = 0; i < lines.size(); i++) {
    std::string text = lines[i].text;
    for (std::size_t k = 0; k < set.size(); k++)
      if (at[k] == i && values[i] != set[k].value)
        text = line_for(set[k]);
    out += text + lines[i].end;
    if (i != header || !any_missing)
      continue;
    if (lines[i].end.empty())
      out += eol;
    for (std::size_t k = 0; k < set.size(); k++)
      if (at[k] == none)
        out += line_for(set[k]) + eol;
  }

  if (header == none && any_missing) {
    if (!lines.empty() && lines.back().end.empty())
      out += "\n";
    if (!lines.empty() && !blank(lines.back().text))
      out += "\n";
    out += "[worm]\n";
    for (const setting_line &s : set)
      out += line_for(s) + "\n";
  }
  return out;
}

bool save_settings(const std::string &path, const std::vector<setting_line> &lines,
                   std::string &why)
{
  // Held from the reading to the rename: no other save comes in between. Waited for as long as
  // a save of the high scores waits for it.
  replacement file(path.c_str(), replacement::links::replaced, save_wait());
  std::string old;
  bool plain = false;
  if (!read_config(path, old, plain, why))
    return false;
  const std::string now = with_settings(old, lines);
  if (plain && now == old)
    return true;
  return file.write(now, why);
}

kept_settings::kept_settings() : path(config_file())
{
  std::vector<std::string> complaints;
  kept = read_settings(worm_setting("speed"), worm_setting("music"), worm_setting("volume"),
                       complaints);
  for (const std::string &c : complaints)
    std::fprintf(stderr, "worm: %s\n", c.c_str());
  // What the file holds, which may not be the screen of this run (the launcher's --window and
  // --fullscreen are for one run): only F11 makes the screen the player's choice to keep.
  std::vector<std::string> said_at_start;
  kept.window = read_view(worm_setting("screen"), nullptr, said_at_start).window;
  start_speed = kept.speed;
  volume = static_cast<std::uint8_t>(kept.volume);
  music = kept.music ? 1 : 0;
}

void kept_settings::keep(int speed)
{
  const settings now{speed, music != 0, volume,
                     screen_switched() ? window_chosen() : kept.window};
  const std::vector<setting_line> lines = lines_to_write(kept, now);
  if (lines.empty())
    return;
  kept = now;
  std::string why;
  save_under_way saving; // a lost X connection ends the game only after it
  if (!save_settings(path, lines, why))
    std::fprintf(stderr, "worm: cannot keep the settings in %s: %s; they last until the game "
                 "is closed\n", path.c_str(), why.c_str());
}
