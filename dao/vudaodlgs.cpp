// The table dialogs (see vudaodlgs.h).
#include "dao/vudaodlgs.h"

#include "dao/vudaodatabase.h"
#include "dao/vudaotable.h"
#include "platform/jet/database.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/dtpicker.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/messages.h"

namespace dao {

namespace {
// Shared by the index field grid and the sort dialog's direction lists. The direction combo adds
// these in this order, so its item index 1 always means descending.
const QString kAscending = QStringLiteral("Ascending");
const QString kDescending = QStringLiteral("Descending");
// Joins the four parts of a saved filter condition: field, operator, value and conjunction.
const QString kLineSeparator = QStringLiteral("***");

// Fields of these types get their filter value wrapped in double quotes, with any inner double
// quotes doubled.
bool IsTextType(vcl::TFieldType t) {
  return t == vcl::ftString || t == vcl::ftMemo || t == vcl::ftWideString || t == vcl::ftFixedChar;
}
// Fields of these types get their filter value rewritten as month/day/year and wrapped in "#".
bool IsDateType(vcl::TFieldType t) { return t == vcl::ftDate || t == vcl::ftTime || t == vcl::ftDateTime; }
}  // namespace

// --- index -------------------------------------------------------------------------------

QString NoIndexEntry() { return QStringLiteral("Don't use an Index"); }

// The first entry is always NoIndexEntry(), so list position 0 stands for "no index". The list
// stays that single entry when the table has no database, no table name, no open DAO database, or
// no table definition under that name. Otherwise index names follow in table-definition order.
QStringList IndexChoices(TVuDaoTable *table) {
  QStringList out{NoIndexEntry()};
  if (table == nullptr || table->Database() == nullptr || table->TableName().isEmpty()) return out;
  auto db = table->Database()->DaoDatabase();
  if (!db) return out;
  if (jet::TableDef *def = db->TableDefs().Find(table->TableName()))
    for (int i = 0; i < def->Indexes().Count(); ++i) out << def->Indexes()[i].Name();
  return out;
}

// Returns one (field name, direction) pair per field of the named index. The direction is
// kDescending when the field's dbDescending attribute bit is set and kAscending otherwise. A null
// table or database, an empty name, or an index that cannot be found all produce no pairs.
std::vector<std::pair<QString, QString>> IndexFieldRows(TVuDaoTable *table, const QString &index_name) {
  std::vector<std::pair<QString, QString>> rows;
  if (table != nullptr && table->Database() != nullptr && !index_name.isEmpty()) {
    auto db = table->Database()->DaoDatabase();
    jet::TableDef *def = db ? db->TableDefs().Find(table->TableName()) : nullptr;
    if (jet::Index *index = def != nullptr ? def->Indexes().Find(index_name) : nullptr)
      for (int i = 0; i < index->Fields().Count(); ++i) {
        const jet::Field &f = index->Fields()[i];
        rows.emplace_back(f.Name(), (f.Attributes() & jet::dbDescending) != 0 ? kDescending : kAscending);
      }
  }
  if (rows.empty()) rows.emplace_back(QString(), QString());  // the grid keeps one row
  return rows;
}

// --- filter ----------------------------------------------------------------------------------

QStringList FilterOperators() {
  // Each operator carries its own surrounding spaces, so a condition is plain concatenation. For
  // example, "Age" + " > " + "30" gives "Age > 30".
  return {QStringLiteral(" = "),    QStringLiteral(" > "),       QStringLiteral(" < "),
          QStringLiteral(" >= "),   QStringLiteral(" <= "),      QStringLiteral(" <> "),
          QStringLiteral(" LIKE "), QStringLiteral(" IS NULL "), QStringLiteral(" IS NOT NULL ")};
}

// Compares against the exact spaced strings from FilterOperators(). An empty or unknown operator
// therefore counts as taking a value.
bool OperatorTakesValue(const QString &op) {
  return op != QStringLiteral(" IS NULL ") && op != QStringLiteral(" IS NOT NULL ");
}

FilterRow ParseConditionLine(const QString &line) {
  // Field and operator never hold "*", but a LIKE value often ends with
  // one: the value is everything between the operator and the last
  // separator, so "A*" followed by "***" reads back as "A*".
  FilterRow row;
  const int a = line.indexOf(kLineSeparator);
  // With no separator at all, the whole line is taken as the field name and the other parts stay
  // empty.
  if (a < 0) {
    row.field = line;
    return row;
  }
  row.field = line.left(a);
  const int b = line.indexOf(kLineSeparator, a + 3);
  // With only one separator, the rest of the line is the operator, and value and conjunction stay
  // empty.
  if (b < 0) {
    row.op = line.mid(a + 3);
    return row;
  }
  row.op = line.mid(a + 3, b - a - 3);
  const int c = line.lastIndexOf(kLineSeparator);
  // If the last separator is the second one, the line has no conjunction part, so everything after
  // it is the value.
  if (c <= b) {
    row.value = line.mid(b + 3);
    return row;
  }
  row.value = line.mid(b + 3, c - b - 3);
  row.conjunction = line.mid(c + 3);
  return row;
}

// Always writes all four parts with three separators, even when some are empty. For example,
// {"City", " = ", "Rome", "And"} becomes "City*** = ***Rome***And", which ParseConditionLine reads
// back part for part.
QString ConditionLine(const FilterRow &row) {
  return QStringList{row.field, row.op, row.value, row.conjunction}.join(kLineSeparator);
}

// Turns dialog rows into a Jet filter expression, one parenthesised condition per usable row, and
// optionally appends each used row's saved line to lines. type_of may be empty, in which case
// every field is treated as text.
QString BuildFilterText(const std::vector<FilterRow> &rows,
                        const std::function<vcl::TFieldType(const QString &)> &type_of, QStringList *lines) {
  QString text;
  QString previous_conjunction;
  bool first = true;
  for (const FilterRow &row : rows) {
    const bool takes_value = OperatorTakesValue(row.op);
    // A row is skipped if it lacks a field or operator, or if its operator takes a value and the
    // value is empty. A skipped row contributes neither its condition nor its conjunction.
    if (row.field.isEmpty() || row.op.isEmpty() || (takes_value && row.value.isEmpty())) continue;
    QString value = takes_value ? row.value : QString();
    QString quote;
    // The type decides quoting. Text gets "..." and dates get #...#. Booleans pass through
    // unquoted and unchanged. Any other type must parse as a number.
    const vcl::TFieldType type = type_of ? type_of(row.field) : vcl::ftString;
    if (takes_value) {
      if (IsTextType(type)) {
        // A double quote in the value would end the string and let the rest
        // of the text run as part of the condition.
        quote = QStringLiteral("\"");
        value.replace(quote, QStringLiteral("\"\""));
      } else if (IsDateType(type)) {
        quote = QStringLiteral("#");
        // The value is read with the locale's date rules and written back month-first with literal
        // slashes. For example, a value the locale reads as 5 March becomes 03/05/ followed by the
        // year, inside "#".
        value = rtl::FormatDateTime(QStringLiteral("mm\"/\"dd\"/\"yyyy"), rtl::StrToDate(value));
      } else if (type != vcl::ftBoolean) {
        // Jet reads numbers with a "." whatever the locale; anything else
        // would change the condition itself.
        double number = 0;
        if (!rtl::TryStrToFloat(value, number))
          throw rtl::EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value));
        // Writes up to 17 significant digits, so the parsed double is reproduced in full. For
        // example, an entry the locale reads as 2.5 becomes "2.5", and 30 becomes "30".
        value = QString::number(number, 'g', 17);
      }
    }
    // A row is joined to the text with the conjunction chosen on the previous used row. The last
    // used row's conjunction never reaches the text. For example, rows (City, " = ", Rome, And)
    // and (Age, " > ", 30, "") give (City = "Rome") And (Age > 30) followed by a space.
    if (!first)
      text += previous_conjunction + QStringLiteral(" (");
    else
      text += QLatin1Char('(');
    text += row.field + row.op + quote + value + quote + QStringLiteral(") ");
    previous_conjunction = row.conjunction;
    first = false;
    // Only rows that made it into the text are recorded, so lines and text always describe the
    // same conditions.
    if (lines != nullptr) lines->append(ConditionLine(row));
  }
  return text;
}

