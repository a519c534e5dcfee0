// The database engine: the object the program creates first, its
// workspaces (user sessions, holding transactions) and the file-level
// services (create, open, compact, repair). Including this header gives the
// whole engine: databases, definitions, recordsets and fields.
//
// Every refusal is an EJetError (number, source, description); the engine
// also keeps the last one, which Errors(0) describes.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/jet/database.h"
#include "platform/jet/jetconst.h"
#include "platform/jet/recordset.h"

namespace jet {

// An entry of the errors collection.
struct ErrorInfo {
  int number = 0;
  QString source;
  QString description;
  QString help_file;
  int help_context = 0;
  int Number() const { return number; }
  const QString &Source() const { return source; }
  const QString &Description() const { return description; }
  const QString &HelpFile() const { return help_file; }
  int HelpContext() const { return help_context; }
};

class Workspace {
 public:
  Workspace(const QString &name, const QString &user, int type) : name_(name), user_(user), type_(type) {}
  const QString &Name() const { return name_; }
  const QString &UserName() const { return user_; }
  int Type() const { return type_; }
  int DefaultCursorDriver() const { return cursor_driver_; }
  void SetDefaultCursorDriver(int v) { cursor_driver_ = v; }

  DatabasePtr OpenDatabase(const QString &path, bool exclusive = false, bool read_only = false,
                           const QString &connect = {});
  // An ODBC workspace's connection to the source an "ODBC;" connect
  // string names (the same database object as OpenDatabase gives); a Jet
  // workspace refuses it (3219), as does another connect string.
  DatabasePtr OpenConnection(const QString &name, int options, bool read_only, const QString &connect);
  // Refuses an existing file (3204).
  DatabasePtr CreateDatabase(const QString &path, const QString &locale = {}, int options = 0);
  int DatabaseCount() const;
  DatabasePtr Databases(int index) const;

  // Transactions over every database open in the workspace; they nest.
  void BeginTrans();
  void CommitTrans();
  void Rollback();
  int TransactionLevel() const { return level_; }
  void Close();

 private:
  void Prune() const;
  QString name_;
  QString user_;
  int type_;
  int cursor_driver_ = -1;
  int level_ = 0;
  mutable std::vector<std::weak_ptr<Database>> databases_;
};

class DBEngine {
 public:
  DBEngine();
  QString Version() const { return QStringLiteral("3.6"); }
  const QString &SystemDB() const { return system_db_; }
  void SetSystemDB(const QString &v) { system_db_ = v; }
  const QString &DefaultUser() const { return default_user_; }
  void SetDefaultUser(const QString &v) { default_user_ = v; }
  const QString &DefaultPassword() const { return default_password_; }
  void SetDefaultPassword(const QString &v) { default_password_ = v; }
  int DefaultType() const { return default_type_; }
  void SetDefaultType(int v) { default_type_ = v; }
  int LoginTimeout() const { return 20; }

  std::shared_ptr<Workspace> CreateWorkspace(const QString &name, const QString &user, const QString &password,
                                             int type = dbUseJet);
  int WorkspaceCount() const { return static_cast<int>(workspaces_.size()); }
  std::shared_ptr<Workspace> Workspaces(int index) const;
  void AppendWorkspace(std::shared_ptr<Workspace> workspace);

  // On the default workspace (created on first use).
  DatabasePtr OpenDatabase(const QString &path, bool exclusive = false, bool read_only = false,
                           const QString &connect = {});
  DatabasePtr CreateDatabase(const QString &path, const QString &locale = {}, int options = 0);

  // Writes a compacted copy of `source` to `target`; refuses an existing
  // target (3204) and never touches the source. `password` is accepted for
  // the callers' sake (";pwd=..."); files carry none.
  void CompactDatabase(const QString &source, const QString &target, const QString &locale = {}, int options = 0,
                       const QString &password = {});
  // Compacts the database at `path` where it lies, under SQLite's own
  // locks, so that a connection another program keeps open on the file goes
  // on with the compacted file and nothing any connection committed is
  // lost. Writers are held off (readers are not) while the compacted copy
  // is written to `work` (a new file, left for the caller to remove) and
  // `check` looks at it (it refuses the copy by raising); the copy is then
  // written back over the file's pages by SQLite's backup, in one
  // transaction of the file's own, which readers wait for: a kill or a full
  // disk meanwhile leaves the file as it was (its journal). Should another
  // program commit in the moment between the two, the file is left as it
  // was and the whole is tried again; in the end it is refused in Italian.
  void CompactInPlace(const QString &path, const QString &work, const std::function<void(const QString &)> &check);
  // Runs `gap` (for tests) in the moment between the compaction's release
  // of the file and its writing back, where another program may commit.
  // Empty: nothing. Returns the one it replaces.
  static std::function<void(const QString &path)> SetCompactionGap(std::function<void(const QString &path)> gap);
  // Runs `read` while no connection can commit to the database at `path`
  // (SQLite's shared lock, held by a connection of its own), so that a copy
  // of the file taken meanwhile is a whole database even while another
  // program writes it. A file SQLite cannot open as a database is read all
  // the same (the reading says what is wrong with it); a lock not given
  // within 10 s is refused in Italian, before anything is read.
  static void WhileNoneCommits(const QString &path, const std::function<void()> &read);
  // Checks the file's integrity (the full check) and mends what can be
  // mended without loss: indexes that disagree with their tables (another
  // program wrote the file under a text order other than the engine's)
  // are rebuilt from the rows, and the file is checked again. A damaged
  // file raises 3049 saying what is wrong.
  void RepairDatabase(const QString &path);
  // Checks the file for damage without changing it: with `quick`, SQLite's
  // quick check (every page read, the structure of every table and index
  // and every record checked, indexes not compared with their rows); else
  // the full integrity check. A damaged file raises 3049 saying what is
  // wrong; a file that is no database of this program raises 3343. Indexes
  // that only disagree with their rows also raise 3049, but are not noted
  // as damage (DamageNoted): no row is lost, and the repair mends them.
  void CheckDatabase(const QString &path, bool quick);
  // Whether the engine found the file at `path` damaged in this run, in
  // any statement, at opening, in a check or a compaction: the program
  // must not take such a file for a sound one (a backup of it would replace
  // the last good copy). ForgetDamage clears the note (a file put back).
  static bool DamageNoted(const QString &path);
  static void ForgetDamage(const QString &path);
  // dbRefreshCache: rows read before are read again from the file when
  // next reached (changes of other programs show). dbFreeLocks: no lock
  // outlives a call, so there is nothing to free.
  void Idle(int action = 0);
  // Gives back the memory the open files' caches took for rows read before
  // (a long list) and no longer need; they read from the file again.
  static void ReleaseMemory();

  int ErrorCount() const;
  ErrorInfo Errors(int index) const;

 private:
  QString system_db_;
  QString default_user_ = QStringLiteral("Admin");
  QString default_password_;
  int default_type_ = dbUseJet;
  std::vector<std::shared_ptr<Workspace>> workspaces_;
};

}  // namespace jet
