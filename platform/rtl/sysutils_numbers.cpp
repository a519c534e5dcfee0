// Floating-point numbers as text: FloatToStr/FloatToStrF, FormatFloat and
// the locale-aware parsers. Every formatter works on a decimal digit string
// (at most 15 significant digits, what a double holds exactly) and rounds
// that string half away from zero, so 0,005 with two decimals is 0,01 as
// the user reads it, whatever the binary value underneath.
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/rtl/sysutils.h"

namespace rtl {

namespace {

// The most significant decimal digits any formatter here works with; precisions asked for are
// clamped to 1..15.
constexpr int kMaxPrecision = 15;

// value = 0.d1d2d3... x 10^exponent; no trailing zeros; empty means zero.
struct Decimal {
  // Set from the sign bit, so -0.0 is negative too; callers write a minus only when the digits are
  // not empty.
  bool negative = false;
  // The power of ten for a point placed before the first digit: 1234.5 is digits "12345" with
  // exponent 4, and 0.05 is "5" with -1.
  int exponent = 0;
  std::string digits;

  bool IsZero() const { return digits.empty(); }
};

// Keeps the "no trailing zeros" rule of Decimal, and resets the exponent when nothing is left, so
// every zero looks the same.
void StripTrailingZeros(Decimal &d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

void RoundDigits(Decimal &d, int keep);

// Turns a finite double into at most `precision` decimal digits. Zero, NaN and infinities give
// empty digits, keeping only the sign.
Decimal ToDecimal(double v, int precision) {
  Decimal d;
  d.negative = std::signbit(v);
  if (v == 0 || !std::isfinite(v)) return d;
  if (precision < 1) precision = 1;
  if (precision > kMaxPrecision) precision = kMaxPrecision;
  char buf[64];
  // Always 15 digits first, then the requested precision by the decimal
  // rule: 1234.5 in four digits is 1235, not the binary tie to even.
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, kMaxPrecision - 1);
  // "d.dddde±xx", read in place: lists format thousands of numbers a page.
  const char *p = buf;
  // Collects the mantissa digits and skips the point. Example: 1234.5 gives
  // "1.23450000000000e+03", so the digits are "123450000000000".
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  int exponent = 0;
  // Skips the 'e' and a '+'. A '-' is left for from_chars, which reads a leading minus but not a
  // plus.
  if (p < res.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), res.ptr, exponent);
  // d.ddd x 10^e equals 0.dddd x 10^(e+1): 1234.5 has exponent 3 and becomes 4.
  d.exponent = exponent + 1;
  StripTrailingZeros(d);
  // Rounding by decimal digits: "12345" kept to 4 digits sees '5' at place 4, rounds up and gives
  // "1235".
  RoundDigits(d, precision);
  return d;
}

// Keeps `keep` leading digits, rounding half away from zero.
void RoundDigits(Decimal &d, int keep) {
  // Already short enough: nothing to round.
  if (keep >= static_cast<int>(d.digits.size())) return;
  // A cut before the first digit means the value is below half a unit of the last place kept.
  // 0.0004 with two decimals asks for keep -1 and becomes zero.
  if (keep < 0) {
    d.digits.clear();
    d.exponent = 0;
    return;
  }
  // Only the first dropped digit decides. Ties and above go up, away from zero, since the sign is
  // kept apart.
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    // The carry turns trailing 9s into 0s. If every digit was 9, a leading 1 is added and the
    // exponent grows: "999" kept to 2 becomes "1" with exponent +1, so 0.999 becomes 1.0.
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
      d.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.exponent += 1;
    } else {
      d.digits[static_cast<std::size_t>(i)] += 1;
    }
  }
  StripTrailingZeros(d);
}

// Keeps the digits up to `decimals` places after the point. 0.006 with 2 decimals has keep 0; its
// first digit '6' rounds up to "1" with exponent -1, which is 0.01.
void RoundToDecimals(Decimal &d, int decimals) {
  if (!d.IsZero()) RoundDigits(d, d.exponent + decimals);
}

QString Latin(const std::string &s) { return QString::fromLatin1(s.data(), static_cast<int>(s.size())); }

