// Enhanced metafiles: the picture itself (size, records, enumerating,
// playing onto a painter, reading and writing EMF bytes) and the mapping
// between Qt's drawing state and the records' values; see metafile.h. The
// recorder is in metafile_recorder.cpp, the player in metafile_player.cpp.
#include "platform/vcl/metafile.h"

#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cmath>

#include "platform/vcl/metafile_emf.h"

namespace vcl {

namespace emf {

namespace {

// Pairs each raster-operation code with the Qt composition mode that draws it; `kRops` below is
// searched in both directions.
struct RopMode {
  std::uint32_t rop;
  QPainter::CompositionMode mode;
};

// Both lookups take the first match; a mode missing from the table is written as cmSrcCopy, and an
// unknown code plays as SourceOver, so anything outside these eight becomes a plain copy.
constexpr RopMode kRops[] = {
    {cmSrcCopy, QPainter::CompositionMode_SourceOver},
    {cmSrcAnd, QPainter::RasterOp_SourceAndDestination},
    {cmSrcPaint, QPainter::RasterOp_SourceOrDestination},
    {cmSrcInvert, QPainter::RasterOp_SourceXorDestination},
    {cmNotSrcCopy, QPainter::RasterOp_NotSource},
    {cmSrcErase, QPainter::RasterOp_SourceAndNotDestination},
    {cmNotSrcErase, QPainter::RasterOp_NotSourceAndNotDestination},
    {cmMergePaint, QPainter::RasterOp_NotSourceOrDestination},
};

}  // namespace

// Every load and playback check funnels here, so a damaged picture always surfaces as
// EInvalidGraphic with a "Damaged metafile:" message.
[[noreturn]] void Damaged(const QString &what) {
  throw EInvalidGraphic(QStringLiteral("Damaged metafile: %1").arg(what));
}

// Packs red into the low byte, then green, then blue, dropping alpha: QColor(0x12, 0x34, 0x56)
// gives 0x00563412.
std::uint32_t ColorRef(const QColor &c) {
  return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

// The top byte is ignored, so every colour read back is opaque.
QColor FromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Builds the pen-style word: dash kind in the low nibble (0 solid, 5 none), cap in 0xF00, join in
// 0xF000, round cap and round join leaving those nibbles zero. A 2 px dashed pen with flat caps
// and round joins gives 1 | 0x200 | kPsGeometric.
std::uint32_t PenStyleBits(const QPen &p) {
  std::uint32_t s = 0;
  switch (p.style()) {
    case Qt::DashLine:
      s = 1;
      break;
    case Qt::DotLine:
      s = 2;
      break;
    case Qt::DashDotLine:
      s = 3;
      break;
    case Qt::DashDotDotLine:
      s = 4;
      break;
    case Qt::NoPen:
      s = 5;
      break;
    default:
      s = 0;
      break;
  }
  if (p.capStyle() == Qt::SquareCap) s |= 0x100;
  if (p.capStyle() == Qt::FlatCap) s |= 0x200;
  if (p.joinStyle() == Qt::BevelJoin) s |= 0x1000;
  if (p.joinStyle() == Qt::MiterJoin || p.joinStyle() == Qt::SvgMiterJoin) s |= 0x2000;
  if (p.widthF() > 1.0) s |= kPsGeometric;
  return s;
}

// A cosmetic 0-width pen and a 0.4 px pen both record width 1; 1.5 rounds to 2.
int PenWidth(const QPen &p) { return std::max(1, int(std::lround(p.widthF()))); }

// Style 5 yields NoPen whatever the width and colour; any other unknown dash kind plays solid.
QPen PenFromBits(std::uint32_t style, int width, std::uint32_t color) {
  if ((style & 0xF) == 5) return QPen(Qt::NoPen);
  Qt::PenStyle ps = Qt::SolidLine;
  switch (style & 0xF) {
    case 1:
      ps = Qt::DashLine;
      break;
    case 2:
      ps = Qt::DotLine;
      break;
    case 3:
      ps = Qt::DashDotLine;
      break;
    case 4:
      ps = Qt::DashDotDotLine;
      break;
    default:
      break;
  }
  // Each nibble is compared whole, so a value other than the two known ones falls back to round
  // caps or joins.
  const std::uint32_t cap = style & 0xF00, join = style & 0xF000;
  const Qt::PenCapStyle qcap = cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap;
  const Qt::PenJoinStyle qjoin = join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin;
  return QPen(FromColorRef(color), std::max(1, width), ps, qcap, qjoin);
}

// Qt and the platform name the two diagonal hatches the other way round.
int HatchOf(Qt::BrushStyle s) {
  switch (s) {
    case Qt::HorPattern:
      return 0;
    case Qt::VerPattern:
      return 1;
    case Qt::BDiagPattern:
      return 2;
    case Qt::FDiagPattern:
      return 3;
    case Qt::CrossPattern:
      return 4;
    case Qt::DiagCrossPattern:
      return 5;
    default:
      return -1;
  }
}

// Any hatch index of 5 or more plays as the diagonal cross.
Qt::BrushStyle HatchStyle(std::uint32_t hatch) {
  switch (hatch) {
    case 0:
      return Qt::HorPattern;
    case 1:
      return Qt::VerPattern;
    case 2:
      return Qt::BDiagPattern;
    case 3:
      return Qt::FDiagPattern;
    case 4:
      return Qt::CrossPattern;
    default:
      return Qt::DiagCrossPattern;
  }
}

// True for brushes a brush record can hold as is: none, solid or a hatch. Gradients and textures
// fail.
bool PlainBrush(const QBrush &b) {
  return b.style() == Qt::NoBrush || b.style() == Qt::SolidPattern || HatchOf(b.style()) >= 0;
}

std::uint32_t RopOf(QPainter::CompositionMode m) {
  for (const RopMode &r : kRops) {
    if (r.mode == m) return r.rop;
  }
  return cmSrcCopy;
}

QPainter::CompositionMode ModeOfRop(std::uint32_t rop) {
  for (const RopMode &r : kRops) {
    if (r.rop == rop) return r.mode;
  }
  return QPainter::CompositionMode_SourceOver;
}

}  // namespace emf

using namespace emf;

// ---------------------------------------------------------------------------
// The metafile

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

// Negative sizes clamp to 0; Changed notifies the graphic's listeners.
void TMetafile::SetWidth(int width) {
  width_ = std::max(0, width);
  Changed();
}

void TMetafile::SetHeight(int height) {
  height_ = std::max(0, height);
  Changed();
}

// Pixels at 96 per inch to hundredths of a millimetre: 96 px is 2540.
int TMetafile::MMWidth() const { return int(std::lround(width_ * 2540.0 / 96)); }
int TMetafile::MMHeight() const { return int(std::lround(height_ * 2540.0 / 96)); }

// Drops both the raw and the deflated records, so Empty becomes true.
void TMetafile::Clear() {
  data_.clear();
  packed_.clear();
  width_ = height_ = 0;
  description_.clear();
  Changed();
}

// Nothing to do for an empty picture or one already compacted.
void TMetafile::Compact() {
  if (data_.isEmpty() || !packed_.isEmpty()) return;
  // The fastest level: a page's records repeat their fonts, colours and
  // placements and shrink several times over even so.
  QByteArray packed = qCompress(data_, 1);
  // An empty result means compression failed; output that is no smaller is not worth keeping.
  if (packed.isEmpty() || packed.size() >= data_.size()) return;
  packed.squeeze();  // deflated into room for the worst case
  // Read before data_ is cleared, since HandleCount takes it from the header in data_; once
  // packed_ is set it answers from this copy.
  packed_handles_ = HandleCount();
  packed_ = std::move(packed);
  data_ = QByteArray();
}

// Uncompacted, this returns data_ itself as an implicitly shared QByteArray; compacted, it
// inflates afresh on every call.
QByteArray TMetafile::Bytes() const {
  if (packed_.isEmpty()) return data_;
  QByteArray bytes = qUncompress(packed_);
  // What Compact deflated inflates back; anything else is no picture.
  if (bytes.isEmpty()) Damaged(QStringLiteral("deflated records do not inflate"));
  return bytes;
}

// Const because the records' form in memory is not the picture's value; data_ and packed_ are
// mutable for this.
void TMetafile::Expand() const {
  if (packed_.isEmpty()) return;
  data_ = Bytes();
  packed_.clear();
}

// The header's 16-bit object count sits at offset 56; with no full header the table gets a single
// slot.
int TMetafile::HandleCount() const {
  if (!packed_.isEmpty()) return packed_handles_;
  if (data_.size() < qsizetype(kHeaderSize)) return 1;
  return qFromLittleEndian<std::uint16_t>(data_.constData() + 56);
}

QRectF TMetafile::Frame() const { return QRectF(0, 0, width_, height_); }

// Records are pointers into the bytes, so the picture must stay inflated; inflating only for
// Enumerate would leave them pointing into a buffer freed on return.
std::vector<TEmfRecord> TMetafile::Records() const {
  Expand();  // the records point into the bytes kept
  std::vector<TEmfRecord> out;
  Enumerate([&](const TEmfRecord &r) {
    out.push_back(r);
    return true;
  });
  return out;
}

// Stops silently at a record whose size is wrong, at the end record after visiting it, or when the
// visitor returns false.
void TMetafile::Enumerate(const std::function<bool(const TEmfRecord &)> &visit) const {
  const QByteArray bytes = Bytes();  // shared with data_, or inflated for this walk
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
  std::uint32_t at = 0;
  const auto size = std::uint32_t(bytes.size());
  // Eight bytes are needed to read a record's type and size.
  while (at + 8 <= size) {
    TEmfRecord r;
    r.Type = qFromLittleEndian<std::uint32_t>(p + at);
    r.Size = qFromLittleEndian<std::uint32_t>(p + at + 4);
    r.Data = p + at;
    // `size - at` cannot wrap because the loop keeps at within size.
    if (r.Size < 8 || r.Size > size - at) return;  // checked on load
    if (!visit(r) || r.Type == EMR_EOF) return;
    at += r.Size;
  }
}

// Without records or a painter there is nothing to draw.
void TMetafile::Play(QPainter *painter, const QRectF &target) const {
  if (Empty() || painter == nullptr) return;
  const std::unique_ptr<TEmfPlayer> player = CreatePlayer(painter, target);
  Enumerate([&](const TEmfRecord &r) {
    player->Play(r);
    return true;
  });
}

std::unique_ptr<TEmfPlayer> TMetafile::CreatePlayer(QPainter *painter, const QRectF &target) const {
  return std::make_unique<TEmfPlayer>(painter, Frame(), target, HandleCount());
}

// Renders at the picture's own size on a transparent background; a 0-wide or 0-high picture gives
// a null image.
QImage TMetafile::ToImage() const {
  if (Empty() || width_ <= 0 || height_ <= 0) return QImage();
  QImage img(width_, height_, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  Play(&p, QRectF(0, 0, width_, height_));
  return img;
}

// Scales the picture into the rectangle on the canvas's painter; a canvas without a painter draws
// nothing.
void TMetafile::Draw(TCanvas *canvas, const TRect &r) const {
  if (canvas == nullptr || Empty()) return;
  QPainter *p = canvas->Painter();
  if (p == nullptr) return;
  Play(p, QRectF(r.Left, r.Top, r.Width(), r.Height()));
}

// A metafile source is copied in whatever form it is kept, compacted or not; a null source empties
// this one; other graphics go to TGraphic::Assign.
void TMetafile::Assign(const rtl::TPersistent *source) {
  if (source == this) return;
  if (auto *m = dynamic_cast<const TMetafile *>(source)) {
    data_ = m->data_;
    packed_ = m->packed_;
    packed_handles_ = m->packed_handles_;
    width_ = m->width_;
    height_ = m->height_;
    description_ = m->description_;
    Changed();
    return;
  }
  if (source == nullptr) {
    Clear();
    return;
  }
  TGraphic::Assign(source);
}

void TMetafile::LoadFromBytes(const QByteArray &data) { Load(data, true); }

// Everything is checked into locals and a scratch metafile first, so any Damaged call leaves this
// picture untouched. The size is capped at 0x7FFFFFFF so the unsigned sums below cannot wrap.
void TMetafile::Load(const QByteArray &data, bool check) {
  const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
  const auto size = std::uint32_t(std::min<qsizetype>(data.size(), 0x7FFFFFFF));
  if (size < 88) Damaged(QStringLiteral("no header"));
  TEmfRecord h{qFromLittleEndian<std::uint32_t>(p), qFromLittleEndian<std::uint32_t>(p + 4), p};
  // 88 bytes is the smallest header this code reads; sizes must be whole 32-bit words.
  if (h.Type != EMR_HEADER || h.Size < 88 || h.Size > size || h.Size % 4 != 0) Damaged(QStringLiteral("no header"));
  // The EMF signature field lives at offset 40 of the header.
  if (h.UInt(40) != kEmfSignature) Damaged(QStringLiteral("not an enhanced metafile"));
  // The frame is in hundredths of a millimetre.
  const std::int64_t fw = std::int64_t(h.Int(32)) - h.Int(24);
  const std::int64_t fh = std::int64_t(h.Int(36)) - h.Int(28);
  if (fw < 0 || fh < 0 || fw > 10000000 || fh > 10000000) Damaged(QStringLiteral("picture frame out of range"));
  QString description;
  // Description length in 16-bit characters at offset 60, its offset at 64; it must lie inside the
  // header, the product taken in 64 bits.
  const std::uint32_t n_desc = h.UInt(60), off_desc = h.UInt(64);
  if (n_desc > 0) {
    if (off_desc < 88 || off_desc > h.Size || std::uint64_t(n_desc) * 2 > h.Size - off_desc) {
      Damaged(QStringLiteral("description beyond the header"));
    }
    for (std::uint32_t i = 0; i < n_desc; ++i)
      description += QChar(qFromLittleEndian<std::uint16_t>(p + off_desc + 2 * i));
    while (description.endsWith(QChar(0))) description.chop(1);
    description.replace(QChar(0), QChar('\n'));
  }
  // Walk every record to the end record.
  std::uint32_t at = 0;
  bool ended = false;
  // Checks every record's size and that no second header appears, stopping at the end record.
  while (at < size) {
    if (size - at < 8) Damaged(QStringLiteral("record cut short at %1").arg(at));
    const std::uint32_t type = qFromLittleEndian<std::uint32_t>(p + at);
    const std::uint32_t rsize = qFromLittleEndian<std::uint32_t>(p + at + 4);
    if (rsize < 8 || rsize % 4 != 0 || rsize > size - at) Damaged(QStringLiteral("bad record size at %1").arg(at));
    if (at > 0 && type == EMR_HEADER) Damaged(QStringLiteral("second header at %1").arg(at));
    // Anything after the end record is dropped: only the first `at` bytes are kept.
    at += rsize;
    if (type == EMR_EOF) {
      ended = true;
      break;
    }
  }
  if (!ended) Damaged(QStringLiteral("no end record"));
  TMetafile loaded;
  loaded.data_ = data.left(qsizetype(at));
  // Back from hundredths of a millimetre to pixels: a frame 2540 wide gives 96 px.
  loaded.width_ = int(std::lround(double(fw) * 96 / 2540));
  loaded.height_ = int(std::lround(double(fh) * 96 / 2540));
  // Playing with no painter checks each record's contents; a failure throws before anything is
  // committed.
  if (check) {
    TEmfPlayer validator(nullptr, loaded.Frame(), loaded.Frame(), loaded.HandleCount());
    loaded.Enumerate([&](const TEmfRecord &r) {
      validator.Play(r);
      return true;
    });
  }
  data_ = loaded.data_;
  packed_.clear();
  width_ = loaded.width_;
  height_ = loaded.height_;
  description_ = description;
  // The byte count actually used, end record included.
  loaded_length_ = at;
  Changed();
}

}  // namespace vcl
