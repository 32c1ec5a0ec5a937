// The process and its X connection: an X error is passed over, and the connection lost ends the
// game, but never in the middle of a save.
#pragma once

// From here on an X error (a request on a window that someone else destroyed, say) is passed
// over instead of ending the process in the middle of a frame: the game goes on unseen until it
// is closed or signalled. The connection to the X server lost (the server gone) still ends the
// game, with a line on stderr and status 1, but only once no save is under way.
void pass_x_errors();

// While one lives, the game does not end for the loss of its X connection: a save under way
// reaches the file first, and the game ends as soon as it is done. Only around work that draws
// nothing and never waits for a key, such as a save: the thread that found the connection gone
// holds the library's X lock while it waits.
struct save_under_way {
  save_under_way();
  ~save_under_way();
  save_under_way(const save_under_way &) = delete;
  save_under_way &operator=(const save_under_way &) = delete;
};
