// Helpers shared by the extended controls (see utils.h).
#include "controls/extended/utils.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/rtl/cp1252.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"

namespace ext {

int MaxOfTwo(int a, int b) { return a > b ? a : b; }
int MinOfTwo(int a, int b) { return a < b ? a : b; }

// InitApplication runs on every call, before the guard, so the screen object exists; the cursors
// themselves are registered once per process, and later calls stop at the guard.
void RegisterExtendedCursors() {
  vcl::InitApplication();
  static bool done = false;
  if (done) return;
  done = true;
  vcl::Screen->SetCursors(crHandCur, QCursor(Qt::PointingHandCursor));
  vcl::Screen->SetCursors(crDragCur, QCursor(Qt::DragMoveCursor));
}

// --- strings ------------------------------------------------------------------------------

TCharSet TCharSet::Range(char16_t first, char16_t last) {
  // Only codes below 256 are included, so a range reaching past 255 is cut there, and a first code
  // above the last gives an empty set.
  TCharSet s;
  for (unsigned c = first; c <= last && c < 256; ++c) s.Include(static_cast<char16_t>(c));
  return s;
}

// An empty text gives true, since no character is there to fail the test.
bool AllCharsInSet(const QString &text, const TCharSet &set) {
  return std::all_of(text.begin(), text.end(), [&set](QChar c) { return set.Contains(c); });
}

// Matches are replaced without overlap, from left to right: replacing "aa" by "b" in "aaa" gives
// "ba". An empty `what` returns the text unchanged, because indexOf would find it at every
// position and the loop would never end.
QString ReplaceAll(const QString &text, const QString &what, const QString &by) {
  if (what.isEmpty()) return text;
  QString out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(what, from);
    if (at < 0) break;
    out += QStringView(text).mid(from, at - from);
    out += by;
    from = at + what.size();
  }
  // The tail after the last match, or the whole text when nothing matched.
  out += QStringView(text).mid(from);
  return out;
}

QString RemoveChar(const QString &text, QChar c) {
  QString out = text;
  out.remove(c);
  return out;
}

// Only the blank character counts here; tabs and other white space stay.
QString TrimLeadingBlanks(const QString &text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  return text.mid(i);
}

QString TrimTrailingBlanks(const QString &text) {
  qsizetype n = text.size();
  while (n > 0 && text[n - 1] == u' ') --n;
  return text.left(n);
}

QString TrimBlanks(const QString &text) { return TrimTrailingBlanks(TrimLeadingBlanks(text)); }

// A zero or negative count gives an empty string.
QString RepeatChar(QChar c, int count) { return count > 0 ? QString(count, c) : QString(); }

namespace {

// Calls `word(start, length)` for each word (0-based start) until it
// returns false.
template <typename F>
void ForEachWord(const QString &text, const TCharSet &delimiters, F word) {
  // Runs of delimiters are skipped, so leading, trailing or doubled delimiters yield no empty
  // words: "a,,b" with ',' as the delimiter gives two words.
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    while (i < n && delimiters.Contains(text[i])) ++i;
    if (i >= n) break;
    const qsizetype start = i;
    while (i < n && !delimiters.Contains(text[i])) ++i;
    if (!word(start, i - start)) return;
  }
}

}  // namespace

// A text made only of delimiters gives 0.
int CountWordsIn(const QString &text, const TCharSet &delimiters) {
  int count = 0;
  ForEachWord(text, delimiters, [&count](qsizetype, qsizetype) {
    ++count;
    return true;
  });
  return count;
}

// Returns the 1-based position of the nth word (n counts from 1), or 0 when the text has fewer
// than n words or n is below 1. For " ab cd" with blank delimiters, n = 2 gives 5.
int WordStart(int n, const QString &text, const TCharSet &delimiters) {
  int found = 0;
  int count = 0;
  ForEachWord(text, delimiters, [&](qsizetype start, qsizetype) {
    if (++count == n) {
      found = static_cast<int>(start) + 1;
      return false;
    }
    return true;
  });
  return found;
}

