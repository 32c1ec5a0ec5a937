// The screens around play: the main menu, the title and the farewell.
#pragma once

// The main menu; opens on *choice and leaves the confirmed entry (0, 1, 2, 3 or 7) in it; 7 too
// when the window closes.
void mmenu(int *choice, int *speed);
// The title sequence, once at start-up.
void intro();
// The farewell sequence, once before the program ends; releases komp.
void extro();