// --- sort --------------------------------------------------------------------------------------

std::vector<SortEntry> ParseSortLines(const QStringList &lines) {
  std::vector<SortEntry> out;
  // Each line is taken by copy so it can be normalised in place. Repeated spaces are collapsed and
  // square brackets are removed before the direction word is searched for.
  for (QString line : lines) {
    while (line.contains(QStringLiteral("  "))) line.replace(QStringLiteral("  "), QStringLiteral(" "));
    line.remove(QLatin1Char('['));
    line.remove(QLatin1Char(']'));
    SortEntry e;
    // The first " DESC" or " ASC", in any case, ends the field name, and anything after it is
    // dropped. For example, "[Last Name]  desc" becomes the name "Last Name" with descending set.
    // Lines that leave an empty name are discarded.
    const int desc = line.indexOf(QStringLiteral(" DESC"), 0, Qt::CaseInsensitive);
    if (desc >= 0) {
      e.descending = true;
      e.name = line.left(desc);
    } else {
      const int asc = line.indexOf(QStringLiteral(" ASC"), 0, Qt::CaseInsensitive);
      e.name = asc >= 0 ? line.left(asc) : line;
    }
    e.name = e.name.trimmed();
    if (!e.name.isEmpty()) out.push_back(e);
  }
  return out;
}

// Produces one "name ASC" or "name DESC" line per entry, in entry order. With brackets set, the
// name is wrapped so that names with spaces stay one token, as in "[Last Name] DESC".
QStringList SortLines(const std::vector<SortEntry> &entries, bool brackets) {
  QStringList out;
  for (const SortEntry &e : entries) {
    const QString dir = e.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    out << (brackets ? QLatin1Char('[') + e.name + QLatin1Char(']') + dir : e.name + dir);
  }
  return out;
}

// --- searching ---------------------------------------------------------------------------------

QStringList SearchFields(TVuDaoTable *table, bool seek) {
  QStringList out;
  // In seek mode, the list holds the data fields of the current index, in index order. In find
  // mode, it holds every visible data field. An inactive or null table yields an empty list.
  if (table == nullptr || !table->Active()) return out;
  if (seek) {
    for (int i = 0; i < table->IndexFieldCount(); ++i)
      if (vcl::TField *f = table->IndexField(i); f != nullptr && f->FieldKind() == vcl::fkData) out << f->FieldName();
  } else {
    for (int i = 0; i < table->FieldCount(); ++i) {
      vcl::TField *f = table->Fields()[i];
      if (f->FieldKind() == vcl::fkData && f->Visible()) out << f->FieldName();
    }
  }
  return out;
}

