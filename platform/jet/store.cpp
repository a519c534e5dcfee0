// SQLite connection, catalogue and error mapping of the engine (see store.h).
#include "platform/jet/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/rtl/datetime.h"
#include "platform/rtl/sysutils.h"

namespace jet::detail {

namespace {

// Each connection is used by one thread only (the program's), so SQLite
// need not lock it around every call, as it otherwise does for each value
// read.
constexpr int kOneThread = SQLITE_OPEN_NOMUTEX;

}  // namespace

namespace {

// The tables every new file gets; Create, CreateScratch and CreateInMemory run this text in one
// Exec, and LoadCatalogue reads it back. MSysObjects has one row per table and saved query (a
// query has Type 5 and its text in SQL). MSysColumns has one row per field. MSysIndexes has one
// row per field of each index, in Ordinal order. With COLLATE NOCASE, names differing only in case
// are the same key.
const char kCatalogueDdl[] =
    "CREATE TABLE MSysObjects (Name TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,"
    " Type INTEGER NOT NULL, Attributes INTEGER NOT NULL DEFAULT 0,"
    " DateCreate REAL, DateUpdate REAL, SQL TEXT);"
    "CREATE TABLE MSysColumns (TableName TEXT NOT NULL COLLATE NOCASE,"
    " Name TEXT NOT NULL COLLATE NOCASE, Ordinal INTEGER NOT NULL, Type INTEGER NOT NULL,"
    " Size INTEGER NOT NULL, Attributes INTEGER NOT NULL, DefaultValue TEXT,"
    " Required INTEGER NOT NULL, AllowZeroLength INTEGER NOT NULL,"
    " ValidationRule TEXT, ValidationText TEXT, Properties TEXT,"
    " PRIMARY KEY (TableName, Name));"
    "CREATE TABLE MSysIndexes (TableName TEXT NOT NULL COLLATE NOCASE,"
    " Name TEXT NOT NULL COLLATE NOCASE, Ordinal INTEGER NOT NULL, FieldName TEXT NOT NULL,"
    " Descending INTEGER NOT NULL, IsPrimary INTEGER NOT NULL, IsUnique INTEGER NOT NULL,"
    " Required INTEGER NOT NULL, IgnoreNulls INTEGER NOT NULL,"
    " PRIMARY KEY (TableName, Name, Ordinal));";

// CreateTable refuses any name that starts with "MSys" in any case, so a user table cannot collide
// with the catalogue tables, whose entries LoadCatalogue rebuilds last.
bool IsCatalogueName(const QString &name) { return name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive); }

// Writes one "key=value" line per property, in the map's sorted key order. Backslashes are doubled
// before newlines become "\n"; the other order would double the backslash of each "\n" just
// written. For example, value a\b becomes a\\b, and a value with a newline becomes a\nb.
QString PropertiesText(const std::map<QString, QString> &props) {
  QStringList lines;
  for (const auto &[k, v] : props) {
    QString value = v;
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    lines << k + QLatin1Char('=') + value;
  }
  return lines.join(QLatin1Char('\n'));
}

// The reverse of PropertiesText. A line with no '=' or with '=' first is skipped. The value is
// everything after the first '=', so it may itself contain '='. An empty text gives an empty map.
std::map<QString, QString> ParseProperties(const QString &text) {
  std::map<QString, QString> props;
  if (text.isEmpty()) return props;
  for (const QString &line : text.split(QLatin1Char('\n'))) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    QString value;
    const QString raw = line.mid(eq + 1);
    for (int i = 0; i < raw.size(); ++i) {
      // A backslash followed by 'n' gives a newline; followed by any other character, it gives
      // that character. A lone backslash at the very end is kept as it is.
      if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
        ++i;
        value += raw[i] == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : raw[i];
      } else {
        value += raw[i];
      }
    }
    // Keys are lower-cased, so two lines whose keys differ only in case leave the later value.
    props[line.left(eq).toLower()] = value;
  }
  return props;
}

// Types of columns the catalogue does not describe (its own tables).
int TypeFromDecl(const QString &decl) {
  // The checks run in this order, so "INT" anywhere wins: "BIGINT" gives dbLong and "DOUBLE
  // PRECISION" gives dbDouble. Anything unmatched, an empty declaration included, counts as text.
  const QString d = decl.toUpper();
  if (d.contains(QLatin1String("INT"))) return dbLong;
  if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
    return dbDouble;
  if (d.contains(QLatin1String("BLOB"))) return dbLongBinary;
  return dbText;
}

// SQLite opens every file through the "open" call of its file system,
// which is replaced once, before the first database opens, by one that:
// - keeps following the link of a descriptor's path ("/proc/self/fd/4",
//   the converter's unnamed file), which SQLite would open without
//   following links; such paths also go through a file system that keeps
//   the path as it is instead of resolving it into a name that does not
//   exist;
// - refuses a rollback journal's name taken by anything but a regular
//   file, as the opening does (Store::Open): a FIFO that another program
//   makes there while the database is open would otherwise hold the next
//   read or write for ever. SQLite then fails that statement, and the
//   failure names the file in the way (RaiseIfJournalTaken).
const char kFdVfsName[] = "orbisca-fd";
// The journal is named as the database path plus this suffix; OpenGuarded recognises it and
// RaiseIfJournalTaken builds it from the same constant.
const char kJournalSuffix[] = "-journal";
// The default file system and its original open call, saved once by InstallOpenGuard. KeepFdPath
// and OpenGuarded hand every ordinary case to them, so both must be set before either runs.
sqlite3_vfs *base_vfs = nullptr;
sqlite3_syscall_ptr base_open = nullptr;

// Compares the 14 characters of the prefix only, so a descriptor path with any number after it
// matches.
bool IsFdPath(const char *name) { return std::strncmp(name, "/proc/self/fd/", 14) == 0; }

// sizeof minus one leaves out the terminating NUL. Requiring n greater than the suffix length
// keeps a bare "-journal" from counting as a journal.
bool IsJournalName(const char *name) {
  const size_t n = std::strlen(name), suffix = sizeof kJournalSuffix - 1;
  return n > suffix && std::strcmp(name + n - suffix, kJournalSuffix) == 0;
}

// Path resolution of the descriptor file system. A descriptor path is copied unchanged
// (sqlite3_snprintf cuts it to `size`); any other path is resolved by the default file system.
int KeepFdPath(sqlite3_vfs *, const char *name, int size, char *out) {
  if (IsFdPath(name)) {
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
  }
  return base_vfs->xFullPathname(base_vfs, name, size, out);
}

int OpenGuarded(const char *name, int flags, int mode) {
  if (IsFdPath(name)) {
    // Descriptor paths are links under /proc, so the O_NOFOLLOW that SQLite may pass would make
    // their opening fail.
    flags &= ~O_NOFOLLOW;
  } else if (IsJournalName(name) && !rtl::NotRegularFileOrBrokenLink(QString::fromLocal8Bit(name)).isEmpty()) {
    errno = ENXIO;
    return -1;
  }
  // Calls the saved open with the usual POSIX open signature.
  return reinterpret_cast<int (*)(const char *, int, int)>(base_open)(name, flags, mode);
}

bool InstallOpenGuard() {
  // The function-local static runs the lambda once per process and keeps its result, so a failed
  // install is not tried again. Without a version-3 file system that can swap system calls,
  // databases open without the guard.
  static const bool installed = [] {
    base_vfs = sqlite3_vfs_find(nullptr);
    if (!base_vfs || base_vfs->iVersion < 3 || !base_vfs->xGetSystemCall) return false;
    base_open = base_vfs->xGetSystemCall(base_vfs, "open");
    return base_open != nullptr &&
           base_vfs->xSetSystemCall(base_vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(OpenGuarded)) == SQLITE_OK;
  }();
  return installed;
}

