// The table's stored texts: its parameters ("ParamData"), field and index
// definitions as the lines a form keeps of them.
#include <QStringList>
#include <QUrl>

#include "dao/vudaotable.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/db/dbtypes.h"

namespace dao {

namespace {

// A parameter list as text, one "name=type:value" line each. A value that
// holds a line break, or a "%", is written percent-encoded after "%:"
// instead ("name=type%:value"), so every value comes back whole. A Null
// has nothing after ":" (as forms have always stored it); an empty text is
// the empty encoded value ("name=type%:"), so the two stay apart.
QString ParamLines(const vcl::TParams &params) {
  QStringList lines;
  for (int i = 0; i < params.Count(); ++i) {
    const vcl::TParam *param = params[i];
    const vcl::TFieldType type = param->DataType();
    // Dates are stored as their day-count double, written with 17 significant digits so the text
    // reads back to the same number.
    const bool date = type == vcl::ftDate || type == vcl::ftTime || type == vcl::ftDateTime;
    QString value;
    constexpr int kRoundTripDigits = 17;  // a double's digits that read back the same
    if (!param->IsNull())
      value = date ? QString::number(param->AsDateTime(), 'g', kRoundTripDigits) : param->Value().AsString();
    QString line = param->Name() + QLatin1Char('=') + QString::number(static_cast<int>(type));
    // A Null and an empty text would otherwise both end in ":", so an empty text is forced into
    // the encoded form: Null gives "P=1:" and empty text gives "P=1%:".
    const bool empty_text = value.isEmpty() && !param->IsNull();
    // Encoding keeps each parameter on one line and makes a literal "%" unambiguous; for example,
    // "50%" is written as "P=1%:50%25".
    if (empty_text || value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')) ||
        value.contains(QLatin1Char('%')))
      line += QStringLiteral("%:") + QString::fromLatin1(QUrl::toPercentEncoding(value));
    else
      line += QLatin1Char(':') + value;
    lines << line;
  }
  return lines.join(QLatin1Char('\n'));
}

// Reads ParamLines' text into `params`, adding the parameters it lacks.
void ReadParamLines(const QString &text, vcl::TParams &params) {
  for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // The colon is searched only after the "=", so the first colon after the type ends it, and the
    // value may contain further colons.
    const qsizetype eq = line.indexOf(QLatin1Char('=')), colon = line.indexOf(QLatin1Char(':'), eq + 1);
    if (eq <= 0 || colon < 0) continue;
    const QString name = line.left(eq);
    // When the type is empty, colon - 1 is the "=" itself, so this index always stays inside the
    // line.
    const bool encoded = line.at(colon - 1) == QLatin1Char('%');
    bool ok = false;
    // The type is the digits between "=" and ":", less the "%" of the encoded form; for
    // "P=11%:a%0Ab" that is mid(2, 2) = "11".
    const auto type = static_cast<vcl::TFieldType>(line.mid(eq + 1, colon - eq - 1 - (encoded ? 1 : 0)).toInt(&ok));
    if (!ok) continue;
    vcl::TParam *param = params.FindParam(name);
    if (param == nullptr) param = params.CreateParam(type, name, vcl::ptInput);
    param->SetDataType(type);
    QString value = line.mid(colon + 1);
    if (encoded) value = QUrl::fromPercentEncoding(value.toLatin1());
    // Only the unencoded empty value means Null; "P=1%:" decodes to an empty text that is set as a
    // value.
    if (value.isEmpty() && !encoded)
      param->Clear();
    else if (type == vcl::ftDate || type == vcl::ftTime || type == vcl::ftDateTime)
      param->SetValue(rtl::Variant::FromDate(value.toDouble()));
    else
      param->SetValue(rtl::Variant(value));
  }
}

constexpr const char *kIndexOptionNames[] = {"ixPrimary", "ixUnique", "ixDescending", "ixCaseInsensitive",
                                             "ixExpression"};

}  // namespace

QString TVuDaoTable::ParamDataText() const { return ParamLines(params_); }

