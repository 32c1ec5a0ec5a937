// Feeds the high-score reader every byte string libFuzzer can think of and checks what it promises:
// no read outside the bytes (the sanitizers watch that), every name slot a proper line, the rows
// the bytes hold whole read as a plain walk over the bytes says, and a table that reads back the
// same once written.
#include "scores/table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void proper(const hstable &t)
{
  for (const hsrow &r : t.row) {
    int n = 0;
    while (n < hsslot && r.name[n] != '\n' && r.name[n] != 0)
      n++;
    if (n > hsname || r.name[n] != '\n')
      std::abort();
    for (int k = n + 1; k < hsslot; k++)
      if (r.name[k] != 0)
        std::abort();
  }
}

// What the bytes hold, worked out the plain way: after the leading word, each row is four bytes of
// score and a name line of up to and including the first line feed, but at most 14 bytes. A row the
// bytes end in is not whole, and neither is any after it. The name is the line without its line
// feed and its NUL bytes, cut to 13 bytes.
struct expected {
  int rows = 0;
  bool mended = false;
  std::int32_t score[hsrows] = {};
  std::string name[hsrows];
};

expected walk(const unsigned char *data, std::size_t size)
{
  expected e;
  std::size_t pos = 4;
  for (int i = 0; i < hsrows && size >= pos + 4; i++) {
    std::uint32_t u = 0;
    for (int k = 3; k >= 0; k--)
      u = u << 8 | data[pos + k];
    std::string line;
    for (std::size_t at = pos + 4; at < size && line.size() < 14;) {
      line.push_back(static_cast<char>(data[at++]));
      if (line.back() == '\n')
        break;
    }
    bool ended = !line.empty() && line.back() == '\n';
    if (!ended && line.size() < 14)
      break;
    pos += 4 + line.size();
    if (ended)
      line.pop_back();
    std::string name;
    for (char c : line)
      if (c != 0)
        name.push_back(c);
    if (name.size() > hsname || name.size() < line.size())
      e.mended = true;
    name.resize(std::min<std::size_t>(name.size(), hsname));
    e.score[i] = static_cast<std::int32_t>(u);
    e.name[i] = name;
    e.rows = i + 1;
  }
  return e;
}

hsread parse(const std::string &s)
{
  return parse_table(reinterpret_cast<const unsigned char *>(s.data()), s.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
  hsread r = parse_table(data, size);
  proper(r.table);
  if (r.rows < 0 || r.rows > hsrows)
    std::abort();

  // The rows held whole are read as they lie in the bytes.
  const expected e = walk(data, size);
  if (r.rows != e.rows || (e.rows == hsrows && r.mended != e.mended))
    std::abort();
  for (int i = 0; i < e.rows; i++) {
    char slot[hsslot] = {};
    std::memcpy(slot, e.name[i].data(), e.name[i].size());
    slot[e.name[i].size()] = '\n';
    if (r.table.row[i].score != e.score[i] || std::memcmp(r.table.row[i].name, slot, hsslot) != 0)
      std::abort();
  }

  // Rows the bytes did not hold whole are the default rows.
  const hstable fresh = fresh_table();
  for (int i = r.rows; i < hsrows; i++)
    if (r.table.row[i].score != fresh.row[i].score || std::memcmp(r.table.row[i].name, fresh.row[i].name, hsslot))
      std::abort();

  // Written and read again, the table is the same, whole and unmended; trailing bytes change nothing.
  std::string bytes = table_bytes(r.table);
  if (bytes.size() < 54 || bytes.size() > 184)
    std::abort();
  hsread again = parse(bytes);
  if (!(again.table == r.table) || again.rows != hsrows || again.mended)
    std::abort();
  if (!(parse(bytes + std::string(reinterpret_cast<const char *>(data), size)).table == r.table))
    std::abort();
  if (table_bytes(again.table) != bytes)
    std::abort();
  return 0;
}
