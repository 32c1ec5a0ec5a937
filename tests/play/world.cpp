/*
 * Paints a small set of pictures and sounds once for the whole test run, and drives games over
 * them tick by tick. The data files go into a scratch folder before the first test, while each
 * test swaps the game's font for a strip whose colours encode the glyph numbers, so that drawn
 * text can be read back from pixels. A test calls start() first, then scripts keys or presses them
 * directly; tick() and run() share one tick counter, which the script's ranges refer to.
 */
#include "tests/play/world.h"

#include "platform/shared.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"
#include "tests/support/scratch.h"
#include "text/text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

int col(int rgb) { return makecol((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }

// The game draws translucent; the tests' own pictures are painted solid.
struct solid {
  // The destructor sets the translucent mode whatever was set before, so an inner solid that ends
  // early would also end the outer one's effect.
  solid() { drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0); }
  ~solid() { drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0); }
};

// A square of colour with its top-left pixel left in the mask colour.
void patch(BITMAP *b, int x, int y, int size, int rgb)
{
  // The one mask pixel tells a masked draw from a plain copy: the first lets the background show
  // through there, the second leaves pink.
  rectfill(b, x, y, x + size - 1, y + size - 1, col(rgb));
  putpixel(b, x, y, makecol(255, 0, 255));
}

// 8-bit unsigned mono at 11025 Hz.
void write_wav(const std::string &path, int samples)
{
  spill(path, wav_bytes(11025, samples, [](int i) { return i % 2 ? 100 : 156; }));
}

// The game's data files, made by the tests in a directory of their own.
class test_data : public ::testing::Environment {
  // Empty until SetUp, because this object is constructed before main, when the library is not yet
  // up.
  std::optional<scratch_room> room;

public:
  void SetUp() override
  {
    fresh_world(); // the library first: the pictures are made and saved with it
    room.emplace("worm-play");
    fs::create_directories("graphics");
    fs::create_directories("sound");
    solid paint;

    BITMAP *b = create_bitmap(640, 480);
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++)
        putpixel(b, x, y, col(board_rgb(x, y)));
    save_pcx("graphics/board.pcx", b, nullptr);
    destroy_bitmap(b);

    // One mask column parts neighbouring patches: the first fills columns 68 to 100 and the next
    // starts at 102. A sprite cut one column too wide therefore shows no neighbour's colour.
    b = create_bitmap(190, 33);
    clear_to_color(b, makecol(255, 0, 255));
    patch(b, 68, 0, 33, wobble_rgb);
    patch(b, 102, 0, 9, worm1_rgb);
    patch(b, 112, 0, 9, worm2_rgb);
    patch(b, 122, 0, 33, good_rgb);
    patch(b, 156, 0, 33, bad_rgb);
    save_pcx("graphics/sprites.pcx", b, nullptr);
    destroy_bitmap(b);

    // Two plates of 101 columns side by side, so the second window starts at 101 + 40 = 141, the
    // same place within its plate as the first.
    b = create_bitmap(202, 35);
    rectfill(b, 0, 0, 100, 34, col(plate1_rgb));
    rectfill(b, 101, 0, 201, 34, col(plate2_rgb));
    rectfill(b, 40, 5, 49, 14, makecol(255, 0, 255)); // a window in each plate
    rectfill(b, 141, 5, 150, 14, makecol(255, 0, 255));
    save_pcx("graphics/boards.pcx", b, nullptr);
    destroy_bitmap(b);

    write_wav("sound/mmm.wav", good_len);
    write_wav("sound/ueh.wav", bad_len);
    write_wav("sound/groovey.wav", wobble_len);
  }

  void TearDown() override { room.reset(); }
};

// Runs during static initialisation, ahead of the tests. GoogleTest owns the environment from then
// on, so it must not be deleted here.
[[maybe_unused]] const auto *registered = ::testing::AddGlobalTestEnvironment(new test_data);

// Every cell of the test font strip is one colour that names its index.
int glyph_rgb(int g) { return ((g * 5) << 16) | (100 << 8) | 150; }

} // namespace