// Counts words the same way as WordStart but returns the word itself, or an empty string when
// there is no nth word.
QString GetWordAt(int n, const QString &text, const TCharSet &delimiters) {
  QString found;
  int count = 0;
  ForEachWord(text, delimiters, [&](qsizetype start, qsizetype length) {
    if (++count == n) {
      found = text.mid(start, length);
      return false;
    }
    return true;
  });
  return found;
}

namespace {

// Lower-case digits, so scrambled values are written in lower case.
constexpr char kHexDigits[] = "0123456789abcdef";
// Marks a value scrambled a UTF-16 unit at a time; the byte form is all
// hex digits, so it never starts with it.
constexpr QChar kWideMark = QLatin1Char('u');
constexpr int kWideDigits = 4;
constexpr int kByteDigits = 2;
constexpr unsigned kBlank = 32;
constexpr int kHexBase = 16;
constexpr unsigned kDigitMask = 15U;
constexpr int kBitsPerDigit = 4;

// Reads `count` characters from `from`, so callers keep from + count within the text. A character
// outside Latin-1 becomes zero through toLatin1 and so fails the test.
bool AllHex(const QString &text, qsizetype from, int count) {
  for (qsizetype i = from; i < from + count; ++i) {
    if (!isxdigit(static_cast<unsigned char>(text[i].toLatin1()))) return false;
  }
  return true;
}

// Writes the lowest `digits` hex digits, most significant first; higher bits are dropped. Example:
// 165 with two digits takes (165 >> 4) & 15 = 10, giving 'a', then 165 & 15 = 5, so the result is
// "a5".
void AppendHex(QString &out, unsigned value, int digits) {
  for (int shift = (digits - 1) * kBitsPerDigit; shift >= 0; shift -= kBitsPerDigit)
    out += QLatin1Char(kHexDigits[(value >> shift) & kDigitMask]);
}

}  // namespace

// Text that fits Windows-1252 is scrambled byte by byte as earlier versions
// wrote it, so their values read back the same; text with a character
// outside it is scrambled a UTF-16 unit at a time (four digits each, after
// the mark), so that nothing turns into "?".
QString ScrambleText(const QString &key, const QString &text) {
  QString out;
  // The wide form is the mark plus four digits per UTF-16 unit, so a 3-unit text becomes 13
  // characters. Each unit is XORed with the key unit at the same index modulo the key length: text
  // units 0, 1 and 2 with a 2-unit key use key units 0, 1 and 0.
  if (!rtl::IsCp1252(text)) {
    out.reserve(1 + text.size() * kWideDigits);
    out += kWideMark;
    for (qsizetype i = 0; i < text.size(); ++i) {
      unsigned u = text[i].unicode();
      if (!key.isEmpty()) u ^= key[i % key.size()].unicode();
      AppendHex(out, u, kWideDigits);
    }
    return out;
  }
  // The byte form writes two digits per Windows-1252 byte, with the key converted the same way and
  // cycled by byte index.
  const QByteArray k = rtl::ToCp1252(key);
  const QByteArray t = rtl::ToCp1252(text);
  out.reserve(t.size() * kByteDigits);
  for (qsizetype i = 0; i < t.size(); ++i) {
    unsigned b = static_cast<unsigned char>(t[i]);
    if (!k.isEmpty()) b ^= static_cast<unsigned char>(k[i % k.size()]);
    AppendHex(out, b, kByteDigits);
  }
  return out;
}

