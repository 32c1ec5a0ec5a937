// Pads as the play screen reads them: the library's joystick records filled in by hand, as its
// Linux driver fills them from the device, and read into the same input record as the keys.
#include "play/keys.h"
#include "tests/play/world.h"

#include <allegro.h>

#include <cstring>

namespace {

void clear_keys()
{
  for (int k = 0; k < KEY_MAX; k++)
    key[k] = 0;
}

struct pads_test : play_test {
  int saved_count = 0;
  void SetUp() override
  {
    play_test::SetUp();
    saved_count = num_joysticks;
    two_pads();
  }
  // Two pads of the common layout, nothing held.
  static void two_pads()
  {
    std::memset(joy, 0, sizeof(JOYSTICK_INFO) * 2);
    num_joysticks = 2;
    for (int i = 0; i < 2; i++) {
      joy[i].num_sticks = 4; // left stick, trigger and right stick, trigger, d-pad
      for (JOYSTICK_STICK_INFO &st : joy[i].stick)
        st.num_axis = 2;
      joy[i].num_buttons = 11;
    }
    clear_keys();
  }
  void TearDown() override
  {
    std::memset(joy, 0, sizeof(JOYSTICK_INFO) * 2);
    num_joysticks = saved_count;
    play_test::TearDown();
  }
  // An axis as the driver leaves it for a raw value of the device (-32767 to 32767).
  static void set(JOYSTICK_AXIS_INFO &a, int raw)
  {
    a.pos = raw * 127 / 32767;
    a.d1 = raw < -8192;
    a.d2 = raw > 8192;
  }
};

TEST_F(pads_test, APadsStateIsTheKeysOfItsWorm)
{
  keymap keys;
  const struct {
    const char *what;
    int pad, stick, axis, raw; // -1: no axis moved
    int button;                // -1: none
    int keyboard;              // a key held beside it, 0: none
    input expect;
  } table[] = {
      {"nothing held", 0, 0, 0, 0, -1, 0, {}},
      {"pad 1's stick left", 0, 0, 0, -32767, -1, 0, {false, {{true, false, false}, {}}}},
      {"pad 1's d-pad right", 0, 3, 0, 32767, -1, 0, {false, {{false, true, false}, {}}}},
      {"pad 2's stick left turns worm 2 alone", 1, 0, 0, -32767, -1, 0,
       {false, {{}, {true, false, false}}}},
      {"a resting stick a little off centre", 0, 0, 0, -9000, -1, 0, {}},
      {"a stick just past the dead zone", 0, 0, 0, -12400, -1, 0,
       {false, {{true, false, false}, {}}}},
      {"the right stick (a trigger's pair) turns nothing", 0, 1, 0, -32767, -1, 0, {}},
      {"the stick up or down turns nothing", 0, 0, 1, -32767, -1, 0, {}},
      {"a face button is the fast turn", 0, 0, 0, 0, 2, 0, {false, {{false, false, true}, {}}}},
      {"a shoulder button is not", 0, 0, 0, 0, 5, 0, {}},
      {"pad 2's button 0: worm 2's fast turn", 1, 0, 0, 0, 0, 0,
       {false, {{}, {false, false, true}}}},
      {"pad 1 and worm 2's key at once", 0, 0, 0, -32767, -1, KEY_D,
       {false, {{true, false, false}, {false, true, false}}}},
      {"pad 1 and worm 1's own key at once", 0, 0, 0, 32767, -1, KEY_LEFT,
       {false, {{true, true, false}, {}}}},
  };
  for (const auto &c : table) {
    two_pads();
    if (c.raw)
      set(joy[c.pad].stick[c.stick].axis[c.axis], c.raw);
    if (c.button >= 0)
      joy[c.pad].button[c.button].b = 1;
    if (c.keyboard)
      key[c.keyboard] = -1;
    const input in = read_keys(keys);
    for (int i = 0; i < 2; i++) {
      EXPECT_EQ(in.worm[i].left, c.expect.worm[i].left) << c.what << ", worm " << i + 1;
      EXPECT_EQ(in.worm[i].right, c.expect.worm[i].right) << c.what << ", worm " << i + 1;
      EXPECT_EQ(in.worm[i].fast, c.expect.worm[i].fast) << c.what << ", worm " << i + 1;
    }
    EXPECT_FALSE(in.escape) << c.what;
  }
}

TEST_F(pads_test, StartOrASmallPadsFourthButtonPauses)
{
  pad_state big;
  big.buttons = 11;
  pad_state small;
  small.buttons = 4;
  const struct {
    const char *what;
    pad_state p;
    unsigned held;
    bool pauses, fast;
  } table[] = {
      {"Start of a pad of 11 buttons", big, 1u << 7, true, false},
      {"the fourth face button of a big pad", big, 1u << 3, false, true},
      {"the fourth button of a pad of 4", small, 1u << 3, true, false},
      {"the third button of a pad of 4", small, 1u << 2, false, true},
  };
  for (const auto &c : table) {
    pad_state p = c.p;
    p.held = c.held;
    EXPECT_EQ(pad_pauses(p), c.pauses) << c.what;
    EXPECT_EQ(pad_steering(p).fast, c.fast) << c.what;
  }
}

// A whole game steered by pad 1's stick is the game of the Left key held over the same ticks.
TEST_F(pads_test, AStickHeldLeftPlaysAsTheLeftKey)
{
  auto play = [&](bool by_pad) {
    start(2, 5);
    for (int t = 0; t < 60 && !s.ended; t++) {
      clear_keys();
      std::memset(&joy[0].stick[0].axis[0], 0, sizeof(JOYSTICK_AXIS_INFO));
      if (t >= 5 && t < 40) {
        if (by_pad)
          set(joy[0].stick[0].axis[0], -32767);
        else
          key[KEY_LEFT] = -1;
      }
      game_tick(s);
    }
    clear_keys();
    std::memset(&joy[0].stick[0].axis[0], 0, sizeof(JOYSTICK_AXIS_INFO));
    const match m = s;
    release_game(s);
    return m;
  };
  const match keyboard = play(false), pad = play(true);
  EXPECT_EQ(std::memcmp(&keyboard.worm, &pad.worm, sizeof keyboard.worm), 0);
  EXPECT_EQ(std::memcmp(&keyboard.trail, &pad.trail, sizeof keyboard.trail), 0);
  EXPECT_NE(keyboard.dir[0], 8) << "worm 1 never turned: nothing was tested";
}

} // namespace