// Builds the placeholder text put in date edits, using the locale's date separator between dd, mm
// and yyyy.
QString DatePattern() {
  const QChar s = rtl::FormatSettings().DateSeparator;
  return QStringLiteral("dd") + s + QStringLiteral("mm") + s + QStringLiteral("yyyy");
}

QString TimePattern() {
  const QChar s = rtl::FormatSettings().TimeSeparator;
  return QStringLiteral("hh") + s + QStringLiteral("mm") + s + QStringLiteral("ss");
}

// Returns false without searching when no fields are given. Field names are joined with ";" and
// paired with values in the same order. Values are compared case-insensitively and may be key
// prefixes.
bool SearchTable(TVuDaoTable *table, bool seek, const QStringList &fields, const QStringList &values) {
  if (table == nullptr || fields.isEmpty()) return false;
  rtl::Variant keys;
  // A single value is passed as a plain variant; two or more are passed as a variant array, one
  // item per field.
  if (values.size() == 1) {
    keys = rtl::Variant(values[0]);
  } else {
    std::vector<rtl::Variant> items;
    for (const QString &v : values) items.emplace_back(v);
    keys = rtl::Variant(std::move(items));
  }
  const QString key_fields = fields.join(QLatin1Char(';'));
  const vcl::TLocateOptions options = vcl::loCaseInsensitive | vcl::loPartialKey;
  if (seek) return table->Locate(key_fields, keys, options);
  // Find mode tries FindNextByKey first and, only if that returns false, FindFirstByKey. Seek mode
  // uses Locate alone.
  return table->FindNextByKey(key_fields, keys, options) || table->FindFirstByKey(key_fields, keys, options);
}

// --- the dialog base -------------------------------------------------------------------------

TVuDaoDialog::TVuDaoDialog(vcl::TComponent *owner, const QString &caption) : vcl::TForm(owner) {
  SetCaption(caption);
  SetBorderStyle(vcl::bsDialog);
  SetPosition(vcl::poScreenCenter);
}

// Buttons are 80 by 25. An mrOk button becomes the default button, and an mrCancel button becomes
// the cancel button.
vcl::TButton *TVuDaoDialog::AddButton(const QString &caption, int left, int top, vcl::TModalResult result) {
  auto *b = new vcl::TButton(this);
  b->SetParent(this);
  b->SetCaption(caption);
  b->SetBounds(left, top, 80, 25);
  b->SetModalResult(result);
  b->SetDefault(result == vcl::mrOk);
  b->SetCancel(result == vcl::mrCancel);
  return b;
}

// Places a label at the given position. The caption decides its size, since no width or height is
// set.
vcl::TLabel *TVuDaoDialog::AddLabel(const QString &caption, int left, int top) {
  auto *l = new vcl::TLabel(this);
  l->SetParent(this);
  l->SetCaption(caption);
  l->SetLeft(left);
  l->SetTop(top);
  return l;
}

// --- select index ----------------------------------------------------------------------------

TVuDaoSelectIndex::TVuDaoSelectIndex(vcl::TComponent *owner) : TVuDaoDialog(owner, QStringLiteral("Seleziona indice")) {
  SetBounds(0, 0, 330, 260);
  AddLabel(QStringLiteral("&Nome indice:"), 8, 12);
  index_box_ = Add<vcl::TComboBox>(100, 8, 210);
  index_box_->SetStyle(vcl::csDropDownList);
  // Every change of the combo redraws the field grid and, when live view is on, applies the index
  // to the table at once.
  index_box_->OnChange = [this](rtl::TObject *) { IndexChanged(); };
  field_grid_ = Add<vcl::TStringGrid>(8, 40, 302);
  field_grid_->SetHeight(128);
  field_grid_->SetColCount(2);
  field_grid_->SetColWidths(0, 180);
  field_grid_->SetColWidths(1, 110);
  // Row 0 of the grid holds the two column headings set below. Data rows start at row 1.
  field_grid_->SetRowCount(2);
  field_grid_->SetCells(0, 0, QStringLiteral("Field Name"));
  field_grid_->SetCells(1, 0, QStringLiteral("Sort Order"));
  live_view_ = Add<vcl::TCheckBox>(8, 180, 120);
  live_view_->SetCaption(QStringLiteral("&Live view"));
  live_view_->SetChecked(true);
  AddButton(QStringLiteral("OK"), 140, 200, vcl::mrOk);
  AddButton(QStringLiteral("Annulla"), 230, 200, vcl::mrCancel);
}

// An index_name that is empty or not in the list selects position 0, the "don't use an index"
// entry. The chosen table is kept so later combo changes can show fields and apply the index.
void TVuDaoSelectIndex::Fill(TVuDaoTable *table, const QString &index_name) {
  table_ = table;
  index_box_->Items()->Clear();
  for (const QString &name : IndexChoices(table)) index_box_->Items()->Add(name);
  const int at = index_name.isEmpty() ? -1 : index_box_->Items()->IndexOf(index_name);
  index_box_->SetItemIndex(at < 0 ? 0 : at);
  ShowFields();
}