QString UnscrambleText(const QString &key, const QString &text) {
  // Groups of four digits after the mark are read, and a trailing group shorter than four is
  // dropped. A group that is not all hex stands for kBlank before the key is applied. `pos`
  // recovers the unit index, so the same key unit as in scrambling is used.
  if (text.startsWith(kWideMark)) {
    QString out;
    for (qsizetype i = 1; i + kWideDigits <= text.size(); i += kWideDigits) {
      unsigned v = kBlank;
      const qsizetype pos = (i - 1) / kWideDigits;
      if (AllHex(text, i, kWideDigits)) v = text.mid(i, kWideDigits).toUInt(nullptr, kHexBase);
      if (!key.isEmpty()) v ^= key[pos % key.size()].unicode();
      out += QChar(static_cast<char16_t>(v));
    }
    return out;
  }
  const QByteArray k = rtl::ToCp1252(key);
  QByteArray bytes;
  bytes.reserve(text.size() / 2);
  // Pairs are read from the start, and an odd last digit is ignored. A non-hex pair stands for
  // kBlank. The XOR with the key byte at index i / 2 undoes the one in ScrambleText, since XOR is
  // its own inverse.
  for (qsizetype i = 0; i + 1 < text.size(); i += kByteDigits) {
    unsigned v = kBlank;
    if (AllHex(text, i, kByteDigits)) v = text.mid(i, kByteDigits).toUInt(nullptr, kHexBase);
    const qsizetype pos = i / 2;
    if (!k.isEmpty()) v ^= static_cast<unsigned char>(k[pos % k.size()]);
    bytes.append(static_cast<char>(v));
  }
  return rtl::FromCp1252(bytes);
}

// --- dates ----------------------------------------------------------------------------------

namespace {

// Built on the first call to Settings(). The window defaults to 60, and the four-digit flag is
// taken from the short date format at that moment, so a later format change does not alter it
// unless SetFourDigitYear is called.
struct DateSettings {
  int window = 60;
  bool four_digit = rtl::FormatSettings().ShortDateFormat.toUpper().contains(QLatin1String("YYYY"));
};

// One process-wide instance, shared by the getters and setters below.
DateSettings &Settings() {
  static DateSettings s;
  return s;
}

}  // namespace

