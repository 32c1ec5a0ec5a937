#include "platform/services/sound.h"

#include <allegro.h>

bool listening = false;
std::vector<heard> sounds_heard;

namespace {

// The one way to the mixer: nothing when there is no sample or the gate is 0, a record while
// tests listen, otherwise a new sample played or a playing one changed.
void reach_mixer(SAMPLE *s, int gate, int vol, int pan, int freq, bool loop, bool adjust)
{
  if (!s || gate == 0)
    return;
  if (listening) {
    sounds_heard.push_back({s, vol, pan, freq, loop, adjust});
    return;
  }
  if (adjust)
    adjust_sample(s, vol, pan, freq, loop ? 1 : 0);
  else
    play_sample(s, vol, pan, freq, loop ? 1 : 0);
}

} // namespace

void sound(SAMPLE *s, int vol, int pan, int freq, bool loop)
{
  reach_mixer(s, vol, vol, pan, freq, loop, false);
}

void sound_gated(SAMPLE *s, int gate, int vol, int pan, int freq, bool loop)
{
  reach_mixer(s, gate, vol, pan, freq, loop, false);
}

void resound(SAMPLE *s, int vol, int pan, int freq, bool loop)
{
  reach_mixer(s, vol, vol, pan, freq, loop, true);
}

SAMPLE *load_sound(const char *name) { return load_sample(name); }
MIDI *load_tune(const char *name) { return load_midi(name); }

void drop(SAMPLE *s)
{
  if (s)
    destroy_sample(s);
}

void drop(MIDI *m)
{
  if (m)
    destroy_midi(m);
}

void play_tune(MIDI *m, bool loop)
{
  // Without a MIDI driver the library's player would still step through the tune on the timer
  // thread, many times a second, to play nothing.
  if (!midi_driver || midi_driver->id == MIDI_NONE)
    return;
  play_midi(m, loop ? 1 : 0);
}
void stop_tune() { stop_midi(); }
