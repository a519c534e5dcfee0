// The glyph speed button, its glyph and the shared glyph lists; see
// mwctrls.h.
#include "controls/extended/mwctrls.h"

#include "controls/extended/timers.h"

#include <QCursor>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "controls/extended/utils.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"

namespace ext {

using namespace vcl;

// --- glyph lists and their cache ----------------------------------------------------------

TGlyphList::TGlyphList(int width, int height) : TImageList(width, height) {}

int TGlyphList::AllocSlot() {
  // Reuses the lowest freed slot, so indexes stay small; for used_ {true, false, true} it returns
  // 1. If no slot is free, a new slot is appended.
  for (int i = 0; i < int(used_.size()); ++i) {
    if (!used_[i]) {
      used_[i] = true;
      ++use_count_;
      return i;
    }
  }
  used_.push_back(true);
  ++use_count_;
  return int(used_.size()) - 1;
}

int TGlyphList::AddMasked(const TBitmap *image, TColor mask_color) {
  const int slot = AllocSlot();
  // A reused slot is overwritten in place, so other glyphs' indexes stay valid. Otherwise the
  // image is appended, which lands at index slot only while used_ and the image list grow
  // together.
  if (slot < Count()) {
    TBitmap mask(image->Width(), image->Height());
    QImage m = image->MaskImage(mask_color);
    mask.SetImage(m.convertToFormat(QImage::Format_RGB32));
    Replace(slot, image, &mask);
  } else {
    TImageList::AddMasked(image, mask_color);
  }
  return slot;
}

int TGlyphList::AddImageSlot(const QImage &argb) {
  const int slot = AllocSlot();
  if (slot < Count()) {
    // Replace through a bitmap and a mask made from the alpha channel.
    TBitmap img(argb.width(), argb.height());
    TBitmap mask(argb.width(), argb.height());
    QImage i = argb.convertToFormat(QImage::Format_RGB32);
    QImage m(argb.size(), QImage::Format_RGB32);
    for (int y = 0; y < argb.height(); ++y)
      for (int x = 0; x < argb.width(); ++x) m.setPixel(x, y, qAlpha(argb.pixel(x, y)) == 0 ? 0xFFFFFFFF : 0xFF000000);
    img.SetImage(i);
    mask.SetImage(m);
    Replace(slot, &img, &mask);
  } else {
    AddImage(argb);
  }
  return slot;
}

void TGlyphList::Delete(int index) {
  // Only marks the slot free: the image stays in the list, so the count does not shrink and the
  // other indexes stay valid. Deleting a free or out-of-range index changes nothing.
  if (index >= 0 && index < int(used_.size()) && used_[index]) {
    used_[index] = false;
    --use_count_;
  }
}

bool TGlyphList::SlotUsed(int index) const { return index >= 0 && index < int(used_.size()) && used_[index]; }

namespace {
// One cache shared by all button glyphs, and a count of the live TMwButtonGlyph objects.
TGlyphCache *g_cache = nullptr;
int g_glyph_count = 0;
}  // namespace

TGlyphCache *GlyphCache() { return g_cache; }

TGlyphList *TGlyphCache::GetList(int width, int height) {
  // There is one list per glyph size, shared by every glyph of that size; it is created on first
  // request.
  for (auto it = lists_.rbegin(); it != lists_.rend(); ++it)
    if ((*it)->Width() == width && (*it)->Height() == height) return it->get();
  lists_.push_back(std::make_unique<TGlyphList>(width, height));
  return lists_.back().get();
}

void TGlyphCache::ReturnList(TGlyphList *list) {
  // A list is freed only when none of its slots is in use; lists_ owns it, so the erase deletes
  // it.
  if (list == nullptr || list->UseCount() != 0) return;
  lists_.erase(std::remove_if(lists_.begin(), lists_.end(),
                              [list](const std::unique_ptr<TGlyphList> &l) { return l.get() == list; }),
               lists_.end());
}

// --- images --------------------------------------------------------------------------------------

QImage GrayedImage(const QImage &image, TColor transparent, TColor face) {
  QImage out = image.convertToFormat(QImage::Format_RGB32);
  const QRgb t = ColorToQColor(ColorToRGB(transparent)).rgb() & 0xFFFFFF;
  const QRgb f = ColorToQColor(ColorToRGB(face)).rgb() & 0xFFFFFF;
  for (int y = 0; y < out.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = line[x] & 0xFFFFFF;
      if (p == t || p == f) continue;
      // The weights 77, 150 and 29 add up to 256, so this gives weighted luminance; pure red (255,
      // 0, 0) becomes grey 76. Pixels of the transparent or face colour are skipped, so the mask
      // still finds them.
      const int g = (qRed(p) * 77 + qGreen(p) * 150 + qBlue(p) * 29) / 256;
      line[x] = qRgb(g, g, g);
    }
  }
  return out;
}

// --- TMwButtonGlyph ------------------------------------------------------------------------------

TMwButtonGlyph::TMwButtonGlyph() : original_(std::make_unique<TBitmap>()) {
  // The cache is created by the first glyph and deleted only after the last one goes while the
  // cache holds no lists.
  if (g_cache == nullptr) g_cache = new TGlyphCache;
  ++g_glyph_count;
  // Editing the bitmap in place also rebuilds the cached state images.
  original_->OnChange = [this](TGraphic *) { GlyphChanged(); };
}

TMwButtonGlyph::~TMwButtonGlyph() {
  // Invalidate returns this glyph's list first, so the cache can be empty by the time the count
  // reaches zero.
  Invalidate();
  if (--g_glyph_count == 0 && g_cache != nullptr && g_cache->Empty()) {
    delete g_cache;
    g_cache = nullptr;
  }
}

