// The built-in functions, the aggregates as names see them, value
// formatting by the format word and amounts in Italian words.
#include "report/engine/vars/kvfunc.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "platform/rtl/numbers.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/db/db.h"
#include "report/engine/data/kvdset.h"
#include "report/engine/expr/kvaggr.h"
#include "report/engine/expr/kvexpr.h"
#include "report/engine/model/kvbybuffer.h"
#include "report/engine/model/kvglobals.h"
#include "report/engine/vars/kvvars.h"

namespace report {

using rtl::Variant;

namespace {

// Each message is a prefix, and the calling code appends the function's name, for example
// kCountError + "SUM" when SUM is given two parameters.
const QString kNoBandError =
    QStringLiteral("Non è possibile inserire in una banda non abilitata la funzione statistica : ");
const QString kCountError = QStringLiteral("E' stato inserito un numero di parametri errato per la funzione : ");
const QString kParamFormatError = QStringLiteral("Formato parametri non valido nella funzione : ");
const QString kParamTypeError = QStringLiteral("Tipi di parametri errati nella funzione: ");

// The lira-euro rate, exact to four decimals.
constexpr double kLireToEuro = 1936.27;
// FILLSTR beyond this many characters is a mistake in the template, not a
// text to build in memory.
constexpr qsizetype kMaxFillLength = 1000000;

const QChar kEuro(0x20AC);

// The parameters of one call, evaluated on demand.
struct Args {
  // The parameter texts are not evaluated. The list is the caller's own and must outlive the call.
  const QStringList &texts;
  // Every call evaluates the text again, so a built-in evaluates only the parameters it asks for.
  // IF, for example, reads its condition and only the branch it picks.
  Variant Value(int i) const { return Expr().EvaluateArgument(texts, i); }
  double Number(int i) const { return Value(i).AsDouble(); }
  QString Text(int i) const { return rtl::VarToStr(Value(i)); }
};

// A non-finite result throws EInvalidOp. KvBuiltInFunction turns that into kParamTypeError, so
// EXP(1000), which overflows to infinity, records an error and does not print "inf".
double Checked(double v) {
  if (!std::isfinite(v)) throw rtl::EInvalidOp(QStringLiteral("Invalid floating point operation"));
  return v;
}

// For example, 10000 lire / 1936.27 = 5.16454…, times 100 is 516.454…, which rounds to 516 and
// gives 5.16.
double RoundToCents(double v) { return static_cast<double>(rtl::Round(v * 100)) / 100; }

// The number is grouped, with two decimals, using the separators of the current format settings.
QString Amount2(double v) { return rtl::FloatToStrF(v, rtl::ffNumber, 15, 2); }

// This works on a copy of the global settings, so the change to NegCurrFormat does not last beyond
// this call.
QString Money(double v) {
  // Negative amounts read "€ -1.234,50" whatever the locale's own order.
  rtl::TFormatSettings fs = rtl::FormatSettings();
  fs.NegCurrFormat = 12;
  return rtl::Format(QStringLiteral("%m"), std::vector<Variant>{Variant::FromCurrency(v)}, fs);
}

// The whole text is lowered first. Any character that is not an ASCII letter then starts a new
// word, so "DELL'ORTO mario" becomes "Dell'Orto Mario", and a digit or an accented letter also
// counts as a break.
QString PhraseCase(const QString &s) {
  QString out = rtl::AnsiLowerCase(s);
  auto is_ascii_letter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  for (int i = 0; i < out.size(); ++i)
    if (i == 0 || !is_ascii_letter(out[i - 1])) out[i] = out[i].toUpper();
  return out;
}

// The data band a band's aggregates and counters belong to.
int AggregateBandOf(int band_type) {
  // Whole ranges of band types map to one band type, whose store is then asked. For example, 15
  // gives 5, 10 gives 11, and 13 gives -1, for which Aggregate returns an empty value.
  if ((band_type >= 0 && band_type <= 6) || (band_type >= 14 && band_type <= 17)) return 5;
  if (band_type >= 7 && band_type <= 9) return 8;
  if (band_type >= 10 && band_type <= 12) return 11;
  if (band_type >= 18 && band_type <= 20) return 19;
  return -1;
}

// With no parameter the result is the number of rows counted for the current band. With one
// parameter it is the RecordCount of the dataset that the parameter names.
Variant Count(TkvReportContext &ctx, const QString &upper, const QStringList &params) {
  if (params.isEmpty()) {
    // Inside the table's data band, the result is whatever ResetCount of the store for band type
    // 19 gives, or 0 when that store is missing.
    if (ctx.ObjectInTableDataBand()) {
      TkvAggregates *t = ctx.DataBandAggregates(19);
      return Variant(t != nullptr ? t->ResetCount() : 0);
    }
    const int type = ctx.CurrentBandType();
    int data_band = -1;
    // Only the band types listed here have a row count. Any other band type records kNoBandError
    // and returns an empty value.
    switch (type) {
      case 1:
      case 3:
      case 5:
      case 6:
      case 15:
      case 17:
        data_band = 5;
        break;
      case 8:
      case 9:
        data_band = 8;
        break;
      case 11:
      case 12:
        data_band = 11;
        break;
      case 20: {
        TkvAggregates *t = ctx.DataBandAggregates(19);
        return Variant(t != nullptr ? t->ResetCount() : 0);
      }
      default:
        kvSetError(kNoBandError + upper);
        return Variant();
    }
    TkvAggregates *store = ctx.DataBandAggregates(data_band);
    // A band with no store counts 0 and records no error.
    if (store == nullptr) return Variant(0);
    return Variant(store->RowCount(KvAggregateLevel(type, ctx.CurrentBandLevel())));
  }
  const QString ref = rtl::Trim(params.at(0));
  vcl::TDataSet *ds = nullptr;
  // A name without a point is first looked for among the owner's components. That component is
  // either a TDataSet, or a TkvDataset whose source dataset is used.
  if (ctx.ReportOwner() != nullptr && !ref.contains(u'.')) {
    vcl::TComponent *c = ctx.ReportOwner()->FindComponent(ref);
    ds = dynamic_cast<vcl::TDataSet *>(c);
    if (ds == nullptr) ds = KvSourceDataSet(dynamic_cast<TkvDataset *>(c));
  }
  // FindFieldByName reports through ds the dataset it resolved, which also covers a dotted
  // reference. The returned field itself is ignored.
  if (ds == nullptr) FindFieldByName(ref, ctx.ReportOwner(), ctx.BandDataSet(), &ds);
  if (ds == nullptr) {
    kvSetError(kParamFormatError + upper);
    return Variant();
  }
  return Variant(ds->RecordCount());
}

Variant Aggregate(TkvReportContext &ctx, const QString &upper, const QString &param) {
  const QString object = ctx.ObjectName();
  // While expressions are being registered, each aggregate is added to the collecting store under
  // a key made of function, parameter, object and level. The call returns 1 so that the expression
  // around it still evaluates to something.
  if (Expr().Mode() == TkvExpr::emRegistration) {
    const int type = ctx.CurrentBandType();
    if (type == 21) {
      kvSetError(kNoBandError + upper);
      return Variant();
    }
    // An aggregate in the totals part of band type 20 marks its object, so that later evaluations
    // take the IsTableAggregateObject path and get the table-wide total.
    const bool footer_total = type == 20 && ctx.ObjectInTotalsBand();
    if (footer_total) ctx.MarkTableAggregateObject();
    const bool table = type == 19 || footer_total;
    if (TkvAggregates *store = ctx.CollectingAggregates())
      store->Register(KvAggregateKey(upper, param, object, KvAggregateLevel(type, ctx.CurrentBandLevel()), table),
                      table);
    return Variant(1);
  }
  // Level 0 with the table flag set gives the key under which table aggregates were stored.
  const QString short_key = KvAggregateKey(upper, param, object, 0, true);
  if (ctx.IsTableAggregateObject()) {
    TkvAggregates *t = ctx.DataBandAggregates(19);
    return t != nullptr ? t->TableTotal(short_key, t->MaxColumns()) : Variant();
  }
  if (ctx.ObjectInTableDataBand()) {
    TkvAggregates *t = ctx.DataBandAggregates(19);
    if (t == nullptr) return Variant();
    const std::vector<Variant> columns = t->Columns(short_key);
    // ColumnNumber counts from 1, so column 3 reads columns[2]. With only two columns stored, it
    // gets 0.
    const int column = ctx.ColumnNumber() - 1;
    // A column no master row has reached yet (or none at all) sums nothing.
    return column >= 0 && column < static_cast<int>(columns.size()) ? columns[static_cast<size_t>(column)] : Variant(0);
  }
  // A table's footer reads the store for band type 19. Any other band reads the store its type
  // maps to, at the same level used when registering.
  const int band = ctx.ObjectInTableFooterBand() ? 19 : AggregateBandOf(ctx.CurrentBandType());
  TkvAggregates *store = band >= 0 ? ctx.DataBandAggregates(band) : nullptr;
  if (store == nullptr) return Variant();
  const int level = KvAggregateLevel(ctx.CurrentBandType(), ctx.CurrentBandLevel());
  return store->Value(KvAggregateKey(upper, param, object, level, false));
}

// A built-in takes from min_params to max_params parameters, and KvBuiltInFunction checks the
// count before run is called. Every entry in the table has equal bounds.
struct BuiltIn {
  int min_params;
  int max_params;
  std::function<Variant(const Args &)> run;
};

const std::map<QString, BuiltIn> &BuiltIns() {
  // The table is filled once, on the first call, and is never changed afterwards. This is what
  // allows BuiltInNamed to keep pointers to its entries.
  static const std::map<QString, BuiltIn> table = [] {
    std::map<QString, BuiltIn> t;
    // The one-number functions all go through Checked, so a domain or overflow error becomes a
    // recorded error.
    auto one_number = [&t](const char *name, double (*f)(double)) {
      t[QLatin1String(name)] = {1, 1, [f](const Args &a) { return Variant(Checked(f(a.Number(0)))); }};
    };
    t[QStringLiteral("STR")] = {1, 1, [](const Args &a) { return Variant(rtl::FloatToStr(a.Number(0))); }};
    t[QStringLiteral("FILLSTR")] = {2, 2, [](const Args &a) {
                                      const int times = a.Value(0).AsInteger();
                                      const QString piece = a.Text(1);
                                      // Zero or a negative count gives an empty text before the
                                      // size check is made.
                                      if (times < 1) return Variant(QString());
                                      // The product is computed in qsizetype so it cannot overflow
                                      // int. For example, 1000 copies of a 2000-character text is
                                      // 2,000,000, which throws, and that is then reported as
                                      // kParamTypeError.
                                      if (static_cast<qsizetype>(times) * piece.size() > kMaxFillLength)
                                        throw rtl::ERangeError(QStringLiteral("FILLSTR: testo troppo lungo"));
                                      return Variant(piece.repeated(times));
                                    }};
    t[QStringLiteral("CEIL")] = {1, 1, [](const Args &a) { return KvIntegerVariant(rtl::Ceil(a.Number(0))); }};
    t[QStringLiteral("FLOOR")] = {1, 1, [](const Args &a) { return KvIntegerVariant(rtl::Floor(a.Number(0))); }};
    // Only a condition equal to 1 picks the second parameter. Anything else, 2 included, picks the
    // third.
    t[QStringLiteral("IF")] = {3, 3, [](const Args &a) { return a.Value(a.Value(0) == Variant(1) ? 1 : 2); }};
    t[QStringLiteral("INT")] = {1, 1, [](const Args &a) { return Variant(rtl::Int(a.Number(0))); }};
    t[QStringLiteral("FRAC")] = {1, 1, [](const Args &a) { return Variant(rtl::Frac(a.Number(0))); }};
    t[QStringLiteral("ABS")] = {
        1, 1, [](const Args &a) {
          const Variant v = a.Value(0);
          // The absolute value of INT_MIN does not fit in an int, so -2147483648 goes through the
          // double branch and gives 2147483648.0.
          if (v.Type() == rtl::VarType::Integer && v.AsInteger() != std::numeric_limits<int>::min())
            return Variant(std::abs(v.AsInteger()));
          return Variant(std::fabs(v.AsDouble()));
        }};
    one_number("ARCTAN", [](double x) { return std::atan(x); });
    one_number("COS", [](double x) { return std::cos(x); });
    one_number("SIN", [](double x) { return std::sin(x); });
    one_number("EXP", [](double x) { return std::exp(x); });
    // NaN for a non-positive argument makes Checked throw. The same holds in SQRT for a negative
    // argument.
    one_number("LN", [](double x) { return x > 0 ? std::log(x) : std::numeric_limits<double>::quiet_NaN(); });
    one_number("SQR", [](double x) { return x * x; });
    one_number("SQRT", [](double x) { return x >= 0 ? std::sqrt(x) : std::numeric_limits<double>::quiet_NaN(); });
    t[QStringLiteral("POS")] = {2, 2, [](const Args &a) { return Variant(rtl::Pos(a.Text(0), a.Text(1))); }};
    t[QStringLiteral("LENGTH")] = {1, 1, [](const Args &a) { return Variant(static_cast<int>(a.Text(0).size())); }};
    t[QStringLiteral("ROUND")] = {1, 1, [](const Args &a) {
                                    // A result outside the int range, for example 3e9, throws
                                    // ERangeError and is reported as a parameter type error.
                                    const std::int64_t r = rtl::Round(a.Number(0));
                                    if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
                                      throw rtl::ERangeError(QStringLiteral("Range check error"));
                                    return Variant(static_cast<int>(r));
                                  }};
    t[QStringLiteral("TRUNC")] = {1, 1, [](const Args &a) { return KvIntegerVariant(rtl::Trunc(a.Number(0))); }};
    // POWER uses the expression engine's own power operation, passing its name for any message.
    t[QStringLiteral("POWER")] = {2, 2, [](const Args &a) {
                                    return Expr().Apply(opPower, Variant(a.Number(0)), Variant(a.Number(1)),
                                                        QStringLiteral("POWER"));
                                  }};
    t[QStringLiteral("UPPERCASE")] = {1, 1, [](const Args &a) { return Variant(rtl::AnsiUpperCase(a.Text(0))); }};
    t[QStringLiteral("LOWERCASE")] = {1, 1, [](const Args &a) { return Variant(rtl::AnsiLowerCase(a.Text(0))); }};
    t[QStringLiteral("COPY")] = {3, 3, [](const Args &a) {
                                   return Variant(rtl::Copy(a.Text(0), a.Value(1).AsInteger(), a.Value(2).AsInteger()));
                                 }};
    // Surrounding blanks are removed first. A text that still does not parse throws, and that
    // becomes kParamTypeError.
    t[QStringLiteral("VAL")] = {1, 1, [](const Args &a) { return Variant(rtl::StrToFloat(rtl::Trim(a.Text(0)))); }};
    t[QStringLiteral("STRTODATE")] = {1, 1, [](const Args &a) { return Variant::FromDate(rtl::StrToDate(a.Text(0))); }};
    t[QStringLiteral("STRTOTIME")] = {1, 1, [](const Args &a) { return Variant::FromDate(rtl::StrToTime(a.Text(0))); }};
    // Only the first character is raised and the rest is lowered: "rOSSI mario" becomes "Rossi
    // mario".
    t[QStringLiteral("NAMECASE")] = {1, 1, [](const Args &a) {
                                       const QString s = a.Text(0);
                                       return Variant(s.left(1).toUpper() + rtl::AnsiLowerCase(s.mid(1)));
                                     }};
    t[QStringLiteral("PHRASECASE")] = {1, 1, [](const Args &a) { return Variant(PhraseCase(a.Text(0))); }};
    t[QStringLiteral("NUMBERTOLETTER")] = {
        1, 1, [](const Args &a) { return Variant(KvNumberToWords(rtl::RoundTo(a.Number(0), -4))); }};
    t[QStringLiteral("FORMATFLOAT")] = {
        2, 2, [](const Args &a) { return Variant(rtl::FormatFloat(a.Text(0), a.Number(1))); }};
    t[QStringLiteral("FORMATDATETIME")] = {
        2, 2, [](const Args &a) { return Variant(rtl::FormatDateTime(a.Text(0), a.Value(1).AsDateTime())); }};
    // The lire are converted to euro and rounded to cents, so 10000 gives "€ " followed by 5.16
    // formatted with the current separators.
    t[QStringLiteral("MONEYTOEURO")] = {
        1, 1, [](const Args &a) { return Variant(kEuro + u' ' + Amount2(RoundToCents(a.Number(0) / kLireToEuro))); }};
    t[QStringLiteral("EURO")] = {1, 1, [](const Args &a) { return Variant(kEuro + u' ' + Amount2(a.Number(0))); }};
    t[QStringLiteral("MONEY")] = {1, 1, [](const Args &a) { return Variant(Money(a.Number(0))); }};
    // The euro amount is converted to lire and formatted as currency, so 5 gives 9681.35 lire.
    // EUROTOMONEYVAL returns the same product unformatted and unrounded.
    t[QStringLiteral("EUROTOMONEY")] = {1, 1, [](const Args &a) { return Variant(Money(a.Number(0) * kLireToEuro)); }};
    t[QStringLiteral("EUROTOMONEYVAL")] = {1, 1, [](const Args &a) { return Variant(a.Number(0) * kLireToEuro); }};
    t[QStringLiteral("MONEYTOEUROVAL")] = {
        1, 1, [](const Args &a) { return Variant(RoundToCents(a.Number(0) / kLireToEuro)); }};
    return t;
  }();
  return table;
}

// These four names share Aggregate and take exactly one parameter.
bool IsAggregate(const QString &upper) {
  return upper == u"SUM" || upper == u"AVG" || upper == u"MIN" || upper == u"MAX";
}

}  // namespace

namespace {

// The built-in of a name in capitals, or nullptr; the names a report calls
// on every row are found by their buffers.
const BuiltIn *BuiltInNamed(const QString &upper) {
  // The cache lives for the whole program and is never emptied. It also remembers nullptr, so a
  // user function name looked up on every row skips the map after its first miss.
  static TkvByBuffer<const BuiltIn *> found;
  if (const BuiltIn *const *builtin = found.Find(upper)) return *builtin;
  const auto &table = BuiltIns();
  const auto it = table.find(upper);
  const BuiltIn *builtin = it != table.end() ? &it->second : nullptr;
  found.Put(upper, builtin);
  return builtin;
}

}  // namespace

// known is false only when the name is neither COUNT, an aggregate nor a table entry. An error
// recorded for a known name returns an empty value with known still true, so the caller can tell
// an error from an unknown name.
Variant KvBuiltInFunction(TkvReportContext &ctx, const QString &name, const QString &upper, const QStringList &params,
                          bool &known) {
  known = true;
  const int n = static_cast<int>(params.size());
  try {
    if (upper == u"COUNT") {
      if (n > 1) {
        kvSetError(kCountError + upper);
        return Variant();
      }
      return Count(ctx, upper, params);
    }
    if (IsAggregate(upper)) {
      if (n != 1) {
        kvSetError(kCountError + upper);
        return Variant();
      }
      return Aggregate(ctx, upper, params.at(0));
    }
    const BuiltIn *builtin = BuiltInNamed(upper);
    if (builtin == nullptr) {
      known = false;
      return Variant();
    }
    if (n < builtin->min_params || n > builtin->max_params) {
      kvSetError(kCountError + upper);
      return Variant();
    }
    return builtin->run(Args{params});
  } catch (const rtl::Exception &) {
    kvSetError(kParamTypeError + name + QStringLiteral(" (") + params.join(u',') + u')');
    return Variant();
  }
}

// ---- formatting ---------------------------------------------------------------------

namespace {

QString PlainDateTime(rtl::TDateTime d) {
  // A zero date-time prints as nothing. A value with only a fractional part, such as 0.75, prints
  // as the time alone, "18:00:00". A whole number prints as the date alone.
  if (d == 0) return QString();
  const bool has_date = std::trunc(d) != 0;
  const bool has_time = rtl::Frac(d) != 0;
  if (has_date && has_time) return rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), d);
  if (has_date) return rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), d);
  return rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), d);
}

