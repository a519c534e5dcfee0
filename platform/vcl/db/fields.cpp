// The field objects: how each kind turns the dataset's stored value into
// the typed accessors and into display and edit text, and how typed values
// and typed text are checked and stored. Storage itself is the dataset's
// (GetFieldData / SetFieldData); a field only converts and validates.
#include <cmath>

#include "platform/rtl/cp1252.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/db/dataset.h"
#include "platform/vcl/db/fields.h"

namespace vcl {

namespace {

// States in which SetData and blob writes are allowed: editing, inserting, key entry, and the
// internal states used while calculating, filtering or assigning a new value. Every other state,
// including inactive, returns false, so the caller either raises or takes another path.
bool IsWriteState(TDataSetState s) {
  switch (s) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- TField ---------------------------------------------------------------------------

TField::TField(TComponent *owner) : TComponent(owner) {}

// Detaches from the dataset so that its field list no longer holds this object. dataset_ is
// cleared afterwards, so any later call during destruction sees no dataset.
TField::~TField() {
  if (dataset_) dataset_->FieldRemoved(this);
  dataset_ = nullptr;
}

// The lookup dataset reports opRemove here when it is being freed, because SetLookupDataSet
// registered for free notification. The pointer is dropped and the cached lookup values are
// cleared, so nothing keeps referring to the freed dataset.
void TField::Notification(TComponent *component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == lookup_dataset_) {
    lookup_dataset_ = nullptr;
    lookup_cache_values_.clear();
  }
}

// Moving a field is refused when either the old or the new dataset is open. The field is removed
// from the old dataset, and dataset_ is cleared, before the duplicate-name check. If that check
// raises, the field is left attached to no dataset. Example: moving a field named "ID" into a
// dataset that already has "id" fails, because FindField ignores case.
void TField::SetDataSet(TDataSet *dataset) {
  if (dataset == dataset_) return;
  if ((dataset_ && dataset_->Active()) || (dataset && dataset->Active()))
    DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"), dataset_ ? dataset_ : dataset);
  if (dataset_) dataset_->FieldRemoved(this);
  dataset_ = nullptr;
  if (dataset) {
    if (!field_name_.isEmpty() && dataset->FindField(field_name_))
      DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(DisplayName()), dataset);
    dataset->FieldAdded(this);
    dataset_ = dataset;
  }
}

// Renaming is allowed only while the dataset is closed. A name held by another field of the same
// dataset, in any case, is refused. Renaming to the field's own name, or to a change of case of
// it, passes because the field that is found is this one.
void TField::SetFieldName(const QString &name) {
  if (dataset_) {
    dataset_->CheckInactive();
    TField *other = dataset_->FindField(name);
    if (other && other != this) DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name), dataset_);
  }
  field_name_ = name;
}

void TField::SetSize(int size) {
  if (dataset_) dataset_->CheckInactive();
  size_ = size;
}

void TField::SetFieldKind(TFieldKind kind) {
  if (kind == field_kind_) return;
  if (dataset_) dataset_->CheckInactive();
  field_kind_ = kind;
}

// Gives the position in the owning dataset's field list, or -1 for a field that has no dataset or
// that the list does not contain.
int TField::Index() const { return dataset_ ? dataset_->Fields().IndexOf(this) : -1; }

// TFields::Move clamps the target, so an index past the end puts the field last. A layout change
// is then sent to an open dataset so that the column order is read again.
void TField::SetIndex(int index) {
  if (!dataset_) return;
  dataset_->Fields().Move(Index(), index);
  PropertyChanged(true);
}

void TField::Bind(int field_no, int offset) {
  field_no_ = field_no;
  offset_ = offset;
}

// Notifies only an open dataset. layout=true sends deLayoutChange, used for visibility, label,
// width and order. false sends deDataSetChange, used for properties that only change how values
// look or whether they can be edited.
void TField::PropertyChanged(bool layout) {
  if (dataset_ && dataset_->Active()) dataset_->DataEvent(layout ? deLayoutChange : deDataSetChange);
}

void TField::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  PropertyChanged(true);
}

void TField::SetReadOnly(bool read_only) {
  if (read_only_ == read_only) return;
  read_only_ = read_only;
  PropertyChanged(false);
}

void TField::SetDisplayLabel(const QString &label) {
  if (display_label_ == label) return;
  // A label equal to the field name is stored as empty, so only a label that differs from the name
  // is kept.
  display_label_ = label == field_name_ ? QString() : label;
  PropertyChanged(true);
}

void TField::SetDisplayWidth(int width) {
  if (display_width_ == width) return;
  display_width_ = width;
  PropertyChanged(true);
}

void TField::SetAlignment(TAlignment alignment) {
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  PropertyChanged(false);
}

// An empty valid_chars_ accepts every character; otherwise only the listed characters pass.
bool TField::IsValidChar(QChar c) const { return valid_chars_.isEmpty() || valid_chars_.contains(c); }

// A field cannot look up into its own dataset. Free notification moves from the old lookup dataset
// to the new one, so Notification hears when the new one is destroyed. Cached lookups are dropped
// because they came from the previous source. Passing null just detaches.
void TField::SetLookupDataSet(TDataSet *dataset) {
  if (dataset && dataset == dataset_) DatabaseError(QStringLiteral("Circular datalinks are not allowed"), dataset_);
  if (lookup_dataset_) lookup_dataset_->RemoveFreeNotification(this);
  lookup_dataset_ = dataset;
  if (dataset) dataset->FreeNotification(this);
  lookup_cache_values_.clear();
}

// While OnValidate runs, this returns the value being validated instead of the stored one, so a
// handler that reads the field sees the proposed value; an empty or null proposed value reads as
// no data. Otherwise the field must belong to a dataset that is not inactive, and the dataset
// fills the value. A null value pointer only asks whether data exists.
bool TField::GetData(rtl::Variant *value) const {
  if (validating_) {
    if (validate_value_.IsEmptyOrNull()) return false;
    if (value) *value = validate_value_;
    return true;
  }
  if (!dataset_) DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
  if (dataset_->State() == dsInactive)
    DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"), dataset_);
  return dataset_->GetFieldData(const_cast<TField *>(this), value);
}