void TMwButtonGlyph::Invalidate() {
  // Frees every cached state image and hands the list back; the next draw rebuilds what it needs
  // through CreateButtonGlyph.
  for (int &i : indexes_) {
    if (i != -1 && glyph_list_ != nullptr) glyph_list_->Delete(i);
    i = -1;
  }
  if (glyph_list_ != nullptr && g_cache != nullptr) g_cache->ReturnList(glyph_list_);
  glyph_list_ = nullptr;
}

void TMwButtonGlyph::SetGlyph(const TBitmap *bitmap) {
  Invalidate();
  if (bitmap == nullptr || bitmap->Empty()) {
    // An empty or null bitmap leaves a fresh empty original with the change hook restored; the
    // glyph count and transparent colour keep their values.
    original_ = std::make_unique<TBitmap>();
    original_->OnChange = [this](TGraphic *) { GlyphChanged(); };
    if (OnChange) OnChange();
    return;
  }
  // The hook is detached during Assign so that the copy does not trigger GlyphChanged;
  // GlyphChanged then runs once, explicitly.
  original_->OnChange = nullptr;
  original_->Assign(bitmap);
  original_->OnChange = [this](TGraphic *) { GlyphChanged(); };
  GlyphChanged();
}

void TMwButtonGlyph::GlyphChanged() {
  Invalidate();
  const int w = original_->Width(), h = original_->Height();
  if (!original_->Empty()) {
    transparent_color_ = original_->TransparentColor() & ~0x02000000;
    // The count is guessed from the shape: 64 x 16 gives 4 glyphs, while 96 x 16 would give 6 and
    // falls back to 1. A width that is not a multiple of the height keeps the previous count.
    if (h > 0 && w % h == 0) {
      const int n = w / h;
      num_glyphs_ = n < 6 ? n : 1;
    }
  }
  if (OnChange) OnChange();
}

void TMwButtonGlyph::SetNumGlyphs(int value) {
  // Values are clamped to 1 to 5, one cell per button state at most.
  value = std::clamp(value, 1, 5);
  if (value == num_glyphs_) return;
  Invalidate();
  num_glyphs_ = value;
  if (OnChange) OnChange();
}

void TMwButtonGlyph::SetTransparentColor(TColor color) {
  if (color == transparent_color_) return;
  Invalidate();
  transparent_color_ = color;
  if (OnChange) OnChange();
}

int TMwButtonGlyph::CreateButtonGlyph(TMwButtonState state) {
  // Each state's image is built once and its slot cached in indexes_ until Invalidate. Cells are
  // width / count wide, so a 64 x 16 strip of 4 gives 16-pixel cells.
  if (indexes_[state] != -1) return indexes_[state];
  if (original_->Empty() || original_->Width() == 0 || original_->Height() == 0) return -1;
  const int iw = original_->Width() / num_glyphs_;
  const int ih = original_->Height();
  if (iw <= 0) return -1;
  if (glyph_list_ == nullptr) {
    if (g_cache == nullptr) g_cache = new TGlyphCache;
    glyph_list_ = g_cache->GetList(iw, ih);
  }
  auto cell = [&](int n) {
    auto b = std::make_unique<TBitmap>(iw, ih);
    b->SetImage(original_->Image().copy(n * iw, 0, iw, ih).convertToFormat(QImage::Format_RGB32));
    return b;
  };
  int index = -1;
  switch (state) {
    case bsUp:
    case bsDown:
    case bsExclusive: {
      int n = 0;
      // Cells go up 0, disabled 1, down 2, exclusive 3, inactive 4; a state whose cell is missing
      // uses cell 0.
      if (state == bsDown && num_glyphs_ >= 3) n = 2;
      if (state == bsExclusive && num_glyphs_ >= 4) n = 3;
      auto b = cell(n);
      index = glyph_list_->AddMasked(b.get(), transparent_color_);
      break;
    }
    case bsDisabled:
      if (num_glyphs_ >= 2) {
        auto b = cell(1);
        index = glyph_list_->AddMasked(b.get(), transparent_color_);
      } else {
        auto b = cell(0);
        b->SetTransparentColor(transparent_color_);
        // With a single cell, the disabled look is embossed onto the face colour, so the face
        // colour becomes that image's mask colour.
        std::unique_ptr<TBitmap> emb(MakeEmbossedBitmap(b.get(), clBtnFace, clBtnHighlight, clBtnShadow, true));
        index = glyph_list_->AddMasked(emb.get(), ColorToRGB(clBtnFace));
      }
      break;
    case bsInactive:
      if (num_glyphs_ == 5) {
        auto b = cell(4);
        index = glyph_list_->AddMasked(b.get(), transparent_color_);
      } else {
        auto b = cell(0);
        TBitmap g(iw, ih);
        // With fewer than five cells, the inactive look is cell 0 in grey; its transparent pixels
        // survive GrayedImage, so the same mask colour applies.
        g.SetImage(GrayedImage(b->Image(), transparent_color_, clBtnFace));
        index = glyph_list_->AddMasked(&g, transparent_color_);
      }
      break;
  }
  indexes_[state] = index;
  return index;
}

QImage TMwButtonGlyph::StateImage(TMwButtonState state) {
  const int i = CreateButtonGlyph(state);
  // An empty image means there is no glyph to show.
  if (i < 0) return QImage();
  return glyph_list_->Image(i);
}