// Integer part of a fixed-notation decimal ("" when below 1).
std::string IntegerDigits(const Decimal &d) {
  // The padding with zeros covers the places past the last digit: digits "12" with exponent 4 give
  // "1200".
  if (d.exponent <= 0) return std::string();
  std::string r =
      d.digits.substr(0, static_cast<std::size_t>(std::min<int>(d.exponent, static_cast<int>(d.digits.size()))));
  r.append(static_cast<std::size_t>(d.exponent) - r.size(), '0');
  return r;
}

std::string FractionDigits(const Decimal &d) {
  if (d.IsZero()) return std::string();
  // A negative exponent means leading zeros after the point: "5" with exponent -2 is 0.005, which
  // gives "005".
  if (d.exponent < 0) return std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
  if (d.exponent >= static_cast<int>(d.digits.size())) return std::string();
  return d.digits.substr(static_cast<std::size_t>(d.exponent));
}

// A rounded decimal in fixed notation with `decimals` places (padded with
// zeros), its integer digits grouped in thousands when `grouped`, led by a
// minus when `sign`: written into one buffer, as lists format thousands of
// numbers a page.
QString FixedText(const Decimal &d, int decimals, bool grouped, bool sign, const TFormatSettings &fs) {
  // The integer digits are at most kMaxPrecision (more go to the general
  // notation), the decimals at most 18; room for the sign, the separators
  // between the groups and the decimal separator.
  constexpr int kRoom = 64;
  // A fixed buffer with no reallocation. The callers keep the integer part to at most 15 digits
  // and the decimals to at most 18.
  std::array<char16_t, kRoom> out{};
  int n = 0;
  if (sign) out[n++] = u'-';
  const int digit_count = static_cast<int>(d.digits.size());
  // Places past the stored digits are zeros, which covers large integers and the decimal padding.
  auto digit = [&](int i) -> char16_t { return i < digit_count ? char16_t(d.digits[std::size_t(i)]) : u'0'; };
  const int integer_digits = d.exponent > 0 ? d.exponent : 0;
  // A value below 1 still shows a "0" before the separator.
  if (integer_digits == 0) out[n++] = u'0';
  constexpr int kGroup = 3;
  for (int i = 0; i < integer_digits; ++i) {
    out[n++] = digit(i);
    const int left = integer_digits - 1 - i;
    // `left` counts the integer digits still to come, and a separator goes where it is a multiple
    // of three: 1234567 gives 1.234.567.
    if (grouped && left > 0 && left % kGroup == 0) out[n++] = fs.ThousandSeparator.unicode();
  }
  if (decimals > 0) {
    out[n++] = fs.DecimalSeparator.unicode();
    // Place k after the point is digit exponent + k (a zero before the
    // first digit or past the last).
    for (int k = 0; k < decimals; ++k) {
      // 0.05 (digits "5", exponent -1) with two decimals reads place -1 as '0' and place 0 as '5',
      // which gives "0,05".
      const int i = d.exponent + k;
      out[n++] = d.IsZero() || i < 0 ? u'0' : digit(i);
    }
  }
  return QString(reinterpret_cast<const QChar *>(out.data()), n);
}

// Writes the exponent with a minus when negative, a plus only if asked, and zeros on the left up
// to `min_digits`.
QString ExponentText(int exponent, int min_digits, bool always_sign) {
  QString r;
  if (exponent < 0)
    r += QLatin1Char('-');
  else if (always_sign)
    r += QLatin1Char('+');
  QString n = QString::number(std::abs(exponent));
  if (n.size() < min_digits) n.prepend(QString(min_digits - n.size(), QLatin1Char('0')));
  return r + n;
}

