// The library's background work, done by a thread of the game's own that sleeps until there is
// some: input from the X server, or sound to mix.
//
// The library runs its drivers' background handlers (the X driver's input round, the sound
// driver's update) from a manager that it looks up when it starts; its own wakes up a thousand
// times a second to call every handler in turn every 10 ms. The game's manager takes its place:
// the X handler runs when the X connection has something to read, when Xlib has queued events
// that another thread read in, and when asked; every other handler (a sound driver's) runs as
// often as under the library's own, every 10 ms of time, but in batches a few tens of
// milliseconds apart, as long as the sound driver's buffer holds.
#pragma once

// Puts the game's manager in the library's place. Must come before allegro_init().
void take_background();

// Asks for an X input round soon, from any thread.
void wake_background();

// How often the manager's thread has woken up since the start (for the benchmarks and tests).
long background_wakeups();
