#include "platform/window/xframes.h"

#include "platform/services/xlink.h"

#include <X11/Xlibint.h>
#undef min
#undef max
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

namespace {

XImage *image = nullptr;
XShmSegmentInfo segment{};
bool shared = false;
// A picture shown from shared memory that the server may not have read yet: the server says
// when it has read it with an event of the shared-memory extension, asked for with the last
// rectangle, which the game takes in on its own and never queues as an event.
std::atomic<bool> unread{false};
using wire_hook = Bool (*)(Display *, XEvent *, xEvent *);
wire_hook xext_completion = nullptr;
int completion_type = -1;

// A compositing manager under load (mutter here, drawing every frame in software) now and then
// puts only part of a new frame on the screen, and the rest of the screen stays as it was until
// that part of the window changes again: in a menu that waits for a key, for good. The window
// itself holds the whole picture. So once the frames have stood still for a moment, the whole
// frame goes to the window once more as it stands: nothing is drawn again, and a picture that
// changes every tick never waits for it.
constexpr std::chrono::milliseconds again_after{250};
std::chrono::steady_clock::time_point last_shown{};
bool again_due = false;
int shown_x = 0, shown_y = 0;

Bool read_by_server(Display *d, XEvent *e, xEvent *wire)
{
  if (xext_completion)
    xext_completion(d, e, wire);
  unread = false;
  return False;
}

void hear_completions(Display *d)
{
  if (completion_type >= 0)
    return;
  completion_type = XShmGetEventBase(d) + ShmCompletion;
  xext_completion = XESetWireToEvent(d, completion_type, read_by_server);
}

// Where a channel's 8 bits lie in a mask, or -1 when the mask is not 8 bits on a byte.
int byte_shift(unsigned long mask)
{
  for (int s : {0, 8, 16, 24})
    if (mask == 0xfful << s)
      return s;
  return -1;
}

Visual *visual() { return DefaultVisual(_xwin.display, _xwin.screen); }

// Whether a pixmap of the screen's depth keeps its pixels in 32 bits.
bool thirty_two_bit_pixels(int depth)
{
  int count = 0;
  XPixmapFormatValues *f = XListPixmapFormats(_xwin.display, &count);
  bool found = false;
  for (int i = 0; i < count; i++)
    if (f[i].depth == depth)
      found = f[i].bits_per_pixel == 32;
  if (f)
    XFree(f);
  return found;
}

// Errors of the shared-memory attach, which a server on another machine refuses.
bool attach_failed = false;
int note_attach_error(Display *, XErrorEvent *)
{
  attach_failed = true;
  return 0;
}

// A new image's memory is made ready page by page on a thread of its own while the game goes on
// (the kernel zeroes each page as it is first touched: at 4x a first whole frame would wait for
// some 4,800 of them); a page the game reaches first is simply made ready then.
std::thread readying;

void ready_pages(void *at, std::size_t bytes)
{
  readying = std::thread([at, bytes] { madvise(at, bytes, MADV_POPULATE_WRITE); });
}

void free_image()
{
  if (readying.joinable())
    readying.join();
  if (!image)
    return;
  if (shared) {
    XShmDetach(_xwin.display, &segment);
    XSync(_xwin.display, False);
    XDestroyImage(image);
    shmdt(segment.shmaddr);
  } else {
    XDestroyImage(image); // frees the pixels too
  }
  image = nullptr;
  shared = false;
  unread = false;
  again_due = false;
  segment = {};
}

// An image in shared memory, which the server reads in place: null where it cannot be had.
XImage *shared_image(int w, int h)
{
  Display *d = _xwin.display;
  if (!XShmQueryExtension(d))
    return nullptr;
  XImage *im = XShmCreateImage(d, visual(), static_cast<unsigned>(DefaultDepth(d, _xwin.screen)),
                               ZPixmap, nullptr, &segment, static_cast<unsigned>(w),
                               static_cast<unsigned>(h));
  if (!im)
    return nullptr;
  segment.shmid = shmget(IPC_PRIVATE, std::size_t(im->bytes_per_line) * h, IPC_CREAT | 0600);
  if (segment.shmid < 0) {
    XDestroyImage(im);
    return nullptr;
  }
  segment.shmaddr = im->data = static_cast<char *>(shmat(segment.shmid, nullptr, 0));
  if (segment.shmaddr == reinterpret_cast<char *>(-1)) {
    shmctl(segment.shmid, IPC_RMID, nullptr);
    im->data = nullptr;
    XDestroyImage(im);
    return nullptr;
  }
  segment.readOnly = False;
  attach_failed = false;
  XErrorHandler was = XSetErrorHandler(note_attach_error);
  XShmAttach(d, &segment);
  XSync(d, False);
  XSetErrorHandler(was);
  // Marked for removal at once: it goes when the game and the server have both let go of it,
  // however the game ends.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  if (attach_failed) {
    shmdt(segment.shmaddr);
    im->data = nullptr;
    XDestroyImage(im);
    return nullptr;
  }
  hear_completions(d);
  return im;
}

