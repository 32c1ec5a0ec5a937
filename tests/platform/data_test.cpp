/*
 * Checks how damaged, cut, missing or oversized data files are told from good ones, and what is
 * reported about them. The first cases build PCX bytes in memory and cut the game's own pictures;
 * the verdict case copies the data set into a scratch folder, runs its spoiling steps there and
 * compares what check_data returns. The rest cover the opening of files, the icon strip and the
 * reordering of pixels. Several cases lean on process-wide state, namely the working folder and
 * the library's colour depth, drawing mode and channel shifts, so setup, load and restore must
 * keep their order.
 */
#include "platform/services/data.h"
#include "platform/window/icon.h"
#include "platform/window/pixel_order.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Writes v low byte first, as PCX stores its 16-bit fields; b must already reach at + 1. A v of -1
// leaves 0xff in both bytes.
void put16(std::string &b, std::size_t at, int v)
{
  b[at] = static_cast<char>(v & 0xff);
  b[at + 1] = static_cast<char>(v >> 8);
}

// A PCX header for a w x h picture of `planes` planes of `line` bytes a line, then `runs` as they
// stand, then the palette bytes if any.
std::string pcx(int w, int h, int planes, int line, const std::string &runs,
                const std::string &palette = "")
{
  std::string b(128, '\0');
  b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8;
  // The header holds the last column and row, not the size: a width of 2 is stored as 1, and the
  // "no width" case stores -1.
  put16(b, 8, w - 1);
  put16(b, 10, h - 1);
  b[65] = static_cast<char>(planes);
  put16(b, 66, line);
  return b + runs + palette;
}

// The top two bits mark a run and the low six hold its length, so count must stay within 0 to 63.
// run(6, 'a') gives the bytes 0xC6 'a'.
std::string run(int count, char value) { return {static_cast<char>(0xC0 | count), value}; }
// A marker byte, then 256 colours of three bytes each: 769 bytes in all.
const std::string palette = "\x0c" + std::string(768, '\x40');

