// Sound: effects and tunes are loaded and played through here, so that a missing sample is
// skipped and tests can listen in.
#pragma once

#include <vector>

struct SAMPLE; // the library's sound effect
struct MIDI;   // the library's tune

// A sound effect or a tune from its file; null when it will not load.
SAMPLE *load_sound(const char *name);
MIDI *load_tune(const char *name);
// Frees one; nothing for null.
void drop(SAMPLE *s);
void drop(MIDI *m);

// Starts a tune, replacing whatever plays, looped or once; and stops whatever plays.
void play_tune(MIDI *m, bool loop);
void stop_tune();

// Plays a sample unless it failed to load or the volume is 0.
void sound(SAMPLE *s, int vol, int pan, int freq, bool loop);
// Starts a sample at volume vol, which may be 0, as long as the effect volume gate is not 0:
// a loop that starts silent and is raised with resound(). Skipped for a null sample.
void sound_gated(SAMPLE *s, int gate, int vol, int pan, int freq, bool loop);
// Changes a playing sample; skipped like sound().
void resound(SAMPLE *s, int vol, int pan, int freq, bool loop);

// What tests hear: when listening is on, calls are recorded here instead of reaching the mixer.
struct heard {
  const SAMPLE *s;
  int vol, pan, freq;
  bool loop;
  bool adjust;
};
extern bool listening;
extern std::vector<heard> sounds_heard;