int TwoDigitYearWindow() { return Settings().window; }
void SetTwoDigitYearWindow(int window) { Settings().window = window; }
bool FourDigitYear() { return Settings().four_digit; }
void SetFourDigitYear(bool value) { Settings().four_digit = value; }

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1..12 gives 0, which makes IsValidYMD reject any day.
int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// The day must lie within the month's length, so 29 February passes only in leap years.
bool IsValidYMD(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidDateValue(rtl::TDateTime value) {
  // 1 January of year 1 to the end of 31 December 9999.
  if (!std::isfinite(value) || value < -693594 || value >= 2958466) return false;
  // Any exception from DecodeDate counts as an invalid date.
  try {
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(value, y, m, d);
    return IsValidYMD(y, m, d);
  } catch (...) {
    return false;
  }
}

int CurrentYear() { return rtl::YearOf(rtl::Now()); }

// The first of D, M, Y or E (case ignored) decides the order: "MM/DD/YY" gives doMDY and
// "YYYY-MM-DD" gives doYMD. A format with none of them gives doDMY.
TDateOrder DateOrderOf(const QString &date_format) {
  for (QChar c : date_format) {
    switch (c.toUpper().unicode()) {
      case u'D':
        return doDMY;
      case u'M':
        return doMDY;
      case u'Y':
      case u'E':
        return doYMD;
      default:
        break;
    }
  }
  return doDMY;
}

// Puts a two-digit year into the century that starts TwoDigitYearWindow years before the current
// year. With a current year of 2030 and a window of 60, base is 1970: 45 first gives 1945, which
// is below base, so it becomes 2045, while 85 gives 1985. Years of 100 or more pass unchanged, and
// with a window of 0 the year always lands in the current century.
int ExpandTwoDigitYear(int year) {
  if (year >= 100) return year;
  const int base = CurrentYear() - TwoDigitYearWindow();
  int result = year + base / 100 * 100;
  if (TwoDigitYearWindow() != 0 && result < base) result += 100;
  return result;
}

namespace {

// The first run of `letter` in the upper-cased format: start and length.
bool FindRun(const QString &format, QChar letter, qsizetype &start, qsizetype &length,
             const QString &prefix = QString()) {
  // With a prefix, the search starts at the prefix, but the run is measured by the letter, so
  // "MMMM" found through "MMM" has length 4. The format must already be upper-cased.
  const qsizetype at = format.indexOf(prefix.isEmpty() ? QString(letter) : prefix);
  if (at < 0) return false;
  qsizetype end = at;
  while (end < format.size() && format[end] == letter) ++end;
  start = at;
  length = end - at;
  return true;
}

// The characters of `text` under a run, blanks left out.
QString UnderRun(const QString &text, qsizetype start, qsizetype length) {
  // Positions come from the format, so this relies on the text lining up with the format character
  // for character.
  return RemoveChar(text.mid(start, length), QLatin1Char(' '));
}

// Returns -1 for an empty field or for any non-digit, a value that no valid date part has.
int NumberUnderRun(const QString &text, qsizetype start, qsizetype length) {
  const QString s = UnderRun(text, start, length);
  if (s.isEmpty()) return -1;
  for (QChar c : s)
    if (c < u'0' || c > u'9') return -1;
  bool ok = false;
  const int v = s.toInt(&ok);
  return ok ? v : -1;
}

// Compares the first `length` letters of each long month name, case ignored, and returns the first
// month whose name matches the text there; -1 when none does.
int MonthNameUnderRun(const QString &text, qsizetype start, qsizetype length) {
  const QString s = UnderRun(text, start, length);
  if (s.isEmpty()) return -1;
  const auto &names = rtl::FormatSettings().LongMonthNames;
  for (int m = 0; m < 12; ++m)
    if (names[m].left(length).compare(s.left(length), Qt::CaseInsensitive) == 0) return m + 1;
  return -1;
}

// The free scan of step 3: numbers and date separators in the format's
// order.
class DateScanner {
 public:
  explicit DateScanner(const QString &text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == u' ') ++pos_;
  }
  // "2021" takes all four digits, because 202 is still below 1000. "12345" stops after 1234 and
  // leaves 5 for the next step, which then fails to match a separator. Only ASCII digits count.
  bool Number(int &value) {
    SkipBlanks();
    const qsizetype start = pos_;
    value = 0;
    // Digits are taken while the value is below 1000, so leading zeros do
    // not use up the four digits of a year.
    while (pos_ < text_.size() && text_[pos_].isDigit() && text_[pos_].unicode() < 128 && value < 1000) {
      value = value * 10 + (text_[pos_].unicode() - u'0');
      ++pos_;
    }
    return pos_ > start;
  }
  // Blanks before the character are skipped; the position moves past the character only on a
  // match.
  bool Char(QChar c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void SkipToDigit() {
    while (pos_ < text_.size() && !text_[pos_].isDigit()) ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }

 private:
  const QString &text_;
  qsizetype pos_ = 0;
};

// Accepts two or three numbers split by the locale's date separator, with blanks allowed around
// them and an optional trailing separator. When the short date format starts with g, the text
// before the first digit is skipped.
bool ScanFreely(const QString &date_format, const QString &text, int &year, int &month, int &day) {
  const rtl::TFormatSettings &fs = rtl::FormatSettings();
  const QChar sep = fs.DateSeparator;
  DateScanner scan(text);
  scan.SkipBlanks();
  if (fs.ShortDateFormat.startsWith(u'g', Qt::CaseInsensitive)) scan.SkipToDigit();
  int n1 = 0, n2 = 0, n3 = 0;
  if (!scan.Number(n1) || !scan.Char(sep) || !scan.Number(n2)) return false;
  const TDateOrder order = DateOrderOf(date_format);
  // With three numbers, the format's order assigns them and the year is expanded, so "5/3/30" with
  // '/' as separator under doDMY is day 5, month 3 and two-digit year 30.
  if (scan.Char(sep)) {
    if (!scan.Number(n3)) return false;
    switch (order) {
      case doMDY:
        month = n1, day = n2, year = n3;
        break;
      case doDMY:
        day = n1, month = n2, year = n3;
        break;
      case doYMD:
        year = n1, month = n2, day = n3;
        break;
    }
    year = ExpandTwoDigitYear(year);
  } else {
    // With two numbers, the current year is used; the day comes first only for doDMY, and the
    // month comes first for doMDY and doYMD.
    year = CurrentYear();
    if (order == doDMY) {
      day = n1, month = n2;
    } else {
      month = n1, day = n2;
    }
  }
  scan.Char(sep);
  scan.SkipBlanks();
  // Anything left after the numbers and the optional separator makes the scan fail.
  return scan.AtEnd() && IsValidYMD(year, month, day);
}

}  // namespace

// An empty text is accepted as date 0.
bool ParseDateWithFormat(const QString &date_format, const QString &text, rtl::TDateTime &date) {
  if (text.isEmpty()) {
    date = 0;
    return true;
  }
  const QString format = date_format.toUpper();
  int month = 0, day = 1, year = CurrentYear();
  // Fields are read at fixed positions only when the text is no longer than the format; each field
  // is cut out at its position in the format. Example: format "DD/MM/YYYY" and text "05/03/2021"
  // give day 5, month 3 and year 2021. A field absent from the format keeps its default: month 0,
  // which forces the free scan, day 1, and the current year.
  if (text.size() <= format.size()) {
    qsizetype start = 0, length = 0;
    if (FindRun(format, u'M', start, length, QStringLiteral("MMM")))
      month = MonthNameUnderRun(text, start, length);
    else if (FindRun(format, u'M', start, length))
      month = NumberUnderRun(text, start, length);
    if (FindRun(format, u'D', start, length)) day = NumberUnderRun(text, start, length);
    if (FindRun(format, u'Y', start, length)) year = NumberUnderRun(text, start, length);
  }
  // A year field left blank is no year: expanding its -1 would make it 1999.
  if (year >= 0) year = ExpandTwoDigitYear(year);
  // When the fixed positions give no valid date, the free scan tries again, and its results
  // overwrite year, month and day.
  if (!IsValidYMD(year, month, day) && !ScanFreely(format, text, year, month, day)) return false;
  return rtl::TryEncodeDate(year, month, day, date);
}

// Throws EConvertError naming the text when the text is not a date.
rtl::TDateTime ParseDateStrict(const QString &date_format, const QString &text) {
  rtl::TDateTime d = 0;
  if (!ParseDateWithFormat(date_format, text, d))
    throw rtl::EConvertError(QStringLiteral("''%1'' is not a valid date").arg(text));
  return d;
}

// On failure, returns the default cut to its whole day, dropping the time fraction.
rtl::TDateTime ParseDateOr(const QString &date_format, const QString &text, rtl::TDateTime default_date) {
  rtl::TDateTime d = 0;
  if (ParseDateWithFormat(date_format, text, d)) return d;
  return std::trunc(default_date);
}

// Only the order comes from the locale; the separator here is always '/', and the flag picks YYYY
// or YY. doDMY falls through to the day-first form.
QString DefaultDateFormat(bool four_digit_year) {
  const TDateOrder order = DateOrderOf(rtl::FormatSettings().ShortDateFormat);
  switch (order) {
    case doMDY:
      return four_digit_year ? QStringLiteral("MM/DD/YYYY") : QStringLiteral("MM/DD/YY");
    case doYMD:
      return four_digit_year ? QStringLiteral("YYYY/MM/DD") : QStringLiteral("YY/MM/DD");
    case doDMY:
      break;
  }
  return four_digit_year ? QStringLiteral("DD/MM/YYYY") : QStringLiteral("DD/MM/YY");
}

// The two-digit mask serves every order; with four digits, only doYMD puts the long group first.
// `blank` is appended after the mask's last separator.
QString DefaultDateEditMask(QChar blank, bool four_digit_year) {
  QString mask;
  if (!four_digit_year)
    mask = QStringLiteral("!99/99/99;1;");
  else if (DateOrderOf(rtl::FormatSettings().ShortDateFormat) == doYMD)
    mask = QStringLiteral("!9999/99/99;1;");
  else
    mask = QStringLiteral("!99/99/9999;1;");
  return mask + blank;
}

// --- drawing ---------------------------------------------------------------------------------

int WidthOfRect(const vcl::TRect &r) { return r.Right - r.Left; }
int HeightOfRect(const vcl::TRect &r) { return r.Bottom - r.Top; }

vcl::TColor PaletteRelativeColor(vcl::TColor color) { return vcl::ColorToRGB(color) | 0x02000000; }

// Cuts cell `index` out of a grid of columns × rows, counted row by row: a 64×16 source with 4
// columns, 1 row and index 2 gives a 16×16 cell starting at x 32. Columns and rows below 1 become
// 1, and a negative index becomes 0. The target is resized even when the cell is empty.
void CopyGlyphCell(const vcl::TGraphic *source, vcl::TBitmap *target, int columns, int rows, int index) {
  if (source == nullptr || target == nullptr) return;
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  index = std::max(index, 0);
  const int w = source->Width() / columns;
  const int h = source->Height() / rows;
  const int x = index % columns * w;
  const int y = index / columns * h;
  target->SetSize(w, h);
  if (w <= 0 || h <= 0) return;
  if (const auto *bmp = dynamic_cast<const vcl::TBitmap *>(source)) {
    target->SetImage(bmp->Image().copy(x, y, w, h));
    target->SetTransparentColor(bmp->TransparentColor());
  } else {
    // Graphics other than bitmaps are rendered onto a silver cell, shifted so that only the wanted
    // cell lands inside it.
    QImage cell(w, h, QImage::Format_RGB32);
    cell.fill(vcl::ColorToQColor(vcl::clSilver));
    QPainter p(&cell);
    p.drawImage(-x, -y, source->ToImage());
    p.end();
    target->SetImage(cell);
  }
  target->SetTransparent(source->Transparent());
}

namespace {

// The source area with the pixels of `transparent` made fully transparent.
QImage MaskedCopy(const QImage &source, const QRect &area, vcl::TColor transparent) {
  // Alpha is ignored in the comparison because both sides are forced opaque, so a colour match at
  // any alpha becomes a fully transparent pixel (value 0).
  QImage img = source.copy(area).convertToFormat(QImage::Format_ARGB32);
  const QRgb key = vcl::ColorToQColor(transparent).rgb() | 0xFF000000u;
  for (int y = 0; y < img.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] | 0xFF000000u) == key) line[x] = 0;
  }
  return img;
}

}  // namespace

