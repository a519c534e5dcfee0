// Windowed controls: children and their alignment, the tab order and the
// focus, and the keys; the windowless and custom-painted bases; the
// published tables of the control classes. See controls.h for the rules.
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/controls_private.h"

namespace vcl {

using controls_private::HookApplicationMessage;

namespace {

// Alt is down and no other key came since it went down.
bool g_alt_alone = false;

// The character a key press types, as the platform's WM_CHAR carries it.
QChar CharOfKey(const QKeyEvent *ke) {
  // These keys give their control codes whatever text the event carries, so Backtab (Shift+Tab)
  // still types 9 and both Return and keypad Enter type 13.
  switch (ke->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return QChar(13);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return QChar(9);
    case Qt::Key_Escape:
      return QChar(27);
    case Qt::Key_Backspace:
      return QChar(8);
    default:
      break;
  }
  // Ctrl with a letter types its control character (Ctrl+S is 19), never
  // the letter, whatever text the key event carries; Ctrl+Alt is AltGr.
  const Qt::KeyboardModifiers mods = ke->modifiers();
  if (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier) && ke->key() >= Qt::Key_A &&
      ke->key() <= Qt::Key_Z)
    return QChar(ke->key() - Qt::Key_A + 1);
  const QString text = ke->text();
  // A key that types no text, such as a bare modifier or a function key, gives the null QChar;
  // DoKeyDown then skips the character step for it.
  if (text.isEmpty()) return QChar();
  return text.at(0);
}

}  // namespace

// --- TWinControl ---------------------------------------------------------------------------

TWinControl::TWinControl(TComponent *owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Marking the control as destroying comes first, so that RemoveControl and AlignControls,
  // reached while the children below are deleted, skip hiding, reparenting and realigning.
  Destroying();
  // The form drops its focus from this control and anything under it before they go; a form being
  // destroyed does not defocus itself.
  if (IControlForm *form = ParentFormHost(); form != nullptr && form->FormControl() != this)
    form->DefocusControl(this, true);
  // The children go with their parent, as on the platform.
  while (!controls_.empty()) {
    // Each pass deletes the last child; if that child is still at the back afterwards it is popped
    // here, so the loop never comes back to a deleted child.
    TControl *child = controls_.back();
    delete child;
    if (!controls_.empty() && controls_.back() == child) controls_.pop_back();
  }
}

QWidget *TWinControl::CreateWidget(QWidget *parent_widget) { return new TControlWidget<QWidget>(this, parent_widget); }

// The base call makes this control's widget first; only then can the focus policy be set and the
// children's widgets be parented to it.
void TWinControl::InitWidget() {
  TControl::InitWidget();
  ApplyFocusPolicy();
  // Children made before this widget get theirs now, in z-order, the
  // windowless ones below the windowed.
  for (TControl *c : controls_) {
    c->Handle();
    // Windowless children are lowered below their windowed siblings; the windowed ones keep the
    // order of the list.
    if (dynamic_cast<TWinControl *>(c) == nullptr) c->widget_->lower();
  }
}

void TWinControl::ApplyFocusPolicy() {
  if (widget_ != nullptr) widget_->setFocusPolicy(WidgetFocusPolicy());
}

TControl *TWinControl::Controls(int index) const {
  // An index equal to ControlCount is already out of range: with 3 children, Controls(3) throws
  // EListError.
  if (index < 0 || index >= ControlCount())
    throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
  return controls_[static_cast<size_t>(index)];
}

void TWinControl::InsertControl(TControl *control) {
  // The parent link is set before the messages below, because the parent-font, parent-color and
  // parent-Ctl3D handling reads it.
  control->parent_ = this;
  controls_.push_back(control);
  // A windowed child joins the end of the tab order: the third windowed child inserted gets
  // TabOrder 2.
  if (auto *wc = dynamic_cast<TWinControl *>(control)) tab_list_.push_back(wc);
  // A child that inherits its font, color or Ctl3D receives the same messages its parent sends
  // when those change, so a late-inserted child matches the parent at once.
  if (control->parent_font_) control->Perform(CM_PARENTFONTCHANGED);
  if (control->parent_color_) control->Perform(CM_PARENTCOLORCHANGED);
  if (auto *wc = dynamic_cast<TWinControl *>(control); wc != nullptr && wc->parent_ctl3d_)
    wc->Perform(CM_PARENTCTL3DCHANGED);
  // Without a parent widget nothing is created here; InitWidget creates the children's widgets
  // later, when this control's own widget is made.
  if (widget_ != nullptr) {
    if (control->widget_ != nullptr) {
      // Qt hides a widget when its parent changes, so visibility is restored after the geometry is
      // applied again in the new parent's coordinates.
      control->widget_->setParent(widget_);
      control->UpdateWidgetGeometry();
      control->widget_->setVisible(control->visible_);
    } else {
      control->Handle();
    }
    if (dynamic_cast<TWinControl *>(control) == nullptr) control->widget_->lower();
  }
  AlignControls();
}

