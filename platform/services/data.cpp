#include "platform/services/data.h"

#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using enum data_kind;

const data_file files[] = {
    {"font.txt", map, "signs other than letters and digits may show the wrong glyph"},
    {"help.txt", page, "the help page shows it as it stands"},
    {"contact.txt", page, "the farewell page shows it as it stands"},
    {"graphics/board.pcx", picture, nullptr, 0, 0, true},
    // Cells 0 to 40 of 30 pixels, the last one 29 wide: the glyphs every text needs.
    {"graphics/font.pcx", picture, nullptr, 30 * 40 + 29, 30},
    {"graphics/select.pcx", picture, "the menu marks its entry with a plain frame"},
    {"graphics/kelpo.pcx", picture, "the title shows its logo without the tiles behind it"},
    {"graphics/logo2.pcx", picture, "the title shows its tiles without the logo"},
    // Two plates of 101 x 35 side by side.
    {"graphics/boards.pcx", picture, nullptr, 2 * 101, 35},
    // The last item picture starts at 156 and is 33 square.
    {"graphics/sprites.pcx", picture, nullptr, 156 + 33, 33},
    {"sound/bgm.mid", tune, "the game plays no background music"},
    {"sound/fanfar.mid", tune, "the title plays no fanfare"},
    {"sound/mm2.wav", sample, "the menu does not click"},
    {"sound/mmm.wav", sample, "apples are eaten without a sound"},
    {"sound/ueh.wav", sample, "skulls are eaten without a sound"},
    {"sound/groovey.wav", sample, "spirals are eaten without a sound"},
    {"sound/hs.wav", sample, "a new high score comes without its sound"},
    {"sound/mm.wav", sample, "the farewell goes without its whistle"},
};

// The most a data file may hold: a text page shows a screenful of short lines, and the largest
// picture, the background, is under a megabyte.
const long text_most = 64 << 10, data_most = 16 << 20;

long most_of(const char *name)
{
  for (const data_file &f : files)
    if (std::strcmp(f.name, name) == 0)
      return f.kind == map || f.kind == page ? text_most : data_most;
  return data_most;
}

std::string slurp(const char *name)
{
  std::string bytes;
  std::string why;
  if (std::FILE *f = open_data(name, why)) {
    // No more than the file may hold, should it grow while it is read.
    const std::size_t most = static_cast<std::size_t>(most_of(name));
    char chunk[65536];
    for (std::size_t n; bytes.size() <= most && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
      bytes.append(chunk, n);
    std::fclose(f);
  }
  return bytes;
}

int byte(const std::string &b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
int word(const std::string &b, std::size_t at) { return byte(b, at) | byte(b, at + 1) << 8; }

// The map is the first line as the game reads it: at most 255 bytes, up to its line end.
std::string map_line(const std::string &text)
{
  std::string line = text.substr(0, 255);
  std::size_t end = line.find('\n');
  return end == std::string::npos ? line : line.substr(0, end);
}

std::string picture_fault(const data_file &f)
{
  if (f.loaded_next)
    return pcx_whole(slurp(f.name)) ? "" : "is damaged";
  BITMAP *pic = load_whole_pcx(f.name);
  if (!pic)
    return "is damaged";
  const int w = pic->w, h = pic->h;
  destroy_bitmap(pic);
  if (w >= f.min_w && h >= f.min_h)
    return {};
  return "is " + std::to_string(w) + " x " + std::to_string(h) + ", smaller than " +
         std::to_string(f.min_w) + " x " + std::to_string(f.min_h);
}

} // namespace

std::span<const data_file> data_files() { return files; }

std::FILE *open_data(const char *name, std::string &why)
{
  why.clear();
  // Without waiting: opening a pipe would wait for a writer.
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat st;
  const long most = most_of(name);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    why = "is not a regular file";
  else if (st.st_size > most)
    why = most >= 1 << 20 ? "is larger than " + std::to_string(most >> 20) + " MiB"
                          : "is larger than " + std::to_string(most >> 10) + " KiB";
  if (!why.empty()) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE *f = fdopen(fd, "rb");
  if (!f)
    close(fd);
  return f;
}

bool pcx_whole(const std::string &b)
{
  const std::size_t header = 128;
  if (b.size() < header || byte(b, 0) != 10 || byte(b, 3) != 8)
    return false;
  const int planes = byte(b, 65);
  const int width = word(b, 8) - word(b, 4) + 1;
  const int height = word(b, 10) - word(b, 6) + 1;
  const int line = word(b, 66);
  if ((planes != 1 && planes != 3) || width < 1 || height < 1 || line < width)
    return false;
  // The runs of every line, read the way the loader reads them: a run that goes past the end
  // of a line is cut there, and the next line starts with the next byte.
  std::size_t at = header;
  const std::int64_t need = static_cast<std::int64_t>(line) * planes;
  for (int y = 0; y < height; y++)
    for (std::int64_t x = 0; x < need;) {
      if (at >= b.size())
        return false;
      const int ch = byte(b, at++);
      if ((ch & 0xC0) == 0xC0) {
        if (at >= b.size())
          return false;
        at++;
        x += ch & 0x3F;
      } else {
        x++;
      }
    }
  if (planes == 3)
    return true;
  // A 256-colour picture: its palette follows the picture, after a byte 12.
  const std::size_t mark = b.find('\x0c', at);
  return mark != std::string::npos && b.size() - mark > 768;
}

BITMAP *load_whole_pcx(const char *name)
{
  return pcx_whole(slurp(name)) ? load_pcx(name, nullptr) : nullptr;
}

bool plain_text(const std::string &bytes)
{
  for (char c : bytes) {
    const int u = static_cast<unsigned char>(c);
    if ((u < 32 || u > 126) && c != '\n' && c != '\r' && c != '\t')
      return false;
  }
  return true;
}

std::string data_fault(const data_file &f)
{
  switch (f.kind) {
  case map:
    return plain_text(map_line(slurp(f.name))) ? "" : "is not plain text";
  case page:
    return plain_text(slurp(f.name)) ? "" : "is not plain text";
  case picture:
    return picture_fault(f);
  case sample:
    if (SAMPLE *s = load_sample(f.name)) {
      destroy_sample(s);
      return {};
    }
    return "is damaged";
  case tune:
    if (MIDI *m = load_midi(f.name)) {
      destroy_midi(m);
      return {};
    }
    return "is damaged";
  }
  return {};
}

data_report check_data()
{
  data_report r;
  for (const data_file &f : files) {
    const std::string fault = data_fault(f);
    if (fault.empty())
      continue;
    if (!f.without) {
      // The first file the game cannot do without is the one named; nothing else is said.
      r.refusal = std::string(f.name) + " " + fault + "; reinstall the game directory";
      r.warnings.clear();
      return r;
    }
    r.warnings.push_back(std::string(f.name) + " " + fault + "; " + f.without);
  }
  return r;
}