void StretchMasked(vcl::TCanvas *canvas, const vcl::TRect &dest, const QImage &source, const vcl::TRect &source_rect,
                   vcl::TColor transparent) {
  if (canvas == nullptr || source.isNull()) return;
  QPainter *p = canvas->Painter();
  if (p == nullptr) return;
  const QImage masked = MaskedCopy(source, vcl::ToQRect(source_rect), transparent);
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->drawImage(vcl::ToQRect(dest), masked);
  p->restore();
}

// A dest of zero width or height is replaced by the bitmap's own size at dest's top-left, and an
// empty source by the whole bitmap.
void StretchBitmapMasked(vcl::TCanvas *canvas, const vcl::TBitmap *bitmap, vcl::TColor transparent,
                         const vcl::TRect &source, const vcl::TRect &dest) {
  if (canvas == nullptr || bitmap == nullptr || bitmap->Empty()) return;
  vcl::TRect d = dest;
  if (WidthOfRect(d) < 1 || HeightOfRect(d) < 1)
    d = vcl::Bounds(dest.Left, dest.Top, bitmap->Width(), bitmap->Height());
  vcl::TRect s = source;
  if (WidthOfRect(s) < 1 || HeightOfRect(s) < 1) s = vcl::Rect(0, 0, bitmap->Width(), bitmap->Height());
  auto *drawn = const_cast<vcl::TBitmap *>(bitmap);
  // The bitmap canvas's change handler is detached for the draw and put back afterwards, so
  // nothing it would trigger runs in the meantime.
  auto saved = drawn->Canvas()->OnChange;
  drawn->Canvas()->OnChange = nullptr;
  // clNone draws without masking. A monochrome bitmap always keys on white, and clDefault takes
  // the colour of the bottom-left pixel.
  if (transparent == vcl::clNone) {
    canvas->DrawImage(d, bitmap->Image(), vcl::ToQRect(s));
  } else {
    if (bitmap->Monochrome())
      transparent = vcl::clWhite;
    else if (transparent == vcl::clDefault)
      transparent = vcl::QColorToColor(QColor(bitmap->Image().pixel(0, bitmap->Height() - 1)));
    StretchMasked(canvas, d, bitmap->Image(), s, transparent);
  }
  drawn->Canvas()->OnChange = saved;
}

