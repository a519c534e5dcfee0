// The activation of the program's top-level windows, and the keys handed on
// when one goes.
//
// A window the program asks to be made active is noted until the window
// system says it is: the keys are on their way to it meanwhile. When a
// window that has the keys, or has them on their way, goes, the window under
// it asks for them before it hides, and is activated once it has gone if no
// window is. A window manager does this itself; without one the X server
// would give the keys of a window that goes to no window, and the next scan
// would be lost, or reach the window under the pointer without its field
// selecting its text. Forms go this way (TCustomForm::SetVisible), and so do
// Qt's own dialogs that the program shows (the message box, the standard
// dialogs), as `TAsAForm<...>`.
#pragma once

#include <QWidget>
#include <functional>

namespace vcl {

// Asks the window system to make `w` active.
void AskActivation(QWidget *w);

// Hides `going` through `hide`, handing the keys on to `next`, the window
// under it (may be null), when `going` has them: it is the active window,
// or was asked to be while `next` still looks active (or none does). `next`
// asks for them before `going` hides, and again once it has gone if no
// window is active then. `going` is no longer waited for either way.
void HideHandingOnTheKeys(QWidget *going, QWidget *next, const std::function<void()> &hide);

// Shows or hides `dialog` through `set_visible` (its own class's) as a form
// shows and hides: asking for the keys as it shows, handing them to the
// window under it (its parent, else the main form) as it goes.
void SetVisibleAsAForm(QWidget *dialog, bool visible, const std::function<void(bool)> &set_visible);

template <class Dialog>
class TAsAForm : public Dialog {
 public:
  using Dialog::Dialog;
  void setVisible(bool visible) override {
    SetVisibleAsAForm(this, visible, [this](bool v) { Dialog::setVisible(v); });
  }
};

}  // namespace vcl