void TVuDaoSelectIndex::ShowFields() {
  field_rows_.clear();
  const auto rows = IndexFieldRows(table_, Chosen());
  // Adds one row for the headings. IndexFieldRows always returns at least one row, so the grid
  // always has a data row, blank when there are no fields.
  field_grid_->SetRowCount(int(rows.size()) + 1);
  int row = 1;
  for (const auto &[name, dir] : rows) {
    field_rows_ << name + QLatin1Char('\t') + dir;
    field_grid_->SetCells(0, row, name);
    field_grid_->SetCells(1, row++, dir);
  }
}

// Position 0 and no selection both yield an empty name, which is the value used to mean "no
// index".
QString TVuDaoSelectIndex::Chosen() const {
  const int i = index_box_->ItemIndex();
  return i <= 0 ? QString() : index_box_->Items()->Get(i);
}

void TVuDaoSelectIndex::IndexChanged() {
  ShowFields();
  // An index chosen while live view is checked is set on the table immediately. Execute returning
  // false does not restore the table's previous index.
  if (live_view_->Checked() && table_ != nullptr) table_->SetIndexName(Chosen());
}

// On OK, index_name receives the chosen index or an empty string for none. On any other result,
// index_name is left as it was.
bool TVuDaoSelectIndex::Execute(TVuDaoTable *table, QString &index_name) {
  Fill(table, index_name);
  if (ShowModal() != vcl::mrOk) return false;
  index_name = Chosen();
  return true;
}

// --- filter ----------------------------------------------------------------------------------

TVuDaoFilterBy::TVuDaoFilterBy(vcl::TComponent *owner) : TVuDaoDialog(owner, QStringLiteral("Imposta filtro")) {
  SetBounds(0, 0, 560, 400);
  AddLabel(QStringLiteral("Seleziona tutte le righe con queste condizioni :"), 8, 8);
  AddLabel(QStringLiteral("Nome campo"), 8, 30);
  AddLabel(QStringLiteral("Operazione:"), 160, 30);
  AddLabel(QStringLiteral("Operando:"), 290, 30);
  AddLabel(QStringLiteral("Condizione:"), 450, 30);
  // Builds kRows fixed lines of controls 28 pixels apart. The lambdas capture the row number
  // rather than the Row, so they read the controls through rows_ when they run.
  for (int i = 0; i < kRows; ++i) {
    const int top = 48 + i * 28;
    Row r;
    r.field = Add<vcl::TComboBox>(8, top, 145);
    r.field->SetStyle(vcl::csDropDownList);
    r.op = Add<vcl::TComboBox>(160, top, 125);
    r.op->SetStyle(vcl::csDropDownList);
    for (const QString &op : FilterOperators()) r.op->Items()->Add(op);
    r.value = Add<vcl::TEdit>(290, top, 155);
    r.conjunction = Add<vcl::TComboBox>(450, top, 90);
    r.conjunction->SetStyle(vcl::csDropDownList);
    r.conjunction->Items()->Add(QStringLiteral("And"));
    r.conjunction->Items()->Add(QStringLiteral("Or"));
    // Choosing an operator that takes no value clears the value and disables its edit.
    r.op->OnChange = [this, i](rtl::TObject *) { OperatorChanged(i); };
    r.value->OnChange = [this, i](rtl::TObject *) {
      // Emptying the value drops the row's field, so the row is not used.
      if (rows_[static_cast<size_t>(i)].value->Text().isEmpty()) rows_[static_cast<size_t>(i)].field->SetItemIndex(-1);
    };
    rows_.push_back(r);
  }
  AddLabel(QStringLiteral("FINE."), 8, 48 + kRows * 28);
  AddButton(QStringLiteral("OK"), 200, 340, vcl::mrOk);
  AddButton(QStringLiteral("Annulla"), 290, 340, vcl::mrCancel);
  vcl::TButton *reset = AddButton(QStringLiteral("&Annulla tutti i filtri"), 380, 340, vcl::mrNone);
  reset->SetWidth(160);
  reset->OnClick = [this](rtl::TObject *) { ClearAll(); };
}

// The value edit is greyed out and emptied for IS NULL and IS NOT NULL. Any other operator text,
// including none, leaves it enabled.
void TVuDaoFilterBy::OperatorChanged(int i) {
  const Row &r = rows_[static_cast<size_t>(i)];
  const bool takes = OperatorTakesValue(r.op->Text());
  if (!takes) r.value->SetText(QString());
  r.value->SetEnabled(takes);
  r.value->SetColor(takes ? vcl::clWindow : vcl::clBtnFace);
}

// Runs OperatorChanged after the operator is cleared, so every value edit ends up enabled again.
void TVuDaoFilterBy::ClearAll() {
  for (int i = 0; i < kRows; ++i) {
    const Row &r = rows_[static_cast<size_t>(i)];
    r.value->SetText(QString());
    r.field->SetItemIndex(-1);
    r.op->SetItemIndex(-1);
    r.conjunction->SetItemIndex(-1);
    OperatorChanged(i);
  }
}

