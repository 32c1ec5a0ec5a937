// The signals that end the run from outside, as the close button ends it from the window.
#pragma once

// Catches SIGTERM, SIGINT, SIGHUP and SIGQUIT: each ends the run the way the close button does (every
// wait wakes, a save under way finishes first), and is then taken up again by end_as_signalled.
void catch_signals();
// The signal that ended the run, or 0.
int ending_signal();
// When a signal ended the run: shuts the library down (the screen as it was), then lets the
// signal end the process, so that its parent sees the usual status (128 + the signal).
// Returns when there was none.
void end_as_signalled();
