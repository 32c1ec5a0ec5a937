/*
 * Allegro's keyboard hooks take their keys from one queue, which the script functions replace and
 * land_key extends. A single mutex guards the queue and the live flag, so a key can land from
 * another thread while a screen waits. A test calls fresh_world first: it installs the hooks once,
 * and each call empties the queue and turns live off.
 */
#include "tests/support/harness.h"

#include "platform/services/sound.h"
#include "platform/services/timers.h"
#include "platform/shared.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace {

std::mutex script_lock; // a screen may read on one thread while a test types on another
std::deque<typed> script;
bool live = false;

// A gap is looked at but not removed, so a loop that drains waiting keys stops there: with 'a',
// gap, 'b' it reads 'a', then sees 0 until a read steps over the gap and returns 'b'.
int script_pressed()
{
  key_looks++;
  std::lock_guard<std::mutex> hold(script_lock);
  return script.empty() || script.front().key == key_gap ? 0 : 1;
}

int script_read()
{
  for (;;) {
    std::optional<typed> next;
    {
      std::lock_guard<std::mutex> hold(script_lock);
      while (!script.empty() && script.front().key == key_gap)
        script.pop_front();
      if (!script.empty()) {
        next = script.front();
        script.pop_front();
      } else if (!live) {
        std::fprintf(stderr, "test error: the screen read more keys than the script holds\n");
        std::_Exit(3);
      }
    }
    if (next) {
      // Runs after the lock is released, so an action may itself call land_key or script_keys
      // without deadlock.
      if (next->before)
        next->before();
      return next->key;
    }
    // Like the library's readkey(), which polls until a key is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void load_mark()
{
  for (char &c : mark)
    c = 0;
  std::FILE *f = std::fopen((game_dir() + "/font.txt").c_str(), "r");
  if (!f)
    return;
  if (!std::fgets(mark, sizeof mark, f))
    mark[0] = 0;
  std::fclose(f);
}

} // namespace

std::atomic<int> key_looks{0};

std::string game_dir() { return GAME_DIR; }

void fresh_world()
{
  static bool started = false;
  if (!started) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    install_keyboard_hooks(script_pressed, script_read);
    // Set before any bitmap is made, since create_bitmap and load_pcx use the current depth.
    set_color_depth(32);
    screen = create_bitmap(640, 480);
    set_trans_blender(0, 0, 0, 128);
    drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
    load_mark();
    fnt = load_pcx((game_dir() + "/graphics/font.pcx").c_str(), nullptr);
    listening = true;
    started = true;
  }
  if (board)
    destroy_bitmap(board);
  board = load_pcx((game_dir() + "/graphics/board.pcx").c_str(), nullptr);
  clear_bitmap(screen);
  volume = 250;
  music = 1;
  block = 0;
  sounds_heard.clear();
  {
    std::lock_guard<std::mutex> hold(script_lock);
    script.clear();
    live = false;
  }
  key_looks = 0;
  release_all();
}

void script_keys(const std::vector<int> &keys)
{
  script_typed(std::vector<typed>(keys.begin(), keys.end()));
}

void script_typed(const std::vector<typed> &keys)
{
  std::lock_guard<std::mutex> hold(script_lock);
  script.assign(keys.begin(), keys.end());
}

// A gap not yet passed counts as one.
std::size_t keys_left()
{
  std::lock_guard<std::mutex> hold(script_lock);
  return script.size();
}

void keys_come_live()
{
  std::lock_guard<std::mutex> hold(script_lock);
  live = true;
}

void land_key(int k)
{
  std::lock_guard<std::mutex> hold(script_lock);
  script.push_back(k);
}

void release_all()
{
  for (int i = 0; i < KEY_MAX; i++)
    key[i] = 0;
}

int rgb_at(BITMAP *bmp, int x, int y)
{
  int c = getpixel(bmp, x, y);
  int d = bitmap_color_depth(bmp);
  // Red 1, green 2, blue 3 gives 0x010203.
  return (getr_depth(d, c) << 16) | (getg_depth(d, c) << 8) | getb_depth(d, c);
}
