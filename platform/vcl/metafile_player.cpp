// The metafile player: a record's fields read with bounds checks, and
// `TEmfPlayer`, which draws records on a QPainter keeping the playing state
// (objects, selections, clip, transform, text settings); see metafile.h.
// Damaged records raise EInvalidGraphic rather than being drawn.
#include <QFontMetricsF>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/rtl/cp1252.h"
#include "platform/vcl/metafile.h"
#include "platform/vcl/metafile_emf.h"

namespace vcl {

using namespace emf;

// Reads a little-endian 32-bit field at a byte offset within the record. The offset is tested
// against Size before the subtraction, so Size - offset cannot wrap; with Size 12, offset 8 passes
// and offset 10 raises Damaged.
std::uint32_t TEmfRecord::UInt(std::uint32_t offset) const {
  if (offset > Size || Size - offset < 4) Damaged(QStringLiteral("record %1 is too short").arg(Type));
  return qFromLittleEndian<std::uint32_t>(Data + offset);
}

// Same bytes as UInt, taken as two's complement, so 0xFFFFFFFF reads as -1.
std::int32_t TEmfRecord::Int(std::uint32_t offset) const { return std::int32_t(UInt(offset)); }

float TEmfRecord::Float(std::uint32_t offset) const {
  // The float's bits are copied from the checked 32-bit read; NaN and infinities pass through here
  // and are rejected by the callers that need finite values.
  const std::uint32_t u = UInt(offset);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Only the two text-out record types carry text; any other type yields an empty string.
QString TEmfRecord::Text() const {
  if (Type != EMR_EXTTEXTOUTW && Type != EMR_EXTTEXTOUTA) return QString();
  // The character count is at 44 and the text's byte offset at 48.
  const std::uint32_t n = UInt(44);
  const std::uint32_t off = UInt(48);
  // The count is widened to 64 bits before doubling, so a huge count of UTF-16 units cannot wrap
  // into a small byte size that would pass the check below.
  const std::uint64_t bytes = Type == EMR_EXTTEXTOUTW ? std::uint64_t(n) * 2 : n;
  if (off > Size || bytes > Size - off) Damaged(QStringLiteral("text beyond its record"));
  // Single-byte text is read as code page 1252.
  if (Type == EMR_EXTTEXTOUTA) return rtl::FromCp1252(reinterpret_cast<const char *>(Data + off), qsizetype(n));
  QString s(qsizetype(n), Qt::Uninitialized);
  // Each UTF-16 unit becomes one QChar as it stands; the check above keeps every read within the
  // record.
  for (std::uint32_t i = 0; i < n; ++i) s[qsizetype(i)] = QChar(qFromLittleEndian<std::uint16_t>(Data + off + 2 * i));
  return s;
}

TPoint TEmfRecord::TextPoint() const { return {Int(36), Int(40)}; }

// QRect built from two corner points treats right and bottom as inclusive, so the stored values
// are used as they are.
QRect TEmfRecord::Bounds() const {
  constexpr std::uint32_t kLeft = 8, kTop = 12, kRight = 16, kBottom = 20;
  return {QPoint(Int(kLeft), Int(kTop)), QPoint(Int(kRight), Int(kBottom))};
}

// ---------------------------------------------------------------------------
// Playing

namespace {

// Coordinates and sizes read from a file are brought within a range far
// beyond any page before any arithmetic is done on them (a damaged record
// may hold -2147483648, whose one-past-the-edge neighbour overflows).
constexpr std::int32_t kCoordLimit = 1 << 26;
// Clamps a signed field to ±2^26, so later additions and subtractions such as "- 1" or "rr - l"
// stay well inside int.
int Coord(const TEmfRecord &r, std::uint32_t offset) { return std::clamp(r.Int(offset), -kCoordLimit, kCoordLimit); }

}  // namespace

// One slot of the object table: a pen, brush or font created by a record, copied into the state
// when selected.
struct TEmfPlayer::Object {
  enum Kind { Pen, Brush, Font } kind = Pen;
  QPen pen;
  QBrush brush;
  TEmfFont font;
};

// Everything EMR_SAVEDC copies and EMR_RESTOREDC brings back, clip included. The defaults are a
// black 1-pixel pen, a white brush, black text on white, opaque background mode and a top-left
// text alignment.
struct TEmfPlayer::State {
  QPen pen = QPen(Qt::black, 1);
  QBrush brush = QBrush(Qt::white);
  TEmfFont font;
  std::uint32_t text_color = 0;
  std::uint32_t bk_color = 0xFFFFFF;
  int bk_mode = 2;
  std::uint32_t text_align = 0;
  int fill_mode = 1;
  QPoint pos;
  QTransform xf;
  std::optional<QRegion> clip;  // in the picture's device pixels
};

TEmfPlayer::TEmfPlayer(QPainter *painter, const QRectF &frame, const QRectF &target, int handle_count)
    : painter_(painter), state_(std::make_unique<State>()) {
  // Handle 0 is reserved, so even a table of one slot only makes every handle fail object_index;
  // the upper bound caps the allocation a header can ask for.
  objects_.resize(size_t(std::clamp(handle_count, 1, 65535)));
  // base_ maps the picture's frame onto the target. With frame (0,0,100,50) and target
  // (10,20,200,100), the point (100,50) goes to (100·2+10, 50·2+20) = (210,120). A frame of zero
  // or negative size leaves base_ as the identity.
  if (frame.width() > 0 && frame.height() > 0) {
    base_.translate(target.left(), target.top());
    base_.scale(target.width() / frame.width(), target.height() / frame.height());
    base_.translate(-frame.left(), -frame.top());
  }
  state_->font.FaceName = QStringLiteral("System");
  if (painter_ != nullptr) {
    // This save is matched by the restore in the destructor; ApplyClip restores and saves again,
    // so the caller's own painter state always sits one level down.
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, false);
  }
}

TEmfPlayer::~TEmfPlayer() {
  if (painter_ != nullptr) painter_->restore();
}

// The accessors below report the current playing state.
const TEmfFont &TEmfPlayer::Font() const { return state_->font; }
TColor TEmfPlayer::TextColor() const { return TColor(state_->text_color & 0xFFFFFF); }
TColor TEmfPlayer::BkColor() const { return TColor(state_->bk_color & 0xFFFFFF); }
QTransform TEmfPlayer::WorldTransform() const { return state_->xf; }

// Converts the selected logical font to a QFont.
QFont TEmfPlayer::QtFont() const {
  const TEmfFont &lf = state_->font;
  QFont f(lf.FaceName);
  // A negative height is the character height in pixels. A positive one is a cell height, scaled
  // by 7/8 and rounded: 16 gives (112+4)/8 = 14.
  int px = lf.Height < 0 ? -lf.Height : (lf.Height * 7 + 4) / 8;
  if (px <= 0) px = 11;
  f.setPixelSize(std::min(px, 32767));
  // Weight 0 or below means a normal weight of 400.
  f.setWeight(QFont::Weight(lf.Weight <= 0 ? 400 : std::clamp(lf.Weight, 1, 1000)));
  f.setItalic(lf.Italic);
  f.setUnderline(lf.Underline);
  f.setStrikeOut(lf.StrikeOut);
  // The low two bits equal to 1 mark a fixed-pitch font; quality 3 turns antialiasing off.
  if ((lf.PitchAndFamily & 3) == 1) f.setFixedPitch(true);
  if (lf.Quality == 3) f.setStyleStrategy(QFont::NoAntialias);
  // Texts were laid out with the font's design metrics (a recording
  // canvas's); hinted ones would move the letters apart on a printer.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

// Called before each drawing step, since ApplyClip and text output leave other transforms, pens
// and modes on the painter. The record's world transform comes first, then base_.
void TEmfPlayer::Apply() {
  painter_->setWorldTransform(state_->xf * base_);
  painter_->setPen(state_->pen);
  painter_->setBrush(state_->brush);
  painter_->setBrushOrigin(0, 0);
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The caller's own clip stays: the player's save of the painter holds it,
// and every clip of the records is intersected with it.
void TEmfPlayer::SetClip(const std::optional<QRegion> &region) {
  // The region is stored even without a painter, so a later restore can still compare clips.
  state_->clip = region;
  if (painter_ != nullptr) ApplyClip();
}

void TEmfPlayer::ApplyClip() {
  // Restoring drops the previous record clip, and saving again keeps one level for the next call.
  // The region is in the picture's device pixels, so only base_ maps it.
  painter_->restore();
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  if (state_->clip) {
    painter_->setWorldTransform(base_);
    painter_->setClipRegion(*state_->clip, Qt::IntersectClip);
  }
}

void TEmfPlayer::DrawLine(QPoint from, QPoint to) {
  // Nothing is drawn without a painter or with a null pen.
  if (painter_ == nullptr || state_->pen.style() == Qt::NoPen) return;
  Apply();
  // Thin lines leave out their last pixel: from (0,0) to (5,0) draws (0,0) to (4,0). Only the sign
  // of each axis steps back, so a diagonal loses one pixel. A line of zero length draws nothing.
  if (state_->pen.width() <= 1) {
    // The end point is not drawn.
    const QPoint back(Sign(to.x() - from.x()), Sign(to.y() - from.y()));
    if (from == to) return;
    painter_->drawLine(from, to - back);
  } else {
    painter_->drawLine(from, to);
  }
}

void TEmfPlayer::DrawDib(const TEmfRecord &r, QRect dest, QRect src, std::uint32_t off_bmi, std::uint32_t cb_bmi,
                         std::uint32_t off_bits, std::uint32_t cb_bits, std::uint32_t rop, int alpha,
                         bool premultiplied) {
  // A header size of 0 means the record holds no bitmap, so the raster operation alone decides the
  // fill.
  if (cb_bmi == 0) {
    // No source: a pattern operation.
    if (painter_ == nullptr) return;
    Apply();
    painter_->setPen(Qt::NoPen);
    if (rop == cmBlackness)
      painter_->fillRect(dest.normalized(), Qt::black);
    else if (rop == cmWhiteness)
      painter_->fillRect(dest.normalized(), Qt::white);
    else if (rop == cmDstInvert) {
      painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
      painter_->fillRect(dest.normalized(), Qt::white);
    } else if (state_->brush.style() != Qt::NoBrush) {
      painter_->fillRect(dest.normalized(), state_->brush);
    }
    return;
  }
  // Each offset is checked before its size is subtracted, so neither check can wrap. The header
  // must hold the 40-byte BITMAPINFOHEADER whose fields are read next.
  if (off_bmi > r.Size || cb_bmi > r.Size - off_bmi || off_bits > r.Size || cb_bits > r.Size - off_bits ||
      cb_bmi < 40) {
    Damaged(QStringLiteral("bitmap beyond its record"));
  }
  const unsigned char *h = r.Data + off_bmi;
  // Width at 4, height at 8 and bit count at 14 of the info header. A positive height means rows
  // are stored bottom-up.
  const std::int32_t w = qFromLittleEndian<std::int32_t>(h + 4);
  const std::int32_t hh = qFromLittleEndian<std::int32_t>(h + 8);
  const std::uint16_t bpp = qFromLittleEndian<std::uint16_t>(h + 14);
  QImage img;
  if (premultiplied) {
    // Blended bitmaps must be 32-bit with a positive width and a nonzero height; INT32_MIN is
    // refused along with these.
    if (bpp != 32 || w <= 0 || hh == 0 || hh == INT32_MIN) Damaged(QStringLiteral("blended bitmap not of 32 bits"));
    const std::int64_t rows = std::abs(std::int64_t(hh));
    // The product is formed in 64 bits, so a large width times rows cannot wrap below cb_bits.
    if (std::int64_t(w) * rows * 4 > std::int64_t(cb_bits)) Damaged(QStringLiteral("bitmap bits missing"));
    img = QImage(w, int(rows), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < int(rows); ++y) {
      // For bottom-up data the first image row is the last stored one: with 10 rows, y 0 reads
      // stored row 9.
      const unsigned char *line = r.Data + off_bits + qsizetype(hh > 0 ? rows - 1 - y : y) * w * 4;
      QRgb *out = reinterpret_cast<QRgb *>(img.scanLine(y));
      for (int x = 0; x < w; ++x) {
        const unsigned char *px = line + 4 * x;
        const int a = px[3];
        // Channels are stored B, G, R, A. Each colour is capped at alpha to keep valid
        // premultiplied values: (B 200, G 10, R 90, A 100) becomes red 90, green 10, blue 100.
        out[x] = qRgba(std::min<int>(px[2], a), std::min<int>(px[1], a), std::min<int>(px[0], a), a);
      }
    }
  } else {
    TBitmap bmp;
    QByteArray dib(reinterpret_cast<const char *>(h), qsizetype(cb_bmi));
    dib.append(reinterpret_cast<const char *>(r.Data + off_bits), qsizetype(cb_bits));
    // A loader failure is reported as a damaged metafile with the loader's message.
    try {
      bmp.LoadFromDib(dib);
    } catch (const EInvalidGraphic &e) {
      Damaged(e.Message());
    }
    img = bmp.Image();
  }
  // Decoding comes before this test, so playing without a painter still checks every bitmap.
  if (painter_ == nullptr) return;
  // Source rectangles of bottom-up bitmaps count from the bottom row.
  if (hh > 0) src.moveTop(img.height() - src.top() - src.height());
  // A negative destination width or height mirrors the image and turns the rectangle into one with
  // a positive extent over the same area.
  if (dest.width() < 0) {
    img = img.mirrored(true, false);
    dest = QRect(dest.left() + dest.width(), dest.top(), -dest.width(), dest.height());
  }
  if (dest.height() < 0) {
    img = img.mirrored(false, true);
    dest = QRect(dest.left(), dest.top() + dest.height(), dest.width(), -dest.height());
  }
  Apply();
  painter_->setCompositionMode(ModeOfRop(rop));
  // The constant alpha becomes the painter's opacity and is reset after the draw.
  if (alpha < 255) painter_->setOpacity(alpha / 255.0);
  painter_->drawImage(dest, img, src);
  painter_->setOpacity(1.0);
}

void TEmfPlayer::Play(const TEmfRecord &r) {
  State &s = *state_;
  // Reads n points, with the count at count_at and the points from first. The 16-bit forms take 4
  // bytes per point and the others 8; the 64-bit size check covers every read in the loop.
  auto point_list = [&](std::uint32_t count_at, std::uint32_t first, bool small) {
    const std::uint32_t n = r.UInt(count_at);
    const std::uint64_t need = std::uint64_t(n) * (small ? 4 : 8);
    if (first > r.Size || need > r.Size - first) Damaged(QStringLiteral("points beyond their record"));
    QPolygon poly;
    poly.resize(qsizetype(n));
    for (std::uint32_t i = 0; i < n; ++i) {
      if (small) {
        poly[qsizetype(i)] = QPoint(qFromLittleEndian<std::int16_t>(r.Data + first + 4 * i),
                                    qFromLittleEndian<std::int16_t>(r.Data + first + 4 * i + 2));
      } else {
        poly[qsizetype(i)] = QPoint(Coord(r, first + 8 * i), Coord(r, first + 8 * i + 4));
      }
    }
    return poly;
  };
  // Returns the slot itself, so callers can replace or reset it. Handle 0 and handles past the
  // table raise Damaged.
  auto object_index = [&](std::uint32_t ih) -> std::unique_ptr<Object> & {
    if (ih == 0 || ih >= objects_.size()) Damaged(QStringLiteral("object handle %1 out of range").arg(ih));
    return objects_[ih];
  };
  // The six floats are m11, m12, m21, m22, dx, dy, in QTransform's constructor order. Each must be
  // finite and within the limits of TransformValueFits.
  auto transform_at = [&](std::uint32_t o) {
    float v[6];
    for (int i = 0; i < 6; ++i) {
      v[i] = r.Float(o + 4 * std::uint32_t(i));
      if (!std::isfinite(v[i])) Damaged(QStringLiteral("transform not a number"));
      if (!TransformValueFits(i, v[i])) Damaged(QStringLiteral("transform out of range"));
    }
    return QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
  };

  switch (r.Type) {
    // The state setters only store values; they take effect at the next drawing record.
    case EMR_SETBKMODE:
      s.bk_mode = r.Int(8);
      break;
    case EMR_SETBKCOLOR:
      s.bk_color = r.UInt(8);
      break;
    case EMR_SETTEXTCOLOR:
      s.text_color = r.UInt(8);
      break;
    case EMR_SETTEXTALIGN:
      s.text_align = r.UInt(8);
      break;
    case EMR_SETPOLYFILLMODE:
      s.fill_mode = r.Int(8);
      break;
    case EMR_MOVETOEX:
      s.pos = QPoint(Coord(r, 8), Coord(r, 12));
      break;
    case EMR_LINETO: {
      const QPoint to(Coord(r, 8), Coord(r, 12));
      // Draws from the current position, which then moves to the end point.
      DrawLine(s.pos, to);
      s.pos = to;
      break;
    }
    case EMR_SETPIXELV: {
      // Read before drawing: loading plays without a painter to check
      // every record.
      const QRect pixel(Coord(r, 8), Coord(r, 12), 1, 1);
      const QColor color = FromColorRef(r.UInt(16));
      if (painter_ == nullptr) break;
      Apply();
      painter_->fillRect(pixel, color);
      break;
    }
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: {
      // The box's right and bottom are one past its last pixel.
      const int l = std::min(Coord(r, 8), Coord(r, 16)), rr = std::max(Coord(r, 8), Coord(r, 16));
      const int t = std::min(Coord(r, 12), Coord(r, 20)), b = std::max(Coord(r, 12), Coord(r, 20));
      if (painter_ == nullptr || std::int64_t(rr) - l < 1 || std::int64_t(b) - t < 1) break;
      Apply();
      const QRect inner(l, t, rr - l - 1, b - t - 1);
      if (r.Type == EMR_ELLIPSE) {
        painter_->drawEllipse(inner);
      } else if (s.pen.style() == Qt::NoPen) {
        // Without a pen, only the interior is filled.
        if (s.brush.style() != Qt::NoBrush && !inner.isEmpty()) painter_->fillRect(inner, s.brush);
      } else {
        painter_->drawRect(inner);
      }
      break;
    }
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYGON16:
    case EMR_POLYLINE16: {
      const bool small = r.Type == EMR_POLYGON16 || r.Type == EMR_POLYLINE16;
      const QPolygon poly = point_list(24, 28, small);
      if (painter_ == nullptr) break;
      Apply();
      if (r.Type == EMR_POLYGON || r.Type == EMR_POLYGON16) {
        // Fill mode 2 is winding; any other value fills alternately.
        painter_->drawPolygon(poly, s.fill_mode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
      } else {
        painter_->drawPolyline(poly);
      }
      break;
    }
    case EMR_POLYPOLYGON: {
      const std::uint32_t polys = r.UInt(24);
      const std::uint32_t total = r.UInt(28);
      // The whole layout, a 32-byte head, one 4-byte count per polygon and 8 bytes per point, is
      // checked in 64 bits before anything is read. This keeps polys * 4 from wrapping below.
      const std::uint64_t need = 32 + std::uint64_t(polys) * 4 + std::uint64_t(total) * 8;
      if (need > r.Size) Damaged(QStringLiteral("polygons beyond their record"));
      QPainterPath path;
      path.setFillRule(s.fill_mode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
      std::uint32_t at = 32 + polys * 4;
      std::uint64_t used = 0;
      for (std::uint32_t i = 0; i < polys; ++i) {
        const std::uint32_t n = r.UInt(32 + 4 * i);
        used += n;
        // The running sum of the counts may not exceed the declared total, so point reads stay
        // within the size checked above.
        if (used > total) Damaged(QStringLiteral("polygon counts exceed the points"));
        QPolygon poly;
        poly.resize(qsizetype(n));
        for (std::uint32_t k = 0; k < n; ++k)
          poly[qsizetype(k)] = QPoint(Coord(r, at + 8 * k), Coord(r, at + 8 * k + 4));
        at += 8 * n;
        path.addPolygon(QPolygonF(poly));
        path.closeSubpath();
      }
      if (painter_ == nullptr) break;
      Apply();
      painter_->drawPath(path);
      break;
    }
    case EMR_SAVEDC:
      // The whole state is copied, clip and transform included.
      saved_.push_back(s);
      break;
    case EMR_RESTOREDC: {
      const std::int32_t n = r.Int(8);
      // Only relative restores exist in metafiles; others are ignored, as
      // is a restore of more than was saved.
      if (n < 0 && std::uint32_t(-std::int64_t(n)) <= saved_.size()) {
        // Restoring -n drops the n-1 newest saves and takes the next one. With three saves and n =
        // -2, two remain, the second is restored, and one is left.
        saved_.resize(saved_.size() - size_t(-std::int64_t(n)) + 1);
        const std::optional<QRegion> before = s.clip;
        s = saved_.back();
        saved_.pop_back();
        // The painter is only rebuilt when the clip actually differs.
        if (painter_ != nullptr && before != s.clip) ApplyClip();
      }
      break;
    }
    case EMR_SETWORLDTRANSFORM:
      s.xf = transform_at(8);
      break;
    case EMR_MODIFYWORLDTRANSFORM: {
      const QTransform t = transform_at(8);
      // Mode 1 resets to the identity. Mode 2 applies t before the current transform, mode 3 after
      // it, and mode 4 replaces it. Any other mode is damage.
      switch (r.UInt(32)) {
        case 1:
          s.xf = QTransform();
          break;
        case 2:
          s.xf = t * s.xf;
          break;
        case 3:
          s.xf = s.xf * t;
          break;
        case 4:
          s.xf = t;
          break;
        default:
          Damaged(QStringLiteral("unknown transform mode"));
      }
      break;
    }
    case EMR_CREATEPEN: {
      auto &slot = object_index(r.UInt(8));
      slot = std::make_unique<Object>();
      slot->kind = Object::Pen;
      // The style is at 12, the width's x at 16 and the colour at 24. The width is clamped to 0 to
      // 10000.
      slot->pen = PenFromBits(r.UInt(12), std::clamp(r.Int(16), 0, 10000), r.UInt(24));
      break;
    }
    case EMR_EXTCREATEPEN: {
      auto &slot = object_index(r.UInt(8));
      slot = std::make_unique<Object>();
      slot->kind = Object::Pen;
      // The extended pen keeps its style, width and colour at 28, 32 and 40.
      slot->pen = PenFromBits(r.UInt(28), std::clamp(r.Int(32), 0, 10000), r.UInt(40));
      break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      auto &slot = object_index(r.UInt(8));
      slot = std::make_unique<Object>();
      slot->kind = Object::Brush;
      const std::uint32_t style = r.UInt(12);
      const QColor c = FromColorRef(r.UInt(16));
      // Style 1 is a null brush and style 2 hatched with the hatch index at 20; every other style
      // is drawn solid.
      if (style == 1)
        slot->brush = QBrush(Qt::NoBrush);
      else if (style == 2)
        slot->brush = QBrush(c, HatchStyle(r.UInt(20)));
      else
        slot->brush = QBrush(c);
      break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      auto &slot = object_index(r.UInt(8));
      // The face name below is read raw from 40 up to 104 (32 UTF-16 units), so the record must
      // reach 104 bytes.
      if (r.Size < 104) Damaged(QStringLiteral("font record too short"));
      slot = std::make_unique<Object>();
      slot->kind = Object::Font;
      TEmfFont &f = slot->font;
      f.Height = Coord(r, 12);
      f.Width = Coord(r, 16);
      f.Escapement = r.Int(20);
      f.Weight = r.Int(28);
      // The bytes of this word hold italic, underline and strike-out flags and the charset, low to
      // high.
      const std::uint32_t flags = r.UInt(32);
      f.Italic = (flags & 0xFF) != 0;
      f.Underline = ((flags >> 8) & 0xFF) != 0;
      f.StrikeOut = ((flags >> 16) & 0xFF) != 0;
      f.Charset = int(flags >> 24);
      // Quality and pitch-and-family are the two upper bytes of the word at 36.
      f.Quality = int((r.UInt(36) >> 16) & 0xFF);
      f.PitchAndFamily = int((r.UInt(36) >> 24) & 0xFF);
      QString face;
      for (std::uint32_t i = 0; i < 32; ++i) {
        const std::uint16_t ch = qFromLittleEndian<std::uint16_t>(r.Data + 40 + 2 * i);
        if (ch == 0) break;
        face += QChar(ch);
      }
      f.FaceName = face;
      break;
    }
    case EMR_SELECTOBJECT: {
      const std::uint32_t ih = r.UInt(8);
      // The high bit marks a stock object, not a table handle.
      if (ih & kStock) {
        switch (ih) {
          case kWhiteBrush:
            s.brush = QBrush(Qt::white);
            break;
          case kBlackBrush:
            s.brush = QBrush(Qt::black);
            break;
          // Stock brushes 1 to 3 are light grey, grey and dark grey.
          case kStock | 1:
            s.brush = QBrush(QColor(192, 192, 192));
            break;
          case kStock | 2:
            s.brush = QBrush(QColor(128, 128, 128));
            break;
          case kStock | 3:
            s.brush = QBrush(QColor(64, 64, 64));
            break;
          case kNullBrush:
            s.brush = QBrush(Qt::NoBrush);
            break;
          case kWhitePen:
            s.pen = QPen(Qt::white, 1);
            break;
          case kBlackPen:
            s.pen = QPen(Qt::black, 1);
            break;
          case kNullPen:
            s.pen = QPen(Qt::NoPen);
            break;
          default:
            break;  // stock fonts and palettes: the font stays
        }
        break;
      }
      const auto &slot = object_index(ih);
      if (!slot) break;  // a deleted object: nothing changes, as on the platform
      if (slot->kind == Object::Pen)
        s.pen = slot->pen;
      else if (slot->kind == Object::Brush)
        s.brush = slot->brush;
      else
        s.font = slot->font;
      break;
    }
    // Emptying the slot leaves any pen, brush or font already copied into the state in use.
    case EMR_DELETEOBJECT:
      object_index(r.UInt(8)).reset();
      break;
    case EMR_EXTSELECTCLIPRGN: {
      const std::uint32_t cb = r.UInt(8);
      const std::uint32_t mode = r.UInt(12);
      if (cb > r.Size - 16) Damaged(QStringLiteral("clip region beyond its record"));
      // An empty region with mode 5 removes the record clip; with other modes it changes nothing.
      if (cb == 0) {
        if (mode == 5) SetClip(std::nullopt);
        break;
      }
      // The region header is 32 bytes, and its rectangles follow at 48 in 16 bytes each. Their
      // right and bottom are exclusive, hence the -1.
      if (cb < 32) Damaged(QStringLiteral("clip region header too short"));
      const std::uint32_t n = r.UInt(24);
      if (std::uint64_t(n) * 16 > cb - 32) Damaged(QStringLiteral("clip rectangles beyond the region"));
      QRegion region;
      for (std::uint32_t i = 0; i < n; ++i) {
        const QRect c(QPoint(Coord(r, 48 + 16 * i), Coord(r, 52 + 16 * i)),
                      QPoint(Coord(r, 56 + 16 * i) - 1, Coord(r, 60 + 16 * i) - 1));
        region += c;
      }
      // No clip is treated as a region far beyond any page, so every combining mode has something
      // to work on.
      const QRegion current = s.clip.value_or(QRegion(-1000000, -1000000, 2000000, 2000000));
      // Modes 1 to 4 intersect, unite, exclude-or and subtract; any other mode replaces the clip.
      switch (mode) {
        case 1:
          SetClip(current.intersected(region));
          break;
        case 2:
          SetClip(current.united(region));
          break;
        case 3:
          SetClip(current.xored(region));
          break;
        case 4:
          SetClip(current.subtracted(region));
          break;
        default:
          SetClip(region);
          break;
      }
      break;
    }
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT: {
      const QRect logical(QPoint(Coord(r, 8), Coord(r, 12)), QPoint(Coord(r, 16) - 1, Coord(r, 20) - 1));
      // Unlike region records, these rectangles are logical, so the world transform maps them into
      // device pixels.
      const QRegion device = s.xf.map(QRegion(logical));
      const QRegion current = s.clip.value_or(QRegion(-1000000, -1000000, 2000000, 2000000));
      SetClip(r.Type == EMR_INTERSECTCLIPRECT ? current.intersected(device) : current.subtracted(device));
      break;
    }
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
      const QString text = r.Text();
      const QPoint ref(r.TextPoint().X, r.TextPoint().Y);
      const std::uint32_t options = r.UInt(52);
      // The opaque rectangle's right and bottom are exclusive, like the clip rectangles.
      const QRect opaque(QPoint(Coord(r, 56), Coord(r, 60)), QPoint(Coord(r, 64) - 1, Coord(r, 68) - 1));
      if (painter_ == nullptr) break;
      Apply();
      const QFont f = QtFont();
      // Glyphs are rendered as images: text that would come out larger
      // than any page is left out rather than allocated.
      const QTransform device = painter_->combinedTransform();
      // The largest matrix entry estimates the scaling. A 20-pixel font at 300 times gives 6000,
      // which is over 4000 and is skipped.
      const double grow = std::max(
          {std::fabs(device.m11()), std::fabs(device.m12()), std::fabs(device.m21()), std::fabs(device.m22())});
      if (f.pixelSize() * grow > 4000.0) break;
      const QFontMetricsF fm(f);
      painter_->setFont(f);
      // Option 0x2 fills the rectangle with the background colour. Option 0x4 clips to it until
      // ApplyClip rebuilds the painter after the text.
      if ((options & 0x2) && !opaque.isEmpty()) painter_->fillRect(opaque, FromColorRef(s.bk_color));
      if (options & 0x4) painter_->setClipRect(opaque, Qt::IntersectClip);
      // With update-current-position set, the reference point is ignored.
      QPointF at = (s.text_align & TA_UPDATECP) ? QPointF(s.pos) : QPointF(ref);
      const double width = fm.horizontalAdvance(text);
      // Horizontal alignment is bits 6 and vertical bits 24. Top (0) moves the baseline down by
      // the ascent, and bottom moves it up by the descent.
      const std::uint32_t horiz = s.text_align & 6, vert = s.text_align & 24;
      if (horiz == TA_CENTER)
        at.rx() -= width / 2;
      else if (horiz == TA_RIGHT)
        at.rx() -= width;
      if (vert == 0)
        at.ry() += fm.ascent();
      else if (vert == TA_BOTTOM)
        at.ry() -= fm.descent();
      // Escapement is in tenths of a degree anticlockwise, so it is negated for Qt and turned
      // about the reference point.
      if (s.font.Escapement != 0) {
        painter_->translate(ref);
        painter_->rotate(-s.font.Escapement / 10.0);
        painter_->translate(-ref);
      }
      // Opaque background mode fills the text's box, unless option 0x2 already filled the
      // rectangle.
      if (s.bk_mode == 2 && !(options & 0x2)) {
        painter_->fillRect(QRectF(at.x(), at.y() - fm.ascent(), width, fm.height()), FromColorRef(s.bk_color));
      }
      // The painter that recorded the text drew its underline and strike-out
      // lines itself, and they are records of their own.
      QFont plain = f;
      plain.setUnderline(false);
      plain.setStrikeOut(false);
      painter_->setFont(plain);
      painter_->setPen(FromColorRef(s.text_color));
      painter_->drawText(at, text);
      if (options & 0x4) ApplyClip();
      // The current position advances by the rounded text width.
      if (s.text_align & TA_UPDATECP) s.pos.rx() += int(std::lround(width));
      break;
    }
    case EMR_STRETCHDIBITS: {
      const QRect dest(Coord(r, 8 + 16), Coord(r, 28), Coord(r, 72), Coord(r, 76));
      const QRect src(Coord(r, 32), Coord(r, 36), Coord(r, 40), Coord(r, 44));
      // The header and bits are given by their offset and size, with the raster operation at 68
      // and full opacity.
      DrawDib(r, dest, src, r.UInt(48), r.UInt(52), r.UInt(56), r.UInt(60), r.UInt(68), 255, false);
      break;
    }
    case EMR_BITBLT: {
      const QRect dest(Coord(r, 24), Coord(r, 28), Coord(r, 32), Coord(r, 36));
      // BitBlt copies without scaling, so the source takes the destination's size.
      const QRect src(Coord(r, 44), Coord(r, 48), dest.width(), dest.height());
      DrawDib(r, dest, src, r.UInt(84), r.UInt(88), r.UInt(92), r.UInt(96), r.UInt(40), 255, false);
      break;
    }
    case EMR_ALPHABLEND: {
      const QRect dest(Coord(r, 24), Coord(r, 28), Coord(r, 32), Coord(r, 36));
      const std::uint32_t blend = r.UInt(40);
      const QRect src(Coord(r, 44), Coord(r, 48), Coord(r, 100), Coord(r, 104));
      // Bit 24 of the blend word marks per-pixel alpha, and bits 16 to 23 hold the constant alpha.
      const bool per_pixel = ((blend >> 24) & 1) != 0;
      DrawDib(r, dest, src, r.UInt(84), r.UInt(88), r.UInt(92), r.UInt(96), cmSrcCopy, int((blend >> 16) & 0xFF),
              per_pixel);
      break;
    }
    default:
      break;  // records a report page does not use are skipped
  }
}

}  // namespace vcl
