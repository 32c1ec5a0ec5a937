// Feeds the high-score reader every byte string libFuzzer can think of and checks what it promises:
// no read outside the bytes (the sanitizers watch that), every name slot a proper line, and a table
// that reads back the same once written.
#include "scores/table.h"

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
