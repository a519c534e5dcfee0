// The styled scroll box and the parent side of the background protocol.
#include "controls/styled/qelscrollbox.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>

#include "controls/styled/qelregion.h"
#include "controls/styled/qelsysinfo.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/typinfo.h"

namespace qel {

namespace {

// Only a form can carry a shape component. It returns the first TQELFormShape among the form's
// components that has a back bitmap, and nullptr for any other parent or when no shape qualifies.
TQELFormShape *FormShapeWithBackground(const vcl::TWinControl *parent) {
  auto *form = dynamic_cast<const vcl::TCustomForm *>(parent);
  if (form == nullptr) return nullptr;
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto *shape = dynamic_cast<TQELFormShape *>(form->Components(i)))
      if (shape->HasBackBitmap()) return shape;
  return nullptr;
}

}  // namespace

// The checks run in a fixed order: a styled control, then a scroll box, then a form's shape. A
// null parent offers nothing. ParentBackBitmap repeats the same order, so both functions agree on
// which source a parent provides.
bool ParentOffersBackground(const vcl::TWinControl *parent) {
  if (parent == nullptr) return false;
  // Qt makes widgets on demand: what a parent offers does not depend on
  // its window existing yet.
  if (auto *styled = dynamic_cast<const TQELCustomControl *>(parent)) return styled->HasBackBitmap();
  if (auto *box = dynamic_cast<const TQELCustomScrollBox *>(parent)) return box->ShowsBackground();
  return FormShapeWithBackground(parent) != nullptr;
}

// It answers nullptr unless the parent offers a background. A form shape whose region is cut from
// a bitmap hands out its mask's border bitmap; every other form shape hands out its own back
// bitmap.
vcl::TBitmap *ParentBackBitmap(const vcl::TWinControl *parent) {
  if (!ParentOffersBackground(parent)) return nullptr;
  if (auto *styled = dynamic_cast<const TQELCustomControl *>(parent)) return styled->GetBackBitmap();
  if (auto *box = dynamic_cast<const TQELCustomScrollBox *>(parent)) return box->BackgroundBitmap();
  if (TQELFormShape *shape = FormShapeWithBackground(parent)) {
    if (shape->UseRgnBitmap() && shape->Region()->Shape() == rsBitmap) return shape->Region()->Mask()->BorderBitmap();
    return shape->BackBitmap();
  }
  return nullptr;
}

// It maps a position into the parent's bitmap coordinates. Styled controls and scroll boxes apply
// their own offset. Any other parent, such as a form, returns `pos` unchanged.
vcl::TPoint ParentBackOrigin(const vcl::TWinControl *parent, const vcl::TPoint &pos) {
  if (auto *styled = dynamic_cast<const TQELCustomControl *>(parent)) return styled->BackOrigin(pos);
  if (auto *box = dynamic_cast<const TQELCustomScrollBox *>(parent)) return box->BackOrigin(pos);
  return pos;
}

// ---------------------------------------------------------------------------

// The frame's cover: the box's frame and corner, painted over the
// children; the mouse passes through it to what lies below.
class TQELCustomScrollBox::TFrameCover : public QWidget {
 public:
  // Mouse events pass through the cover, so the children and scroll bars beneath it still receive
  // clicks.
  TFrameCover(QWidget *parent, TQELCustomScrollBox *box) : QWidget(parent), box_(box) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  // It paints the whole box on frame_canvas_ rather than canvas_, which PaintWidget uses. The mask
  // set in UpdateFrameCover limits what shows to the frame ring and the corner.
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    box_->frame_canvas_->BeginPaint(&painter);
    box_->PaintFrame(box_->frame_canvas_.get());
    box_->frame_canvas_->EndPaint();
  }

 private:
  TQELCustomScrollBox *box_;
};

// Watches the box's window and its scroll bars: a child that comes goes
// under the frame and the bars, a bar shown or hidden changes the corner,
// a bar let go after scrolling ends the scroll.
class TQELCustomScrollBox::TBarWatcher : public QObject {
 public:
  TBarWatcher(QObject *parent, TQELCustomScrollBox *box) : QObject(parent), box_(box) {}