void TWinControl::RemoveControl(TControl *control) {
  // The focus moves off a windowed child while it is still a child, so the form can still reach it
  // through this parent.
  if (IControlForm *form = ParentFormHost())
    if (auto *wc = dynamic_cast<TWinControl *>(control)) form->DefocusControl(wc, true);
  // Erase-remove drops every entry for the control; a windowless control is simply not found in
  // tab_list_.
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  tab_list_.erase(std::remove(tab_list_.begin(), tab_list_.end(), control), tab_list_.end());
  control->parent_ = nullptr;
  // While this parent is being destroyed, the child's widget is neither hidden nor detached, and
  // no realignment runs.
  if (control->widget_ != nullptr && !IsDestroying()) {
    control->widget_->hide();
    control->widget_->setParent(nullptr);
  }
  if (!IsDestroying()) AlignControls();
}

// The walk starts at the control itself, so a control contains itself, and a null control gives
// false.
bool TWinControl::ContainsControl(const TControl *control) const {
  for (const TControl *c = control; c != nullptr; c = c->parent_)
    if (c == this) return true;
  return false;
}

void TWinControl::AlignControls() {
  // The flag makes a nested call that arrives during placement return at once instead of placing
  // the children twice.
  if (aligning_ || IsDestroying()) return;
  aligning_ = true;
  // The client rect, after AdjustClientRect, is the space the aligned children share; each placed
  // child cuts its strip off r.
  TRect r = ClientRect();
  AdjustClientRect(r);
  const auto place = [&](TAlign align) {
    // Only visible children with this alignment take part; hidden ones keep their bounds and take
    // no space.
    std::vector<TControl *> list;
    for (TControl *c : controls_)
      if (c->align_ == align && c->visible_) list.push_back(c);
    // The sort keeps the current layout: alTop by top edge ascending, alBottom by bottom edge
    // descending so the lowest is placed first at the bottom, and likewise for left and right;
    // ties keep insertion order because the sort is stable.
    std::stable_sort(list.begin(), list.end(), [align](TControl *a, TControl *b) {
      switch (align) {
        case alTop:
          return a->top_ < b->top_;
        case alBottom:
          return a->top_ + a->height_ > b->top_ + b->height_;
        case alLeft:
          return a->left_ < b->left_;
        case alRight:
          return a->left_ + a->width_ > b->left_ + b->width_;
        default:
          return false;
      }
    });
    // With a client height of 200, alTop heights 30 and 20 and an alBottom height 40, the top ones
    // land at 0 and 30, the bottom one at 160, and an alClient child gets top 50 and height 110.
    for (TControl *c : list) {
      switch (align) {
        case alTop:
          c->SetBounds(r.Left, r.Top, r.Width(), c->height_);
          r.Top += c->height_;
          break;
        case alBottom:
          c->SetBounds(r.Left, r.Bottom - c->height_, r.Width(), c->height_);
          r.Bottom -= c->height_;
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, c->width_, r.Height());
          r.Left += c->width_;
          break;
        case alRight:
          c->SetBounds(r.Right - c->width_, r.Top, c->width_, r.Height());
          r.Right -= c->width_;
          break;
        case alClient:
          // alClient does not shrink r, so several alClient children overlap, each filling all of
          // the space left.
          c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
          break;
        default:
          break;
      }
    }
  };
  // Top and bottom strips take the full width first, left and right strips then take the height
  // left between them, and the client area comes last.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
  aligning_ = false;
}

void TWinControl::Broadcast(TMessage &m) {
  // The copy lets a child's handler add or remove children without breaking the loop; the
  // broadcast stops at the first child that sets a non-zero Result.
  const auto children = controls_;
  for (TControl *c : children) {
    c->WindowProc(m);
    if (m.Result != 0) return;
  }
}

void TWinControl::GetChildren(const std::function<void(TComponent *)> &proc, TComponent *root) {
  // Only children owned by root are reported, in child order; children with other owners are left
  // out.
  for (TControl *c : controls_)
    if (c->Owner() == root) proc(c);
}

