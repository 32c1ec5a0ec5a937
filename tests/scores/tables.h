// Tables shared by the tests of the format and of the saves: bytes written as hex, the fresh
// file byte for byte, and a table with the format's awkward values.
#pragma once

#include "scores/table.h"

#include <cstdint>
#include <sstream>
#include <string>

// Bytes written as hex pairs, e.g. hex("0a 00 00 00").
inline std::string hex(const char *text)
{
  std::istringstream in(text);
  std::string out;
  for (unsigned v; in >> std::hex >> v;)
    out.push_back(static_cast<char>(v));
  return out;
}

// A table unlike the default one in every row, with the awkward values of the format.
inline hstable awkward()
{
  hstable t = fresh_table();
  const std::int32_t scores[hsrows] = {INT32_MAX, 26, 10, 10, 0, -1, -1, -26, INT32_MIN + 1, INT32_MIN};
  const char *names[hsrows] = {"abcdefghijklm", "", "\x1a\x0d\xff", "tab\there", "Zed",
                               "\x0d", "x", " spaced out  ", "", "end"};
  for (int i = 0; i < hsrows; i++) {
    t.row[i].score = scores[i];
    set_name(t.row[i], names[i]);
  }
  return t;
}

// The file of the fresh table, byte for byte.
inline const char *const fresh_file =
    "00 00 00 00  00 00 00 00 74 68 65 0a"
    "  00 00 00 00 76 65 72 79 0a  00 00 00 00 76 65 72 79 0a  00 00 00 00 76 65 72 79 0a"
    "  00 00 00 00 76 65 72 79 0a  00 00 00 00 76 65 72 79 0a  00 00 00 00 76 65 72 79 0a"
    "  00 00 00 00 76 65 72 79 0a  00 00 00 00 62 65 73 74 0a"
    "  00 00 00 00 77 6f 72 6d 65 72 0a";

// A table of its own for every n, so that the bytes on disk say which save wrote them.
inline hstable numbered(int n)
{
  hstable t = fresh_table();
  t.row[0].score = n;
  set_name(t.row[0], ("n" + std::to_string(n)).c_str());
  return t;
}

inline std::string bytes_of(int n) { return table_bytes(numbered(n)); }