int board_rgb(int x, int y)
{
  // Point (300, 200) gives red 44, green 200 and blue 64 + 4 + 0 = 68. On a 640 by 480 board the
  // blue part tells apart points whose low bytes agree, so no two points share a colour.
  return ((x & 255) << 16) | ((y & 255) << 8) | (64 + 4 * (x >> 8) + (y >> 8));
}

std::vector<int> glyphs_at(BITMAP *bmp, int x, int y, int n)
{
  std::vector<int> out;
  for (int i = 0; i < n; i++) {
    // Letters stand 20 pixels apart, and y is the line below them, hence the sample 5 to the right
    // and 15 up. A red of 35 with the strip's green and blue is glyph 7; other colours give -1.
    int c = rgb_at(bmp, x + 20 * i + 5, y - 15);
    bool cell = (c & 0xffff) == ((100 << 8) | 150) && ((c >> 16) % 5) == 0;
    out.push_back(cell ? (c >> 16) / 5 : -1);
  }
  return out;
}

std::vector<int> glyphs_of(const std::string &text)
{
  std::vector<int> out;
  // Taken as unsigned, so that a byte above 127 does not reach glyph() as a negative number.
  for (unsigned char c : text)
    out.push_back(glyph(c));
  return out;
}

bool close_rgb(int a, int b, int tol)
{
  // Blue, green and red in turn. The tolerance is inclusive: with tol 2, 100 matches 102 but not
  // 103.
  for (int sh = 0; sh <= 16; sh += 8)
    if (std::abs(((a >> sh) & 255) - ((b >> sh) & 255)) > tol)
      return false;
  return true;
}

void play_test::SetUp()
{
  fresh_world();
  saved_fnt = fnt;
  solid paint;
  fnt = create_bitmap(30 * 48, 30);
  clear_to_color(fnt, makecol(255, 0, 255));
  for (int g = 0; g < 48; g++)
    rectfill(fnt, 30 * g, 0, 30 * g + 28, 29, col(glyph_rgb(g)));
}

void play_test::TearDown()
{
  release_game(s);
  // The strip belongs to the test, so it is freed here, and the old font goes back before anything
  // can draw through the dead pointer.
  destroy_bitmap(fnt);
  fnt = saved_fnt;
  release_all();
}

void play_test::start(int players, int speed)
{
  // Seeded before setup_game, so that any numbers the setup draws repeat from run to run too. The
  // script is emptied below, so hold() has to come after start().
  program_draws() = draws(1);
  setup_game(s, players, speed);
  script.clear();
  played = 0;
}

void play_test::items_away()
{
  for (entity &it : s.item)
    it.x = 560, it.y = 40;
}

void play_test::tick(std::initializer_list<int> held)
{
  // Keys still down from elsewhere are let go first, so only the given ones count. The script is
  // not consulted, yet the tick moves its clock on.
  release_all();
  for (int k : held)
    key[k] = -1;
  game_tick(s);
  release_all();
  played++;
}

void play_test::hold(int k, int from, int to) { script.push_back({k, from, to}); }

int play_test::run(int ticks)
{
  int n = 0;
  // A game that has already ended plays nothing and returns 0. With 12 ticks played, run(5) plays
  // ticks 12 to 16, and a hold from 10 to 14 then acts in 12 and 13 only.
  for (; n < ticks && !s.ended; n++, played++) {
    release_all();
    for (const held_key &h : script)
      if (h.from <= played && played < h.to)
        key[h.k] = -1;
    game_tick(s);
    release_all();
  }
  return n;
}

void play_test::put(int i, int x, int y, int d)
{
  point v = velocity(d);
  // Position, velocity and direction are set together so that they agree; the whole trail is then
  // overwritten, or points of the earlier path would remain in it.
  s.worm[i].x = x, s.worm[i].y = y;
  s.worm[i].dx = v.x, s.worm[i].dy = v.y;
  s.worm[i].len = 1;
  s.dir[i] = d;
  s.slot[i] = 0;
  s.maxlen[i] = 10;
  for (point &p : s.trail[i])
    p = {offfield, offfield};
}

void worm_step(state &s, int i, const steering &keys)
{
  // The step comes first, as show() works from the state it leaves. No keys are read from the
  // keyboard and the fixture's tick count stays as it was.
  step(s, i, keys, s.happenings);
  show(s);
}