// Writes are allowed only in the states IsWriteState accepts. An inactive dataset gets the
// closed-dataset error, and any other read-only state gets the edit-mode error. An empty variant
// is passed on as Null, so the dataset never receives an unassigned value.
void TField::SetData(const rtl::Variant &value) {
  if (!dataset_) DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
  if (!IsWriteState(dataset_->State())) {
    if (dataset_->State() == dsInactive)
      DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"), dataset_);
    DatabaseError(QStringLiteral("Dataset not in edit or insert mode"), dataset_);
  }
  if (value.IsEmpty())
    dataset_->SetFieldData(this, rtl::Variant::Null());
  else
    dataset_->SetFieldData(this, value);
}

// Asks GetData without a buffer. During validation this reflects the proposed value, not the
// stored one.
bool TField::IsNull() const { return !GetData(nullptr); }

// Runs OnValidate with the proposed value visible through GetData. The previous flag and value are
// saved and restored both on a normal return and when the handler throws to reject the value. An
// outer validation therefore gets its own state back, and a rejected value does not stay visible.
void TField::Validate(const rtl::Variant &value) {
  if (!OnValidate) return;
  const bool was = validating_;
  const rtl::Variant saved = validate_value_;
  validating_ = true;
  validate_value_ = value;
  try {
    OnValidate(this);
  } catch (...) {
    validating_ = was;
    validate_value_ = saved;
    throw;
  }
  validating_ = was;
  validate_value_ = saved;
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

// Returns false for read-only fields, for fields with no open dataset, and for calculated and
// lookup fields, whose values are derived; otherwise the dataset decides.
bool TField::CanModify() const {
  if (read_only_ || !dataset_ || !dataset_->Active()) return false;
  if (field_kind_ == fkCalculated || field_kind_ == fkLookup) return false;
  return dataset_->CanModify();
}

// The event argument is the address of a local pointer holding this field, so receivers read a
// TField* through it. That address is valid only during the DataEvent call.
void TField::FocusControl() {
  if (!dataset_ || !dataset_->Active()) return;
  TField *self = this;
  dataset_->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(&self));
}

// Temporarily switches the dataset to dsOldValue so that GetData reads the record's value as it
// was before editing. The state is restored even when reading throws. With no dataset the result
// is Null.
rtl::Variant TField::OldValue() const {
  if (!dataset_) return rtl::Variant::Null();
  const TDataSetState saved = dataset_->SetTempState(dsOldValue);
  rtl::Variant v;
  try {
    v = GetAsVariant();
  } catch (...) {
    dataset_->RestoreState(saved);
    throw;
  }
  dataset_->RestoreState(saved);
  return v;
}

// Reads in the dataset's current state, with no temporary state switch, unlike OldValue.
rtl::Variant TField::NewValue() const { return GetAsVariant(); }

// Empty and null variants clear the field. Every other variant goes to the kind's SetVariantValue,
// which converts and validates it.
void TField::SetAsVariant(const rtl::Variant &v) {
  if (v.IsEmptyOrNull())
    Clear();
  else
    SetVariantValue(v);
}

// Raises an error naming the field and the requested type. The base typed accessors call it, so
// any conversion a kind does not override fails this way.
void TField::AccessError(const QString &type_name) const {
  DatabaseError(QStringLiteral("Cannot access field '%1' as type %2").arg(DisplayName(), type_name));
}

// Formats the value and both bounds with FloatToStr for the message. Integer and float fields both
// use it.
void TField::RangeError(double value, double min, double max) const {
  DatabaseError(QStringLiteral("%1 non è un valore valido per il campo '%2'. I valori ammessi vanno da %3 a %4")
                    .arg(rtl::FloatToStr(value), DisplayName(), rtl::FloatToStr(min), rtl::FloatToStr(max)));
}

// A field with no data yields Null rather than an unassigned variant.
rtl::Variant TField::GetAsVariant() const {
  rtl::Variant v;
  if (!GetData(&v)) return rtl::Variant::Null();
  return v;
}

QString TField::GetAsString() const { return rtl::VarToStr(GetAsVariant()); }
// Each of these base getters raises through AccessError. Kinds override the conversions they
// support; for example, string fields parse their text as an integer.
int TField::GetAsInteger() const { AccessError(QStringLiteral("Integer")); }
double TField::GetAsFloat() const { AccessError(QStringLiteral("Float")); }
bool TField::GetAsBoolean() const { AccessError(QStringLiteral("Boolean")); }
rtl::TDateTime TField::GetAsDateTime() const { AccessError(QStringLiteral("DateTime")); }
// The base string and variant setters store the value without conversion or checks beyond
// SetData's state rules.
void TField::SetAsStringValue(const QString &v) { SetData(rtl::Variant(v)); }
void TField::SetAsIntegerValue(int) { AccessError(QStringLiteral("Integer")); }
void TField::SetAsFloatValue(double) { AccessError(QStringLiteral("Float")); }
void TField::SetAsBooleanValue(bool) { AccessError(QStringLiteral("Boolean")); }
void TField::SetAsDateTimeValue(rtl::TDateTime) { AccessError(QStringLiteral("DateTime")); }
void TField::SetVariantValue(const rtl::Variant &v) { SetData(v); }

// An OnGetText handler takes precedence, and its text is returned as is, even when empty. display
// tells the handler whether the text is for showing or for editing. Without a handler, the plain
// string form is returned.
QString TField::GetTextValue(bool display) const {
  QString text;
  if (OnGetText) {
    OnGetText(const_cast<TField *>(this), text, display);
    return text;
  }
  return GetAsString();
}