QString FormatKind(const Variant &value, int kind, int sub, int decimals, const QString &format_text) {
  switch (kind) {
    case fkText:
      if (value.Type() == rtl::VarType::Date) return PlainDateTime(value.AsDateTime());
      return rtl::VarToStr(value);
    case fkNumber: {
      // A string is returned unchanged under a number format and never parsed.
      if (value.Type() == rtl::VarType::String) return value.AsString();
      const double v = value.AsDouble();
      switch (sub) {
        case 0:
          // Format 0 prints at most two decimals and no grouping, for example 1234.5 as 1234 and 5
          // joined by the decimal separator. Format 2 groups thousands, and format 3 groups with a
          // fixed count of decimals.
          return rtl::FormatFloat(QStringLiteral("0.##"), v);
        case 1:
          return rtl::FloatToStrF(v, rtl::ffFixed, 10, decimals);
        case 2:
          return rtl::FormatFloat(QStringLiteral("0,.##"), v);
        case 3:
          return rtl::FloatToStrF(v, rtl::ffNumber, 10, decimals);
        case kvCustomSubFormat:
          return rtl::FormatFloat(format_text, v);
        default:
          return rtl::VarToStr(value);
      }
    }
    case fkDate:
    case fkTime: {
      static const char *const kDates[] = {"dd/mm/yy", "dd/mm/yyyy", "d mmm yyyy", "d mmmm yyyy"};
      static const char *const kTimes[] = {"hh:nn:ss", "h:nn:ss", "hh:nn", "h:nn"};
      QString format;
      // Formats 0 to 3 index the date or time table. kvCustomSubFormat takes the object's own
      // text, and any other format prints the plain text of the value.
      if (sub >= 0 && sub <= 3) {
        format = QLatin1String(kind == fkDate ? kDates[sub] : kTimes[sub]);
      } else if (sub == kvCustomSubFormat) {
        format = format_text;
      } else {
        return rtl::VarToStr(value);
      }
      return rtl::FormatDateTime(format, value.AsDateTime());
    }
    case fkBoolean:
      switch (sub) {
        case 0:
          return rtl::IntToStr(value.AsInteger());
        case 1: {
          // The value's text is parsed as a whole number. "2" gives "Si", while "0", "abc" and an
          // empty text give "No".
          std::int64_t i = 0;
          return rtl::TryStrToInt64(rtl::Trim(rtl::VarToStr(value)), i) && i != 0 ? QStringLiteral("Si")
                                                                                  : QStringLiteral("No");
        }
        case 2:
          // A zero prints as a single blank, which keeps the cell's width, and anything else
          // prints as X.
          return value.AsInteger() == 0 ? QStringLiteral(" ") : QStringLiteral("X");
        default:
          return rtl::VarToStr(value);
      }
    // An unknown format kind prints nothing.
    default:
      return QString();
  }
}

}  // namespace

