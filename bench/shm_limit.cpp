// The limit for the play measurements: what a program costs that does nothing but push the
// pixels a two-player game at speed 5 changes, scaled by N, on bare Xlib and MIT-SHM.
//
//   shm_limit N [--seconds S]
//
// It opens a 640N x 480N window in the middle of $DISPLAY's screen, paints it the floor programs'
// colour and then, every 15 ms on an absolute clock (66.7 frames a second), changes and puts on
// the screen what a tick of such a game changes: two worm heads of 9 x 9 moving 7.5 pixels a
// tick on circles, both score plates of 75 x 30 every 20th tick, the frame-rate line of 640 x 15
// at the bottom once a second.
// Every source pixel is written as an N x N block into one 32-bit image shared with the server
// (plain XPutImage where the server refuses MIT-SHM), just those rectangles are put, and one
// XSync ends the frame. A frame more than one period late (after SIGSTOP, say) starts the clock
// again from now instead of catching up. It runs until SIGTERM or SIGINT (a clean end) or for S
// seconds. bench/idle_cpu.py measures it as the screen limit-two-5.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr int kW = 640, kH = 480;
constexpr long kPeriodNs = 15'000'000;  // speed 5: a tick every 15 ms
constexpr int kHead = 9;
constexpr double kStep = 7.5;   // pixels a head moves a tick
constexpr double kRadius = 60;  // of the circles the heads go round
constexpr int kPlateEvery = 20;                         // ticks between score plate changes
constexpr int kRateEvery = 1'000'000'000 / kPeriodNs;  // ticks between frame-rate lines (66)

volatile std::sig_atomic_t stop = 0;
void on_signal(int) { stop = 1; }

bool refused = false;
int note_error(Display *, XErrorEvent *)
{
  refused = true;
  return 0;
}

struct Rect {
  int x, y, w, h;
};

int shift_of(unsigned long mask)
{
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

class Picture {
public:
  Picture(Display *dpy, Window win, Visual *visual, int depth, int n)
    : dpy_(dpy), win_(win), n_(n), gc_(XCreateGC(dpy, win, 0, nullptr)),
      rs_(shift_of(visual->red_mask)), gs_(shift_of(visual->green_mask)),
      bs_(shift_of(visual->blue_mask))
  {
    int w = kW * n, h = kH * n;
    if (XShmQueryExtension(dpy)) {
      image_ = XShmCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                               &shm_, static_cast<unsigned>(w), static_cast<unsigned>(h));
      if (image_) {
        shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * h,
                            IPC_CREAT | 0600);
        void *at = shm_.shmid < 0 ? reinterpret_cast<void *>(-1) : shmat(shm_.shmid, nullptr, 0);
        if (at != reinterpret_cast<void *>(-1)) {
          shm_.shmaddr = image_->data = static_cast<char *>(at);
          shm_.readOnly = False;
          XErrorHandler old = XSetErrorHandler(note_error);
          refused = false;
          bool ok = XShmAttach(dpy, &shm_) && (XSync(dpy, False), !refused);
          XSetErrorHandler(old);
          if (ok)
            shared_ = true;
          else
            shmdt(at);
        }
        if (shm_.shmid >= 0)
          shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone with the last detach, even on a kill
        if (!shared_) {
          image_->data = nullptr;
          XDestroyImage(image_);
          image_ = nullptr;
        }
      }
    }
    if (!image_) {
      image_ = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                            static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
      if (image_)
        image_->data = static_cast<char *>(std::calloc(static_cast<size_t>(image_->bytes_per_line),
                                                       static_cast<size_t>(h)));
    }
  }

  ~Picture()
  {
    XFreeGC(dpy_, gc_);
    if (!image_)
      return;
    if (shared_) {
      XShmDetach(dpy_, &shm_);
      XSync(dpy_, False);
      shmdt(shm_.shmaddr);
      image_->data = nullptr;
    }
    XDestroyImage(image_);  // frees the plain image's pixels
  }

  bool ok() const { return image_ && image_->data && image_->bits_per_pixel == 32; }
  bool shared() const { return shared_; }

  uint32_t colour(int r, int g, int b) const
  {
    return static_cast<uint32_t>(r) << rs_ | static_cast<uint32_t>(g) << gs_ |
           static_cast<uint32_t>(b) << bs_;
  }

  // Writes every source pixel of r (in the game's 640 x 480) as an N x N block; pixel(x, y)
  // gives the source pixel's colour.
  template <class F> void paint(Rect r, F pixel)
  {
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        uint32_t c = pixel(x, y);
        for (int dy = 0; dy < n_; ++dy) {
          auto *row = reinterpret_cast<uint32_t *>(image_->data +
                                                   static_cast<long>(y * n_ + dy) *
                                                       image_->bytes_per_line);
          for (int dx = 0; dx < n_; ++dx)
            row[x * n_ + dx] = c;
        }
      }
    }
  }

  void put(Rect r)
  {
    int x = r.x * n_, y = r.y * n_;
    auto w = static_cast<unsigned>(r.w * n_), h = static_cast<unsigned>(r.h * n_);
    if (shared_)
      XShmPutImage(dpy_, win_, gc_, image_, x, y, x, y, w, h, False);
    else
      XPutImage(dpy_, win_, gc_, image_, x, y, x, y, w, h);
  }