void TMwButtonGlyph::DrawListImage(TCanvas *canvas, const TImageList *images, int index, int x, int y,
                                   TMwButtonState state) {
  // An index outside the list draws nothing.
  if (images == nullptr || index < 0 || index >= images->Count()) return;
  if (state == bsDisabled) {
    DrawImageDisabled(canvas, x, y, images, index, true);
    return;
  }
  if (state == bsInactive) {
    // The grey conversion keeps the alpha of the list's image.
    const QImage source = images->Image(index).convertToFormat(QImage::Format_ARGB32);
    // Fuchsia and face-coloured pixels stay as they are. GrayedImage returns RGB32, so each
    // pixel's alpha is copied back from the source.
    QImage grey = GrayedImage(source, clFuchsia, clBtnFace).convertToFormat(QImage::Format_ARGB32);
    for (int py = 0; py < grey.height(); ++py)
      for (int px = 0; px < grey.width(); ++px) {
        const QRgb g = grey.pixel(px, py);
        grey.setPixel(px, py, qRgba(qRed(g), qGreen(g), qBlue(g), qAlpha(source.pixel(px, py))));
      }
    // A one-image list is used just to draw the grey copy.
    TImageList one(grey.width(), grey.height());
    one.AddImage(grey);
    one.Draw(canvas, x, y, 0);
    return;
  }
  images->Draw(canvas, x, y, index);
}

void TMwButtonGlyph::CalcButtonLayout(TCanvas *canvas, const TRect &client, const TPoint &offset,
                                      const QString &caption, TButtonLayout layout, int margin, int spacing,
                                      TPoint &glyph_pos, TRect &text_bounds, bool drop_down_mark,
                                      const TSize &glyph_size, QString &shown) {
  const TPoint client_size{client.Width(), client.Height()};
  const bool has_glyph = glyph_size.cx > 0 && glyph_size.cy > 0;
  // 1. room for the caption
  int room_w, room_h;
  if (layout == blGlyphTop || layout == blGlyphBottom) {
    room_w = client_size.X;
    room_h = client_size.Y - glyph_size.cy - std::max(margin, 0) - std::max(spacing, 0);
  } else {
    room_w = client_size.X - glyph_size.cx - std::max(margin, 0) - std::max(spacing, 0) - (drop_down_mark ? 9 : 0);
    room_h = client_size.Y;
  }
  room_w = std::max(room_w, 0);
  room_h = std::max(room_h, 0);
  // 2. the caption
  TPoint text_size{0, 0};
  shown = caption;
  if (!caption.isEmpty()) {
    // Without word wrap each line is cut with an ellipsis to fit the width; the text actually
    // drawn comes back in shown.
    if (!word_wrap_) {
      QStringList lines = caption.split('\n');
      for (QString &l : lines) l = ext::EllipsizeText(canvas, l, room_w);
      shown = lines.join('\n');
    }
    TRect r = Rect(0, 0, room_w, room_h);
    // DT_CALCRECT only measures into r; nothing is drawn here.
    DrawText(canvas, shown, r, DT_CALCRECT | DT_CENTER | DT_VCENTER | (word_wrap_ ? DT_WORDBREAK : 0));
    text_size = {std::min(r.Width(), room_w), std::min(r.Height(), room_h)};
  }
  // 3. the drop-down mark
  TSize gsize = glyph_size;
  if (drop_down_mark) {
    // The mark widens the text when there is no glyph or the glyph sits left; otherwise the glyph
    // box grows by 6.
    if (!has_glyph || layout == blGlyphLeft)
      text_size.X += 9;
    else
      gsize.cx += 6;
  }
  // 4. centre across the axis
  if (layout == blGlyphLeft || layout == blGlyphRight) {
    // Centred across the layout axis, rounding up: with a client 25 high and a glyph 16 high, the
    // glyph goes at y = (25 - 16 + 1) / 2 = 5.
    glyph_pos.Y = (client_size.Y - gsize.cy + 1) / 2;
    text_bounds.Top = (client_size.Y - text_size.Y + 1) / 2;
  } else {
    glyph_pos.X = (client_size.X - gsize.cx + 1) / 2;
    text_bounds.Left = (client_size.X - text_size.X + 1) / 2;
  }
  // Spacing matters only between a glyph and a text; with either missing it is zero.
  if (text_size.X == 0 || !has_glyph) spacing = 0;
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  const int total = horizontal ? client_size.X : client_size.Y;
  const int gs = horizontal ? gsize.cx : gsize.cy;
  const int ts = horizontal ? text_size.X : text_size.Y;
  // A value of -1 means automatic. Take a row 75 wide, a glyph 16 wide and text 30 wide. With both
  // automatic, margin and spacing are each 29 / 3 = 9. With spacing 4, the margin is 25 / 2 = 12,
  // which centres the pair. With margin 5, the spacing is (54 - 30) / 2 = 12.
  if (margin == -1) {
    if (spacing == -1) {
      const int free = total - (gs + ts);
      margin = free / 3;
      spacing = margin;
    } else {
      const int free = total - (gs + spacing + ts);
      margin = free / 2;
    }
  } else if (spacing == -1) {
    const int free = total - (margin + gs);
    spacing = (free - ts) / 2;
  }
  switch (layout) {
    case blGlyphLeft:
      glyph_pos.X = margin;
      text_bounds.Left = glyph_pos.X + gsize.cx + spacing;
      break;
    case blGlyphRight:
      glyph_pos.X = client_size.X - margin - gsize.cx;
      text_bounds.Left = glyph_pos.X - spacing - text_size.X;
      break;
    case blGlyphTop:
      glyph_pos.Y = margin;
      text_bounds.Top = glyph_pos.Y + gsize.cy + spacing;
      break;
    case blGlyphBottom:
      glyph_pos.Y = client_size.Y - margin - gsize.cy;
      text_bounds.Top = glyph_pos.Y - spacing - text_size.Y;
      break;
  }
  // Positions so far are relative to the client; the client origin and the press offset are added,
  // which moves the content by (1, 1) when pressed.
  glyph_pos.X += client.Left + offset.X;
  glyph_pos.Y += client.Top + offset.Y;
  text_bounds.Left += client.Left + offset.X;
  text_bounds.Top += client.Top + offset.Y;
  text_bounds.Right = text_bounds.Left + text_size.X;
  text_bounds.Bottom = text_bounds.Top + text_size.Y;
}

