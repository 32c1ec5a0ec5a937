/*
 * Starts and adjusts samples through Allegro, or, while listening is set, only records the calls
 * in sounds_heard.
 */
#include "shell/sound.h"

bool listening = false;
std::vector<heard> sounds_heard;

void sound(SAMPLE *s, int vol, int pan, int freq, bool loop)
{
  // Tested before listening, so a muted call leaves no record either.
  if (!s || vol == 0)
    return;
  if (listening) {
    sounds_heard.push_back({s, vol, pan, freq, loop, false});
    return;
  }
  play_sample(s, vol, pan, freq, loop ? 1 : 0);
}

void sound_gated(SAMPLE *s, int gate, int vol, int pan, int freq, bool loop)
{
  // vol is not tested: gate 25 with vol 0 still goes through.
  if (!s || gate == 0)
    return;
  if (listening) {
    sounds_heard.push_back({s, vol, pan, freq, loop, false});
    return;
  }
  play_sample(s, vol, pan, freq, loop ? 1 : 0);
}

void resound(SAMPLE *s, int vol, int pan, int freq, bool loop)
{
  if (!s || vol == 0)
    return;
  if (listening) {
    // The last true marks an adjustment; starts record false.
    sounds_heard.push_back({s, vol, pan, freq, loop, true});
    return;
  }
  adjust_sample(s, vol, pan, freq, loop ? 1 : 0);
}