int TWinControl::TabOrder() const {
  // The result is the position in the parent's tab list, or -1 when there is no parent or this
  // control is not in the list.
  if (Parent() == nullptr) return -1;
  const auto &list = Parent()->tab_list_;
  const auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (Parent() == nullptr) return;
  auto &list = Parent()->tab_list_;
  const int current = TabOrder();
  if (current < 0) return;
  // The order is clamped to the list: with 3 entries SetTabOrder(10) makes it last (2) and
  // SetTabOrder(-5) makes it first; after the erase, inserting at index 2 appends.
  order = std::clamp(order, 0, static_cast<int>(list.size()) - 1);
  list.erase(list.begin() + current);
  list.insert(list.begin() + order, this);
}

void TWinControl::SetTabStop(bool value) {
  // CM_TABSTOPCHANGED is sent only on a real change.
  if (value == tab_stop_) return;
  tab_stop_ = value;
  Perform(CM_TABSTOPCHANGED);
}

bool TWinControl::CanFocus() const {
  IControlForm *host = ParentFormHost();
  if (host == nullptr) return false;
  // CanFocus is false for a control with no form host at all.
  const TWinControl *form = host->FormControl();
  // The form itself may still be hidden: the control gets the focus when
  // the form is shown.
  for (const TControl *c = this; c != form; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return form->Enabled();
}

void TWinControl::SetFocus() {
  IControlForm *form = ParentFormHost();
  // Both a missing form and a control that cannot take the focus raise EInvalidOperation; the form
  // does the actual focusing.
  if (form == nullptr || !CanFocus()) throw rtl::EInvalidOperation(QString::fromLatin1(kCannotFocus));
  form->FocusControl(this);
}

// Only the control's own widget counts: focus inside a child widget gives false.
bool TWinControl::Focused() const { return widget_ != nullptr && widget_->hasFocus(); }

void TWinControl::GetTabOrderList(std::vector<TWinControl *> &list) const {
  // The list is depth-first: each windowed child is followed by its own windowed descendants, so A
  // with A1 and A2, then B, gives A, A1, A2, B.
  for (TWinControl *c : tab_list_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl *TWinControl::FindNextControl(TWinControl *current, bool go_forward, bool check_tab_stop,
                                          bool check_parent) const {
  std::vector<TWinControl *> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const int count = static_cast<int>(list.size());
  auto found = std::find(list.begin(), list.end(), current);
  // When current is not in the list, the start is set so the first step lands on index 0 going
  // forward, or on the last index going backward.
  int start = found == list.end() ? (go_forward ? count - 1 : 0) : static_cast<int>(found - list.begin());
  int i = start;
  // The search goes round the list once and ends back at start, which is tried last, so the
  // current control comes back when it is the only candidate; with 3 entries and current at 1
  // going forward, it tries 2, 0, then 1.
  do {
    if (go_forward) {
      if (++i == count) i = 0;
    } else {
      if (i == 0) i = count;
      --i;
    }
    TWinControl *c = list[static_cast<size_t>(i)];
    // check_parent allows only direct children of this control, not deeper descendants.
    if (c->CanFocus() && (!check_tab_stop || c->TabStop()) && (!check_parent || c->Parent() == this)) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl *current, bool go_forward, bool check_tab_stop) {
  // Ignoring tab stops narrows the search to direct children; honouring them searches the whole
  // tree. When no control qualifies, the focus stays where it is.
  TWinControl *next = FindNextControl(current, go_forward, check_tab_stop, !check_tab_stop);
  if (next != nullptr) next->SetFocus();
}

void TWinControl::SelectFirst() {
  // The first tab stop in the whole tree wins; without one, the first control that can take the
  // focus at all.
  TWinControl *first = FindNextControl(nullptr, true, true, false);
  if (first == nullptr) first = FindNextControl(nullptr, true, false, false);
  if (first != nullptr) first->SetFocus();
}

namespace {
int Scaled(int v, int m, int d) {
  // The result is rounded half away from zero: Scaled(10, 3, 4) is (30 + 2) / 4 = 8 and
  // Scaled(-10, 3, 4) is (-30 - 2) / 4 = -8; the 64-bit product keeps v times m from overflowing.
  return static_cast<int>((static_cast<long long>(v) * m + (v >= 0 ? d / 2 : -d / 2)) / d);
}

void ScaleFont(TControl *c, int m, int d) {
  // A font taken from the parent is not scaled here; it is left to follow the parent's.
  if (!c->ParentFont()) c->Font()->SetHeight(Scaled(c->Font()->Height(), m, d));
}

void ScaleChildren(TWinControl *parent, int m, int d) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    // Indexed access goes through Controls, which checks the range.
    TControl *c = parent->Controls(i);
    ScaleFont(c, m, d);
    // Descendants are scaled before the child's own bounds change, so each level scales its own
    // children's original coordinates.
    if (auto *w = dynamic_cast<TWinControl *>(c)) ScaleChildren(w, m, d);
    c->SetBounds(Scaled(c->Left(), m, d), Scaled(c->Top(), m, d), Scaled(c->Width(), m, d), Scaled(c->Height(), m, d));
  }
}
}  // namespace

void TWinControl::ScaleBy(int m, int d) {
  // Non-positive factors and a ratio of one do nothing.
  if (m <= 0 || d <= 0 || m == d) return;
  ScaleFont(this, m, d);
  ScaleChildren(this, m, d);
  // This control's own position stays; only its client size is scaled, so ScaleBy(3, 2) turns a
  // client width of 200 into 300.
  SetClientWidth(Scaled(ClientWidth(), m, d));
  SetClientHeight(Scaled(ClientHeight(), m, d));
}

void TWinControl::Dispatch(TMessage &m) {
  // The plain and the Alt (SYS) variant of each key message go to the same handler; anything not
  // listed here falls through to TControl::Dispatch.
  switch (m.Msg) {
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
      CNKeyDown(m);
      return;
    case CN_CHAR:
    case CN_SYSCHAR:
      CNChar(m);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      WMKeyDown(m);
      return;
    case WM_CHAR:
    case WM_SYSCHAR:
      WMChar(m);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      WMKeyUp(m);
      return;
    case WM_SETFOCUS:
      WMSetFocus(m);
      return;
    case WM_KILLFOCUS:
      WMKillFocus(m);
      return;
    case WM_GETDLGCODE:
      WMGetDlgCode(m);
      return;
    case CM_WANTSPECIALKEY:
      CMWantSpecialKey(m);
      return;
    case CM_ENTER:
      CMEnter(m);
      return;
    case CM_EXIT:
      CMExit(m);
      return;
    case CM_DIALOGKEY:
      CMDialogKey(m);
      return;
    case CM_DIALOGCHAR:
      CMDialogChar(m);
      return;
    case CM_FOCUSCHANGED:
      CMFocusChanged(m);
      return;
    case CM_CHILDKEY:
      CMChildKey(m);
      return;
    case CM_PARENTCTL3DCHANGED:
      // A control follows its parent only while parent_ctl3d_ is set; SetCtl3D clears that flag,
      // so it is set again after taking the parent's value.
      if (parent_ctl3d_ && Parent() != nullptr && Parent()->ctl3d_ != ctl3d_) {
        SetCtl3D(Parent()->ctl3d_);
        parent_ctl3d_ = true;
      }
      return;
    default:
      TControl::Dispatch(m);
  }
}

void TWinControl::WMSize(TMessage &m) { TControl::WMSize(m); }

void TWinControl::CMFontChanged(TMessage &m) {
  TControl::CMFontChanged(m);
  TMessage notify;
  notify.Msg = CM_PARENTFONTCHANGED;
  // The copy of the child list keeps the loop intact if a child's handler changes the children.
  for (TControl *c : std::vector<TControl *>(controls_)) c->WindowProc(notify);
}

void TWinControl::CMColorChanged(TMessage &m) {
  TControl::CMColorChanged(m);
  TMessage notify;
  notify.Msg = CM_PARENTCOLORCHANGED;
  for (TControl *c : std::vector<TControl *>(controls_)) c->WindowProc(notify);
}

void TWinControl::SetCtl3D(bool value) {
  // Any explicit set, even to the current value, stops following the parent.
  parent_ctl3d_ = false;
  if (value == ctl3d_) return;
  ctl3d_ = value;
  // The control hears of its own change first, then each child gets the parent notification.
  Perform(CM_CTL3DCHANGED);
  TMessage notify;
  notify.Msg = CM_PARENTCTL3DCHANGED;
  for (TControl *c : std::vector<TControl *>(controls_)) c->WindowProc(notify);
}

void TWinControl::SetParentCtl3D(bool value) {
  if (value == parent_ctl3d_) return;
  parent_ctl3d_ = value;
  // Turning the flag on takes the parent's value at once; turning it off keeps the current value.
  if (value && Parent() != nullptr) Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMParentShowHintChanged(TMessage &m) {
  TControl::CMParentShowHintChanged(m);
  TMessage notify;
  notify.Msg = CM_PARENTSHOWHINTCHANGED;
  for (TControl *c : std::vector<TControl *>(controls_)) c->WindowProc(notify);
}

void TWinControl::CMEnabledChanged(TMessage &m) {
  // A control that becomes disabled loses the focus before the base handling runs; the form itself
  // is exempt.
  if (!Enabled())
    if (IControlForm *form = ParentFormHost(); form != nullptr && form->FormControl() != this)
      form->DefocusControl(this, false);
  TControl::CMEnabledChanged(m);
}

void TWinControl::CMVisibleChanged(TMessage &m) {
  if (!Visible())
    if (IControlForm *form = ParentFormHost(); form != nullptr && form->FormControl() != this)
      form->DefocusControl(this, false);
  TControl::CMVisibleChanged(m);
}

// Keys ------------------------------------------------------------------------------

bool TWinControl::DoKeyDown(TMessage &outer) {
  // A true result means the key press is used up here; false leaves it to the widget, in
  // outer.Event, which may be replaced by an event carrying a changed character.
  auto *ke = static_cast<QKeyEvent *>(outer.Event);
  const int vk = VirtualKeyFromQt(ke);
  const QChar ch = CharOfKey(ke);
  if (vk == 0 && ch.isNull()) return false;
  const LPARAM key_data = KeyDataFromQt(ke);
  const bool alt = ke->modifiers() & Qt::AltModifier;
  // Only a fresh Alt press sets the flag; an Alt auto-repeat keeps it as it was, and any other key
  // clears it, so DoKeyUp opens the menu only for Alt pressed and released alone.
  g_alt_alone = vk == VK_MENU && !ke->isAutoRepeat() ? true : (vk == VK_MENU && g_alt_alone);
  // A handler can destroy this control; the shared flag outlives it and is checked after every
  // step that runs user code.
  const std::shared_ptr<bool> alive = alive_;

  bool keydown_passed = true;
  if (vk != 0) {
    TMessage hook;
    hook.Msg = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    hook.WParam = static_cast<WPARAM>(vk);
    hook.LParam = key_data;
    // The application hook sees the key before any control does; when it takes the key, nothing
    // else runs.
    if (HookApplicationMessage(hook) || !*alive) return true;

    // Dialog keys first: a handled one produces no character either.
    TMessage cn;
    cn.Msg = alt ? CN_SYSKEYDOWN : CN_KEYDOWN;
    cn.WParam = static_cast<WPARAM>(vk);
    cn.LParam = key_data;
    WindowProc(cn);
    // A non-zero CN_KEYDOWN result means a dialog key, such as Tab moving the focus, was handled
    // and no character follows.
    if (!*alive || cn.Result != 0) return true;

    TMessage kd;
    kd.Msg = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    kd.WParam = static_cast<WPARAM>(vk);
    kd.LParam = key_data;
    kd.Event = ke;
    HookedDispatch(kd);
    if (!*alive) return true;
    // The key passes only if it reached default handling and no handler set it to zero.
    keydown_passed = kd.DefaultDone && kd.CharCode() != 0;
    // Alt+F4 that nothing took closes the form, as the system's default
    // handling of the key does; a window manager that binds it takes it
    // before the program sees it, and without one it is the only way to
    // close a window from the keyboard.
    if (alt && vk == VK_F4 && keydown_passed) {
      if (IControlForm *host = ParentFormHost()) host->FormControl()->Perform(WM_CLOSE);
      return true;
    }
  }
  // A key with no character is used up exactly when the key-down handlers stopped it.
  if (ch.isNull()) return !keydown_passed;

  TMessage cm;
  cm.Msg = alt ? WM_SYSCHAR : WM_CHAR;
  cm.WParam = ch.unicode();
  cm.LParam = key_data;
  if (HookApplicationMessage(cm)) return true;
  TMessage cnc = cm;
  cnc.Msg = alt ? CN_SYSCHAR : CN_CHAR;
  WindowProc(cnc);
  // A non-zero CN_CHAR result means a form's dialog char, such as a caption accelerator, took the
  // character.
  if (!*alive || cnc.Result != 0) return true;
  // Alt with a letter that no control's caption marks goes to the form's
  // menu, as the platform's default handling of WM_SYSCHAR does.
  if (alt)
    if (IControlForm *host = ParentFormHost(); host != nullptr && host->MenuChar(ch)) return true;
  if (!*alive) return true;
  cm.Event = ke;
  HookedDispatch(cm);
  if (!*alive) return true;
  // A character zeroed by a handler, or one that never reached default handling, reaches the
  // widget no more.
  if (!cm.DefaultDone || cm.CharCode() == 0) return true;
  // Alt with a character that no caption and no menu took is no typing:
  // the platform's default handling of WM_SYSCHAR types nothing.
  if (alt && ch.isPrint()) return true;
  // Alt with a non-printable character goes to the widget only if its key-down passed.
  if (alt) return !keydown_passed;
  // A Ctrl+letter whose key-down a handler took (a masked paste) is no
  // shortcut of the widget's any more.
  if (!keydown_passed && ke->modifiers().testFlag(Qt::ControlModifier) && ch.unicode() >= 1 &&
      ch.unicode() <= Qt::Key_Z - Qt::Key_A + 1)
    return true;
  // A handler that changed 'a' to 'A' gives Key_A and text "A"; a change to 13 gives Key_Return;
  // any other new character keeps the original key code.
  const QChar typed(static_cast<char16_t>(cm.CharCode()));
  if (typed != ch) {
    // A handler changed the character: the widget gets the new one.
    int key = ke->key();
    if (typed.toUpper() >= u'A' && typed.toUpper() <= u'Z') key = Qt::Key_A + (typed.toUpper().unicode() - u'A');
    if (typed.unicode() == 13) key = Qt::Key_Return;
    // The new event is held by outer.OwnedEvent, so outer.Event stays valid for as long as the
    // message lives.
    outer.OwnedEvent = std::make_shared<QKeyEvent>(QEvent::KeyPress, key, ke->modifiers(), QString(typed),
                                                   ke->isAutoRepeat(), ke->count());
    outer.Event = outer.OwnedEvent.get();
  }
  return false;
}

bool TWinControl::DoKeyUp(TMessage &outer) {
  // The result has the meaning it has in DoKeyDown: true when the release is used up here.
  auto *ke = static_cast<QKeyEvent *>(outer.Event);
  const int vk = VirtualKeyFromQt(ke);
  // Releases with no virtual key are left to the widget.
  if (vk == 0) return false;
  if (vk == VK_MENU && g_alt_alone) {
    // Alt pressed and released with nothing between: the menu bar.
    g_alt_alone = false;
    if (IControlForm *host = ParentFormHost()) host->MenuKey();
    return true;
  }
  TMessage ku;
  ku.Msg = (ke->modifiers() & Qt::AltModifier) ? WM_SYSKEYUP : WM_KEYUP;
  ku.WParam = static_cast<WPARAM>(vk);
  ku.LParam = KeyDataFromQt(ke);
  ku.Event = ke;
  if (HookApplicationMessage(ku)) return true;
  const std::shared_ptr<bool> alive = alive_;
  HookedDispatch(ku);
  if (!*alive) return true;
  // The release is used up unless it reached default handling with a non-zero key.
  return !ku.DefaultDone || ku.CharCode() == 0;
}

bool TWinControl::DoKeyPress(TMessage &m) {
  // With key preview on, the form sees the character first and can clear it, which ends the press;
  // otherwise the control's own handler gets the form's possibly changed character.
  QChar key(static_cast<char16_t>(m.CharCode()));
  IControlForm *host = ParentFormHost();
  TWinControl *form = host != nullptr ? host->FormControl() : nullptr;
  // The form itself skips the preview, so its handler does not run twice for its own keys.
  if (form != nullptr && form != this && host->KeyPreview()) {
    form->KeyPress(key);
    if (key.isNull()) {
      m.WParam = 0;
      return true;
    }
  }
  KeyPress(key);
  m.WParam = key.unicode();
  // The final character is written back into WParam, and the result is true when a handler cleared
  // it.
  return key.isNull();
}

void TWinControl::CNKeyDown(TMessage &m) {
  // Result starts at 1 so that an early return after an ancestor takes the key leaves the key
  // marked handled; at design time the key is not handled here.
  m.Result = 1;
  if (IsDesigning()) {
    m.Result = 0;
    return;
  }
  // CM_CHILDKEY climbs the parent chain through CMChildKey; a non-zero answer from any ancestor
  // ends the key here.
  if (Perform(CM_CHILDKEY, m.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
  LRESULT mask = 0;
  switch (m.CharCode()) {
    case VK_TAB:
      mask = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
      mask = DLGC_WANTALLKEYS;
      break;
    default:
      break;
  }
  // A special key goes to the form as a dialog key only when the control wants it neither by
  // CM_WANTSPECIALKEY nor by its dialog code; with the base WMGetDlgCode answering 0, Tab in a
  // plain control reaches the form.
  if (mask != 0 && Perform(CM_WANTSPECIALKEY, m.WParam) == 0 && (Perform(WM_GETDLGCODE, m.WParam) & mask) == 0) {
    TWinControl *form = ParentFormHost() != nullptr ? ParentFormHost()->FormControl() : nullptr;
    if (form != nullptr && form->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0) return;
  }
  m.Result = 0;
}

void TWinControl::CNChar(TMessage &m) {
  m.Result = 0;
  if (IsDesigning()) return;
  const bool alt = m.LParam & KF_ALTDOWN_BIT;
  // Alt characters always go to the form as dialog chars; other characters go to it only when the
  // control's dialog code lacks DLGC_WANTCHARS.
  if (alt || (Perform(WM_GETDLGCODE, m.WParam) & DLGC_WANTCHARS) == 0) {
    TWinControl *form = ParentFormHost() != nullptr ? ParentFormHost()->FormControl() : nullptr;
    if (form != nullptr && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) m.Result = 1;
  }
}

void TWinControl::WMKeyDown(TMessage &m) {
  int key = m.CharCode();
  // The shift state joins the flags in the key data with the Qt event's modifiers, when an event
  // is attached.
  const TShiftState shift =
      KeyDataToShiftState(m.LParam) +
      (m.Event ? ShiftStateFromQt(static_cast<QKeyEvent *>(m.Event)->modifiers()) : TShiftState{});
  IControlForm *host = ParentFormHost();
  TWinControl *form = host != nullptr ? host->FormControl() : nullptr;
  const std::shared_ptr<bool> alive = alive_;
  // As in DoKeyPress, the form previews the key first; a zero key from the form stops the
  // control's own handler and the default handling.
  if (form != nullptr && form != this && host->KeyPreview()) {
    form->KeyDown(key, shift);
    if (!*alive) return;
    if (key == 0) {
      m.WParam = 0;
      return;
    }
  }
  KeyDown(key, shift);
  if (!*alive) return;
  m.WParam = static_cast<WPARAM>(key);
  // Only a key still non-zero after the handlers reaches the default handling.
  if (key != 0) DefaultHandler(m);
}

void TWinControl::WMChar(TMessage &m) {
  // A character that DoKeyPress reports as cleared does not reach the default handling.
  if (!DoKeyPress(m)) DefaultHandler(m);
}

void TWinControl::WMKeyUp(TMessage &m) {
  int key = m.CharCode();
  const TShiftState shift = m.Event ? ShiftStateFromQt(static_cast<QKeyEvent *>(m.Event)->modifiers()) : TShiftState{};
  IControlForm *host = ParentFormHost();
  TWinControl *form = host != nullptr ? host->FormControl() : nullptr;
  const std::shared_ptr<bool> alive = alive_;
  if (form != nullptr && form != this && host->KeyPreview()) {
    form->KeyUp(key, shift);
    if (!*alive) return;
    if (key == 0) {
      m.WParam = 0;
      return;
    }
  }
  KeyUp(key, shift);
  if (!*alive) return;
  m.WParam = static_cast<WPARAM>(key);
  if (key != 0) DefaultHandler(m);
}

void TWinControl::KeyDown(int &key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyPress(QChar &key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::KeyUp(int &key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::WMSetFocus(TMessage &m) {
  // The default handling runs first; the focus is recorded only if Qt's focus is still inside this
  // widget afterwards.
  DefaultHandler(m);
  // A focus-in that Qt has already overtaken (the focus moved on while it
  // was being delivered) enters nothing.
  QWidget *focus = QApplication::focusWidget();
  if (widget_ == nullptr || focus == nullptr || (focus != widget_ && !widget_->isAncestorOf(focus))) return;
  // When the focused widget belongs to another windowed control, that control is the one entered,
  // not this one.
  if (FindWinControl(focus) != this) return;
  IControlForm *form = ParentFormHost();
  // The form records this as its focused control; the form's own focus-in records nothing.
  if (form != nullptr && form->FormControl() != this) form->SetFocusedControl(this);
}

void TWinControl::WMKillFocus(TMessage &m) { DefaultHandler(m); }

// The base control asks for no special keys or characters, so Tab, arrows, Enter, Escape and
// characters are all offered to the form first.
void TWinControl::WMGetDlgCode(TMessage &m) { m.Result = 0; }

void TWinControl::CMWantSpecialKey(TMessage &m) { m.Result = 0; }

void TWinControl::CMEnter(TMessage &) { DoEnter(); }

void TWinControl::CMExit(TMessage &) { DoExit(); }

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::CMDialogKey(TMessage &m) { Broadcast(m); }

void TWinControl::CMDialogChar(TMessage &m) { Broadcast(m); }

void TWinControl::CMFocusChanged(TMessage &m) { Broadcast(m); }

void TWinControl::CMChildKey(TMessage &m) {
  // Each ancestor gets the key in turn up to the top control, and its answer becomes this
  // control's result.
  if (Parent() != nullptr) m.Result = Parent()->Perform(CM_CHILDKEY, m.WParam, m.LParam);
}

// --- TGraphicControl / TCustomControl ---------------------------------------------------------

namespace {

// A windowless control's widget: it never takes the focus.
QWidget *MakeGraphicWidget(TControl *control, QWidget *parent) {
  auto *w = new TControlWidget<QWidget>(control, parent);
  w->setFocusPolicy(Qt::NoFocus);
  return w;
}

void PaintThroughCanvas(TCanvas *canvas, QPainter *painter, const std::function<void()> &paint) {
  // EndPaint runs whether or not the painting throws, and the exception is then rethrown, so the
  // canvas is not left bound to the painter.
  canvas->BeginPaint(painter);
  try {
    paint();
  } catch (...) {
    canvas->EndPaint();
    throw;
  }
  canvas->EndPaint();
}

}  // namespace

TGraphicControl::TGraphicControl(TComponent *owner) : TControl(owner), canvas_(std::make_unique<TCanvas>()) {}

TGraphicControl::~TGraphicControl() = default;

QWidget *TGraphicControl::CreateWidget(QWidget *parent_widget) { return MakeGraphicWidget(this, parent_widget); }

void TGraphicControl::Paint() {
  if (OnPaint) OnPaint(this);
}

void TGraphicControl::PaintWidget(QPainter *painter, const QRect &) {
  // The canvas font is copied from the control before every paint, so a font change shows at the
  // next paint.
  canvas_->Font()->Assign(Font());
  PaintThroughCanvas(canvas_.get(), painter, [this] { Paint(); });
}

TCustomControl::TCustomControl(TComponent *owner) : TWinControl(owner), canvas_(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomControl::PaintWidget(QPainter *painter, const QRect &) {
  canvas_->Font()->Assign(Font());
  // The custom control also fills its brush with the control's color before each paint; the
  // windowless one does not.
  canvas_->Brush()->SetColor(Color());
  PaintThroughCanvas(canvas_.get(), painter, [this] { Paint(); });
}

// --- published properties ----------------------------------------------------------------------

ORBISCA_PUBLISHED(TControl, TComponent) {
  // Each entry binds a published name to a getter and setter; Default gives the value that is not
  // written out.
  p.Property("Left", &TControl::Left, &TControl::SetLeft);
  p.Property("Top", &TControl::Top, &TControl::SetTop);
  p.Property("Width", &TControl::Width, &TControl::SetWidth);
  p.Property("Height", &TControl::Height, &TControl::SetHeight);
  p.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
  p.Property("Caption", &TControl::Caption, &TControl::SetCaption);
  // Color, Font and ShowHint are written only when they are not taken from the parent, as the
  // matching Parent flag says.
  p.Property("Color", &TControl::Color, &TControl::SetColor).StoredIf([](const rtl::TObject *o) {
    return !static_cast<const TControl *>(o)->ParentColor();
  });
  p.Property("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault);
  p.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
  p.Property("Font", &TControl::Font, &TControl::SetFont).StoredIf([](const rtl::TObject *o) {
    return !static_cast<const TControl *>(o)->ParentFont();
  });
  p.Property("Hint", &TControl::Hint, &TControl::SetHint);
  p.Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(true);
  p.Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
  p.Property("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
  p.Property("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
  p.Property("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).StoredIf([](const rtl::TObject *o) {
    return !static_cast<const TControl *>(o)->ParentShowHint();
  });
  p.Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  p.Event("OnClick", &TControl::OnClick);
  p.Event("OnDblClick", &TControl::OnDblClick);
  p.Event("OnMouseDown", &TControl::OnMouseDown);
  p.Event("OnMouseMove", &TControl::OnMouseMove);
  p.Event("OnMouseUp", &TControl::OnMouseUp);
}

ORBISCA_PUBLISHED(TWinControl, TControl) {
  p.Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder);
  p.Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop);
  p.Event("OnEnter", &TWinControl::OnEnter);
  p.Event("OnExit", &TWinControl::OnExit);
  p.Event("OnKeyDown", &TWinControl::OnKeyDown);
  p.Event("OnKeyPress", &TWinControl::OnKeyPress);
  p.Event("OnKeyUp", &TWinControl::OnKeyUp);
}

// Empty tables, so that classes derived from these two find their way up to
// TControl's and TWinControl's properties.
ORBISCA_PUBLISHED(TGraphicControl, TControl) { (void)p; }
ORBISCA_PUBLISHED(TCustomControl, TWinControl) { (void)p; }

ORBISCA_PUBLISHED(TFont, TGraphicsObject) {
  p.Property("Charset", &TFont::Charset, &TFont::SetCharset);
  p.Property("Color", &TFont::Color, &TFont::SetColor);
  p.Property("Height", &TFont::Height, &TFont::SetHeight);
  p.Property("Name", &TFont::Name, &TFont::SetName);
  p.Property("Pitch", &TFont::Pitch, &TFont::SetPitch).Default(fpDefault);
  // Size is published but not stored; Height is written out in its place.
  p.Property("Size", &TFont::Size, &TFont::SetSize).Stored(false);
  p.Property("Style", &TFont::Style, &TFont::SetStyle);
}

}  // namespace vcl