// An OnSetText handler takes over conversion entirely; otherwise the text goes through
// SetAsString.
void TField::SetText(const QString &text) {
  if (OnSetText)
    OnSetText(this, text);
  else
    SetAsString(text);
}

// ---- TStringField ---------------------------------------------------------------------------

TStringField::TStringField(TComponent *owner) : TField(owner) {
  // The default length limit is 20 characters, enforced by SetAsStringValue.
  data_type_ = ftString;
  size_ = 20;
}

// Non-string stored values are converted, so callers always receive a string variant or Null.
rtl::Variant TStringField::GetAsVariant() const {
  rtl::Variant v;
  if (!GetData(&v)) return rtl::Variant::Null();
  if (v.Type() == rtl::VarType::String) return v;
  return rtl::Variant(v.AsString());
}

// Null reads as an empty string, the same as empty text.
QString TStringField::GetAsString() const {
  rtl::Variant v;
  return GetData(&v) ? v.AsString() : QString();
}

int TStringField::GetAsInteger() const { return rtl::StrToInt(GetAsString()); }
double TStringField::GetAsFloat() const { return rtl::StrToFloat(GetAsString()); }

// Returns true only when the text starts with T, t, Y or y. "Yes" and "true" give true; "No", "1"
// and empty text give false.
bool TStringField::GetAsBoolean() const {
  const QString s = GetAsString();
  return !s.isEmpty() && QStringLiteral("TtYy").contains(s.at(0));
}

rtl::TDateTime TStringField::GetAsDateTime() const { return rtl::StrToDateTime(GetAsString()); }

// Empty text clears the field to null instead of storing "". A size of zero or less means no
// length limit. Length is counted in QString units. Example: with size_ 20, a 21-character text
// raises and the old value stays.
void TStringField::SetAsStringValue(const QString &v) {
  if (v.isEmpty()) {
    Clear();
    return;
  }
  // A text longer than the column is refused as the database engine refuses
  // it, never cut: the user learns that it did not fit and the value stays.
  if (size_ > 0 && v.size() > size_)
    DatabaseError(QStringLiteral("Il testo è più lungo di quanto il campo «%1» ammette: scriverne uno più corto.")
                      .arg(DisplayName()));
  SetData(rtl::Variant(v));
}

// These setters convert to text first, so they pass through the same empty-text and length checks.
// SetAsBooleanValue(true) stores "True", which needs a size of at least 4.
void TStringField::SetAsIntegerValue(int v) { SetAsStringValue(rtl::IntToStr(v)); }
void TStringField::SetAsFloatValue(double v) { SetAsStringValue(rtl::FloatToStr(v)); }
void TStringField::SetAsBooleanValue(bool v) { SetAsStringValue(v ? QStringLiteral("True") : QStringLiteral("False")); }
void TStringField::SetAsDateTimeValue(rtl::TDateTime v) { SetAsStringValue(rtl::DateTimeToStr(v)); }
void TStringField::SetVariantValue(const rtl::Variant &v) { SetAsStringValue(rtl::VarToStr(v)); }

// ---- numbers ---------------------------------------------------------------------------------

TNumericField::TNumericField(TComponent *owner) : TField(owner) { alignment_ = taRightJustify; }

// Format changes only affect appearance, so a data change, not a layout change, is signalled.
void TNumericField::SetDisplayFormat(const QString &f) {
  if (display_format_ == f) return;
  display_format_ = f;
  PropertyChanged(false);
}

void TNumericField::SetEditFormat(const QString &f) {
  if (edit_format_ == f) return;
  edit_format_ = f;
  PropertyChanged(false);
}

// Without an explicit character set, only digits and the two sign characters are accepted.
bool TNumericField::IsValidChar(QChar c) const {
  if (!ValidChars().isEmpty()) return TField::IsValidChar(c);
  return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
}

TIntegerField::TIntegerField(TComponent *owner) : TNumericField(owner) { data_type_ = ftInteger; }

// The stored value is converted to an integer variant; null stays Null.
rtl::Variant TIntegerField::GetAsVariant() const {
  rtl::Variant v;
  if (!GetData(&v)) return rtl::Variant::Null();
  return rtl::Variant(v.AsInteger());
}

// Null reads as 0 here and as an empty string in GetAsString.
int TIntegerField::GetAsInteger() const {
  rtl::Variant v;
  return GetData(&v) ? v.AsInteger() : 0;
}

QString TIntegerField::GetAsString() const {
  rtl::Variant v;
  return GetData(&v) ? rtl::IntToStr(v.AsInteger()) : QString();
}

double TIntegerField::GetAsFloat() const { return GetAsInteger(); }
bool TIntegerField::GetAsBoolean() const { return GetAsInteger() != 0; }

// Empty text clears the field. Otherwise the whole text must parse as an integer, so "12.5" and
// "abc" raise. The parsed number then passes the range check in SetAsIntegerValue.
void TIntegerField::SetAsStringValue(const QString &v) {
  if (v.isEmpty()) {
    Clear();
    return;
  }
  int n = 0;
  if (!rtl::TryStrToInt(v, n))
    DatabaseError(QStringLiteral("'%1' non è un numero intero valido per il campo '%2'").arg(v, DisplayName()));
  SetAsIntegerValue(n);
}

// When min_value_ and max_value_ are both zero there is no own range, and the kind's limits low_
// and high_ apply; a configured range of 0 to 0 therefore reads as no range. Example: a word field
// given 70000 raises with bounds 0 and 65535. A field with min 1 and max 10 rejects 0.
void TIntegerField::SetAsIntegerValue(int v) {
  const bool own_range = min_value_ != 0 || max_value_ != 0;
  const int lo = own_range ? min_value_ : low_;
  const int hi = own_range ? max_value_ : high_;
  if (v < lo || v > hi) RangeError(v, lo, hi);
  SetData(rtl::Variant(v));
}

