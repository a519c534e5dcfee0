// The engine object, workspaces and the file-level services: create,
// open, compact (a fresh copy written by SQLite) and repair (an integrity
// check that names what is damaged).
#include "platform/jet/engine.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/jet/store.h"
#include "platform/rtl/workfiles.h"

namespace jet {

namespace detail {
const EJetError *LastError();
}

using detail::Raise;

// ---- Workspace ----------------------------------------------------------------------

void Workspace::Prune() const {
  std::erase_if(databases_, [](const std::weak_ptr<Database> &w) {
    auto db = w.lock();
    return !db || !db->IsOpen();
  });
}

DatabasePtr Workspace::OpenDatabase(const QString &path, bool exclusive, bool read_only, const QString &connect) {
  DatabasePtr db = Database::Open(path, exclusive, read_only, connect);
  // A database opened inside a transaction joins it.
  for (int i = 0; i < level_; ++i) db->GetStore().Begin();
  databases_.push_back(db);
  return db;
}

DatabasePtr Workspace::OpenConnection(const QString &name, int options, bool read_only, const QString &connect) {
  (void)options;  // the source's driver decides how it is shared
  if (type_ != dbUseODBC)
    Raise(kErrInvalidOperation, QStringLiteral("Operation is not supported for this type of object."));
  if (!connect.startsWith(QStringLiteral("ODBC;"), Qt::CaseInsensitive))
    Raise(kErrInvalidArgument, QStringLiteral("Invalid argument: a connection needs an ODBC connect string."));
  return OpenDatabase(name, false, read_only, connect);
}

DatabasePtr Workspace::CreateDatabase(const QString &path, const QString &locale, int options) {
  (void)locale;   // one collation for every database
  (void)options;  // one file format
  DatabasePtr db = Database::Create(path);
  databases_.push_back(db);
  return db;
}

int Workspace::DatabaseCount() const {
  Prune();
  return static_cast<int>(databases_.size());
}

DatabasePtr Workspace::Databases(int index) const {
  Prune();
  if (index < 0 || index >= static_cast<int>(databases_.size()))
    Raise(kErrItemNotFound, QStringLiteral("Item not found in this collection (%1).").arg(index));
  return databases_[static_cast<size_t>(index)].lock();
}

void Workspace::BeginTrans() {
  Prune();
  if (level_ >= 5) Raise(3003, QStringLiteral("Could not start transaction; too many transactions already nested."));
  for (auto &w : databases_)
    if (auto db = w.lock()) db->GetStore().Begin();
  ++level_;
}

void Workspace::CommitTrans() {
  Prune();
  if (level_ == 0) Raise(kErrTransaction, QStringLiteral("Commit or Rollback without BeginTrans."));
  for (auto &w : databases_)
    if (auto db = w.lock())
      if (db->GetStore().TransactionLevel() > 0) db->GetStore().Commit();
  --level_;
}

void Workspace::Rollback() {
  Prune();
  if (level_ == 0) Raise(kErrTransaction, QStringLiteral("Commit or Rollback without BeginTrans."));
  // The transaction is over whatever a database answers: a failure must
  // not leave a level open that no later call closes.
  struct LevelDown {
    int &level;
    ~LevelDown() { --level; }
  } down{level_};
  for (auto &w : databases_)
    if (auto db = w.lock())
      if (db->GetStore().TransactionLevel() > 0) {
        db->GetStore().Rollback();
        db->Refresh();
      }
}

void Workspace::Close() {
  while (level_ > 0) Rollback();
  for (auto &w : databases_)
    if (auto db = w.lock()) db->Close();
  databases_.clear();
}

// ---- DBEngine -------------------------------------------------------------------------

DBEngine::DBEngine() = default;

std::shared_ptr<Workspace> DBEngine::CreateWorkspace(const QString &name, const QString &user, const QString &password,
                                                     int type) {
  (void)password;  // files carry no user accounts
  if (type != dbUseJet && type != dbUseODBC)
    Raise(kErrInvalidArgument, QStringLiteral("Invalid argument: workspace type %1.").arg(type));
  return std::make_shared<Workspace>(name.isEmpty() ? QStringLiteral("#Default Workspace#") : name,
                                     user.isEmpty() ? default_user_ : user, type);
}

std::shared_ptr<Workspace> DBEngine::Workspaces(int index) const {
  if (index < 0 || index >= WorkspaceCount())
    Raise(kErrItemNotFound, QStringLiteral("Item not found in this collection (%1).").arg(index));
  return workspaces_[static_cast<size_t>(index)];
}

void DBEngine::AppendWorkspace(std::shared_ptr<Workspace> workspace) { workspaces_.push_back(std::move(workspace)); }

DatabasePtr DBEngine::OpenDatabase(const QString &path, bool exclusive, bool read_only, const QString &connect) {
  if (workspaces_.empty()) AppendWorkspace(CreateWorkspace({}, default_user_, default_password_));
  return workspaces_.front()->OpenDatabase(path, exclusive, read_only, connect);
}

DatabasePtr DBEngine::CreateDatabase(const QString &path, const QString &locale, int options) {
  if (workspaces_.empty()) AppendWorkspace(CreateWorkspace({}, default_user_, default_password_));
  return workspaces_.front()->CreateDatabase(path, locale, options);
}

namespace {

// SQLite's primary result code, without the extended detail.
constexpr int kPrimaryCodeBits = 0xff;

// The text of a compaction that failed, in the user's words; the source
// was left as it was.
QString CompactionFailureText(const QString &source, const QString &target, rtl::TFailureKind kind) {
  return rtl::FailureText(target.isEmpty() || rtl::IsWorkFileName(QFileInfo(target).fileName())
                              // a work file's name says nothing to the user
                              ? QStringLiteral("Impossibile compattare «%1»").arg(source)
                              : QStringLiteral("Impossibile compattare «%1» in «%2»").arg(source, target),
                          kind, QStringLiteral("Il database «%1» non è stato modificato.").arg(source));
}

// Writes the compacted copy of the database that `store` has open to
// `target`, a new file, through SQLite's VACUUM INTO; `store` is only read.
void WriteCompactedCopy(sqlite3 *db, const QString &source, const QString &target) {
  sqlite3_stmt *stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    const QByteArray name = QFile::encodeName(target);
    sqlite3_bind_text(stmt, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  const rtl::TFailureKind kind = detail::SqliteFailureKind(db, rc);
  sqlite3_finalize(stmt);
  if (rc == SQLITE_OK) return;
  // A half-written copy is no copy (nor is its journal); the source is as it was.
  QFile::remove(target);
  QFile::remove(target + QStringLiteral("-journal"));
  const bool damaged = (rc & kPrimaryCodeBits) == SQLITE_CORRUPT || (rc & kPrimaryCodeBits) == SQLITE_NOTADB;
  if (damaged) detail::NoteDamage(source);
  Raise(damaged ? kErrDamaged : kErrEngine, CompactionFailureText(source, target, kind));
}

// How long the compaction waits for the file's lock (another program's
// transaction, or its reading, ends first): CurrentLockPatience().
int CompactionPatienceMs() { return CurrentLockPatience().compaction_ms; }
// How often a compaction that another program's commit overtook is tried.
constexpr int kCompactionAttempts = 3;
// The page cache of the compaction's copy (64 MB, given back when it ends).
constexpr const char *kCompactionCacheSize = "PRAGMA cache_size = -65536";

bool IsBusy(int rc) { return (rc & kPrimaryCodeBits) == SQLITE_BUSY || (rc & kPrimaryCodeBits) == SQLITE_LOCKED; }

[[noreturn]] void RaiseCompactionFailure(sqlite3 *db, int rc, const QString &path) {
  if (IsBusy(rc))
    Raise(kErrLocked, QStringLiteral("Impossibile compattare «%1»: un altro programma sta usando il database e non "
                                     "lo ha lasciato libero in tempo. Il database «%1» non è stato modificato.")
                          .arg(path));
  if ((rc & kPrimaryCodeBits) == SQLITE_CORRUPT) detail::NoteDamage(path);
  Raise((rc & kPrimaryCodeBits) == SQLITE_CORRUPT ? kErrDamaged : kErrEngine,
        CompactionFailureText(path, {}, detail::SqliteFailureKind(db, rc)));
}

std::function<void(const QString &)> &CompactionGap() {
  static std::function<void(const QString &)> gap;
  return gap;
}

// One try of CompactInPlace: false when another program committed between
// the copy and its writing back (the file is then as it was).
bool CompactInPlaceOnce(const QString &path, const QString &work, const std::function<void(const QString &)> &check) {
  auto live = detail::Store::Open(path, false, false);
  struct CloseAtEnd {
    std::shared_ptr<detail::Store> &store;
    ~CloseAtEnd() {
      if (store) store->Close();  // an open transaction ends with nothing written
    }
  } close_live{live};
  sqlite3 *db = live->Db();
  sqlite3_busy_timeout(db, CompactionPatienceMs());
  // No other connection commits from here until the copy is checked.
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) RaiseCompactionFailure(db, rc, path);
  std::uint32_t copied_at = 0;
  if (!detail::ReadChangeCounter(db, &copied_at)) RaiseCompactionFailure(db, SQLITE_IOERR, path);
  {
    // The connection holding the file cannot copy it inside its
    // transaction: a second one reads it, as other readers may. It is
    // SQLite's alone: a descriptor of the file that this process opened and
    // closed besides (as the engine's opening checks do) would drop the
    // locks SQLite holds on it.
    sqlite3 *reader = nullptr;
    struct CloseReader {
      sqlite3 *&db;
      ~CloseReader() { sqlite3_close_v2(db); }
    } close_reader{reader};
    rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                         nullptr);
    if (rc != SQLITE_OK) RaiseCompactionFailure(reader, rc, path);
    sqlite3_busy_timeout(reader, CompactionPatienceMs());
    InstallSqliteExtensions(reader);  // the collation of the text columns' indexes
    // The copy is written through a cache of the reader's size: a small one
    // writes each of its pages out and reads it back several times over.
    sqlite3_exec(reader, kCompactionCacheSize, nullptr, nullptr, nullptr);
    WriteCompactedCopy(reader, path, work);
  }
  check(work);
  auto copy = detail::Store::Open(work, true, false);
  struct CloseCopy {
    std::shared_ptr<detail::Store> &store;
    ~CloseCopy() { store->Close(); }
  } close_copy{copy};
  // The backup takes the file as its transaction begins: the moment others
  // may commit in is kept as short as can be.
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);  // nothing was written
  if (CompactionGap()) CompactionGap()(path);
  sqlite3_backup *backup = sqlite3_backup_init(db, "main", copy->Db(), "main");
  if (backup == nullptr) RaiseCompactionFailure(db, sqlite3_extended_errcode(db), path);
  // The first step only takes the file, for writing, from every other
  // connection; had one committed since the copy, its rows would be lost.
  rc = sqlite3_backup_step(backup, 0);
  std::uint32_t now = 0;
  if (rc == SQLITE_OK && (!detail::ReadChangeCounter(db, &now) || now != copied_at)) {
    sqlite3_backup_finish(backup);  // nothing written
    return false;
  }
  if (rc == SQLITE_OK) rc = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  if (rc == SQLITE_DONE) rc = finished;
  if (rc != SQLITE_OK) RaiseCompactionFailure(db, rc, path);
  return true;
}

}  // namespace

