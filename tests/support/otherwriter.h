// Another program that writes the shop's database while this one works: a
// child process with a SQLite connection of its own, kept open all along,
// that adds a journal row every few milliseconds and notes every row SQLite
// confirmed to it. The database is opened shared, so nothing stops such a
// program; whatever SQLite confirmed to it must stay in the file. Header
// only: the tests that use it link SQLite through the engine.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <QThread>
#include <cstdio>

#include "platform/jet/jetsql.h"

namespace test_support {

class OtherWriter {
 public:
  // The article code of its rows; each row's purchase price is its number.
  static constexpr const char *kCode = "999000000000000000";

  // Starts writing `database` at once; the confirmed numbers go to
  // `confirmed_file`, one a line.
  OtherWriter(const QString &database, const QString &confirmed_file, int interval_ms = 5)
      : confirmed_file_(confirmed_file) {
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) != 0) return;
    const QByteArray path = QFile::encodeName(database), out_path = QFile::encodeName(confirmed_file);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(stop[1]);
      ::_exit(Write(path.constData(), out_path.constData(), stop[0], interval_ms));
    }
    ::close(stop[0]);
    if (pid < 0) {
      ::close(stop[1]);
      return;
    }
    pid_ = pid;
    stop_ = stop[1];
  }
  OtherWriter(const OtherWriter &) = delete;
  OtherWriter &operator=(const OtherWriter &) = delete;
  ~OtherWriter() { Stop(); }

  bool Started() const { return pid_ > 0; }

  // Ends the writer (it finishes the row it is writing and closes its
  // connection); false when it did not end well.
  bool Stop() {
    if (pid_ <= 0) return exited_well_;
    ::close(stop_);
    int status = 0;
    exited_well_ = ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    return exited_well_;
  }

  // The numbers of the rows SQLite confirmed so far.
  QList<int> Confirmed() const {
    QList<int> numbers;
    QFile f(confirmed_file_);
    if (!f.open(QIODevice::ReadOnly)) return numbers;
    QList<QByteArray> lines = f.readAll().split('\n');
    lines.removeLast();  // what follows the last line's end is still being written
    for (const QByteArray &line : lines) numbers << line.toInt();
    return numbers;
  }

  // Waits until `count` more rows than `after` are confirmed; false when
  // they are not within `timeout_ms`.
  bool WaitForConfirmed(qsizetype count, qsizetype after = 0, int timeout_ms = 30000) const {
    QElapsedTimer clock;
    clock.start();
    while (Confirmed().size() < after + count) {
      if (clock.elapsed() > timeout_ms) return false;
      QThread::msleep(5);
    }
    return true;
  }

  // The confirmed rows that `database` does not hold.
  QList<int> Missing(const QString &database) const {
    QSet<int> held;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      jet::InstallSqliteExtensions(db);
      sqlite3_busy_timeout(db, kPatienceMs);
      sqlite3_stmt *st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT Prezzo_A FROM Giornale WHERE Barcode18 = ?1", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, kCode, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) held.insert(sqlite3_column_int(st, 0));
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    QList<int> missing;
    for (const int n : Confirmed())
      if (!held.contains(n)) missing << n;
    return missing;
  }

 private:
  // How long a commit may wait for the file's lock: SQLite makes every
  // writer wait while another one holds the file.
  static constexpr int kPatienceMs = 60000;

  // The child's work; its exit status.
  static int Write(const char *path, const char *out_path, int stop, int interval_ms) {
    const int out = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    sqlite3 *db = nullptr;
    if (out < 0 || sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
    try {
      jet::InstallSqliteExtensions(db);
    } catch (...) {
      return 1;
    }
    sqlite3_busy_timeout(db, kPatienceMs);
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO Giornale (Data, Barcode18, Quantita, Prezzo_V, Tipo, Prezzo_A) "
                           "VALUES (46100, ?1, 1, 2.5, 'C', ?2)",
                           -1, &insert, nullptr) != SQLITE_OK)
      return 1;
    int failures = 0;
    for (int n = 1;; ++n) {
      pollfd ended{stop, POLLIN, 0};
      if (::poll(&ended, 1, interval_ms) != 0) break;  // the test closed the pipe
      sqlite3_bind_text(insert, 1, kCode, -1, SQLITE_STATIC);
      sqlite3_bind_int(insert, 2, n);
      if (sqlite3_step(insert) == SQLITE_DONE) {
        char line[16];
        const int size = std::snprintf(line, sizeof line, "%d\n", n);
        if (::write(out, line, static_cast<size_t>(size)) != size) return 1;
      } else {
        ++failures;  // not confirmed: nothing to keep
      }
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool closed = sqlite3_close(db) == SQLITE_OK;
    ::close(out);
    return closed && failures == 0 ? 0 : 2;
  }

  QString confirmed_file_;
  pid_t pid_ = -1;
  int stop_ = -1;
  bool exited_well_ = false;
};

// Another program that takes the database to itself for a while: a child
// process that takes SQLite's exclusive lock (nobody else reads or writes
// meanwhile), adds one journal row (the article code above, purchase price
// 0), holds the lock for `hold_ms` and commits.
class LockHolder {
 public:
  LockHolder(const QString &database, int hold_ms) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    const QByteArray path = QFile::encodeName(database);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      ::_exit(Hold(path.constData(), ready[1], hold_ms));
    }
    ::close(ready[1]);
    if (pid < 0) {
      ::close(ready[0]);
      return;
    }
    pid_ = pid;
    ready_ = ready[0];
  }
  LockHolder(const LockHolder &) = delete;
  LockHolder &operator=(const LockHolder &) = delete;
  ~LockHolder() {
    Finished();
    if (ready_ >= 0) ::close(ready_);
  }

  // Waits until the child holds the lock; false when it did not take it.
  bool Held() {
    if (pid_ <= 0 || ready_ < 0) return false;
    char byte = 0;
    return ::read(ready_, &byte, 1) == 1;
  }
  // Waits for the child's commit and end; true when it committed.
  bool Finished() {
    if (pid_ <= 0) return committed_;
    int status = 0;
    committed_ = ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    return committed_;
  }

 private:
  static int Hold(const char *path, int ready, int hold_ms) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
    try {
      jet::InstallSqliteExtensions(db);
    } catch (...) {
      return 1;
    }
    constexpr int kPatienceMs = 60000;
    sqlite3_busy_timeout(db, kPatienceMs);
    if (sqlite3_exec(db,
                     "BEGIN EXCLUSIVE; INSERT INTO Giornale (Data, Barcode18, Quantita, Prezzo_V, Tipo, Prezzo_A) "
                     "VALUES (46100, '999000000000000000', 1, 2.5, 'C', 0)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
      return 1;
    if (::write(ready, "h", 1) != 1) return 1;
    ::poll(nullptr, 0, hold_ms);
    const bool committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    return sqlite3_close(db) == SQLITE_OK && committed ? 0 : 2;
  }

  pid_t pid_ = -1;
  int ready_ = -1;
  bool committed_ = false;
};

}  // namespace test_support
