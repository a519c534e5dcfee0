// The window manager's close request (the title bar's close button, Alt+F4),
// sent straight to the window (the tests' X server runs no window manager),
// the window manager's ping, and the X server's keyboard focus. Apart from
// the other files because the X headers define names (None, Status, Bool)
// that clash with Qt's and GoogleTest's.
#include "tests/program/program_fixture.h"

#ifdef ORBISCA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <QElapsedTimer>
#include <algorithm>
#endif

namespace program_test {

#ifdef ORBISCA_HAVE_X11
namespace {

// A window of the program may go between the moment a test finds it and
// the request: Xlib's own handler of the error ends the whole test program.
// The error is noted instead, and the request said to have failed.
int g_x_error = 0;

int NoteError(Display *, XErrorEvent *event) {
  g_x_error = event->error_code;
  return 0;
}

Display *OpenDisplay() {
  static const auto handler = XSetErrorHandler(NoteError);
  (void)handler;
  g_x_error = 0;
  return XOpenDisplay(nullptr);
}

}  // namespace
#endif

bool SendCloseRequest(unsigned long window) {
#ifdef ORBISCA_HAVE_X11
  Display *display = OpenDisplay();
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XSync(display, False);
  sent = sent && g_x_error == 0;
  XCloseDisplay(display);
  return sent;
#else
  (void)window;
  return false;
#endif
}

bool DestroyWindow(unsigned long window) {
#ifdef ORBISCA_HAVE_X11
  Display *display = OpenDisplay();
  if (display == nullptr) return false;
  XDestroyWindow(display, window);
  XSync(display, False);
  const bool destroyed = g_x_error == 0;
  XCloseDisplay(display);
  return destroyed;
#else
  (void)window;
  return false;
#endif
}

bool InputTakenIn(unsigned long window, int timeout_ms) {
#ifdef ORBISCA_HAVE_X11
  Display *display = OpenDisplay();
  if (display == nullptr) return false;
  const Window root = DefaultRootWindow(display);
  // The answer goes to the root window, to those who listen for its
  // structure's changes.
  XSelectInput(display, root, StructureNotifyMask);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  // The ping's time stamp, which the answer repeats, tells this ping apart.
  static long pings = 0;
  const long stamp = ++pings;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = stamp;
  event.xclient.data.l[2] = static_cast<long>(window);
  bool answered = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XSync(display, False);
  answered = answered && g_x_error == 0;
  QElapsedTimer t;
  t.start();
  while (answered) {
    while (XPending(display) > 0) {
      XEvent in;
      XNextEvent(display, &in);
      if (in.type == ClientMessage && in.xclient.message_type == protocols &&
          in.xclient.data.l[0] == static_cast<long>(ping) && in.xclient.data.l[1] == stamp &&
          static_cast<unsigned long>(in.xclient.data.l[2]) == window) {
        XCloseDisplay(display);
        return true;
      }
    }
    const qint64 left = timeout_ms - t.elapsed();
    if (left <= 0) break;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(std::min<qint64>(left, 50)));
  }
  XCloseDisplay(display);
  return false;
#else
  (void)window;
  (void)timeout_ms;
  return false;
#endif
}

bool WindowManagerRunning() {
#ifdef ORBISCA_HAVE_X11
  Display *display = OpenDisplay();
  if (display == nullptr) return false;
  // A window manager names, on the root window, a window of its own that
  // names it again; it does so once it manages the screen.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const auto checked = [&](Window w) -> Window {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(display, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && count == 1 && format == 32)
      found = *reinterpret_cast<Window *>(data);
    if (data != nullptr) XFree(data);
    return found;
  };
  const Window own = checked(DefaultRootWindow(display));
  const bool running = own != 0 && checked(own) == own && g_x_error == 0;
  XCloseDisplay(display);
  return running;
#else
  return false;
#endif
}

bool DropKeyboardFocus() {
#ifdef ORBISCA_HAVE_X11
  Display *display = OpenDisplay();
  if (display == nullptr) return false;
  XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
#else
  return false;
#endif
}

bool HasKeyboardFocus(unsigned long window) {
#ifdef ORBISCA_HAVE_X11
  Display *display = OpenDisplay();
  if (display == nullptr) return false;
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(display, &focused, &revert);
  // The focus may sit on a child of the top-level window.
  bool inside = false;
  while (focused != 0 && focused != PointerRoot && !inside) {
    inside = focused == window;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, focused, &root, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    focused = parent == root ? 0 : parent;
  }
  XCloseDisplay(display);
  return inside;
#else
  (void)window;
  return false;
#endif
}

}  // namespace program_test