// The file system a path opens through (null: SQLite's default), the
// guard installed first.
const char *VfsFor(const QString &path) {
  // Installed before the path is looked at, so ordinary paths also get the journal guard.
  const bool guarded = InstallOpenGuard();
  if (!path.startsWith(QLatin1String("/proc/self/fd/"))) return nullptr;
  // Registered once and only when the guard is installed, because opening descriptor paths needs
  // OpenGuarded to drop O_NOFOLLOW.
  static const bool registered = [guarded] {
    if (!guarded) return false;
    // A static copy of the default file system, since SQLite keeps the registered pointer for as
    // long as the process runs. Only its name and path resolution change.
    static sqlite3_vfs vfs = *base_vfs;
    vfs.zName = kFdVfsName;
    vfs.xFullPathname = KeepFdPath;
    // The 0 means it does not become the default, so only opens that name it explicitly use it.
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  }();
  // Null makes sqlite3_open_v2 use the default file system.
  return registered ? kFdVfsName : nullptr;
}

// The refusal of a change to a database whose file another program
// replaced (or moved away) while it was open: SQLite keeps writing nowhere
// but the file it opened, which no name leads to any more.
[[noreturn]] void RaiseMoved(const QString &path) {
  // Reached from Step and Fail when the extended code is SQLITE_READONLY_DBMOVED; it is reported
  // as a read-only failure because the change never reaches the file under that name.
  Raise(kErrReadOnly, QStringLiteral("Modifica non scritta: il database «%1» è stato sostituito o spostato da un altro "
                                     "programma mentre era in uso, e il file aperto non è più quello di quel nome.")
                          .arg(QDir::toNativeSeparators(path)));
}

// The refusal of a database whose journal's name something else has
// taken, at the opening or later; nothing otherwise.
void RaiseIfJournalTaken(const QString &path, bool opening) {
  // A database without a file name, such as one held in memory, has no journal beside it to check.
  if (path.isEmpty()) return;
  const QString journal = path + QString::fromLatin1(kJournalSuffix);
  // Empty when the journal's name is free or is a regular file; otherwise it is a description of
  // what is there, shown to the user as the fourth argument.
  const QString kind = rtl::NotRegularFileOrBrokenLink(journal);
  if (kind.isEmpty()) return;
  // `opening` only chooses the verb of the message; the check is the same at opening and later.
  Raise(kErrCannotOpen,
        QStringLiteral("Impossibile %1 il database «%2»: accanto c'è «%3», che è %4 e non il suo giornale. "
                       "Toglierlo o rinominarlo e riprovare. Il database non è stato modificato.")
            .arg(opening ? QStringLiteral("aprire") : QStringLiteral("usare"), QDir::toNativeSeparators(path),
                 QDir::toNativeSeparators(journal), kind));
}

}  // namespace

// ---- Stmt -------------------------------------------------------------------

Stmt &Stmt::operator=(Stmt &&o) noexcept {
  // The guard against moving into itself: without it the statement would be finalized and then
  // copied back as a dangling pointer.
  if (this != &o) {
    // Only a statement this object owns is finalized before it takes the other's.
    if (owned_ && stmt_) sqlite3_finalize(stmt_);
    db_ = o.db_;
    stmt_ = o.stmt_;
    owned_ = o.owned_;
    // Nulling the source's statement keeps its destructor from finalizing what this object now
    // holds.
    o.stmt_ = nullptr;
  }
  return *this;
}

Stmt::~Stmt() {
  if (owned_ && stmt_) sqlite3_finalize(stmt_);
}

// Parameter indexes start at 1, as SQLite numbers them.
void Stmt::Bind(int index, const rtl::Variant &v) {
  int rc = SQLITE_OK;
  switch (v.Type()) {
    case rtl::VarType::Empty:
    case rtl::VarType::Null:
      rc = sqlite3_bind_null(stmt_, index);
      break;
    case rtl::VarType::Integer:
    case rtl::VarType::Int64:
      rc = sqlite3_bind_int64(stmt_, index, v.AsInt64());
      break;
    case rtl::VarType::Boolean:
      // True is stored as -1. Parts reads any nonzero value back as true, so both -1 and 1 come
      // back as true.
      rc = sqlite3_bind_int(stmt_, index, v.AsBoolean() ? -1 : 0);
      break;
    case rtl::VarType::Double:
    case rtl::VarType::Currency:
    case rtl::VarType::Date:
      // Currency and dates are stored as plain doubles; Parts gives them back their kind from the
      // field's declared type.
      rc = sqlite3_bind_double(stmt_, index, v.AsDouble());
      break;
    case rtl::VarType::String: {
      const QByteArray utf8 = v.AsString().toUtf8();
      // SQLITE_TRANSIENT makes SQLite copy the text now, because `utf8` is destroyed at the end of
      // this block.
      rc = sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
      break;
    }
    case rtl::VarType::Bytes: {
      const QByteArray bytes = v.AsBytes();
      rc = sqlite3_bind_blob(stmt_, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
      break;
    }
    case rtl::VarType::Array:
      Raise(kErrConversion, QStringLiteral("Data type conversion error."));
  }
  // Any failed bind, such as an index beyond the statement's parameters, is reported with the
  // connection's message.
  if (rc != SQLITE_OK) Raise(kErrEngine, QString::fromUtf8(sqlite3_errmsg(db_)));
}

void Stmt::BindAll(const std::vector<rtl::Variant> &values) {
  // values[0] goes to parameter 1, and so on. Parameters past the end of `values` keep their
  // earlier binding, which is Null on a fresh or Reset statement.
  for (size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i) + 1, values[i]);
}

int Stmt::ColumnCount() const { return sqlite3_column_count(stmt_); }

std::int64_t Stmt::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

// The field's declared type chooses the kind when the stored value suits it; otherwise the value's
// storage class does. For example, a dbLong column holding the text "12a" falls through to kText,
// and a dbDouble column holding the integer 3 gives kDouble 3.0.
ColumnParts Stmt::Parts(int column, int jet_type) const {
  ColumnParts p;
  const int kind = sqlite3_column_type(stmt_, column);
  // SQL NULL is always kNull, whatever the field's type.
  if (kind == SQLITE_NULL) return p;
  auto integer = [&](ColumnParts::Kind k, std::int64_t v) {
    p.kind = k;
    p.integer = v;
    return p;
  };
  auto real = [&](ColumnParts::Kind k, double v) {
    p.kind = k;
    p.real = v;
    return p;
  };
  switch (jet_type) {
    case dbBoolean:
      // Booleans become 0 or 1 whatever was stored, so a stored -1 and a stored 1 compare equal,
      // as DistinctColumn needs.
      return integer(ColumnParts::kBoolean, sqlite3_column_int64(stmt_, column) != 0 ? 1 : 0);
    case dbByte:
    case dbInteger:
    case dbLong:
      if (kind == SQLITE_INTEGER)
        return integer(ColumnParts::kInteger, static_cast<int>(sqlite3_column_int64(stmt_, column)));
      break;
    case dbCurrency:
      // Currency is read as a double whatever the storage class; sqlite3_column_double converts
      // text by SQLite's own rules.
      return real(ColumnParts::kCurrency, sqlite3_column_double(stmt_, column));
    case dbSingle:
    case dbDouble:
      if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT)
        return real(ColumnParts::kDouble, sqlite3_column_double(stmt_, column));
      break;
    case dbDate:
      if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT)
        return real(ColumnParts::kDate, sqlite3_column_double(stmt_, column));
      break;
    default:
      break;
  }
  switch (kind) {
    case SQLITE_INTEGER: {
      const std::int64_t v = sqlite3_column_int64(stmt_, column);
      // An integer with no type to follow is kInteger when it fits 32 bits and kInt64 otherwise:
      // 2147483647 gives kInteger, 3000000000 gives kInt64.
      return integer(v >= INT32_MIN && v <= INT32_MAX ? ColumnParts::kInteger : ColumnParts::kInt64, v);
    }
    case SQLITE_FLOAT:
      return real(ColumnParts::kDouble, sqlite3_column_double(stmt_, column));
    case SQLITE_BLOB:
      p.kind = ColumnParts::kBytes;
      // `data` points into SQLite's memory and holds only until the statement steps, resets or is
      // finalized, so callers must use or copy the parts before that.
      p.data = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
      p.size = sqlite3_column_bytes(stmt_, column);
      return p;
    default:
      // Any other value, text included, is read as UTF-8 text; its size is the byte count, not the
      // character count.
      p.kind = ColumnParts::kText;
      p.data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
      p.size = sqlite3_column_bytes(stmt_, column);
      return p;
  }
}