void DBEngine::CompactDatabase(const QString &source, const QString &target, const QString &locale, int options,
                               const QString &password) {
  (void)locale;
  (void)options;
  (void)password;
  if (QFileInfo::exists(target))
    Raise(kErrDatabaseExists, QStringLiteral("Database already exists: '%1'. The compacted copy "
                                             "needs a new file name.")
                                  .arg(target));
  if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
    Raise(kErrInvalidArgument, QStringLiteral("The compacted copy needs a file other than the source."));
  if (!QFileInfo(target).absoluteDir().exists())
    Raise(kErrPathNotValid, QStringLiteral("'%1' is not a valid path.").arg(target));
  auto store = detail::Store::Open(source, true, false);
  try {
    WriteCompactedCopy(store->Db(), source, target);
  } catch (...) {
    store->Close();
    throw;
  }
  store->Close();
}

void DBEngine::CompactInPlace(const QString &path, const QString &work,
                              const std::function<void(const QString &)> &check) {
  for (int attempt = 1; !CompactInPlaceOnce(path, work, check); ++attempt) {
    QFile::remove(work);
    QFile::remove(work + QStringLiteral("-journal"));
    if (attempt == kCompactionAttempts)
      Raise(kErrLocked, QStringLiteral("Impossibile compattare «%1»: un altro programma continua a scrivere nel "
                                       "database. Il database «%1» non è stato modificato.")
                            .arg(path));
  }
}

