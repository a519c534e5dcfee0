// The activation of the program's top-level windows (see activation.h).
#include "platform/vcl/activation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "platform/vcl/forms.h"

namespace vcl {

namespace {

// The window the program last asked to be made active, until the window
// system says it is (the keys are on their way to it meanwhile).
QPointer<QWidget> g_pending_activation;

}  // namespace

void AskActivation(QWidget *w) {
  static const auto watch = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, [](QWindow *now) {
    if (now != nullptr && g_pending_activation && g_pending_activation->windowHandle() == now)
      g_pending_activation.clear();
  });
  (void)watch;
  g_pending_activation = w;
  w->activateWindow();
}

void HideHandingOnTheKeys(QWidget *going, QWidget *next, const std::function<void()> &hide) {
  const QWidget *active = QApplication::activeWindow();
  const bool had_keys =
      active == going || (g_pending_activation == going && (active == nullptr || (next != nullptr && active == next)));
  if (g_pending_activation == going) g_pending_activation.clear();
  const QPointer<QWidget> under = next;
  if (had_keys && under) AskActivation(under);
  hide();
  if (had_keys && under && under->isVisible() && QApplication::activeWindow() == nullptr) AskActivation(under);
}

void SetVisibleAsAForm(QWidget *dialog, bool visible, const std::function<void(bool)> &set_visible) {
  if (visible || !dialog->isVisible()) {
    set_visible(visible);
    if (visible) AskActivation(dialog);
    return;
  }
  // The window under it: the one it was shown over, else the main form's.
  QPointer<QWidget> next = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : nullptr;
  if (next == nullptr || !next->isVisible()) {
    TCustomForm *main = Application != nullptr ? Application->MainForm() : nullptr;
    next = main != nullptr && main->HandleAllocated() && main->Handle()->isVisible() ? main->Handle() : nullptr;
  }
  HideHandingOnTheKeys(dialog, next, [&set_visible] { set_visible(false); });
}

}  // namespace vcl
