// Keys for screens that first throw away what is waiting and then block on readkey().
// Waiting keys are there when the screen opens; typed keys arrive one at a time, each only
// after keypressed() has once found nothing, as if typed while the screen waits. A step may
// carry an action that runs just before its key is handed out, to change the world mid-screen.
#pragma once

#include <functional>
#include <vector>

struct typed {
  int key;
  std::function<void()> before = {};
};

// Installs the feeder in place of the harness's script (call after fresh_world()).
void feed_keys(const std::vector<int> &waiting, const std::vector<typed> &keys);
// Keys not yet handed out, waiting or typed.
std::size_t keys_unread();
