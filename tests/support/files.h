// Small data files that tests make for themselves, and reading and writing whole files.
#pragma once

#include <functional>
#include <string>

// The whole of a file, or nothing when it cannot be read.
std::string slurp(const std::string &path);
// Puts exactly these bytes in a file, replacing what it held.
void spill(const std::string &path, const std::string &bytes);

// An 8-bit mono PCM WAV file of n samples at a rate, sample i being sample(i).
std::string wav_bytes(int rate, int n, const std::function<unsigned char(int)> &sample);

// A standard MIDI file holding a one-note tune (middle C for one beat).
std::string one_note_midi();