std::function<void(const QString &)> DBEngine::SetCompactionGap(std::function<void(const QString &)> gap) {
  std::swap(CompactionGap(), gap);
  return gap;
}

void DBEngine::WhileNoneCommits(const QString &path, const std::function<void()> &read) {
  sqlite3 *db = nullptr;
  struct CloseAtEnd {
    sqlite3 *&db;
    ~CloseAtEnd() { sqlite3_close_v2(db); }  // the read transaction ends with it
  } close_db{db};
  int rc =
      sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, CompactionPatienceMs());
    // A statement inside the transaction takes the shared lock and keeps it.
    rc = sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  if (IsBusy(rc))
    Raise(kErrLocked, QStringLiteral("Impossibile copiare «%1»: un altro programma sta scrivendo nel database e non "
                                     "lo ha lasciato libero in tempo. Il database non è stato modificato.")
                          .arg(path));
  read();
}

namespace {

// What the full check says of an index that disagrees with its table
// (a row it lacks, a count that differs, a key it holds twice); the rows
// themselves are whole, and rebuilding the index from them mends it.
bool IndexDisagreement(const QString &line) {
  return (line.startsWith(QLatin1String("row ")) && line.contains(QLatin1String(" missing from index "))) ||
         line.startsWith(QLatin1String("wrong # of entries in index ")) ||
         line.startsWith(QLatin1String("non-unique entry in index "));
}

// The problems of the integrity check of the file at `path`.
QStringList IntegrityProblems(const QString &path, bool quick) {
  auto store = detail::Store::Open(path, true, false);
  QStringList problems;
  try {
    // The quick check reads every page once: keeping them would only cost.
    // The whole check looks each row up in every index of its table, and
    // reads the same index pages again and again through a small cache.
    store->Exec(quick ? QStringLiteral("PRAGMA cache_size = -2000") : QString::fromLatin1(kCompactionCacheSize));
    detail::Stmt st =
        store->Prepare(quick ? QStringLiteral("PRAGMA quick_check(20)") : QStringLiteral("PRAGMA integrity_check(20)"));
    while (st.Step()) {
      const QString line = st.Value(0, dbText).AsString();
      if (line != QLatin1String("ok")) problems << line;
    }
  } catch (const EJetError &e) {
    // Another program that kept the file to itself too long damaged nothing.
    if (e.Number() == kErrLocked) {
      store->Close();
      throw;
    }
    problems << e.Description();
  }
  store->Close();
  return problems;
}

}  // namespace