// Text and bytes are copied into a QString or QByteArray here, so the variant outlives the
// statement the parts pointed into.
rtl::Variant ColumnParts::ToVariant() const {
  switch (kind) {
    case kNull:
      return rtl::Variant::Null();
    case kBoolean:
      return rtl::Variant(integer != 0);
    case kInteger:
      return rtl::Variant(static_cast<int>(integer));
    case kInt64:
      return rtl::Variant(static_cast<long long>(integer));
    case kDouble:
      return rtl::Variant(real);
    case kCurrency:
      return rtl::Variant::FromCurrency(real);
    case kDate:
      return rtl::Variant::FromDate(real);
    case kText:
      return rtl::Variant(QString::fromUtf8(data, size));
    case kBytes:
      return rtl::Variant(QByteArray(data, size));
  }
  // Reached only for a kind value outside the enumeration.
  return rtl::Variant::Null();
}

rtl::Variant Stmt::Value(int column, int jet_type) const { return Parts(column, jet_type).ToVariant(); }

bool Stmt::Step() {
  // Gives true for a row and false at the end. Any other result raises an error after the
  // statement is reset, so it can run again.
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // sqlite3_step gives the extended code; the message belongs to the statement.
  const int code = sqlite3_extended_errcode(db_);
  const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
  // The code and message are taken before the reset, then the statement is made ready to run
  // again.
  sqlite3_reset(stmt_);
  // Map as Store::Fail does, without needing the store.
  switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
      // Refusals a shop keeper meets typing into a table: in Italian,
      // naming the field ("UNIQUE constraint failed: Riviste.Barcode").
      if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        QStringList fields;
        // From "UNIQUE constraint failed: T.A, T.B", the text after the first colon is split at
        // commas, and each part keeps what follows its last dot. This gives «A», «B» and the
        // wording "dei campi «A», «B»"; a single field gives "del campo «A»".
        for (const QString &column : msg.section(QLatin1Char(':'), 1).split(QLatin1Char(',')))
          fields << QStringLiteral("«%1»").arg(column.section(QLatin1Char('.'), -1).trimmed());
        Raise(kErrDuplicateKey,
              QStringLiteral("Modifica non salvata: il valore %1 c'è già in un'altra riga, e la tabella non lo "
                             "ammette ripetuto. Scrivere un valore diverso, o annullare la modifica con Esc.")
                  .arg(fields.size() == 1 ? QStringLiteral("del campo ") + fields[0]
                                          : QStringLiteral("dei campi ") + fields.join(QStringLiteral(", "))));
      }
      if (code == SQLITE_CONSTRAINT_NOTNULL) {
        // The NOT NULL message names "Table.Field", so the text after the last dot is the field.
        QString field = msg.section(QLatin1Char('.'), -1);
        Raise(kErrRequiredFieldNull,
              QStringLiteral("Il campo «%1» non può restare vuoto: scrivere un valore.").arg(field));
      }
      // CreateTable names its primary-key checks "key:<field>" and ColumnDecl names its width
      // checks "width:<field>". SQLite puts a failed check's name in its message, so the text
      // after the prefix is the field.
      if (code == SQLITE_CONSTRAINT_CHECK && msg.contains(QLatin1String("key:")))
        Raise(kErrKeyNull, QStringLiteral("Il campo «%1» è la chiave della tabella e non può restare vuoto: "
                                          "scrivere un valore.")
                               .arg(msg.section(QLatin1String("key:"), 1).trimmed()));
      if (code == SQLITE_CONSTRAINT_CHECK && msg.contains(QLatin1String("width:")))
        Raise(kErrFieldTooSmall,
              QString::fromUtf8(kMsgFieldTooSmall).arg(msg.section(QLatin1String("width:"), 1).trimmed()));
      // Any other constraint failure keeps SQLite's own message.
      Raise(kErrEngine, msg);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      // The damage is recorded against the main file's path before the error is raised.
      NoteDamage(QString::fromUtf8(sqlite3_db_filename(db_, "main")));
      Raise(kErrDamaged, QStringLiteral("Il file del database è danneggiato: %1.").arg(msg));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      // A read waits only for another program's commit; a change also for
      // another program's transaction.
      if (sqlite3_stmt_readonly(stmt_))
        Raise(kErrLocked, QStringLiteral("Lettura non riuscita: un altro programma sta scrivendo nel database e non "
                                         "lo ha lasciato libero in tempo."));
      Raise(kErrLocked, QStringLiteral("Aggiornamento non riuscito: i dati sono bloccati da un'altra sessione."));
    case SQLITE_READONLY:
      if (code == SQLITE_READONLY_DBMOVED) RaiseMoved(QString::fromUtf8(sqlite3_db_filename(db_, "main")));
      // The file or its folder (a read-only disk, missing rights): with
      // what to do.
      Raise(kErrReadOnly,
            rtl::FailureText(QStringLiteral("Il database non si può aggiornare"), rtl::TFailureKind::ReadOnly));
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      // The journal check comes first, so a journal name held by something else gets its own
      // message; otherwise SqliteFailureKind classifies the failure.
      RaiseIfJournalTaken(QString::fromUtf8(sqlite3_db_filename(db_, "main")), false);
      RaiseStorageFailure(db_, code, QStringLiteral("Il database non si può aggiornare"));
    default:
      Raise(kErrEngine, msg);
  }
}

// The primary result code within an extended one.
constexpr int kPrimaryCodeBits = 0xff;

// Maps the primary code to a failure kind. For I/O, can't-open and permission failures it asks the
// system's errno through sqlite3_system_errno (0 without a connection). A permission failure with
// no recognised errno counts as read-only.
rtl::TFailureKind SqliteFailureKind(sqlite3 *db, int code) {
  switch (code & kPrimaryCodeBits) {
    case SQLITE_FULL:
      return rtl::TFailureKind::DiskFull;
    case SQLITE_READONLY:
      return rtl::TFailureKind::ReadOnly;
    case SQLITE_CORRUPT:
      return rtl::TFailureKind::Damaged;
    case SQLITE_NOTADB:
      return rtl::TFailureKind::NotDatabase;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: {
      const rtl::TFailureKind kind = rtl::FailureKindOfErrno(db != nullptr ? sqlite3_system_errno(db) : 0);
      if (kind == rtl::TFailureKind::Other && (code & kPrimaryCodeBits) == SQLITE_PERM)
        return rtl::TFailureKind::ReadOnly;
      return kind;
    }
    default:
      return rtl::TFailureKind::Other;
  }
}

void RaiseStorageFailure(sqlite3 *db, int code, const QString &what_failed, const QString &kept) {
  // The error is always kErrEngine; only the text tells the kinds apart.
  Raise(kErrEngine, rtl::FailureText(what_failed, SqliteFailureKind(db, code), kept));
}