// Field lists are reloaded on every call from the table's visible data fields. The leading empty
// item lets a row show no field.
void TVuDaoFilterBy::Fill(TVuDaoTable *table, const QStringList &lines) {
  table_ = table;
  const QStringList fields = SearchFields(table, false);
  for (int i = 0; i < kRows; ++i) {
    const Row &r = rows_[static_cast<size_t>(i)];
    r.field->Items()->Clear();
    // Saved lines beyond kRows are ignored.
    r.field->Items()->Add(QString());
    for (const QString &f : fields) r.field->Items()->Add(f);
  }
  ClearAll();
  for (int i = 0; i < kRows && i < lines.size(); ++i) {
    const Row &r = rows_[static_cast<size_t>(i)];
    const FilterRow row = ParseConditionLine(lines[i]);
    // The order is operator, then value, then field. OperatorChanged may empty the value, and an
    // empty value clears the row's field through the value edit's change handler, so the field is
    // chosen last. A saved part not in its list gives IndexOf -1, which leaves that combo
    // unselected.
    r.op->SetItemIndex(r.op->Items()->IndexOf(row.op));
    OperatorChanged(i);
    if (OperatorTakesValue(row.op)) r.value->SetText(row.value);
    r.field->SetItemIndex(r.field->Items()->IndexOf(row.field));
    r.conjunction->SetItemIndex(r.conjunction->Items()->IndexOf(row.conjunction));
  }
}

// Reads each row's current texts and hands them to BuildFilterText. Field types come from the
// table, and a field the table cannot find is treated as text.
QString TVuDaoFilterBy::Collect(QStringList *lines) const {
  std::vector<FilterRow> rows;
  for (const Row &r : rows_) rows.push_back({r.field->Text(), r.op->Text(), r.value->Text(), r.conjunction->Text()});
  TVuDaoTable *table = table_;
  return BuildFilterText(
      rows,
      [table](const QString &name) {
        vcl::TField *f = table != nullptr ? table->FindField(name) : nullptr;
        // The table pointer is captured by value, so the lambda does not depend on the dialog
        // during the call.
        return f != nullptr ? f->DataType() : vcl::ftString;
      },
      lines);
}

// lines is both the input that pre-fills the rows and the output that replaces it on OK.
bool TVuDaoFilterBy::Execute(TVuDaoTable *table, QString &filter, QStringList &lines) {
  Fill(table, lines);
  if (ShowModal() != vcl::mrOk) return false;
  QStringList new_lines;
  // A value that does not parse as a number for a numeric field makes Collect throw EConvertError.
  // filter and lines are assigned only after Collect returns, so they keep their old contents in
  // that case.
  filter = Collect(&new_lines);
  lines = new_lines;
  return true;
}

// --- sort -------------------------------------------------------------------------------------

TVuDaoSortByDialog::TVuDaoSortByDialog(vcl::TComponent *owner) : TVuDaoDialog(owner, QStringLiteral("Ordina")) {
  SetBounds(0, 0, 480, 330);
  AddLabel(QStringLiteral("&Campi disponibili"), 8, 8);
  available_ = Add<vcl::TListBox>(8, 26, 150);
  available_->SetHeight(220);
  // Double-clicking an available field adds it to the sort order, the same as the Add button.
  available_->OnDblClick = [this](rtl::TObject *) { AddSelected(); };
  AddLabel(QStringLiteral("&Ordine:"), 260, 8);
  order_ = Add<vcl::TListBox>(260, 26, 130);
  order_->SetHeight(180);
  // Keeps the directions list on the same row as the order list. The direction combo is set to the
  // clicked entry's direction.
  order_->OnClick = [this](rtl::TObject *) {
    const int i = order_->ItemIndex();
    directions_->SetItemIndex(i);
    if (i >= 0) direction_->SetItemIndex(sorted_[static_cast<size_t>(i)].descending ? 1 : 0);
  };
  AddLabel(QStringLiteral("&Direzione"), 392, 8);
  directions_ = Add<vcl::TListBox>(392, 26, 80);
  directions_->SetHeight(180);
  AddLabel(QStringLiteral("Scegli ordiamento:"), 260, 214);
  direction_ = Add<vcl::TComboBox>(260, 230, 130);
  direction_->SetStyle(vcl::csDropDownList);
  direction_->Items()->Add(kAscending);
  direction_->Items()->Add(kDescending);
  direction_->SetItemIndex(0);
  // The combo's direction is written into the selected sort entry. With nothing selected in the
  // order list, nothing changes.
  direction_->OnChange = [this](rtl::TObject *) { SetSelectedDirection(direction_->ItemIndex() == 1); };
  AddButton(QStringLiteral("&Aggiungi"), 168, 26, vcl::mrNone)->OnClick = [this](rtl::TObject *) { AddSelected(); };
  AddButton(QStringLiteral("&Rimuovi"), 168, 56, vcl::mrNone)->OnClick = [this](rtl::TObject *) { RemoveSelected(); };
  AddButton(QStringLiteral("&Su"), 168, 96, vcl::mrNone)->OnClick = [this](rtl::TObject *) { MoveSelected(-1); };
  AddButton(QStringLiteral("&Giù"), 168, 126, vcl::mrNone)->OnClick = [this](rtl::TObject *) { MoveSelected(1); };
  AddButton(QStringLiteral("OK"), 300, 270, vcl::mrOk);
  AddButton(QStringLiteral("Annulla"), 390, 270, vcl::mrCancel);
}

// sorted_ comes from the saved sort lines. The available fields are those of all_fields whose
// name, compared case-insensitively, is not already sorted. A sorted name missing from all_fields
// is still kept in sorted_.
void TVuDaoSortByDialog::Fill(const QStringList &all_fields, const QStringList &sort_lines) {
  sorted_ = ParseSortLines(sort_lines);
  available_names_.clear();
  for (const QString &f : all_fields) {
    bool used = false;
    for (const SortEntry &e : sorted_) used = used || e.name.compare(f, Qt::CaseInsensitive) == 0;
    if (!used) available_names_ << f;
  }
  Show();
}