// The format word packs kind, subformat, decimals and separator, and the Kv*Of functions take them
// apart. The shared global settings are changed only for the duration of this call.
QString KvFormatValue(const Variant &value, std::int32_t format, const QString &format_text) {
  // An empty or Null value prints as nothing, whatever the format.
  if (value.IsEmptyOrNull()) return QString();
  const int kind = KvFormatKindOf(format);
  const int sub = KvSubFormatOf(format);
  const int decimals = KvDecimalsOf(format);
  const QChar separator(KvSeparatorOf(format));
  rtl::TFormatSettings &fs = rtl::FormatSettings();
  // Only the separators change while formatting; they are put back however
  // formatting ends (a copy of the whole settings would cost more than the
  // formatting of a value).
  struct SeparatorsGuard {
    rtl::TFormatSettings &settings;
    // The members initialise in declaration order, so settings is bound before the three
    // separators are read from it. This saves the values as they were before any change below.
    const QChar time = settings.TimeSeparator, decimal = settings.DecimalSeparator,
                thousand = settings.ThousandSeparator;
    ~SeparatorsGuard() {
      settings.TimeSeparator = time;
      settings.DecimalSeparator = decimal;
      settings.ThousandSeparator = thousand;
    }
  } guard{fs};
  // Every kind formats times with ':', whatever the locale uses.
  fs.TimeSeparator = u':';
  // A separator encoded in the format word applies to number formats only. For example, with '.'
  // as both the chosen decimal separator and the locale's grouping separator, grouping becomes
  // ','.
  if (kind == fkNumber && !separator.isNull()) {
    fs.DecimalSeparator = separator;
    // A separator equal to the grouping one would make "1.234.5".
    if (fs.ThousandSeparator == separator) fs.ThousandSeparator = separator == u'.' ? u',' : u'.';
  }
  try {
    return FormatKind(value, kind, sub, decimals, format_text);
  } catch (const rtl::Exception &) {
    try {
      return rtl::VarToStr(value);
    } catch (const rtl::Exception &) {
      return QString();
    }
  }
}