  // It always returns false, so every event still reaches its target. A ChildAdded on the box's
  // own window lifts the cover and the bars above the new child. busy_ stops a ChildAdded that
  // arrives during that update from starting another one.
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
        if (watched == parent() && !busy_) {
          busy_ = true;
          box_->UpdateFrameCover();
          busy_ = false;
        }
        break;
      // Show and Hide count only for the bars, not for the box's window. They decide whether the
      // corner square belongs to the mask.
      case QEvent::Show:
      case QEvent::Hide:
        if (watched != parent()) box_->UpdateFrameCover();
        break;
      case QEvent::MouseButtonRelease:
        if (watched != parent()) box_->BarReleased();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  TQELCustomScrollBox *box_;
  bool busy_ = false;
};

// The default size is 185 by 41. Any bevel change clears the window-border flag, realigns the
// children and the scroll range to the new frame, and repaints both the box and its cover.
TQELCustomScrollBox::TQELCustomScrollBox(vcl::TComponent *owner)
    : vcl::TScrollBox(owner),
      bevel_(std::make_unique<TQELScrollBoxBevel>()),
      canvas_(std::make_unique<TCanvas>()),
      frame_canvas_(std::make_unique<TCanvas>()) {
  SetControlStyle(
      {vcl::csAcceptsControls, vcl::csCaptureMouse, vcl::csClickEvents, vcl::csDoubleClicks, vcl::csReplicatable});
  SetBounds(Left(), Top(), 185, 41);
  SetParentCtl3D(false);
  bevel_->OnChange = [this](rtl::TObject *) {
    bevel_->TakeWindowBorderChanged();
    AlignControls();
    UpdateScrollRange();  // the bars lie inside the bevel
    Refresh();
  };
}

// The cover and the watcher both hold `this`. Deleting them here keeps them from calling into the
// box after it is gone.
TQELCustomScrollBox::~TQELCustomScrollBox() {
  bevel_->OnChange = nullptr;
  // The window may outlive this part of the box: nothing of it calls back.
  delete watcher_.data();
  delete cover_.data();
}

// The cover and the watcher are created as children of the new window. The filter goes on the
// window and on each scroll bar that is a direct child.
QWidget *TQELCustomScrollBox::CreateWidget(QWidget *parent_widget) {
  QWidget *w = vcl::TScrollBox::CreateWidget(parent_widget);
  cover_ = new TFrameCover(w, this);
  auto *watcher = new TBarWatcher(w, this);
  watcher_ = watcher;
  w->installEventFilter(watcher);
  for (QScrollBar *bar : w->findChildren<QScrollBar *>(Qt::FindDirectChildrenOnly)) {
    bar->installEventFilter(watcher);
    // A step the user takes moves the bar, then its value: the box has
    // scrolled once the value changed.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, watcher, [this](int) { bar_action_ = true; });
    QObject::connect(bar, &QAbstractSlider::valueChanged, watcher, [this](int) { BarValueChanged(); });
  }
  UpdateFrameCover();
  return w;
}

// It gives the area inside the frame. For example, a 185x41 box with extents of 2 on every side
// gives {2, 2, 183, 39}.
TRect TQELCustomScrollBox::ScrollBarArea() const {
  return TRect{FrameExtent(), FrameExtent(), Width() - FrameRightBottomExtent(), Height() - FrameRightBottomExtent()};
}

