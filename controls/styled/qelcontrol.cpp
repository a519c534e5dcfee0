// The styled control base: image-list reference, flat borders, mouse
// enter and exit, and the background protocol.
#include "controls/styled/qelcontrol.h"

#include <QPainter>

#include "platform/vcl/forms.h"

namespace qel {

// ControlStyle is read into a local copy by auto, so the flag change takes effect only once the
// set is written back at the end.
void SetOpaqueStyle(vcl::TControl *control, bool opaque) {
  auto style = control->ControlStyle();
  if (opaque)
    style.Include(vcl::csOpaque);
  else
    style.Exclude(vcl::csOpaque);
  control->SetControlStyle(style);
}

bool CopyBackground(TCanvas *canvas, const TRect &rect, vcl::TBitmap *back, const vcl::TPoint &offset) {
  // Without a picture nothing is painted and false is returned, so the caller has to paint the
  // area some other way.
  if (back == nullptr || back->Empty()) return false;
  TRect source = rect;
  // The source rectangle is moved by the offset. For example, rect (0,0,10,10) with offset (5,3)
  // copies picture pixels (5,3,15,13) into canvas pixels (0,0,10,10).
  vcl::OffsetRect(source, offset.X, offset.Y);
  canvas->CopyRect(rect, back->Canvas(), source);
  return true;
}

// ---------------------------------------------------------------------------

TQELImageReference::TQELImageReference(vcl::TComponent *user, std::function<void()> changed)
    : user_(user), changed_(std::move(changed)), link_(std::make_unique<TQELChangeLink>()) {
  // The link forwards every item change of the list to the user's callback. It checks changed_
  // because the destructor clears it.
  link_->OnChange = [this](rtl::TObject *) {
    if (changed_) changed_();
  };
}

TQELImageReference::~TQELImageReference() {
  // The callback goes first: nothing may call back into a half-destroyed
  // user.
  changed_ = nullptr;
  link_->OnChange = nullptr;
  // Leaving the list stops it from holding a pointer to a link that is about to be freed.
  if (list_ != nullptr) list_->UnRegisterChanges(link_.get());
}

void TQELImageReference::SetList(TQELCustomImageList *list) {
  // Setting the same list again registers nothing and does not run the callback.
  if (list_ == list) return;
  if (list_ != nullptr) list_->UnRegisterChanges(link_.get());
  list_ = list;
  if (list != nullptr) {
    list->RegisterChanges(link_.get());
    // The free notification makes the list's removal reach the user's Notification, which calls
    // ComponentRemoved.
    list->FreeNotification(user_);
  }
  // The callback runs on every real change, including when the list is set to nullptr.
  if (changed_) changed_();
}

void TQELImageReference::SetListIndex(int v) {
  if (v < 0 || v == list_index_) return;
  list_index_ = v;
  // Without a list the index is stored silently; the callback runs once a list is set.
  if (list_ != nullptr && changed_) changed_();
}

void TQELImageReference::SetImageIndex(int v) {
  if (v < 0 || v == image_index_) return;
  image_index_ = v;
  if (list_ != nullptr && changed_) changed_();
}

bool TQELImageReference::Exists() const { return list_ != nullptr && list_->IsValid(list_index_, image_index_); }

void TQELImageReference::ComponentRemoved(vcl::TComponent *component) {
  // Only the referenced list counts; removal of any other component is ignored.
  if (component == nullptr || component != list_) return;
  list_ = nullptr;
  if (changed_) changed_();
}

// ---------------------------------------------------------------------------

TQELCustomControl::TQELCustomControl(vcl::TComponent *owner)
    : vcl::TCustomControl(owner),
      image_(this, [this] { ImageListChanged(this); }),
      effect_(std::make_unique<TQELBitmapEffectObject>()) {
  // The left and top are kept; the control starts at a size of 100 by 40.
  SetBounds(Left(), Top(), 100, 40);
  SetTabStop(false);
  effect_->OnChange = [this](rtl::TObject *sender) { SubObjectChanged(sender); };
}

TQELCustomControl::~TQELCustomControl() {
  // The callbacks go before the objects, so nothing calls back into a
  // half-destroyed control.
  effect_->OnChange = nullptr;
}

void TQELCustomControl::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  Invalidate();
}