TEST(DataCheck, PcxWholeReadsRunsAsTheLoaderDoes)
{
  // A 2 x 2 picture of 3 planes of 2 bytes: 6 bytes a line, 12 in all.
  const std::string plain(12, '\x11');
  // Literal bytes in these cases lie below 0xC0, so each stands for itself; a higher one would be
  // taken for the start of a run. The sizes follow from line times planes times height: 2 x 3 x 2
  // is 12, and 4 x 3 x 2 is 24 for the padded lines.
  struct {
    const char *what;
    std::string bytes;
    bool whole;
  } cases[] = {
      {"every byte on its own", pcx(2, 2, 3, 2, plain), true},
      {"a run for each line", pcx(2, 2, 3, 2, run(6, 'a') + run(6, 'b')), true},
      {"a run past a line end is cut there", pcx(2, 2, 3, 2, run(9, 'a') + run(6, 'b')), true},
      {"a run of none counts nothing", pcx(2, 2, 3, 2, run(0, 'z') + plain), true},
      {"lines padded past the width", pcx(2, 2, 3, 4, std::string(24, '\x11')), true},
      {"256 colours with their palette", pcx(2, 2, 1, 2, "abcd", palette), true},
      {"one byte short", pcx(2, 2, 3, 2, plain.substr(1)), false},
      {"a run without its value", pcx(2, 2, 3, 2, run(6, 'a') + "\xC6"), false},
      {"the last line missing", pcx(2, 2, 3, 2, run(6, 'a')), false},
      {"the header alone", pcx(2, 2, 3, 2, ""), false},
      {"less than a header", pcx(2, 2, 3, 2, plain).substr(0, 100), false},
      {"256 colours without the palette", pcx(2, 2, 1, 2, "abcd"), false},
      {"256 colours with half a palette", pcx(2, 2, 1, 2, "abcd", palette.substr(0, 400)), false},
      {"lines narrower than the picture", pcx(4, 2, 3, 2, plain), false},
      {"no width", pcx(0, 2, 3, 2, plain), false},
      {"two planes", pcx(2, 2, 2, 2, plain), false},
      {"empty", "", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(pcx_whole(c.bytes), c.whole) << c.what;

  // Each of these two differs in a single header byte from a picture the table above accepts, so
  // that byte alone must cause the refusal.
  std::string other = pcx(2, 2, 3, 2, plain);
  other[0] = 'P';
  EXPECT_FALSE(pcx_whole(other)) << "not a PCX maker's mark";
  other = pcx(2, 2, 3, 2, plain);
  other[3] = 4;
  EXPECT_FALSE(pcx_whole(other)) << "4 bits a plane";
}

TEST(DataCheck, PcxWholeTakesTheGamesPicturesAndNoCutOfThem)
{
  for (const char *name : {"board", "font", "select", "kelpo", "logo2", "boards", "sprites"}) {
    const std::string bytes = slurp(game_dir() + "/graphics/" + name + ".pcx");
    // Makes sure a real picture was read, and that each cut below is shorter than the whole.
    ASSERT_GT(bytes.size(), 200u) << name;
    EXPECT_TRUE(pcx_whole(bytes)) << name;
    // The header alone, half the file, and all but the last byte: the last shows that even one
    // lost byte is noticed.
    for (std::size_t keep : {std::size_t{128}, bytes.size() / 2, bytes.size() - 1})
      EXPECT_FALSE(pcx_whole(bytes.substr(0, keep))) << name << " cut to " << keep;
  }
}

TEST(DataCheck, CutPicturesAreNotLoaded)
{
  fresh_world();
  scratch_room here{"worm-cut"};
  for (const char *name : {"select", "kelpo", "logo2"}) {
    const std::string whole = slurp(game_dir() + "/graphics/" + name + ".pcx");
    spill("pic.pcx", whole);
    BITMAP *pic = load_whole_pcx("pic.pcx");
    ASSERT_NE(pic, nullptr) << name;
    // The library's own loader, given the same file, supplies the size to compare with.
    BITMAP *plain = load_pcx("pic.pcx", nullptr);
    EXPECT_EQ(pic->w, plain->w) << name;
    EXPECT_EQ(pic->h, plain->h) << name;
    destroy_bitmap(pic);
    destroy_bitmap(plain);

    spill("pic.pcx", whole.substr(0, whole.size() / 2));
    // The library still returns a bitmap for half a file, which shows that the null expected from
    // load_whole_pcx comes from its own check.
    plain = load_pcx("pic.pcx", nullptr);
    ASSERT_NE(plain, nullptr) << name << ": the library alone makes up the rest of a cut picture";
    destroy_bitmap(plain);
    EXPECT_EQ(load_whole_pcx("pic.pcx"), nullptr) << name;
  }
  EXPECT_EQ(load_whole_pcx("missing.pcx"), nullptr);
}

TEST(DataCheck, PlainText)
{
  EXPECT_TRUE(plain_text(""));
  EXPECT_TRUE(plain_text("one line\r\nand\ta tab ~ !\n"));
  // The length is given because a string built from the bare literal would end at the NUL and pass
  // as plain text.
  EXPECT_FALSE(plain_text(std::string("nul \0 inside", 12)));
  EXPECT_FALSE(plain_text("bell \a"));
  EXPECT_FALSE(plain_text("delete \x7f"));
  // The last letter is two UTF-8 bytes above 0x7f; only ASCII counts as plain.
  EXPECT_FALSE(plain_text("caf\xc3\xa9"));
}

// The game's data files copied into a scratch folder that is worked in for the length of a case.
struct data_room {
  // Being a member, the folder is ready before the constructor body runs, so the relative names
  // below land in it, and it lasts as long as the data_room.
  scratch_room here{"worm-data"};
  data_room()
  {
    fresh_world();
    for (const data_file &f : data_files()) {
      // A name without a folder, such as font.txt, has an empty parent path, which cannot be
      // created; "." takes its place.
      fs::create_directories(fs::path(f.name).parent_path().empty() ? "."
                                                                     : fs::path(f.name).parent_path());
      fs::copy_file(game_dir() + "/" + f.name, f.name);
    }
  }
};

// Returns the step instead of doing it, so that the case table can be built before any room
// exists. Only the pointer is kept, so name must outlive the step, as a literal does.
std::function<void()> noise(const char *name)
{
  return [name] { spill(name, "\x01\x02 not what it should be \xff\xfe"); };
}

std::function<void()> halve(const char *name)
{
  return [name] {
    const std::string b = slurp(name);
    spill(name, b.substr(0, b.size() / 2));
  };
}

// Writes a whole, readable picture, so that only its size can be at fault. The depth of 24 is
// given outright and does not follow the library's current one.
std::function<void()> picture_of(const char *name, int w, int h)
{
  return [=] {
    BITMAP *pic = create_bitmap_ex(24, w, h);
    clear_to_color(pic, makecol24(10, 20, 30));
    save_pcx(name, pic, nullptr);
    destroy_bitmap(pic);
  };
}

// A refusal comes with no warnings, even if a lesser file is damaged too. Where several files are
// spoiled, the expected order is not that of the steps: font.txt is named before the tune although
// the tune is spoiled first.
TEST(DataCheck, VerdictOnTheWholeSet)
{
  using steps = std::vector<std::function<void()>>;
  struct {
    const char *what;
    steps spoil;
    std::string refusal;
    std::vector<std::string> warnings;
  } cases[] = {
      {"all whole", {}, "", {}},
      {"a cut click", {halve("sound/mm2.wav")}, "", {"sound/mm2.wav is damaged; the menu does not click"}},
      {"a garbled tune and font map, named in order",
       {noise("sound/fanfar.mid"), noise("font.txt")},
       "",
       {"font.txt is not plain text; signs other than letters and digits may show the wrong glyph",
        "sound/fanfar.mid is damaged; the title plays no fanfare"}},
      {"a cut font map is still a map", {halve("font.txt")}, "", {}},
      {"a cut background", {halve("graphics/board.pcx")}, "graphics/board.pcx is damaged; reinstall the game directory", {}},
      {"a cut marker", {halve("graphics/select.pcx")}, "",
       {"graphics/select.pcx is damaged; the menu marks its entry with a plain frame"}},
      {"a damaged sprite sheet outweighs a damaged marker before it",
       {noise("graphics/select.pcx"), noise("graphics/sprites.pcx")},
       "graphics/sprites.pcx is damaged; reinstall the game directory",
       {}},
      {"the first of two pictures the game needs is named",
       {noise("graphics/sprites.pcx"), noise("graphics/boards.pcx")},
       "graphics/boards.pcx is damaged; reinstall the game directory",
       {}},
      {"a sprite sheet one column short",
       {picture_of("graphics/sprites.pcx", 188, 33)},
       "graphics/sprites.pcx is 188 x 33, smaller than 189 x 33; reinstall the game directory",
       {}},
      {"plates one row short",
       {picture_of("graphics/boards.pcx", 202, 34)},
       "graphics/boards.pcx is 202 x 34, smaller than 202 x 35; reinstall the game directory",
       {}},
      {"a font strip without its fallback glyph",
       {picture_of("graphics/font.pcx", 1200, 30)},
       "graphics/font.pcx is 1200 x 30, smaller than 1229 x 30; reinstall the game directory",
       {}},
      {"pictures just large enough, and larger",
       {picture_of("graphics/sprites.pcx", 189, 33), picture_of("graphics/boards.pcx", 300, 40),
        picture_of("graphics/font.pcx", 1229, 30), picture_of("graphics/select.pcx", 1, 1)},
       "",
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A new room for each case, so that no damage carries over; the steps must run after it is
    // filled and before check_data looks.
    data_room room;
    for (const auto &spoil : c.spoil)
      spoil();
    const data_report r = check_data();
    EXPECT_EQ(r.refusal, c.refusal);
    EXPECT_EQ(r.warnings, c.warnings);
  }
}

} // namespace

namespace {

// Data files are opened only as regular files of a size the game can use, whatever stands in
// their place: nothing may wait on a pipe or read a device for ever.
TEST(DataCheck, OnlyRegularFilesOfASaneSizeAreOpened)
{
  scratch dir;
  spill(dir / "plain", "text\n");
  spill(dir / "pic", "");
  fs::resize_file(dir / "pic", 16 << 20); // as large as any data file may be (sparse)
  spill(dir / "big", "");
  fs::resize_file(dir / "big", (16 << 20) + 1);
  // Nobody ever writes to this pipe, so an ordinary blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  // A relative link target is looked up from the link's own folder, so this reaches the file
  // beside it.
  fs::create_symlink("plain", dir / "to_plain");
  fs::create_symlink("/dev/zero", dir / "to_zero");
  fs::create_symlink("/dev/null", dir / "to_null");
  fs::create_symlink("fifo", dir / "to_fifo");
  struct {
    const char *name;
    // An empty string means not opened and no reason given, as for a missing file.
    const char *why; // nullptr: opened
  } cases[] = {
      {"plain", nullptr},
      {"to_plain", nullptr},
      {"pic", nullptr},
      {"big", "is larger than 16 MiB"},
      {"fifo", "is not a regular file"},
      {"to_fifo", "is not a regular file"},
      {"to_zero", "is not a regular file"},
      {"to_null", "is not a regular file"},
      {"folder", "is not a regular file"},
      {"missing", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand to show that open_data sets the reason each time, clearing it on success
    // and for a missing file.
    std::string why = "stale";
    std::FILE *f = open_data((dir / c.name).c_str(), why);
    EXPECT_EQ(f != nullptr, c.why == nullptr);
    EXPECT_EQ(why, c.why ? c.why : "");
    if (f)
      std::fclose(f);
  }

  // The text files hold a screenful: they have a lower bound, by the name the game uses.
  scratch_room room;
  // Bare names, since the bound goes by name: 65536 bytes still open, 65537 do not.
  for (const char *name : {"help.txt", "contact.txt", "font.txt"}) {
    SCOPED_TRACE(name);
    spill(name, std::string(64 << 10, 'a'));
    std::string why;
    std::FILE *f = open_data(name, why);
    EXPECT_NE(f, nullptr);
    if (f)
      std::fclose(f);
    spill(name, std::string((64 << 10) + 1, 'a'));
    EXPECT_EQ(open_data(name, why), nullptr);
    EXPECT_EQ(why, "is larger than 64 KiB");
  }
}

// The window's icon: every size the game has, from 16 to 256, each read from its own place in
// the strip, smallest first; a strip of another layout, a damaged one or a pipe are refused with
// the reason.
TEST(WindowIcon, EverySizeFromItsPlaceInTheStrip)
{
  fresh_world();
  // The order matters, as it is that of both the strip and the property. The widths add up to 568,
  // the width a strip must have.
  const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
  // What the icon property holds for each size in turn: width, height, then the pixels.
  auto check_layout = [&](const std::vector<unsigned long> &icon, auto &&pixels_of) {
    std::size_t at = 0;
    for (int n : sizes) {
      SCOPED_TRACE(n);
      // Checked before the block is read. The 16 block takes 2 + 256 = 258 entries, so the 24
      // block starts at index 258.
      ASSERT_LE(at + 2 + std::size_t(n) * n, icon.size());
      EXPECT_EQ(icon[at], unsigned(n));
      EXPECT_EQ(icon[at + 1], unsigned(n));
      pixels_of(n, &icon[at + 2]);
      at += 2 + std::size_t(n) * n;
    }
    EXPECT_EQ(at, icon.size()) << "nothing after the largest";
  };

  std::string why;
  const std::vector<unsigned long> game =
      load_icon((game_dir() + "/graphics/icon.tga").c_str(), why);
  EXPECT_EQ(why, "");
  // The game's own: next to clear in the tile's rounded corner, solid in its middle.
  check_layout(game, [](int n, const unsigned long *px) {
    // The top byte of a pixel is its alpha. The middle one for size 16 is at 8 * 16 + 8 = 136.
    EXPECT_LT(px[0] >> 24, 0x10u);
    EXPECT_EQ(px[n / 2 * n + n / 2] >> 24, 0xffu);
  });

  // A strip of one colour a size, clear around them.
  scratch dir;
  // In solid mode rectfill stores the colour as given, alpha included, instead of blending it with
  // the clear background.
  drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
  BITMAP *strip = create_bitmap_ex(32, 568, 256);
  clear_to_color(strip, makeacol32(0, 0, 0, 0));
  int left = 0;
  for (int n : sizes) {
    // Both corners are inclusive, hence the - 1. The colour depends on n, so a size read from
    // another's place is noticed: 16 gives red 15, green 247, blue 8.
    rectfill(strip, left, 0, left + n - 1, n - 1, makeacol32(n - 1, 255 - n / 2, n / 2, 255));
    left += n;
  }
  ASSERT_EQ(save_tga((dir / "strip.tga").c_str(), strip, nullptr), 0);
  BITMAP *old = create_bitmap_ex(32, 528, 256); // 32 to 256 only
  clear_to_color(old, makeacol32(0, 0, 0, 0));
  ASSERT_EQ(save_tga((dir / "old.tga").c_str(), old, nullptr), 0);
  // The drawing mode is global to the library, so solid must not stay on for what runs later.
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  destroy_bitmap(strip);
  destroy_bitmap(old);
  why.clear();
  check_layout(load_icon((dir / "strip.tga").c_str(), why), [](int n, const unsigned long *px) {
    // Alpha, red, green, blue from the top byte down: size 16 expects 0xff0ff708. All n * n pixels
    // must match, so a read even one column off fails.
    const unsigned long colour = 0xff000000ul | unsigned(n - 1) << 16 | unsigned(255 - n / 2) << 8 |
                                 unsigned(n / 2);
    EXPECT_EQ(std::count(px, px + n * n, colour), n * n);
  });
  EXPECT_EQ(why, "");

  // Twelve bytes end inside the 18-byte TGA header. The length is passed because the bytes begin
  // with NULs.
  spill(dir / "cut.tga", std::string("\0\0\x0a\0\0\0\0\0\0\0\0\0", 12));
  ASSERT_EQ(mkfifo((dir / "pipe.tga").c_str(), 0600), 0);
  struct {
    const char *name, *why;
  } refused[] = {
      {"old.tga", "is 528 x 256, not 568 x 256"},
      {"cut.tga", "is missing or damaged"},
      {"missing.tga", "is missing or damaged"},
      {"pipe.tga", "is not a regular file"},
  };
  for (const auto &r : refused) {
    why.clear();
    EXPECT_TRUE(load_icon((dir / r.name).c_str(), why).empty()) << r.name;
    EXPECT_EQ(why, r.why) << r.name;
  }
}

// Setting the graphics mode may move red, green and blue within a pixel; a picture loaded before
// is put in the new order instead of being read again, and must come out as the read would.
TEST(PixelOrder, ReorderedIsTheSameAsLoadedAgain)
{
  fresh_world();
  const std::string board = game_dir() + "/graphics/board.pcx";
  const int depths[] = {24, 32};
  for (int depth : depths) {
    set_color_depth(depth);
    // Noted before the shifts change, since reorder_pixels needs to know the order in which the
    // picture was loaded.
    const pixel_order was = pixel_order_now(depth);
    BITMAP *before = load_pcx(board.c_str(), nullptr);
    ASSERT_NE(before, nullptr);
    // As the X driver lays out its screen: red high, blue low.
    int &r = depth == 24 ? _rgb_r_shift_24 : _rgb_r_shift_32;
    // References to the library's own globals: assigning to them changes how it packs and unpacks
    // every later pixel of this depth.
    int &b = depth == 24 ? _rgb_b_shift_24 : _rgb_b_shift_32;
    const int r0 = r, b0 = b;
    r = 16, b = 0;
    reorder_pixels(before, was);
    // Read under the new shifts, this is the picture the reordered one must equal.
    BITMAP *again = load_pcx(board.c_str(), nullptr);
    ASSERT_NE(again, nullptr);
    int differ = 0;
    for (int y = 0; y < again->h; y++)
      for (int x = 0; x < again->w; x++)
        differ += getpixel(before, x, y) != getpixel(again, x, y);
    EXPECT_EQ(differ, 0) << depth << " bits";
    // Had red been at 16 from the start, the comparison above could pass without anything being
    // moved.
    EXPECT_NE(was.r, r) << "the test must change the order";
    destroy_bitmap(before);
    destroy_bitmap(again);
    // Puts the shifts back through the references, so that the next depth and later tests find the
    // order they started with.
    r = r0, b = b0;
  }
  set_color_depth(32);
}

} // namespace
