// The 3D text of qelgraph.h: measuring and drawing a caption in its 3D
// style, spaced out or turned.
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <functional>

#include "controls/styled/qelgraph.h"
#include "controls/styled/qelpaint_internal.h"

namespace qel {

using detail::CanvasStateGuard;
using detail::ClipGuard;
using vcl::TSize;

// ---------------------------------------------------------------------------
// 3D text

namespace {

// The style a caption's copies are drawn in: a disabled caption may be
// drawn sunken whatever its own style.
TQELThreeDStyle DrawnStyle(const TQEL3DCaption *caption, unsigned flags) {
  if ((flags & dfEnabled) || caption->DisabledStyle() == dsNone) return caption->Style();
  if (caption->DisabledStyle() == ds3d || (caption->DisabledStyle() == dsAuto && (flags & dfAutoDisabled)))
    return tdSunken;
  return caption->Style();
}

// How much the copies of `style` add to the text's width and height.
int StyleDepth(const TQEL3DCaption *caption, TQELThreeDStyle style) {
  switch (style) {
    case tdSunken:
    case tdRaised:
      return caption->LightDepth();
    case tdShadow:
    case tdOutline:
    case tdExtrude:
    case tdExtrudeEnh:
      return caption->ShadowDepth();
    case tdSunkenShadow:
    case tdRaisedShadow:
    case tdPColorSunken:
    case tdPColorRaised:
      return caption->LightDepth() + caption->ShadowDepth();
    case tdNone:
      break;
  }
  return 0;
}

}  // namespace

int Caption3DDepth(const TQEL3DCaption *caption) {
  return caption == nullptr ? 0 : StyleDepth(caption, caption->Style());
}

namespace {

// How one copy of the text is put on the canvas: by DrawText, or, for
// rotated or spaced-out text, line by line. Level text is aligned in the
// rectangle as DrawText would; turned text is turned as one block about
// its start, and the block so turned stands in the rectangle from its
// top-left corner on, so that it lies where the layout measured it.
struct TextPen {
  TCanvas *canvas;
  QString text;
  unsigned format;
  int angle;    // degrees
  int tracing;  // extra pixels after each character

  bool Simple() const { return angle == 0 && tracing == 0; }

  // Width of one line with the extra spacing.
  int LineWidth(const QString &line) const { return canvas->TextWidth(line) + tracing * int(line.size()); }
  int LineHeight() const { return canvas->TextHeight(QStringLiteral("Wg")); }

  // The lines of the text, accelerator marks taken out unless DT_NOPREFIX.
  QStringList Lines() const {
    QString plain = text;
    if (!(format & vcl::DT_NOPREFIX)) {
      plain.replace(QLatin1String("&&"), QString(QChar(0x1)));
      plain.remove(QLatin1Char('&'));
      plain.replace(QChar(0x1), QLatin1Char('&'));
    }
    return plain.split(QLatin1Char('\n'));
  }

  // The size of the lines one under the other, before any turning.
  TSize Block() const {
    const QStringList lines = Lines();
    int width = 0;
    for (const QString &line : lines) width = std::max(width, LineWidth(line));
    return {width, LineHeight() * int(lines.size())};
  }

