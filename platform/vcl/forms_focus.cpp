// The form's focus (see forms.h): the control entered and left as the
// focus moves, however the changes nest inside their handlers.
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/forms.h"

namespace vcl {

void TCustomForm::SetActiveControl(TWinControl *control) {
  if (control == active_control_) return;
  if (control != nullptr && (!ContainsControl(control) || control == this || !control->CanFocus()))
    throw rtl::EInvalidOperation(QString::fromLatin1(kCannotFocus));
  active_control_ = control;
  if (control != nullptr && active_) FocusControl(control);
}

void TCustomForm::FocusControl(TWinControl *control) {
  active_control_ = control;
  // Qt reports the change back through the control's WM_SETFOCUS; in an
  // inactive window it waits until the window is activated.
  control->Handle()->setFocus(Qt::OtherFocusReason);
}

struct TCustomForm::PendingFocus {
  TWinControl *target = nullptr;
  std::vector<TWinControl *> chain;  // still to be entered, outermost last
  std::vector<PendingFocus *> &list;

  PendingFocus(std::vector<PendingFocus *> &pending, TWinControl *control) : target(control), list(pending) {
    list.push_back(this);
  }
  ~PendingFocus() { list.erase(std::remove(list.begin(), list.end(), this), list.end()); }
  PendingFocus(const PendingFocus &) = delete;
  PendingFocus &operator=(const PendingFocus &) = delete;
};

namespace {

// Takes `control` off the list of the controls being left; false when it
// was no longer there (removed or hidden while its OnExit ran).
bool TakeOff(std::vector<TWinControl *> &exiting, TWinControl *control) {
  const auto it = std::find(exiting.begin(), exiting.end(), control);
  if (it == exiting.end()) return false;
  exiting.erase(it);
  return true;
}

}  // namespace

bool TCustomForm::SetFocusedControl(TWinControl *control) {
  if (IsDestroying() || control == nullptr || control == this) return false;
  const unsigned serial = ++focus_serial_;
  active_control_ = control;
  if (Screen->OnActiveControlChange) Screen->OnActiveControlChange(Screen);
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
  if (focus_serial_ != serial) return false;
  if (entered_ == control) return true;
  PendingFocus pending(pending_, control);
  const auto up = [this](TWinControl *c) -> TWinControl * {
    TWinControl *p = c->Parent();
    return p == this ? nullptr : p;
  };
  // Leave the controls that do not contain the new one, innermost first.
  while (entered_ != nullptr && !entered_->ContainsControl(control)) {
    TWinControl *leaving = entered_;
    if (std::find(exiting_.begin(), exiting_.end(), leaving) != exiting_.end()) {
      entered_ = up(leaving);
      continue;
    }
    exiting_.push_back(leaving);
    bool still_here = false;
    try {
      leaving->Perform(CM_EXIT);
      still_here = TakeOff(exiting_, leaving);
    } catch (...) {
      TakeOff(exiting_, leaving);
      throw;
    }
    // OnExit moved the focus: that change has done the rest.
    if (focus_serial_ != serial) return false;
    // The new control went or hid meanwhile.
    if (pending.target == nullptr) return false;
    // The control left went or hid in its OnExit: DefocusControl has taken
    // the entered control out of it already.
    if (!still_here) continue;
    entered_ = up(leaving);
  }
  // Enter the controls down to the new one, outermost first.
  for (TWinControl *c = control; c != nullptr && c != this && c != entered_; c = c->Parent())
    pending.chain.push_back(c);
  while (!pending.chain.empty()) {
    TWinControl *next = pending.chain.back();
    pending.chain.pop_back();
    if (next == nullptr || pending.target == nullptr) return false;
    entered_ = next;
    next->Perform(CM_ENTER);
    if (focus_serial_ != serial) return false;
  }
  return true;
}

void TCustomForm::DefocusControl(TWinControl *control, bool removing) {
  if (control == nullptr) return;
  if (active_control_ != nullptr && control->ContainsControl(active_control_)) {
    TWinControl *p = removing ? control->Parent() : nullptr;
    active_control_ = p == this ? nullptr : p;
  }
  if (entered_ != nullptr && control->ContainsControl(entered_)) {
    TWinControl *p = control->Parent();
    entered_ = p == this ? nullptr : p;
  }
  exiting_.erase(std::remove_if(exiting_.begin(), exiting_.end(),
                                [control](const TWinControl *c) { return control->ContainsControl(c); }),
                 exiting_.end());
  for (PendingFocus *pending : pending_) {
    if (pending->target != nullptr && control->ContainsControl(pending->target)) pending->target = nullptr;
    for (TWinControl *&c : pending->chain)
      if (c != nullptr && control->ContainsControl(c)) c = nullptr;
  }
}

}  // namespace vcl