// NaN, infinities and values outside the 32-bit range raise with the field's bounds before the
// cast, so the cast cannot overflow. Values within that range are rounded with rtl::Round and then
// range-checked; 2.6 becomes 3.
void TIntegerField::SetAsFloatValue(double v) {
  if (!std::isfinite(v) || v < INT32_MIN || v > INT32_MAX) {
    const bool own_range = min_value_ != 0 || max_value_ != 0;
    RangeError(v, own_range ? min_value_ : low_, own_range ? max_value_ : high_);
  }
  SetAsIntegerValue(static_cast<int>(rtl::Round(v)));
}

void TIntegerField::SetAsBooleanValue(bool v) { SetAsIntegerValue(v ? 1 : 0); }

// Strings are parsed as text, and fractional and date kinds are rounded through SetAsFloatValue.
// An Int64 beyond 32 bits goes through SetAsFloatValue so it is reported as a range error instead
// of being truncated by the cast. Other kinds are read with AsInteger.
void TIntegerField::SetVariantValue(const rtl::Variant &v) {
  switch (v.Type()) {
    case rtl::VarType::String:
      SetAsStringValue(v.AsString());
      break;
    case rtl::VarType::Double:
    case rtl::VarType::Currency:
    case rtl::VarType::Date:
      SetAsFloatValue(v.AsDouble());
      break;
    case rtl::VarType::Int64: {
      const std::int64_t n = v.AsInt64();
      if (n < INT32_MIN || n > INT32_MAX) SetAsFloatValue(static_cast<double>(n));
      SetAsIntegerValue(static_cast<int>(n));
      break;
    }
    default:
      SetAsIntegerValue(v.AsInteger());
      break;
  }
}

// Display text uses display_format_. Edit text uses edit_format_ when it is set, otherwise
// display_format_. With no format the plain decimal form is used. Null gives an empty string.
QString TIntegerField::GetTextValue(bool display) const {
  if (OnGetText) return TField::GetTextValue(display);
  rtl::Variant v;
  if (!GetData(&v)) return QString();
  const QString fmt = (display || edit_format_.isEmpty()) ? display_format_ : edit_format_;
  if (fmt.isEmpty()) return rtl::IntToStr(v.AsInteger());
  return rtl::FormatFloat(fmt, v.AsInteger());
}

TSmallintField::TSmallintField(TComponent *owner) : TIntegerField(owner) {
  // Signed 16-bit bounds, which SetAsIntegerValue uses when no own range is set.
  data_type_ = ftSmallint;
  low_ = -32768;
  high_ = 32767;
}

TWordField::TWordField(TComponent *owner) : TIntegerField(owner) {
  // Unsigned 16-bit bounds, so negative values raise unless an own range is set.
  data_type_ = ftWord;
  low_ = 0;
  high_ = 65535;
}

TAutoIncField::TAutoIncField(TComponent *owner) : TIntegerField(owner) { data_type_ = ftAutoInc; }

TFloatField::TFloatField(TComponent *owner) : TNumericField(owner) { data_type_ = ftFloat; }

// Changes only formatting, so a data change is signalled.
void TFloatField::SetCurrency(bool v) {
  if (currency_ == v) return;
  currency_ = v;
  PropertyChanged(false);
}

void TFloatField::SetPrecision(int v) {
  // Clamped into 2..15 before comparing, so 20 is stored as 15 and 0 as 2. Without a format, this
  // is the count of significant digits used by GetTextValue.
  v = std::clamp(v, 2, 15);
  if (precision_ == v) return;
  precision_ = v;
  PropertyChanged(false);
}

// Double values are returned as they are; other stored kinds are converted to double.
rtl::Variant TFloatField::GetAsVariant() const {
  rtl::Variant v;
  if (!GetData(&v)) return rtl::Variant::Null();
  if (v.Type() == rtl::VarType::Double) return v;
  return rtl::Variant(v.AsDouble());
}

double TFloatField::GetAsFloat() const {
  rtl::Variant v;
  return GetData(&v) ? v.AsDouble() : 0.0;
}

// NaN, infinities and values outside the 32-bit range raise with the int bounds. Other values are
// rounded, so 7.6 reads as 8.
int TFloatField::GetAsInteger() const {
  const double d = GetAsFloat();
  if (!std::isfinite(d) || d < INT32_MIN || d > INT32_MAX) RangeError(d, INT32_MIN, INT32_MAX);
  return static_cast<int>(rtl::Round(d));
}

// Uses FloatToStr and ignores both formats; null gives an empty string.
QString TFloatField::GetAsString() const {
  rtl::Variant v;
  return GetData(&v) ? rtl::FloatToStr(v.AsDouble()) : QString();
}

// Blank or whitespace-only text clears the field; the integer field clears only on fully empty
// text. Text that fails to parse raises, and a parsed number passes the checks in SetAsFloatValue.
void TFloatField::SetAsStringValue(const QString &v) {
  if (v.trimmed().isEmpty()) {
    Clear();
    return;
  }
  double d = 0;
  if (!rtl::TryStrToFloat(v, d))
    DatabaseError(QStringLiteral("'%1' non è un numero valido per il campo '%2'").arg(v, DisplayName()));
  SetAsFloatValue(d);
}

void TFloatField::SetAsIntegerValue(int v) { SetAsFloatValue(v); }

void TFloatField::SetAsFloatValue(double v) {
  // No column keeps NaN or an infinity as a number: the result of a
  // failed calculation is refused here rather than stored as garbage.
  if (!std::isfinite(v))
    DatabaseError(QStringLiteral("%1 non è un valore valido per il campo '%2'").arg(rtl::FloatToStr(v), DisplayName()));
  // Float fields have no type bounds. With min and max both zero, any finite value is accepted; if
  // either is non-zero, that range applies.
  if ((min_value_ != 0 || max_value_ != 0) && (v < min_value_ || v > max_value_)) RangeError(v, min_value_, max_value_);
  SetData(rtl::Variant(v));
}

