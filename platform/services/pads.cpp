#include "platform/services/pads.h"

#include "platform/services/background_thread.h"
#include "platform/services/waits.h"

#include <allegro.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool installed = false;
int found = 0;
bool watched = false; // the pads' files wake the waits; else the waits look every pad_look
pad_keys mode = pad_keys::none;
pad_state before[most_pads];

// How often the waits look at the pads around play: a push shows within 20 ms.
constexpr auto pad_look = std::chrono::milliseconds(20);

// Pad i as the library holds it (which a test may fill in itself).
int index_of(int i) { return i >= 0 && i < most_pads && i < num_joysticks ? i : -1; }

// The file named for pad i in allegro.cfg, as the library looks for it; null when none is.
const char *named_device(int i)
{
  const std::string key = "joystick_device_" + std::to_string(i);
  const char *named = get_config_string("joystick", key.c_str(), nullptr);
  if (!named && i == 0)
    named = get_config_string("joystick", "joystick_device", nullptr);
  return named;
}

// The files the library tries for pad i, in its order.
std::vector<std::string> devices_of(int i)
{
  if (const char *named = named_device(i))
    return {named};
  return {"/dev/input/js" + std::to_string(i), "/dev/js" + std::to_string(i)};
}

// What every pad holds now: only pushes after this count as new.
void hold_as_before()
{
  for (int i = 0; i < found; i++)
    before[i] = pad(i);
}

void press(int scancode, int ascii) { simulate_keypress(scancode << 8 | ascii); }

// The background slot of pad i's file.
int slot_of(int i) { return 1 + i; }

std::string real_path(const std::string &p)
{
  char out[PATH_MAX];
  return realpath(p.c_str(), out) ? std::string(out) : std::string();
}

// The descriptor the library opened pad i's file on, looked up among the process's own: the
// library keeps it to itself. -1 when none is found.
int fd_of(int i)
{
  std::vector<std::string> names;
  for (const std::string &name : devices_of(i))
    names.push_back(real_path(name));
  DIR *d = opendir("/proc/self/fd");
  if (!d)
    return -1;
  int fd = -1;
  while (dirent *e = readdir(d)) {
    char target[PATH_MAX];
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
      continue;
    target[n] = 0;
    for (const std::string &name : names)
      if (!name.empty() && name == target)
        fd = std::atoi(e->d_name);
  }
  closedir(d);
  return fd;
}

// The keys that the pads' new pushes and presses stand for, into the key buffer.
// In play (mode none) the tick reads the pads itself: a pad that woke the wait is read then.
void as_keys()
{
  if (!found || mode == pad_keys::none)
    return;
  poll_pads();
  for (int i = 0; i < found && i < most_pads; i++) {
    const pad_state now = pad(i);
    const pad_state &was = before[i];
    const unsigned pressed = now.held & ~was.held;
    if (mode == pad_keys::menu) {
      if (now.up && !was.up)
        press(KEY_UP, 0);
      if (now.down && !was.down)
        press(KEY_DOWN, 0);
      if (now.left && !was.left)
        press(KEY_LEFT, 0);
      if (now.right && !was.right)
        press(KEY_RIGHT, 0);
      if (pressed & enter_button)
        press(KEY_ENTER, '\r');
    } else if (pressed) {
      press(KEY_SPACE, ' ');
    }
    before[i] = now;
  }
}

std::chrono::nanoseconds as_keys_due()
{
  if (mode == pad_keys::none || !found || watched)
    return std::chrono::nanoseconds(-1);
  return pad_look;
}

} // namespace

void start_pads()
{
  if (install_joystick(JOY_TYPE_AUTODETECT) != 0) {
    // Most machines have no pad: that is said nowhere. A pad's file that is there and will not
    // serve is said once.
    struct stat st{};
    const std::string first = devices_of(0).front();
    if (stat(first.c_str(), &st) == 0)
      std::fprintf(stderr, "worm: the pad at %s cannot be read (%s); the keyboard plays\n",
                   first.c_str(), allegro_error);
    return;
  }
  installed = true;
  found = num_joysticks < most_pads ? num_joysticks : most_pads;
  if (found == 0)
    return;
  poll_joystick();
  hold_as_before();
  // Until a screen says otherwise (the title is the first), a button is any key.
  mode = pad_keys::any_key;
  // The waits sleep until a pad has something to say, when its file can be found; else they
  // look at the pads every pad_look.
  int fds[most_pads];
  watched = true;
  for (int i = 0; i < found; i++)
    watched = watched && (fds[i] = fd_of(i)) >= 0;
  if (watched)
    for (int i = 0; i < found; i++)
      watch_file(slot_of(i), fds[i], wake_waits);
  on_wake(as_keys, as_keys_due, 2);
}

void stop_pads()
{
  if (!installed)
    return;
  on_wake(nullptr, nullptr, 2);
  for (int i = 0; i < most_pads; i++)
    watch_file(slot_of(i), -1, nullptr);
  watched = false;
  remove_joystick();
  installed = false;
  found = 0;
}

void poll_pads()
{
  if (!found)
    return;
  poll_joystick();
  // All there was is read: the next event wakes the waits again.
  if (watched)
    for (int i = 0; i < found; i++)
      rewatch_file(slot_of(i));
}

pad_state pad(int i)
{
  pad_state p;
  // A pad unplugged holds nothing from then on, whatever it held last.
  if (index_of(i) < 0 || (watched && file_ended(slot_of(i))))
    return p;
  const JOYSTICK_INFO &j = joy[i];
  // The left stick, and the d-pad where a pad has one as its fourth pair of axes (the common
  // layout: left stick, a trigger and the right stick, a trigger, the d-pad).
  const int sticks[] = {0, 3};
  for (int s : sticks) {
    if (s >= j.num_sticks || j.stick[s].num_axis < 2)
      continue;
    const JOYSTICK_AXIS_INFO &x = j.stick[s].axis[0], &y = j.stick[s].axis[1];
    p.left |= x.d1 && pushed_low(x.pos);
    p.right |= x.d2 && pushed_high(x.pos);
    p.up |= y.d1 && pushed_low(y.pos);
    p.down |= y.d2 && pushed_high(y.pos);
  }
  p.buttons = j.num_buttons;
  for (int b = 0; b < j.num_buttons && b < 32; b++)
    if (j.button[b].b)
      p.held |= 1u << b;
  return p;
}

void pads_as_keys(pad_keys m)
{
  if (m != mode && found) {
    // What is held as the mode changes stands for nothing: only new pushes count.
    poll_pads();
    hold_as_before();
  }
  mode = m;
}

pad_keys pads_as_keys_now() { return mode; }