  // Where a point of the level block goes when the block turns by the
  // angle (anticlockwise on the screen) about its start.
  QPointF Turned(double x, double y) const {
    const double a = -angle * M_PI / 180.0;
    return {x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
  }

  // The turned block's bounding box, about the block's start.
  QRectF TurnedBox() const {
    const TSize b = Block();
    const QPointF corners[] = {Turned(0, 0), Turned(b.cx, 0), Turned(0, b.cy), Turned(b.cx, b.cy)};
    double l = corners[0].x(), t = corners[0].y(), r = l, bottom = t;
    for (const QPointF &c : corners) {
      l = std::min(l, c.x());
      r = std::max(r, c.x());
      t = std::min(t, c.y());
      bottom = std::max(bottom, c.y());
    }
    return {QPointF(l, t), QPointF(r, bottom)};
  }

  // The room the text takes as drawn when not Simple().
  TSize Extent() const {
    if (angle == 0) return Block();
    const QRectF box = TurnedBox();
    return {int(std::lround(box.width())), int(std::lround(box.height()))};
  }

  // Calls `line_at` with each line of the text and its top-left corner,
  // aligned in `r` by the format as DrawText would.
  void ForEachLine(const TRect &r, const std::function<void(const QString &, int, int)> &line_at) const {
    const QStringList lines = Lines();
    const int line_height = LineHeight();
    int y = r.Top;
    if ((format & vcl::DT_SINGLELINE) && (format & vcl::DT_VCENTER)) y = r.Top + (r.Height() - line_height) / 2;
    if ((format & vcl::DT_SINGLELINE) && (format & vcl::DT_BOTTOM)) y = r.Bottom - line_height;
    for (const QString &line : lines) {
      int x = r.Left;
      const int width = LineWidth(line);
      if (format & vcl::DT_CENTER)
        x = r.Left + (r.Width() - width) / 2;
      else if (format & vcl::DT_RIGHT)
        x = r.Right - width;
      line_at(line, x, y);
      y += line_height;
    }
  }

  // Calls `piece_at` with each piece of the text (a line, or each
  // character when spaced out) and its start in the level block, lines
  // aligned by the format within the block's width.
  void ForEachPiece(const std::function<void(const QString &, int, int)> &piece_at) const {
    const int block_width = Block().cx, line_height = LineHeight();
    int y = 0;
    for (const QString &line : Lines()) {
      int x = 0;
      if (format & vcl::DT_CENTER)
        x = (block_width - LineWidth(line)) / 2;
      else if (format & vcl::DT_RIGHT)
        x = block_width - LineWidth(line);
      if (tracing == 0) {
        piece_at(line, x, y);
      } else {
        for (const QChar c : line) {
          piece_at(QString(c), x, y);
          x += canvas->TextWidth(QString(c)) + tracing;
        }
      }
      y += line_height;
    }
  }

  // The block's start on the canvas when its turned box stands at `r`'s
  // top-left corner.
  QPointF TurnedStart(const TRect &r) const {
    const QRectF box = TurnedBox();
    return {r.Left - box.left(), r.Top - box.top()};
  }

  void Draw(const TRect &r, TColor color) const {
    canvas->Font()->SetColor(color);
    if (Simple()) {
      TRect box = r;
      vcl::DrawText(canvas, text, box, format);
      return;
    }
    if (angle != 0) {
      // Each piece turns about its own start, which lies where the turned
      // block puts it.
      const QPointF start = TurnedStart(r);
      ForEachPiece([&](const QString &piece, int x, int y) {
        const QPointF at = start + Turned(x, y);
        canvas->TextOut(int(std::lround(at.x())), int(std::lround(at.y())), piece);
      });
      return;
    }
    ForEachLine(r, [&](const QString &line, int x, int y) {
      for (const QChar c : line) {
        canvas->TextOut(x, y, QString(c));
        x += canvas->TextWidth(QString(c)) + tracing;
      }
    });
  }

  // The outline of the text stroked with a pen of `width`.
  void Outline(const TRect &r, TColor color, int width) const {
    QPainter *p = canvas->Painter();
    if (p == nullptr) return;
    const QFont f = canvas->Font()->ToQFont();
    const QFontMetrics fm(f);
    QPainterPath path;
    p->save();
    p->setClipRect(vcl::ToQRect(canvas->ClipRect()), Qt::IntersectClip);
    if (angle != 0) {
      // The level block's path, turned into place.
      ForEachPiece([&](const QString &piece, int x, int y) { path.addText(QPointF(x, y + fm.ascent()), f, piece); });
      const QPointF start = TurnedStart(r);
      p->translate(start);
      p->rotate(-angle);
    } else {
      ForEachLine(r, [&](const QString &line, int x, int y) {
        for (const QChar c : line) {
          path.addText(QPointF(x, y + fm.ascent()), f, QString(c));
          x += canvas->TextWidth(QString(c)) + tracing;
        }
      });
    }
    p->setRenderHint(QPainter::Antialiasing, false);
    p->strokePath(path, QPen(vcl::ColorToQColor(color), std::max(width, 1)));
    p->restore();
  }
};

}  // namespace

TSize MeasureText3D(TCanvas *canvas, const QString &text, const TQEL3DCaption *caption, unsigned flags, unsigned format,
                    int width) {
  if (canvas == nullptr || text.isEmpty()) return {0, 0};
  const auto *fx = dynamic_cast<const TQELFxCaption *>(caption);
  const TextPen pen{canvas, text, format, fx != nullptr ? fx->Angle() : 0, caption != nullptr ? caption->Tracing() : 0};
  TSize size;
  if (pen.Simple()) {
    TRect r = vcl::Rect(0, 0, std::max(width, 1), 0);
    vcl::DrawText(canvas, text, r, format | vcl::DT_CALCRECT);
    size = {r.Width(), r.Height()};
    if (!(format & vcl::DT_SINGLELINE)) {
      // DrawText measures its lines the font's height apart but draws them
      // its line spacing apart: the gaps between the lines count too, or
      // the last line loses its lower part.
      const QFont font = canvas->TextFont();
      QPaintDevice *device = canvas->Device();
      const QFontMetrics fm = device != nullptr ? QFontMetrics(font, device) : QFontMetrics(font);
      const QFontMetricsF exact = device != nullptr ? QFontMetricsF(font, device) : QFontMetricsF(font);
      const int lines = fm.height() > 0 ? size.cy / fm.height() : 1;
      // Each line starts on a whole pixel, the leading before it.
      double top = 0;
      for (int i = 1; i < lines; ++i) top = std::ceil(top + exact.height() + exact.leading());
      size.cy = std::max(size.cy, int(top) + fm.height());
    }
  } else {
    size = pen.Extent();
  }
  // The copies of the style the text is drawn in, which for a disabled
  // caption may not be its own.
  const int depth = caption != nullptr ? StyleDepth(caption, DrawnStyle(caption, flags)) : 0;
  return {size.cx + depth, size.cy + depth};
}

void DrawText3D(TCanvas *canvas, const QString &text, const TQEL3DCaption *caption, const TRect *clip, unsigned flags,
                unsigned format, const TRect &rect) {
  if (canvas == nullptr || text.isEmpty() || rect.IsEmpty()) return;
  CanvasStateGuard state(canvas);
  std::unique_ptr<ClipGuard> clipping;
  if (flags & dfClip) clipping = std::make_unique<ClipGuard>(canvas, clip != nullptr ? *clip : rect);
  if (caption == nullptr) {
    TRect r = rect;
    vcl::DrawText(canvas, text, r, format);
    return;
  }

  // Measured in the same style (MeasureText3D), so the copies fit.
  const TQELThreeDStyle style = DrawnStyle(caption, flags);
  TColor text_color;
  if ((flags & dfEnabled) || caption->DisabledStyle() == dsNone) {
    text_color =
        (style == tdPColorSunken || style == tdPColorRaised) ? canvas->Brush()->Color() : canvas->Font()->Color();
  } else {
    text_color = vcl::clGrayText;
  }

  TRect r = rect;
  int angle = 0;
  if (const auto *fx = dynamic_cast<const TQELFxCaption *>(caption)) {
    r.Left += fx->PosX();
    r.Top += fx->PosY();
    angle = fx->Angle();
  }
  // The rotated copies draw with a rotated copy of the font, whose
  // orientation is in tenths of a degree.
  constexpr int kTenthsPerDegree = 10;
  const int saved_orientation = canvas->Font()->Orientation();
  if (angle != 0) canvas->Font()->SetOrientation(angle * kTenthsPerDegree);
  canvas->Brush()->SetStyle(vcl::bsClear);
  const TextPen pen{canvas, text, format, angle, caption->Tracing()};

  const int l = caption->LightDepth(), s = caption->ShadowDepth();
  const TColor light = caption->LightColor(), shadow = caption->ShadowColor();
  // Each copy moves the rectangle on from where the previous one left it.
  auto copy = [&](int dx, int dy, TColor color) {
    vcl::OffsetRect(r, dx, dy);
    pen.Draw(r, color);
  };
  switch (style) {
    case tdNone:
      copy(0, 0, text_color);
      break;
    case tdSunken:
      r.Right -= l;
      copy(l, l, light);
      copy(-l, -l, text_color);
      break;
    case tdRaised:
      r.Right -= l;
      copy(0, 0, light);
      copy(l, l, text_color);
      break;
    case tdSunkenShadow:
    case tdPColorSunken:
      r.Right -= l + s;
      copy(0, 0, shadow);
      copy(l + s, l + s, light);
      copy(-l, -l, text_color);
      break;
    case tdRaisedShadow:
    case tdPColorRaised:
      r.Right -= l + s;
      copy(l + s, l + s, shadow);
      copy(-(l + s), -(l + s), light);
      copy(l, l, text_color);
      break;
    case tdShadow:
      r.Right -= s;
      copy(s, s, shadow);
      copy(-s, -s, text_color);
      break;
    case tdOutline:
      vcl::OffsetRect(r, s / 2, s / 2);
      pen.Outline(r, text_color, s);
      break;
    case tdExtrude:
    case tdExtrudeEnh: {
      int sx = 1, sy = 1, x0 = 0, y0 = 0;
      switch (caption->Orientation()) {
        case toBottomLeft:
          x0 = 0, y0 = s + 1, sx = 1, sy = -1;
          break;
        case toBottomRight:
          x0 = s + 1, y0 = s + 1, sx = -1, sy = -1;
          break;
        case toTopLeft:
          x0 = 0, y0 = 0, sx = 1, sy = 1;
          break;
        case toTopRight:
          x0 = s + 1, y0 = 0, sx = -1, sy = 1;
          break;
      }
      vcl::OffsetRect(r, x0, y0);
      for (int i = 0; i < s; ++i) {
        pen.Draw(r, style == tdExtrude ? shadow : BlendColor(shadow, light, s - i - 1, s));
        vcl::OffsetRect(r, sx, sy);
      }
      pen.Draw(r, text_color);
      break;
    }
  }
  if (angle != 0) canvas->Font()->SetOrientation(saved_orientation);
}

}  // namespace qel