TRect TMwButtonGlyph::Draw(TCanvas *canvas, const TRect &client, const TPoint &offset, const QString &caption,
                           TButtonLayout layout, int margin, int spacing, TMwButtonState state, bool drop_down_mark,
                           bool grayed_inactive) {
  TSize gsize{0, 0};
  // The glyph size is that of one cell of the strip.
  if (!original_->Empty()) gsize = {original_->Width() / num_glyphs_, original_->Height()};
  TPoint gpos{0, 0};
  TRect tb{0, 0, 0, 0};
  QString shown;
  CalcButtonLayout(canvas, client, offset, caption, layout, margin, spacing, gpos, tb, drop_down_mark, gsize, shown);
  TMwButtonState gstate = state;
  if (grayed_inactive && state != bsDisabled && state == bsInactive) gstate = bsInactive;
  const int index = CreateButtonGlyph(gstate);
  // A valid index means glyph_list_ was set by CreateButtonGlyph.
  if (index >= 0) glyph_list_->Draw(canvas, gpos.X, gpos.Y, index);
  if (!shown.isEmpty()) {
    unsigned flags = DT_VCENTER | (word_wrap_ ? DT_WORDBREAK : 0);
    if (alignment_ == taRightJustify) flags |= DT_RIGHT;
    if (alignment_ == taCenter) flags |= DT_CENTER;
    canvas->Brush()->SetStyle(bsClear);
    TRect r = tb;
    // Disabled text is drawn twice: a highlight copy one pixel down-right, then the shadow colour
    // in place, which gives an etched look.
    if (state == bsDisabled) {
      OffsetRect(r, 1, 1);
      canvas->Font()->SetColor(clBtnHighlight);
      DrawText(canvas, shown, r, flags);
      OffsetRect(r, -1, -1);
      canvas->Font()->SetColor(clBtnShadow);
    }
    DrawText(canvas, shown, r, flags);
  }
  if (drop_down_mark) {
    int x, y;
    // The mark goes right of the glyph unless the glyph sits left, then at the end of the text in
    // the 9 pixels reserved there, and with neither it is centred.
    if (index >= 0 && layout != blGlyphLeft) {
      x = gpos.X + gsize.cx + 1;
      y = gpos.Y + gsize.cy / 2;
    } else if (!shown.isEmpty()) {
      x = tb.Right + 3 - 9;
      y = (tb.Top + tb.Bottom) / 2;
    } else {
      x = client.Left + (client.Width() - 7) / 2;
      y = (tb.Top + tb.Bottom) / 2;
    }
    // Four rows, each one pixel shorter on both ends, form a small downward triangle starting at
    // (x, y).
    auto mark = [&](int dx, int dy, TColor color) {
      canvas->Pen()->SetColor(color);
      for (int row = 0; row < 4; ++row) {
        canvas->MoveTo(x + dx + row, y + dy + row);
        canvas->LineTo(x + dx + 7 - row, y + dy + row);
      }
    };
    if (state == bsDisabled) {
      mark(1, 1, clBtnHighlight);
      mark(0, 0, clBtnShadow);
    } else {
      mark(0, 0, clBtnText);
    }
  }
  return tb;
}

// --- TMwSpeedButton ------------------------------------------------------------------------------

TMwSpeedButton::TMwSpeedButton(TComponent *owner) : TGraphicControl(owner), glyph_(std::make_unique<TMwButtonGlyph>()) {
  SetBounds(0, 0, 25, 25);
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csReplicatable});
  SetParentShowHint(false);
  SetShowHint(true);
  // Any glyph change repaints the button.
  glyph_->OnChange = [this] { Invalidate(); };
}

TMwSpeedButton::~TMwSpeedButton() {
  // The timer goes first so that it cannot fire into a button being destroyed.
  repeat_timer_.reset();
  if (drop_down_menu_ != nullptr) drop_down_menu_->RemoveFreeNotification(this);
}

void TMwSpeedButton::SetAction(TBasicAction *action) {
  if (!action_link_.Set(action, [this] { ActionChange(action_link_.Action(), false); }) || action == nullptr) return;
  // While the action is loading, check_defaults keeps what the button already set; see
  // ActionChange.
  ActionChange(action, action->ComponentState().Contains(csLoading));
}

void TMwSpeedButton::ActionChange(TBasicAction *sender, bool check_defaults) {
  auto *action = dynamic_cast<TCustomAction *>(sender);
  if (action == nullptr) return;
  // With check_defaults, a property is taken from the action only while the button's value is
  // still at its default: an empty caption or hint, enabled, visible or not down. Down is synced
  // only for buttons in a group.
  if (!check_defaults || Caption().isEmpty()) SetCaption(action->Caption());
  if (!check_defaults || Enabled()) SetEnabled(action->Enabled());
  if (!check_defaults || Hint().isEmpty()) SetHint(action->Hint());
  if (!check_defaults || Visible()) SetVisible(action->Visible());
  if (group_index_ != 0 && (!check_defaults || !down_)) SetDown(action->Checked());
  // The action's image is used only when the button has no glyph of its own.
  if (Glyph()->Empty()) {
    TBitmap image;
    if (ActionImage(action, image)) SetGlyph(&image);
  }
}