// The general notation: fixed when the exponent fits the precision,
// scientific otherwise; no trailing zeros.
QString GeneralText(double v, int precision, int exp_digits, const TFormatSettings &fs) {
  const Decimal d = ToDecimal(v, precision);
  if (d.IsZero()) return QStringLiteral("0");
  QString r = d.negative ? QStringLiteral("-") : QString();
  // Scientific when there are more integer digits than the precision, or more than three zeros
  // after the point. 0.0001 (exponent -3) stays "0,0001", and 0.00001 becomes "1E-5".
  if (d.exponent > precision || d.exponent < -3) {
    r += QLatin1Char(d.digits[0]);
    if (d.digits.size() > 1) r += fs.DecimalSeparator + Latin(d.digits.substr(1));
    // The exponent is one less than the stored one, because here the mantissa has one digit before
    // the separator.
    r += QLatin1Char('E') + ExponentText(d.exponent - 1, exp_digits, false);
    return r;
  }
  const std::string ip = IntegerDigits(d);
  r += ip.empty() ? QStringLiteral("0") : Latin(ip);
  const std::string fp = FractionDigits(d);
  if (!fp.empty()) r += fs.DecimalSeparator + Latin(fp);
  return r;
}

QString ApplyCurrency(const QString &amount, bool negative, const TFormatSettings &fs) {
  // '@' stands for the currency string and '#' for the amount. The index comes from the settings'
  // CurrencyFormat or NegCurrFormat.
  static const char *const kPositive[4] = {"@#", "#@", "@ #", "# @"};
  static const char *const kNegative[16] = {"(@#)", "-@#",  "@-#",  "@#-",  "(#@)", "-#@",  "#-@",   "#@-",
                                            "-# @", "-@ #", "# @-", "@ #-", "@ -#", "#- @", "(@ #)", "(# @)"};
  const char *pattern;
  if (negative) {
    // A format index outside the table falls back to "-@#" for negatives and to "@#" below.
    const int f = fs.NegCurrFormat >= 0 && fs.NegCurrFormat < 16 ? fs.NegCurrFormat : 1;
    pattern = kNegative[f];
  } else {
    const int f = fs.CurrencyFormat >= 0 && fs.CurrencyFormat < 4 ? fs.CurrencyFormat : 0;
    pattern = kPositive[f];
  }
  QString r;
  for (const char *p = pattern; *p; ++p) {
    if (*p == '@')
      r += fs.CurrencyString;
    else if (*p == '#')
      r += amount;
    else
      r += QLatin1Char(*p);
  }
  return r;
}

}  // namespace

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings &fs) {
  // NaN and infinities are settled before any clamping or digit work.
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  precision = std::clamp(precision, 1, kMaxPrecision);
  switch (format) {
    case ffGeneral:
      return GeneralText(value, precision, std::clamp(digits, 0, 4), fs);
    case ffExponent: {
      const Decimal d = ToDecimal(value, precision);
      std::string m = d.digits;
      // ffExponent always shows `precision` digits, so the missing places are padded: 12.5 with
      // precision 4 and digits 2 gives "1,250E+01".
      m.append(static_cast<std::size_t>(precision) - m.size(), '0');
      QString r = (d.negative && !d.IsZero()) ? QStringLiteral("-") : QString();
      r += QLatin1Char(m[0]);
      if (m.size() > 1) r += fs.DecimalSeparator + Latin(m.substr(1));
      // A zero has no digits, so its exponent is written as 0.
      r += QLatin1Char('E') + ExponentText(d.IsZero() ? 0 : d.exponent - 1, std::clamp(digits, 0, 4), true);
      return r;
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      digits = std::clamp(digits, 0, 18);
      Decimal d = ToDecimal(value, precision);
      // Too many integer digits for the precision: scientific, as the
      // general format would write it.
      if (d.exponent > precision) return GeneralText(value, precision, 0, fs);
      // Rounds again, now to the decimals shown, still half away from zero.
      RoundToDecimals(d, digits);
      const bool negative = d.negative && !d.IsZero();
      // For ffCurrency the minus is placed by ApplyCurrency's pattern, not by FixedText.
      const bool sign = negative && format != ffCurrency;
      // Only ffFixed is ungrouped. ffNumber and ffCurrency group thousands.
      const QString r = FixedText(d, digits, format != ffFixed, sign, fs);
      if (format == ffCurrency) return ApplyCurrency(r, negative, fs);
      return r;
    }
  }
  return QString();
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, FormatSettings());
}

QString FloatToStr(double value, const TFormatSettings &fs) {
  return FloatToStrF(value, ffGeneral, kMaxPrecision, 0, fs);
}

QString FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

