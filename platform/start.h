// Start-up and the end of a run: the library, the window and what every screen shares.
#pragma once

// Checks and loads the data, starts the library, opens the window and the presenter, and loads
// the background, the font and the music. False, after one line on stderr saying why, when the
// game cannot start; everything is given back then.
bool open_game();
// Gives back what open_game() took; when a signal ended the run, ends the process by it.
void close_game();
