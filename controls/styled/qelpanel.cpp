// The bevel setting and the panels: extents, bevel painting, and the
// background the back panel renders and its transparent children copy.
#include "controls/styled/qelpanel.h"

#include "controls/styled/qelscrollbox.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/typinfo.h"

namespace qel {

// ---------------------------------------------------------------------------
// Bevel

void TQELBevel::SetStyles(TQELBevelStyle v, bool inner) {
  // mine and other are references into the two style fields, so writing through them changes the
  // bevel itself; `inner` only picks which of the pair the caller is setting.
  TQELBevelStyle &mine = inner ? style_inner_ : style_outer_;
  TQELBevelStyle &other = inner ? style_outer_ : style_inner_;
  if (mine == v) return;
  // Read before mine is overwritten, because the pairing rule below depends on whether the old
  // value was the shadow look.
  const bool was_shadow = mine == bvShadow;
  mine = v;
  // The shadow look takes both styles: setting it on one sets the other,
  // leaving it on one clears the other.
  if (v == bvShadow)
    other = bvShadow;
  else if (was_shadow && other == bvShadow)
    other = bvNone;
  // Recalculate runs before Change, so whatever Change notifies reads extents that already match
  // the new styles.
  Recalculate();
  Change();
}

void TQELBevel::SetMode(TQELBevelMode v) {
  if (mode_ == v) return;
  // Entering or leaving the Windows mode is flagged only on a supported bevel; the bevel panel's
  // SubObjectChanged takes the flag back with TakeWindowBorderChanged.
  if (supported_ && (v == bmWindows || mode_ == bmWindows)) window_border_changed_ = true;
  mode_ = v;
  Recalculate();
  Change();
}

// The standard style only shapes what bmStandard paints, so listeners hear of it only in that
// mode; Recalculate still runs so the extents stay consistent.
void TQELBevel::SetStandardStyle(TQELBorderStyle v) {
  if (standard_ == v) return;
  standard_ = v;
  Recalculate();
  if (mode_ == bmStandard) Change();
}

// extent_ is the inset on the left and top, extent_rb_ the inset on the right and bottom. Example
// in bmCustom: outer bvRaised with width_outer_ 2, inner bvFrameLowered with width_inner_ 1,
// border_width_ 3 and border_inner_width_ 1 give 3 + 1 + 2 + (1 + 1) = 8 on every side.
void TQELBevel::Recalculate() {
  // A frame style takes one pixel more than its width.
  auto frame = [](TQELBevelStyle s) { return s == bvFrameLowered || s == bvFrameRaised ? 1 : 0; };
  // Only the outer style is tested, since SetStyles keeps both styles shadow together.
  const bool shadow = mode_ == bmCustom && style_outer_ == bvShadow;
  switch (mode_) {
    case bmCustom:
      if (shadow) {
        extent_ = width_inner_ + border_inner_width_;
      } else {
        extent_ = border_width_ + border_inner_width_;
        if (style_outer_ != bvNone) extent_ += width_outer_ + frame(style_outer_);
        if (style_inner_ != bvNone) extent_ += width_inner_ + frame(style_inner_);
      }
      break;
    case bmStandard:
      extent_ = qel::BorderWidth(standard_) + border_inner_width_;
      break;
    case bmEdge:
      // Any chosen side reserves 2 pixels on all four sides, matching the InflateRect(-2, -2) in
      // Paint.
      extent_ = (sides_.Empty() ? 0 : 2) + border_inner_width_;
      break;
    case bmWindows:
      // A supported bevel reserves nothing here; the bevel panel's WindowEdge then supplies the
      // edge instead.
      extent_ = supported_ ? 0 : border_inner_width_ + 2;
      break;
  }
  // Example of the shadow look: width_inner_ 2, width_outer_ 4 and border_inner_width_ 1 give
  // extent_ 3 but extent_rb_ 7, because the shadow falls right and below.
  extent_rb_ = shadow ? width_inner_ + width_outer_ + border_inner_width_ : extent_;
}

// Example: rect (0, 0, 100, 50) with extents 3 and 7 gives (3, 3, 93, 43).
TRect TQELBevel::InnerRect(const TRect &rect) const {
  return TRect{rect.Left + extent_, rect.Top + extent_, rect.Right - extent_rb_, rect.Bottom - extent_rb_};
}

// Draws the bevel and returns the rectangle left inside it; with extent_ 0 nothing is drawn and
// rect comes back unchanged.
TRect TQELBevel::Paint(TCanvas *canvas, const TRect &rect, bool transparent) const {
  TRect r = rect;
  if (extent_ == 0) return r;
  // The canvas's brush comes back as it was, as with every drawing routine.
  struct BrushBack {
    vcl::TBrush *brush;
    TColor color;
    vcl::TBrushStyle style;
    ~BrushBack() {
      brush->SetColor(color);
      brush->SetStyle(style);
    }
  } brush_back{canvas->Brush(), canvas->Brush()->Color(), canvas->Brush()->Style()};
  // Each ring is a one-pixel frame in border_color_. A transparent paint skips the frame but still
  // shrinks r, so the returned rectangle is the same either way.
  auto rings = [&](int count) {
    for (int i = 0; i < count; ++i) {
      if (!transparent) {
        canvas->Brush()->SetStyle(vcl::bsSolid);
        canvas->Brush()->SetColor(border_color_);
        canvas->FrameRect(r);
      }
      vcl::InflateRect(r, -1, -1);
    }
  };
  switch (mode_) {
    case bmCustom:
      if (style_outer_ == bvShadow) {
        DrawShadowFrame(canvas, r, light_, false, width_inner_, width_outer_, border_color_, shadow_);
        // r is rebuilt from rect rather than shrunk step by step: width_inner_ off the left and
        // top, width_inner_ + width_outer_ off the right and bottom, which with the inner rings
        // below equals extent_ and extent_rb_.
        r = TRect{rect.Left + width_inner_, rect.Top + width_inner_, rect.Right - width_inner_ - width_outer_,
                  rect.Bottom - width_inner_ - width_outer_};
      } else {
        // Outer bevel, border rings, then inner bevel: outermost first, in the same order
        // Recalculate adds their widths.
        DrawBevel(canvas, r, style_outer_, width_outer_, shadow_, light_);
        rings(border_width_);
        DrawBevel(canvas, r, style_inner_, width_inner_, shadow_, light_);
      }
      break;
    case bmStandard:
      DrawBorder(canvas, r, standard_);
      break;
    case bmEdge:
      if (!sides_.Empty()) {
        // edge_style_ indexes this table directly, so its entries follow the order of the edge
        // style's values.
        static const unsigned edges[] = {vcl::BDR_RAISEDINNER, vcl::BDR_RAISEDOUTER, vcl::BDR_SUNKENINNER,
                                         vcl::BDR_SUNKENOUTER, vcl::EDGE_BUMP,       vcl::EDGE_ETCHED,
                                         vcl::EDGE_RAISED,     vcl::EDGE_SUNKEN};
        unsigned flags = 0;
        if (sides_.Contains(fsBottom)) flags |= vcl::BF_BOTTOM;
        if (sides_.Contains(fsLeft)) flags |= vcl::BF_LEFT;
        if (sides_.Contains(fsRight)) flags |= vcl::BF_RIGHT;
        if (sides_.Contains(fsTop)) flags |= vcl::BF_TOP;
        // DrawEdge gets a copy so r is shrunk by exactly the 2 pixels Recalculate reserved.
        TRect e = r;
        vcl::DrawEdge(canvas, e, edges[edge_style_], flags);
        vcl::InflateRect(r, -2, -2);
      }
      break;
    case bmWindows:
      // Reached only for an unsupported bevel; a supported one has extent 0 in this mode and
      // returns at the top.
      DrawBorder(canvas, r, lsLoweredExt);
      break;
  }
  // The inner rings come last in every mode, matching border_inner_width_ in each branch of
  // Recalculate.
  rings(border_inner_width_);
  return r;
}

QString TQELBevel::GetDisplayText() const {
  // Indexed by mode_, one name for each of the four modes.
  static const char *names[] = {"Custom style", "Standard style", "Etged style", "Windows style"};
  return QStringLiteral("{%1}").arg(QLatin1String(names[mode_]));
}

// A bevel source is copied field by field; any other source goes to the base class.
void TQELBevel::Assign(const rtl::TPersistent *source) {
  const auto *s = dynamic_cast<const TQELBevel *>(source);
  if (s == nullptr) {
    TQELObject::Assign(source);
    return;
  }
  // Compared before mode_ is overwritten, with the same rule as SetMode.
  if (supported_ && (s->mode_ == bmWindows) != (mode_ == bmWindows)) window_border_changed_ = true;
  style_inner_ = s->style_inner_;
  style_outer_ = s->style_outer_;
  width_inner_ = s->width_inner_;
  width_outer_ = s->width_outer_;
  border_color_ = s->border_color_;
  sides_ = s->sides_;
  border_width_ = s->border_width_;
  border_inner_width_ = s->border_inner_width_;
  edge_style_ = s->edge_style_;
  light_ = s->light_;
  shadow_ = s->shadow_;
  mode_ = s->mode_;
  standard_ = s->standard_;
  // The fields are written directly, so the setters' shadow pairing and per-setter notices are
  // skipped; one Recalculate and one Change cover the whole copy.
  Recalculate();
  Change();
}

// ---------------------------------------------------------------------------
// Client edge

int ClientEdgeWidth(bool ctl3d) { return ctl3d ? 2 : 1; }

// Draws a 2-pixel sunken edge for the 3D look, else a 1-pixel clWindowFrame frame with the brush
// put back by hand, and returns rect shrunk by ClientEdgeWidth.
TRect PaintClientEdge(TCanvas *canvas, const TRect &rect, bool ctl3d) {
  TRect r = rect;
  if (ctl3d) {
    vcl::DrawEdge(canvas, r, vcl::EDGE_SUNKEN, vcl::BF_RECT);
  } else {
    const TColor brush = canvas->Brush()->Color();
    const vcl::TBrushStyle style = canvas->Brush()->Style();
    canvas->Brush()->SetStyle(vcl::bsSolid);
    canvas->Brush()->SetColor(vcl::clWindowFrame);
    canvas->FrameRect(r);
    canvas->Brush()->SetColor(brush);
    canvas->Brush()->SetStyle(style);
  }
  // Computed from rect, not r, so the result does not depend on what DrawEdge does to r.
  const int e = ClientEdgeWidth(ctl3d);
  return TRect{rect.Left + e, rect.Top + e, rect.Right - e, rect.Bottom - e};
}

// ---------------------------------------------------------------------------
// Panel

TQELCustomPanel::TQELCustomPanel(vcl::TComponent *owner) : TQELCustomControl(owner) {
  SetControlStyle({vcl::csAcceptsControls, vcl::csCaptureMouse, vcl::csClickEvents, vcl::csOpaque, vcl::csDoubleClicks,
                   vcl::csReplicatable});
  SetColor(vcl::clBtnFace);
}

void TQELCustomPanel::SetTransparent(bool v) {
  if (v == Transparent()) return;
  // csOpaque from the constructor is dropped for a transparent panel and set again for an opaque
  // one.
  SetOpaqueStyle(this, !v);
  TQELCustomControl::SetTransparent(v);
}

// A back bitmap exists only for a transparent panel whose parent offers one.
bool TQELCustomPanel::HasBackBitmap() const { return Transparent() && ParentOffersBackground(Parent()); }

vcl::TBitmap *TQELCustomPanel::GetBackBitmap() const { return HasBackBitmap() ? ParentBackBitmap(Parent()) : nullptr; }

// Maps a point in this panel's client area into the parent's bitmap: the parent's mapping of the
// panel's position plus half the frame. Example: Width 104 and ClientWidth 100 add 2 to X.
vcl::TPoint TQELCustomPanel::BackOrigin(const vcl::TPoint &p) const {
  if (!HasBackBitmap()) return p;
  vcl::TPoint origin = ParentBackOrigin(Parent(), vcl::TPoint{Left(), Top()});
  origin.X += (Width() - ClientWidth()) / 2;
  origin.Y += (Height() - ClientHeight()) / 2;
  return vcl::TPoint{p.X + origin.X, p.Y + origin.Y};
}

// Returns false while loading or destroying, so callers fall back to a solid fill.
bool TQELCustomPanel::DrawBackground(TCanvas *canvas, const TRect &rect, const vcl::TPoint &origin) {
  if (IsLoading() || IsDestroying()) return false;
  const vcl::TPoint o = BackOrigin(vcl::TPoint{0, 0});
  return CopyBackground(canvas, rect, GetBackBitmap(), vcl::TPoint{o.X + origin.X, o.Y + origin.Y});
}

// ---------------------------------------------------------------------------
// Bevel panel

TQELCustomBevelPanel::TQELCustomBevelPanel(vcl::TComponent *owner)
    : TQELCustomPanel(owner), bevel_(std::make_unique<TQELBevel>()) {
  // A supported bevel leaves the Windows mode's edge to this panel, giving the bevel extent 0 in
  // that mode.
  bevel_->SetSupported(true);
  // The lambda holds this; bevel_ is owned by the panel and goes with it.
  bevel_->OnChange = [this](rtl::TObject *sender) { SubObjectChanged(sender); };
}

void TQELCustomBevelPanel::SetBevel(const TQELBevel *bevel) {
  // Assign fires OnChange, which realigns the children through SubObjectChanged; QEL_BEVELCHANGED
  // follows.
  bevel_->Assign(bevel);
  Perform(QEL_BEVELCHANGED);
}

// The dotted frame marks a panel whose bevel draws nothing; the Windows mode is left out because
// it has the window edge.
bool TQELCustomBevelPanel::ShowsDesignFrame() const { return bevel_->Extent() == 0 && bevel_->Mode() != bmWindows; }

int TQELCustomBevelPanel::WindowEdge() const {
  // A supported bevel leaves the Windows mode's edge to the window.
  return bevel_->Mode() == bmWindows && bevel_->Extent() == 0 ? ClientEdgeWidth(Ctl3D()) : 0;
}

// Bevel insets first, then the window edge. Example: extents 3 and 7 with an edge of 2 turn (0, 0,
// 100, 50) into (5, 5, 91, 41).
void TQELCustomBevelPanel::AdjustClientRect(TRect &rect) const {
  rect = bevel_->InnerRect(rect);
  const int e = WindowEdge();
  rect = TRect{rect.Left + e, rect.Top + e, rect.Right - e, rect.Bottom - e};
}

// The bevel is painted over the whole client rect and the client edge inside it; the result is the
// area left for content.
TRect TQELCustomBevelPanel::PaintBevel(TCanvas *canvas, bool transparent) const {
  const TRect inner = bevel_->Paint(canvas, ClientRect(), transparent);
  return WindowEdge() > 0 ? PaintClientEdge(canvas, inner, Ctl3D()) : inner;
}

// The base handler runs first; a Ctl3D change moves the edge between 2 and 1 pixels, so the
// children are realigned.
void TQELCustomBevelPanel::WndProc(vcl::TMessage &message) {
  TQELCustomPanel::WndProc(message);
  // The Windows mode's edge is as wide as the 3D look makes it.
  if (message.Msg == vcl::CM_CTL3DCHANGED && WindowEdge() > 0) AlignControls();
}

void TQELCustomBevelPanel::SubObjectChanged(rtl::TObject *sender) {
  if (sender == bevel_.get()) {
    bevel_->SetSupported(true);
    // Qt draws no window border of its own here: a change of the Windows
    // mode only changes what the bevel paints.
    bevel_->TakeWindowBorderChanged();
    // Realigns the children to the client rect that AdjustClientRect now derives from the changed
    // bevel.
    AlignControls();
  }
  TQELCustomPanel::SubObjectChanged(sender);
}

// Covers the bevel's area with the background, or with the panel colour, in four strips (top,
// left, bottom, right) whose widths come from the two extents; the Windows mode uses the base
// class.
void TQELCustomBevelPanel::PaintFlatBorder(TCanvas *canvas) {
  if (bevel_->Mode() == bmWindows) {
    TQELCustomPanel::PaintFlatBorder(canvas);
    return;
  }
  const TRect c = ClientRect();
  const int e = bevel_->Extent(), rb = bevel_->RightBottomExtent();
  const TRect strips[] = {{c.Left, c.Top, c.Right, c.Top + e},
                          {c.Left, c.Top, c.Left + e, c.Bottom},
                          {c.Left, c.Bottom - rb - 1, c.Right, c.Bottom},
                          {c.Right - rb, c.Top, c.Right, c.Bottom}};
  for (const TRect &s : strips) {
    // A copied background wins; the solid fill is used when the panel has no background or copying
    // fails.
    if (UsesBackground() && DrawBackground(canvas, s, vcl::TPoint{0, 0})) continue;
    canvas->Brush()->SetStyle(vcl::bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(s);
  }
}

void TQELCustomBevelPanel::PaintHotBorder(TCanvas *canvas) {
  if (bevel_->Mode() == bmWindows)
    TQELCustomPanel::PaintHotBorder(canvas);
  else
    bevel_->Paint(canvas, ClientRect(), Transparent());
}

// The full bevel shows when focused, not flat, designing or under the mouse; otherwise the flat
// border. OnPaint runs last, over everything.
void TQELCustomBevelPanel::Paint() {
  TCanvas *canvas = Canvas();
  EraseBackground(canvas);
  if (IsDesigning() && ShowsDesignFrame()) {
    canvas->Brush()->SetStyle(vcl::bsSolid);
    canvas->Brush()->SetColor(vcl::clBlack);
    canvas->DrawFocusRect(ClientRect());
  } else if (Focused() || !Flat() || IsDesigning() || MouseAbove()) {
    PaintBevel(canvas, Transparent());
  } else {
    PaintFlatBorder(canvas);
  }
  if (OnPaint) OnPaint(this);
}

// ---------------------------------------------------------------------------
// Parent panel

TQELCustomParentPanel::TQELCustomParentPanel(vcl::TComponent *owner) : TQELCustomBevelPanel(owner) {}

TQELCustomParentPanel::~TQELCustomParentPanel() = default;

bool TQELCustomParentPanel::HasImage() const { return ImageExists(); }

void TQELCustomParentPanel::UpdateBack(bool force) {
  // With no image, or when transparent, the cached bitmap is dropped and need_invalidate_ is set.
  if (!HasImage() || Transparent()) {
    back_.reset();
    need_invalidate_ = true;
    return;
  }
  // A new bitmap is always rendered.
  if (back_ == nullptr) {
    back_ = std::make_unique<vcl::TBitmap>();
    force = true;
  }
  // Unless forced, the cache is kept while the client area still fits in it; only growing renders
  // it again.
  if (!force && ClientWidth() <= back_->Width() && ClientHeight() <= back_->Height()) return;
  back_->SetPixelFormat(vcl::pf24bit);
  // Sized to the whole control, with the image stretched to fill it.
  back_->SetSize(Width(), Height());
  ImageList()->DrawFx(back_->Canvas(), TRect{0, 0, Width(), Height()}, ListIndex(), ImageIndex(),
                      imStretch | imPalette);
}

// The panel's own bitmap takes precedence over the parent's.
bool TQELCustomParentPanel::HasBackBitmap() const { return back_ != nullptr || TQELCustomBevelPanel::HasBackBitmap(); }

vcl::TBitmap *TQELCustomParentPanel::GetBackBitmap() const {
  return back_ != nullptr ? back_.get() : TQELCustomBevelPanel::GetBackBitmap();
}

vcl::TPoint TQELCustomParentPanel::BackOrigin(const vcl::TPoint &p) const {
  // The own bitmap is in the panel's coordinates, so points pass through unchanged.
  return back_ != nullptr ? p : TQELCustomBevelPanel::BackOrigin(p);
}

bool TQELCustomParentPanel::DrawBackground(TCanvas *canvas, const TRect &rect, const vcl::TPoint &origin) {
  if (back_ == nullptr) return TQELCustomBevelPanel::DrawBackground(canvas, rect, origin);
  if (IsLoading() || IsDestroying()) return false;
  return CopyBackground(canvas, rect, back_.get(), origin);
}

// Falls back to the control's own erase when no background was copied.
void TQELCustomParentPanel::EraseBackground(TCanvas *canvas) {
  if (UsesBackground() && DrawBackground(canvas, ClientRect(), vcl::TPoint{0, 0})) return;
  TQELCustomControl::EraseBackground(canvas);
}

// An image counts as visible content, so no design frame is shown over it.
bool TQELCustomParentPanel::ShowsDesignFrame() const { return TQELCustomBevelPanel::ShowsDesignFrame() && !HasImage(); }

void TQELCustomParentPanel::WndProc(vcl::TMessage &message) {
  // The cache is brought to the new size before the message goes on to the base handler.
  if (message.Msg == vcl::WM_SIZE) UpdateBack(false);
  TQELCustomBevelPanel::WndProc(message);
}

void TQELCustomParentPanel::Loaded() {
  TQELCustomBevelPanel::Loaded();
  // Only in design mode is the image rendered as soon as loading ends.
  if (IsDesigning()) UpdateBack(true);
}

void TQELCustomParentPanel::ImageListChanged(rtl::TObject *sender) {
  // Renders again, then tells the children that copy this background.
  UpdateBack(true);
  SubObjectChanged(sender);
  NotifyChildrenBackground();
}

void TQELCustomParentPanel::Paint() {
  TCanvas *canvas = Canvas();
  EraseBackground(canvas);
  if (IsDesigning() && ShowsDesignFrame()) {
    canvas->Brush()->SetColor(vcl::clBlack);
    canvas->DrawFocusRect(ClientRect());
  } else {
    // Always painted as transparent, so the border rings leave the image showing through.
    PaintBevel(canvas, true);
  }
  if (OnPaint) OnPaint(this);
}

// --- published properties ----------------------------------------------------------

ORBISCA_PUBLISHED(TQELBevel, TPersistent) {
  using B = TQELBevel;
  p.Property("BorderColor", &B::BorderColor, &B::SetBorderColor).Default(vcl::clBtnFace);
  p.Property("BorderSides", &B::BorderSides, &B::SetBorderSides);
  p.Property("BorderWidth", &B::BorderWidth, &B::SetBorderWidth).Default(0);
  p.Property("BorderInnerWidth", &B::BorderInnerWidth, &B::SetBorderInnerWidth).Default(0);
  p.Property("EdgeStyle", &B::EdgeStyle, &B::SetEdgeStyle).Default(etEtched);
  p.Property("LightColor", &B::LightColor, &B::SetLightColor).Default(vcl::clBtnHighlight);
  p.Property("Mode", &B::Mode, &B::SetMode).Default(bmCustom);
  p.Property("ShadowColor", &B::ShadowColor, &B::SetShadowColor).Default(vcl::clBtnShadow);
  p.Property("StandardStyle", &B::StandardStyle, &B::SetStandardStyle).Default(lsSingleLowered);
  p.Property("StyleInner", &B::StyleInner, &B::SetStyleInner).Default(bvNone);
  p.Property("StyleOuter", &B::StyleOuter, &B::SetStyleOuter).Default(bvNone);
  p.Property("WidthInner", &B::WidthInner, &B::SetWidthInner).Default(1);
  p.Property("WidthOuter", &B::WidthOuter, &B::SetWidthOuter).Default(1);
}

// What the simple and back panels show of the bevel panel; the panel bases
// below it publish nothing.
ORBISCA_PUBLISHED(TQELCustomBevelPanel, TCustomControl) {
  using P = TQELCustomBevelPanel;
  // About is shown but never stored.
  p.Property("About", &P::About, &P::SetAbout).Stored(false);
  p.Property("Bevel", &P::Bevel, &P::SetBevel);
  // Ctl3D is stored only when it is not taken from the parent.
  p.Property("Ctl3D", &P::Ctl3D, &P::SetCtl3D).StoredIf([](const rtl::TObject *o) {
    return !static_cast<const P *>(o)->ParentCtl3D();
  });
  p.Property("Locked", &P::Locked, &P::SetLocked).Default(false);
  p.Property("ParentCtl3D", &P::ParentCtl3D, &P::SetParentCtl3D).Default(true);
  p.Property("Transparent", &P::Transparent, &P::SetTransparent).Default(false);
  p.Event("OnMouseEnter", &P::OnMouseEnter);
  p.Event("OnMouseExit", &P::OnMouseExit);
}

// The simple panel shows the bevel panel's properties and adds none.
ORBISCA_PUBLISHED(TQELSimplePanel, TQELCustomBevelPanel) { (void)p; }

ORBISCA_PUBLISHED(TQELBackPanel, TQELCustomBevelPanel) {
  using P = TQELBackPanel;
  // The back panel adds the image source that UpdateBack renders into its bitmap.
  p.Property("ImageList", &P::ImageList, &P::SetImageList);
  p.Property("ImageIndex", &P::ImageIndex, &P::SetImageIndex).Default(0);
  p.Property("ListIndex", &P::ListIndex, &P::SetListIndex).Default(0);
  p.Property("QuickDraw", &P::QuickDraw, &P::SetQuickDraw).Default(false);
}

}  // namespace qel
