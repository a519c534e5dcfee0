// Value conversions of the engine's fields (text in the locale of the
// moment, Yes/No, width checks), default values, field properties and the
// record of the last error.
#include <QFileInfo>
#include <QLocale>
#include <QUuid>
#include <cmath>
#include <optional>

#include "platform/jet/store.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/sysutils.h"

namespace jet {

namespace detail {

namespace {
// The last recorded error lives in a function-local static, so it starts empty and stays empty
// until RecordError first stores a copy.
std::optional<EJetError> &LastErrorSlot() {
  static std::optional<EJetError> last;
  return last;
}

[[noreturn]] void ConversionError() { Raise(kErrConversion, QStringLiteral("Data type conversion error.")); }

[[noreturn]] void TooSmall(const QString &field) {
  Raise(kErrFieldTooSmall, QString::fromUtf8(kMsgFieldTooSmall).arg(field));
}

// Words are matched after trimming and lowercasing, in English or Italian; any other text that
// parses as a number counts as true when non-zero ("2" gives true, "0" false). Text that is
// neither, such as "forse", returns false and leaves `out` untouched.
bool ParseBool(const QString &text, bool &out) {
  const QString t = text.trimmed().toLower();
  if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on") ||
      t == QStringLiteral("sì") || t == QLatin1String("si") || t == QLatin1String("vero")) {
    out = true;
    return true;
  }
  if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("off") ||
      t == QLatin1String("falso")) {
    out = false;
    return true;
  }
  double d = 0;
  if (rtl::TryStrToFloat(t, d)) {
    out = d != 0;
    return true;
  }
  return false;
}

double TextToNumber(const QString &text) {
  double d = 0;
  if (!rtl::TryStrToFloat(text.trimmed(), d)) ConversionError();
  return d;
}

// Rounds to an integer, then checks the range of the target type; a NaN or infinity fails before
// rounding.
rtl::Variant IntegerOf(double d, int type) {
  if (!std::isfinite(d)) ConversionError();
  // Byte is 0..255 and Integer is -32768..32767; any other type passed here gets the Long range.
  const double lo = type == dbByte ? 0 : type == dbInteger ? -32768.0 : -2147483648.0;
  const double hi = type == dbByte ? 255 : type == dbInteger ? 32767.0 : 2147483647.0;
  // With the default rounding mode, 2.5 gives 2 and 3.5 gives 4. For a Byte field, 255.4 stores
  // 255 but 255.5 rounds to 256 and fails.
  const double r = std::nearbyint(d);  // halves to even, as the engine rounds
  if (r < lo || r > hi) ConversionError();
  return rtl::Variant(static_cast<int>(r));
}
}  // namespace

namespace {
std::uint64_t refresh_epoch = 0;
}
// A counter that only grows. A caller can keep the value it saw and compare it later to learn
// whether BumpRefreshEpoch ran in between.
std::uint64_t RefreshEpoch() { return refresh_epoch; }
void BumpRefreshEpoch() { ++refresh_epoch; }

void RecordError(const EJetError &e) { LastErrorSlot() = e; }

namespace {
// The files found damaged in this run, by absolute path. Made once and never
// freed, so no destructor runs at exit.
QStringList &DamagedFiles() {
  static auto *files = new QStringList;
  return *files;
}

// canonicalFilePath is empty for a path that does not exist, so the absolute path serves as the
// key instead.
QString DamageKey(const QString &path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}
}  // namespace

void NoteDamage(const QString &path) {
  if (path.isEmpty()) return;
  const QString key = DamageKey(path);
  // Each key is kept once, so DamageNoted and ForgetDamage see at most one entry per file.
  if (!DamagedFiles().contains(key)) DamagedFiles().append(key);
}

bool DamageNoted(const QString &path) { return DamagedFiles().contains(DamageKey(path)); }

void ForgetDamage(const QString &path) { DamagedFiles().removeAll(DamageKey(path)); }

// The pointer refers to the static slot, and the next recorded error overwrites what it points to.
const EJetError *LastError() { return LastErrorSlot() ? &*LastErrorSlot() : nullptr; }

// The error is recorded before it is thrown, so LastError reports it even when a caller catches
// and discards the exception.
void Raise(int number, const QString &text, const QString &source) {
  EJetError e(number, text, source);
  RecordError(e);
  throw e;
}

