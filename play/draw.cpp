// Drawing on the field and placing items. Each drawing helper does nothing when a picture, the
// background or the field itself is missing, so a game with a lost file still plays.
#include "play/game.h"
#include "shell/worm.h"

#include <cstdlib>

void place(entity &it)
{
  it.x = 20 + std::rand() % 554;
  it.y = 20 + std::rand() % 394;
}

void draw_item(const state &s, const entity &it)
{
  if (s.sprites && s.field)
    masked_blit(s.sprites, s.field, it.sprite, 0, it.x - 16, it.y - 16, 33, 33);
}

void draw_dot(const state &s, int i, point p)
{
  if (s.sprites && s.field)
    masked_blit(s.sprites, s.field, s.worm[i].sprite, 0, p.x - 4, p.y - 4, 9, 9);
}

void unveil(const state &s, int x, int y, int size)
{
  if (board && s.field)
    blit(board, s.field, x + field_left, y + field_top, x, y, size, size);
}