// Rebuilds all three lists from available_names_ and sorted_, the two lists the dialog edits. The
// previous selections are kept, clamped to the last row. An empty list ends up with no selection,
// since Count() - 1 is -1.
void TVuDaoSortByDialog::Show() {
  const int a = available_->ItemIndex(), o = order_->ItemIndex();
  available_->Items()->Clear();
  for (const QString &f : available_names_) available_->Items()->Add(f);
  order_->Items()->Clear();
  directions_->Items()->Clear();
  for (const SortEntry &e : sorted_) {
    order_->Items()->Add(e.name);
    directions_->Items()->Add(e.descending ? kDescending : kAscending);
  }
  available_->SetItemIndex(std::min(a, available_->Count() - 1));
  order_->SetItemIndex(std::min(o, order_->Count() - 1));
  directions_->SetItemIndex(order_->ItemIndex());
}

// The field is taken out of available_names_, so a name is never in both lists. It is appended
// with the direction currently shown in the combo, and the new last entry is selected.
void TVuDaoSortByDialog::AddSelected() {
  const int i = available_->ItemIndex();
  if (i < 0 || i >= available_names_.size()) return;
  sorted_.push_back({available_names_.takeAt(i), direction_->ItemIndex() == 1});
  Show();
  order_->SetItemIndex(order_->Count() - 1);
  directions_->SetItemIndex(order_->ItemIndex());
}

void TVuDaoSortByDialog::RemoveSelected() {
  const int i = order_->ItemIndex();
  if (i < 0 || i >= static_cast<int>(sorted_.size())) return;
  // A removed name goes to the end of the available list, not back to its earlier place.
  available_names_ << sorted_[static_cast<size_t>(i)].name;
  sorted_.erase(sorted_.begin() + i);
  Show();
}

// Swaps the selected entry with its neighbour and keeps the selection on it. For example, with the
// order A, B, C, B selected and delta -1, the order becomes B, A, C with B at row 0. Moves past
// either end do nothing.
void TVuDaoSortByDialog::MoveSelected(int delta) {
  const int i = order_->ItemIndex();
  const int j = i + delta;
  if (i < 0 || j < 0 || j >= static_cast<int>(sorted_.size())) return;
  std::swap(sorted_[static_cast<size_t>(i)], sorted_[static_cast<size_t>(j)]);
  Show();
  order_->SetItemIndex(j);
  directions_->SetItemIndex(j);
}

void TVuDaoSortByDialog::SetSelectedDirection(bool descending) {
  const int i = order_->ItemIndex();
  if (i < 0 || i >= static_cast<int>(sorted_.size())) return;
  sorted_[static_cast<size_t>(i)].descending = descending;
  Show();
}

// On OK, sort_lines is replaced with the edited order. On any other result, it is left untouched.
bool TVuDaoSortByDialog::Execute(const QStringList &all_fields, QStringList &sort_lines, bool brackets) {
  Fill(all_fields, sort_lines);
  if (ShowModal() != vcl::mrOk) return false;
  sort_lines = Collect(brackets);
  return true;
}

// --- date picker -------------------------------------------------------------------------------

TDTPicker::TDTPicker(vcl::TComponent *owner) : TVuDaoDialog(owner, QStringLiteral("Pick a Date")) {
  SetBounds(0, 0, 220, 110);
  picker_ = Add<vcl::TDateTimePicker>(8, 8, 196);
  picker_->SetDateFormat(vcl::dfShort);
  picker_->SetDateMode(vcl::dmComboBox);
  AddButton(QStringLiteral("OK"), 24, 44, vcl::mrOk);
  AddButton(QStringLiteral("Cancel"), 114, 44, vcl::mrCancel);
}

// Puts the dialog's top-left corner at the button's bottom-left corner on screen. A null button
// keeps the screen-centred position.
void TDTPicker::PlaceBelow(vcl::TControl *button) {
  if (button == nullptr) return;
  const vcl::TPoint corner = button->ClientToScreen(vcl::TPoint{0, button->Height()});
  // Switches away from poScreenCenter, which the base constructor set, so that the Left and Top
  // set below are used.
  SetPosition(vcl::poDesigned);
  SetLeft(corner.X);
  SetTop(corner.Y);
}

// A zero value counts as unset and starts the picker at the current moment. On OK, value receives
// the picked date or time; otherwise it is unchanged.
bool TDTPicker::Execute(rtl::TDateTime &value, bool time) {
  picker_->SetKind(time ? vcl::dtkTime : vcl::dtkDate);
  picker_->SetDateTime(value != 0 ? value : rtl::Now());
  if (ShowModal() != vcl::mrOk) return false;
  value = picker_->DateTime();
  return true;
}

// --- find and seek ---------------------------------------------------------------------------