// Draws at the bitmap's natural size with its top-left at (x, y).
void DrawBitmapMasked(vcl::TCanvas *canvas, int x, int y, const vcl::TBitmap *bitmap, vcl::TColor transparent) {
  if (bitmap == nullptr) return;
  StretchBitmapMasked(canvas, bitmap, transparent, vcl::Rect(0, 0, bitmap->Width(), bitmap->Height()),
                      vcl::Bounds(x, y, bitmap->Width(), bitmap->Height()));
}

namespace {

// Draws `colour` where `shape` (white = background) is black.
void PaintShape(QImage &target, const QImage &shape, int dx, int dy, vcl::TColor colour) {
  const QRgb c = vcl::ColorToQColor(colour).rgb();
  for (int y = 0; y < shape.height(); ++y)
    for (int x = 0; x < shape.width(); ++x) {
      const int tx = x + dx, ty = y + dy;
      // Only the right and bottom edges are clipped; the callers' offsets are 0 or 1, never
      // negative.
      if (tx >= target.width() || ty >= target.height()) continue;
      if ((shape.pixel(x, y) & 0xFFFFFF) == 0) target.setPixel(tx, ty, c);
    }
}

}  // namespace

// Returns a new bitmap that the caller owns; an empty source gives a blank bitmap of the same
// size. The highlight is drawn first, one pixel down and right, and the shadow goes over it at the
// original place, so the highlight shows only along the shape's lower-right edges.
vcl::TBitmap *MakeEmbossedBitmap(const vcl::TBitmap *bitmap, vcl::TColor background, vcl::TColor highlight,
                                 vcl::TColor shadow, bool use_highlight) {
  auto *out = new vcl::TBitmap(bitmap->Width(), bitmap->Height());
  if (bitmap->Empty()) return out;
  // Monochrome bitmaps key on white; others use their own transparent colour.
  const QImage mask = bitmap->MaskImage(bitmap->Monochrome() ? vcl::clWhite : bitmap->TransparentColor());
  QImage img(bitmap->Width(), bitmap->Height(), QImage::Format_RGB32);
  img.fill(vcl::ColorToQColor(background));
  if (use_highlight) PaintShape(img, mask, 1, 1, highlight);
  PaintShape(img, mask, 0, 0, shadow);
  out->SetImage(img);
  return out;
}

