// The library's background work, done by a thread of the game's own that sleeps until there is
// some: input from the X server, or sound to mix.
//
// The library runs its drivers' background handlers (the X driver's input round, the sound
// driver's update) from a manager that it looks up when it starts; its own wakes up a thousand
// times a second to call every handler in turn every 10 ms. The game's manager takes its place:
// the X handler runs when the X connection has something to read, when Xlib has queued events
// that another thread read in, and when asked; every other handler (a sound driver's) runs as
// under the library's own, once every 10 ms, while there is one.
#pragma once

// Puts the game's manager in the library's place. Must come before allegro_init().
void take_background();

// Asks for an X input round soon, from any thread.
void wake_background();

// For the thread that waits for the ticks of play, each time a tick has woken it: it takes in
// what the X server has sent itself, right before the tick reads the keys, and for the next
// second the background thread leaves the X connection alone (it would otherwise wake up for
// every frame's reply as well). A key then waits at most for the next tick, as the tick would
// not read it sooner anyway.
void take_input_at_tick();

// For every other wait of that thread (for a key, a nap): the background thread watches the X
// connection again from now on, not a second after the last tick.
void leave_input_to_background();

// For a thread that is about to sleep (for a key, a nap), after it may have waited for an answer
// from the X server: the events that came behind that answer are taken in now, as the
// connection no longer shows them to the background thread.
void look_before_sleeping();

// Watches a file (fd -1: none) for the waits, in one of a few slots: once it has something to
// read, readable() runs on the manager's thread, and the file is not watched again until
// rewatch_file(), which the reader calls once it has read everything there was. A file that
// hangs up or fails is not watched again at all (file_ended). Slot 0 is the network's socket,
// 1 and 2 the pads'.
constexpr int watched_files = 3;
void watch_file(int slot, int fd, void (*readable)());
void rewatch_file(int slot);
bool file_ended(int slot);
void watch_socket(int fd, void (*readable)());
void rewatch_socket();

// How often the manager's thread has woken up since the start (for the benchmarks and tests).
long background_wakeups();