// Strings are parsed; every other kind is read as a double.
void TFloatField::SetVariantValue(const rtl::Variant &v) {
  if (v.Type() == rtl::VarType::String)
    SetAsStringValue(v.AsString());
  else
    SetAsFloatValue(v.AsDouble());
}

// An explicit format wins. Otherwise a currency field uses currency style for display and plain
// fixed-point for editing, both with the regional currency decimals. Other fields use general
// format with precision_ significant digits. Null gives an empty string.
QString TFloatField::GetTextValue(bool display) const {
  if (OnGetText) return TField::GetTextValue(display);
  rtl::Variant v;
  if (!GetData(&v)) return QString();
  const double d = v.AsDouble();
  const QString fmt = (display || edit_format_.isEmpty()) ? display_format_ : edit_format_;
  if (!fmt.isEmpty()) return rtl::FormatFloat(fmt, d);
  if (currency_) {
    const int decimals = rtl::FormatSettings().CurrencyDecimals;
    return display ? rtl::FloatToStrF(d, rtl::ffCurrency, precision_, decimals)
                   : rtl::FloatToStrF(d, rtl::ffFixed, precision_, decimals);
  }
  return rtl::FloatToStrF(d, rtl::ffGeneral, precision_, 0);
}

TCurrencyField::TCurrencyField(TComponent *owner) : TFloatField(owner) {
  data_type_ = ftCurrency;
  // currency_ is set, so text uses currency formatting unless a format is given.
  currency_ = true;
}

TBCDField::TBCDField(TComponent *owner) : TFloatField(owner) {
  data_type_ = ftBCD;
  // The size of 4 matches the four decimals SetAsFloatValue keeps.
  size_ = 4;
}

// Finite values are rounded to four decimals before the base checks, so 1.23456 becomes 1.2346.
// Non-finite values pass through unchanged, so the base raises its invalid-value error.
void TBCDField::SetAsFloatValue(double v) {
  // Fixed point: four decimals are all the column keeps.
  TFloatField::SetAsFloatValue(std::isfinite(v) ? rtl::SimpleRoundTo(v, -4) : v);
}

// ---- booleans ---------------------------------------------------------------------------------

TBooleanField::TBooleanField(TComponent *owner) : TField(owner) {
  data_type_ = ftBoolean;
  // The default pair gives "True" and "False" as the shown texts.
  SetDisplayValues(QStringLiteral("True;False"));
}

// The text before the first ';' is shown for true, and the rest for false. Without a ';' only the
// true text is set and the false text is empty. Examples: "Yes;No" gives "Yes" and "No"; "A;B;C"
// gives "A" and "B;C".
void TBooleanField::SetDisplayValues(const QString &values) {
  display_values_ = values;
  const int p = values.indexOf(QLatin1Char(';'));
  if (p < 0) {
    true_text_ = values;
    false_text_.clear();
  } else {
    true_text_ = values.left(p);
    false_text_ = values.mid(p + 1);
  }
  PropertyChanged(false);
}

rtl::Variant TBooleanField::GetAsVariant() const {
  rtl::Variant v;
  if (!GetData(&v)) return rtl::Variant::Null();
  return rtl::Variant(v.AsBoolean());
}

// Null reads as false.
bool TBooleanField::GetAsBoolean() const {
  rtl::Variant v;
  return GetData(&v) && v.AsBoolean();
}

int TBooleanField::GetAsInteger() const { return GetAsBoolean() ? 1 : 0; }

// Maps the stored boolean to the display texts, so the default setup returns "True" or "False";
// null gives an empty string.
QString TBooleanField::GetAsString() const {
  rtl::Variant v;
  if (!GetData(&v)) return QString();
  return v.AsBoolean() ? true_text_ : false_text_;
}

// Empty text means false when the false text is empty, otherwise true when the true text is empty,
// otherwise null. Non-empty text is compared without case against the same number of leading
// characters of each display text, false first. With "True;False": "t" gives true, "fa" gives
// false, and "x" or "Trues" raise. An empty display text never matches non-empty input.
void TBooleanField::SetAsStringValue(const QString &v) {
  const int n = static_cast<int>(v.size());
  if (n == 0) {
    if (false_text_.isEmpty())
      SetAsBooleanValue(false);
    else if (true_text_.isEmpty())
      SetAsBooleanValue(true);
    else
      Clear();
    return;
  }
  // Typing the beginning of a display value is enough ("T" for "True").
  if (rtl::AnsiCompareText(v, false_text_.left(n)) == 0)
    SetAsBooleanValue(false);
  else if (rtl::AnsiCompareText(v, true_text_.left(n)) == 0)
    SetAsBooleanValue(true);
  else
    DatabaseError(QStringLiteral("'%1' non è un valore valido (Sì o No) per il campo '%2'").arg(v, DisplayName()));
}

// Booleans are stored as they are, and integers map non-zero to true.
void TBooleanField::SetAsBooleanValue(bool v) { SetData(rtl::Variant(v)); }
void TBooleanField::SetAsIntegerValue(int v) { SetAsBooleanValue(v != 0); }

// Strings are matched against the display texts; other kinds are read with AsBoolean.
void TBooleanField::SetVariantValue(const rtl::Variant &v) {
  if (v.Type() == rtl::VarType::String)
    SetAsStringValue(v.AsString());
  else
    SetAsBooleanValue(v.AsBoolean());
}

// ---- dates and times ------------------------------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent *owner) : TField(owner) { data_type_ = ftDateTime; }

// Changes only formatting, so a data change is signalled.
void TDateTimeField::SetDisplayFormat(const QString &f) {
  if (display_format_ == f) return;
  display_format_ = f;
  PropertyChanged(false);
}

// Stored non-date kinds are converted to a date variant; null stays Null.
rtl::Variant TDateTimeField::GetAsVariant() const {
  rtl::Variant v;
  if (!GetData(&v)) return rtl::Variant::Null();
  if (v.Type() == rtl::VarType::Date) return v;
  return rtl::Variant::FromDate(v.AsDateTime());
}