private:
  Display *dpy_;
  Window win_;
  int n_;
  GC gc_;
  int rs_, gs_, bs_;
  XImage *image_ = nullptr;
  XShmSegmentInfo shm_{};
  bool shared_ = false;
};

Rect clip(Rect r)
{
  if (r.x < 0) {
    r.w += r.x;
    r.x = 0;
  }
  if (r.y < 0) {
    r.h += r.y;
    r.y = 0;
  }
  if (r.x + r.w > kW)
    r.w = kW - r.x;
  if (r.y + r.h > kH)
    r.h = kH - r.y;
  return r;
}

void add_ns(timespec &t, long ns)
{
  t.tv_nsec += ns;
  while (t.tv_nsec >= 1'000'000'000) {
    t.tv_nsec -= 1'000'000'000;
    ++t.tv_sec;
  }
}

bool later(const timespec &a, const timespec &b)
{
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

int usage()
{
  std::fprintf(stderr, "usage: shm_limit N [--seconds S]   (N a whole scale 1..8)\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv)
{
  int n = 0;
  double seconds = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    char *end = nullptr;
    if (a == "--seconds" && i + 1 < argc) {
      seconds = std::strtod(argv[++i], &end);
      if (*end || !(seconds > 0))
        return usage();
    } else if (n == 0) {
      long v = std::strtol(argv[i], &end, 10);
      if (*end || v < 1 || v > 8)
        return usage();
      n = static_cast<int>(v);
    } else {
      return usage();
    }
  }
  if (n == 0)
    return usage();

  Display *dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "shm_limit: no X display (is $DISPLAY set? try Xvfb)\n");
    return 1;
  }
  int scr = DefaultScreen(dpy);
  XVisualInfo want{};
  want.screen = scr;
  want.depth = DefaultDepth(dpy, scr);
  want.c_class = TrueColor;
  int found = 0;
  XVisualInfo *vi = XGetVisualInfo(dpy, VisualScreenMask | VisualDepthMask | VisualClassMask,
                                   &want, &found);
  if (!vi || found == 0) {
    std::fprintf(stderr, "shm_limit: the display has no true-colour visual at its depth\n");
    XCloseDisplay(dpy);
    return 1;
  }
  Visual *visual = vi->visual;
  int depth = vi->depth;
  XFree(vi);

  XSetWindowAttributes wa{};
  wa.override_redirect = True;  // no window manager moves or frames it
  wa.colormap = XCreateColormap(dpy, RootWindow(dpy, scr), visual, AllocNone);
  wa.border_pixel = 0;
  // In the middle of the X screen, where the game puts its picture when it is full screen.
  int left = (DisplayWidth(dpy, scr) - kW * n) / 2, top = (DisplayHeight(dpy, scr) - kH * n) / 2;
  Window win = XCreateWindow(dpy, RootWindow(dpy, scr), left > 0 ? left : 0, top > 0 ? top : 0,
                             static_cast<unsigned>(kW * n),
                             static_cast<unsigned>(kH * n), 0, depth, InputOutput, visual,
                             CWOverrideRedirect | CWColormap | CWBorderPixel, &wa);
  XStoreName(dpy, win, "shm_limit");
  XMapRaised(dpy, win);
  XSync(dpy, False);

  int status = 0;
  {
    Picture screen(dpy, win, visual, depth, n);
    if (!screen.ok()) {
      std::fprintf(stderr, "shm_limit: could not make a 32-bit image of %d x %d\n", kW * n,
                   kH * n);
      status = 1;
    } else {
      struct sigaction sa{};
      sa.sa_handler = on_signal;  // no SA_RESTART: the sleep ends at once
      sigaction(SIGTERM, &sa, nullptr);
      sigaction(SIGINT, &sa, nullptr);

      // The floor programs' colour, so a script can see the window is up.
      const uint32_t ground = screen.colour(0, 64, 128);
      screen.paint({0, 0, kW, kH}, [&](int, int) { return ground; });
      screen.put({0, 0, kW, kH});
      XSync(dpy, False);
      std::fprintf(stderr, "shm_limit: %d x %d, %s\n", kW * n, kH * n,
                   screen.shared() ? "MIT-SHM" : "plain XPutImage (MIT-SHM refused)");

      // Two heads on circles left and right of the middle, clear of the plates and the line.
      const double cx[2] = {170, 470}, cy = 220, turn = kStep / kRadius;
      timespec next{}, now{}, end{};
      clock_gettime(CLOCK_MONOTONIC, &next);
      end = next;
      add_ns(end, static_cast<long>(seconds * 1e9));
      for (long tick = 0; !stop; ++tick) {
        add_ns(next, kPeriodNs);
        while (!stop && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        if (stop)
          break;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (seconds > 0 && later(now, end))
          break;
        timespec late = next;
        add_ns(late, kPeriodNs);
        if (later(now, late))
          next = now;  // woken after a stop: go on from here

        Rect rects[5];
        int count = 0;
        for (int p = 0; p < 2; ++p) {
          double a = static_cast<double>(tick) * turn * (p ? -1 : 1);
          int x = static_cast<int>(std::lround(cx[p] + kRadius * std::cos(a))) - kHead / 2;
          int y = static_cast<int>(std::lround(cy + kRadius * std::sin(a))) - kHead / 2;
          Rect r{x, y, kHead, kHead};
          int shade = static_cast<int>(tick % 128);
          uint32_t c = p ? screen.colour(255, 64 + shade, 0) : screen.colour(0, 128 + shade, 255);
          screen.paint(r, [&](int px, int py) {
            int d = std::abs(px - x - kHead / 2) + std::abs(py - y - kHead / 2);
            return d > kHead / 2 + 1 ? ground : c;
          });
          rects[count++] = r;
        }
        if (tick % kPlateEvery == 0) {
          for (int p = 0; p < 2; ++p) {
            Rect r{p ? kW - 23 - 75 : 23, 0, 75, 30};
            long score = tick / kPlateEvery * 10 + p;
            screen.paint(r, [&](int px, int py) {
              // stripes that move with the score: a plate whose digits changed
              return ((px + py + score) / 3) % 2 ? screen.colour(255, 255, 255) : ground;
            });
            rects[count++] = r;
          }
        }
        if (tick % kRateEvery == 0) {
          Rect r{0, kH - 15, kW, 15};
          long second = tick / kRateEvery;
          screen.paint(r, [&](int px, int py) {
            return px < 160 && ((px / 4 + py + second) % 3 == 0) ? screen.colour(255, 0, 0)
                                                                   : ground;
          });
          rects[count++] = r;
        }
        for (int i = 0; i < count; ++i)
          screen.put(clip(rects[i]));
        XSync(dpy, False);
      }
    }
  }
  XDestroyWindow(dpy, win);
  XCloseDisplay(dpy);
  return status;
}