namespace {
// Opens the picker below its button and writes the picked date or time in
// the edit's pattern.
void PickInto(vcl::TEdit *edit, bool time, vcl::TControl *button) {
  // The picker is a local with no owner, so it lives only for this call. Cancelling leaves the
  // edit's text as it was.
  TDTPicker picker(nullptr);
  picker.PlaceBelow(button);
  rtl::TDateTime v = 0;
  if (!picker.Execute(v, time)) return;
  const rtl::TFormatSettings &fs = rtl::FormatSettings();
  // The locale separators are placed inside quotes in the format string, so they appear as those
  // literal characters between the parts.
  edit->SetText(time ? rtl::FormatDateTime(QStringLiteral("hh\"") + fs.TimeSeparator + QStringLiteral("\"nn\"") +
                                               fs.TimeSeparator + QStringLiteral("\"ss"),
                                           v)
                     : rtl::FormatDateTime(QStringLiteral("dd\"") + fs.DateSeparator + QStringLiteral("\"mm\"") +
                                               fs.DateSeparator + QStringLiteral("\"yyyy"),
                                           v));
}
}  // namespace

// The caption and heading are left empty here, because Fill sets them for find or seek mode.
TVudaoFindSeekDialog::TVudaoFindSeekDialog(vcl::TComponent *owner) : TVuDaoDialog(owner, QString()) {
  SetBounds(0, 0, 420, 400);
  heading_ = AddLabel(QString(), 8, 4);
  AddLabel(QStringLiteral("Please select fields and specify values they must have:"), 8, 22);
  // Draws the two column headings in bold red.
  for (auto [text, left] : {std::pair{"Search field", 8}, std::pair{"Search data", 180}}) {
    vcl::TLabel *l = AddLabel(QLatin1String(text), left, 42);
    l->Font()->SetStyle(vcl::TFontStyles{vcl::fsBold});
    l->Font()->SetColor(vcl::clRed);
  }
  auto *box = new vcl::TScrollBox(this);
  box->SetParent(this);
  box->SetBounds(8, 60, 404, 270);
  box_ = box;
  // Enter presses "Ok" (a value edit's Enter in find mode searches instead).
  vcl::TButton *ok = AddButton(QStringLiteral("Ok"), 150, 340, vcl::mrNone);
  ok->SetDefault(true);
  // Ok is not a modal-result button. It searches once and then closes with mrOk, whatever the
  // search returned.
  ok->OnClick = [this](rtl::TObject *) {
    DoSearch();
    SetModalResult(vcl::mrOk);
  };
  AddButton(QStringLiteral("Cancel"), 240, 340, vcl::mrCancel);
  // Do Search runs the same search without closing, so repeated clicks step through matches in
  // find mode.
  AddButton(QStringLiteral("Do Search"), 330, 340, vcl::mrNone)->OnClick = [this](rtl::TObject *) { DoSearch(); };
}

void TVudaoFindSeekDialog::Fill(TVuDaoTable *table, bool seek) {
  table_ = table;
  seek_ = seek;
  SetCaption(seek ? QStringLiteral("Seek") : QStringLiteral("Find"));
  heading_->SetCaption(seek ? QStringLiteral(" Seek a Record on data in the selected fields part of an Index")
                            : QStringLiteral(" Find a Record based on data contained in the selected fields"));
  // Controls from an earlier Fill are deleted before new ones are built, so the box holds only the
  // current table's fields.
  for (Row &r : rows_) {
    delete r.check;
    delete r.value;
    delete r.picker;
  }
  rows_.clear();
  const QStringList fields = SearchFields(table, seek);
  // At most kMaxRows fields get a row, spaced 26 pixels apart inside the scroll box. The loop runs
  // only when SearchFields found fields, which needs a non-null active table, so table->FindField
  // below is not reached with a null table.
  for (int i = 0; i < fields.size() && i < kMaxRows; ++i) {
    const int top = 4 + i * 26;
    Row r;
    r.field = fields[i];
    r.check = new vcl::TCheckBox(this);
    r.check->SetParent(box_);
    r.check->SetBounds(4, top, 160, 20);
    r.check->SetCaption(fields[i] + QLatin1Char(':'));
    r.value = new vcl::TEdit(this);
    r.value->SetParent(box_);
    r.value->SetBounds(170, top, 180, r.value->Height());
    r.value->SetEnabled(false);
    r.picker = new vcl::TButton(this);
    r.picker->SetParent(box_);
    r.picker->SetBounds(354, top, 26, 21);
    vcl::TField *f = table->FindField(fields[i]);
    const vcl::TFieldType type = f != nullptr ? f->DataType() : vcl::ftUnknown;
    const bool date = type == vcl::ftDate || type == vcl::ftDateTime;
    const bool time = type == vcl::ftTime;
    r.picker->SetCaption(time ? QStringLiteral("..") : QStringLiteral("..."));
    // The picker button is shown only for date and date-time fields (caption "...") and for time
    // fields (caption ".."). Those edits start with the locale's pattern as placeholder text.
    r.picker->SetVisible(date || time);
    if (date) r.value->SetText(DatePattern());
    if (time) r.value->SetText(TimePattern());
    vcl::TEdit *edit = r.value;
    vcl::TButton *button = r.picker;
    r.picker->OnClick = [edit, time, button](rtl::TObject *) { PickInto(edit, time, button); };
    vcl::TCheckBox *check = r.check;
    // A value edit starts disabled and follows its check box, so only checked rows can be typed
    // into and searched.
    check->OnClick = [check, edit](rtl::TObject *) { edit->SetEnabled(check->Checked()); };
    if (!seek) {
      // Enter is the edit's own here, not the default button's: it searches
      // and the dialog stays open for the next match.
      edit->WindowProc = [edit, previous = edit->WindowProc](vcl::TMessage &m) {
        // Answering CM_WANTSPECIALKEY with 1 for Return makes the enabled edit keep the key
        // instead of letting the default Ok button take it. The earlier window procedure handles
        // everything else.
        if (m.Msg == vcl::CM_WANTSPECIALKEY && m.WParam == vcl::VK_RETURN && edit->Enabled()) {
          m.Result = 1;
          return;
        }
        previous(m);
      };
      // Setting key to 0 consumes Return after the search, so the dialog stays open for the next
      // match.
      edit->OnKeyDown = [this](rtl::TObject *, int &key, vcl::TShiftState) {
        if (key != vcl::VK_RETURN) return;
        key = 0;
        DoSearch();
      };
    }
    rows_.push_back(r);
  }
}

