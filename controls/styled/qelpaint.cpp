// The painting routines of qelgraph.h: gradients, glyph-and-text layout,
// frames, images, button frames and window placement (the 3D text is in
// qelpaint_text.cpp).
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "controls/styled/qelapp.h"
#include "controls/styled/qelgraph.h"
#include "controls/styled/qelpaint_internal.h"
#include "platform/rtl/numbers.h"
#include "platform/vcl/forms.h"

namespace qel {

using detail::CanvasStateGuard;
using detail::ClipGuard;
using rtl::MulDiv;
using vcl::ColorToRGB;
using vcl::TBitmap;
using vcl::TPoint;
using vcl::TSize;

namespace {

// Orders the two corners so that left ≤ right and top ≤ bottom; for example (5, 0, 2, 3) becomes
// (2, 0, 5, 3). The corner gradients grow left or up from their seed, so their raw corners can
// come out reversed.
TRect Normalized(int l, int t, int r, int b) {
  return vcl::Rect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
}

// A solid brush with a clear pen makes Rectangle, Ellipse and Polygon fill with no outline in the
// pen's colour.
void SolidFill(TCanvas *canvas, TColor color) {
  canvas->Brush()->SetColor(color);
  canvas->Brush()->SetStyle(vcl::bsSolid);
  canvas->Pen()->SetStyle(vcl::psClear);
}

// Paints the colour list as bands over a w×h area whose top-left is (ox, oy). Horizontal and
// vertical styles draw side-by-side bands. Every other style draws nested shapes that grow from a
// seed: shape i reaches (i+1)/n of the width and height.
void PaintGradient(TCanvas *canvas, int ox, int oy, int w, int h, TQELGradientStyle style,
                   const TQELColorList &colors) {
  // FillGradient returns early on an empty list, so n is at least 1 here.
  const int n = int(colors.size());
  // The start shape by style, in local coordinates.
  TRect s;
  // The seed is a single point at the centre for the centred styles, a one-pixel rectangle at a
  // corner for the corner styles, and the whole area for the band styles. Some corner seeds have
  // top below bottom; the Normalized calls below sort them.
  switch (style) {
    case gstSquare:
    case gstElliptic:
      s = vcl::Rect(w / 2, h / 2, w / 2, h / 2);
      break;
    case gstTopLeft:
    case gstTopLeftDiagonal:
      s = vcl::Rect(0, 0, 1, 1);
      break;
    case gstTopRight:
      s = vcl::Rect(w, 1, w + 1, 0);
      break;
    case gstBottomLeft:
      s = vcl::Rect(1, h, 0, h + 1);
      break;
    case gstBottomRight:
      s = vcl::Rect(w, h, w + 1, h + 1);
      break;
    case gstTopRightDiagonal:
      s = vcl::Rect(w, 0, w + 1, 0);
      break;
    case gstHorizontal:
    case gstVertical:
      s = vcl::Rect(0, 0, w, h);
      break;
  }
  // Moves the seed into canvas coordinates. The offscreen path passes (0, 0) and so paints at the
  // bitmap's own origin.
  vcl::OffsetRect(s, ox, oy);

  // Strip i spans MulDiv(i, w, n) to MulDiv(i + 1, w, n). Neighbouring strips share a bound, so
  // together they tile the width with no gap or overlap, and the last one ends exactly at w.
  if (style == gstHorizontal) {
    for (int i = 0; i < n; ++i) {
      SolidFill(canvas, colors[size_t(i)]);
      canvas->FillRect(vcl::Rect(s.Left + MulDiv(i, w, n), s.Top, s.Left + MulDiv(i + 1, w, n), s.Bottom));
    }
    return;
  }
  // The largest shape (last colour) first, each smaller one over it.
  for (int i = n - 1; i >= 0; --i) {
    SolidFill(canvas, colors[size_t(i)]);
    const int k = i + 1;
    // dx and dy are the extents of band k. For k = n they are the full w and h, so the last shape
    // reaches the far side of the area.
    const int dx = MulDiv(k, w, n), dy = MulDiv(k, h, n);
    switch (style) {
      case gstVertical:
        // Vertical bands do not overlap, so here the drawing order does not matter.
        canvas->FillRect(vcl::Rect(s.Left, s.Top + MulDiv(i, h, n), s.Right, s.Top + dy));
        break;
      case gstSquare:
        // The square is centred on the seed point and is dx by dy, plus two pixels on the right
        // and bottom.
        canvas->Rectangle(s.Left - dx / 2, s.Top - dy / 2, s.Left + dx / 2 + 2, s.Top + dy / 2 + 2);
        break;
      case gstElliptic: {
        // Dividing by 1.4 instead of 2 makes the largest ellipse cover the corners. At the corner
        // (w/2, h/2), (0.5·1.4)² + (0.5·1.4)² = 0.98 < 1, so the corner lies inside.
        const int a = int(std::lround(dx / 1.4)), b = int(std::lround(dy / 1.4));
        canvas->Ellipse(s.Left - a, s.Top - b, s.Left + a, s.Top + b);
        break;
      }
      case gstTopLeft:
        // Grows from the top-left seed toward the bottom-right by dx and dy.
        canvas->Rectangle(Normalized(s.Left, s.Top, s.Right + dx, s.Bottom + dy));
        break;
      case gstTopRight:
        canvas->Rectangle(Normalized(s.Left - dx, s.Top + dy, s.Right, s.Bottom));
        break;
      case gstBottomLeft:
        canvas->Rectangle(Normalized(s.Left + dx, s.Top - dy, s.Right, s.Bottom));
        break;
      case gstBottomRight:
        canvas->Rectangle(Normalized(s.Left - dx, s.Top - dy, s.Right, s.Bottom));
        break;
      case gstTopLeftDiagonal:
        // The visible part inside the area is a triangle at the corner, with legs 2·dx along the
        // top and about 2·dy down the side. For k = n its hypotenuse runs from (2w, 0) to (0, 2h),
        // which passes through the far corner (w, h), so the last band fills the area.
        canvas->Polygon({{s.Left, s.Top},
                         {s.Left + 2 * dx, s.Top},
                         {s.Left, s.Bottom + 2 * dy},
                         {s.Left - 2 * dx, s.Bottom + 2 * dy}});
        break;
      case gstTopRightDiagonal:
        canvas->Polygon({{s.Right, s.Top},
                         {s.Right - 2 * dx, s.Top},
                         {s.Right, s.Bottom + 2 * dy},
                         {s.Right + 2 * dx, s.Bottom + 2 * dy}});
        break;
      // Unreachable, because the horizontal style returned above. It is listed only to cover the
      // enumeration.
      case gstHorizontal:
        break;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Gradients

void FillGradient(TCanvas *canvas, const TRect &rect, TQELGradientStyle style, unsigned clip_offset, unsigned flags,
                  const TQELPalette & /*palette*/, const TQELColorList &colors) {
  // Every display this program runs on shows true colour, so realising a
  // palette changes no pixel: the palette's colours are the list's.
  if (canvas == nullptr || colors.empty() || rect.IsEmpty()) return;
  const int w = rect.Width(), h = rect.Height();
  // Offscreen drawing paints the whole gradient once into a bitmap of the rectangle's size and
  // copies it in one Draw. The clip flag and clip offset play no part in this path.
  if (flags & gfOffscreen) {
    TBitmap off(w, h);
    PaintGradient(off.Canvas(), 0, 0, w, h, style, colors);
    canvas->Draw(rect.Left, rect.Top, &off);
    return;
  }
  // Locals are destroyed in reverse order, so the clip guard declared below is released before
  // this state guard.
  CanvasStateGuard state(canvas);
  std::unique_ptr<ClipGuard> clip;
  if (flags & gfClip) {
    TRect c = rect;
    // clip_offset packs two signed 16-bit shifts: x in the low half and y in the high half. For
    // example, 0xFFFF0002 moves the clip 2 right and 1 up.
    if (clip_offset != 0)
      vcl::OffsetRect(c, std::int16_t(clip_offset & 0xFFFF), std::int16_t((clip_offset >> 16) & 0xFFFF));
    // Without gfClip, the ellipse, square and diagonal shapes can paint past the rectangle,
    // because their largest bands extend beyond it.
    clip = std::make_unique<ClipGuard>(canvas, c);
  }
  PaintGradient(canvas, rect.Left, rect.Top, w, h, style, colors);
}

// Builds `count` colours running from `from` to `to`, and hands them to FillGradient with the
// caller's clip offset and flags.
void DrawGradient(TCanvas *canvas, const TRect &rect, TColor from, unsigned clip_offset, unsigned flags,
                  TQELGradientStyle style, int count, TColor to) {
  TQELColorList list;
  BuildGradientColors(from, to, count, true, &list);
  const TQELPalette palette = (flags & gfPalette) ? CreateGradientPalette(list) : nullptr;
  FillGradient(canvas, rect, style, clip_offset, flags, palette, list);
}

// Takes style, palette and colours from the stored gradient, with no clip offset.
void DrawGradient(TCanvas *canvas, const TRect &rect, const TQELGradient &gradient, unsigned flags) {
  FillGradient(canvas, rect, gradient.Style(), 0, flags, gradient.Palette(), gradient.Colors());
}

// ---------------------------------------------------------------------------
// Glyph and text

unsigned AlignmentTextFlags(TQELAlignment alignment) {
  // Indexed by the alignment's position, so the alignment must be one of the nine values. The
  // entry is OR-ed into the text format by DrawGlyphText.
  static const unsigned kFlags[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
  return kFlags[alignment];
}

TRect AlignRect(TQELAlignment alignment, const TRect &inner, const TRect &outer) {
  // The nine positions run row by row (top, centre, bottom), three columns
  // each (left, centre, right): 0, a half or all of the room left over.
  const int w = inner.Width(), h = inner.Height();
  const int column = int(alignment) % 3, row = int(alignment) / 3;
  // The column or row multiplies before the halving, so 0, 1 or 2 gives none, half or all of the
  // room. For example, with outer width 100 and inner width 30, the columns start at 0, 35 and 70
  // from the left edge.
  return vcl::Bounds(outer.Left + column * (outer.Width() - w) / 2, outer.Top + row * (outer.Height() - h) / 2, w, h);
}

// Measures text and glyph, lays them out in one box, and places that box in rect. It then draws
// the text, arrow and glyph unless dfMeasureOnly is set, and always returns the rectangles it
// placed. Text measuring and drawing go through the 3D text routines.
TQELGlyphTextResult DrawGlyphText(TCanvas *canvas, const QString &text, const TQEL3DCaption *caption, unsigned flags,
                                  unsigned format, const TQELGlyphTextLayout *layout, const vcl::TBitmap *glyph,
                                  const vcl::TBitmap *mask, const TRect &rect, const TRect *cell) {
  TQELGlyphTextResult result;
  if (canvas == nullptr) return result;
  // Used when no layout is given, so every later layout access has an object.
  static const TQELGlyphTextLayout kDefaultLayout;
  if (layout == nullptr) layout = &kDefaultLayout;
  // Only a button layout carries an arrow; any other layout draws none.
  const auto *button = dynamic_cast<const TQELButtonLayout *>(layout);
  const bool arrow = button != nullptr && button->Arrow();
  const TQELArrowPosition arrow_pos = arrow ? button->ArrowPosition() : apRightText;
  const int arrow_size = arrow ? button->ArrowSize() : 0;
  // The widest row DrawArrow draws runs from x to x + 2·size − 1; for size 4 this is 7.
  const int arrow_width = 2 * arrow_size - 1;
  const int arrow_room = arrow ? arrow_width + button->ArrowIndent() : 0;

  // Word wrapping and tab expansion are forced on, whatever format the caller passed.
  format |= vcl::DT_WORDBREAK | vcl::DT_EXPANDTABS;
  if (flags & dfAlignedText) format |= AlignmentTextFlags(layout->Alignment());

  // 1-2. Sizes.
  TSize ts = MeasureText3D(canvas, text, caption, flags, format, rect.Width());
  // A glyph counts only when its bitmap is non-empty and any given cell is non-empty.
  const bool has_glyph = glyph != nullptr && !glyph->Empty() && (cell == nullptr || !cell->IsEmpty());
  // With a cell, only that cell of the bitmap is shown, so its size is the image size.
  const TSize image_size = cell != nullptr ? TSize{cell->Width(), cell->Height()}
                                           : (glyph != nullptr ? TSize{glyph->Width(), glyph->Height()} : TSize{});
  TSize gs = has_glyph ? image_size : TSize{0, 0};
  // Spacing is used only when both text and glyph are present, so a lone item does not get a gap.
  const int spacing = (!text.isEmpty() && has_glyph) ? layout->Spacing() : 0;
  // The arrow's room widens whichever item it sits beside, and its size raises that item's height
  // if the item is shorter.
  if (arrow) {
    if (arrow_pos == apRightGlyph || arrow_pos == apLeftGlyph) {
      gs.cx += arrow_room;
      gs.cy = std::max(gs.cy, arrow_size);
    } else {
      ts.cx += arrow_room;
      ts.cy = std::max(ts.cy, arrow_size);
    }
  }

  // 3. Glyph and text inside their common box: side by side or stacked is
  // the same arrangement along one axis or the other.
  const TQELTextArrange arrange = layout->AlignText2Glyph();
  // Arrangements from taTop onward in the enumeration stack vertically; the earlier ones sit side
  // by side.
  const bool stacked = arrange >= taTop;
  const bool glyph_first =
      arrange == taRight || arrange == taRightTop || arrange == taBottom || arrange == taBottomLeft;
  // The four plain arrangements centre the smaller item across the box; the others keep both items
  // at the box's starting edge.
  const bool centred = arrange == taRight || arrange == taLeft || arrange == taTop || arrange == taBottom;
  auto along = [&](const TSize &size) { return stacked ? size.cy : size.cx; };
  auto across = [&](const TSize &size) { return stacked ? size.cx : size.cy; };
  // For example, glyph 16×16 side by side before text 40×12 with spacing 4 (taRight) gives a 60×16
  // box, the glyph at (0, 0) and the text at (20, 2).
  const int box_along = along(gs) + spacing + along(ts);
  const int box_across = std::max(across(gs), across(ts));
  const int g_along = glyph_first ? 0 : along(ts) + spacing;
  const int t_along = glyph_first ? along(gs) + spacing : 0;
  const int g_across = centred ? (box_across - across(gs)) / 2 : 0;
  const int t_across = centred ? (box_across - across(ts)) / 2 : 0;
  const int bw = stacked ? box_across : box_along, bh = stacked ? box_along : box_across;
  const int gx = stacked ? g_across : g_along, gy = stacked ? g_along : g_across;
  const int tx = stacked ? t_across : t_along, ty = stacked ? t_along : t_across;

  // 4. The box in the rectangle.
  const TRect box_size = vcl::Rect(0, 0, bw, bh);
  // dfTopLeft pins the box to the rectangle's corner, ignoring the layout's alignment.
  const TRect box =
      (flags & dfTopLeft) ? vcl::Bounds(rect.Left, rect.Top, bw, bh) : AlignRect(layout->Alignment(), box_size, rect);
  // The text sits one pixel in from the box's corner; the glyph does not.
  TRect text_rect = vcl::Bounds(box.Left + tx + 1, box.Top + ty + 1, ts.cx, ts.cy);
  TRect glyph_rect = vcl::Bounds(box.Left + gx, box.Top + gy, gs.cx, gs.cy);
  vcl::OffsetRect(text_rect, layout->OffsetX(), layout->OffsetY());
  vcl::OffsetRect(glyph_rect, layout->OffsetX(), layout->OffsetY());

  // Where the text itself goes: the arrow's room is not the text's.
  TRect text_draw = text_rect;
  if (arrow && arrow_pos == apLeftText) text_draw.Left += arrow_room;
  if (arrow && arrow_pos == apRightText) text_draw.Right -= arrow_room;
  TRect image_rect = glyph_rect;
  if (arrow && arrow_pos == apLeftGlyph) image_rect.Left += arrow_room;
  if (arrow && arrow_pos == apRightGlyph) image_rect.Right -= arrow_room;

  const bool draw = !(flags & dfMeasureOnly);
  // 5. The text.
  if (draw && !text.isEmpty()) DrawText3D(canvas, text, caption, nullptr, flags, format, text_draw);

  // 6. The arrow.
  if (draw && arrow) {
    int x = 0, y = 0;
    const bool on_text = arrow_pos == apRightText || arrow_pos == apLeftText;
    const TRect &ref = on_text ? text_rect : glyph_rect;
    // The arrow is centred vertically on the item it sits beside.
    y = ref.Top + ref.Height() / 2 - arrow_size / 2;
    switch (arrow_pos) {
      case apRightText:
        // With aligned text, the right-side arrow starts arrow_size + 1 from the right edge;
        // otherwise it starts arrow_width + 1 from it.
        x = (flags & dfAlignedText) ? text_rect.Right - arrow_size - 1 : text_rect.Right - arrow_width - 1;
        break;
      case apLeftText:
        x = text_rect.Left;
        break;
      case apRightGlyph:
        x = glyph_rect.Right - arrow_width;
        break;
      case apLeftGlyph:
        x = glyph_rect.Left;
        break;
    }
    // Shape 1 is the downward-pointing arrow; disabled arrows are drawn etched.
    DrawArrow(canvas, x, y, (flags & dfEnabled) != 0, 1, button->ArrowColor(), arrow_size);
  }

  // 7. The glyph.
  if (draw && has_glyph) {
    // The glyph is drawn at its natural size from image_rect's top-left. It uses the mask when one
    // is given, and the bitmap's transparent colour otherwise.
    const TRect at = vcl::Bounds(image_rect.Left, image_rect.Top, image_size.cx, image_size.cy);
    DrawImage(canvas, at, glyph, mask, glyph->TransparentColor(), mask != nullptr ? imMasked : imTransparent, cell);
  }

  // 8. What was placed.
  result.TextRect = text_rect;
  result.GlyphRect = glyph_rect;
  vcl::UnionRect(result.UnionRect, text_rect, glyph_rect);
  // Measuring always reports the union as the focus rectangle, whatever focus flags were passed.
  const unsigned focus = (flags & dfMeasureOnly) ? dfFocusBoth : (flags & (dfFocusText | dfFocusGlyph | dfFocusBoth));
  if (focus & dfFocusBoth)
    result.FocusRect = result.UnionRect;
  else if (focus & dfFocusGlyph)
    result.FocusRect = glyph_rect;
  else if (focus & dfFocusText)
    result.FocusRect = text_rect;
  // A chosen focus rectangle is grown by one pixel. With no focus flag, the rectangle is rect
  // shrunk by one pixel.
  if (focus != 0) {
    vcl::InflateRect(result.FocusRect, 1, 1);
  } else {
    result.FocusRect = rect;
    vcl::InflateRect(result.FocusRect, -1, -1);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Frames

bool DrawBevel(TCanvas *canvas, TRect &rect, TQELBevelStyle style, int width, TColor color_a, TColor color_b) {
  // Returns false and leaves rect untouched when nothing is drawn; bvShadow is not drawn here.
  if (canvas == nullptr || width <= 0 || style == bvNone || style == bvShadow) return false;
  // In every path color_a paints the bottom-right and color_b the top-left, so the swap turns a
  // raised bevel into a lowered one.
  if (style == bvLowered || style == bvFrameLowered) std::swap(color_a, color_b);
  if (style == bvNormal) color_a = color_b = vcl::clBlack;
  CanvasStateGuard state(canvas);
  const TRect r = rect;
  // Each pass draws two frames, one anchored at the bottom-right and one at the top-left, each
  // inset by one more pixel. The returned interior is shrunk by width + 1 on every side.
  if (style == bvFrameLowered || style == bvFrameRaised) {
    for (int i = 0; i < width; ++i) {
      canvas->Brush()->SetColor(color_a);
      canvas->FrameRect(vcl::Rect(r.Left + i + 1, r.Top + i + 1, r.Right, r.Bottom));
      canvas->Brush()->SetColor(color_b);
      canvas->FrameRect(vcl::Rect(r.Left, r.Top, r.Right - i - 1, r.Bottom - i - 1));
    }
    rect = vcl::Rect(r.Left + width + 1, r.Top + width + 1, r.Right - width - 1, r.Bottom - width - 1);
    return true;
  }
  // A one-pixel bevel is drawn as lines: first left and top in color_b, then right and bottom in
  // color_a. The lines sit on the last column and row inside the rectangle.
  if (width == 1) {
    const int right = r.Right - 1, bottom = r.Bottom - 1;
    canvas->Pen()->SetStyle(vcl::psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(color_b);
    canvas->MoveTo(r.Left, bottom);
    canvas->LineTo(r.Left, r.Top);
    canvas->LineTo(right, r.Top);
    canvas->Pen()->SetColor(color_a);
    canvas->LineTo(right, bottom);
    canvas->LineTo(r.Left, bottom);
    vcl::InflateRect(rect, -1, -1);
    return true;
  }
  // Wider bevels are two filled polygons: the bottom-right L-shape in color_a, then the top-left
  // L-shape in color_b. Each is w deep and meets the other along the corner diagonals.
  const int w = width;
  SolidFill(canvas, color_a);
  canvas->Polygon({{r.Left, r.Bottom},
                   {r.Right, r.Bottom},
                   {r.Right, r.Top},
                   {r.Right - w, r.Top + w},
                   {r.Right - w, r.Bottom - w},
                   {r.Left + w, r.Bottom - w}});
  SolidFill(canvas, color_b);
  canvas->Polygon({{r.Left, r.Top},
                   {r.Right, r.Top},
                   {r.Right - w, r.Top + w},
                   {r.Left + w, r.Top + w},
                   {r.Left + w, r.Bottom - w},
                   {r.Left, r.Bottom}});
  vcl::InflateRect(rect, -w, -w);
  return true;
}

// Fills a shadow d pixels deep along the right and bottom, starting d pixels in from the top and
// left. Unless no_corners is set, the two uncovered corner squares are painted with the background
// colour. The frame is then drawn frame_width times inward on the area left over, which rect
// returns.
void DrawShadowFrame(TCanvas *canvas, TRect &rect, TColor frame_color, bool no_corners, int frame_width,
                     int shadow_depth, TColor back_color, TColor shadow_color) {
  if (canvas == nullptr) return;
  CanvasStateGuard state(canvas);
  // A negative depth counts as no shadow.
  const int d = std::max(shadow_depth, 0);
  const TRect r = rect;
  if (d > 0) {
    SolidFill(canvas, shadow_color);
    canvas->FillRect(vcl::Rect(r.Right - d, r.Top + d, r.Right, r.Bottom));
    canvas->FillRect(vcl::Rect(r.Left + d, r.Bottom - d, r.Right, r.Bottom));
    if (!no_corners) {
      SolidFill(canvas, back_color);
      canvas->FillRect(vcl::Rect(r.Right - d, r.Top, r.Right, r.Top + d));
      canvas->FillRect(vcl::Rect(r.Left, r.Bottom - d, r.Left + d, r.Bottom));
    }
  }
  rect = vcl::Rect(r.Left, r.Top, r.Right - d, r.Bottom - d);
  canvas->Brush()->SetColor(frame_color);
  // The loop stops early once the rectangle is empty, so a thick frame on a small area does not
  // draw inverted frames.
  for (int i = 0; i < frame_width && !rect.IsEmpty(); ++i) {
    canvas->FrameRect(rect);
    vcl::InflateRect(rect, -1, -1);
  }
}

// Each style draws one or two edges through vcl::DrawEdge. r is a reference to rect, so the
// one-pixel shifts of the Ext and window-border styles reach the caller. e is added to the flag
// word passed for the style.
void DrawBorder(TCanvas *canvas, TRect &rect, TQELBorderStyle style, unsigned e) {
  if (canvas == nullptr) return;
  using vcl::DrawEdge;
  TRect &r = rect;
  switch (style) {
    case lsNone:
      break;
    case lsSingle:
      DrawEdge(canvas, r, vcl::BDR_SUNKENOUTER, e + 0x3003);
      DrawEdge(canvas, r, vcl::BDR_RAISEDOUTER, 0x000C);
      break;
    case lsLowered:
      DrawEdge(canvas, r, vcl::EDGE_SUNKEN, e + 0x300F);
      break;
    case lsRaised:
      DrawEdge(canvas, r, vcl::EDGE_RAISED, e + 0x300F);
      break;
    case lsRaisedspb:
      DrawEdge(canvas, r, vcl::BDR_RAISEDOUTER, e + 0x300F);
      DrawEdge(canvas, r, vcl::BDR_RAISEDINNER, 0x200C);
      break;
    case lsLoweredspb:
      DrawEdge(canvas, r, vcl::BDR_SUNKENOUTER, e + 0x200F);
      DrawEdge(canvas, r, vcl::BDR_SUNKENINNER, e + 0x2003);
      break;
    case lsRaisedExt:
      DrawEdge(canvas, r, vcl::BDR_RAISEDOUTER, e + 0x300F);
      DrawEdge(canvas, r, vcl::BDR_RAISEDINNER, 0x200C);
      r.Top += 1;
      r.Left += 1;
      break;
    case lsLoweredExt:
      DrawEdge(canvas, r, vcl::BDR_SUNKENOUTER, e + 0x200F);
      DrawEdge(canvas, r, vcl::BDR_SUNKENINNER, 0x2003);
      r.Right -= 1;
      r.Bottom -= 1;
      break;
    case lsFrameInset:
      DrawEdge(canvas, r, vcl::EDGE_ETCHED, e + 0x200F);
      break;
    case lsFrameOffset:
      DrawEdge(canvas, r, vcl::BDR_RAISEDINNER, e + 0x200F);
      DrawEdge(canvas, r, vcl::BDR_SUNKENOUTER, e + 0x200F);
      break;
    case lsWindowBorder:
      DrawEdge(canvas, r, vcl::BDR_RAISEDOUTER, e + 0x200C);
      r.Top += 1;
      r.Left += 1;
      DrawEdge(canvas, r, vcl::BDR_RAISEDINNER, e + 0x200F);
      break;
    case lsSingleRaised:
      DrawEdge(canvas, r, vcl::BDR_RAISEDINNER, e + 0x200F);
      break;
    case lsSingleLowered:
      DrawEdge(canvas, r, vcl::BDR_SUNKENOUTER, e + 0x200F);
      break;
    case lsDoubleRaised:
      DrawEdge(canvas, r, vcl::BDR_RAISEDINNER, e + 0x200F);
      DrawEdge(canvas, r, vcl::BDR_RAISEDINNER, e + 0x200F);
      break;
    case lsDoubleLowered:
      DrawEdge(canvas, r, vcl::BDR_SUNKENOUTER, e + 0x200F);
      DrawEdge(canvas, r, vcl::BDR_SUNKENOUTER, e + 0x200F);
      break;
  }
}

// The thickness reserved for each border style: none is 0, the single styles 1, and every other
// style 2.
int BorderWidth(TQELBorderStyle style) {
  switch (style) {
    case lsNone:
      return 0;
    case lsSingle:
    case lsSingleRaised:
    case lsSingleLowered:
      return 1;
    default:
      return 2;
  }
}

void DrawArrow(TCanvas *canvas, int x, int y, bool enabled, int shape, TColor color, int size) {
  // Sizes outside 2 to 15 draw nothing.
  if (canvas == nullptr || size < 2 || size > 15) return;
  CanvasStateGuard state(canvas);
  canvas->Pen()->SetStyle(vcl::psSolid);
  canvas->Pen()->SetWidth(1);
  auto one = [&](int ax, int ay, TColor c) {
    canvas->Pen()->SetColor(c);
    // Shape 1 points down: rows shrink by one pixel on each side, from 2·size − 1 wide, with a
    // single tip pixel at row size − 1. Any other shape is an upward triangle centred on x +
    // size/2 whose rows widen downward.
    if (shape == 1) {
      for (int i = 0; i < size - 1; ++i) {
        canvas->MoveTo(ax + i, ay + i);
        canvas->LineTo(ax + 2 * size - i - 1, ay + i);
      }
      canvas->SetPixel(ax + size - 1, ay + size - 1, ColorToRGB(c));
    } else {
      const int cx = ax + size / 2;
      for (int i = 0; i < size; ++i) {
        canvas->MoveTo(cx - i, ay + i);
        canvas->LineTo(cx + i + 1, ay + i);
      }
    }
  };
  if (enabled) {
    one(x, y, color);
  } else {
    // Disabled arrows are a highlight copy one pixel down and right with a grey copy over it,
    // which gives an etched look.
    one(x + 1, y + 1, vcl::clHighlightText);
    one(x, y, vcl::clGrayText);
  }
}

// ---------------------------------------------------------------------------
// Images

namespace {

// The source with its hidden pixels made transparent.
QImage MaskedImage(const TBitmap *source, const TBitmap *mask, TColor transparent, unsigned flags) {
  // Converting to ARGB32 gives every pixel an alpha channel, so setting a pixel to 0 makes it
  // fully transparent.
  QImage img = source->Image().convertToFormat(QImage::Format_ARGB32);
  // Any non-black mask pixel hides the source pixel. Only the area both images share is tested.
  if (mask != nullptr && !mask->Empty()) {
    const QImage &m = mask->Image();
    for (int y = 0; y < img.height() && y < m.height(); ++y)
      for (int x = 0; x < img.width() && x < m.width(); ++x)
        if ((m.pixel(x, y) & 0xFFFFFF) != 0) img.setPixel(x, y, 0);
  } else if (flags & (imTransparent | imMasked)) {
    const QRgb key = vcl::ColorToQColor(ColorToRGB(transparent)).rgb() & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == key) img.setPixel(x, y, 0);
  }
  return img;
}

}  // namespace

// Masks the source, optionally crops it to a cell, then draws it into rect in one mode. The modes
// are checked in the order tiled, proportional, stretch, centred, then plain at the top-left. The
// copy mode is set to source copy for the drawing and restored afterwards.
void DrawImage(TCanvas *canvas, const TRect &rect, const TBitmap *source, const TBitmap *mask, TColor transparent,
               unsigned flags, const TRect *cell) {
  if (canvas == nullptr || source == nullptr || source->Empty() || rect.IsEmpty()) return;
  QImage img = MaskedImage(source, mask, transparent, flags);
  if (cell != nullptr) {
    // Only the part of the cell that lies on the bitmap.
    const QRect part = vcl::ToQRect(*cell).intersected(img.rect());
    if (part.isEmpty()) return;
    img = img.copy(part);
  }
  const int sw = img.width(), sh = img.height();
  const QRect whole(0, 0, sw, sh);
  std::unique_ptr<ClipGuard> clip;
  // Tiled and centred images can exceed rect, so those modes clip to it. The plain top-left mode
  // clips only when imClip is given.
  if (flags & (imClip | imCenter | imTiled)) clip = std::make_unique<ClipGuard>(canvas, rect);
  const vcl::TCopyMode saved_mode = canvas->CopyMode();
  canvas->SetCopyMode(vcl::cmSrcCopy);
  if (flags & imTiled) {
    // Tiles start at rect's top-left and step by the image size. The clip cuts off the last row
    // and column.
    for (int y = rect.Top; y < rect.Bottom; y += sh)
      for (int x = rect.Left; x < rect.Right; x += sw) canvas->DrawImage(vcl::Bounds(x, y, sw, sh), img, whole);
  } else if (flags & (imProportional | imProportionalDown)) {
    // The fit ratio is the smaller of the two axis ratios. For example, an image of 40×40 in a
    // rect of 100×50 gives scale 1.25, so it is drawn 50×50 and centred 25 pixels in from the
    // left. imProportionalDown alone caps the scale at 1, so it never enlarges.
    double scale = std::min(double(rect.Width()) / sw, double(rect.Height()) / sh);
    if ((flags & imProportionalDown) && !(flags & imProportional)) scale = std::min(scale, 1.0);
    // Each side is at least one pixel, so an extreme shrink still draws something.
    const int w = std::max(1, int(std::lround(sw * scale))), h = std::max(1, int(std::lround(sh * scale)));
    canvas->DrawImage(vcl::Bounds(rect.Left + (rect.Width() - w) / 2, rect.Top + (rect.Height() - h) / 2, w, h), img,
                      whole);
  } else if (flags & imStretch) {
    canvas->DrawImage(rect, img, whole);
  } else if (flags & imCenter) {
    canvas->DrawImage(vcl::Bounds(rect.Left + (rect.Width() - sw) / 2, rect.Top + (rect.Height() - sh) / 2, sw, sh),
                      img, whole);
  } else {
    canvas->DrawImage(vcl::Bounds(rect.Left, rect.Top, sw, sh), img, whole);
  }
  canvas->SetCopyMode(saved_mode);
}

// Only the rectangle's size is used: the bitmap is resized to it, with negative sides treated as
// 0, and filled completely. Its position is ignored.
void FillBitmap(TBitmap *bitmap, const TRect &rect, TColor color) {
  if (bitmap == nullptr) return;
  bitmap->SetSize(std::max(rect.Width(), 0), std::max(rect.Height(), 0));
  if (bitmap->Empty()) return;
  bitmap->Canvas()->Brush()->SetColor(color);
  bitmap->Canvas()->Brush()->SetStyle(vcl::bsSolid);
  bitmap->Canvas()->FillRect(vcl::Rect(0, 0, bitmap->Width(), bitmap->Height()));
}

void MakeDisabledGlyph(const TBitmap *source, TBitmap *dest) {
  if (source == nullptr || dest == nullptr) return;
  if (source->Empty()) {
    dest->SetSize(0, 0);
    return;
  }
  QImage img = source->Image().convertToFormat(QImage::Format_RGB32);
  // The top-left pixel is taken as the background; every pixel of that exact colour is left as it
  // is.
  const QRgb background = img.pixel(0, 0);
  auto brightness = [](QRgb p) { return qRed(p) + qGreen(p) + qBlue(p); };
  // brightness sums the three channels, 0 to 765. Its average over the non-background pixels sets
  // the thresholds below.
  long long sum = 0, count = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != background) {
        sum += brightness(img.pixel(x, y));
        ++count;
      }
  // An image that is all background is copied unchanged.
  if (count > 0) {
    // For example, an average of 300 gives m = −100. Brightness above 450 becomes white, above 150
    // light, and above −50 dark; since brightness is never negative, no pixel turns black in that
    // case.
    const int m = 200 - int(std::lround(double(sum) / double(count)));
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    const QRgb light = vcl::ColorToQColor(ColorToRGB(vcl::clBtnHighlight)).rgb();
    const QRgb dark = vcl::ColorToQColor(ColorToRGB(vcl::clBtnShadow)).rgb();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        if (p == background) continue;
        const int v = brightness(p);
        img.setPixel(x, y, v > m + 550 ? white : v > m + 250 ? light : v > m + 50 ? dark : black);
      }
  }
  dest->SetImage(img);
  // The transparent mode, and for a fixed mode the transparent colour, carry over, so the result
  // is drawn transparently like the source.
  dest->SetTransparentMode(source->TransparentMode());
  if (source->TransparentMode() == vcl::tmFixed) dest->SetTransparentColor(source->TransparentColor());
}

void MakeMaskPair(TCanvas *source, const TRect &area, TColor transparent, TBitmap *image, TBitmap *mask) {
  if (source == nullptr || image == nullptr || mask == nullptr || area.IsEmpty()) return;
  // Grabs the area from the canvas as 32-bit RGB; a null grab leaves both bitmaps untouched.
  QImage img = source->GrabImage(vcl::ToQRect(area)).convertToFormat(QImage::Format_RGB32);
  if (img.isNull()) return;
  QImage m(img.size(), QImage::Format_RGB32);
  // Forcing alpha to opaque on both sides compares only RGB.
  const QRgb key = vcl::ColorToQColor(ColorToRGB(transparent)).rgb() | 0xFF000000u;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // Transparent pixels become white in the mask and black in the image; all other pixels are
      // black in the mask and keep their colour.
      const bool clear = (img.pixel(x, y) | 0xFF000000u) == key;
      m.setPixel(x, y, clear ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
      if (clear) img.setPixel(x, y, qRgb(0, 0, 0));
    }
  image->SetImage(img);
  mask->SetImage(m);
}

void IconToBitmap(const vcl::TIcon *icon, TColor back_color, TBitmap *bitmap) {
  if (icon == nullptr || bitmap == nullptr) return;
  // The bitmap gets the icon's size and the background colour, so the icon's transparent parts
  // show that colour.
  FillBitmap(bitmap, vcl::Rect(0, 0, icon->Width(), icon->Height()), back_color);
  if (!bitmap->Empty()) bitmap->Canvas()->Draw(0, 0, icon);
}

void DrawEmbossedGlyph(TCanvas *canvas, int x, int y, const TBitmap *glyph) {
  if (canvas == nullptr || glyph == nullptr || glyph->Empty()) return;
  // The glyph's shape, in one colour at a time; its transparent pixels
  // leave the background alone.
  const QImage shape = MaskedImage(glyph, nullptr, glyph->TransparentColor(), imTransparent);
  auto tinted = [&](TColor color) {
    QImage out = shape;
    const QRgb c = vcl::ColorToQColor(ColorToRGB(color)).rgb();
    for (int j = 0; j < out.height(); ++j)
      for (int i = 0; i < out.width(); ++i)
        if (qAlpha(out.pixel(i, j)) != 0) out.setPixel(i, j, c);
    return out;
  };
  const vcl::TCopyMode saved_mode = canvas->CopyMode();
  canvas->SetCopyMode(vcl::cmSrcCopy);
  const QRect whole(0, 0, shape.width(), shape.height());
  // The highlight copy goes one pixel down and right, then the shadow copy is drawn over it at (x,
  // y), leaving a highlight rim on the lower-right.
  canvas->DrawImage(vcl::Bounds(x + 1, y + 1, shape.width(), shape.height()), tinted(vcl::clBtnHighlight), whole);
  canvas->DrawImage(vcl::Bounds(x, y, shape.width(), shape.height()), tinted(vcl::clBtnShadow), whole);
  canvas->SetCopyMode(saved_mode);
}

// Fills the face, then draws the frame for the look. rect is passed by reference and ends as the
// area inside the frame.
void DrawButtonFrame(TCanvas *canvas, TRect &rect, TQELButtonLook look, const TQELButtonState &state,
                     TColor face_color) {
  if (canvas == nullptr || rect.IsEmpty()) return;
  CanvasStateGuard guard(canvas);
  // A latched button draws its frame as pressed even when it is not held down.
  const bool down = state.Down || state.Latched;
  // The face: plain, or, held down, the checkerboard of the face colour.
  canvas->Pen()->SetStyle(vcl::psClear);
  // Latched but not held: the face is a pattern brush. The pattern comes from the application when
  // one is running; otherwise a local one is made and released at return. The brush bitmap is
  // reset to none after the fill, before `own` can be released.
  if (state.Latched && !state.Down) {
    std::unique_ptr<TBitmap> own;
    const TBitmap *pattern = nullptr;
    if (TQELApplication *app = CurrentQELApplication()) {
      pattern = app->GetPatternBitmap(face_color);
    } else {
      own = vcl::AllocPatternBitmap(vcl::clWhite, face_color);
      pattern = own.get();
    }
    canvas->Brush()->SetBitmap(pattern);
    canvas->FillRect(rect);
    canvas->Brush()->SetBitmap(nullptr);
  } else {
    SolidFill(canvas, face_color);
    canvas->FillRect(rect);
  }

  // blAuto is drawn as blWin95.
  if (look == blAuto) look = blWin95;
  switch (look) {
    case blWin31: {
      const TRect outer = rect;
      TRect r = rect;
      // The outer edges are drawn on copies, so they do not move rect; rect is then taken one
      // pixel in from the outer edge.
      vcl::DrawEdge(canvas, r, vcl::BDR_SUNKENOUTER, vcl::BF_TOPLEFT | vcl::BF_SOFT);
      r = outer;
      vcl::DrawEdge(canvas, r, vcl::BDR_RAISEDOUTER, vcl::BF_BOTTOMRIGHT);
      // For the default button, the four outer corner pixels are set to the button face colour,
      // which rounds the corners.
      if (state.Default) {
        const TColor face = ColorToRGB(vcl::clBtnFace);
        canvas->SetPixel(outer.Left, outer.Top, face);
        canvas->SetPixel(outer.Right - 1, outer.Top, face);
        canvas->SetPixel(outer.Left, outer.Bottom - 1, face);
        canvas->SetPixel(outer.Right - 1, outer.Bottom - 1, face);
      }
      rect = outer;
      vcl::InflateRect(rect, -1, -1);
      if (down) {
        vcl::DrawEdge(canvas, rect, vcl::BDR_SUNKENINNER, vcl::BF_TOPLEFT | vcl::BF_ADJUST);
      } else {
        vcl::DrawEdge(canvas, rect, vcl::BDR_RAISEDINNER, vcl::BF_RECT | vcl::BF_ADJUST);
        // Two raised inner passes make the up state two pixels thick.
        vcl::DrawEdge(canvas, rect, vcl::BDR_RAISEDINNER, vcl::BF_RECT | vcl::BF_ADJUST);
      }
      break;
    }
    case blWin95:
    case blAuto:
      // Up buttons get a single raised border. Down buttons get a full sunken edge when SunkenEdge
      // is set, and a single lowered border otherwise.
      if (!down)
        DrawBorder(canvas, rect, lsSingleRaised);
      else if (state.SunkenEdge)
        vcl::DrawEdge(canvas, rect, vcl::EDGE_SUNKEN, vcl::BF_RECT | vcl::BF_ADJUST);
      else
        DrawBorder(canvas, rect, lsSingleLowered);
      break;
    case blFlat: {
      // Dark on the side the light does not reach: black when down, grey
      // when up.
      canvas->Brush()->SetStyle(vcl::bsSolid);
      // The one-pixel frame leaves rect one pixel smaller on each side.
      canvas->Brush()->SetColor(down ? vcl::clBlack : TColor(0x808080));
      canvas->FrameRect(rect);
      vcl::InflateRect(rect, -1, -1);
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Windows

namespace {

TRect ScreenBounds(bool work_area) {
  const QScreen *screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a fixed 1024×768 area is used.
  if (screen == nullptr) return vcl::Rect(0, 0, 1024, 768);
  return vcl::FromQRect(work_area ? screen->availableGeometry() : screen->geometry());
}

}  // namespace

// Returns the screen, its work area, or a form's bounds. When the main or active form does not
// exist, the whole screen is used.
TRect GetReferenceRect(TQELDlgPosRel relative) {
  vcl::TCustomForm *form = nullptr;
  switch (relative) {
    case brScreen:
      return ScreenBounds(false);
    case brScreenWorkArea:
      return ScreenBounds(true);
    case brMainForm:
      if (vcl::Application != nullptr) form = vcl::Application->MainForm();
      break;
    case brActiveWindow:
      if (vcl::Screen != nullptr) form = vcl::Screen->ActiveForm();
      break;
  }
  return form != nullptr ? form->BoundsRect() : ScreenBounds(false);
}

// Places a window of the given size in r by the position: left, centre or right, and top, centre
// or bottom. Any position not listed keeps r's top-left. For example, r = (0, 0, 800, 600), size
// 200×100 and bpCenter give (300, 250).
TPoint PlaceRect(const TSize &size, const TRect &r, TQELDlgPosition position, const TRect &screen) {
  const int w = size.cx, h = size.cy;
  int x = r.Left, y = r.Top;
  const int cx = r.Left + (r.Width() - w) / 2, cy = r.Top + (r.Height() - h) / 2;
  switch (position) {
    case bpTopCenter:
      x = cx;
      break;
    case bpTopRight:
      x = r.Right - w;
      break;
    case bpCenterLeft:
      y = cy;
      break;
    case bpCenter:
      x = cx, y = cy;
      break;
    case bpCenterRight:
      x = r.Right - w, y = cy;
      break;
    case bpBottomLeft:
      y = r.Bottom - h;
      break;
    case bpBottomCenter:
      x = cx, y = r.Bottom - h;
      break;
    case bpBottomRight:
      x = r.Right - w, y = r.Bottom - h;
      break;
    default:
      break;
  }
  // A reference larger than the screen must not push the window off it:
  // clamp to the screen's own edges.
  if (y + h > screen.Bottom) y = screen.Bottom - h;
  if (x + w > screen.Right) x = screen.Right - w;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  return {x, y};
}

void PlaceWindow(vcl::TCustomForm *form, const TRect &reference, TQELDlgPosition position) {
  if (form == nullptr) return;
  // The window keeps its size and is placed against the whole screen, not the work area.
  const TPoint p = PlaceRect({form->Width(), form->Height()}, reference, position, ScreenBounds(false));
  form->SetBounds(p.X, p.Y, form->Width(), form->Height());
}

}  // namespace qel