rtl::Variant ConvertForField(const rtl::Variant &value, const FieldInfo &field) {
  const int type = field.type;
  // A Yes/No field cannot hold Null, so an empty value becomes false there and Null everywhere
  // else.
  if (value.IsEmptyOrNull()) return type == dbBoolean ? rtl::Variant(false) : rtl::Variant::Null();
  if (value.IsArray()) ConversionError();
  const bool is_text = value.Type() == rtl::VarType::String;
  const QString text = is_text ? value.AsString() : QString();
  // Blank text, spaces included, counts as empty for every non-text field, so "  " stored into a
  // Long gives Null.
  if (is_text && text.trimmed().isEmpty() && type != dbText && type != dbMemo)
    return type == dbBoolean ? rtl::Variant(false) : rtl::Variant::Null();
  try {
    switch (type) {
      case dbText:
      case dbMemo: {
        QString s;
        if (value.Type() == rtl::VarType::Boolean)
          s = value.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
        else if (value.Type() == rtl::VarType::Bytes)
          s = QString::fromUtf8(value.AsBytes());
        else
          s = value.AsString();
        // Only Text fields are checked against their width; a size of 0 means no limit. A Text(10)
        // field given 11 characters raises the field-too-small error.
        if (type == dbText && field.size > 0 && s.size() > field.size) TooSmall(field.name);
        return rtl::Variant(s);
      }
      case dbBoolean: {
        if (is_text) {
          bool b = false;
          if (!ParseBool(text, b)) ConversionError();
          return rtl::Variant(b);
        }
        if (value.Type() == rtl::VarType::Bytes) ConversionError();
        return rtl::Variant(value.AsDouble() != 0);
      }
      case dbByte:
      case dbInteger:
      case dbLong:
        if (is_text) {
          std::int64_t i = 0;
          // Integer text is tried first as a 64-bit integer, so large values are not routed
          // through a float parse; other forms such as "1e3" fall through to the general number
          // parse.
          if (rtl::TryStrToInt64(text.trimmed(), i)) return IntegerOf(static_cast<double>(i), type);
          return IntegerOf(TextToNumber(text), type);
        }
        if (value.Type() == rtl::VarType::Bytes) ConversionError();
        if (value.Type() == rtl::VarType::Boolean) return rtl::Variant(value.AsBoolean() ? -1 : 0);
        return IntegerOf(value.AsDouble(), type);
      case dbCurrency:
      case dbSingle:
      case dbDouble: {
        double d = 0;
        if (is_text)
          d = TextToNumber(text);
        else if (value.Type() == rtl::VarType::Bytes)
          ConversionError();
        else if (value.Type() == rtl::VarType::Boolean)
          d = value.AsBoolean() ? -1 : 0;
        else
          d = value.AsDouble();
        if (!std::isfinite(d)) ConversionError();
        if (type == dbCurrency) return rtl::Variant::FromCurrency(d);
        // A Single is rounded through float precision, so 0.1 is stored as about
        // 0.100000001490116.
        if (type == dbSingle) return rtl::Variant(static_cast<double>(static_cast<float>(d)));
        return rtl::Variant(d);
      }
      case dbDate: {
        if (is_text) {
          rtl::TDateTime dt = 0;
          const QString t = text.trimmed();
          // The parsers are tried in this order: full date-time, then date alone, then time alone.
          if (rtl::TryStrToDateTime(t, dt) || rtl::TryStrToDate(t, dt) || rtl::TryStrToTime(t, dt))
            return rtl::Variant::FromDate(dt);
          ConversionError();
        }
        if (value.Type() == rtl::VarType::Bytes || value.Type() == rtl::VarType::Boolean) ConversionError();
        // A non-text value is taken as the numeric date serial.
        return rtl::Variant::FromDate(value.AsDouble());
      }
      default: {
        QByteArray bytes;
        if (type == dbGUID && is_text) {
          // "{guid {...}}" as the data components write it, or the bare braced form.
          QString t = text.trimmed();
          if (t.startsWith(QLatin1String("{guid "), Qt::CaseInsensitive) && t.endsWith(QLatin1Char('}')))
            t = t.mid(6, t.size() - 7).trimmed();
          const QUuid id(t);
          // QUuid gives the null id both for unreadable text and for the all-zero id. Only text
          // with 32 zero digits is accepted as the latter.
          if (id.isNull() && t.count(QLatin1Char('0')) != 32) ConversionError();
          bytes = id.toRfc4122();
        } else {
          bytes = value.Type() == rtl::VarType::Bytes ? value.AsBytes() : value.AsString().toUtf8();
        }
        // A GUID must come out as 16 bytes; toRfc4122 always gives 16, so this rejects byte values
        // of any other length.
        if (type == dbGUID && bytes.size() != 16) ConversionError();
        if (type == dbBinary && field.size > 0 && bytes.size() > field.size) TooSmall(field.name);
        return rtl::Variant(bytes);
      }
    }
  } catch (const EJetError &) {
    throw;
  } catch (const rtl::Exception &) {
    ConversionError();
  }
}

