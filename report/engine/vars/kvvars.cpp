// Name resolution; see kvvars.h. The built-in functions and the formatting
// live in kvfunc.cpp, the variables in kvvalues.cpp.
#include "report/engine/vars/kvvars.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/rtl/numbers.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/db/db.h"
#include "report/engine/data/kvdset.h"
#include "report/engine/expr/kvexpr.h"
#include "report/engine/model/kvbybuffer.h"
#include "report/engine/model/kvclass.h"
#include "report/engine/model/kvglobals.h"
#include "report/engine/vars/kvfunc.h"

namespace report {

using rtl::Variant;

// ---- context defaults: the engine's current view ------------------------------------

QString TkvReportContext::ObjectName() const {
  const TkvView *v = kvEngine().CurView;
  return v != nullptr ? v->Name : QString();
}

std::int32_t TkvReportContext::ObjectFormat() const {
  const TkvView *v = kvEngine().CurView;
  return v != nullptr ? v->Format : 0;
}

QString TkvReportContext::ObjectFormatStr() const {
  const TkvView *v = kvEngine().CurView;
  return v != nullptr ? v->FormatStr : QString();
}

bool TkvReportContext::IsTableAggregateObject() const {
  const auto *m = dynamic_cast<const TkvCustomMemoView *>(kvEngine().CurView);
  return m != nullptr && m->TableTotal != 0;
}

void TkvReportContext::MarkTableAggregateObject() {
  if (auto *m = dynamic_cast<TkvCustomMemoView *>(kvEngine().CurView)) m->TableTotal = 1;
}

void TkvReportContext::MarkMultiLine() {
  if (auto *m = dynamic_cast<TkvCustomMemoView *>(kvEngine().CurView)) m->LineBreak = 1;
}

// ---- resolution ------------------------------------------------------------------

TkvResolveState &KvResolveState() {
  static TkvResolveState state;
  return state;
}

namespace {

TkvReportContext *g_context = nullptr;

struct Handler {
  int id;
  TkvFunctionHandler fn;
};
std::vector<Handler> &Handlers() {
  static std::vector<Handler> handlers;
  return handlers;
}

bool IsBlobType(vcl::TFieldType t) {
  switch (t) {
    case vcl::ftBlob:
    case vcl::ftMemo:
    case vcl::ftGraphic:
    case vcl::ftFmtMemo:
    case vcl::ftParadoxOle:
    case vcl::ftDBaseOle:
    case vcl::ftTypedBinary:
      return true;
    default:
      return false;
  }
}

// A field's value for an expression: a Null reads as 0, an empty text or
// false, so that arithmetic goes on; GetValue prints it empty.
Variant FieldValue(vcl::TField *field) {
  TkvResolveState &state = KvResolveState();
  state.CurrentField = field;
  Variant v = field->Value();
  state.CurrentFieldReadNull = v.IsNull();
  if (!v.IsNull()) return v;
  switch (field->DataType()) {
    case vcl::ftString:
    case vcl::ftFixedChar:
    case vcl::ftWideString:
    case vcl::ftMemo:
    case vcl::ftFmtMemo:
      return Variant(QString());
    case vcl::ftBoolean:
      return Variant(false);
    case vcl::ftDate:
    case vcl::ftTime:
    case vcl::ftDateTime:
      return Variant::FromDate(0);
    case vcl::ftSmallint:
    case vcl::ftInteger:
    case vcl::ftWord:
    case vcl::ftAutoInc:
    case vcl::ftLargeint:
    case vcl::ftFloat:
    case vcl::ftCurrency:
    case vcl::ftBCD:
      return Variant(0);
    default:
      return v;
  }
}

Variant SystemVariable(TkvReportContext &ctx, const QString &upper) {
  const TkvResolveState &state = KvResolveState();
  if (upper == u"VALUE" || upper == u"VALORE") return state.CurrentValue;
  if (upper == u"PAGE#") return Variant(ctx.PageNumber());
  if (upper == u"DATE") return Variant::FromDate(state.Date);
  if (upper == u"TIME") return Variant::FromDate(state.Time);
  if (upper == u"LINE#") return Variant(ctx.LineNumber());
  if (upper == u"LINETHROUGH#") return Variant(ctx.LineThrough());
  if (upper == u"COLUMN#") return Variant(ctx.ColumnNumber());
  if (upper == u"CURRENT#") return Variant(ctx.CurrentLine());
  if (upper == u"TOTALPAGES") return Variant(ctx.TotalPages());
  return Variant();
}

// Steps for a name without parameters: the field lookup and the system
// variables (also where a binding for a system value continues).
// `upper` is `name` in capitals, made when first needed: most names are
// fields, read for every row.
Variant FieldOrSystem(TkvReportContext &ctx, const QString &name, QString upper = QString()) {
  vcl::TDataSet *ds = nullptr;
  if (vcl::TField *f = FindFieldByName(name, ctx.ReportOwner(), ctx.BandDataSet(), &ds)) return FieldValue(f);
  if (upper.isNull()) upper = name.toUpper();
  if (ds != nullptr) {
    const QString own = ds->Owner() != nullptr ? ds->Owner()->Name() + u'.' + ds->Name() : ds->Name();
    if (upper == own.toUpper() || upper == ds->Name().toUpper()) return Variant(upper);
  }
  return SystemVariable(ctx, upper);
}

// What a plain name written in a report came to when last resolved, if it
// was a field of the band's dataset, a system value or nothing at all (an
// expression is tried as a name first). Reports resolve the same texts on
// every row; while the report's variables and the band's dataset with its
// fields stay as they were, a text comes to the same thing, which is then
// taken without looking the name up again.
struct TKnownName {
  enum Kind { kField, kSystem, kNothing } kind = kNothing;
  const TkvValues *values = nullptr;
  int value_count = 0;
  vcl::TDataSet *dataset = nullptr;
  int field_count = 0;
  vcl::TField *field = nullptr;
  int index = -1;
  QString field_name;
  QString upper;  // the system value's name
};

// By the text as written, and in front of that by the text's own buffer
// (the same strings come back on every row); emptied when they grow past
// any report's needs, since texts built from data could otherwise fill
// them.
constexpr std::size_t kMaxKnownNames = 4096;
struct TKnownNames {
  std::unordered_map<QString, TKnownName> by_text;
  TkvByBuffer<TKnownName> by_buffer;
  void Clear() {
    by_text.clear();
    by_buffer.Clear();
  }
};
TKnownNames &KnownNames() {
  static TKnownNames names;
  return names;
}

int FieldCount(vcl::TDataSet *ds) { return ds != nullptr ? ds->Fields().Count() : 0; }

// The known entry of `raw` while it still holds; nullptr otherwise.
const TKnownName *Known(TkvReportContext &ctx, const QString &raw) {
  auto &names = KnownNames();
  const TKnownName *known = names.by_buffer.Find(raw);
  if (known == nullptr) {
    const auto it = names.by_text.find(raw);
    if (it == names.by_text.end()) return nullptr;
    names.by_buffer.Put(raw, it->second);
    known = &it->second;
  }
  const TKnownName &k = *known;
  const TkvValues *values = ctx.Values();
  if (k.values != values || k.value_count != (values != nullptr ? values->Count() : 0)) return nullptr;
  vcl::TDataSet *ds = ctx.BandDataSet();
  if (k.dataset != ds || k.field_count != FieldCount(ds)) return nullptr;
  if (k.kind != TKnownName::kField) return &k;
  if (k.index >= k.field_count || ds->Fields().Fields(k.index) != k.field) return nullptr;
  // The name noted shares the field's own text while the field keeps it.
  const QString &name = k.field->FieldName();
  if ((name.constData() != k.field_name.constData() || name.size() != k.field_name.size()) && name != k.field_name)
    return nullptr;
  return &k;
}

// The values fields gave by name in the current round of
// TkvEngineState::SameRow: the texts of one row's running totals name the
// same few fields over and over (each text with a copy of the name).
class TRowValues {
 public:
  // The value `field` gave in round `row`, or nullptr.
  const Variant *Find(std::uint64_t row, const vcl::TField *field) {
    if (row != row_) {
      row_ = row;
      values_.clear();
      return nullptr;
    }
    for (const auto &[f, v] : values_)
      if (f == field) return &v;
    return nullptr;
  }
  void Put(const vcl::TField *field, const Variant &value) {
    constexpr std::size_t kMost = 64;  // beyond any row's fields
    if (values_.size() < kMost) values_.emplace_back(field, value);
  }