// Null reads as 0.0, the zero of the TDateTime scale.
rtl::TDateTime TDateTimeField::GetAsDateTime() const {
  rtl::Variant v;
  return GetData(&v) ? v.AsDateTime() : 0.0;
}

double TDateTimeField::GetAsFloat() const { return GetAsDateTime(); }

// Uses the edit path, so it always uses the kind's default format and never display_format_.
QString TDateTimeField::GetAsString() const { return FormatValue(false); }

QString TDateTimeField::DefaultFormat() const { return QString(); }  // "c"

// Date fields default to the regional short date format, and time fields to the long time format.
QString TDateField::DefaultFormat() const { return rtl::FormatSettings().ShortDateFormat; }
QString TTimeField::DefaultFormat() const { return rtl::FormatSettings().LongTimeFormat; }

QString TDateTimeField::GetTextValue(bool display) const {
  if (OnGetText) return TField::GetTextValue(display);
  return FormatValue(display);
}

// display_format_ applies only to display text, and only when it is set. Edit text, and any
// display text without a format, uses the kind's DefaultFormat. Null gives an empty string.
QString TDateTimeField::FormatValue(bool display) const {
  rtl::Variant v;
  if (!GetData(&v)) return QString();
  const QString fmt = (display && !display_format_.isEmpty()) ? display_format_ : DefaultFormat();
  return rtl::FormatDateTime(fmt, v.AsDateTime());
}

// Blank text clears the field. Otherwise the text must parse as a date and time, or it raises. The
// result is then normalized by SetAsDateTimeValue.
void TDateTimeField::SetAsStringValue(const QString &v) {
  if (v.trimmed().isEmpty()) {
    Clear();
    return;
  }
  rtl::TDateTime value = 0;
  if (!rtl::TryStrToDateTime(v, value))
    DatabaseError(QStringLiteral("'%1' non è una data valida per il campo '%2'").arg(v, DisplayName()));
  SetAsDateTimeValue(value);
}

// Parses with the date-only parser; the result is still passed through Normalize.
void TDateField::SetAsStringValue(const QString &v) {
  if (v.trimmed().isEmpty()) {
    Clear();
    return;
  }
  rtl::TDateTime value = 0;
  if (!rtl::TryStrToDate(v, value))
    DatabaseError(QStringLiteral("'%1' non è una data valida per il campo '%2'").arg(v, DisplayName()));
  SetAsDateTimeValue(value);
}

// Parses with the time-only parser; the result is still passed through Normalize.
void TTimeField::SetAsStringValue(const QString &v) {
  if (v.trimmed().isEmpty()) {
    Clear();
    return;
  }
  rtl::TDateTime value = 0;
  if (!rtl::TryStrToTime(v, value))
    DatabaseError(QStringLiteral("'%1' non è un'ora valida per il campo '%2'").arg(v, DisplayName()));
  SetAsDateTimeValue(value);
}

// The number is taken directly as a TDateTime value.
void TDateTimeField::SetAsFloatValue(double v) { SetAsDateTimeValue(v); }

// Every typed path ends here. TDateField's Normalize drops the time part and TTimeField's drops
// the date part, so those fields store only their part.
void TDateTimeField::SetAsDateTimeValue(rtl::TDateTime v) { SetData(rtl::Variant::FromDate(Normalize(v))); }

void TDateTimeField::SetVariantValue(const rtl::Variant &v) {
  if (v.Type() == rtl::VarType::String)
    SetAsStringValue(v.AsString());
  else
    SetAsDateTimeValue(v.AsDateTime());
}

TDateField::TDateField(TComponent *owner) : TDateTimeField(owner) { data_type_ = ftDate; }
// Keeps only the date part through rtl::DateOf.
rtl::TDateTime TDateField::Normalize(rtl::TDateTime v) const { return rtl::DateOf(v); }

TTimeField::TTimeField(TComponent *owner) : TDateTimeField(owner) { data_type_ = ftTime; }
// Keeps only the time part through rtl::TimeOf.
rtl::TDateTime TTimeField::Normalize(rtl::TDateTime v) const { return rtl::TimeOf(v); }

// ---- bytes ------------------------------------------------------------------------------------------

TBinaryField::TBinaryField(TComponent *owner) : TField(owner) { size_ = 16; }

// Null gives an empty array, so null and empty look the same to callers.
QByteArray TBinaryField::AsBytes() const {
  rtl::Variant v;
  return GetData(&v) ? v.AsBytes() : QByteArray();
}

// An empty array clears the field instead of storing zero bytes.
void TBinaryField::SetAsBytes(const QByteArray &bytes) {
  if (bytes.isEmpty())
    Clear();
  else
    SetData(rtl::Variant(bytes));
}

rtl::Variant TBinaryField::GetAsVariant() const {
  rtl::Variant v;
  if (!GetData(&v)) return rtl::Variant::Null();
  return rtl::Variant(v.AsBytes());
}

// Text and bytes are converted with the cp1252 routines, one character for each byte.
QString TBinaryField::GetAsString() const { return rtl::FromCp1252(AsBytes()); }
void TBinaryField::SetAsStringValue(const QString &v) { SetAsBytes(rtl::ToCp1252(v)); }

void TBinaryField::SetVariantValue(const rtl::Variant &v) {
  if (v.Type() == rtl::VarType::String)
    SetAsStringValue(v.AsString());
  else
    SetAsBytes(v.AsBytes());
}

// Without a handler, display and edit text are both the cp1252-decoded bytes.
QString TBinaryField::GetTextValue(bool display) const {
  if (OnGetText) return TField::GetTextValue(display);
  return GetAsString();
}

TBytesField::TBytesField(TComponent *owner) : TBinaryField(owner) { data_type_ = ftBytes; }
TVarBytesField::TVarBytesField(TComponent *owner) : TBinaryField(owner) { data_type_ = ftVarBytes; }

