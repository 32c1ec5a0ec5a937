// A recorded game played back on the screen.
#pragma once

struct replay;

// Plays a recorded game back on the screen from its start and its keys, to its end picture and
// verdict; Escape leaves it early. The tick whose match differs from the recording's checksum,
// or -1 when none does.
long replaygame(const replay &r);