void TMwSpeedButton::SetAlignment(TAlignment value) {
  if (value == glyph_->Alignment()) return;
  glyph_->SetAlignment(value);
  Invalidate();
}

void TMwSpeedButton::SetAllowAllUp(bool value) {
  if (value == allow_all_up_) return;
  allow_all_up_ = value;
  // The broadcast passes the new setting to the other buttons of the group, which copy it in
  // ButtonPressed.
  UpdateExclusive();
}

void TMwSpeedButton::SetAllowTimer(bool value) {
  allow_timer_ = value;
  // Turning the timer off destroys it; the next MouseDown creates it again.
  if (!value) repeat_timer_.reset();
}

void TMwSpeedButton::SetGroupIndex(int value) {
  if (value == group_index_) return;
  group_index_ = value;
  UpdateExclusive();
}

void TMwSpeedButton::SetDown(bool value) {
  // A button outside a group cannot be down. A down button refuses to go up unless all may be up;
  // another button of the group releases it through ButtonPressed instead.
  if (group_index_ == 0) value = false;
  if (value == down_) return;
  if (down_ && !allow_all_up_) return;
  down_ = value;
  if (value) {
    // A switch from up to exclusive repaints; only going down is broadcast to the group.
    if (state_ == bsUp) Invalidate();
    state_ = bsExclusive;
  } else {
    state_ = bsUp;
    Repaint();
  }
  if (value) UpdateExclusive();
  Invalidate();
}

void TMwSpeedButton::SetDropDownMenu(TComponent *menu) {
  if (menu == drop_down_menu_) return;
  if (drop_down_menu_ != nullptr) drop_down_menu_->RemoveFreeNotification(this);
  drop_down_menu_ = menu;
  if (menu != nullptr) menu->FreeNotification(this);
  if (mark_drop_down_) Invalidate();
}

void TMwSpeedButton::Notification(TComponent *component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == opRemove && component == drop_down_menu_) {
    drop_down_menu_ = nullptr;
    Invalidate();
  }
  // The action is being freed: its change list is gone already.
  if (operation == opRemove) action_link_.Removed(component);
}

void TMwSpeedButton::SetFlat(bool value) {
  if (value == flat_) return;
  flat_ = value;
  Invalidate();
}

void TMwSpeedButton::SetGlyph(const TBitmap *bitmap) {
  glyph_->SetGlyph(bitmap);
  Invalidate();
}

void TMwSpeedButton::SetGrayedInactive(bool value) {
  if (value == grayed_inactive_) return;
  grayed_inactive_ = value;
  Invalidate();
}

void TMwSpeedButton::SetLayout(TButtonLayout value) {
  if (value == layout_) return;
  layout_ = value;
  Invalidate();
}

void TMwSpeedButton::SetMargin(int value) {
  // Values below -1 are ignored; -1 means the margin is automatic.
  if (value == margin_ || value < -1) return;
  margin_ = value;
  Invalidate();
}

void TMwSpeedButton::SetMarkDropDown(bool value) {
  if (value == mark_drop_down_) return;
  mark_drop_down_ = value;
  Invalidate();
}

void TMwSpeedButton::SetNumGlyphs(int value) {
  glyph_->SetNumGlyphs(value);
  Invalidate();
}

void TMwSpeedButton::SetSpacing(int value) {
  if (value == spacing_) return;
  spacing_ = value;
  Invalidate();
}

void TMwSpeedButton::SetStyle(TButtonStyle value) {
  if (value == style_) return;
  style_ = value;
  Invalidate();
}

void TMwSpeedButton::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Invalidate();
}

void TMwSpeedButton::SetWordWrap(bool value) {
  if (value == glyph_->WordWrap()) return;
  glyph_->SetWordWrap(value);
  Invalidate();
}

void TMwSpeedButton::UpdateExclusive() {
  // Sends CM_MWBUTTONPRESSED with the group and this button to every control of the parent through
  // Perform; ButtonPressed skips the sender itself.
  if (group_index_ == 0 || Parent() == nullptr) return;
  TMessage m;
  m.Msg = CM_MWBUTTONPRESSED;
  m.WParam = WPARAM(group_index_);
  m.LParam = LPARAM(reinterpret_cast<std::intptr_t>(this));
  for (int i = 0; i < Parent()->ControlCount(); ++i) Parent()->Controls(i)->Perform(m);
}

void TMwSpeedButton::ButtonPressed(int group, TMwSpeedButton *sender, bool allow_all_up) {
  // A sibling goes up only when the sender is down. Every receiver in the group takes the sender's
  // AllowAllUp, so the group shares one setting.
  if (sender == this || group != group_index_) return;
  if (sender->Down() && down_) {
    down_ = false;
    state_ = bsUp;
    Invalidate();
  }
  allow_all_up_ = allow_all_up;
}

void TMwSpeedButton::Dispatch(TMessage &m) {
  if (m.Msg == CM_MWBUTTONPRESSED) {
    auto *sender = reinterpret_cast<TMwSpeedButton *>(m.LParam);
    ButtonPressed(int(m.WParam), sender, sender->AllowAllUp());
    return;
  }
  if (m.Msg == CM_DIALOGCHAR) {
    // A matching accelerator in the caption clicks an enabled, visible button, and Result 1 marks
    // the character handled; anything else goes to the inherited dispatch.
    if (IsAccel(QChar(char16_t(m.CharCode())), Caption()) && Enabled() && Visible()) {
      Click();
      m.Result = 1;
      return;
    }
  }
  TGraphicControl::Dispatch(m);
}