// ---- blobs ----------------------------------------------------------------------------------------

TBlobField::TBlobField(TComponent *owner) : TField(owner) { data_type_ = ftBlob; }

// With an open dataset, the whole content is read through a blob stream from position 0, in
// 4096-byte chunks, until Read returns zero or less. When the dataset is inactive or gives no
// stream, the field data is used instead: strings are encoded by TextToBytes according to the
// kind, other values are taken as bytes, and null gives an empty array.
QByteArray TBlobField::AsBytes() const {
  if (DataSet() && DataSet()->Active()) {
    std::unique_ptr<rtl::TStream> stream = DataSet()->CreateBlobStream(const_cast<TBlobField *>(this), bmRead);
    if (stream) {
      stream->Seek(0, rtl::soBeginning);
      QByteArray out;
      char chunk[4096];
      for (;;) {
        const qint64 n = stream->Read(chunk, sizeof chunk);
        if (n <= 0) break;
        out.append(chunk, static_cast<qsizetype>(n));
      }
      return out;
    }
  }
  rtl::Variant v;
  if (!GetData(&v)) return QByteArray();
  return v.Type() == rtl::VarType::String ? TextToBytes(v.AsString()) : v.AsBytes();
}

void TBlobField::SetAsBytes(const QByteArray &bytes) {
  // In a write state with a stream available, the bytes go through a bmWrite blob stream; for an
  // empty array the stream is created but nothing is written. Otherwise empty bytes clear the
  // field, memo kinds store decoded text, and other kinds store bytes. Outside a write state,
  // SetData raises its state error.
  if (DataSet() && DataSet()->Active() && IsWriteState(DataSet()->State())) {
    std::unique_ptr<rtl::TStream> stream = DataSet()->CreateBlobStream(this, bmWrite);
    if (stream) {
      if (!bytes.isEmpty()) stream->WriteBuffer(bytes.constData(), bytes.size());
      return;
    }
  }
  if (bytes.isEmpty())
    Clear();
  else if (data_type_ == ftMemo || data_type_ == ftFmtMemo)
    SetData(rtl::Variant(BytesToText(bytes)));
  else
    SetData(rtl::Variant(bytes));
}

// Reads from the stream's current position, with no seek unlike AsBytes, until Read returns zero
// or less. The result is then stored through SetAsBytes, so an exhausted stream clears the field.
void TBlobField::LoadFromStream(rtl::TStream *stream) {
  QByteArray bytes;
  char chunk[4096];
  for (;;) {
    const qint64 n = stream->Read(chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.append(chunk, static_cast<qsizetype>(n));
  }
  SetAsBytes(bytes);
}

// Writes at the stream's current position; a null or empty blob writes nothing.
void TBlobField::SaveToStream(rtl::TStream *stream) const {
  const QByteArray bytes = AsBytes();
  if (!bytes.isEmpty()) stream->WriteBuffer(bytes.constData(), bytes.size());
}

// A memo's bytes carry any text (see rtl::ToMemoBytes); a byte blob's are
// Windows-1252, one character a byte.
QString TBlobField::BytesToText(const QByteArray &b) const {
  return data_type_ == ftMemo || data_type_ == ftFmtMemo ? rtl::FromMemoBytes(b) : rtl::FromCp1252(b);
}
QByteArray TBlobField::TextToBytes(const QString &s) const {
  return data_type_ == ftMemo || data_type_ == ftFmtMemo ? rtl::ToMemoBytes(s) : rtl::ToCp1252(s);
}

// The null check goes through IsNull and GetData, while the content comes through AsBytes. Plain
// blobs return bytes; memo fields override this to return text.
rtl::Variant TBlobField::GetAsVariant() const {
  if (IsNull()) return rtl::Variant::Null();
  return rtl::Variant(AsBytes());
}

// Converts using the kind's encoding, as BytesToText chooses it.
QString TBlobField::GetAsString() const { return BytesToText(AsBytes()); }
void TBlobField::SetAsStringValue(const QString &v) { SetAsBytes(TextToBytes(v)); }

void TBlobField::SetVariantValue(const rtl::Variant &v) {
  if (v.Type() == rtl::VarType::String)
    SetAsStringValue(v.AsString());
  else
    SetAsBytes(v.AsBytes());
}

// Memo edit text is the full text. Display text for memos, and all text for other blobs, is a
// marker naming the kind. Example: a graphic with data shows "(GRAPHIC)", and a null graphic shows
// "(Graphic)".
QString TBlobField::GetTextValue(bool display) const {
  if (OnGetText) return TField::GetTextValue(display);
  QString kind;
  switch (data_type_) {
    case ftMemo:
    case ftFmtMemo:
      if (!display) return GetAsString();
      kind = QStringLiteral("Memo");
      break;
    case ftGraphic:
      kind = QStringLiteral("Graphic");
      break;
    default:
      kind = QStringLiteral("Blob");
      break;
  }
  // The platform shows "(MEMO)" for a value and "(Memo)" for none.
  return QLatin1Char('(') + (IsNull() ? kind : kind.toUpper()) + QLatin1Char(')');
}

TMemoField::TMemoField(TComponent *owner) : TBlobField(owner) { data_type_ = ftMemo; }

// Returns the text decoded with the memo encoding instead of bytes; null stays Null.
rtl::Variant TMemoField::GetAsVariant() const {
  if (IsNull()) return rtl::Variant::Null();
  return rtl::Variant(GetAsString());
}

TGraphicField::TGraphicField(TComponent *owner) : TBlobField(owner) { data_type_ = ftGraphic; }

// ---- creation by type ----------------------------------------------------------------------------

TField *CreateFieldOfType(TFieldType type, TComponent *owner) {
  // Maps a field type to the class that handles it. Several types share a class: fixed and wide
  // strings use TStringField, typed binary and OLE types use TBlobField, and formatted memos use
  // TMemoField. Unlisted types return null and create nothing. The new field is owned through
  // owner.
  TField *f = nullptr;
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
      f = new TStringField(owner);
      break;
    case ftSmallint:
      f = new TSmallintField(owner);
      break;
    case ftInteger:
      f = new TIntegerField(owner);
      break;
    case ftWord:
      f = new TWordField(owner);
      break;
    case ftAutoInc:
      f = new TAutoIncField(owner);
      break;
    case ftBoolean:
      f = new TBooleanField(owner);
      break;
    case ftFloat:
      f = new TFloatField(owner);
      break;
    case ftCurrency:
      f = new TCurrencyField(owner);
      break;
    case ftBCD:
      f = new TBCDField(owner);
      break;
    case ftDate:
      f = new TDateField(owner);
      break;
    case ftTime:
      f = new TTimeField(owner);
      break;
    case ftDateTime:
      f = new TDateTimeField(owner);
      break;
    case ftBytes:
      f = new TBytesField(owner);
      break;
    case ftVarBytes:
      f = new TVarBytesField(owner);
      break;
    case ftBlob:
    case ftTypedBinary:
    case ftParadoxOle:
    case ftDBaseOle:
      f = new TBlobField(owner);
      break;
    case ftMemo:
    case ftFmtMemo:
      f = new TMemoField(owner);
      break;
    case ftGraphic:
      f = new TGraphicField(owner);
      break;
    default:
      return nullptr;
  }
  // Overwrites the type set by the constructor, so a shared class records the exact type; an
  // ftFmtMemo field keeps ftFmtMemo, which BytesToText and GetTextValue check.
  f->SetDataType(type);
  return f;
}

