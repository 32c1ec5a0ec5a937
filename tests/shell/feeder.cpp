#include "tests/shell/feeder.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

std::deque<int> waiting_keys;
std::deque<typed> typed_keys;
bool arrived = false; // the next typed key is in the buffer

int feed_pressed()
{
  if (!waiting_keys.empty() || arrived)
    return 1;
  // Nothing waiting this time; the next typed key lands before the following look.
  arrived = !typed_keys.empty();
  return 0;
}

int feed_read()
{
  if (!waiting_keys.empty()) {
    int k = waiting_keys.front();
    waiting_keys.pop_front();
    return k;
  }
  if (typed_keys.empty()) {
    std::fprintf(stderr, "test error: the screen read more keys than the test typed\n");
    std::_Exit(3);
  }
  typed t = typed_keys.front();
  typed_keys.pop_front();
  arrived = false;
  if (t.before)
    t.before();
  return t.key;
}

} // namespace

void feed_keys(const std::vector<int> &waiting, const std::vector<typed> &keys)
{
  // Installing empties the buffer through the hooks, so the keys go in afterwards.
  waiting_keys.clear();
  typed_keys.clear();
  install_keyboard_hooks(feed_pressed, feed_read);
  waiting_keys.assign(waiting.begin(), waiting.end());
  typed_keys.assign(keys.begin(), keys.end());
  arrived = false;
}

std::size_t keys_unread() { return waiting_keys.size() + typed_keys.size(); }
