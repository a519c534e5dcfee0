// The registry of published-property tables and the by-name accessors.
#include "platform/vcl/typinfo.h"

#include <QHash>
#include <QRegularExpression>
#include <map>

#include "platform/vcl/component.h"

namespace vcl {

using rtl::EPropertyError;

// --- type information ------------------------------------------------------------

QString TTypeInfo::EnumName(std::int64_t ordinal) const {
  // Negative or past-the-end ordinals give an empty string rather than throwing. SetToString
  // depends on that empty result to fall back to printing the bit number.
  if (ordinal < 0 || ordinal >= EnumNames.size()) return QString();
  return EnumNames.at(static_cast<qsizetype>(ordinal));
}

// A linear, case-insensitive search that returns the first match. Only the argument is trimmed,
// because Enumeration already trimmed the stored names, so " true " finds index 1 of Boolean. The
// -1 result is what SetEnumProp and StringToSet treat as failure.
int TTypeInfo::EnumValue(const QString &ident) const {
  const QString wanted = ident.trimmed();
  for (qsizetype i = 0; i < EnumNames.size(); ++i)
    if (EnumNames.at(i).compare(wanted, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

// Splits the stringified macro argument list on commas and drops empty parts. It keeps only the
// text before any '='. Each ordinal is the identifier's position in the list, so "a, b = 5, c"
// yields a=0, b=1, c=2.
TTypeInfo TTypeInfo::Enumeration(const QString &name, const char *identifiers) {
  TTypeInfo t;
  t.Kind = tkEnumeration;
  // A qualified name such as "ns::TAlign" is stored as "TAlign".
  t.Name = typinfo_detail::StripNamespace(name.toUtf8().constData());
  for (const QString &part : QString::fromLatin1(identifiers).split(u',', Qt::SkipEmptyParts)) {
    const QString ident = part.section(u'=', 0, 0).trimmed();
    if (!ident.isEmpty()) t.EnumNames << ident;
  }
  return t;
}

namespace {

// Only the kind and the name are set. FloatType stays ftDouble, and there are no enumeration names
// or element type.
TTypeInfo Simple(TTypeKind kind, const char *name) {
  TTypeInfo t;
  t.Kind = kind;
  t.Name = QString::fromLatin1(name);
  return t;
}

// The float subtype set here is what GetPropValue reads to return Currency properties as currency
// variants.
TTypeInfo Float(TFloatType type, const char *name) {
  TTypeInfo t = Simple(tkFloat, name);
  t.FloatType = type;
  return t;
}

}  // namespace

// Each generated accessor owns a function-local static, so its TTypeInfo is built once and every
// call returns the same address. GetPropValue relies on that identity to compare against
// TypeInfoBoolean and TypeInfoDateTime.
#define ORBISCA_SIMPLE_TYPE(Function, Expr) \
  const TTypeInfo *Function() {             \
    static const TTypeInfo info = Expr;     \
    return &info;                           \
  }
// Boolean is an enumeration with False=0 and True=1, not a kind of its own, so bool properties use
// the ordinal accessors. TDateTime has the same kind and float type as Double and is told apart
// only by its pointer.
ORBISCA_SIMPLE_TYPE(TypeInfoInteger, Simple(tkInteger, "Integer"))
ORBISCA_SIMPLE_TYPE(TypeInfoInt64, Simple(tkInt64, "Int64"))
ORBISCA_SIMPLE_TYPE(TypeInfoBoolean, TTypeInfo::Enumeration(QStringLiteral("Boolean"), "False, True"))
ORBISCA_SIMPLE_TYPE(TypeInfoChar, Simple(tkChar, "Char"))
ORBISCA_SIMPLE_TYPE(TypeInfoWideChar, Simple(tkWChar, "WideChar"))
ORBISCA_SIMPLE_TYPE(TypeInfoString, Simple(tkLString, "string"))
ORBISCA_SIMPLE_TYPE(TypeInfoSingle, Float(TFloatType::ftSingle, "Single"))
ORBISCA_SIMPLE_TYPE(TypeInfoDouble, Float(TFloatType::ftDouble, "Double"))
ORBISCA_SIMPLE_TYPE(TypeInfoExtended, Float(TFloatType::ftExtended, "Extended"))
ORBISCA_SIMPLE_TYPE(TypeInfoComp, Float(TFloatType::ftComp, "Comp"))
ORBISCA_SIMPLE_TYPE(TypeInfoCurrency, Float(TFloatType::ftCurr, "Currency"))
ORBISCA_SIMPLE_TYPE(TypeInfoDateTime, Float(TFloatType::ftDouble, "TDateTime"))
ORBISCA_SIMPLE_TYPE(TypeInfoVariant, Simple(tkVariant, "Variant"))
ORBISCA_SIMPLE_TYPE(TypeInfoMethod, Simple(tkMethod, "TMethod"))
#undef ORBISCA_SIMPLE_TYPE

bool TPropInfo::IsWritable() const { return SetOrd || SetFloat || SetStr || SetVar || SetObj || SetMethod; }

// The lambda maps every ordinal kind to family 1 and every string kind to family 2. Each other
// kind gets a family of its own (kind+10), so it only matches itself. A double property may take
// TypeInfoCurrency, and an int property may take an enumeration or set type, but a float property
// cannot take TypeInfoInteger.
TPropInfo &TPropInfo::Type(const TTypeInfo *type) {
  const auto family = [](TTypeKind k) {
    switch (k) {
      case tkInteger:
      case tkChar:
      case tkEnumeration:
      case tkSet:
      case tkWChar:
      case tkInt64:
        return 1;
      case tkString:
      case tkLString:
      case tkWString:
        return 2;
      default:
        return static_cast<int>(k) + 10;
    }
  };
  // A null type is rejected too, reported as "nil". On a throw, PropType keeps its previous value.
  if (type == nullptr || family(type->Kind) != family(Kind()))
    throw EPropertyError(
        QStringLiteral("Property %1 cannot take the type %2").arg(Name, type ? type->Name : QStringLiteral("nil")));
  // Returning *this lets the call chain after Property(...) the way Default does.
  PropType = type;
  return *this;
}

// --- registry ------------------------------------------------------------------------

namespace {

// One registered class. The builder fills table lazily, and built makes sure it runs once. all
// caches the merged list with ancestors, and depth caches the number of registered ancestors.
struct ClassEntry {
  TClassProps table;
  std::function<void(TClassProps &)> builder;
  bool built = false;
  std::vector<const TPropInfo *> all;  // with ancestors, filled on first use
  bool all_built = false;
  // -1 means not yet computed. A class whose parent is not registered gets 0.
  int depth = -1;
};

// All three maps are keyed by lower-cased names, so lookups ignore case. std::map keeps entry
// addresses stable across insertions, which the ClassEntry pointers held in by_instance_class
// need.
struct Registry {
  std::map<QString, ClassEntry> classes;           // key: lower-case name
  // The cache can hold nullptr for a class with no registered ancestor, so failed lookups are
  // cached as well.
  QHash<QString, ClassEntry *> by_instance_class;  // cache: lower-case ClassName()
  std::map<QString, TComponentFactory> factories;  // key: lower-case name
};

// Being a function-local static, the registry exists before the first registration that runs from
// another translation unit's static initializer, whatever the initialization order.
Registry &GetRegistry() {
  static Registry registry;
  return registry;
}

// Returns a pointer into the map, or null when no class of that name, ignoring case, has
// registered a table.
ClassEntry *FindEntry(const QString &name) {
  auto &classes = GetRegistry().classes;
  const auto it = classes.find(name.toLower());
  return it == classes.end() ? nullptr : &it->second;
}

// Memoized recursion along ParentName. For the chain TEdit, TWinControl, root class, the depths
// are 2, 1 and 0.
int Depth(ClassEntry &e) {
  if (e.depth >= 0) return e.depth;
  e.depth = 0;  // guards against a cycle in badly declared parents
  ClassEntry *parent = FindEntry(e.table.ParentName);
  // A class naming itself as its parent gets depth 0.
  e.depth = parent && parent != &e ? Depth(*parent) + 1 : 0;
  return e.depth;
}

// Builds the merged list once: it copies the parent's merged list, then each own property either
// overwrites the same-named entry in place or is appended. For a parent [Left, Text] and a child
// declaring Text and MaxLength, the result is [Left, child's Text, MaxLength].
const std::vector<const TPropInfo *> &AllProps(ClassEntry &e) {
  if (e.all_built) return e.all;
  e.all_built = true;  // set first: a cycle ends in an empty ancestor list
  // The builder runs at most once per entry, even after RegisterTable clears the merged caches, so
  // a table is never filled twice.
  if (!e.built) {
    e.built = true;
    e.builder(e.table);
  }
  std::vector<const TPropInfo *> list;
  ClassEntry *parent = FindEntry(e.table.ParentName);
  // The recursion fills the parent's cache first. It is copied into list because e.all is replaced
  // below. The pointers refer to TPropInfo objects owned by their tables' unique_ptrs.
  if (parent != nullptr && parent != &e) list = AllProps(*parent);
  for (const auto &p : e.table.Props) {
    bool replaced = false;
    // The scan does not stop at the first match, so every inherited entry with that name is
    // replaced.
    for (auto &q : list)
      if (q->Name.compare(p->Name, Qt::CaseInsensitive) == 0) {
        q = p.get();
        replaced = true;
      }
    if (!replaced) list.push_back(p.get());
  }
  e.all = std::move(list);
  return e.all;
}

// Finds the registered class with the greatest depth that the object inherits from. A class
// without a table of its own therefore gets its nearest registered ancestor's properties.
ClassEntry *EntryOf(const rtl::TObject *instance) {
  if (instance == nullptr) return nullptr;
  Registry &r = GetRegistry();
  const QString key = instance->ClassName().toLower();
  const auto cached = r.by_instance_class.constFind(key);
  if (cached != r.by_instance_class.constEnd()) return cached.value();
  // The most derived registered class the object belongs to.
  ClassEntry *best = nullptr;
  for (auto &[name, entry] : r.classes) {
    if (!instance->InheritsFrom(entry.table.ClassName)) continue;
    // The comparison is strict, so on equal depth the entry met first in the map's sorted order is
    // kept.
    if (best == nullptr || Depth(entry) > Depth(*best)) best = &entry;
  }
  // Null results are cached too, so the scan runs once per runtime class name until the next
  // RegisterTable.
  r.by_instance_class.insert(key, best);
  return best;
}

// "?" stands for a property whose type pointer is null.
QString KindName(const TPropInfo &p) { return p.PropType ? p.PropType->Name : QStringLiteral("?"); }

// These helpers are marked noreturn, which lets callers test and throw in one line without an else
// branch.
[[noreturn]] void WrongKind(const TPropInfo &p) {
  throw EPropertyError(QStringLiteral("Property %1 has the wrong type for this access (%2)").arg(p.Name, KindName(p)));
}

[[noreturn]] void ReadOnly(const TPropInfo &p) {
  throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(p.Name));
}

// The same kinds that Type() groups as family 1.
bool IsOrdinalKind(TTypeKind k) {
  return k == tkInteger || k == tkChar || k == tkEnumeration || k == tkSet || k == tkWChar || k == tkInt64;
}

// The kinds that Type() groups as family 2.
bool IsStringKind(TTypeKind k) { return k == tkString || k == tkLString || k == tkWString; }

}  // namespace

namespace typinfo_detail {

void ThrowInvalidValue(const QString &prop) {
  throw EPropertyError(QStringLiteral("Invalid property value for %1").arg(prop));
}

// Cast in the header throws this when an accessor is called on an object that is not of the
// publishing class. A null object prints as "nil".
void ThrowWrongInstance(const QString &prop, const rtl::TObject *instance) {
  throw EPropertyError(QStringLiteral("Property %1 does not belong to %2")
                           .arg(prop, instance ? instance->ClassName() : QStringLiteral("nil")));
}

// operator[] creates the entry, or reuses the one with the same lower-cased name, then replaces
// its names and builder. RegisterPublished calls this from the static initializer that
// ORBISCA_PUBLISHED declares.
void RegisterTable(const QString &class_name, const QString &parent_name, std::function<void(TClassProps &)> builder) {
  Registry &r = GetRegistry();
  ClassEntry &e = r.classes[class_name.toLower()];
  e.table.ClassName = class_name;
  e.table.ParentName = parent_name;
  e.builder = std::move(builder);
  // A late registration (a plug-in library) must not leave stale caches.
  r.by_instance_class.clear();
  // A new class can change which entry is most derived for an object, and what its ancestors
  // contribute. So every merged list and depth is reset, to be rebuilt on the next lookup.
  for (auto &[name, entry] : r.classes) {
    entry.all_built = false;
    entry.all.clear();
    entry.depth = -1;
  }
}

// Keeps the text after the last "::", so "vcl::TWinControl" becomes "TWinControl". An unqualified
// name is only trimmed. This lets the stringified Parent argument of ORBISCA_PUBLISHED be
// qualified.
QString StripNamespace(const char *name) {
  QString s = QString::fromLatin1(name).trimmed();
  const qsizetype colon = s.lastIndexOf(QStringLiteral("::"));
  return colon >= 0 ? s.mid(colon + 2) : s;
}

}  // namespace typinfo_detail

// --- look-up ------------------------------------------------------------------------

std::vector<const TPropInfo *> GetPropList(const rtl::TObject *instance) {
  // An empty vector for a null or unregistered object. The result is a copy, so it outlives a
  // later cache reset.
  ClassEntry *e = EntryOf(instance);
  return e ? AllProps(*e) : std::vector<const TPropInfo *>{};
}

// The name must be a registered class itself. No inheritance search is made, so a class without
// its own table gives an empty list.
std::vector<const TPropInfo *> GetPropListOfClass(const QString &class_name) {
  ClassEntry *e = FindEntry(class_name);
  return e ? AllProps(*e) : std::vector<const TPropInfo *>{};
}

// The first case-insensitive match wins, and after the in-place replacement that is the most
// derived declaration.
const TPropInfo *GetPropInfo(const rtl::TObject *instance, const QString &name) {
  ClassEntry *e = EntryOf(instance);
  if (e == nullptr) return nullptr;
  const QString wanted = name.trimmed();
  for (const TPropInfo *p : AllProps(*e))
    if (p->Name.compare(wanted, Qt::CaseInsensitive) == 0) return p;
  return nullptr;
}

bool IsPublishedProp(const rtl::TObject *instance, const QString &name) {
  return GetPropInfo(instance, name) != nullptr;
}

// tkUnknown also results for a property that exists but whose type pointer is null.
TTypeKind PropType(const rtl::TObject *instance, const QString &name) {
  const TPropInfo *p = GetPropInfo(instance, name);
  return p ? p->Kind() : tkUnknown;
}

const TPropInfo &FindPropInfo(const rtl::TObject *instance, const QString &name) {
  const TPropInfo *p = GetPropInfo(instance, name);
  // The message shows the name as passed, untrimmed.
  if (p == nullptr) throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(name));
  return *p;
}

const TPropInfo &ResolvePropPath(rtl::TObject *root, const QString &path, rtl::TObject **target) {
  const QStringList steps = path.split(u'.');
  rtl::TObject *current = root;
  // Every step except the last is walked. A path without dots skips the loop and names a property
  // of root.
  for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
    const QString step = steps.at(i).trimmed();
    rtl::TObject *next = nullptr;
    const TPropInfo *p = GetPropInfo(current, step);
    // A class property takes precedence over an owned component of the same name. If that property
    // holds null, no FindComponent fallback is tried and the step fails. For "Edit1.Font.Size" on
    // a form, Edit1 is found by FindComponent, Font through GetObj, and Size is looked up on the
    // font.
    if (p != nullptr && p->Kind() == tkClass) {
      next = p->GetObj(current);
    } else if (auto *component = dynamic_cast<TComponent *>(current)) {
      next = component->FindComponent(step);
    }
    if (next == nullptr) throw EPropertyError(QStringLiteral("Cannot resolve \"%1\" in %2").arg(step, path));
    current = next;
  }
  if (target) *target = current;
  // The last step is not trimmed here, but GetPropInfo trims it. target may be null when the
  // caller needs only the property.
  return FindPropInfo(current, steps.isEmpty() ? path : steps.last());
}

// --- ordinals --------------------------------------------------------------------------

std::int64_t GetOrdProp(const rtl::TObject *instance, const TPropInfo &p) {
  // A missing getter is reported as the wrong kind, not as a separate error.
  if (!IsOrdinalKind(p.Kind()) || !p.GetOrd) WrongKind(p);
  return p.GetOrd(instance);
}

// Every check runs before the setter, so a rejected value leaves the object untouched. For an
// enumeration the range is 0 to MaxValue: Boolean accepts 0 and 1 and rejects 2.
void SetOrdProp(rtl::TObject *instance, const TPropInfo &p, std::int64_t value) {
  if (!IsOrdinalKind(p.Kind())) WrongKind(p);
  if (!p.SetOrd) ReadOnly(p);
  if (p.Kind() == tkEnumeration && (value < 0 || value > p.PropType->MaxValue()))
    typinfo_detail::ThrowInvalidValue(p.Name);
  // Any bit at or above the element count is rejected. With three elements, 0b101 passes while
  // 0b1000 >> 3 is 1 and throws. At 64 elements or more the test is skipped, since the shift would
  // be undefined.
  if (p.Kind() == tkSet && p.PropType->CompType) {
    const int members = p.PropType->CompType->MaxValue() + 1;
    if (members < 64 && (static_cast<std::uint64_t>(value) >> members) != 0) typinfo_detail::ThrowInvalidValue(p.Name);
  }
  p.SetOrd(instance, value);
}

std::int64_t GetOrdProp(const rtl::TObject *instance, const QString &name) {
  return GetOrdProp(instance, FindPropInfo(instance, name));
}

void SetOrdProp(rtl::TObject *instance, const QString &name, std::int64_t value) {
  SetOrdProp(instance, FindPropInfo(instance, name), value);
}

QString GetEnumProp(const rtl::TObject *instance, const QString &name) {
  const TPropInfo &p = FindPropInfo(instance, name);
  if (p.Kind() != tkEnumeration) WrongKind(p);
  // A stored ordinal outside the enumeration gives an empty string.
  return p.PropType->EnumName(p.GetOrd(instance));
}

void SetEnumProp(rtl::TObject *instance, const QString &name, const QString &ident) {
  const TPropInfo &p = FindPropInfo(instance, name);
  if (p.Kind() != tkEnumeration) WrongKind(p);
  // Case-insensitive, surrounding blanks ignored. Passing through SetOrdProp also brings the
  // read-only check, which runs after an unknown identifier has already been rejected.
  const int value = p.PropType->EnumValue(ident);
  if (value < 0) throw EPropertyError(QStringLiteral("Invalid property value \"%1\" for %2").arg(ident, p.Name));
  SetOrdProp(instance, p, value);
}

// Bit i becomes element i's name, or the number i when there is no element type or i is past its
// last name. For elements a, b, c, bits 0b101 give "[a,c]", and bit 5 gives "5". Names are joined
// by a bare comma.
QString SetToString(const TTypeInfo *set_type, std::uint64_t bits, bool brackets) {
  QStringList names;
  const TTypeInfo *comp = set_type ? set_type->CompType : nullptr;
  for (int i = 0; i < 64; ++i)
    if (bits & (std::uint64_t{1} << i)) {
      const QString n = comp ? comp->EnumName(i) : QString();
      names << (n.isEmpty() ? QString::number(i) : n);
    }
  const QString list = names.join(u',');
  return brackets ? u'[' + list + u']' : list;
}

// Blanks, commas and brackets all separate, so "[a, c]", "a c" and "a,,c" parse alike. Repeats
// simply set the same bit again. "" or "[]" gives 0. Without an element type, any identifier
// throws.
std::uint64_t StringToSet(const TTypeInfo *set_type, const QString &text) {
  static const QRegularExpression separators(QStringLiteral("[\\s,\\[\\]]+"));
  const TTypeInfo *comp = set_type ? set_type->CompType : nullptr;
  std::uint64_t bits = 0;
  for (const QString &ident : text.split(separators, Qt::SkipEmptyParts)) {
    const int v = comp ? comp->EnumValue(ident) : -1;
    // The upper bound keeps the shift below 64 bits.
    if (v < 0 || v > 63) throw EPropertyError(QStringLiteral("Invalid set element \"%1\"").arg(ident));
    bits |= std::uint64_t{1} << v;
  }
  return bits;
}

QString GetSetProp(const rtl::TObject *instance, const QString &name, bool brackets) {
  const TPropInfo &p = FindPropInfo(instance, name);
  if (p.Kind() != tkSet) WrongKind(p);
  return SetToString(p.PropType, static_cast<std::uint64_t>(p.GetOrd(instance)), brackets);
}

void SetSetProp(rtl::TObject *instance, const QString &name, const QString &value) {
  const TPropInfo &p = FindPropInfo(instance, name);
  if (p.Kind() != tkSet) WrongKind(p);
  // SetOrdProp then applies the read-only check and the element-count check.
  SetOrdProp(instance, p, static_cast<std::int64_t>(StringToSet(p.PropType, value)));
}

// Any ordinal kind is accepted here, not only tkInt64.
std::int64_t GetInt64Prop(const rtl::TObject *instance, const QString &name) { return GetOrdProp(instance, name); }

void SetInt64Prop(rtl::TObject *instance, const QString &name, std::int64_t value) {
  SetOrdProp(instance, name, value);
}

// --- floats, strings, variants, objects -------------------------------------------

double GetFloatProp(const rtl::TObject *instance, const QString &name) {
  const TPropInfo &p = FindPropInfo(instance, name);
  if (p.Kind() != tkFloat) WrongKind(p);
  return p.GetFloat(instance);
}

// The published setter converts the double back to the getter's own type, so Single and Extended
// properties are narrowed or widened there.
void SetFloatProp(rtl::TObject *instance, const QString &name, double value) {
  const TPropInfo &p = FindPropInfo(instance, name);
  if (p.Kind() != tkFloat) WrongKind(p);
  if (!p.SetFloat) ReadOnly(p);
  p.SetFloat(instance, value);
}

QString GetStrProp(const rtl::TObject *instance, const QString &name) {
  const TPropInfo &p = FindPropInfo(instance, name);
  // Any of the three string kinds is accepted.
  if (!IsStringKind(p.Kind())) WrongKind(p);
  return p.GetStr(instance);
}

void SetStrProp(rtl::TObject *instance, const QString &name, const QString &value) {
  const TPropInfo &p = FindPropInfo(instance, name);
  if (!IsStringKind(p.Kind())) WrongKind(p);
  if (!p.SetStr) ReadOnly(p);
  p.SetStr(instance, value);
}

rtl::Variant GetVariantProp(const rtl::TObject *instance, const QString &name) {
  const TPropInfo &p = FindPropInfo(instance, name);
  if (p.Kind() != tkVariant) WrongKind(p);
  return p.GetVar(instance);
}

void SetVariantProp(rtl::TObject *instance, const QString &name, const rtl::Variant &value) {
  const TPropInfo &p = FindPropInfo(instance, name);
  if (p.Kind() != tkVariant) WrongKind(p);
  if (!p.SetVar) ReadOnly(p);
  p.SetVar(instance, value);
}

rtl::TObject *GetObjectProp(const rtl::TObject *instance, const QString &name) {
  const TPropInfo &p = FindPropInfo(instance, name);
  if (p.Kind() != tkClass) WrongKind(p);
  return p.GetObj(instance);
}

// The published setter rejects an object that is not of the property's declared class, but accepts
// null.
void SetObjectProp(rtl::TObject *instance, const QString &name, rtl::TObject *value) {
  const TPropInfo &p = FindPropInfo(instance, name);
  if (p.Kind() != tkClass) WrongKind(p);
  if (!p.SetObj) ReadOnly(p);
  p.SetObj(instance, value);
}

std::any GetMethodProp(const rtl::TObject *instance, const QString &name) {
  const TPropInfo &p = FindPropInfo(instance, name);
  // A missing getter is reported as the wrong kind.
  if (p.Kind() != tkMethod || !p.GetMethod) WrongKind(p);
  return p.GetMethod(instance);
}

bool IsMethodAssigned(const rtl::TObject *instance, const QString &name) {
  // False whenever the getter returned an empty any, which the published getter does for an empty
  // handler.
  return GetMethodProp(instance, name).has_value();
}

void SetMethodProp(rtl::TObject *instance, const QString &name, const std::any &handler) {
  const TPropInfo &p = FindPropInfo(instance, name);
  // Here a missing setter is reported as the wrong kind rather than as read-only.
  if (p.Kind() != tkMethod || !p.SetMethod) WrongKind(p);
  p.SetMethod(instance, handler);
}

rtl::Variant GetPropValue(const rtl::TObject *instance, const QString &name, bool prefer_strings) {
  const TPropInfo &p = FindPropInfo(instance, name);
  switch (p.Kind()) {
    case tkInteger:
      // A tkInteger value is truncated to int, while tkInt64 keeps all 64 bits.
      return rtl::Variant(static_cast<int>(p.GetOrd(instance)));
    case tkInt64:
      return rtl::Variant(static_cast<long long>(p.GetOrd(instance)));
    case tkChar:
    case tkWChar:
      // A character property becomes a one-character string.
      return rtl::Variant(QString(QChar(static_cast<char16_t>(p.GetOrd(instance)))));
    case tkEnumeration:
      if (p.PropType == TypeInfoBoolean()) return rtl::Variant(p.GetOrd(instance) != 0);
      if (prefer_strings) return rtl::Variant(p.PropType->EnumName(p.GetOrd(instance)));
      return rtl::Variant(static_cast<int>(p.GetOrd(instance)));
    case tkSet:
      if (prefer_strings)
        return rtl::Variant(SetToString(p.PropType, static_cast<std::uint64_t>(p.GetOrd(instance)), false));
      return rtl::Variant(static_cast<long long>(p.GetOrd(instance)));
    case tkFloat:
      // Currency is recognised by its float type, and TDateTime by pointer identity, so a plain
      // double stays a double.
      if (p.PropType->FloatType == TFloatType::ftCurr) return rtl::Variant::FromCurrency(p.GetFloat(instance));
      if (p.PropType == TypeInfoDateTime()) return rtl::Variant::FromDate(p.GetFloat(instance));
      return rtl::Variant(p.GetFloat(instance));
    case tkString:
    case tkLString:
    case tkWString:
      return rtl::Variant(p.GetStr(instance));
    case tkVariant:
      return p.GetVar(instance);
    // Class, method and other kinds give an empty Variant.
    default:
      return rtl::Variant();
  }
}

// Converts by the property's kind, and each branch ends in a typed setter that repeats the kind
// and read-only checks. Class and method properties fall to WrongKind.
void SetPropValue(rtl::TObject *instance, const QString &name, const rtl::Variant &value) {
  const TPropInfo &p = FindPropInfo(instance, name);
  switch (p.Kind()) {
    case tkInteger:
    case tkInt64:
      SetOrdProp(instance, p, value.AsInt64());
      return;
    case tkChar:
    case tkWChar: {
      const QString s = value.AsString();
      // "ABC" stores 'A', and an empty string stores 0.
      SetOrdProp(instance, p, s.isEmpty() ? 0 : s.at(0).unicode());
      return;
    }
    case tkEnumeration:
      if (value.Type() == rtl::VarType::String) {
        // The property is looked up again by name, and a string that is no identifier throws.
        SetEnumProp(instance, p.Name, value.AsString());
      } else if (value.Type() == rtl::VarType::Boolean) {
        // A Boolean becomes 1 or 0. Any other variant type is taken as its integer value.
        SetOrdProp(instance, p, value.AsBoolean() ? 1 : 0);
      } else {
        SetOrdProp(instance, p, value.AsInt64());
      }
      return;
    case tkSet:
      // A string is parsed as identifiers, and anything else is taken as the raw bit mask.
      if (value.Type() == rtl::VarType::String)
        SetOrdProp(instance, p, static_cast<std::int64_t>(StringToSet(p.PropType, value.AsString())));
      else
        SetOrdProp(instance, p, value.AsInt64());
      return;
    case tkFloat:
      SetFloatProp(instance, p.Name, value.AsDouble());
      return;
    case tkString:
    case tkLString:
    case tkWString:
      // VarToStr turns any variant type into text before it is stored.
      SetStrProp(instance, p.Name, rtl::VarToStr(value));
      return;
    case tkVariant:
      SetVariantProp(instance, p.Name, value);
      return;
    default:
      WrongKind(p);
  }
}

bool IsDefaultPropValue(const rtl::TObject *instance, const TPropInfo &prop) {
  // Only an ordinal property with both a default and a getter can match. Every other property
  // counts as not default, so it is stored.
  if (!prop.HasDefault() || !IsOrdinalKind(prop.Kind()) || !prop.GetOrd) return false;
  return prop.GetOrd(instance) == prop.DefaultValue();
}

bool IsStoredProp(const rtl::TObject *instance, const TPropInfo &prop) {
  // Events always fail here, because Event() sets Stored(false).
  return prop.IsStored(instance) && !IsDefaultPropValue(instance, prop);
}

// --- classes by name ------------------------------------------------------------------

void RegisterComponentClass(const QString &class_name, TComponentFactory factory) {
  // Registering the same name again replaces the earlier factory.
  GetRegistry().factories[class_name.toLower()] = std::move(factory);
}

TComponentFactory GetClass(const QString &class_name) {
  const auto &f = GetRegistry().factories;
  // Unlike RegisterComponentClass, this lookup also trims the name.
  const auto it = f.find(class_name.trimmed().toLower());
  return it == f.end() ? TComponentFactory() : it->second;
}

TComponentFactory FindClass(const QString &class_name) {
  TComponentFactory f = GetClass(class_name);
  // The message shows the name as passed, untrimmed.
  if (!f) throw EClassNotFound(QStringLiteral("Class %1 not found").arg(class_name));
  return f;
}

}  // namespace vcl
