// The windowless control line and the glyph label.
#include "controls/styled/qellabel.h"

#include <QPainter>
#include <utility>

#include "controls/styled/qelapp.h"
#include "controls/styled/qelscrollbox.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/typinfo.h"

namespace qel {

// ---------------------------------------------------------------------------
// TQELControl

TQELControl::TQELControl(vcl::TComponent *owner) : vcl::TGraphicControl(owner) {}

// The change bits are worked out before the base call, because afterwards Width(), Height(),
// Left() and Top() already hold the new values. A move alone gives bcPosition (2); a move with a
// resize gives 3. No event fires while loading or when nothing changed.
void TQELControl::SetBounds(int left, int top, int width, int height) {
  int changes = 0;
  if (width != Width() || height != Height()) changes |= bcSize;
  if (left != Left() || top != Top()) changes |= bcPosition;
  vcl::TGraphicControl::SetBounds(left, top, width, height);
  if (changes != 0 && !IsLoading() && OnBoundsChange) OnBoundsChange(this, changes);
}

// The base class handles the message first; the exit event then fires only while enabled, to match
// CMMouseEnter.
void TQELControl::WndProc(vcl::TMessage &message) {
  vcl::TGraphicControl::WndProc(message);
  if (message.Msg == vcl::CM_MOUSELEAVE && Enabled() && OnMouseExit) OnMouseExit(this);
}

void TQELControl::CMMouseEnter(vcl::TMessage &message) {
  if (Enabled()) {
    vcl::TGraphicControl::CMMouseEnter(message);
    return;
  }
  // The control library still notes that the pointer is inside; only the
  // event is held back, and given back whatever happens.
  struct HeldBack {
    TNotifyEvent &slot;
    TNotifyEvent kept;
    // The kept handler is written back over the slot, so a handler assigned during the base call
    // does not survive.
    ~HeldBack() { slot = std::move(kept); }
  } held{OnMouseEnter, std::exchange(OnMouseEnter, nullptr)};
  // The base call sees an empty OnMouseEnter. The destructor of `held` puts the handler back on
  // return.
  vcl::TGraphicControl::CMMouseEnter(message);
}

void TQELControl::PaintDesignFrame() {
  // Without a painter (outside painting) nothing is drawn.
  QPainter *p = Canvas()->Painter();
  if (p == nullptr) return;
  p->save();
  p->setBrush(Qt::NoBrush);
  p->setPen(QPen(Qt::black, 1, Qt::DashLine));
  // The outline of a QRect with a 1-pixel pen spans one pixel past its width, so a 30×30 control
  // gets its frame on pixels 0..29.
  p->drawRect(QRect(0, 0, Width() - 1, Height() - 1));
  p->restore();
}

void TQELControl::FillClient() {
  Canvas()->Brush()->SetStyle(vcl::bsSolid);
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

// ---------------------------------------------------------------------------
// TQELBaseControl

TQELBaseControl::TQELBaseControl(vcl::TComponent *owner)
    : TQELControl(owner),
      image_(this, [this] { ImageChanged(); }),
      effect_(std::make_unique<TQELBitmapEffectObject>()) {
  // Any change to the background effect repaints the control.
  effect_->OnChange = [this](rtl::TObject *) { Invalidate(); };
}

// Members are destroyed after this body, so the handler is cleared first; the effect object then
// cannot call Invalidate on a half-destroyed control.
TQELBaseControl::~TQELBaseControl() { effect_->OnChange = nullptr; }

void TQELBaseControl::WndProc(vcl::TMessage &message) {
  // The message is consumed here and never reaches the base class. The base ShowsBackground
  // returns false, so only overriding controls repaint.
  if (message.Msg == QEL_BACKGROUNDCHANGED) {
    if (ShowsBackground()) Invalidate();
    return;
  }
  TQELControl::WndProc(message);
}

void TQELBaseControl::Notification(vcl::TComponent *component, vcl::TOperation operation) {
  TQELControl::Notification(component, operation);
  if (operation == vcl::opRemove) image_.ComponentRemoved(component);
}

void TQELBaseControl::Loaded() {
  TQELControl::Loaded();
  // While loading, ImageChanged work such as auto sizing is blocked by IsLoading, so it runs once
  // here with all properties in place.
  if (ImageList() != nullptr) ImageChanged();
}

// ---------------------------------------------------------------------------
// TQELBaseGraphicControl

TQELBaseGraphicControl::TQELBaseGraphicControl(vcl::TComponent *owner) : TQELBaseControl(owner) {
  SetControlStyle(ControlStyle() + vcl::TControlStyle{vcl::csReplicatable});
  // Not opaque, matching transparent_ starting true.
  SetOpaqueStyle(this, false);
  SetBounds(Left(), Top(), 30, 30);
}

void TQELBaseGraphicControl::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  // Opaque exactly when not transparent. The message sent here is handled below by Repaint.
  SetOpaqueStyle(this, !v);
  Perform(QEL_TRANSPARENTCHANGED);
}

bool TQELBaseGraphicControl::ShowsBackground() const { return transparent_ && ParentOffersBackground(Parent()); }

void TQELBaseGraphicControl::Repaint() {
  if (transparent_ || IsDesigning())
    Invalidate();
  else
    TQELBaseControl::Repaint();
}

void TQELBaseGraphicControl::WndProc(vcl::TMessage &message) {
  if (message.Msg == QEL_TRANSPARENTCHANGED) {
    Repaint();
    return;
  }
  TQELBaseControl::WndProc(message);
}

void TQELBaseGraphicControl::Paint() {
  // At run time the base paints nothing.
  if (IsDesigning()) PaintDesignFrame();
}

// ---------------------------------------------------------------------------
// TQELBaseLabel

TQELBaseLabel::TQELBaseLabel(vcl::TComponent *owner) : TQELBaseGraphicControl(owner) {}

// Switching blinking off unregisters the timer before the label goes.
TQELBaseLabel::~TQELBaseLabel() { SetBlinking(false); }

void TQELBaseLabel::SetBlinking(bool v) {
  if (v == Blinking()) return;
  if (v) {
    // Blinking() is read from this nonzero timer id. Each 700 ms tick flips visibility and
    // invalidates.
    blink_timer_ = QELApplication()->RegisterTimer(700, [this](rtl::TObject *) {
      blink_visible_ = !blink_visible_;
      Invalidate();
    });
  } else {
    QELApplication()->UnregisterTimer(blink_timer_);
    blink_timer_ = 0;
    // Switched off in the hidden half, the label is made visible again; otherwise it would stay
    // hidden, since Paint stops before the text.
    if (!blink_visible_) {
      blink_visible_ = true;
      Invalidate();
    }
  }
}

void TQELBaseLabel::SetAutoSize(bool v) {
  if (auto_size_ == v) return;
  auto_size_ = v;
  RunAutoSize();
}

void TQELBaseLabel::SetShowAccelChar(bool v) {
  if (show_accel_ == v) return;
  show_accel_ = v;
  RunAutoSize();
  Invalidate();
}

void TQELBaseLabel::SetMultiLine(bool v) {
  if (multi_line_ == v) return;
  multi_line_ = v;
  RunAutoSize();
  Invalidate();
}

void TQELBaseLabel::SetFocusControl(vcl::TWinControl *control) {
  focus_control_ = control;
  // The free notification lets Notification clear focus_control_ when that control is destroyed.
  if (control != nullptr) control->FreeNotification(this);
}

void TQELBaseLabel::WndProc(vcl::TMessage &message) {
  switch (message.Msg) {
    case vcl::CM_TEXTCHANGED:
    case vcl::CM_FONTCHANGED:
      TQELBaseGraphicControl::WndProc(message);
      // The base class handles the text or font change first; the label then resizes and repaints.
      RunAutoSize();
      Invalidate();
      return;
    case vcl::CM_DIALOGCHAR:
      if (show_accel_ && focus_control_ != nullptr && Enabled() && vcl::IsAccel(QChar(message.CharCode()), Caption())) {
        if (focus_control_->CanFocus()) focus_control_->SetFocus();
        // The accelerator counts as handled even when the focus control cannot take focus.
        message.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TQELBaseGraphicControl::WndProc(message);
}

void TQELBaseLabel::Notification(vcl::TComponent *component, vcl::TOperation operation) {
  TQELBaseGraphicControl::Notification(component, operation);
  // Drops the pointer to a focus control that is being destroyed.
  if (operation == vcl::opRemove && component == focus_control_) focus_control_ = nullptr;
}

void TQELBaseLabel::Loaded() {
  TQELBaseGraphicControl::Loaded();
  // RunAutoSize does nothing while loading, so the size is fixed here once.
  RunAutoSize();
}

// ---------------------------------------------------------------------------
// Glyph label

TQELCustomGlyphLabel::TQELCustomGlyphLabel(vcl::TComponent *owner)
    : TQELBaseLabel(owner),
      font3d_(std::make_unique<TQEL3DCaption>()),
      bevel_(std::make_unique<TQELBevel>()),
      layout_(std::make_unique<TQELGlyphTextLayout>()) {
  layout_->SetAlignText2Glyph(taRight);
  // One handler serves the 3D caption, the bevel and the layout: any change resizes and repaints.
  auto changed = [this](rtl::TObject *) {
    RunAutoSize();
    Invalidate();
  };
  font3d_->OnChange = changed;
  bevel_->OnChange = changed;
  layout_->OnChange = changed;
}

// The three objects outlive this body, so their handlers are cleared first to keep them from
// calling back into a dying label.
TQELCustomGlyphLabel::~TQELCustomGlyphLabel() {
  font3d_->OnChange = nullptr;
  bevel_->OnChange = nullptr;
  layout_->OnChange = nullptr;
}

unsigned TQELCustomGlyphLabel::TextFormat() const {
  unsigned format = MultiLine() ? vcl::DT_WORDBREAK : vcl::DT_SINGLELINE;
  // With the accelerator off, '&' is drawn as it stands.
  if (!ShowAccelChar()) format |= vcl::DT_NOPREFIX;
  return format;
}

unsigned TQELCustomGlyphLabel::DrawFlags() const { return DrawsEnabled() ? dfEnabled : dfAutoDisabled; }

bool TQELCustomGlyphLabel::FetchImage(vcl::TBitmap *image) const {
  // False when there is no image or the copy fails; Paint then passes no glyph.
  return ImageExists() && ImageList()->CopyImage(ListIndex(), ImageIndex(), image);
}

void TQELCustomGlyphLabel::ImageChanged() {
  RunAutoSize();
  Invalidate();
}

void TQELCustomGlyphLabel::AdjustBounds() {
  // Measured on a bitmap canvas: the control's own canvas has no surface
  // outside painting.
  vcl::TBitmap surface;
  surface.SetSize(1, 1);
  TCanvas *canvas = surface.Canvas();
  canvas->Font()->Assign(Font());
  // Measured as it is drawn: the copies of the 3D style, the tracing and
  // the turning. There is room for the enabled and the disabled look (which
  // may be drawn sunken), so the label keeps its size when it, or a control
  // it stands on, is disabled.
  const int width = qMax(1, ClientWidth());
  const vcl::TSize enabled = MeasureText3D(canvas, Caption(), font3d_.get(), dfEnabled, TextFormat(), width);
  const vcl::TSize disabled = MeasureText3D(canvas, Caption(), font3d_.get(), dfAutoDisabled, TextFormat(), width);
  const vcl::TSize text{qMax(enabled.cx, disabled.cx), qMax(enabled.cy, disabled.cy)};
  // The bevel's extents are added on both axes. Text 50×13 with Extent 2 and RightBottomExtent 1
  // gives 53×16.
  int w = text.cx + bevel_->Extent() + bevel_->RightBottomExtent();
  int h = text.cy + bevel_->Extent() + bevel_->RightBottomExtent();
  TRect image{0, 0, 0, 0};
  if (ImageExists()) image = ImageList()->GetBounds(ListIndex(), ImageIndex());
  if (!image.IsEmpty()) {
    // Text left or right of the glyph sits side by side; every other alignment stacks them. Text
    // 53×16 beside a 16×16 glyph with spacing 4 gives 73×16; stacked, it gives 53×36.
    switch (layout_->AlignText2Glyph()) {
      case taLeft:
      case taLeftTop:
      case taRight:
      case taRightTop:
        w += image.Width() + layout_->Spacing();
        h = qMax(h, image.Height());
        break;
      default:
        h += layout_->Spacing() + image.Height();
        w = qMax(w, image.Width());
        break;
    }
  }
  w += layout_->OffsetX();
  h += layout_->OffsetY();
  // The position is kept; only the size follows the content.
  SetBounds(Left(), Top(), w, h);
}

void TQELCustomGlyphLabel::Paint() {
  TCanvas *canvas = Canvas();
  if (!Transparent()) FillClient();
  TRect r = ClientRect();
  // The glyph and text are laid out inside the rectangle the bevel returns.
  if (bevel_->Extent() > 0) r = bevel_->Paint(canvas, r, Transparent() || bevel_->BorderColor() == Color());
  // In the hidden half of a blink, only the background and bevel are drawn.
  if (!BlinkVisible()) return;
  vcl::TBitmap image;
  const bool has_image = FetchImage(&image);
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetColor(Color());
  // No mask is passed, so the glyph's transparent colour decides which pixels show.
  DrawGlyphText(canvas, Caption(), font3d_.get(), DrawFlags(), TextFormat(), layout_.get(),
                has_image ? &image : nullptr, nullptr, r);
  // A transparent label with no caption would be invisible in the designer, so it gets the dashed
  // frame.
  if (IsDesigning() && Transparent() && Caption().isEmpty()) PaintDesignFrame();
}

TQELGlyphLabel::TQELGlyphLabel(vcl::TComponent *owner) : TQELCustomGlyphLabel(owner) {
  SetColor(vcl::clWindow);
  SetParentColor(true);
}

// --- published properties ----------------------------------------------------------

ORBISCA_PUBLISHED(TQELGlyphLabel, TGraphicControl) {
  using L = TQELGlyphLabel;
  // About is not stored: its getter returns a fixed string and its setter ignores the value.
  p.Property("About", &L::About, &L::SetAbout).Stored(false);
  p.Property("Alignment", &L::Alignment, &L::SetAlignment);
  // The defaults here match the field initialisers in qellabel.h (auto size, accelerator and
  // transparency on, multi-line off).
  p.Property("AutoSize", &L::AutoSize, &L::SetAutoSize).Default(true);
  p.Property("Bevel", &L::Bevel, &L::SetBevel);
  p.Property("FocusControl", &L::FocusControl, &L::SetFocusControl);
  p.Property("Font3D", &L::Font3D, &L::SetFont3D);
  p.Property("ImageList", &L::ImageList, &L::SetImageList);
  p.Property("ImageIndex", &L::ImageIndex, &L::SetImageIndex).Default(0);
  p.Property("ListIndex", &L::ListIndex, &L::SetListIndex).Default(0);
  p.Property("MultiLine", &L::MultiLine, &L::SetMultiLine).Default(false);
  p.Property("ShowAccelChar", &L::ShowAccelChar, &L::SetShowAccelChar).Default(true);
  p.Property("Transparent", &L::Transparent, &L::SetTransparent).Default(true);
  // OnMouseEnter and OnMouseExit fire only while the label is enabled.
  p.Event("OnMouseEnter", &L::OnMouseEnter);
  p.Event("OnMouseExit", &L::OnMouseExit);
}

}  // namespace qel