void Stmt::Reset() {
  // The bindings are cleared as well, so a statement reused from the cache carries no values from
  // its earlier run. A moved-from statement is left alone.
  if (stmt_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

// ---- Store --------------------------------------------------------------------

int TableInfo::Column(const QString &n) const {
  // A linear, case-insensitive search where the first match wins; -1 when the table has no such
  // column.
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name.compare(n, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

const IndexInfo *TableInfo::FindIndex(const QString &n) const {
  // The pointer is into the table's index vector, which the next LoadCatalogue replaces.
  for (const IndexInfo &i : indexes)
    if (i.name.compare(n, Qt::CaseInsensitive) == 0) return &i;
  return nullptr;
}

namespace {

// The stores open in this process, for AnyStoreChangedElsewhere.
std::vector<Store *> &OpenStores() {
  // The vector is allocated and never freed, so it outlives static destructors, and a Store closed
  // during exit can still remove itself from it.
  static auto &stores = *new std::vector<Store *>;
  return stores;
}

// Where SQLite keeps the file change counter in the database header.
constexpr int kChangeCounterOffset = 24;

}  // namespace

bool ReadChangeCounter(sqlite3 *db, std::uint32_t *counter) {
  // Through SQLite's own descriptor of the file: one this process opened
  // and closed besides would drop every lock SQLite holds on the file (the
  // system keeps such locks per process and file), and another program
  // could then write while a transaction here thinks the file its own.
  sqlite3_file *file = nullptr;
  // Fails when there is no connection, no main file or no file methods; callers take false to mean
  // the file may have changed.
  if (db == nullptr || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr)
    return false;
  unsigned char bytes[4];
  // The counter is the four bytes at kChangeCounterOffset, stored big-endian.
  if (file->pMethods->xRead(file, bytes, sizeof bytes, kChangeCounterOffset) != SQLITE_OK) return false;
  *counter = qFromBigEndian<std::uint32_t>(bytes);
  return true;
}

Store::~Store() { Close(); }

void Store::Close() {
  // The cached statements are finalized before the connection closes; otherwise sqlite3_close_v2
  // would keep the connection until they were gone.
  for (Stmt *s : cache_) delete s;
  cache_.clear();
  auto &stores = OpenStores();
  // Removed from the list, so the process-wide polling functions no longer reach this store.
  stores.erase(std::remove(stores.begin(), stores.end(), this), stores.end());
  counter_known_ = false;
  if (db_) {
    // A transaction still open is rolled back, and the nesting level reset, so nothing is left
    // half-done when the handle closes.
    if (level_ > 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  level_ = 0;
}

void Store::CheckOpen() const {
  if (!db_) Raise(kErrObjectClosed, QString::fromLatin1(kMsgObjectClosed));
}

void Store::Fail(int rc, const QString &context) const {
  // Used for failures of opening, preparing and Exec. Its messages name path_, and `rc` may be a
  // primary or an extended code, hence the mask.
  const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      NoteDamage(path_);
      Raise(kErrDamaged,
            QStringLiteral("Impossibile aprire il database «%1»: il file è danneggiato (%2).").arg(path_, msg));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      Raise(kErrLocked, QStringLiteral("Impossibile usare il database «%1»: un altro programma lo sta usando e non "
                                       "lo ha lasciato libero in tempo.")
                            .arg(path_));
    case SQLITE_READONLY:
      // The extended code is asked of the connection, because an `rc` from opening or preparing
      // may carry only the primary code.
      if (db_ != nullptr && sqlite3_extended_errcode(db_) == SQLITE_READONLY_DBMOVED) RaiseMoved(path_);
      Raise(kErrReadOnly, QString::fromUtf8(kMsgReadOnly));
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      RaiseIfJournalTaken(path_, false);
      RaiseStorageFailure(db_, rc,
                          context.isEmpty() ? QStringLiteral("Il database «%1» non si può usare").arg(path_) : context);
    default:
      // A context given by the caller goes in front of SQLite's message.
      Raise(kErrEngine, context.isEmpty() ? msg : context + QStringLiteral(": ") + msg);
  }
}

bool Store::ChangedElsewhere() {
  // A store without a file: an ODBC source may change at any time; an
  // installable-format source, read once and read-only, never does.
  if (!file_backed_) return !read_only_;
  std::uint32_t counter = 0;
  // A counter that cannot be read counts as a change, so callers reread rather than trust what
  // they hold.
  if (!ReadChangeCounter(db_, &counter)) return true;
  // The first call always reports a change. Later calls report one only when the counter moved
  // since the call before, and the counter is in the file, so this store's own commits move it
  // too.
  const bool changed = !counter_known_ || counter != change_counter_;
  change_counter_ = counter;
  counter_known_ = true;
  return changed;
}

bool AnyStoreChangedElsewhere() {
  bool any = false;
  // The call comes before `||`, so every store is asked and records its counter even after an
  // earlier one has reported a change.
  for (Store *s : OpenStores()) any = s->ChangedElsewhere() || any;
  return any;
}

void ReleaseStoreMemory() {
  for (Store *s : OpenStores())
    if (s->IsOpen()) sqlite3_db_release_memory(s->Db());
}

void Store::InitConnection() {
  // Registered first, so the destructor's Close removes the store from the list even when
  // installing the extensions below throws.
  OpenStores().push_back(this);
  // CreateInMemory sets path_ to ":memory:" before calling this and to its name afterwards, so a
  // store held in memory is never file-backed.
  file_backed_ = !path_.isEmpty() && path_ != QLatin1String(":memory:");
  // Extended codes let Step tell UNIQUE, NOT NULL and CHECK failures apart, and let Fail recognise
  // SQLITE_READONLY_DBMOVED.
  sqlite3_extended_result_codes(db_, 1);
  // A connection that only reads (the archive's judgement, its check, a
  // copy) waits for other programs' commits longer: nobody is typing, and
  // giving up would refuse a backup for a file that is sound.
  const LockPatience &patience = CurrentLockPatience();
  // A store opened read-only waits for the reader's patience, any other for the writer's.
  sqlite3_busy_timeout(db_, read_only_ ? patience.reader_ms : patience.writer_ms);
  // Pages stay in memory up to this size (SQLite keeps 2 MiB): the day's
  // list after a sale reads pages of the journal and the stock all over a
  // large file, and reading them again from the system for every sale cost
  // most of the sale.
  sqlite3_exec(db_, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
  // An extension that fails to install is recorded and the error passed on, so the opening fails.
  try {
    InstallSqliteExtensions(db_);
  } catch (const EJetError &e) {
    RecordError(e);
    throw;
  }
}

std::shared_ptr<Store> Store::Open(const QString &path, bool read_only, bool exclusive) {
  const QFileInfo info(path);
  // A missing path and a directory both raise the "missing" failure before SQLite is involved.
  if (!info.exists() || !info.isFile())
    Raise(kErrFileNotFound, rtl::FailureText(QStringLiteral("Impossibile aprire il database «%1»").arg(path),
                                             rtl::TFailureKind::Missing));
  {
    QFile f(path);
    // The file is opened here only to read its header; the QFile closes at the end of this block,
    // before SQLite opens the file.
    if (!f.open(QIODevice::ReadOnly)) {
      // errno is saved right after the failed open, before anything else can change it.
      const int os_error = errno;
      Raise(kErrCannotOpen,
            os_error == EACCES || os_error == EPERM
                ? QStringLiteral("Impossibile aprire il database «%1»: mancano i permessi per leggerlo.").arg(path)
                : rtl::OsFailureText(QStringLiteral("Impossibile aprire il database «%1»").arg(path), os_error));
    }
    // SQLite's header takes the first 100 bytes of the file; only the first 19 bytes matter to the
    // checks below.
    const QByteArray head = f.read(100);
    // A file whose header carries the older engine's "Standard Jet DB" or "Standard ACE DB"
    // signature is refused with a message on how to convert it.
    if (head.size() >= 19 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4)) &&
        (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB"))
      // Opened for writing, a Jet file is converted before it gets here (takeover.h).
      Raise(kErrUnrecognisedFormat, QStringLiteral("L'archivio \"%1\" è nel formato Jet: aperto in sola lettura non "
                                                   "viene convertito. Aprirlo una volta in scrittura (il programma lo "
                                                   "converte e ne conserva l'originale) o convertirlo con "
                                                   "orbisca-jet-convert. Il file non è stato modificato.")
                                        .arg(QDir::toNativeSeparators(path)));
    // The header of an SQLite file starts with the 16 bytes "SQLite format 3" and a NUL; the
    // explicit length keeps the NUL in the comparison.
    if (!head.startsWith(QByteArray("SQLite format 3\0", 16)))
      Raise(kErrUnrecognisedFormat, QStringLiteral("Formato del database non riconosciuto: il file «%1» non è un "
                                                   "archivio di questo programma.")
                                        .arg(path));
  }
  // SQLite reads a journal left beside the file before anything else, and
  // writes one at every change: a FIFO under its name would hold the
  // opening for ever, a link to nothing stop every write.
  RaiseIfJournalTaken(path, true);
  std::shared_ptr<Store> s(new Store);
  s->path_ = path;
  s->read_only_ = read_only;
  // The connection is read-only or read-write as asked, and without SQLite's locking around each
  // call.
  const int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | kOneThread;
  // VfsFor installs the open guard and chooses the descriptor file system for "/proc/self/fd/"
  // paths.
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &s->db_, flags, VfsFor(path));
  // `s` already owns the handle, which SQLite usually returns even when opening fails, so the
  // destructor closes it when Fail throws.
  if (rc != SQLITE_OK) s->Fail(rc);
  s->InitConnection();
  // Rollback journal: nothing is left beside the file once it is closed.
  if (!read_only) s->Exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
  // In exclusive locking mode SQLite keeps its locks until the connection closes, not just until
  // each transaction ends.
  if (exclusive) s->Exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
  try {
    s->LoadCatalogue();
  } catch (const EJetError &e) {
    // An engine error here, such as a missing MSysObjects table, means a valid SQLite file without
    // the catalogue. Other errors, such as locked or damaged, keep their own numbers.
    if (e.Number() == kErrEngine)
      Raise(kErrUnrecognisedFormat, QStringLiteral("Formato del database non riconosciuto: il file «%1» è un database "
                                                   "SQLite senza il catalogo di questo programma.")
                                        .arg(path));
    throw;
  }
  // Only a writer clears a stale journal; a read-only store does not touch the folder.
  if (!read_only) s->RemoveStaleJournal();
  return s;
}

void Store::RemoveStaleJournal() {
  // A writer killed before it wrote anything into its journal leaves an
  // empty one, which SQLite rightly ignores but keeps beside the file until
  // the next change. Reading the catalogue has rolled back a journal that
  // held anything; under the write lock taken here nobody else is writing;
  // so a journal still there now is nobody's.
  const QString journal = path_ + QStringLiteral("-journal");
  if (!QFileInfo::exists(journal)) return;
  // If the write lock cannot be had, someone else is writing and the journal may be theirs, so it
  // is left in place.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
  // A failed removal is ignored; the empty journal stays until SQLite's next change.
  QFile::remove(journal);
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

std::shared_ptr<Store> Store::Create(const QString &path) {
  // An existing file and a missing folder are refused before SQLite creates anything.
  if (QFileInfo::exists(path)) Raise(kErrDatabaseExists, QStringLiteral("Database already exists: '%1'.").arg(path));
  const QFileInfo info(path);
  if (!info.absoluteDir().exists()) Raise(kErrPathNotValid, QStringLiteral("'%1' is not a valid path.").arg(path));
  std::shared_ptr<Store> s(new Store);
  s->path_ = path;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &s->db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kOneThread, VfsFor(path));
  if (rc != SQLITE_OK) s->Fail(rc);
  s->InitConnection();
  // The journal mode is set before the catalogue tables are created; sqlite3_exec runs each
  // statement of the text in turn.
  s->Exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
  s->Exec(QString::fromLatin1(kCatalogueDdl));
  // Fills the in-memory maps from the tables just made, including the three catalogue tables
  // themselves.
  s->LoadCatalogue();
  return s;
}

std::shared_ptr<Store> Store::CreateScratch(const QString &path) {
  // QFileInfo gives size 0 for a missing file as well. Since opening below has no create flag, a
  // missing file fails there, so the path must already name an empty file.
  if (QFileInfo(path).size() != 0) Raise(kErrDatabaseExists, QStringLiteral("'%1' is not empty.").arg(path));
  std::shared_ptr<Store> s(new Store);
  s->path_ = path;
  const int rc =
      sqlite3_open_v2(QFile::encodeName(path).constData(), &s->db_, SQLITE_OPEN_READWRITE | kOneThread, VfsFor(path));
  if (rc != SQLITE_OK) s->Fail(rc);
  s->InitConnection();
  // The journal stays in memory and writes are not synced, trading durability for speed in this
  // scratch database.
  s->Exec(QStringLiteral("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF"));
  s->Exec(QString::fromLatin1(kCatalogueDdl));
  s->LoadCatalogue();
  return s;
}

std::shared_ptr<Store> Store::CreateInMemory(const QString &name) {
  std::shared_ptr<Store> s(new Store);
  s->path_ = QStringLiteral(":memory:");
  // No file system name is passed: an in-memory database opens no file, so neither guard is
  // needed.
  const int rc = sqlite3_open_v2(":memory:", &s->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kOneThread, nullptr);
  if (rc != SQLITE_OK) s->Fail(rc);
  s->InitConnection();
  // From here on path_ is the given name, which Fail puts in its messages.
  s->path_ = name;
  s->Exec(QString::fromLatin1(kCatalogueDdl));
  s->LoadCatalogue();
  return s;
}

// Only the flag changes; the connection stays as it was opened. The schema-changing methods below
// check the flag, and ChangedElsewhere uses it for stores without a file.
void Store::MakeReadOnly() { read_only_ = true; }

Stmt Store::Prepare(const QString &sql) {
  CheckOpen();
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt *stmt = nullptr;
  // Only the first statement of `sql` is prepared, because the tail pointer is not asked for; use
  // Exec for several statements.
  const int rc = sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) Fail(rc);
  return Stmt(db_, stmt);
}

// Statements are keyed by their exact SQL text; a hit is reset and its bindings cleared before it
// is returned.
Stmt &Store::Cached(const QString &sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    (*it)->Reset();
    return **it;
  }
  // On a miss with more than 200 entries, every cached statement is deleted, so a reference from
  // an earlier Cached call must not be used after a later one.
  if (cache_.size() > 200) {
    for (Stmt *s : cache_) delete s;
    cache_.clear();
  }
  auto *stmt = new Stmt(Prepare(sql));
  cache_.insert(sql, stmt);
  return *stmt;
}

void Store::Atomically(const std::function<void()> &work) {
  // A transaction is opened only when none is running (autocommit on). Inside a caller's
  // transaction, `work` runs within it, and undoing it on failure is left to that caller.
  const bool own_tx = sqlite3_get_autocommit(db_) != 0;
  if (own_tx) Exec(QStringLiteral("BEGIN"));
  try {
    work();
    if (own_tx) Exec(QStringLiteral("COMMIT"));
  } catch (...) {
    // The rollback goes through sqlite3_exec with no error check, so a failing rollback cannot
    // replace the exception that `work` threw.
    if (own_tx) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void Store::Exec(const QString &sql) {
  CheckOpen();
  char *err = nullptr;
  // Runs each statement in `sql`. SQLite's error text is freed here, and Fail builds its message
  // again from the connection with the extended code.
  const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
  if (err) sqlite3_free(err);
  if (rc != SQLITE_OK) Fail(sqlite3_extended_errcode(db_));
}

QString Store::Quote(const QString &name) {
  QString q = name;
  // Embedded double quotes are doubled: a"b becomes "a""b".
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

QString Store::ColumnDecl(const FieldInfo &f, bool is_rowid) {
  const QString n = Quote(f.name);
  // The row id field becomes INTEGER PRIMARY KEY AUTOINCREMENT, SQLite's rowid alias.
  // AUTOINCREMENT keeps its high mark in sqlite_sequence, which NextRowId reads.
  if (is_rowid) return n + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
  QString decl = n;
  switch (f.type) {
    case dbBoolean:
      // Booleans return early, so a "required" flag or a width check is never added to them.
      return decl + QStringLiteral(" INTEGER NOT NULL DEFAULT 0");
    case dbByte:
    case dbInteger:
    case dbLong:
      decl += QStringLiteral(" INTEGER");
      break;
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbDate:
      decl += QStringLiteral(" REAL");
      break;
    case dbText:
    case dbMemo:
      decl += QStringLiteral(" TEXT COLLATE ") + QLatin1String(kCollationName);
      break;
    default:
      decl += QStringLiteral(" BLOB");
      break;
  }
  if (f.required) decl += QStringLiteral(" NOT NULL");
  // Only text with a positive size gets a width check, named "width:<field>" so that Step can name
  // the field. For example, size 30 on Nome gives CONSTRAINT "width:Nome" CHECK (length("Nome") <=
  // 30). Memo fields get none.
  if (f.type == dbText && f.size > 0)
    decl += QStringLiteral(" CONSTRAINT %1 CHECK (length(%2) <= %3)")
                .arg(Quote(QStringLiteral("width:") + f.name), n)
                .arg(f.size);
  return decl;
}

namespace {

// Literal text and dates translate by the locale and the year of the moment.
bool HasLiterals(const QString &sql) { return sql.contains(u'"') || sql.contains(u'\'') || sql.contains(u'#'); }

// Statements kept before the list is started again.
constexpr qsizetype kMaxTranslations = 500;

}  // namespace

void Store::LoadCatalogue() {
  // Everything is rebuilt from the file. Cached translations depend on the catalogue, so they go
  // too, and pointers from FindTable or FindIndex become invalid.
  tables_.clear();
  queries_.clear();
  translations_.clear();
  queries_have_literals_ = false;
  {
    Stmt st =
        Prepare(QStringLiteral("SELECT Name, Type, Attributes, DateCreate, DateUpdate, SQL "
                               "FROM MSysObjects"));
    while (st.Step()) {
      const QString name = st.Value(0, dbText).AsString();
      // Type 5 rows are saved queries kept by lower-cased name; every other row becomes a table.
      if (st.Int(1) == 5) {
        const QString text = st.Value(5, dbText).AsString();
        queries_.insert(name.toLower(), {name, text});
        // One saved query with literals turns off the translation cache for every statement (see
        // Translated).
        if (HasLiterals(text)) queries_have_literals_ = true;
      } else {
        TableInfo t;
        t.name = name;
        t.attributes = static_cast<std::int32_t>(st.Int(2));
        // A Null creation or update date is kept as 0.
        t.created = st.Value(3, dbDouble).IsNull() ? 0 : st.Value(3, dbDouble).AsDouble();
        t.updated = st.Value(4, dbDouble).IsNull() ? 0 : st.Value(4, dbDouble).AsDouble();
        tables_.insert(name.toLower(), t);
      }
    }
  }
  {
    Stmt st =
        Prepare(QStringLiteral("SELECT TableName, Name, Ordinal, Type, Size, Attributes, DefaultValue, Required, "
                               "AllowZeroLength, ValidationRule, ValidationText, Properties FROM MSysColumns "
                               "ORDER BY TableName, Ordinal"));
    while (st.Step()) {
      auto it = tables_.find(st.Value(0, dbText).AsString().toLower());
      // Columns of a table missing from MSysObjects are skipped. The ORDER BY keeps each table's
      // columns in their Ordinal order.
      if (it == tables_.end()) continue;
      FieldInfo f;
      f.name = st.Value(1, dbText).AsString();
      f.ordinal = static_cast<int>(st.Int(2));
      f.type = static_cast<int>(st.Int(3));
      f.size = static_cast<int>(st.Int(4));
      f.attributes = static_cast<int>(st.Int(5));
      f.default_value = rtl::VarToStr(st.Value(6, dbText));
      f.required = st.Int(7) != 0;
      f.allow_zero_length = st.Int(8) != 0;
      f.validation_rule = rtl::VarToStr(st.Value(9, dbText));
      f.validation_text = rtl::VarToStr(st.Value(10, dbText));
      f.properties = ParseProperties(rtl::VarToStr(st.Value(11, dbText)));
      f.source_table = it->name;
      f.source_field = f.name;
      // Records the position of the auto-increment field; if a table had several, the last one
      // would be kept.
      if (f.attributes & dbAutoIncrField) it->rowid_column = static_cast<int>(it->columns.size());
      it->columns.push_back(f);
    }
  }
  {
    Stmt st =
        Prepare(QStringLiteral("SELECT TableName, Name, FieldName, Descending, IsPrimary, IsUnique, Required, "
                               "IgnoreNulls FROM MSysIndexes ORDER BY TableName, Name, Ordinal"));
    while (st.Step()) {
      auto it = tables_.find(st.Value(0, dbText).AsString().toLower());
      if (it == tables_.end()) continue;
      const QString iname = st.Value(1, dbText).AsString();
      IndexInfo *idx = nullptr;
      // Index rows are grouped by name. Primary, unique, required and ignore-nulls come from the
      // first row of each index; later rows only add a field.
      for (IndexInfo &i : it->indexes)
        if (i.name.compare(iname, Qt::CaseInsensitive) == 0) idx = &i;
      if (!idx) {
        it->indexes.push_back({});
        idx = &it->indexes.back();
        idx->name = iname;
        idx->primary = st.Int(4) != 0;
        idx->unique = st.Int(5) != 0;
        idx->required = st.Int(6) != 0;
        idx->ignore_nulls = st.Int(7) != 0;
      }
      idx->fields.emplace_back(st.Value(2, dbText).AsString(), st.Int(3) != 0);
    }
  }
  // The catalogue's own tables, described from SQLite's schema.
  for (const char *sys : {"MSysObjects", "MSysColumns", "MSysIndexes"}) {
    TableInfo t;
    t.name = QString::fromLatin1(sys);
    t.attributes = dbSystemObject;
    Stmt st = Prepare(QStringLiteral("PRAGMA table_info(%1)").arg(Quote(t.name)));
    while (st.Step()) {
      FieldInfo f;
      f.name = st.Value(1, dbText).AsString();
      f.type = TypeFromDecl(st.Value(2, dbText).AsString());
      // Catalogue text columns are given size 255; other types take their default size.
      f.size = f.type == dbText ? 255 : FieldInfo::DefaultSize(f.type);
      f.ordinal = static_cast<int>(t.columns.size());
      f.source_table = t.name;
      f.source_field = f.name;
      t.columns.push_back(f);
    }
    tables_.insert(t.name.toLower(), t);
  }
  catalogue_loaded_ = true;
}

TranslatedSql Store::Translated(const QString &sql, const TranslateOptions &options) {
  // Translating literal text and dates depends on the locale and year of the moment, so such
  // statements, and all statements once a saved query has literals, are translated afresh on every
  // call.
  if (queries_have_literals_ || HasLiterals(sql)) return TranslateSql(sql, Resolver(), options);
  // The key is made of the options' with_rowid flag and the SQL text, for example "r:SELECT ..."
  // versus "-:SELECT ...".
  const QString key = (options.with_rowid ? QStringLiteral("r:") : QStringLiteral("-:")) + sql;
  const auto found = translations_.constFind(key);
  if (found != translations_.cend()) return *found;
  TranslatedSql translated = TranslateSql(sql, Resolver(), options);
  // At 500 entries the whole cache is emptied rather than trimmed.
  if (translations_.size() >= kMaxTranslations) translations_.clear();
  translations_.insert(key, translated);
  return translated;
}

std::vector<std::pair<QString, int>> Store::ColumnsInFile(const QString &table) {
  CheckOpen();
  std::vector<std::pair<QString, int>> columns;
  // A view under the table's name reads like it, but takes no row.
  Stmt kind = Prepare(QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"));
  kind.Bind(1, rtl::Variant(table));
  // Reads the columns actually in the SQLite file, with types from their declarations, not from
  // the catalogue. A missing name or a view gives an empty list.
  if (!kind.Step() || kind.Value(0, dbText).AsString() != QLatin1String("table")) return columns;
  Stmt st = Prepare(QStringLiteral("PRAGMA table_info(%1)").arg(Quote(table)));
  while (st.Step()) columns.emplace_back(st.Value(1, dbText).AsString(), TypeFromDecl(st.Value(2, dbText).AsString()));
  return columns;
}

void Store::ReloadCatalogue() {
  CheckOpen();
  LoadCatalogue();
}

const TableInfo *Store::FindTable(const QString &name) {
  // The pointer is into tables_ and becomes invalid at the next LoadCatalogue, which every schema
  // change here performs.
  auto it = tables_.find(name.toLower());
  return it == tables_.end() ? nullptr : &*it;
}

QStringList Store::TableNames() {
  // Catalogue tables are included, and the names are sorted case-insensitively.
  QStringList names;
  for (const TableInfo &t : tables_) names << t.name;
  names.sort(Qt::CaseInsensitive);
  return names;
}

bool Store::FindQuery(const QString &name, QString *stored_name, QString *sql) {
  auto it = queries_.find(name.toLower());
  if (it == queries_.end()) return false;
  // Either output may be null; `stored_name` gets the name with the case it was saved in.
  if (stored_name) *stored_name = it->first;
  if (sql) *sql = it->second;
  return true;
}

QStringList Store::QueryNames() {
  QStringList names;
  for (const auto &q : queries_) names << q.first;
  names.sort(Qt::CaseInsensitive);
  return names;
}

void Store::MarkUnreadable(const QString &name, int number, const QString &message) {
  // The name is stored lower-cased; CheckReadable trims and lower-cases the name it is asked
  // about, so case and surrounding spaces do not matter.
  unreadable_.insert(name.toLower(), {number, message});
}

void Store::CheckReadable(const QString &name) const {
  const auto it = unreadable_.constFind(name.trimmed().toLower());
  if (it != unreadable_.constEnd()) Raise(it->first, it->second);
}

SourceResolver Store::Resolver() {
  // The lambda keeps `this`, so it must not be used after the store is gone. Tables are looked up
  // before queries. The unreadable check applies only to names that are not tables, so a marked
  // name that is a table still resolves.
  return [this](const QString &name) {
    SourceInfo info;
    if (!tables_.contains(name.toLower())) CheckReadable(name);
    if (const TableInfo *t = FindTable(name)) {
      info.found = true;
      info.name = t->name;
      for (const FieldInfo &f : t->columns) info.columns.push_back({f.name, f.type, f.size});
    } else {
      QString stored, sql;
      if (FindQuery(name, &stored, &sql)) {
        info.found = true;
        info.name = stored;
        info.query_sql = sql;
      }
    }
    return info;
  };
}

void Store::CreateTable(const TableInfo &table) {
  if (read_only_) Raise(kErrReadOnly, QString::fromUtf8(kMsgReadOnly));
  CheckOpen();
  if (table.name.trimmed().isEmpty() || IsCatalogueName(table.name))
    Raise(kErrInvalidArgument, QStringLiteral("Invalid table name '%1'.").arg(table.name));
  if (FindTable(table.name) || FindQuery(table.name, nullptr, nullptr))
    Raise(kErrNameExists, QStringLiteral("Object '%1' already exists.").arg(table.name));
  if (table.columns.empty())
    Raise(kErrInvalidArgument, QStringLiteral("Table '%1' needs at least one field.").arg(table.name));
  // The first auto-increment field becomes the row id; any later one is declared as a plain
  // integer.
  int rowid = -1;
  for (size_t i = 0; i < table.columns.size(); ++i)
    if ((table.columns[i].attributes & dbAutoIncrField) && rowid < 0) rowid = static_cast<int>(i);
  QStringList decls;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    QString decl = ColumnDecl(table.columns[i], static_cast<int>(i) == rowid);
    // A primary key column never holds Null.
    for (const IndexInfo &idx : table.indexes)
      for (const auto &f : idx.fields)
        if (idx.primary && static_cast<int>(i) != rowid &&
            f.first.compare(table.columns[i].name, Qt::CaseInsensitive) == 0)
          decl += QStringLiteral(" CONSTRAINT %1 CHECK (%2 IS NOT NULL)")
                      .arg(Quote(QStringLiteral("key:") + table.columns[i].name), Quote(table.columns[i].name));
    decls << decl;
  }
  try {
    // The table, its catalogue rows and its indexes are created within one transaction, its own or
    // the caller's.
    Atomically([&] {
      Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Quote(table.name), decls.join(QStringLiteral(", "))));
      const double now = rtl::Now();
      Stmt ins = Prepare(QStringLiteral(
          "INSERT INTO MSysObjects (Name, Type, Attributes, DateCreate, DateUpdate) VALUES (?,1,?,?,?)"));
      ins.BindAll({table.name, static_cast<int>(table.attributes), now, now});
      ins.Step();
      int ordinal = 0;
      for (const FieldInfo &f : table.columns) {
        FieldInfo c = f;
        c.ordinal = ordinal++;
        Stmt col = Prepare(
            QStringLiteral("INSERT INTO MSysColumns (TableName, Name, Ordinal, Type, Size, Attributes, DefaultValue,"
                           " Required, AllowZeroLength, ValidationRule, ValidationText, Properties)"
                           " VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
        // The updatable flag is dropped, and each field is marked fixed or variable by its type:
        // text, memo and binary are variable.
        int attrs = c.attributes & ~dbUpdatableField;
        if (c.type != dbText && c.type != dbMemo && c.type != dbLongBinary && c.type != dbBinary)
          attrs |= dbFixedField;
        else
          attrs = (attrs & ~dbFixedField) | dbVariableField;
        // Text takes its size, or 255 when none is given; other types take their default size.
        const int size = c.type == dbText ? (c.size > 0 ? c.size : 255) : FieldInfo::DefaultSize(c.type);
        col.BindAll({table.name, c.name, c.ordinal, c.type, size, attrs,
                     c.default_value.isEmpty() ? rtl::Variant::Null() : rtl::Variant(c.default_value),
                     c.required ? 1 : 0, c.allow_zero_length ? 1 : 0,
                     c.validation_rule.isEmpty() ? rtl::Variant::Null() : rtl::Variant(c.validation_rule),
                     c.validation_text.isEmpty() ? rtl::Variant::Null() : rtl::Variant(c.validation_text),
                     PropertiesText(c.properties)});
        col.Step();
      }
      // Reloaded inside the transaction, so that CreateIndex can find the new table through
      // FindTable.
      LoadCatalogue();
      for (const IndexInfo &i : table.indexes) CreateIndex(table.name, i);
    });
  } catch (...) {
    // After a failure the maps are rebuilt from the file, so they do not describe a table that was
    // rolled back.
    LoadCatalogue();
    throw;
  }
  LoadCatalogue();
  Touch();
}

void Store::AddColumn(const QString &table, const FieldInfo &field) {
  if (read_only_) Raise(kErrReadOnly, QString::fromUtf8(kMsgReadOnly));
  const TableInfo *t = FindTable(table);
  if (!t) Raise(kErrTableNotFound, QStringLiteral("Tabella «%1» non trovata.").arg(table));
  if (t->Column(field.name) >= 0)
    Raise(kErrNameExists, QStringLiteral("Field '%1' already exists in table '%2'.").arg(field.name, t->name));
  if (field.attributes & dbAutoIncrField)
    Raise(kErrInvalidOperation, QStringLiteral("An auto-increment field can only be created with its table."));
  FieldInfo f = field;
  // Step turns the boolean's own NOT NULL into the required-field error, so the flag would only
  // add a second NOT NULL.
  if (f.type == dbBoolean) f.required = false;  // the declaration has its own NOT NULL
  Atomically([&] {
    QString decl = ColumnDecl(f, false);
    if (f.required && f.type != dbBoolean) {
      // SQLite needs a default to add a NOT NULL column to existing rows.
      decl.replace(QStringLiteral(" NOT NULL"), QString());
      f.required = false;
    }
    Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(Quote(t->name), decl));
    Stmt col = Prepare(
        QStringLiteral("INSERT INTO MSysColumns (TableName, Name, Ordinal, Type, Size, Attributes, DefaultValue,"
                       " Required, AllowZeroLength, ValidationRule, ValidationText, Properties)"
                       " VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
    const int size = f.type == dbText ? (f.size > 0 ? f.size : 255) : FieldInfo::DefaultSize(f.type);
    const int attrs = (f.type == dbText || f.type == dbMemo) ? dbVariableField : dbFixedField;
    // The new field's ordinal is the current column count, so it comes last. Its validation rule
    // and text are stored as Null.
    col.BindAll({t->name, f.name, static_cast<int>(t->columns.size()), f.type, size, attrs,
                 f.default_value.isEmpty() ? rtl::Variant::Null() : rtl::Variant(f.default_value), 0,
                 f.allow_zero_length ? 1 : 0, rtl::Variant::Null(), rtl::Variant::Null(),
                 PropertiesText(f.properties)});
    col.Step();
  });
  LoadCatalogue();
  Touch();
}

void Store::CreateIndex(const QString &table, const IndexInfo &index) {
  if (read_only_) Raise(kErrReadOnly, QString::fromUtf8(kMsgReadOnly));
  const TableInfo *t = FindTable(table);
  if (!t) Raise(kErrTableNotFound, QStringLiteral("Tabella «%1» non trovata.").arg(table));
  if (index.name.trimmed().isEmpty() || index.fields.empty())
    Raise(kErrInvalidArgument, QStringLiteral("An index needs a name and at least one field."));
  if (index.fields.size() > 10) Raise(kErrInvalidArgument, QStringLiteral("An index can have at most 10 fields."));
  if (t->FindIndex(index.name)) Raise(kErrNameExists, QStringLiteral("Index '%1' already exists.").arg(index.name));
  if (index.primary)
    for (const IndexInfo &i : t->indexes)
      if (i.primary) Raise(kErrNameExists, QStringLiteral("Primary key already exists."));
  QStringList cols;
  // An index of the row id field alone creates no SQLite index, only its catalogue rows.
  bool only_rowid = index.fields.size() == 1;
  for (const auto &[name, desc] : index.fields) {
    const int c = t->Column(name);
    if (c < 0) Raise(kErrItemNotFound, QStringLiteral("Field '%1' not found in table '%2'.").arg(name, t->name));
    if (c != t->rowid_column) only_rowid = false;
    cols << Quote(t->columns[static_cast<size_t>(c)].name) + (desc ? QStringLiteral(" DESC") : QString());
  }
  const QString tname = t->name;
  try {
    Atomically([&] {
      // The row id column is already unique and ordered.
      if (!only_rowid)
        Exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                 .arg(index.unique || index.primary ? QStringLiteral("UNIQUE ") : QString(),
                      Quote(tname + QStringLiteral(".") + index.name), Quote(tname), cols.join(QStringLiteral(", "))));
      int ordinal = 0;
      for (const auto &[name, desc] : index.fields) {
        Stmt ins = Prepare(
            QStringLiteral("INSERT INTO MSysIndexes (TableName, Name, Ordinal, FieldName, Descending, IsPrimary,"
                           " IsUnique, Required, IgnoreNulls) VALUES (?,?,?,?,?,?,?,?,?)"));
        ins.BindAll({tname, index.name, ordinal++, name, desc ? 1 : 0, index.primary ? 1 : 0,
                     index.unique || index.primary ? 1 : 0, index.required || index.primary ? 1 : 0,
                     index.ignore_nulls ? 1 : 0});
        ins.Step();
      }
    });
  } catch (const EJetError &e) {
    // A unique index refused because of rows already in the table is reported as a duplicate-key
    // error that names the index.
    if (e.Number() == kErrDuplicateKey || e.Description().contains(QLatin1String("UNIQUE")))
      Raise(kErrDuplicateKey, QStringLiteral("Cannot create the unique index '%1': the table holds duplicate "
                                             "values.")
                                  .arg(index.name));
    throw;
  }
  LoadCatalogue();
  Touch();
}

void Store::DropTable(const QString &table) {
  if (read_only_) Raise(kErrReadOnly, QString::fromUtf8(kMsgReadOnly));
  const TableInfo *t = FindTable(table);
  // System tables are reported as not found rather than dropped.
  if (!t || (t->attributes & dbSystemObject))
    Raise(kErrTableNotFound, QStringLiteral("Tabella «%1» non trovata.").arg(table));
  const QString name = t->name;
  Atomically([&] {
    // The table and its catalogue rows go in one transaction, so the two cannot disagree
    // afterwards.
    Exec(QStringLiteral("DROP TABLE %1").arg(Quote(name)));
    for (const char *sql : {"DELETE FROM MSysObjects WHERE Name = ?", "DELETE FROM MSysColumns WHERE TableName = ?",
                            "DELETE FROM MSysIndexes WHERE TableName = ?"}) {
      Stmt st = Prepare(QString::fromLatin1(sql));
      st.Bind(1, name);
      st.Step();
    }
  });
  LoadCatalogue();
  Touch();
}

void Store::DropIndex(const QString &table, const QString &index) {
  if (read_only_) Raise(kErrReadOnly, QString::fromUtf8(kMsgReadOnly));
  const TableInfo *t = FindTable(table);
  if (!t) Raise(kErrTableNotFound, QStringLiteral("Tabella «%1» non trovata.").arg(table));
  const IndexInfo *i = t->FindIndex(index);
  if (!i) Raise(kErrItemNotFound, QStringLiteral("Index '%1' not found.").arg(index));
  // IF EXISTS covers row-id-only indexes, which have catalogue rows but no SQLite index.
  Exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(Quote(t->name + QStringLiteral(".") + i->name)));
  Stmt st = Prepare(QStringLiteral("DELETE FROM MSysIndexes WHERE TableName = ? AND Name = ?"));
  st.BindAll({t->name, i->name});
  st.Step();
  LoadCatalogue();
  Touch();
}

void Store::SaveQuery(const QString &name, const QString &sql) {
  // A table's name cannot be reused for a query. A query with an existing query's name replaces
  // its text.
  if (FindTable(name)) Raise(kErrNameExists, QStringLiteral("Object '%1' already exists.").arg(name));
  const double now = rtl::Now();
  Stmt st =
      Prepare(QStringLiteral("INSERT INTO MSysObjects (Name, Type, Attributes, DateCreate, DateUpdate, SQL) "
                             "VALUES (?,5,0,?,?,?) ON CONFLICT(Name) DO UPDATE SET SQL = excluded.SQL, "
                             "DateUpdate = excluded.DateUpdate"));
  st.BindAll({name, now, now, sql});
  st.Step();
  LoadCatalogue();
}

void Store::DeleteQuery(const QString &name) {
  if (!FindQuery(name, nullptr, nullptr)) Raise(kErrItemNotFound, QString::fromLatin1(kMsgItemNotFound).arg(name));
  Stmt st = Prepare(QStringLiteral("DELETE FROM MSysObjects WHERE Name = ? AND Type = 5"));
  st.Bind(1, name);
  st.Step();
  LoadCatalogue();
}

std::int64_t Store::NextRowId(const QString &table) {
  // The SQL is built once per table name and kept in next_id_sql_; its prepared statement is kept
  // by Cached.
  QString &sql = next_id_sql_[table];
  if (sql.isEmpty())
    sql = QStringLiteral(
              "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?1), 0),"
              " coalesce((SELECT max(rowid) FROM %1), 0))")
              .arg(Quote(table));
  Stmt &st = Cached(sql);
  st.Bind(1, table);
  st.Step();
  // The larger of the sequence's high mark and the largest rowid, plus one. With seq 10 and max 7
  // the result is 11; an empty table with no sequence row gives 1.
  const std::int64_t v = st.Int(0) + 1;
  // Reset right away, so the cached statement does not stay active between calls.
  st.Reset();
  return v;
}

void Store::Begin() {
  CheckOpen();
  // The first level is a real transaction, and each deeper one a savepoint named after the level
  // before it: the second Begin makes jet_t1, the third jet_t2.
  Exec(level_ == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT jet_t%1").arg(level_));
  ++level_;
}

// SQLite ends the whole transaction itself after some failures (a full
// disk, an I/O error): then there is nothing left to commit or roll back,
// and the next transaction starts afresh.
void Store::Commit() {
  CheckOpen();
  if (level_ == 0) Raise(kErrTransaction, QStringLiteral("Commit or Rollback without BeginTrans."));
  try {
    // Level 1 commits everything; deeper levels release their savepoint. At level 2 this is
    // RELEASE jet_t1, the savepoint the second Begin made.
    Exec(level_ == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE jet_t%1").arg(level_ - 1));
  } catch (...) {
    // A refused commit leaves the transaction for the caller to roll back.
    if (sqlite3_get_autocommit(db_) != 0) level_ = 0;
    throw;
  }
  --level_;
}

void Store::Rollback() {
  CheckOpen();
  if (level_ == 0) Raise(kErrTransaction, QStringLiteral("Commit or Rollback without BeginTrans."));
  // The level drops first. From level 2 it becomes 1, which gives ROLLBACK TO jet_t1 followed by
  // RELEASE jet_t1: the inner work is undone and the outer transaction stays open.
  --level_;
  // Autocommit on means SQLite ended the transaction itself, so there is nothing to roll back and
  // every level is cleared.
  if (sqlite3_get_autocommit(db_) != 0)
    level_ = 0;
  else if (level_ == 0)
    Exec(QStringLiteral("ROLLBACK"));
  else
    Exec(QStringLiteral("ROLLBACK TO jet_t%1; RELEASE jet_t%1").arg(level_));
  LoadCatalogue();  // definitions made inside the transaction are gone too
  Touch();
}

}  // namespace jet::detail