// ---- amounts in words -------------------------------------------------------------

namespace {

const char *const kUnits[] = {"", "uno", "due", "tre", "quattro", "cinque", "sei", "sette", "otto", "nove"};
const char *const kTeens[] = {"dieci",    "undici", "dodici",      "tredici",  "quattordici",
                              "quindici", "sedici", "diciassette", "diciotto", "diciannove"};
const char *const kTens[] = {"",          "",         "venti",    "trenta",  "quaranta",
                             "cinquanta", "sessanta", "settanta", "ottanta", "novanta"};
const char *const kSingular[] = {"", "mille", "unmilione", "unmiliardo", "millemiliardi", "unmilionedimiliardi"};
const char *const kPlural[] = {"", "mila", "milioni", "miliardi", "miliardi"};

// The digits are spelled in groups of three from the right, where i is the group's power of a
// thousand. For example, 2021 gives "ventuno", then "due"+"mila", which makes "duemilaventuno". An
// empty text gives an empty result.
QString IntegerWords(QString digits) {
  QString words;
  int i = 0;
  while (!digits.isEmpty()) {
    const QString group = digits.right(3);
    digits.chop(group.size());
    const QString g = group.rightJustified(3, u'0');
    // A seventh group, which means more than eighteen digits, throws.
    if (i > 5) throw rtl::ERangeError(QStringLiteral("Numero troppo grande"));
    QString w;
    if (g == u"001" && i >= 1) {
      // One thousand, one million: the singular word, also for a group such
      // as the "001" of 1.001.000 ("unmilionemille", not "...unomila").
      w = QLatin1String(kSingular[i]);
    } else {
      const int h = g[0].digitValue(), t = g[1].digitValue(), u = g[2].digitValue();
      // A tens digit of 1 takes the teens word, which already includes the units.
      if (t == 1) {
        w = QLatin1String(kTeens[u]);
      } else if (g == u"000" && digits.isEmpty()) {
        w = QStringLiteral("zero");
      } else {
        QString tens = QLatin1String(kTens[t]);
        // The tens word loses its final vowel before "uno" and "otto": 21 is "vent"+"uno" and 38
        // is "trent"+"otto".
        if ((u == 1 || u == 8) && !tens.isEmpty()) tens.chop(1);
        w = tens + QLatin1String(kUnits[u]);
      }
      // A hundreds digit of 1 gives "cento" without "uno", so 101 is "centouno", while 300 is
      // "tre"+"cento".
      if (h == 1) w = QStringLiteral("cento") + w;
      if (h >= 2) w = QLatin1String(kUnits[h]) + QStringLiteral("cento") + w;
      // The plural word applies only to a group that is not all zeros, so 2,000,000 reads
      // "duemilioni" with no "mila".
      if (i >= 1 && i <= 4 && g != u"000") w += QLatin1String(kPlural[i]);
    }
    words = w + words;
    ++i;
  }
  return words;
}

// This drops grouping separators and any other character that is not a digit.
QString DigitsOnly(const QString &s) {
  QString out;
  for (QChar c : s)
    if (c.isDigit()) out += c;
  return out;
}

}  // namespace

QString KvNumberToWords(double amount) {
  QString text = rtl::CurrToStr(amount);
  // The sign is dropped before the digits are spelled, and "meno " is put in front of the result.
  const bool negative = text.startsWith(u'-');
  if (negative) text.remove(0, 1);
  QString words;
  // The decimal part is found by the current decimal separator, the same separator CurrToStr used.
  const int sep = text.indexOf(rtl::FormatSettings().DecimalSeparator);
  if (sep >= 0) {
    QString decimals = DigitsOnly(text.mid(sep + 1));
    // Zeros after the separator are spoken, one by one: 3,05 is not 3,5.
    QString zeros;
    // At least one digit is always left to spell. For example, 3,05 gives "tre virgola zero
    // cinque", while 3,5 gives "tre virgola cinque".
    while (decimals.size() > 1 && decimals.startsWith(u'0')) {
      decimals.remove(0, 1);
      zeros += QStringLiteral("zero ");
    }
    text = text.left(sep);
    words = IntegerWords(DigitsOnly(text)) + QStringLiteral(" virgola ") + zeros + IntegerWords(decimals);
  } else {
    words = IntegerWords(DigitsOnly(text));
  }
  return negative ? QStringLiteral("meno ") + words : words;
}

}  // namespace report