void TMwSpeedButton::Click() {
  // The parent form's modal result is set before any click handler runs.
  if (TCustomForm *form = GetParentForm(); form != nullptr && modal_result_ != 0) form->SetModalResult(modal_result_);
  // The action executes only when there is no OnClick handler; otherwise the inherited Click runs.
  if (!OnClick && action_link_.Action() != nullptr) {
    action_link_.Action()->Execute();
    return;
  }
  TGraphicControl::Click();
}

void TMwSpeedButton::PressAndClick() {
  // A click from code: a button that opens its own menu does nothing. The pressed look is painted
  // (Update forces it) and held for a pause before the click. On an exception the look is restored
  // and the exception passed on.
  if (!Enabled() || menu_tracking_) return;
  if (AutoDropDownMenu() != nullptr) return;
  const auto click_once = [this] {
    if (group_index_ == 0) {
      state_ = bsUp;
      Click();
      Repaint();
    } else {
      SetDown(!down_);
      Click();
    }
  };
  if (!down_) {
    state_ = bsDown;
    Repaint();
  }
  try {
    Update();
    Sleep(kPressAndClickPause);  // the pressed look shows for a moment
    click_once();
  } catch (...) {
    state_ = down_ ? bsExclusive : bsUp;
    Repaint();
    throw;
  }
}

void TMwSpeedButton::TimerExpired() {
  // The first tick comes after init_pause_; from then on ticks come every repeat_interval_. Each
  // tick clicks only while the pointer holds the button pressed and inside.
  if (!repeat_timer_) return;
  repeat_timer_->SetInterval(repeat_interval_);
  if (state_ == bsDown && dragging_) {
    try {
      Click();
    } catch (...) {
      // The timer stops so that a throwing handler does not repeat.
      if (repeat_timer_) repeat_timer_->Stop();
      throw;
    }
  }
}

TPopupMenu *TMwSpeedButton::AutoDropDownMenu() const {
  auto *menu = dynamic_cast<TPopupMenu *>(drop_down_menu_);
  return menu != nullptr && menu->AutoPopup() ? menu : nullptr;
}

void TMwSpeedButton::ShowDropDownMenu(TPopupMenu *menu) {
  // The form must not keep the mouse while the menu tracks it.
  if (GetCaptureControl() != nullptr) SetCaptureControl(nullptr);
  menu->SetPopupComponent(this);
  const TPopupAlignment align = menu->Alignment();
  TPoint p;
  if (menu_position_ == dmpBottom) {
    p.Y = Height();
    p.X = align == paLeft ? -1 : align == paRight ? Width() + 1 : Width() / 2;
  } else if (align == paCenter) {
    p = {Width() / 2, Height()};
  } else {
    p = {align == paLeft ? Width() : -1, -1};
  }
  p = ClientToScreen(p);
  // While Popup runs, menu_tracking_ keeps PressAndClick and DoMouseUp from clicking.
  menu_tracking_ = true;
  try {
    menu->Popup(p.X, p.Y);
  } catch (...) {
    menu_tracking_ = false;
    throw;
  }
  menu_tracking_ = false;
  // drop_menu_press_ holds until the event loop next runs; the alive token keeps the callback from
  // touching a destroyed button.
  drop_menu_press_ = true;
  QTimer::singleShot(0, [this, alive = AliveToken()] {
    if (*alive) drop_menu_press_ = false;
  });
}

void TMwSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The press that closed the menu over the button is already spent.
  if (drop_menu_press_ && button == mbLeft && Inside(x, y)) return;
  TGraphicControl::MouseDown(button, shift, x, y);
  // A right button rechecks whether the pointer is over the button.
  if (button == mbRight) UpdateTracking();
  if (button != mbLeft || !Enabled()) return;
  if (!down_) {
    state_ = bsDown;
    Invalidate();
  }
  dragging_ = true;
  if (TPopupMenu *menu = AutoDropDownMenu()) {
    ShowDropDownMenu(menu);
    // The release happened while the menu tracked the mouse.
    DoMouseUp(-1, -1);
    return;
  }
  // The repeat timer is made once and restarted with init_pause_ on each press.
  if (allow_timer_) {
    if (!repeat_timer_) {
      repeat_timer_ = std::make_unique<TExtTimer>();
      repeat_timer_->OnTimer = [this] { TimerExpired(); };
    }
    repeat_timer_->Stop();
    repeat_timer_->Start(init_pause_);
  }
}

void TMwSpeedButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!dragging_) return;
  // While dragging, the pressed look follows the pointer: pressed inside, back to exclusive or up
  // outside.
  TMwButtonState ns = down_ ? bsExclusive : bsUp;
  if (Inside(x, y)) ns = bsDown;
  if (ns != state_) {
    state_ = ns;
    Invalidate();
  }
}

void TMwSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (button == mbLeft && dragging_) DoMouseUp(x, y);
  if (button == mbRight) UpdateTracking();
}

void TMwSpeedButton::DoMouseUp(int x, int y) {
  dragging_ = false;
  if (repeat_timer_) repeat_timer_->Stop();
  const bool inside = Inside(x, y);
  // A release inside clicks a button outside a group. A group button toggles Down instead; SetDown
  // may refuse to go up, so it can stay down. A release outside only restores the look.
  if (group_index_ == 0) {
    state_ = bsUp;
    Invalidate();
    if (inside && !menu_tracking_) Click();
  } else {
    if (inside) {
      SetDown(!down_);
      if (down_) Repaint();
    } else {
      state_ = down_ ? bsExclusive : bsUp;
      Invalidate();
    }
    if (inside && !menu_tracking_) Click();
  }
}