namespace {
LockPatience &Patience() {
  static LockPatience patience;
  return patience;
}
}  // namespace

const LockPatience &CurrentLockPatience() { return Patience(); }
void SetLockPatience(const LockPatience &patience) { Patience() = patience; }

void DBEngine::RepairDatabase(const QString &path) {
  const QStringList problems = IntegrityProblems(path, false);
  if (problems.isEmpty()) return;
  if (std::all_of(problems.begin(), problems.end(), IndexDisagreement)) {
    // Every index rebuilt from its table under the engine's own text order.
    auto store = detail::Store::Open(path, false, false);
    try {
      store->Exec(QStringLiteral("REINDEX"));
    } catch (const EJetError &) {
      // A key the rows hold twice under the engine's order: no rebuild
      // mends that, and the check below says so.
      store->Close();
      CheckDatabase(path, false);
      return;
    }
    store->Close();
  }
  CheckDatabase(path, false);
}

bool DBEngine::DamageNoted(const QString &path) { return detail::DamageNoted(path); }

void DBEngine::ForgetDamage(const QString &path) { detail::ForgetDamage(path); }

void DBEngine::CheckDatabase(const QString &path, bool quick) {
  const QStringList problems = IntegrityProblems(path, quick);
  if (problems.isEmpty()) return;
  if (std::all_of(problems.begin(), problems.end(), IndexDisagreement))
    Raise(kErrDamaged, QStringLiteral("Il database «%1» ha indici che non corrispondono alle loro tabelle (un altro "
                                      "programma vi ha scritto con un altro ordine dei testi): %2. La riparazione "
                                      "li ricostruisce.")
                           .arg(path, problems.join(QStringLiteral("; "))));
  detail::NoteDamage(path);
  Raise(kErrDamaged, QStringLiteral("Il database «%1» è danneggiato e non si può riparare: %2")
                         .arg(path, problems.join(QStringLiteral("; "))));
}

void DBEngine::Idle(int action) {
  // Cached rows are read again only when a file changed under them.
  if ((action & dbRefreshCache) && detail::AnyStoreChangedElsewhere()) detail::BumpRefreshEpoch();
}

void DBEngine::ReleaseMemory() { detail::ReleaseStoreMemory(); }

int DBEngine::ErrorCount() const { return detail::LastError() ? 1 : 0; }

ErrorInfo DBEngine::Errors(int index) const {
  const EJetError *e = detail::LastError();
  if (!e || index != 0) Raise(kErrItemNotFound, QStringLiteral("Item not found in this collection (%1).").arg(index));
  ErrorInfo info;
  info.number = e->Number();
  info.source = e->Source();
  info.description = e->Description();
  return info;
}

}  // namespace jet