XImage *plain_image(int w, int h)
{
  Display *d = _xwin.display;
  void *pixels = std::calloc(std::size_t(w) * h, 4);
  if (!pixels)
    return nullptr;
  XImage *im = XCreateImage(d, visual(), static_cast<unsigned>(DefaultDepth(d, _xwin.screen)),
                            ZPixmap, 0, static_cast<char *>(pixels), static_cast<unsigned>(w),
                            static_cast<unsigned>(h), 32, w * 4);
  if (!im)
    std::free(pixels);
  return im;
}

bool make(int w, int h, frame &f)
{
  if (!have_x() || w < 1 || h < 1)
    return false;
  x_lock lock;
  free_image();
  image = shared_image(w, h);
  shared = image != nullptr;
  if (!image)
    image = plain_image(w, h);
  if (!image)
    return false;
  ready_pages(image->data, std::size_t(image->bytes_per_line) * h);
  Visual *v = visual();
  f.pixels = reinterpret_cast<std::uint32_t *>(image->data);
  f.pitch = image->bytes_per_line / 4;
  f.w = w;
  f.h = h;
  f.r_shift = byte_shift(v->red_mask);
  f.g_shift = byte_shift(v->green_mask);
  f.b_shift = byte_shift(v->blue_mask);
  return true;
}

void send(const area *rects, int count, int x, int y);

void show(const frame &, const area *rects, int count, int x, int y)
{
  if (!have_x() || !image)
    return;
  send(rects, count, x, y);
  last_shown = std::chrono::steady_clock::now();
  again_due = true;
  shown_x = x;
  shown_y = y;
}

void send(const area *rects, int count, int x, int y)
{
  x_lock lock;
  Display *d = _xwin.display;
  int last = -1;
  for (int i = 0; i < count; i++)
    if (rects[i].w > 0 && rects[i].h > 0)
      last = i;
  for (int i = 0; i <= last; i++) {
    const area &r = rects[i];
    if (r.w <= 0 || r.h <= 0)
      continue;
    const auto w = static_cast<unsigned>(r.w), h = static_cast<unsigned>(r.h);
    if (shared) {
      // The server reads the requests in order: when it says it has read the last, it has read
      // them all. Raised before the request, as the answer may be taken in on another thread.
      if (i == last)
        unread = true;
      XShmPutImage(d, _xwin.window, _xwin.gc, image, r.x, r.y, x + r.x, y + r.y, w, h,
                   i == last);
    } else {
      XPutImage(d, _xwin.window, _xwin.gc, image, r.x, r.y, x + r.x, y + r.y, w, h);
    }
  }
  // Sent now, not waited for: the server reads the shared memory as it comes to the request,
  // and the next frame waits for that (settle) before it is drawn into the same memory. By
  // then, a tick later, the answer has long come: the game sleeps once a tick, not twice. A
  // plain image's pixels went with the request.
  XFlush(d);
}

void settle()
{
  if (!unread || !have_x())
    return;
  x_lock lock;
  // What the connection holds, the server's answer among it; without it, a wait for the server.
  XEventsQueued(_xwin.display, QueuedAfterReading);
  if (unread)
    XSync(_xwin.display, False);
  unread = false;
}

void clear_around(int x, int y, int w, int h)
{
  if (!have_x())
    return;
  x_lock lock;
  Display *d = _xwin.display;
  Window root;
  int wx, wy;
  unsigned int ww, wh, border, depth;
  if (!XGetGeometry(d, _xwin.window, &root, &wx, &wy, &ww, &wh, &border, &depth))
    return;
  const int W = static_cast<int>(ww), H = static_cast<int>(wh);
  // A width or height of 0 would clear to the window's edge: only bands that are there.
  auto band = [&](int bx, int by, int bw, int bh) {
    if (bw > 0 && bh > 0)
      XClearArea(d, _xwin.window, bx, by, static_cast<unsigned>(bw), static_cast<unsigned>(bh),
                 False);
  };
  band(0, 0, W, y);
  band(0, y + h, W, H - y - h);
  band(0, y, x, h);
  band(x + w, y, W - x - w, h);
}

} // namespace

bool frames_possible()
{
  if (!have_x())
    return false;
  x_lock lock;
  Visual *v = visual();
  return v->c_class == TrueColor && DefaultDepth(_xwin.display, _xwin.screen) == 24 &&
         thirty_two_bit_pixels(24) && byte_shift(v->red_mask) >= 0 &&
         byte_shift(v->green_mask) >= 0 && byte_shift(v->blue_mask) >= 0;
}

display_colours colours_of_display()
{
  if (!have_x())
    return {};
  x_lock lock;
  const int c = visual()->c_class;
  return {DefaultDepth(_xwin.display, _xwin.screen), c == TrueColor || c == DirectColor};
}

frame_sink x_frames() { return {make, show, clear_around, settle}; }

std::chrono::nanoseconds until_shown_again()
{
  if (!again_due)
    return std::chrono::nanoseconds(-1);
  const auto left = last_shown + again_after - std::chrono::steady_clock::now();
  return std::max(left, std::chrono::steady_clock::duration::zero());
}

void show_again_when_due()
{
  if (!again_due || !image || !have_x() ||
      std::chrono::steady_clock::now() - last_shown < again_after)
    return;
  again_due = false;
  const area whole{0, 0, image->width, image->height};
  send(&whole, 1, shown_x, shown_y);
}

void drop_frames()
{
  if (!have_x())
    return;
  x_lock lock;
  free_image();
}