// CurrToStr is the general format with 15 digits, so it has no currency string and no trailing
// zeros.
QString CurrToStr(double value) { return FloatToStrF(value, ffGeneral, kMaxPrecision, 0); }

QString CurrToStrF(double value, TFloatFormat format, int digits) {
  return FloatToStrF(value, format, kMaxPrecision, digits);
}

// ---- FormatFloat -----------------------------------------------------------------

namespace {

// Splits at ';' outside quotes and keeps the quote characters, because Analyse and FormatSection
// read them as literal text. "0;" gives two sections, the second empty.
QStringList SplitSections(const QString &format) {
  QStringList sections;
  QString current;
  QChar quote;
  for (QChar c : format) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      current += c;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
      current += c;
    } else if (c == QLatin1Char(';')) {
      sections << current;
      current.clear();
    } else {
      current += c;
    }
  }
  sections << current;
  while (sections.size() > 3) sections.removeLast();
  return sections;
}

// The shape of one section, read before any digit is written.
struct SectionLayout {
  int int_places = 0;    // '0' and '#' before the decimal point
  // "#,##0.00#" gives int_places 4 and min_int 1, from its one '0'.
  int min_int = 0;       // from the first '0' to the point
  int decimals = 0;      // places after the point
  // In the same format, decimals is 3 and min_decimals is 2.
  int min_decimals = 0;  // up to the last '0' after the point
  bool thousands = false;
  bool scientific = false;
};

bool IsExponentAt(const QString &s, int i) {
  return (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')) && i + 1 < s.size() &&
         (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'));
}

SectionLayout Analyse(const QString &s) {
  SectionLayout l;
  bool point = false;
  int first_zero = -1;
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      const int end = s.indexOf(c, i + 1);
      // Quoted text is skipped. A quote that is never closed runs to the end of the section.
      i = end < 0 ? s.size() : end;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      if (!point) {
        // Counts from the first '0' on, so every place after it, '#' included, is also forced.
        if (c == QLatin1Char('0') && first_zero < 0) first_zero = l.int_places;
        ++l.int_places;
      } else {
        ++l.decimals;
        if (c == QLatin1Char('0')) l.min_decimals = l.decimals;
      }
    } else if (c == QLatin1Char('.')) {
      // Any later '.' changes nothing, because the point is already set.
      point = true;
    } else if (c == QLatin1Char(',')) {
      l.thousands = true;
    } else if (IsExponentAt(s, i)) {
      l.scientific = true;
      break;  // what follows are the exponent's digits
    }
  }
  if (first_zero >= 0) l.min_int = l.int_places - first_zero;
  return l;
}