rtl::Variant EvaluateDefault(Store &store, const FieldInfo &field) {
  const QString text = field.default_value.trimmed();
  if (text.isEmpty() || text.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
    return field.type == dbBoolean ? rtl::Variant(false) : rtl::Variant::Null();
  try {
    // Literals are read in the engine's own syntax ("." decimals), not the locale.
    bool ok = false;
    // The C locale accepts "1.5" but not "1,5", which falls through to the later forms.
    const double number = QLocale::c().toDouble(text, &ok);
    if (ok) return ConvertForField(rtl::Variant(number), field);
    if (text.size() >= 2 && (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\'')) &&
        text.back() == text.front()) {
      QString inner = text.mid(1, text.size() - 2);
      // A doubled quote inside the literal stands for one, so 'It''s' gives It's.
      inner.replace(QString(2, text.front()), QString(text.front()));
      return ConvertForField(rtl::Variant(inner), field);
    }
    bool b = false;
    const QString lower = text.toLower();
    // True/yes map to -1 and false/no to 0, the same numbers a Boolean value converts to elsewhere
    // in this file.
    if (lower == QLatin1String("true") || lower == QLatin1String("yes")) b = true;
    if (lower == QLatin1String("true") || lower == QLatin1String("yes") || lower == QLatin1String("false") ||
        lower == QLatin1String("no"))
      return ConvertForField(rtl::Variant(b ? -1 : 0), field);
    // Any other text is treated as an expression, translated, and evaluated with a SELECT on the
    // store. A query that returns no row yields Null.
    const QString sql = TranslateCriteria(text, {});
    Stmt st = store.Prepare(QStringLiteral("SELECT ") + sql);
    if (!st.Step()) return rtl::Variant::Null();
    return ConvertForField(st.Value(0, field.type == dbDate ? dbDate : 0), field);
  } catch (const rtl::Exception &) {
    // A default the engine cannot evaluate leaves the field empty rather
    // than blocking every new row.
    return field.type == dbBoolean ? rtl::Variant(false) : rtl::Variant::Null();
  }
}

}  // namespace detail

// The width in bytes that a field of each type takes when no size is given. Text defaults to 255
// characters, and types with no fixed width get 0.
int FieldInfo::DefaultSize(int type) {
  switch (type) {
    case dbBoolean:
    case dbByte:
      return 1;
    case dbInteger:
      return 2;
    case dbLong:
    case dbSingle:
      return 4;
    case dbCurrency:
    case dbDouble:
    case dbDate:
      return 8;
    case dbGUID:
      return 16;
    case dbText:
      return 255;
    default:
      return 0;
  }
}

Field::Field(const QString &name, int type, int size) {
  info_.name = name;
  info_.type = type;
  // A size of zero or less is replaced by the type's default, 255 for Text.
  info_.size = type == dbText ? (size > 0 ? size : 255) : (size > 0 ? size : FieldInfo::DefaultSize(type));
}

// Property names are stored lowercased, so lookups and writes ignore case.
bool Field::HasProperty(const QString &name) const { return info_.properties.count(name.toLower()) > 0; }

QString Field::Property(const QString &name) const {
  auto it = info_.properties.find(name.toLower());
  // Asking for a property that was never set raises the property-not-found error instead of
  // returning empty text.
  if (it == info_.properties.end()) detail::Raise(kErrPropertyNotFound, QStringLiteral("Property not found."));
  return it->second;
}

// Setting an existing name, in any case, replaces its value.
void Field::SetProperty(const QString &name, const QString &value) { info_.properties[name.toLower()] = value; }

}  // namespace jet
