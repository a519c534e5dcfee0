// Close requests to blocked windows (see closerequests.h). The request is
// read from the X events before Qt sees them; the window gets it again
// through QWindow::close, the path of the request itself, once the modal
// window that blocked it is gone. A top-level window another X client
// destroyed is closed the same way.
#include "platform/vcl/closerequests.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <vector>

#ifdef ORBISCA_HAVE_XCB
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#endif

namespace vcl {

#ifdef ORBISCA_HAVE_XCB
namespace {

// Whether a modal window other than `window` (and not one of the windows
// it opened) blocks it.
bool Blocked(QWindow *window) {
  QWindow *modal = QGuiApplication::modalWindow();
  if (modal == nullptr) return false;
  for (QWindow *w = window; w != nullptr; w = w->transientParent())
    if (w == modal) return false;
  return true;
}

class CloseKeeper : public QObject, public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
    if (type != "xcb_generic_event_t" || message == nullptr) return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    constexpr uint8_t kTypeMask = 0x7f;  // the high bit marks a sent event
    if ((event->response_type & kTypeMask) == XCB_DESTROY_NOTIFY) {
      Destroyed(static_cast<const xcb_destroy_notify_event_t *>(message)->window);
      return false;
    }
    if ((event->response_type & kTypeMask) != XCB_CLIENT_MESSAGE) return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    constexpr uint8_t kFormat32 = 32;
    if (client->format != kFormat32 || !LearnAtoms() || client->type != protocols_ ||
        client->data.data32[0] != delete_window_)
      return false;
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
      if (w->handle() == nullptr || w->winId() != client->window || !Blocked(w)) continue;
      Keep(w);
      return true;
    }
    return false;
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::WindowUnblocked) {
      // After the modal window's own teardown, from the loop.
      QTimer::singleShot(0, this, [this] { CarryOut(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool LearnAtoms() {
    if (protocols_ != XCB_ATOM_NONE) return true;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr) return false;
    const auto atom = [c](const char *name) {
      xcb_intern_atom_reply_t *reply =
          xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
      const xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
      free(reply);  // NOLINT(cppcoreguidelines-no-malloc): xcb's replies are malloc'd
      return a;
    };
    protocols_ = atom("WM_PROTOCOLS");
    delete_window_ = atom("WM_DELETE_WINDOW");
    return protocols_ != XCB_ATOM_NONE && delete_window_ != XCB_ATOM_NONE;
  }

  // A top-level window that another X client destroyed (xdotool's
  // "windowclose", a desktop tool) while Qt still shows it: nothing of the
  // program is on the screen any more, and nobody could close it. It is
  // closed as on a close request, so that its form ends in order. A window
  // Qt destroyed itself is no longer among those it shows by then.
  void Destroyed(xcb_window_t id) {
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
      if (w->handle() == nullptr || w->winId() != id) continue;
      QPointer<QWindow> window(w);
      QTimer::singleShot(0, this, [this, window] {
        if (window.isNull()) return;
        if (Blocked(window))
          Keep(window);
        else
          window->close();
      });
      return;
    }
  }

  void Keep(QWindow *window) {
    for (const QPointer<QWindow> &w : pending_)
      if (w == window) return;  // one request is enough
    pending_.emplace_back(window);
    window->installEventFilter(this);
  }

  // Each kept request whose window is free again is carried out; a window
  // that another modal window blocks by now waits for that one.
  void CarryOut() {
    std::vector<QPointer<QWindow>> still;
    std::vector<QPointer<QWindow>> now;
    for (const QPointer<QWindow> &w : pending_) {
      if (w.isNull()) continue;
      (Blocked(w) ? still : now).push_back(w);
    }
    pending_ = still;
    for (const QPointer<QWindow> &w : now) {
      if (w.isNull()) continue;
      w->removeEventFilter(this);
      w->close();
    }
  }

  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t delete_window_ = XCB_ATOM_NONE;
  std::vector<QPointer<QWindow>> pending_;
};

}  // namespace

void KeepBlockedCloseRequests() {
  static CloseKeeper *keeper = nullptr;
  if (keeper != nullptr || qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  keeper = new CloseKeeper();
  keeper->setParent(qGuiApp);
  qGuiApp->installNativeEventFilter(keeper);
}

#else

void KeepBlockedCloseRequests() {}

#endif

}  // namespace vcl