// ---- published properties ------------------------------------------------------------------

ORBISCA_PUBLISHED(TField, TComponent) {
  // Each entry pairs a published name with its getter and setter, so assignment by name goes
  // through the same setters. A DataSet or FieldName set this way gets the open-dataset and
  // duplicate-name checks.
  p.Property("FieldName", &TField::FieldName, &TField::SetFieldName);
  p.Property("FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(fkData);
  p.Property("DataSet", &TField::DataSet, &TField::SetDataSet);
  p.Property("Size", &TField::Size, &TField::SetSize);
  p.Property("Alignment", &TField::Alignment, &TField::SetAlignment);
  p.Property("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel);
  p.Property("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth);
  p.Property("Visible", &TField::Visible, &TField::SetVisible).Default(true);
  p.Property("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(false);
  p.Property("Required", &TField::Required, &TField::SetRequired).Default(false);
  p.Property("EditMask", &TField::EditMask, &TField::SetEditMask);
  p.Property("DefaultExpression", &TField::DefaultExpression, &TField::SetDefaultExpression);
  p.Property("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet);
  p.Property("LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields);
  p.Property("LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField);
  p.Property("KeyFields", &TField::KeyFields, &TField::SetKeyFields);
  p.Property("LookupCache", &TField::LookupCache, &TField::SetLookupCache).Default(false);
  p.Event("OnChange", &TField::OnChange);
  p.Event("OnGetText", &TField::OnGetText);
  p.Event("OnSetText", &TField::OnSetText);
  p.Event("OnValidate", &TField::OnValidate);
}

ORBISCA_PUBLISHED(TNumericField, TField) {
  p.Property("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat);
  p.Property("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
}

ORBISCA_PUBLISHED(TFloatField, TNumericField) {
  p.Property("Currency", &TFloatField::Currency, &TFloatField::SetCurrency).Default(false);
  // The default of 15 matches the upper clamp in SetPrecision.
  p.Property("Precision", &TFloatField::Precision, &TFloatField::SetPrecision).Default(15);
}

ORBISCA_PUBLISHED(TBooleanField, TField) {
  p.Property("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues);
}

ORBISCA_PUBLISHED(TDateTimeField, TField) {
  p.Property("DisplayFormat", &TDateTimeField::DisplayFormat, &TDateTimeField::SetDisplayFormat);
}

// ---- TFields ----------------------------------------------------------------------------------

TField *TFields::Fields(int index) const {
  // An index outside 0..Count()-1 raises through ListIndexError instead of reading past the
  // vector.
  if (index < 0 || index >= Count()) rtl::ListIndexError(index);
  return items_[static_cast<size_t>(index)];
}

TField *TFields::FindField(const QString &name) const {
  // Names of another length differ in any case: only those of the same
  // length are compared (reports look fields up by name for every row).
  for (TField *f : items_) {
    const QString &field_name = f->FieldName();
    if (field_name.size() == name.size() && field_name.compare(name, Qt::CaseInsensitive) == 0) return f;
  }
  return nullptr;
}

// Unlike FindField, which returns null, a missing name raises here, naming the owning dataset.
TField *TFields::FieldByName(const QString &name) const {
  TField *f = FindField(name);
  if (!f) FieldNotFoundError(name, dataset_);
  return f;
}

// Linear search on FieldNo that returns the first match, or null when none matches.
TField *TFields::FieldByNumber(int field_no) const {
  for (TField *f : items_) {
    if (f->FieldNo() == field_no) return f;
  }
  return nullptr;
}

int TFields::IndexOf(const TField *field) const {
  auto it = std::find(items_.begin(), items_.end(), field);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// A field already in the list is ignored, so each field appears at most once.
void TFields::Add(TField *field) {
  if (IndexOf(field) < 0) items_.push_back(field);
}

// Removes every occurrence; a field that is not listed leaves the list unchanged.
void TFields::Remove(TField *field) { items_.erase(std::remove(items_.begin(), items_.end(), field), items_.end()); }

// A source outside the list is ignored, and the target is clamped into range. The target index
// applies after removal: A,B,C,D with Move(0,2) gives B,C,A,D.
void TFields::Move(int from, int to) {
  if (from < 0 || from >= Count()) return;
  to = std::clamp(to, 0, Count() - 1);
  TField *f = items_[static_cast<size_t>(from)];
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, f);
}

}  // namespace vcl
