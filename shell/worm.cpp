// worm: start-up, the main loop of the menu and what it opens, and the end of the run.
#include "platform/start.h"
#include "platform/waits.h"
#include "play/play.h"
#include "scores/scores.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "text/text.h"

int main()
{
  if (!open_game())
    return 1;
  // The last run's settings, before the title: it plays its music only when the music is on.
  kept_settings kept;

  intro();

  int choice = 0;
  int speed = kept.speed();
  while (!closing()) {
    mmenu(&choice, &speed);
    kept.keep(speed);
    if (choice == 7 || closing())
      break;
    switch (choice) {
    case 0: {
      const int score = playgame(1, speed);
      if (!closing())
        show_hs(checkscore(score));
      break;
    }
    case 1: playgame(2, speed); break;
    case 2: display("help.txt"); break;
    case 3: show_hs(0); break;
    default: break;
    }
  }

  // A closed window asked to go, not for a goodbye: the farewell is left out.
  if (!closing())
    extro();
  // Whatever changed since the last menu, also when the close button or a signal ended the run.
  kept.keep(speed);
  close_game();
  return 0;
}