// Pairs each checked row's field with its edit text, in row order. A row's text is used as typed,
// placeholder pattern included.
bool TVudaoFindSeekDialog::DoSearch() {
  QStringList fields, values;
  for (const Row &r : rows_)
    if (r.check->Checked()) {
      fields << r.field;
      values << r.value->Text();
    }
  return SearchTable(table_, seek_, fields, values);
}

// Returns true only when the dialog closed through Ok. The result of the last search is not
// returned.
bool TVudaoFindSeekDialog::Execute(TVuDaoTable *table, bool seek) {
  Fill(table, seek);
  return ShowModal() == vcl::mrOk;
}

// --- quick find ---------------------------------------------------------------------------------

TQFS::TQFS(vcl::TComponent *owner) : TVuDaoDialog(owner, QStringLiteral("Ricerca veloce")) {
  SetBounds(0, 0, 360, 170);
  heading_ = AddLabel(QString(), 8, 4);
  AddLabel(QStringLiteral("Nome campo:"), 8, 30);
  field_box_ = Add<vcl::TComboBox>(110, 26, 230);
  field_box_->SetStyle(vcl::csDropDownList);
  field_box_->OnChange = [this](rtl::TObject *) { FieldChanged(); };
  AddLabel(QStringLiteral("Dato da cercare:"), 8, 62);
  value_edit_ = Add<vcl::TEdit>(110, 58, 200);
  picker_ = AddButton(QStringLiteral("..."), 314, 58, vcl::mrNone);
  picker_->SetWidth(26);
  // The picker opens in time mode only when the selected field is a time field; every other field
  // gets a date picker.
  picker_->OnClick = [this](rtl::TObject *) {
    vcl::TField *f = table_ != nullptr ? table_->FindField(field_box_->Text()) : nullptr;
    PickInto(value_edit_, f != nullptr && f->DataType() == vcl::ftTime, picker_);
  };
  // Ok searches once and closes with mrOk. Cerca, the default button, searches and leaves the
  // dialog open.
  AddButton(QStringLiteral("Ok"), 90, 100, vcl::mrNone)->OnClick = [this](rtl::TObject *) {
    DoSearch();
    SetModalResult(vcl::mrOk);
  };
  AddButton(QStringLiteral("Annulla"), 180, 100, vcl::mrCancel);
  // Enter in the value edit searches: "Cerca" is the default button.
  vcl::TButton *search = AddButton(QStringLiteral("Cerca"), 270, 100, vcl::mrNone);
  search->SetDefault(true);
  search->OnClick = [this](rtl::TObject *) { DoSearch(); };
}

// The field named by field is selected if listed; otherwise the first field is selected, or none
// when the list is empty.
void TQFS::Fill(TVuDaoTable *table, bool seek, const QString &field) {
  table_ = table;
  seek_ = seek;
  heading_->SetCaption(seek ? QStringLiteral(" Seek a Record on data in the field part of an Index")
                            : QStringLiteral(" Find a Record based on data contained in the field"));
  field_box_->Items()->Clear();
  for (const QString &f : SearchFields(table, seek)) field_box_->Items()->Add(f);
  const int at = field_box_->Items()->IndexOf(field);
  // FieldChanged runs after the selection is set, so the value edit and picker match the selected
  // field.
  field_box_->SetItemIndex(at < 0 ? (field_box_->Items()->Count() > 0 ? 0 : -1) : at);
  FieldChanged();
}

// Each field change empties the value. Date and date-time fields then get the date placeholder and
// time fields the time placeholder. The picker is enabled only for those types; it stays visible
// for the others.
void TQFS::FieldChanged() {
  value_edit_->SetText(QString());
  vcl::TField *f = table_ != nullptr && field_box_->ItemIndex() >= 0 ? table_->FindField(field_box_->Text()) : nullptr;
  const vcl::TFieldType type = f != nullptr ? f->DataType() : vcl::ftUnknown;
  const bool date = type == vcl::ftDate || type == vcl::ftDateTime;
  const bool time = type == vcl::ftTime;
  picker_->SetCaption(time ? QStringLiteral("..") : QStringLiteral("..."));
  picker_->SetEnabled(date || time);
  if (date) value_edit_->SetText(DatePattern());
  if (time) value_edit_->SetText(TimePattern());
}

// Returns false when no field is selected. Otherwise it runs a single-field search with the edit's
// text as the key.
bool TQFS::DoSearch() {
  if (field_box_->ItemIndex() < 0) return false;
  return SearchTable(table_, seek_, {field_box_->Text()}, {value_edit_->Text()});
}

// Returns true only when Ok closed the dialog, whatever the searches found.
bool TQFS::Execute(TVuDaoTable *table, bool seek, const QString &field) {
  Fill(table, seek, field);
  return ShowModal() == vcl::mrOk;
}

}  // namespace dao