void TMwSpeedButton::DblClick() {
  // Double clicks pass only while the button is down.
  if (down_) TGraphicControl::DblClick();
}

namespace {
// Runs the platform's handling of an enter or leave notice with the
// control's event held back; the event fires only when `fire` says so.
void PassMouseNotice(TNotifyEvent &event, bool fire, const std::function<void()> &base, rtl::TObject *sender) {
  // The event is taken out so the inherited handler cannot fire it; it is put back even on an
  // exception and fired afterwards only when fire is true.
  TNotifyEvent held = std::move(event);
  event = nullptr;
  try {
    base();
  } catch (...) {
    event = std::move(held);
    throw;
  }
  event = std::move(held);
  if (fire && event) event(sender);
}
}  // namespace

void TMwSpeedButton::CMMouseEnter(TMessage &m) {
  // Only an enabled button of the active application tells of the pointer.
  const bool fire = Enabled() && ActiveWindowIsOurs();
  PassMouseNotice(
      OnMouseEnter, fire, [&] { TGraphicControl::CMMouseEnter(m); }, this);
  // mouse_in_control_ drives the flat look. A disabled button does not set it on enter but clears
  // it on leave.
  if (Enabled() && !mouse_in_control_) {
    mouse_in_control_ = true;
    if (flat_) Invalidate();
  }
}

void TMwSpeedButton::CMMouseLeave(TMessage &m) {
  const bool fire = Enabled() && ActiveWindowIsOurs();
  PassMouseNotice(
      OnMouseLeave, fire, [&] { TGraphicControl::CMMouseLeave(m); }, this);
  if (mouse_in_control_) {
    mouse_in_control_ = false;
    if (flat_) Invalidate();
  }
}

void TMwSpeedButton::CMEnabledChanged(TMessage &m) {
  TGraphicControl::CMEnabledChanged(m);
  if (!Enabled()) {
    // Disabling forces the disabled look and ends any drag. Re-enabling restores exclusive for a
    // down group button, otherwise up.
    state_ = bsDisabled;
    dragging_ = false;
  } else if (state_ == bsDisabled) {
    state_ = (down_ && group_index_ != 0) ? bsExclusive : bsUp;
  }
  UpdateTracking();
  Invalidate();
}

void TMwSpeedButton::CMVisibleChanged(TMessage &m) {
  TGraphicControl::CMVisibleChanged(m);
  if (Visible()) UpdateTracking();
}

