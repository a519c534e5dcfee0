// Text widths without shaping (see graphics.h): the advances a font keeps
// (`TTextAdvances`) and the ruler that measures one text with them
// (`TTextRuler`).
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/canvas.h"

class QPaintDevice;

namespace vcl {

// ---------------------------------------------------------------------------
// Text widths without shaping
//
// Qt measures a text by shaping it, which costs far more than adding up a
// few numbers, and word wrapping measures the same characters many times.
// For a font whose shaping of plain European text does nothing but kern
// neighbouring characters (no ligatures or other substitutions), the width
// of a text is the sum, over its characters but the last, of the advance
// each takes before the next one, plus the last one's own advance. Those
// are measured by Qt once per font and kept here, in 64ths of a pixel (Qt's
// own unit: hinted advances are whole pixels, design ones are not), so the
// sum is exact and rounds as Qt rounds the text's width. A text with other
// characters, or a font outside that case, is measured by Qt each time, so
// a width is always the one Qt gives the text measured on its own.
class TTextAdvances {
 public:
  TTextAdvances(const QFont &font, QPaintDevice *device);
  // The set kept for `font` on `device` (nullptr: measured as
  // QFontMetricsF(font) measures, without a device).
  static std::shared_ptr<TTextAdvances> For(const QFont &font, QPaintDevice *device);

  int Ascent() const { return ascent_; }
  int Height() const { return height_; }
  qreal AscentF() const { return ascent_f_; }
  qreal HeightF() const { return height_f_; }
  // The width of `text` measured on its own.
  int Width(QStringView text);
  // The same as a real number (fractional for text Qt measures).
  qreal WidthF(QStringView text);
  // Whether the width of `text` and of its pieces is a sum of kept advances.
  bool Summable(QStringView text) const;
  // Whether the font itself has every character of `text` (no fallback
  // font draws part of it).
  bool InFont(QStringView text);
  // The advance of `c` followed by `next` (kerning included), and of `c`
  // at the end of a text, in 64ths of a pixel. Only for summable text.
  int Before(QChar c, QChar next) {
    const char16_t first = c.unicode(), second = next.unicode();
    if (first < kPairRowSize && second < kPairRowSize) {
      const int *row = pair_rows_[first].get();
      if (row != nullptr && row[second] != kUnknownPair) return row[second];
    }
    return MeasuredBefore(c, next);
  }
  int Last(QChar c);
  // The whole-pixel advance of each character of `text` where the text's
  // layout places it (each character's start rounded), so that they add up
  // to the text's width; metafile text records list them.
  std::vector<int> CharAdvances(QStringView text);
  // The same into `out` (room for text.size() of them), with the text's
  // width (their sum, as Width gives it), when `text` is summable; false
  // when it is not, and `out` holds nothing to rely on. Those of the text
  // Width measured last are kept: a text is mostly drawn right after it is
  // measured to place it.
  bool SummedAdvances(QStringView text, int *out, int *width);
  // Qt's own measurement.
  int Shaped(QStringView text) const;

 private:
  bool SelfCheck();
  int Measure(const QString &text);
  int MeasurePair(QChar c, QChar next);
  // Before for a pair not in the flat table yet, or beyond it.
  int MeasuredBefore(QChar c, QChar next);
  // The width of summable, non-empty `text` in 64ths of a pixel.
  int Units(QStringView text);
  // SummedAdvances of summable, non-empty `text`, measured.
  bool Sum(QStringView text, int *out, int *width);

  QFont font_;
  QFontMetricsF metrics_;
  int ascent_ = 0;
  int height_ = 0;
  qreal ascent_f_ = 0;
  qreal height_f_ = 0;
  bool simple_ = true;
  // By character code below the plain table's size, -1 unknown; the rest
  // in hashes.
  std::vector<int> last_;
  QHash<char16_t, int> last_other_;
  // Pairs of Latin-1 characters by first and second character, a row for
  // each first character made when first met (kUnknownPair: not measured
  // yet); the other pairs in a hash.
  static constexpr int kPairRowSize = 0x100;
  static constexpr int kUnknownPair = -0x7FFFFFFF;
  std::array<std::unique_ptr<int[]>, kPairRowSize> pair_rows_;
  QHash<std::uint32_t, int> before_;
  std::vector<signed char> in_font_;
  QHash<char16_t, bool> in_font_other_;
  // The text Width last summed, its advances and its width (empty when
  // the last text Width measured was not summed).
  std::u16string kept_text_;
  std::vector<int> kept_advances_;
  int kept_width_ = 0;
};

// The widths of the pieces of one text, each as TextWidth measures that
// piece on its own, in constant time per piece.
class TTextRuler {
 public:
  TTextRuler(TCanvas *canvas, const QString &text);
  // The width of text[from, to).
  int Width(int from, int to) const;

 private:
  TCanvas *canvas_;
  QString text_;
  TTextAdvances *advances_;
  std::vector<int> sums_;  // sums_[i]: advances before character i, in 64ths; empty when not summable
};

}  // namespace vcl