// It does nothing before the window exists. The mask is the whole box minus the inner area, which
// leaves the frame ring. When both bars are visible, the square where they meet is added to the
// mask. The bars are raised first and the cover last, so the cover ends up on top.
void TQELCustomScrollBox::UpdateFrameCover() {
  if (cover_ == nullptr) return;
  QWidget *w = cover_->parentWidget();
  const QRect all(0, 0, Width(), Height());
  const TRect inner = ScrollBarArea();
  QRegion shape(all);
  shape -= QRect(inner.Left, inner.Top, inner.Width(), inner.Height());
  bool horizontal = false, vertical = false;
  for (QScrollBar *bar : w->findChildren<QScrollBar *>(Qt::FindDirectChildrenOnly)) {
    (bar->orientation() == Qt::Horizontal ? horizontal : vertical) = bar->isVisibleTo(w);
    bar->raise();
  }
  if (horizontal && vertical) {
    const int thick = kScrollBarThickness;
    shape += QRect(inner.Right - thick, inner.Bottom - thick, thick, thick);
  }
  cover_->setGeometry(all);
  cover_->setMask(shape);
  cover_->raise();
  cover_->show();
  cover_->update();
}

// The cover lies over the frame, so it has to repaint along with the box.
void TQELCustomScrollBox::Refresh() {
  Invalidate();
  if (cover_ != nullptr) cover_->update();
}

// Only a value change that follows a user action counts. Values set in code leave bar_action_
// false and are ignored here.
void TQELCustomScrollBox::BarValueChanged() {
  if (!bar_action_) return;  // set in code
  bar_action_ = false;
  scrolled_by_bar_ = true;
  Scrolled(false);
}

// Releasing a bar ends the scroll. Scrolled(true) fires only if the value actually moved since the
// user's last action.
void TQELCustomScrollBox::BarReleased() {
  bar_action_ = false;
  if (!scrolled_by_bar_) return;
  scrolled_by_bar_ = false;
  Scrolled(true);
}

// Children are told because the background they copy from has changed.
void TQELCustomScrollBox::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  Refresh();
  NotifyChildren(QEL_BACKGROUNDCHANGED);
}

// In the Windows mode the client edge's width replaces the bevel's extents on every side.
int TQELCustomScrollBox::FrameExtent() const {
  // Qt draws no client edge: the Windows mode paints it here.
  if (bevel_->Mode() == bmWindows) return ClientEdgeWidth(Ctl3D());
  return bevel_->Extent();
}

int TQELCustomScrollBox::FrameRightBottomExtent() const {
  if (bevel_->Mode() == bmWindows) return ClientEdgeWidth(Ctl3D());
  return bevel_->RightBottomExtent();
}

// It shrinks the rectangle by the frame on each side. For example, {0, 0, 185, 41} with extents of
// 2 becomes {2, 2, 183, 39}.
void TQELCustomScrollBox::AdjustClientRect(TRect &rect) const {
  rect = TRect{rect.Left + FrameExtent(), rect.Top + FrameExtent(), rect.Right - FrameRightBottomExtent(),
               rect.Bottom - FrameRightBottomExtent()};
}

// The box shows a background only when it is transparent and its parent offers one.
bool TQELCustomScrollBox::ShowsBackground() const { return transparent_ && ParentOffersBackground(Parent()); }

vcl::TBitmap *TQELCustomScrollBox::BackgroundBitmap() const {
  return ShowsBackground() ? ParentBackBitmap(Parent()) : nullptr;
}

// It adds the parent's origin for the box's own top-left, so nested boxes chain their offsets
// upward. For example, a box at (10, 20) whose parent leaves positions unchanged maps (5, 5) to
// (15, 25).
vcl::TPoint TQELCustomScrollBox::BackOrigin(const vcl::TPoint &p) const {
  if (!ShowsBackground()) return p;
  const vcl::TPoint o = ParentBackOrigin(Parent(), vcl::TPoint{Left(), Top()});
  return vcl::TPoint{p.X + o.X, p.Y + o.Y};
}

// It answers false while the box is loading or being destroyed. PaintFrame then falls back to a
// solid fill.
bool TQELCustomScrollBox::DrawBackground(TCanvas *canvas, const TRect &rect, const vcl::TPoint &origin) {
  if (IsLoading() || IsDestroying()) return false;
  const vcl::TPoint o = BackOrigin(vcl::TPoint{0, 0});
  return CopyBackground(canvas, rect, BackgroundBitmap(), vcl::TPoint{o.X + origin.X, o.Y + origin.Y});
}