vcl::TBitmap *MakeEmbossedBitmap(const vcl::TBitmap *bitmap) {
  return MakeEmbossedBitmap(bitmap, vcl::clBtnFace, vcl::clBtnHighlight, vcl::clBtnShadow, true);
}

void DrawImageDisabled(vcl::TCanvas *canvas, int x, int y, const vcl::TImageList *images, int index,
                       bool use_highlight) {
  if (canvas == nullptr || images == nullptr || index < 0 || index >= images->Count()) return;
  QPainter *p = canvas->Painter();
  if (p == nullptr) return;
  const QImage argb = images->Image(index);
  // The image on white, made monochrome: dark pixels form the shape.
  QImage shape(argb.size(), QImage::Format_RGB32);
  shape.fill(Qt::white);
  {
    QPainter sp(&shape);
    sp.drawImage(0, 0, argb);
  }
  // After compositing on white, pixels with a grey level below 128 form the shape; everything
  // else, transparent areas included, becomes background.
  for (int yy = 0; yy < shape.height(); ++yy)
    for (int xx = 0; xx < shape.width(); ++xx)
      shape.setPixel(xx, yy, qGray(shape.pixel(xx, yy)) < 128 ? 0xFF000000u : 0xFFFFFFFFu);
  auto draw = [&](int dx, int dy, vcl::TColor colour) {
    QImage layer(shape.size(), QImage::Format_ARGB32);
    layer.fill(0);
    const QRgb c = vcl::ColorToQColor(colour).rgb();
    for (int yy = 0; yy < shape.height(); ++yy)
      for (int xx = 0; xx < shape.width(); ++xx)
        if ((shape.pixel(xx, yy) & 0xFFFFFF) == 0) layer.setPixel(xx, yy, c);
    p->drawImage(x + dx, y + dy, layer);
  };
  // The brush colour is read before the layers are drawn and set back afterwards.
  const vcl::TColor brush = canvas->Brush()->Color();
  // Uses the same two-layer order as MakeEmbossedBitmap: the highlight offset by one pixel, then
  // the shadow on top.
  if (use_highlight) draw(1, 1, vcl::clBtnHighlight);
  draw(0, 0, vcl::clBtnShadow);
  canvas->Brush()->SetColor(brush);
}