 private:
  std::uint64_t row_ = 0;
  std::vector<std::pair<const vcl::TField *, Variant>> values_;
};
TRowValues &RowValues() {
  static TRowValues values;
  return values;
}

// The field or system value a name without point that is no variable
// comes to (FieldOrSystem), noted for the next time.
Variant FieldOrSystemNoted(TkvReportContext &ctx, const QString &raw, const QString &name) {
  TKnownName k;
  const TkvValues *values = ctx.Values();
  k.values = values;
  k.value_count = values != nullptr ? values->Count() : 0;
  vcl::TDataSet *band = ctx.BandDataSet();
  k.dataset = band;
  k.field_count = FieldCount(band);
  vcl::TDataSet *ds = nullptr;
  Variant v;
  if (vcl::TField *f = FindFieldByName(name, ctx.ReportOwner(), band, &ds)) {
    if (ds != band) return FieldValue(f);
    k.kind = TKnownName::kField;
    k.field = f;
    k.index = band->Fields().IndexOf(f);
    k.field_name = f->FieldName();
    v = FieldValue(f);
  } else {
    const QString upper = name.toUpper();
    if (ds != nullptr) {
      const QString own = ds->Owner() != nullptr ? ds->Owner()->Name() + u'.' + ds->Name() : ds->Name();
      if (upper == own.toUpper() || upper == ds->Name().toUpper()) return Variant(upper);
    }
    v = SystemVariable(ctx, upper);
    k.kind = v.IsEmpty() ? TKnownName::kNothing : TKnownName::kSystem;
    if (k.kind == TKnownName::kSystem) k.upper = upper;
  }
  auto &names = KnownNames();
  if (names.by_text.size() >= kMaxKnownNames) names.Clear();
  names.by_buffer.Put(raw, k);
  names.by_text.insert_or_assign(raw, std::move(k));
  return v;
}

Variant ResolvePlain(TkvReportContext &ctx, const QString &name) {
  if (TkvValues *values = ctx.Values()) {
    if (TkvValue *b = values->FindValue(name)) {
      Variant v;
      if (ctx.GetValueEvent(name, v) && !v.IsEmpty()) return v;
      switch (b->Type) {
        case vtNotAssigned:
          return Variant::Null();
        case vtDBField: {
          const QString path = b->DataSet + QStringLiteral(".\"") + b->Field + u'"';
          if (vcl::TField *f = FindFieldByName(path, ctx.ReportOwner(), ctx.BandDataSet())) return FieldValue(f);
          return Variant();
        }
        default:
          if (b->OtherKind == vkExpression) return Expr().Evaluate(b->Field);
          if (b->OtherKind >= 0 && b->OtherKind < vkCount) {
            const QString sys = KvSystemVariables()[b->OtherKind];
            return FieldOrSystem(ctx, sys, sys);
          }
          return Variant();
      }
    }
  }
  if (name.compare(u"PI", Qt::CaseInsensitive) == 0) return Variant(3.1415926535897932385);
  return FieldOrSystem(ctx, name);
}

// A function's name in capitals, as the built-ins are looked up: the same
// names are called on every row.
QString UpperOf(const QString &name) {
  static TkvByBuffer<QString> uppers;
  if (const QString *upper = uppers.Find(name)) return *upper;
  QString upper = name.toUpper();
  uppers.Put(name, upper);
  return upper;
}

}  // namespace

Variant KvResolveName(TkvReportContext &ctx, const QString &raw_name, const QStringList *params) {
  TkvEngineState &engine = kvEngine();
  if (!engine.ErrorText.isEmpty()) return Variant();
  const bool plain = params == nullptr || params->isEmpty();
  const TKnownName *noted = plain ? Known(ctx, raw_name) : nullptr;
  Variant v;
  if (noted != nullptr && noted->kind == TKnownName::kField) {
    // The common case, a field of the band's dataset read on every row.
    if (engine.SameRow == 0) {
      v = FieldValue(noted->field);
    } else if (const Variant *same = RowValues().Find(engine.SameRow, noted->field)) {
      TkvResolveState &state = KvResolveState();
      state.CurrentField = noted->field;
      state.CurrentFieldReadNull = true;
      v = *same;
    } else {
      v = FieldValue(noted->field);
      RowValues().Put(noted->field, v);
    }
    if (!engine.ErrorText.isEmpty()) return Variant();
    if (!v.IsEmpty()) engine.RowFieldName = &raw_name;
    if (v.Type() == rtl::VarType::Boolean) return Variant(v.AsBoolean() ? 1 : 0);
    if (!v.IsEmpty()) return v;
  }
  // Names are mostly written without blanks around them: those are taken
  // as they stand, without a copy.
  const bool blank_ends =
      !raw_name.isEmpty() && (raw_name.front().unicode() <= u' ' || raw_name.back().unicode() <= u' ');
  const QString trimmed = blank_ends ? rtl::Trim(raw_name) : QString();
  const QString &name = blank_ends ? trimmed : raw_name;

  if (noted != nullptr && noted->kind == TKnownName::kSystem) {
    v = SystemVariable(ctx, noted->upper);
  } else if (noted != nullptr) {
    // A field that gave nothing, or nothing by that name: what follows for
    // an unknown name.
  } else if (plain && !name.contains(u'.') && name.compare(u"PI", Qt::CaseInsensitive) != 0 &&
             (ctx.Values() == nullptr || ctx.Values()->FindValue(name) == nullptr)) {
    v = FieldOrSystemNoted(ctx, raw_name, name);
  } else if (plain) {
    v = ResolvePlain(ctx, name);
  }
  if (plain) {
    if (v.IsEmpty() && name.compare(u"COUNT", Qt::CaseInsensitive) == 0) {
      bool known = false;
      v = KvBuiltInFunction(ctx, name, name.toUpper(), QStringList(), known);
    }
  } else {
    bool known = false;
    v = KvBuiltInFunction(ctx, name, UpperOf(name), *params, known);
    if (known && v.IsEmpty()) return v;  // an error was recorded
  }
  if (!engine.ErrorText.isEmpty()) return Variant();

  if (v.IsEmpty()) {
    Variant p[3];
    for (int i = 0; params != nullptr && i < params->size() && i < 3; ++i) p[i] = Expr().EvaluateArgument(*params, i);
    // A handler may add or remove others: they are asked from a copy.
    const std::vector<Handler> handlers = Handlers();
    for (const Handler &h : handlers) {
      Variant r;
      if (h.fn && h.fn(name, p[0], p[1], p[2], r) && !r.IsEmpty()) {
        v = r;
        break;
      }
    }
    if (v.IsEmpty()) ctx.UserFunction(name, p[0], p[1], p[2], v);
  }
  if (v.Type() == rtl::VarType::Boolean) return Variant(v.AsBoolean() ? 1 : 0);
  return v;
}

namespace {

// Numbers and dates formatted during the pass, by value, format word and
// text and the separators in use: a list prints the same prices, counts and
// days over and over, and the same value comes out the same. A fixed
// number of places, each chosen by the key's hash: a key finds its text in
// one step, or is formatted and drives out the one that was there.
struct TFormatKey {
  std::uint64_t bits = 0;
  rtl::VarType type = rtl::VarType::Empty;
  std::int32_t format = 0;
  QString format_text;
  char16_t decimal = 0, thousand = 0, date = 0;
  bool operator==(const TFormatKey &) const = default;
  // Each part of the key shifted to bits of its own, so that keys that
  // differ in one part only do not meet; the format text by its length
  // alone (a report has few).
  std::uint64_t Hash() const {
    constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15ULL;  // 2^64 divided by the golden ratio
    constexpr int kTypeShift = 7, kLengthShift = 13, kDecimalShift = 17, kThousandShift = 33, kDateShift = 49;
    const std::uint64_t parts = std::uint64_t(format) ^ (std::uint64_t(type) << kTypeShift) ^
                                (std::uint64_t(format_text.size()) << kLengthShift) ^
                                (std::uint64_t(decimal) << kDecimalShift) ^
                                (std::uint64_t(thousand) << kThousandShift) ^ (std::uint64_t(date) << kDateShift);
    return ((bits * kSpread) ^ parts) * kSpread;
  }
};
struct TFormatted {
  static constexpr int kPlaceBits = 12;
  static constexpr int kHashBits = 64;  // the top kPlaceBits of the hash choose
  struct Place {
    TFormatKey key;
    QString text;
    bool used = false;
  };
  std::vector<Place> places = std::vector<Place>(std::size_t(1) << kPlaceBits);
  Place &PlaceOf(const TFormatKey &key) { return places[std::size_t(key.Hash() >> (kHashBits - kPlaceBits))]; }
  void Clear() {
    for (Place &place : places) place = Place();
  }
};
TFormatted &Formatted() {
  static TFormatted formatted;
  return formatted;
}

QString FormatValue(const Variant &v, std::int32_t format, const QString &format_text) {
  const int kind = KvFormatKindOf(format);
  const rtl::VarType type = v.Type();
  // A text shown as text or as a number is itself.
  if (type == rtl::VarType::String && (kind == fkText || kind == fkNumber)) return v.AsString();
  const bool number = type == rtl::VarType::Integer || type == rtl::VarType::Int64 || type == rtl::VarType::Double ||
                      type == rtl::VarType::Currency || type == rtl::VarType::Date;
  if (!number || (kind != fkNumber && kind != fkDate && kind != fkTime)) return KvFormatValue(v, format, format_text);
  const rtl::TFormatSettings &fs = rtl::FormatSettings();
  TFormatKey key;
  const double d = v.AsDouble();
  std::memcpy(&key.bits, &d, sizeof d);
  key.type = type;
  key.format = format;
  key.format_text = format_text;
  key.decimal = fs.DecimalSeparator.unicode();
  key.thousand = fs.ThousandSeparator.unicode();
  key.date = fs.DateSeparator.unicode();
  TFormatted::Place &place = Formatted().PlaceOf(key);
  if (place.used && place.key == key) return place.text;
  QString text = KvFormatValue(v, format, format_text);
  place.key = std::move(key);
  place.text = text;
  place.used = true;
  return text;
}

}  // namespace

QString KvGetValue(TkvReportContext &ctx, const QString &text) {
  if (!kvEngine().ErrorText.isEmpty()) return QString();
  TkvResolveState &state = KvResolveState();
  QString result;
  try {
    state.CurrentField = nullptr;
    Variant v = KvResolveName(ctx, text, nullptr);
    if (v.IsEmpty()) v = Expr().Evaluate(text);
    // A field that gave a value is no Null, unless the program's own code
    // may have moved its dataset since.
    if (state.CurrentField != nullptr && (state.CurrentFieldReadNull || kvEngine().TextsCallTheProgram) &&
        state.CurrentField->IsNull())
      v = Variant::Null();
    if (Expr().Mode() == TkvExpr::emRegistration) return QString();
    state.CurrentValue = v;
    result = FormatValue(v, ctx.ObjectFormat(), ctx.ObjectFormatStr());
  } catch (const rtl::Exception &e) {
    kvSetError(QStringLiteral("Errore. ") + e.Message());
    return QString();
  }
  if (KvHasLineBreak(result)) ctx.MarkMultiLine();
  return result;
}

void KvBindValues(TkvReportContext &ctx) {
  TkvResolveState &state = KvResolveState();
  state.HasBlobFields = false;
  TkvValues *values = ctx.Values();
  if (values == nullptr) return;
  for (int i = 0; i < values->Count(); ++i) {
    TkvValue *b = values->Value(i);
    if (b->Type != vtDBField) continue;
    b->DSet = FindDataSetByName(ctx.ReportOwner(), b->DataSet);
    b->TField = nullptr;
    if (b->DSet == nullptr) return;  // FindDataSetByName noted the error
    if (!b->DSet->Active()) continue;
    b->TField = b->DSet->FindField(b->Field);
    if (b->TField == nullptr) {
      kvSetError(QStringLiteral("Non è stato possibile reperire il campo: ") + b->DSet->Name() + u'.' + b->Field);
      return;
    }
    if (IsBlobType(b->TField->DataType())) state.HasBlobFields = true;
  }
}

namespace {

// The passes of the binding, one for each installed resolver: an object
// found to be bound to no field in the current one is passed over.
std::uint32_t g_bind_pass = 1;

// The blob field a bracketed name stands for: a variable bound to a field,
// or else a field reference; nullptr for anything else.
vcl::TField *BlobFieldNamed(TkvReportContext &ctx, const QString &name) {
  vcl::TField *field = nullptr;
  TkvValue *b = ctx.Values() != nullptr ? ctx.Values()->FindValue(name) : nullptr;
  if (b != nullptr) {
    if (b->Type == vtDBField) field = b->TField;
  } else {
    field = FindFieldByName(name, ctx.ReportOwner(), ctx.BandDataSet());
  }
  return field != nullptr && IsBlobType(field->DataType()) ? field : nullptr;
}

}  // namespace

vcl::TField *KvPictureField(TkvReportContext &ctx, const QString &first_line) {
  // A field named directly loads too, not only through a variable bound to
  // a blob field: a picture showing "[Foto]" of its band's table prints it.
  if (first_line.size() <= 2 || !first_line.startsWith(u'[')) return nullptr;
  const int close = first_line.lastIndexOf(u']');
  if (close < 1) return nullptr;
  return BlobFieldNamed(ctx, first_line.mid(1, close - 1));
}

vcl::TField *KvMemoField(TkvReportContext &ctx, const rtl::TStringList &memo) {
  if (memo.Count() != 1) return nullptr;
  const QString line = memo.Strings(0);
  // One bracket and nothing else: "[Note]", not "[A] [B]" nor "[SUM([x])]".
  if (line.size() <= 2 || !line.startsWith(u'[') || !line.endsWith(u']') || line.indexOf(u'[', 1) >= 0) return nullptr;
  vcl::TField *field = BlobFieldNamed(ctx, line.mid(1, line.size() - 2));
  if (field == nullptr) return nullptr;
  const vcl::TFieldType t = field->DataType();
  return t == vcl::ftMemo || t == vcl::ftFmtMemo ? field : nullptr;
}

bool KvBindField(TkvView *view) {
  if (g_context == nullptr || view == nullptr || view->UnboundInPass == g_bind_pass) return false;
  if (auto *picture = dynamic_cast<TkvPictureView *>(view)) {
    if (picture->Memo.Count() == 0) return false;
    vcl::TField *field = KvPictureField(*g_context, picture->Memo.Strings(0));
    if (field == nullptr) return false;
    picture->LoadFromField(field);
    return true;
  }
  if (auto *memo = dynamic_cast<TkvMemoView *>(view)) {
    // Most memos name no memo field: each is looked at once a pass, not on
    // every row (a field's kind does not change while the pass runs).
    vcl::TField *field = KvMemoField(*g_context, memo->Memo);
    if (field == nullptr) {
      memo->UnboundInPass = g_bind_pass;
      return false;
    }
    memo->LoadFromField(field);
    return true;
  }
  view->UnboundInPass = g_bind_pass;
  return false;
}

namespace {

// The binding is the engine's from the start: whenever a report is being
// prepared (a resolver context is installed) its fields feed the objects.
[[maybe_unused]] const bool g_bind_field_installed = [] {
  kvEngine().BindField = KvBindField;
  return true;
}();

}  // namespace

int KvAddFunctionHandler(TkvFunctionHandler handler) {
  static int next_id = 0;
  Handlers().push_back(Handler{++next_id, std::move(handler)});
  return next_id;
}

bool KvFunctionHandlersInstalled() { return !Handlers().empty(); }

void KvRemoveFunctionHandler(int id) {
  auto &h = Handlers();
  for (auto it = h.begin(); it != h.end(); ++it) {
    if (it->id == id) {
      h.erase(it);
      return;
    }
  }
}

void KvInstallResolver(TkvReportContext *context) {
  g_context = context;
  ++g_bind_pass;
  KnownNames().Clear();
  Formatted().Clear();
  TkvEngineState &engine = kvEngine();
  engine.TextsCallTheProgram = context == nullptr || context->HasUserFunction() || KvFunctionHandlersInstalled();
  engine.SameRow = 0;
  if (context == nullptr) {
    Expr().SetResolver(nullptr);
    engine.ExpandBracket = nullptr;
    engine.Evaluate = nullptr;
    return;
  }
  const rtl::TDateTime now = rtl::Now();
  KvResolveState().Date = rtl::Int(now);
  KvResolveState().Time = rtl::Frac(now);
  Expr().SetResolver(
      [](const QString &name, const QStringList *params) -> Variant {
        return g_context != nullptr ? KvResolveName(*g_context, name, params) : Variant();
      },
      true);
  engine.ExpandBracket = [](const QString &inner) -> QString {
    return g_context != nullptr ? KvGetValue(*g_context, inner) : u'[' + inner + u']';
  };
  engine.Evaluate = [](const QString &expression) { return Expr().Evaluate(expression); };
  engine.BindField = KvBindField;
}

}  // namespace report