void TMwSpeedButton::UpdateTracking() {
  // Compares the pointer with the widget's rectangle and sends enter or leave when the stored
  // hover state disagrees; this needs an allocated, visible handle.
  if (!Enabled() || !HandleAllocated() || !Handle()->isVisible()) return;
  QWidget *w = Handle();
  const bool over = w->rect().contains(w->mapFromGlobal(QCursor::pos()));
  if (over != mouse_in_control_) Perform(over ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
}

namespace {
// One ring of a 3D frame, top and left in one colour, bottom and right
// (with the top-right and bottom-left corners) in the other; the rectangle
// shrinks by a pixel.
void FrameRing(TCanvas *c, TRect &r, TColor top_left, TColor bottom_right) {
  // For r = {0, 0, 25, 25}, the first colour runs up the left side and across the top, and the
  // second runs down x 24 and back along y 24. r then shrinks to {1, 1, 24, 24}.
  c->Pen()->SetColor(top_left);
  c->MoveTo(r.Left, r.Bottom - 1);
  c->LineTo(r.Left, r.Top);
  c->LineTo(r.Right, r.Top);
  c->Pen()->SetColor(bottom_right);
  c->MoveTo(r.Right - 1, r.Top);
  c->LineTo(r.Right - 1, r.Bottom - 1);
  c->LineTo(r.Left - 1, r.Bottom - 1);
  InflateRect(r, -1, -1);
}
}  // namespace

void TMwSpeedButton::Paint() {
  TCanvas *target = Canvas();
  // Drawing goes to an off-screen bitmap and is copied in one step; the bitmap is at least 1 x 1
  // even for an empty button.
  TBitmap buffer(std::max(Width(), 1), std::max(Height(), 1));
  TCanvas *c = buffer.Canvas();
  // The state is resynced with Enabled as in CMEnabledChanged, in case the enabled state changed
  // without that message.
  if (!Enabled()) {
    state_ = bsDisabled;
    dragging_ = false;
  } else if (state_ == bsDisabled) {
    state_ = (down_ && group_index_ != 0) ? bsExclusive : bsUp;
  }
  // Inside a disabled parent the button draws disabled, as its parent does.
  TMwButtonState paint_state = DrawsEnabled() ? state_ : bsDisabled;
  // A flat button with no pointer over it, outside design time, draws without a frame.
  const bool flat_inactive = flat_ && !mouse_in_control_ && !ComponentState().Contains(csDesigning);
  if (flat_inactive && paint_state != bsDisabled && paint_state != bsDown && paint_state != bsExclusive)
    paint_state = bsInactive;
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(r);
  if (transparent_) DrawParentBackground(this, c);
  const bool pressed = paint_state == bsDown || paint_state == bsExclusive;
  // Each ring shrinks r by one pixel. When no frame is drawn, r still shrinks by two, so the
  // content sits where a two-ring frame would put it.
  if (!(flat_inactive && paint_state != bsExclusive)) {
    // bsAutoDetect: this platform draws its controls in the new style.
    if (style_ != bsWin31) {
      if (pressed) {
        FrameRing(c, r, clWindowFrame, clBtnHighlight);
        if (!flat_) FrameRing(c, r, clBtnShadow, clBtnFace);
      } else if (flat_) {
        FrameRing(c, r, clBtnHighlight, clBtnShadow);
      } else {
        FrameRing(c, r, clBtnHighlight, clWindowFrame);
        FrameRing(c, r, clBtnFace, clBtnShadow);
      }
    } else if (pressed) {
      if (flat_) {
        FrameRing(c, r, clWindowFrame, clBtnHighlight);
      } else {
        FrameRing(c, r, clWindowFrame, clWindowFrame);
        FrameRing(c, r, clBtnShadow, clBtnFace);  // the shadow along the left and top
      }
    } else if (flat_) {
      FrameRing(c, r, clBtnHighlight, clWindowFrame);
    } else {
      FrameRing(c, r, clWindowFrame, clWindowFrame);
      FrameRing(c, r, clBtnHighlight, clBtnShadow);
    }
  } else {
    InflateRect(r, -2, -2);
  }
  // A down group button gets the checked face pattern unless it is transparent or is flat with the
  // pointer over it.
  if (paint_state == bsExclusive && !transparent_ && (!flat_ || flat_inactive)) {
    auto pattern = AllocPatternBitmap(clBtnFace, clBtnHighlight);
    c->Brush()->SetBitmap(pattern.get());
    c->FillRect(r);
    c->Brush()->SetBitmap(nullptr);
  }
  TPoint offset{0, 0};
  if (pressed) offset = {1, 1};
  c->Font()->Assign(Font());
  TMwButtonState glyph_state = paint_state;
  // The inactive glyph is used only when GrayedInactive is set; otherwise an inactive flat button
  // shows its up glyph.
  if (grayed_inactive_ && flat_inactive && paint_state != bsDisabled && paint_state == bsInactive)
    glyph_state = bsInactive;
  else if (paint_state == bsInactive)
    glyph_state = bsUp;
  glyph_->Draw(c, r, offset, Caption(), layout_, margin_, spacing_, glyph_state,
               drop_down_menu_ != nullptr && mark_drop_down_, grayed_inactive_);
  // The buffer is flushed before it is copied onto the button's canvas.
  buffer.Canvas()->Flush();
  target->Draw(0, 0, &buffer);
}

ORBISCA_PUBLISHED(TMwSpeedButton, TGraphicControl) {
  // Registers the published properties with the defaults the property system compares against.
  p.Property("Alignment", &TMwSpeedButton::Alignment, &TMwSpeedButton::SetAlignment).Default(vcl::taCenter);
  p.Property("AllowAllUp", &TMwSpeedButton::AllowAllUp, &TMwSpeedButton::SetAllowAllUp).Default(false);
  p.Property("AllowTimer", &TMwSpeedButton::AllowTimer, &TMwSpeedButton::SetAllowTimer).Default(false);
  p.Property("GroupIndex", &TMwSpeedButton::GroupIndex, &TMwSpeedButton::SetGroupIndex).Default(0);
  p.Property("Down", &TMwSpeedButton::Down, &TMwSpeedButton::SetDown).Default(false);
  p.Property("DropDownMenu", &TMwSpeedButton::DropDownMenu, &TMwSpeedButton::SetDropDownMenu);
  p.Property("MenuPosition", &TMwSpeedButton::MenuPosition, &TMwSpeedButton::SetMenuPosition).Default(dmpBottom);
  p.Property("Action", &TMwSpeedButton::Action, &TMwSpeedButton::SetAction);
  p.Property("Flat", &TMwSpeedButton::Flat, &TMwSpeedButton::SetFlat).Default(false);
  p.Property("Glyph", &TMwSpeedButton::Glyph, &TMwSpeedButton::SetGlyph);
  p.Property("GrayedInactive", &TMwSpeedButton::GrayedInactive, &TMwSpeedButton::SetGrayedInactive).Default(true);
  p.Property("InitPause", &TMwSpeedButton::InitPause, &TMwSpeedButton::SetInitPause).Default(500);
  p.Property("Layout", &TMwSpeedButton::Layout, &TMwSpeedButton::SetLayout).Default(blGlyphTop);
  p.Property("Margin", &TMwSpeedButton::Margin, &TMwSpeedButton::SetMargin).Default(-1);
  p.Property("MarkDropDown", &TMwSpeedButton::MarkDropDown, &TMwSpeedButton::SetMarkDropDown).Default(true);
  p.Property("ModalResult", &TMwSpeedButton::ModalResult, &TMwSpeedButton::SetModalResult).Default(0);
  p.Property("NumGlyphs", &TMwSpeedButton::NumGlyphs, &TMwSpeedButton::SetNumGlyphs).Default(1);
  p.Property("RepeatInterval", &TMwSpeedButton::RepeatInterval, &TMwSpeedButton::SetRepeatInterval).Default(100);
  p.Property("Spacing", &TMwSpeedButton::Spacing, &TMwSpeedButton::SetSpacing).Default(1);
  p.Property("Style", &TMwSpeedButton::Style, &TMwSpeedButton::SetStyle).Default(bsAutoDetect);
  p.Property("Transparent", &TMwSpeedButton::Transparent, &TMwSpeedButton::SetTransparent).Default(false);
  p.Property("WordWrap", &TMwSpeedButton::WordWrap, &TMwSpeedButton::SetWordWrap).Default(false);
}

}  // namespace ext