// The parent's background, or else a fill in Color(), comes first. The Windows client edge or the
// bevel is drawn over it.
void TQELCustomScrollBox::PaintFrame(TCanvas *canvas) {
  // On the cover only the frame and the corner show of this.
  const TRect all{0, 0, Width(), Height()};
  if (!DrawBackground(canvas, all, vcl::TPoint{0, 0})) {
    canvas->Brush()->SetStyle(vcl::bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(all);
  }
  if (bevel_->Mode() == bmWindows)
    PaintClientEdge(canvas, all, Ctl3D());
  else
    bevel_->Paint(canvas, all, transparent_);
}

// OnPaint runs while canvas_ is still active, so a handler draws on top of the frame.
void TQELCustomScrollBox::PaintWidget(QPainter *painter, const QRect &) {
  canvas_->BeginPaint(painter);
  PaintFrame(canvas_.get());
  if (OnPaint) OnPaint(this);
  canvas_->EndPaint();
}

// Each direct child control receives the message through Perform.
void TQELCustomScrollBox::NotifyChildren(unsigned message) {
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(message);
}

// A box showing no background does nothing. Otherwise it repaints at the end of a scroll and, when
// redraw_scrolling_ is set, on every scroll_step_-th step. With a step of 3, the box repaints on
// steps 3, 6 and 9.
void TQELCustomScrollBox::Scrolled(bool end_of_scroll) {
  if (!ShowsBackground()) return;
  ++scroll_counter_;
  if (end_of_scroll || (redraw_scrolling_ && scroll_counter_ % scroll_step_ == 0)) {
    Refresh();
    NotifyChildren(QEL_PARENTBACKGROUNDCHANGED);
  }
}

void TQELCustomScrollBox::WndProc(vcl::TMessage &message) {
  switch (message.Msg) {
    // Moving the box shifts its place in the parent's bitmap, so it repaints and tells its
    // children. A background change is passed down only when the box shows a background, and it
    // never reaches the base class.
    case vcl::WM_SIZE:  // the bars are placed again: the cover follows
      vcl::TScrollBox::WndProc(message);
      UpdateFrameCover();
      return;
    case vcl::WM_MOVE:
      vcl::TScrollBox::WndProc(message);
      if (ShowsBackground()) {
        Refresh();
        NotifyChildren(QEL_BACKGROUNDCHANGED);
      }
      return;
    case QEL_BACKGROUNDCHANGED:
      if (IsLoading() || IsDestroying()) return;
      if (ShowsBackground()) {
        Refresh();
        NotifyChildren(QEL_BACKGROUNDCHANGED);
      }
      return;
    // A change in the 3D look changes the client edge's width, so the alignment, the scroll range
    // and the cover's mask are all redone.
    case vcl::CM_CTL3DCHANGED:  // the client edge's width changes
      vcl::TScrollBox::WndProc(message);
      AlignControls();
      UpdateScrollRange();
      UpdateFrameCover();
      Refresh();
      return;
    // A transparent box skips the repaint on a colour change.
    case vcl::CM_COLORCHANGED:
    case vcl::CM_PARENTCOLORCHANGED:
      vcl::TScrollBox::WndProc(message);
      if (!transparent_ && !IsLoading()) Refresh();
      return;
    default:
      vcl::TScrollBox::WndProc(message);
  }
}

// The scroll box is a base: it publishes only its fixed border style and
// its 3D look.
ORBISCA_PUBLISHED(TQELCustomScrollBox, TWinControl) {
  using S = TQELCustomScrollBox;
  // About is not stored. The defaults match the constructor: Ctl3D is true and ParentCtl3D is
  // false. BorderStyle has no setter.
  p.Property("About", &S::About, &S::SetAbout).Stored(false);
  p.Property("BorderStyle", &S::BorderStyle);
  p.Property("Ctl3D", &S::Ctl3D, &S::SetCtl3D).Default(true);
  p.Property("ParentCtl3D", &S::ParentCtl3D, &S::SetParentCtl3D).Default(false);
}

}  // namespace qel
