// Stands in for the kernel's joystick device in the tests: preloaded into the game, it answers
// the joystick ioctls the library's Linux driver asks (version, axes, buttons, name) for a file
// that is a FIFO, so that a test can give the game pads whose events (struct js_event records)
// it writes into the FIFO itself. Every other ioctl goes to the C library.
//
// WORM_PAD_AXES and WORM_PAD_BUTTONS give the pads' shape (8 axes and 11 buttons unless set).
#include <dlfcn.h>
#include <linux/joystick.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace {

int shape(const char *name, int otherwise)
{
  const char *v = getenv(name);
  return v && *v ? atoi(v) : otherwise;
}

} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...)
{
  va_list ap;
  va_start(ap, request);
  void *arg = va_arg(ap, void *);
  va_end(ap);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
    if (request == JSIOCGVERSION) {
      *static_cast<unsigned int *>(arg) = 0x020100;
      return 0;
    }
    if (request == JSIOCGAXES) {
      *static_cast<unsigned char *>(arg) = static_cast<unsigned char>(shape("WORM_PAD_AXES", 8));
      return 0;
    }
    if (request == JSIOCGBUTTONS) {
      *static_cast<unsigned char *>(arg) =
          static_cast<unsigned char>(shape("WORM_PAD_BUTTONS", 11));
      return 0;
    }
    if (_IOC_TYPE(request) == 'j' && _IOC_NR(request) == 0x13) { // JSIOCGNAME(len)
      const char name[] = "test pad";
      const std::size_t len = _IOC_SIZE(request);
      std::strncpy(static_cast<char *>(arg), name, len);
      return static_cast<int>(len < sizeof name ? len : sizeof name);
    }
  }
  using ioctl_call = int (*)(int, unsigned long, ...);
  static ioctl_call real = reinterpret_cast<ioctl_call>(dlsym(RTLD_NEXT, "ioctl"));
  return real(fd, request, arg);
}