// Fills the control's area with the parent's colour, then paints over it each visible graphic
// sibling that overlaps the control and comes before it in the parent's control list, in list
// order.
void DrawParentBackground(vcl::TGraphicControl *control, vcl::TCanvas *canvas) {
  if (control == nullptr || canvas == nullptr || control->Parent() == nullptr) return;
  QPainter *p = canvas->Painter();
  if (p == nullptr) return;
  vcl::TWinControl *parent = control->Parent();
  const vcl::TRect mine = control->BoundsRect();
  p->save();
  p->fillRect(QRect(0, 0, control->Width(), control->Height()), vcl::ColorToQColor(parent->Color()));
  for (int i = 0; i < parent->ControlCount(); ++i) {
    vcl::TControl *sibling = parent->Controls(i);
    if (sibling == control) break;
    auto *graphic = dynamic_cast<vcl::TGraphicControl *>(sibling);
    vcl::TRect overlap;
    if (graphic == nullptr || !graphic->Visible() || !vcl::IntersectRect(overlap, mine, graphic->BoundsRect()))
      continue;
    vcl::TControlState state = graphic->ControlState();
    // csPaintCopy is added only for the render, and the previous state is restored right after it.
    graphic->SetControlState(state + vcl::TControlState{vcl::csPaintCopy});
    QImage img(graphic->Width(), graphic->Height(), QImage::Format_ARGB32);
    img.fill(0);
    graphic->Handle()->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    // The sibling's image is placed relative to this control's top-left corner.
    p->drawImage(graphic->Left() - mine.Left, graphic->Top() - mine.Top, img);
    graphic->SetControlState(state);
  }
  p->restore();
}

QString EllipsizeText(vcl::TCanvas *canvas, const QString &text, int width) {
  return vcl::EllipsizeText(canvas, text, width);
}

// Drops events of `type` already posted to the control's widget; nothing happens when the control
// has no widget yet.
void DropPendingMessage(vcl::TControl *control, QEvent::Type type) {
  if (control == nullptr || !control->HandleAllocated()) return;
  QCoreApplication::removePostedEvents(control->Handle(), type);
}

// True whenever any window of the application is active, and false when none of them has the
// focus.
bool ActiveWindowIsOurs() { return QApplication::activeWindow() != nullptr; }

}  // namespace ext