// Writes `value` (not negative) through one section; `zero` tells whether it
// rounded to zero there.
QString FormatSection(const QString &s, double value, const TFormatSettings &fs, bool &zero) {
  const SectionLayout l = Analyse(s);
  std::string int_digits, frac_digits;
  int exponent = 0;
  if (l.scientific) {
    // In scientific form the integer places set how many mantissa digits go before the separator,
    // at least one.
    const int int_target = std::max(1, l.int_places);
    Decimal d = ToDecimal(value, std::min(kMaxPrecision, int_target + l.decimals));
    // 1234.5 with "0.00E+00" keeps 3 digits, "123", with exponent 4. The text is 1,23 and the
    // exponent is 4 - 1 = 3.
    RoundDigits(d, int_target + l.decimals);
    zero = d.IsZero();
    std::string all = d.digits;
    // There are fewer digits than integer places: "00.0E+0" with 1 pads to "10", with exponent -1.
    if (all.size() < static_cast<std::size_t>(int_target))
      all.append(static_cast<std::size_t>(int_target) - all.size(), '0');
    int_digits = all.substr(0, static_cast<std::size_t>(int_target));
    frac_digits = all.substr(static_cast<std::size_t>(int_target));
    exponent = zero ? 0 : d.exponent - int_target;
    // Leading '#' places do not force digits of a zero mantissa.
    if (zero && l.min_int == 0) int_digits.clear();
  } else {
    Decimal d = ToDecimal(value, kMaxPrecision);
    // More than 18 integer digits go to the general notation instead of the section.
    if (d.exponent > 18) {
      zero = false;
      return GeneralText(value, kMaxPrecision, 0, fs);
    }
    // The decimals of the section limit the rounding, so frac_digits never has more digits than
    // the section has places.
    RoundToDecimals(d, l.decimals);
    zero = d.IsZero();
    int_digits = IntegerDigits(d);
    frac_digits = FractionDigits(d);
  }
  // The forced '0' places add zeros on the left. FractionDigits has no trailing zeros, so the
  // forced decimal places are padded on the right.
  if (int_digits.size() < static_cast<std::size_t>(l.min_int))
    int_digits.insert(0, static_cast<std::size_t>(l.min_int) - int_digits.size(), '0');
  if (frac_digits.size() < static_cast<std::size_t>(l.min_decimals))
    frac_digits.append(static_cast<std::size_t>(l.min_decimals) - frac_digits.size(), '0');

  QString out;
  const int len = static_cast<int>(int_digits.size());
  // The grouping uses the full digit count, so separators land by thousands also among the leading
  // digits.
  auto emit_int_digit = [&](int idx) {
    out += QLatin1Char(int_digits[static_cast<std::size_t>(idx)]);
    const int left = len - 1 - idx;
    if (l.thousands && left > 0 && left % 3 == 0) out += fs.ThousandSeparator;
  };
  // 12345 with "#0" writes "123" here. The two places then write "4" and "5".
  auto emit_leading = [&]() {
    // Digits beyond the places go before the first place.
    for (int i = 0; i < len - l.int_places; ++i) emit_int_digit(i);
  };
  int int_seen = 0, dec_seen = 0;
  bool point = false, leading_done = false;
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      const int end = s.indexOf(c, i + 1);
      // Literal text is copied without its quotes.
      out += s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1);
      i = end < 0 ? s.size() : end;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      if (!point) {
        if (!leading_done) {
          emit_leading();
          leading_done = true;
        }
        // The places are aligned to the right of the digits. With "###0" and the value 5, the
        // first three places have negative indexes and write nothing.
        const int idx = len - l.int_places + int_seen;
        if (idx >= 0) emit_int_digit(idx);
        ++int_seen;
      } else {
        // A decimal place past the rounded digits writes nothing: 3 with "0.##" gives "3".
        if (dec_seen < static_cast<int>(frac_digits.size()))
          out += QLatin1Char(frac_digits[static_cast<std::size_t>(dec_seen)]);
        ++dec_seen;
      }
    } else if (c == QLatin1Char('.')) {
      if (!point) {
        point = true;
        if (!leading_done) {
          emit_leading();
          leading_done = true;
        }
        // The separator is written only when a fraction digit follows.
        if (!frac_digits.empty()) out += fs.DecimalSeparator;
      }
    } else if (c == QLatin1Char(',')) {
      // Only switches grouping on.
    } else if (l.scientific && IsExponentAt(s, i)) {
      // "E+" always writes the exponent's sign, "E-" only a minus. The zeros that follow set the
      // minimum digits, from 1 to 4.
      const bool always_sign = s[i + 1] == QLatin1Char('+');
      int j = i + 2, zeros = 0;
      while (j < s.size() && s[j] == QLatin1Char('0')) {
        ++zeros;
        ++j;
      }
      out += c;
      // The exponent is the one taken in the scientific branch above.
      out += ExponentText(exponent, std::clamp(zeros, 1, 4), always_sign);
      // The rest of the section is literal text.
      for (; j < s.size(); ++j) {
        const QChar t = s[j];
        if (t == QLatin1Char('"') || t == QLatin1Char('\'')) {
          const int end = s.indexOf(t, j + 1);
          out += s.mid(j + 1, (end < 0 ? s.size() : end) - j - 1);
          j = end < 0 ? s.size() : end;
        } else if (t != QLatin1Char('0') && t != QLatin1Char('#')) {
          out += t;
        }
      }
      break;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

QString FormatFloat(const QString &format, double value, const TFormatSettings &fs) {
  // An empty format and the non-finite values fall back to FloatToStr.
  if (format.isEmpty() || !std::isfinite(value)) return FloatToStr(value, fs);
  const QStringList sections = SplitSections(format);
  // An empty negative or zero section counts as absent, so the positive section is used.
  const bool has_negative = sections.size() >= 2 && !sections[1].isEmpty();
  const bool has_zero = sections.size() >= 3 && !sections[2].isEmpty();

  int idx = 0;
  if (value < 0 && has_negative) idx = 1;
  // Checked after the negative test, so -0.0, which equals 0, also takes the zero section.
  if (value == 0 && has_zero) idx = 2;
  bool zero = false;
  QString text = FormatSection(sections[idx], std::fabs(value), fs, zero);
  // A value that rounds to zero in its own section is written with the zero section, when there is
  // one.
  if (zero && idx != 2 && has_zero) return FormatSection(sections[2], 0, fs, zero);
  // The minus is added only when the positive section stands in for a negative value and the
  // result is not zero. -0.005 with "0.00" gives "-0,01", and -0.001 gives "0,00".
  if (value < 0 && idx == 0 && !zero) text.prepend(QLatin1Char('-'));
  return text;
}

QString FormatFloat(const QString &format, double value) { return FormatFloat(format, value, FormatSettings()); }

QString FormatCurr(const QString &format, double value) { return FormatFloat(format, value); }

// ---- parsing ----------------------------------------------------------------------

bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &fs) {
  // The text is rebuilt as plain ASCII with '.' as the point, for std::from_chars.
  const QString s = Trim(text);
  std::string ascii;
  ascii.reserve(static_cast<std::size_t>(s.size()));
  int i = 0;
  const int n = s.size();
  // A leading '+' is dropped, because from_chars does not accept it.
  if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
    if (s[i] == QLatin1Char('-')) ascii += '-';
    ++i;
  }
  int mantissa_digits = 0;
  // Only the ASCII digits 0..9 are taken, not other Unicode digits.
  while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
    ascii += static_cast<char>(s[i].unicode());
    ++i;
    ++mantissa_digits;
  }
  // Only the separator from the settings is taken as a decimal point. Any other point, a thousands
  // separator for example, is left for the end check to refuse.
  if (i < n && s[i] == fs.DecimalSeparator) {
    ascii += '.';
    ++i;
    while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
      ascii += static_cast<char>(s[i].unicode());
      ++i;
      ++mantissa_digits;
    }
  }
  // The digits on both sides are counted together: ",5" and "5," are read, and "," alone is
  // refused.
  if (mantissa_digits == 0) return false;
  if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
    ascii += 'e';
    ++i;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
      ascii += static_cast<char>(s[i].unicode());
      ++i;
    }
    int exp_digits = 0;
    while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
      ascii += static_cast<char>(s[i].unicode());
      ++i;
      ++exp_digits;
    }
    // An 'e' with no digits after it is refused.
    if (exp_digits == 0) return false;
  }
  // Any character left over, such as trailing text, makes the whole text invalid.
  if (i != n) return false;
  double v = 0;
  const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  // A result out of range, or one that is not finite, is refused instead of stored. `value` is
  // left untouched on any failure.
  if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool TryStrToFloat(const QString &s, double &value) { return TryStrToFloat(s, value, FormatSettings()); }

double StrToFloat(const QString &s, const TFormatSettings &fs) {
  double v = 0;
  // The message quotes the text as given, before trimming.
  if (!TryStrToFloat(s, v, fs)) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
  return v;
}

double StrToFloat(const QString &s) { return StrToFloat(s, FormatSettings()); }

double StrToFloatDef(const QString &s, double def) {
  double v = 0;
  // Reads with the current settings, and gives `def` for any text that fails.
  return TryStrToFloat(s, v) ? v : def;
}

bool TryStrToCurr(const QString &s, double &value) {
  double v = 0;
  if (!TryStrToFloat(s, v)) return false;
  // Money keeps four decimals.
  if (std::fabs(v) >= 922337203685477.0) return false;
  // Rounds to four decimals: 1,23456 becomes 12345,6 x 10^-4, then 12346 x 10^-4, which is 1,2346.
  value = std::nearbyint(v * 10000.0) / 10000.0;
  return true;
}

double StrToCurr(const QString &s) {
  double v = 0;
  if (!TryStrToCurr(s, v)) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
  return v;
}

}  // namespace rtl
