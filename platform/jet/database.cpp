// Databases: opening recordsets on tables, stored queries and SQL text,
// action statements, and the table and query definitions kept in the
// catalogue.
#include "platform/jet/database.h"

#include <sqlite3.h>

#include "platform/jet/isamsource.h"
#include "platform/jet/jetreader.h"
#include "platform/jet/odbcsource.h"
#include "platform/jet/recordset_impl.h"
#include "platform/jet/store.h"
#include "platform/jet/takeover.h"
#include "platform/rtl/ignorefailure.h"

namespace jet {

using detail::Raise;

namespace {

// Errors of the translator are recorded for Errors(0) like the engine's own.
template <class F>
auto Recorded(F &&f) -> decltype(f()) {
  // Only EJetError is recorded, and it is rethrown unchanged, so callers still see the same
  // exception; any other exception passes through without being recorded.
  try {
    return f();
  } catch (const EJetError &e) {
    detail::RecordError(e);
    throw;
  }
}

// Copies each field's name, type and size in order, so index i of the result describes the same
// column as index i of `infos`.
std::vector<ColumnInfo> CriteriaFields(const std::vector<FieldInfo> &infos) {
  std::vector<ColumnInfo> out;
  for (const FieldInfo &f : infos) out.push_back({f.name, f.type, f.size});
  return out;
}

// Table and dynaset recordsets are live: key_sql lists the table's rowids in order, and row_sql
// fetches one row's columns in catalogue order with the rowid bound at ?1. Every other type copies
// the rows through data_sql. Updatability needs a non-system table, a writable store and no
// dbReadOnly in `options`.
std::unique_ptr<Recordset::Impl> TableRecordset(const std::shared_ptr<detail::Store> &store, const detail::TableInfo &t,
                                                int type, int options) {
  auto d = std::make_unique<Recordset::Impl>();
  d->store = store;
  d->type = type;
  d->options = options;
  d->name = t.name;
  d->table = t.name;
  // Either the type or the dbForwardOnly option makes the recordset forward-only.
  d->forward_only = type == dbOpenForwardOnly || (options & dbForwardOnly);
  d->infos = t.columns;
  const QString q = detail::Store::Quote(t.name);
  QStringList cols;
  for (size_t i = 0; i < t.columns.size(); ++i) {
    // Recordset field i is table column i, so this mapping is the identity here.
    d->table_col.push_back(static_cast<int>(i));
    cols << detail::Store::Quote(t.columns[i].name);
  }
  d->criteria_fields = CriteriaFields(d->infos);
  // The rowid is exposed as __rowid ahead of every table column.
  d->source_sql = QStringLiteral("SELECT rowid AS __rowid, * FROM %1").arg(q);
  const bool system = (t.attributes & dbSystemObject) != 0;
  if (type == dbOpenTable || type == dbOpenDynaset) {
    d->live = true;
    d->key_sql = QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(q);
    d->row_sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(cols.join(QStringLiteral(", ")), q);
    d->updatable = !system && !store->ReadOnly() && !(options & dbReadOnly);
  } else {
    d->is_copy = true;
    d->data_sql = QStringLiteral("SELECT * FROM %1").arg(q);
  }
  return d;
}

// Any statement kind other than the four row kinds, such as CREATE TABLE, reports as dbQDDL.
int QueryType(StatementKind kind) {
  switch (kind) {
    case StatementKind::Select:
      return dbQSelect;
    case StatementKind::Insert:
      return dbQAppend;
    case StatementKind::Update:
      return dbQUpdate;
    case StatementKind::Delete:
      return dbQDelete;
    default:
      return dbQDDL;
  }
}

}  // namespace

// ---- Database -------------------------------------------------------------------

Database::~Database() = default;

// The connect string is checked first: an installable format wins, then an ODBC connect, and only
// then is `path` opened as a file. `exclusive` reaches only the file store.
DatabasePtr Database::Open(const QString &path, bool exclusive, bool read_only, const QString &connect) {
  DatabasePtr db(new Database);
  db->connect_ = connect;
  // An installable format's folder or workbook is read whole, read-only.
  if (const QString format = InstallableFormatOf(connect); !format.isEmpty()) {
    db->store_ = OpenInstallableStore(path, format);
    return db;
  }
  // A Jet file opened for writing is converted first (read-only, the store refuses it).
  const bool odbc = IsOdbcConnect(connect);
  // A Jet file is converted only when it is opened writable; the summary is kept for TakenOver().
  // A read-only open goes straight to the store.
  if (!odbc && !read_only && JetFileKindOfPath(path) != JetFileKind::NotJet)
    db->taken_over_ = std::make_shared<const TakeoverSummary>(TakeOverJetFile(path, OpeningTakeoverOptions()));
  db->store_ = odbc ? OpenOdbcStore(connect, read_only) : detail::Store::Open(path, read_only, exclusive);
  return db;
}

DatabasePtr Database::Create(const QString &path) {
  DatabasePtr db(new Database);
  db->store_ = detail::Store::Create(path);
  return db;
}

const QString &Database::Name() const { return store_->Path(); }
bool Database::Updatable() const { return !store_->ReadOnly(); }
bool Database::IsOpen() const { return store_ && store_->IsOpen(); }
// CheckOpen runs before the store is handed out, so every engine call made through GetStore fails
// on a closed file before it touches the store.
detail::Store &Database::GetStore() const {
  store_->CheckOpen();
  return *store_;
}

// The store object is kept but closed, and the definitions are dropped. A later TableDefs() or
// QueryDefs() would reload them through GetStore, which then fails on the closed store.
void Database::Close() {
  if (store_) store_->Close();
  tabledefs_.Clear();
  querydefs_.Clear();
  defs_loaded_ = false;
}

// The trimmed source is resolved in this order: a table name, then a stored query name, then SQL
// text.
RecordsetPtr Database::OpenRecordset(const QString &source, int type, int options, int lock,
                                     const RowSelection &selection) {
  (void)lock;  // one connection, no page locks: every lock type behaves the same
  detail::Store &store = GetStore();
  const QString s = source.trimmed();
  if (!store.FindTable(s)) store.CheckReadable(s);
  if (const detail::TableInfo *t = store.FindTable(s)) {
    // For a table, the default type becomes a table recordset, and a dynamic one becomes a
    // dynaset.
    if (type == dbOpenDefault) type = dbOpenTable;
    if (type == dbOpenDynamic) type = dbOpenDynaset;
    return Recordset::Create(TableRecordset(store_, *t, type, options), selection, type, options);
  }
  QString qname, qsql;
  // A stored query opens through its QueryDef, so the parameter values already set on it are used.
  // QueryDefs() loads the definitions on first use.
  if (store.FindQuery(s, &qname, &qsql)) {
    auto qd = QueryDefs().Ptr(qname);
    return qd->OpenRecordset(type, options, lock, selection);
  }
  // Text without a space, tab or newline counts as a name. For example, "Clienti" with no such
  // table or query raises not-found, while "SELECT * FROM X" goes to OpenSql, with the text itself
  // as the recordset name.
  if (!s.contains(QLatin1Char(' ')) && !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\t')))
    Raise(kErrTableNotFound, QStringLiteral("Il motore di database non trova la tabella o la query «%1». "
                                            "Controllare che esista e che il nome sia scritto giusto.")
                                 .arg(s));
  return OpenSql(s, type, options, {}, 0, s, selection);
}

std::vector<std::pair<QString, int>> Database::ColumnsInFile(const QString &table) {
  return GetStore().ColumnsInFile(table);
}

// The stored SQL is translated and prepared but never stepped, so the column names come from the
// compiled statement without running it.
QStringList Database::QueryColumnsInFile(const QString &name) {
  detail::Store &store = GetStore();
  QString stored, sql;
  if (!store.FindQuery(name, &stored, &sql))
    Raise(kErrItemNotFound, QStringLiteral("Item not found in this collection (%1).").arg(name));
  const TranslatedSql tr = Recorded([&] { return store.Translated(sql); });
  const detail::Stmt st = store.Prepare(tr.sql);
  QStringList columns;
  for (int i = 0; i < st.ColumnCount(); ++i) columns << QString::fromUtf8(sqlite3_column_name(st.get(), i));
  return columns;
}

// Refuses anything but a SELECT and the table type, and maps the default and dynamic types to a
// dynaset. Extra values in `params` beyond the translated parameters are ignored; each used value
// is converted to its parameter's type, in order.
RecordsetPtr Database::OpenSql(const QString &sql, int type, int options, const std::vector<rtl::Variant> &params,
                               int max_records, const QString &name, const RowSelection &selection) {
  detail::Store &store = GetStore();
  const TranslatedSql tr = Recorded([&] { return store.Translated(sql); });
  if (tr.kind != StatementKind::Select)
    Raise(kErrInvalidOperation, QStringLiteral("Invalid operation: '%1' is not a query that returns rows.").arg(name));
  if (type == dbOpenTable)
    Raise(kErrInvalidOperation, QStringLiteral("Invalid operation: a table recordset needs a table name."));
  if (type == dbOpenDefault || type == dbOpenDynamic) type = dbOpenDynaset;
  if (tr.parameters.size() > params.size())
    Raise(kErrTooFewParameters, QStringLiteral("Too few parameters. Expected %1.").arg(tr.parameters.size()));
  auto d = std::make_unique<Recordset::Impl>();
  d->store = store_;
  d->type = type;
  d->options = options;
  d->name = name;
  d->max_records = max_records;
  d->forward_only = type == dbOpenForwardOnly || (options & dbForwardOnly);
  for (size_t i = 0; i < tr.parameters.size(); ++i)
    d->params.push_back(Recorded([&] { return ConvertParameterValue(params[i], tr.parameters[i].jet_type); }));
  // Fields: plain columns take their definition from the catalogue.
  const QString table = tr.source_tables.value(0);
  bool all_plain = true;
  for (const ResultColumn &c : tr.columns) {
    FieldInfo f;
    int table_col = -1;
    // A column traced to a catalogue table takes that table's field definition. It maps to a table
    // column only when that table is the first source table; otherwise it gets -1. An untraced
    // column, such as an expression, takes the translator's type and size (or the type's default
    // size) and clears all_plain.
    const detail::TableInfo *t = c.source_table.isEmpty() ? nullptr : store.FindTable(c.source_table);
    const int col = t ? t->Column(c.source_column) : -1;
    if (col >= 0) {
      f = t->columns[static_cast<size_t>(col)];
      if (t->name.compare(table, Qt::CaseInsensitive) == 0) table_col = col;
    } else {
      f.type = c.jet_type;
      f.size = c.size > 0 ? c.size : FieldInfo::DefaultSize(c.jet_type);
      f.source_table.clear();
      f.source_field.clear();
      all_plain = false;
    }
    f.name = c.name;
    d->infos.push_back(f);
    d->table_col.push_back(table_col);
  }
  d->criteria_fields = CriteriaFields(d->infos);
  bool live = false;
  // A live dynaset needs the dynaset type, a query the translator marks updatable and a first
  // source table. The SQL is translated again with the rowid, and the result is live only if the
  // rowid came out as the first column.
  if (type == dbOpenDynaset && tr.updatable && !table.isEmpty()) {
    TranslateOptions opt;
    opt.with_rowid = true;
    const TranslatedSql keyed = Recorded([&] { return store.Translated(sql, opt); });
    if (keyed.rowid_first) {
      live = true;
      d->live = true;
      // Uses the catalogue's spelling of the table name when the table is known.
      d->table = store.FindTable(table) ? store.FindTable(table)->name : table;
      d->source_sql = keyed.sql;
      d->key_sql = keyed.sql;  // its first column; no wrapping, which could lose the ORDER BY
      // When every column is plain, a row is read straight from the table by rowid. Otherwise the
      // whole keyed query runs again, filtered on __rowid, with the rowid bound after the query's
      // own parameters; with two parameters it is ?3.
      if (all_plain) {
        QStringList cols;
        const detail::TableInfo *t = store.FindTable(table);
        for (int c : d->table_col) cols << detail::Store::Quote(t->columns[static_cast<size_t>(c)].name);
        d->row_sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                         .arg(cols.join(QStringLiteral(", ")), detail::Store::Quote(d->table));
      } else {
        d->row_sql_generic = true;
        d->row_sql = QStringLiteral("SELECT * FROM (%1) WHERE __rowid = ?%2").arg(keyed.sql).arg(d->params.size() + 1);
      }
      d->updatable = !store.ReadOnly() && !(options & dbReadOnly);
    }
  }
  // Everything that is not live falls back to a read-only copy, which reruns the plain translation
  // with the same converted parameters.
  if (!live) {
    d->is_copy = true;
    d->data_sql = tr.sql;
    d->copy_params = d->params;
    d->updatable = false;
  }
  return Recordset::Create(std::move(d), selection, type, options);
}

// records_affected_ changes only when ExecuteSql returns; if it raises, the previous count stays.
void Database::Execute(const QString &sql, int options) {
  int affected = 0;
  ExecuteSql(sql, options, {}, &affected);
  records_affected_ = affected;
}

// Checks run in this order: translation (errors recorded), a read-only store, then a target table
// whose name starts with "MSys" in any case. DDL kinds are applied through the store and followed
// by Refresh, with no parameters bound and the count left at 0. The remaining kinds bind their
// parameters 1-based and step once.
void Database::ExecuteSql(const QString &sql, int options, const std::vector<rtl::Variant> &params, int *affected) {
  (void)options;  // failures always raise: a statement never half-succeeds in silence
  detail::Store &store = GetStore();
  *affected = 0;
  const TranslatedSql tr = Recorded([&] { return store.Translated(sql); });
  if (store.ReadOnly()) Raise(kErrReadOnly, QString::fromUtf8(kMsgReadOnly));
  if (tr.target_table.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
    Raise(kErrReadOnly, QStringLiteral("Cannot update '%1': it is a system table.").arg(tr.target_table));
  switch (tr.kind) {
    case StatementKind::Select:
      Raise(kErrCannotExecuteSelect, QStringLiteral("Cannot execute a select query."));
    case StatementKind::CreateTable: {
      detail::TableInfo t;
      t.name = tr.ddl.table;
      for (const ColumnDef &c : tr.ddl.columns) {
        FieldInfo f;
        f.name = c.name;
        // An auto-increment column is stored as dbLong with dbAutoIncrField, whatever type it was
        // declared with.
        f.type = c.auto_increment ? dbLong : c.jet_type;
        f.size = c.size;
        f.required = c.required;
        if (c.auto_increment) f.attributes |= dbAutoIncrField;
        t.columns.push_back(f);
      }
      // An index is built only when it has both a name and columns. A primary key is always made
      // unique.
      if (!tr.ddl.index.isEmpty() && !tr.ddl.index_columns.empty()) {
        detail::IndexInfo i;
        i.name = tr.ddl.index;
        i.primary = tr.ddl.primary;
        i.unique = tr.ddl.unique || tr.ddl.primary;
        for (const auto &c : tr.ddl.index_columns) i.fields.emplace_back(c.name, c.descending);
        t.indexes.push_back(i);
      }
      store.CreateTable(t);
      Refresh();
      return;
    }
    case StatementKind::CreateIndex: {
      detail::IndexInfo i;
      i.name = tr.ddl.index;
      i.primary = tr.ddl.primary;
      i.unique = tr.ddl.unique || tr.ddl.primary;
      for (const auto &c : tr.ddl.index_columns) i.fields.emplace_back(c.name, c.descending);
      store.CreateIndex(tr.ddl.table, i);
      Refresh();
      return;
    }
    case StatementKind::DropTable:
      store.DropTable(tr.ddl.table);
      Refresh();
      return;
    case StatementKind::DropIndex:
      store.DropIndex(tr.ddl.table, tr.ddl.index);
      Refresh();
      return;
    default:
      break;
  }
  if (tr.parameters.size() > params.size())
    Raise(kErrTooFewParameters, QStringLiteral("Too few parameters. Expected %1.").arg(tr.parameters.size()));
  detail::Stmt st = store.Prepare(tr.sql);
  for (size_t i = 0; i < tr.parameters.size(); ++i)
    st.Bind(static_cast<int>(i) + 1,
            Recorded([&] { return ConvertParameterValue(params[i], tr.parameters[i].jet_type); }));
  st.Step();
  *affected = sqlite3_changes(store.Db());
  store.Touch();
}

// Rebuilds both collections from the store's catalogue. An object already listed is reused when
// its name matches case-insensitively; its fields and indexes are cleared and refilled from
// scratch.
void Database::LoadDefinitions() {
  detail::Store &store = GetStore();
  // Definitions the caller already holds are updated in place, so a
  // reference taken before a refresh stays good.
  const Collection<TableDef> old_tables = tabledefs_;
  tabledefs_.Clear();
  for (const QString &name : store.TableNames()) {
    const detail::TableInfo *t = store.FindTable(name);
    std::shared_ptr<TableDef> td;
    for (const auto &o : old_tables)
      if (o->Name().compare(name, Qt::CaseInsensitive) == 0) td = o;
    if (!td) td = std::make_shared<TableDef>();
    td->fields_.Clear();
    td->indexes_.Clear();
    td->name_ = t->name;
    td->attributes_ = t->attributes;
    td->created_ = t->created;
    td->updated_ = t->updated;
    td->db_ = weak_from_this();
    for (const FieldInfo &f : t->columns) {
      FieldInfo info = f;
      // A field is marked updatable unless its table is a system object or the field is
      // auto-increment.
      if (!(t->attributes & dbSystemObject) && !(f.attributes & dbAutoIncrField)) info.attributes |= dbUpdatableField;
      td->fields_.Add(std::make_shared<Field>(info));
    }
    for (const detail::IndexInfo &i : t->indexes) {
      auto idx = std::make_shared<jet::Index>();
      idx->SetName(i.name);
      idx->SetPrimary(i.primary);
      idx->SetUnique(i.unique);
      idx->SetRequired(i.required);
      idx->SetIgnoreNulls(i.ignore_nulls);
      for (const auto &[fname, desc] : i.fields) idx->Fields().Add(idx->CreateField(fname, desc ? dbDescending : 0));
      td->indexes_.Add(idx);
    }
    tabledefs_.Add(td);
  }
  const Collection<QueryDef> old_queries = querydefs_;
  querydefs_.Clear();
  for (const QString &name : store.QueryNames()) {
    QString stored, sql;
    // The listed name is the spelling the store holds, which can differ in case from the name
    // asked for.
    store.FindQuery(name, &stored, &sql);
    std::shared_ptr<QueryDef> qd;
    for (const auto &o : old_queries)
      if (o->Name().compare(name, Qt::CaseInsensitive) == 0) qd = o;
    if (!qd) qd = std::make_shared<QueryDef>();
    qd->name_ = stored;
    qd->sql_ = sql;
    qd->db_ = weak_from_this();
    qd->stored_ = true;
    rtl::IgnoreFailure("a stored query that no longer translates is listed all the same; opening it reports the error",
                       [&] { qd->Parse(); });
    querydefs_.Add(qd);
  }
  // Set only after both loops finish; if a load raises midway, the next TableDefs() or QueryDefs()
  // call loads again.
  defs_loaded_ = true;
}

// The definitions are loaded lazily on first access and kept until Close or a reload.
Collection<TableDef> &Database::TableDefs() {
  if (!defs_loaded_) LoadDefinitions();
  return tabledefs_;
}

Collection<QueryDef> &Database::QueryDefs() {
  if (!defs_loaded_) LoadDefinitions();
  return querydefs_;
}

// The store re-reads its catalogue first, so the rebuilt definitions see tables changed behind it.
void Database::Refresh() {
  GetStore().ReloadCatalogue();
  LoadDefinitions();
}

// The definition is not attached to the database (db_ empty), so AppendField and AppendIndex only
// fill it in memory until AppendTableDef.
std::shared_ptr<TableDef> Database::CreateTableDef(const QString &name) {
  auto td = std::make_shared<TableDef>();
  td->name_ = name;
  return td;
}

// dbSystemObject is stripped from the attributes. The listed definition after the reload is
// usually a new object, because `table` was not in the list; `table` itself only gains db_, so its
// later appends go to the file.
void Database::AppendTableDef(std::shared_ptr<TableDef> table) {
  detail::Store &store = GetStore();
  detail::TableInfo t;
  t.name = table->Name();
  t.attributes = table->Attributes() & ~dbSystemObject;
  for (const auto &f : table->Fields()) t.columns.push_back(f->Info());
  for (const auto &i : table->Indexes()) {
    detail::IndexInfo ii;
    ii.name = i->Name();
    ii.primary = i->Primary();
    ii.unique = i->Unique();
    ii.required = i->Required();
    ii.ignore_nulls = i->IgnoreNulls();
    for (const auto &f : i->Fields()) ii.fields.emplace_back(f->Name(), (f->Attributes() & dbDescending) != 0);
    t.indexes.push_back(ii);
  }
  store.CreateTable(t);
  table->db_ = weak_from_this();
  LoadDefinitions();
}

void Database::DeleteTableDef(const QString &name) {
  GetStore().DropTable(name);
  LoadDefinitions();
}

// The SQL is parsed before the name check, so bad text raises before anything is saved. A named
// query must not clash with any table or query, and is saved and reloaded; the listed copy is a
// separate object from the one returned. With an empty name the query stays temporary: stored_ is
// false, so SetSQL never saves it.
std::shared_ptr<QueryDef> Database::CreateQueryDef(const QString &name, const QString &sql) {
  detail::Store &store = GetStore();
  auto qd = std::make_shared<QueryDef>();
  qd->name_ = name;
  qd->sql_ = sql;
  qd->db_ = weak_from_this();
  if (!sql.isEmpty()) qd->Parse();
  if (!name.isEmpty()) {
    if (store.FindTable(name) || store.FindQuery(name, nullptr, nullptr))
      Raise(kErrNameExists, QStringLiteral("Object '%1' already exists.").arg(name));
    qd->stored_ = true;
    store.SaveQuery(name, sql);
    LoadDefinitions();
  }
  return qd;
}

void Database::DeleteQueryDef(const QString &name) {
  GetStore().DeleteQuery(name);
  LoadDefinitions();
}

// Writes only the name and SQL; the definitions are not reloaded.
void Database::SaveQuery(QueryDef &query) { GetStore().SaveQuery(query.Name(), query.SQL()); }

// Descending order is taken from each index field's dbDescending attribute.
void Database::CreateIndexIn(const QString &table, const jet::Index &index) {
  detail::IndexInfo ii;
  ii.name = index.Name();
  ii.primary = index.Primary();
  ii.unique = index.Unique();
  ii.required = index.Required();
  ii.ignore_nulls = index.IgnoreNulls();
  for (const auto &f : index.Fields()) ii.fields.emplace_back(f->Name(), (f->Attributes() & dbDescending) != 0);
  GetStore().CreateIndex(table, ii);
}

void Database::AddColumnTo(const QString &table, const FieldInfo &field) { GetStore().AddColumn(table, field); }

// ---- TableDef, Index --------------------------------------------------------------

std::shared_ptr<Field> Index::CreateField(const QString &name, int attributes) {
  // The field is made as dbText; AppendTableDef and CreateIndexIn read only its name and its
  // dbDescending attribute.
  auto f = std::make_shared<Field>(name, dbText);
  f->SetAttributes(attributes);
  return f;
}

// Returns 0 when the definition is not appended or the database is gone; otherwise it runs
// count(*) on every call.
int TableDef::RecordCount() const {
  auto db = db_.lock();
  if (!db) return 0;
  detail::Stmt st = db->GetStore().Prepare(QStringLiteral("SELECT count(*) FROM %1").arg(detail::Store::Quote(name_)));
  st.Step();
  return static_cast<int>(st.Int(0));
}

std::shared_ptr<Field> TableDef::CreateField(const QString &name, int type, int size) {
  return std::make_shared<Field>(name, type, size);
}

std::shared_ptr<jet::Index> TableDef::CreateIndex(const QString &name) {
  auto i = std::make_shared<jet::Index>();
  i->SetName(name);
  return i;
}

// On an appended definition, the column is added in the file and Refresh pulls in the new field
// list, so `field` itself is not kept. Otherwise a duplicate name raises, and the field's 0-based
// ordinal is the count before adding it.
void TableDef::AppendField(std::shared_ptr<Field> field) {
  if (auto db = db_.lock()) {
    db->AddColumnTo(name_, field->Info());
    Refresh();
    return;
  }
  if (fields_.Find(field->Name()))
    Raise(kErrNameExists, QStringLiteral("Field '%1' already exists.").arg(field->Name()));
  field->SetOrdinalPosition(fields_.Count());
  fields_.Add(std::move(field));
}

// Works the same way as AppendField: on an appended definition the index is created in the file
// and re-read; otherwise a duplicate name raises.
void TableDef::AppendIndex(std::shared_ptr<jet::Index> index) {
  if (auto db = db_.lock()) {
    db->CreateIndexIn(name_, *index);
    Refresh();
    return;
  }
  if (indexes_.Find(index->Name()))
    Raise(kErrNameExists, QStringLiteral("Index '%1' already exists.").arg(index->Name()));
  indexes_.Add(std::move(index));
}

void TableDef::Refresh() {
  auto db = db_.lock();
  if (!db) return;
  db->Refresh();  // updates this very object when it is the listed one
  // When this object is not the listed one (for example the caller's own object after
  // AppendTableDef), it copies the listed object's fields, indexes and attributes; its dates are
  // not copied.
  if (TableDef *fresh = db->TableDefs().Find(name_); fresh && fresh != this) {
    fields_ = fresh->fields_;
    indexes_ = fresh->indexes_;
    attributes_ = fresh->attributes_;
  }
}

RecordsetPtr TableDef::OpenRecordset(int type, int options) {
  auto db = db_.lock();
  if (!db) Raise(kErrInvalidOperation, QStringLiteral("Invalid operation: the table definition is not appended."));
  // name_ resolves as a table name first, so `type` follows the table rules of
  // Database::OpenRecordset.
  return db->OpenRecordset(name_, type, options);
}

// ---- QueryDef, Parameter ----------------------------------------------------------

void Parameter::SetValue(const rtl::Variant &value) {
  // The value is converted before it is assigned, so a failed conversion leaves value_ as it was
  // and records the error.
  value_ = Recorded([&] { return ConvertParameterValue(value, type_); });
}

// Does nothing without a database. Parameters are rebuilt from the translation, and one whose name
// matches an earlier parameter keeps that parameter's direction and value, so rewriting the SQL
// keeps the values already set.
void QueryDef::Parse() {
  auto db = db_.lock();
  if (!db) return;
  detail::Store &store = db->GetStore();
  const TranslatedSql tr = Recorded([&] { return store.Translated(sql_); });
  type_ = QueryType(tr.kind);
  Collection<Parameter> old = params_;
  params_.Clear();
  for (const SqlParameter &p : tr.parameters) {
    auto param = std::make_shared<Parameter>();
    param->name_ = p.name;
    param->type_ = p.jet_type;
    if (Parameter *prev = old.Find(p.name)) {
      param->direction_ = prev->direction_;
      param->value_ = prev->value_;
    }
    params_.Add(param);
  }
}

// If parsing or saving raises, the old text is restored before the error is rethrown.
void QueryDef::SetSQL(const QString &sql) {
  const QString old = sql_;
  sql_ = sql;
  try {
    Parse();
    if (stored_)
      if (auto db = db_.lock()) db->SaveQuery(*this);
  } catch (...) {
    sql_ = old;
    throw;
  }
}

// Values come in parameter order. Every empty value is counted before raising; with three
// parameters and one unset, the message says "Expected 1".
std::vector<rtl::Variant> QueryDef::BoundValues() const {
  std::vector<rtl::Variant> values;
  int missing = 0;
  for (const auto &p : params_) {
    if (p->Value().IsEmpty()) ++missing;
    values.push_back(p->Value());
  }
  if (missing > 0) Raise(kErrTooFewParameters, QStringLiteral("Too few parameters. Expected %1.").arg(missing));
  return values;
}

RecordsetPtr QueryDef::OpenRecordset(int type, int options, int lock, const RowSelection &selection) {
  (void)lock;
  auto db = db_.lock();
  if (!db) Raise(kErrObjectClosed, QString::fromLatin1(kMsgObjectClosed));
  if (type_ != dbQSelect)
    Raise(kErrInvalidOperation, QStringLiteral("Invalid operation: '%1' is an action query.").arg(name_));
  // A temporary query has no name, so its SQL text names the recordset in error messages.
  return db->OpenSql(sql_, type, options, BoundValues(), max_records_, name_.isEmpty() ? sql_ : name_, selection);
}

void QueryDef::Execute(int options) {
  auto db = db_.lock();
  if (!db) Raise(kErrObjectClosed, QString::fromLatin1(kMsgObjectClosed));
  // records_affected_ is passed in directly: ExecuteSql zeroes it first and sets it after the
  // statement runs.
  db->ExecuteSql(sql_, options, BoundValues(), &records_affected_);
}

}  // namespace jet
