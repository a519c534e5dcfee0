// The widest of many texts (see textwidths.h).
//
// A text's laid-out width is the sum of its characters' advances changed by
// kerning (and ligatures) between neighbours. So the sum of the advances,
// plus the most that any pair of the characters present widens by, times
// the number of neighbours, bounds the width from above. The texts are
// measured in the order of that bound until the bound of the next one
// cannot reach the widest found: QFontMetrics rounds the laid-out width to
// the nearest pixel, so a text whose bound is below the widest found plus a
// half cannot round to more. A glyph laid out wider in a text than alone
// widens every pair it is in, so the pairs' widening covers that too.
#include "dao/textwidths.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <memory>
#include <vector>

namespace dao {

namespace {

// Characters below this are judged by their advances (Latin letters, digits
// and signs); texts with any other character are measured one by one.
constexpr char16_t kTableSize = 0x250;

bool Judged(char16_t c) {
  // Control characters and the soft hyphen are laid out differently from
  // their advance alone.
  constexpr char16_t kFirstPrintable = 0x20;
  constexpr char16_t kDelete = 0x7f;
  constexpr char16_t kLastC1 = 0x9f;
  constexpr char16_t kSoftHyphen = 0xad;
  return c >= kFirstPrintable && c < kTableSize && !(c >= kDelete && c <= kLastC1) && c != kSoftHyphen;
}

// One font's advances and the widening of each pair asked for so far.
class FontTables {
 public:
  explicit FontTables(const QFont &font) : metrics_(font), exact_(font) { advance_.fill(-1); }

  double Advance(char16_t c) {
    double &a = advance_[c];
    if (a < 0) a = metrics_.horizontalAdvance(QChar(c));
    return a;
  }
  // How much wider the pair is laid out than its two advances (negative
  // when kerning or a ligature narrows it).
  double PairWidening(char16_t a, char16_t b) {
    const quint32 key = (quint32(a) << 16) | b;
    const auto found = pairs_.constFind(key);
    if (found != pairs_.cend()) return *found;
    const QChar pair[2] = {QChar(a), QChar(b)};
    const double w = metrics_.horizontalAdvance(QString(pair, 2)) - Advance(a) - Advance(b);
    pairs_.insert(key, w);
    return w;
  }
  int Exact(const QString &text) const { return exact_.horizontalAdvance(text); }

 private:
  QFontMetricsF metrics_;
  QFontMetrics exact_;
  std::array<double, kTableSize> advance_{};
  QHash<quint32, double> pairs_;
};

FontTables &TablesFor(const QFont &font) {
  // One program shows a few fonts; each keeps its tables for the run.
  static QHash<QString, std::shared_ptr<FontTables>> tables;
  std::shared_ptr<FontTables> &t = tables[font.key()];
  if (!t) t = std::make_shared<FontTables>(font);
  return *t;
}

}  // namespace

int WidestTextWidth(const QFont &font, const QStringList &texts, const QString &suffix) {
  if (texts.isEmpty()) return 0;
  FontTables &tables = TablesFor(font);
  int widest = 0;
  // The texts measured one by one, and the others' sums of advances.
  std::vector<double> sums(static_cast<size_t>(texts.size()), 0);
  std::vector<bool> judged(static_cast<size_t>(texts.size()), true);
  std::bitset<kTableSize> present;
  double suffix_sum = 0;
  bool suffix_judged = true;
  for (const QChar c : suffix) {
    if (!Judged(c.unicode())) {
      suffix_judged = false;
      break;
    }
    present.set(c.unicode());
    suffix_sum += tables.Advance(c.unicode());
  }
  for (qsizetype i = 0; i < texts.size(); ++i) {
    const QString &text = texts[i];
    double sum = suffix_sum;
    bool ok = suffix_judged;
    for (qsizetype k = 0; ok && k < text.size(); ++k) {
      const char16_t c = text[k].unicode();
      if (!Judged(c)) {
        ok = false;
        break;
      }
      present.set(c);
      sum += tables.Advance(c);
    }
    if (!ok) {
      judged[static_cast<size_t>(i)] = false;
      widest = std::max(widest, tables.Exact(text + suffix));
    }
    sums[static_cast<size_t>(i)] = sum;
  }
  // The most any neighbouring pair of the characters present widens by.
  double widening = 0;
  std::vector<char16_t> chars;
  for (char16_t c = 0; c < kTableSize; ++c)
    if (present.test(c)) chars.push_back(c);
  for (const char16_t a : chars)
    for (const char16_t b : chars) widening = std::max(widening, tables.PairWidening(a, b));
  // The most each text can be laid out wide.
  auto bound = [&](size_t i) {
    const auto neighbours = static_cast<double>(texts[static_cast<qsizetype>(i)].size() + suffix.size());
    return sums[i] + widening * std::max(0.0, neighbours - 1);
  };
  std::vector<std::pair<double, size_t>> candidates;
  size_t top = texts.size();
  double top_bound = -1;
  for (size_t i = 0; i < judged.size(); ++i) {
    if (!judged[i]) continue;
    const double b = bound(i);
    if (b > top_bound) {
      top_bound = b;
      top = i;
    }
  }
  if (top == static_cast<size_t>(texts.size())) return widest;
  widest = std::max(widest, tables.Exact(texts[static_cast<qsizetype>(top)] + suffix));
  constexpr double kHalf = 0.5;
  for (size_t i = 0; i < judged.size(); ++i)
    if (judged[i] && i != top && bound(i) >= widest + kHalf) candidates.emplace_back(bound(i), i);
  std::sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
  for (const auto &[b, i] : candidates) {
    if (b < widest + kHalf) break;
    widest = std::max(widest, tables.Exact(texts[static_cast<qsizetype>(i)] + suffix));
  }
  return widest;
}

}  // namespace dao