void TQELCustomControl::SetFlat(bool v) {
  if (flat_ == v) return;
  flat_ = v;
  // The subclass hook runs before the repaint, so it can change what the new borders look like.
  FlatChanged();
  Invalidate();
}

// The base class has no picture, so EraseBackground falls back to filling with Color.
bool TQELCustomControl::DrawBackground(TCanvas *, const TRect &, const vcl::TPoint &) { return false; }

void TQELCustomControl::EraseBackground(TCanvas *canvas) {
  // The background is drawn only when the control is transparent and has a picture. If
  // DrawBackground still returns false, the Color fill below is used.
  if (UsesBackground() && DrawBackground(canvas, ClientRect(), vcl::TPoint{0, 0})) return;
  canvas->Brush()->SetStyle(vcl::bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
}

void TQELCustomControl::SubObjectChanged(rtl::TObject *) {
  // Subclasses can clear need_invalidate_ to stop sub-object changes from forcing a repaint.
  if (need_invalidate_) Invalidate();
}

// OnMouseEnter itself is raised by the control library's own handling.
// A flat control looks hot while the pointer is over it: what the flag
// changes is painted again, on entry as on exit.
void TQELCustomControl::MouseEntered() {
  mouse_above_ = true;
  // While the focus is inside, the hot border already shows, so the mouse arriving or leaving does
  // not change the look.
  if (!entered_ && flat_) Invalidate();
}

void TQELCustomControl::MouseExited() {
  mouse_above_ = false;
  if (!entered_ && flat_) Invalidate();
  // OnMouseExit fires whether or not the control is flat.
  if (OnMouseExit) OnMouseExit(this);
}

void TQELCustomControl::PaintFlatBorder(TCanvas *canvas) {
  // The hot border is painted instead while the control is focused or the mouse is above it. The
  // flat border is a two-pixel btnface frame painted only with Ctl3D.
  if (Focused() || !flat_ || mouse_above_) return;
  if (!Ctl3D()) return;
  canvas->Brush()->SetStyle(vcl::bsSolid);
  canvas->Brush()->SetColor(vcl::clBtnFace);
  TRect r = ClientRect();
  canvas->FrameRect(r);
  vcl::InflateRect(r, -1, -1);
  canvas->FrameRect(r);
}

void TQELCustomControl::PaintHotBorder(TCanvas *canvas) {
  TRect r = ClientRect();
  canvas->Brush()->SetStyle(vcl::bsSolid);
  if (Ctl3D()) {
    canvas->Brush()->SetColor(vcl::clBtnFace);
    canvas->FrameRect(r);
    // BF_ADJUST shrinks r past the sunken edge, so the window-frame rectangle is drawn inside it.
    vcl::DrawEdge(canvas, r, vcl::BDR_SUNKENOUTER, vcl::BF_RECT | vcl::BF_ADJUST);
    canvas->Brush()->SetColor(vcl::clWindowFrame);
    canvas->FrameRect(r);
  } else {
    canvas->Brush()->SetColor(vcl::clWindowFrame);
    canvas->FrameRect(r);
  }
}

void TQELCustomControl::Paint() {
  EraseBackground(Canvas());
  if (IsDesigning() && ShowsDesignFrame()) {
    QPainter *p = Canvas()->Painter();
    if (p != nullptr) {
      p->save();
      p->setBrush(Qt::NoBrush);
      p->setPen(QPen(Qt::black, 1, Qt::DashLine));
      // The rectangle is drawn one pixel short, so its right and bottom lines fall inside the
      // client area.
      p->drawRect(QRect(0, 0, Width() - 1, Height() - 1));
      p->restore();
    }
  }
  if (flat_) {
    if (mouse_above_ || entered_)
      PaintHotBorder(Canvas());
    else
      PaintFlatBorder(Canvas());
  }
  // The inherited Paint runs last, after the background and the borders.
  vcl::TCustomControl::Paint();
}

void TQELCustomControl::NotifyChildrenBackground() {
  // Only windowed children can receive the message; graphic controls are skipped.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto *child = dynamic_cast<vcl::TWinControl *>(Controls(i))) child->Perform(QEL_BACKGROUNDCHANGED);
}

void TQELCustomControl::WndProc(vcl::TMessage &message) {
  switch (message.Msg) {
    case QEL_BACKGROUNDCHANGED:
      // No repaint is made while the form is loading or the control is being destroyed.
      if (IsLoading() || IsDestroying()) return;
      if (UsesBackground()) {
        // The control repaints at once, before the children are told, so they copy the new
        // picture.
        Repaint();
        NotifyChildrenBackground();
      } else {
        Invalidate();
      }
      return;
    case QEL_PARENTBACKGROUNDCHANGED:
      if (UsesBackground()) NotifyChildrenBackground();
      return;
    case QEL_AFTERENTER:
      if (OnAfterEnter) OnAfterEnter(this);
      return;
    case QEL_AFTEREXIT:
      if (OnAfterExit) OnAfterExit(this);
      return;
    case vcl::WM_ERASEBKGND:
      if (UsesBackground()) {
        // A result of 1 reports the erase as done, so nothing is filled before Paint draws the
        // background.
        message.Result = 1;
        return;
      }
      break;
    case vcl::CM_MOUSEENTER:
      // The inherited handler runs first, so the library's OnMouseEnter fires before the hot state
      // is set.
      vcl::TCustomControl::WndProc(message);
      MouseEntered();
      return;
    case vcl::CM_MOUSELEAVE:
      vcl::TCustomControl::WndProc(message);
      MouseExited();
      return;
    case vcl::WM_SETFOCUS:
      vcl::TCustomControl::WndProc(message);
      entered_ = true;
      if (flat_) Invalidate();
      // Told once the focus change is over, as a posted message would be.
      Perform(QEL_AFTERENTER);
      return;
    case vcl::WM_KILLFOCUS:
      vcl::TCustomControl::WndProc(message);
      entered_ = false;
      if (flat_) Invalidate();
      Perform(QEL_AFTEREXIT);
      return;
    case vcl::WM_SIZE:
      vcl::TCustomControl::WndProc(message);
      // A new size changes which part of the picture lies under the children, so they are told to
      // repaint.
      if (UsesBackground()) {
        Invalidate();
        NotifyChildrenBackground();
      } else {
        Invalidate();
      }
      return;
    case vcl::WM_MOVE:
      vcl::TCustomControl::WndProc(message);
      // A move only changes what the control itself shows when it copies a background.
      if (UsesBackground()) Invalidate();
      return;
    case vcl::CM_CTL3DCHANGED:  // the borders change
      vcl::TCustomControl::WndProc(message);
      Invalidate();
      return;
    default:
      break;
  }
  vcl::TCustomControl::WndProc(message);
}

void TQELCustomControl::Notification(vcl::TComponent *component, vcl::TOperation operation) {
  vcl::TCustomControl::Notification(component, operation);
  // Only removals are passed on; the reference forgets its list if that list is the component
  // going away.
  if (operation == vcl::opRemove) image_.ComponentRemoved(component);
}

void TQELCustomControl::Loaded() {
  vcl::TCustomControl::Loaded();
  // Once loading is done, a list read from the form is acted on with all its properties in place.
  if (ImageList() != nullptr) ImageListChanged(this);
}

}  // namespace qel
