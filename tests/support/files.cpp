/*
 * Moves whole files to and from strings in binary mode, and builds WAV and MIDI data in memory for
 * a caller to write out with spill().
 */
#include "tests/support/files.h"

#include <cstdint>
#include <fstream>
#include <iterator>

std::string slurp(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spill(const std::string &path, const std::string &bytes)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string wav_bytes(int rate, int n, const std::function<unsigned char(int)> &sample)
{
  std::string out;
  // Numbers go out lowest byte first: 8000, or 0x1f40, becomes 40 1f 00 00.
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; i++)
      out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
  };
  const auto frames = static_cast<std::uint32_t>(n), hz = static_cast<std::uint32_t>(rate);
  out += "RIFF";
  // This size counts what follows it: 36 bytes of headers plus one byte a frame, so 100 samples
  // give 136.
  u32(36 + frames);
  out += "WAVEfmt ";
  u32(16);
  u16(1); // PCM
  u16(1); // mono
  u32(hz);
  u32(hz); // bytes a second
  u16(1);  // bytes a frame
  u16(8);  // bits a sample
  out += "data";
  u32(frames);
  for (int i = 0; i < n; i++)
    out.push_back(static_cast<char>(sample(i)));
  return out;
}

std::string one_note_midi()
{
  const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                 'M', 'T', 'r', 'k', 0, 0, 0, 12, 0, 0x90, 60, 100,
                                 96, 0x80, 60, 0, 0, 0xff, 0x2f, 0};
  // The length is given because the data holds zero bytes, the first at index 4, where a C string
  // would end.
  return {reinterpret_cast<const char *>(bytes), sizeof bytes};
}