void TVuDaoTable::SetParamDataText(const QString &text) { ReadParamLines(text, params_); }

void TVuDaoTable::SetParamsText(const QString &text) {
  // The lines are parsed into a scratch list so that ReadParamLines creates no parameters in
  // params_; only the values of same-named parameters are then copied.
  vcl::TParams given;
  ReadParamLines(text, given);
  SetParams(given);
}

QString TVuDaoTable::FieldDefsText() const {
  QStringList lines;
  for (int i = 0; i < Defs().Count(); ++i) {
    const vcl::TFieldDef *def = Defs()[i];
    // Each definition becomes a line such as "Name=ftString:50".
    lines << def->Name() + QStringLiteral("=ft") + vcl::FieldTypeName(def->DataType()) + QLatin1Char(':') +
                 QString::number(def->Size());
  }
  return lines.join(QLatin1Char('\n'));
}

void TVuDaoTable::SetFieldDefsText(const QString &text) {
  if (Active())
    throw rtl::EDatabaseError(
        QStringLiteral("TVuDaoTable.F_Set_FieldDefs: Cannot set FieldDefs while Table is Active!"));
  vcl::TFieldDefs &defs = FieldDefs();
  defs.Clear();
  // With column_types_ empty, its size no longer matches the definition count, so ColumnType reads
  // the new definitions' own types.
  column_types_.clear();
  for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const qsizetype eq = line.indexOf(QLatin1Char('=')), colon = line.indexOf(QLatin1Char(':'), eq + 1);
    if (eq <= 0 || colon < 0) continue;
    const QString type_name = line.mid(eq + 1, colon - eq - 1);
    vcl::TFieldType type = vcl::ftUnknown;
    // An unrecognised type name stays ftUnknown, and a size that is not a number gives 0.
    for (int t = vcl::ftUnknown; t <= vcl::ftLargeint; ++t)
      if (QStringLiteral("ft") + vcl::FieldTypeName(static_cast<vcl::TFieldType>(t)) == type_name)
        type = static_cast<vcl::TFieldType>(t);
    defs.Add(line.left(eq), type, line.mid(colon + 1).toInt());
  }
}

QString TVuDaoTable::IndexDefsText() const {
  vcl::TIndexDefs &defs = const_cast<TVuDaoTable *>(this)->IndexDefs();
  // The list is brought up to date first, so the engine's indexes are included.
  if (!defs.Updated()) defs.Update();
  QStringList lines;
  for (int i = 0; i < defs.Count(); ++i) {
    const vcl::TIndexDef *def = defs[i];
    QStringList options;
    for (int o = vcl::ixPrimary; o <= vcl::ixExpression; ++o)
      if (def->Options().Contains(static_cast<vcl::TIndexOption>(o))) options << QLatin1String(kIndexOptionNames[o]);
    lines << def->Name() + QLatin1Char('=') + def->Fields() + QLatin1Char(':') + options.join(QLatin1Char(','));
  }
  return lines.join(QLatin1Char('\n'));
}

void TVuDaoTable::SetIndexDefsText(const QString &text) {
  vcl::TIndexDefs &defs = IndexDefs();
  if (!defs.Updated()) defs.Update();
  for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line without a name is skipped, as is an index already listed, so setting neither
    // redefines nor removes indexes.
    if (eq <= 0 || defs.IndexOf(line.left(eq)) >= 0) continue;
    const QString rest = line.mid(eq + 1);
    vcl::TIndexOptions options;
    // The fields are the text before the first colon and the options are the comma-separated names
    // after it; unknown names are ignored.
    for (const QString &option : rest.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
      for (int o = vcl::ixPrimary; o <= vcl::ixExpression; ++o)
        if (option.trimmed() == QLatin1String(kIndexOptionNames[o])) options.Include(static_cast<vcl::TIndexOption>(o));
    defs.Add(line.left(eq), rest.section(QLatin1Char(':'), 0, 0), options);
  }
}

}  // namespace dao
