// Text widths without shaping (see TTextAdvances in textmetrics.h): the kept
// advances of each font, the check that a font may be summed, and the
// ruler that word wrapping measures its pieces with.
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "platform/vcl/graphics.h"

namespace vcl {

namespace {

// Characters below this code are looked up in a table, the rest in a hash.
constexpr int kPlainTableSize = 0x300;
// Bounds on what is kept, so that no text can make the caches grow without end.
constexpr qsizetype kMaxPairs = 1 << 16;
constexpr size_t kMaxFonts = 256;

// Characters whose shaping, in the fonts that pass the check, is their own
// glyph at its own advance, kerned against the next one. Controls, the soft
// hyphen (shown only at a line break), combining marks, other scripts,
// surrogates and the characters Qt lays out itself (tabs, separators) are
// measured by Qt.
bool PlainChar(char16_t c) {
  constexpr char16_t kFirstPrintable = 0x20, kDelete = 0x7F, kFirstLatin1 = 0xA0, kSoftHyphen = 0xAD;
  if (c < kFirstPrintable) return false;
  if (c < kDelete) return true;
  if (c < kFirstLatin1 || c == kSoftHyphen) return false;
  if (c < kPlainTableSize) return true;
  switch (c) {
    case u'\u2013':  // dashes
    case u'\u2014':
    case u'\u2018':  // quotation marks
    case u'\u2019':
    case u'\u201A':
    case u'\u201C':
    case u'\u201D':
    case u'\u201E':
    case u'\u2020':  // daggers, bullet, ellipsis, per mille, angle quotes
    case u'\u2021':
    case u'\u2022':
    case u'\u2026':
    case u'\u2030':
    case u'\u2039':
    case u'\u203A':
    case u'\u20AC':  // euro sign
    case u'\u2122':  // trade mark
      return true;
    default:
      return false;
  }
}

// Whether shaping replaces any glyph of `probe` (ligatures, contextual
// forms): then widths of pieces are not sums of pairs.
bool Substitutes(const QFont &font, QPaintDevice *device, const QString &probe) {
  QTextLayout layout(probe, font, device);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  constexpr qreal kUnbounded = 1e9;
  line.setLineWidth(kUnbounded);
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  qsizetype glyphs = 0;
  for (const QGlyphRun &run : runs) {
    const QList<quint32> shaped = run.glyphIndexes();
    glyphs += shaped.size();
    // One run holds the whole probe: its glyphs must be the characters' own.
    if (runs.size() == 1 && shaped != run.rawFont().glyphIndexesForString(probe)) return true;
  }
  return glyphs != probe.size();
}

int DeviceDpi(QPaintDevice *device) { return device != nullptr ? device->logicalDpiY() : 0; }

// Qt's advances, hinted or not, are whole numbers of these parts of a
// pixel, so sums of them are exact.
constexpr int kUnitsPerPixel = 64;

// A width in units, rounded to whole pixels as Qt rounds a width (halves
// away from zero, as std::lround rounds units / 64).
int ToPixels(int units) {
  constexpr int kHalf = kUnitsPerPixel / 2;
  return units >= 0 ? (units + kHalf) / kUnitsPerPixel : -((kHalf - units) / kUnitsPerPixel);
}

}  // namespace

TTextAdvances::TTextAdvances(const QFont &font, QPaintDevice *device)
    : font_(font),
      metrics_(device != nullptr ? QFontMetricsF(font, device) : QFontMetricsF(font)),
      last_(kPlainTableSize, -1),
      in_font_(kPlainTableSize, -1) {
  const QFontMetrics whole = device != nullptr ? QFontMetrics(font, device) : QFontMetrics(font);
  ascent_ = whole.ascent();
  height_ = whole.height();
  ascent_f_ = metrics_.ascent();
  height_f_ = metrics_.height();
  // Ligatures and contextual forms show in sequences such as these.
  static const QString kLigatures = QStringLiteral("ff fi fl ffi ffl ft st ct Th fj fb fh fk tt office affluent The");
  simple_ = !Substitutes(font, device, kLigatures) && SelfCheck();
}

// A font whose kerning of digits or punctuation depends on the letters
// around them, or whose advances are no whole number of units, is not
// summed.
bool TTextAdvances::SelfCheck() {
  static const QString kProbe =
      QStringLiteral("AVATAR 12,50 \u20AC - Tavola, L'Aquila \u00ABYacht\u00BB T.V. 1.234/5 Wo! (P.Iva) \u00E8 Fa");
  const qsizetype n = kProbe.size();
  int sum = 0;
  for (qsizetype i = 0; i < n && simple_; ++i) {
    const int width = sum + Last(kProbe[i]);
    if (simple_ && width != Measure(kProbe.left(i + 1))) return false;
    if (i + 1 < n) sum += Before(kProbe[i], kProbe[i + 1]);
  }
  return simple_;
}

int TTextAdvances::Shaped(QStringView text) const {
  return int(std::lround(metrics_.horizontalAdvance(text.toString())));
}

// Qt's width of a short text in units; a width that is no whole number of
// them means the font's advances are finer, and sums of rounded ones would
// drift.
int TTextAdvances::Measure(const QString &text) {
  const qreal units = metrics_.horizontalAdvance(text) * kUnitsPerPixel;
  if (units != std::floor(units)) simple_ = false;
  return int(std::lround(units));
}

bool TTextAdvances::Summable(QStringView text) const {
  if (!simple_) return false;
  for (const QChar c : text) {
    if (!PlainChar(c.unicode())) return false;
  }
  return true;
}

int TTextAdvances::Last(QChar c) {
  const char16_t code = c.unicode();
  if (code < kPlainTableSize) {
    int &slot = last_[code];
    if (slot < 0) slot = Measure(QString(c));
    return slot;
  }
  const auto found = last_other_.constFind(code);
  if (found != last_other_.cend()) return *found;
  const int width = Measure(QString(c));
  last_other_.insert(code, width);
  return width;
}

int TTextAdvances::MeasurePair(QChar c, QChar next) {
  const QChar pair[2] = {c, next};
  return Measure(QString(pair, 2)) - Last(next);
}

int TTextAdvances::MeasuredBefore(QChar c, QChar next) {
  const char16_t first = c.unicode(), second = next.unicode();
  if (first < kPairRowSize && second < kPairRowSize) {
    std::unique_ptr<int[]> &row = pair_rows_[first];
    if (!row) {
      row = std::make_unique<int[]>(kPairRowSize);
      std::fill_n(row.get(), kPairRowSize, kUnknownPair);
    }
    int &slot = row[second];
    if (slot == kUnknownPair) slot = MeasurePair(c, next);
    return slot;
  }
  const std::uint32_t key = (std::uint32_t(first) << 16) | second;
  const auto found = before_.constFind(key);
  if (found != before_.cend()) return *found;
  if (before_.size() >= kMaxPairs) before_.clear();
  const int width = MeasurePair(c, next);
  before_.insert(key, width);
  return width;
}

bool TTextAdvances::SummedAdvances(QStringView text, int *out, int *width) {
  if (text.isEmpty()) return false;
  // The text last measured whole (its characters were summable then).
  if (simple_ && text == QStringView(kept_text_)) {
    std::copy(kept_advances_.cbegin(), kept_advances_.cend(), out);
    *width = kept_width_;
    return true;
  }
  return Summable(text) && Sum(text, out, width);
}

bool TTextAdvances::Sum(QStringView text, int *out, int *width) {
  int units = 0, before = 0;
  const qsizetype last = text.size() - 1;
  for (qsizetype i = 0; i < last; ++i) {
    units += Before(text[i], text[i + 1]);
    const int edge = ToPixels(units);
    out[i] = edge - before;
    before = edge;
  }
  *width = ToPixels(units + Last(text[last]));
  out[last] = *width - before;
  // A finer advance met on the way: the text goes to Qt.
  return simple_;
}

std::vector<int> TTextAdvances::CharAdvances(QStringView text) {
  std::vector<int> out(size_t(text.size()), 0);
  if (text.isEmpty()) return out;
  int width = 0;
  if (SummedAdvances(text, out.data(), &width)) return out;
  {
    // Each character where Qt's layout of the whole text places it.
    QTextLayout layout(text.toString(), font_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    constexpr qreal kUnbounded = 1e9;
    line.setLineWidth(kUnbounded);
    layout.endLayout();
    int before = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const int edge = std::max(before, int(std::lround(line.cursorToX(int(i) + 1))));
      out[size_t(i)] = edge - before;
      before = edge;
    }
  }
  return out;
}

bool TTextAdvances::InFont(QStringView text) {
  // Made only for a character not met before.
  std::optional<QRawFont> raw;
  auto supports = [&](QChar c) {
    if (!raw) raw = QRawFont::fromFont(font_, QFontDatabase::Latin);
    return raw->isValid() && raw->supportsCharacter(c);
  };
  for (const QChar c : text) {
    const char16_t code = c.unicode();
    if (code < kPlainTableSize) {
      signed char &slot = in_font_[code];
      if (slot < 0) slot = supports(c) ? 1 : 0;
      if (slot == 0) return false;
      continue;
    }
    auto found = in_font_other_.constFind(code);
    if (found == in_font_other_.cend()) found = in_font_other_.insert(code, supports(c));
    if (!*found) return false;
  }
  return true;
}

qreal TTextAdvances::WidthF(QStringView text) {
  if (text.isEmpty()) return 0;
  if (Summable(text)) {
    const int units = Units(text);
    if (simple_) return qreal(units) / kUnitsPerPixel;
  }
  return metrics_.horizontalAdvance(text.toString());
}

int TTextAdvances::Units(QStringView text) {
  int sum = 0;
  const qsizetype last = text.size() - 1;
  for (qsizetype i = 0; i < last; ++i) sum += Before(text[i], text[i + 1]);
  return sum + Last(text[last]);
}

int TTextAdvances::Width(QStringView text) {
  if (text.isEmpty()) return 0;
  if (!Summable(text)) return Shaped(text);
  kept_text_.clear();
  kept_advances_.resize(size_t(text.size()));
  // An advance finer than a unit met on the way: this text goes to Qt.
  if (!Sum(text, kept_advances_.data(), &kept_width_)) return Shaped(text);
  kept_text_.assign(text.utf16(), size_t(text.size()));
  return kept_width_;
}

std::shared_ptr<TTextAdvances> TTextAdvances::For(const QFont &font, QPaintDevice *device) {
  // One set per face, size, style and resolution. Never freed: the fonts
  // inside must not outlive the application at the program's exit.
  static auto &fonts = *new std::unordered_map<std::string, std::shared_ptr<TTextAdvances>>;
  // The font's key leaves out its hinting, which changes every advance.
  const std::string id = (font.key() + QLatin1Char('/') + QString::number(int(font.hintingPreference())) +
                          QLatin1Char('@') + QString::number(DeviceDpi(device)))
                             .toStdString();
  auto found = fonts.find(id);
  if (found == fonts.end()) {
    // Bounded: the sets are dropped (those in use stay with their users)
    // and made again when asked for.
    if (fonts.size() >= kMaxFonts) fonts.clear();
    found = fonts.emplace(id, std::make_shared<TTextAdvances>(font, device)).first;
  }
  return found->second;
}

TTextAdvances &TFont::Advances(QPaintDevice *device, TTextMetrics metrics) const {
  // Asked for every text drawn, mostly of the font asked for last: told
  // without copying the name, which is then mostly the very text kept.
  const int dpi = DeviceDpi(device);
  const AdvancesKey &last = advances_key_;
  if (advances_ != nullptr && last.height == height_ && last.style == style_.Bits() && last.pitch == int(pitch_) &&
      last.dpi == dpi && last.metrics == metrics &&
      ((last.name.constData() == name_.constData() && last.name.size() == name_.size()) || last.name == name_))
    return *advances_;
  AdvancesKey key{name_, height_, style_.Bits(), int(pitch_), dpi, metrics};
  // The sets of the last fonts asked for, by what makes the Qt font: a
  // canvas whose font goes back and forth between a page's few fonts finds
  // each without naming it by its Qt key. Never freed, as For's sets.
  constexpr size_t kRecent = 8;
  struct Recent {
    AdvancesKey key;
    std::shared_ptr<TTextAdvances> advances;
  };
  static auto &recent = *new std::array<Recent, kRecent>;
  static size_t next = 0;
  for (const Recent &r : recent) {
    if (r.advances != nullptr && r.key == key) {
      advances_ = r.advances;
      advances_key_ = key;
      return *advances_;
    }
  }
  advances_ = TTextAdvances::For(ToQFont(metrics), device);
  advances_key_ = key;
  recent[next] = {key, advances_};
  next = (next + 1) % kRecent;
  return *advances_;
}

TTextRuler::TTextRuler(TCanvas *canvas, const QString &text)
    : canvas_(canvas), text_(text), advances_(&canvas->TextAdvances()) {
  if (!advances_->Summable(text_)) return;
  const qsizetype n = text_.size();
  sums_.resize(size_t(n) + 1);
  sums_[0] = 0;
  for (qsizetype i = 0; i + 1 < n; ++i)
    sums_[size_t(i) + 1] = sums_[size_t(i)] + advances_->Before(text_[i], text_[i + 1]);
  // A fractional advance met on the way: the pieces go to Qt.
  if (!advances_->Summable(text_)) sums_.clear();
}

int TTextRuler::Width(int from, int to) const {
  if (to <= from) return 0;
  if (sums_.empty()) return canvas_->TextWidth(text_.mid(from, to - from));
  return ToPixels(sums_[size_t(to) - 1] - sums_[size_t(from)] + advances_->Last(text_[to - 1]));
}

}  // namespace vcl
