// Endings asked at awkward moments: the system's termination signal in the
// first moments of a start and while an archive of the old program is being
// converted, and the window's close request while the start-up runs. Each
// ends in order with status 0, loses nothing and leaves nothing behind; a
// close that came too early is honoured once the start-up is over and never
// stops the later ones.
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "platform/jet/jetsql.h"

#include "tests/program/program_fixture.h"
#include "tests/support/otherwriter.h"

namespace program_test {
namespace {

QByteArray Bytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stock rows' codes and titles, as the database holds them.
QStringList StockRows(const QString &database) {
  QStringList rows;
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    jet::InstallSqliteExtensions(db);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT Barcode18, Testata FROM Giacenza ORDER BY Barcode18", -1, &st, nullptr) ==
        SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        rows << QStringLiteral("%1 %2").arg(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return rows;
}

class EndingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString why = WhyNotRunnable();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
  }
  // What an orderly end shows whenever it came: status 0, the database as
  // it was (no registration was typed), the shutdown's archive when the
  // archives had opened, sound, and nothing left behind.
  static void ExpectOrderlyEnd(ProgramRun &run, const DataFolder &folder, int status, int journal_rows) {
    EXPECT_EQ(status, 0) << run.Log().toStdString();
    EXPECT_FALSE(run.Crashed());
    // Archives the start-up opened are closed by the shutdown, backup
    // included; a start that never opened them has nothing to close.
    if (run.Log().contains(QStringLiteral("start-up: archives open"))) {
      EXPECT_TRUE(run.Log().contains(QStringLiteral("exit: archive written"))) << run.Log().toStdString();
    }
    const Soundness db = CheckDatabase(folder.Database());
    EXPECT_TRUE(db.Sound()) << db.Describe().toStdString();
    EXPECT_EQ(db.journal_rows, journal_rows);
    if (QFile::exists(folder.Backup())) {
      const Soundness backup = folder.CheckBackup();
      EXPECT_TRUE(backup.Sound()) << backup.Describe().toStdString();
    }
    EXPECT_TRUE(folder.Leftovers().isEmpty()) << folder.Leftovers().join(QLatin1Char(' ')).toStdString();
  }
};

// The program catches the signals from the first line of its main; before
// that (the system loading its libraries, some tens of milliseconds) a
// signal still ends it by its default action. The signal goes at the given
// moment, or as soon as the program catches it when that is later.
TEST_F(EndingTest, ASignalInTheFirstMomentsOfAStartEndsInOrder) {
  for (const auto &[signal, delay_ms] :
       std::vector<std::pair<int, int>>{{SIGTERM, 50}, {SIGTERM, 150}, {SIGTERM, 300}, {SIGHUP, 150}, {SIGTERM, 0}}) {
    SCOPED_TRACE(QStringLiteral("signal %1 after %2 ms").arg(signal).arg(delay_ms).toStdString());
    DataFolder folder;
    const int rows = CheckDatabase(folder.Database()).journal_rows;
    ProgramRun run(folder);
    const qint64 catching = run.WaitUntilCatching(signal);
    ASSERT_GE(catching, 0) << run.Log().toStdString();
    if (catching < delay_ms) QThread::msleep(static_cast<unsigned long>(delay_ms - catching));
    run.Kill(signal);
    ExpectOrderlyEnd(run, folder, run.WaitForExit(), rows);
    std::printf("signal %d: caught from %lld ms, sent at %lld ms\n", signal, static_cast<long long>(catching),
                static_cast<long long>(std::max<qint64>(catching, delay_ms)));
  }
}

// The converter runs as a child process of the program while an archive of
// the old program is taken over; the signal comes while it runs. The real
// converter reads the test file in some milliseconds, and a fast machine
// is done before a look at the processes finds it: it is started through a
// script that waits a little first (longer on a slowed run), so the signal
// always meets it running.
TEST_F(EndingTest, ASignalDuringTheTakeoverOfAnOldArchiveEndsInOrder) {
  const QString jet = QStringLiteral(ORBISCA_TEST_JET_DIR "/nwind.mdb");
  ASSERT_TRUE(QFile::exists(jet)) << jet.toStdString();
  const QByteArray original = Bytes(jet);
  DataFolder folder;
  QFile::remove(folder.Database());
  ASSERT_TRUE(QFile::copy(jet, folder.Database()));
  QFile::setPermissions(folder.Database(), QFile::ReadOwner | QFile::WriteOwner);
  QTemporaryDir tools;
  const QString converter = tools.filePath(QStringLiteral("orbisca-jet-convert"));
  {
    QFile script(converter);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nsleep %1\nexec '" ORBISCA_JET_CONVERTER_PATH "' \"$@\"\n")
                     .arg(Patience(3000) / 1000)
                     .toUtf8());
  }
  QFile::setPermissions(converter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("ORBISCA_JET_CONVERTER", QFile::encodeName(converter));
  ProgramRun run(folder);
  qunsetenv("ORBISCA_JET_CONVERTER");
  ASSERT_TRUE(run.WaitForChild(QStringLiteral("orbisca-jet-convert"))) << run.Log().toStdString();
  run.Kill(SIGTERM);
  const int status = run.WaitForExit();
  EXPECT_EQ(status, 0) << run.Log().toStdString();
  EXPECT_FALSE(run.Crashed());
  EXPECT_TRUE(run.Log().contains(QStringLiteral("end of session asked"))) << run.Log().toStdString();
  // The old archive is kept byte for byte, converted or not.
  const QString kept = folder.File(QStringLiteral("orbisca4 (Jet).mdb"));
  EXPECT_EQ(QFile::exists(kept) ? Bytes(kept) : Bytes(folder.Database()), original);
  QStringList left = folder.Leftovers();
  left.removeAll(QStringLiteral("orbisca4 (Jet).mdb"));
  EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// A message or a dialog waiting for an answer does not hold the end: it is
// closed and the shutdown runs, backup included.
TEST_F(EndingTest, ASignalWhileAMessageOrADialogWaitsEndsInOrder) {
  for (const QString &opener : {QStringLiteral("alt+n m"), QStringLiteral("alt+m")}) {
    SCOPED_TRACE(opener.toStdString());
    DataFolder folder;
    const int rows = CheckDatabase(folder.Database()).journal_rows;
    ProgramRun run(folder);
    ASSERT_TRUE(run.WaitForLog(QStringLiteral("start-up: archives open"))) << run.Log().toStdString();
    // The help menu's manual, missing from the data folder, is said in a
    // message; the maintenance is a dialog of its own.
    const QStringList keys = opener.split(QLatin1Char(' '));
    if (keys.size() > 1)
      ASSERT_TRUE(run.PickFromMenu({keys.first()}, keys[1]));
    else
      ASSERT_TRUE(run.Key(keys.first()));
    ASSERT_NE(run.OtherWindow(), 0UL);
    run.Kill(SIGTERM);
    const int status = run.WaitForExit(20000);
    EXPECT_TRUE(run.Log().contains(QStringLiteral("exit: archive written"))) << run.Log().toStdString();
    ExpectOrderlyEnd(run, folder, status, rows);
  }
}

// The signal comes while a row is being typed in the stock archive's
// window: a row that can be saved is saved, one that cannot (a code that
// is already there) is given up, and a window over an archive refused at
// start has nothing to save; none of them holds the end.
TEST_F(EndingTest, ASignalWhileAnArchiveRowIsBeingTypedEndsInOrder) {
  // The first row's cells in the archive window: its code and its title.
  const QPoint code{60, 26}, title{277, 26};
  const struct {
    const char *name;
    QPoint cell;
    const char *keys;  // typed in the cell
    bool damaged;      // the database is a text file: refused at start
    const char *first_row;
  } cases[] = {
      {"a title typed", title, "F2 space b i s", false, "80012345 Articolo 4 bis"},
      {"a code that is already there", code, "F2 ctrl+a 8 0 0 1 2 3 4 5 6 7 8 9 0", false, "80012345 Articolo 4"},
      {"the archive refused at start", code, "F2 x", true, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder folder;
    const int rows = CheckDatabase(folder.Database()).journal_rows;
    if (c.damaged) {
      QFile f(folder.Database());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write("Elenco fornitori\r\n");
    }
    const QByteArray before = Bytes(folder.Database());
    ProgramRun run(folder);
    ASSERT_TRUE(run.WaitForLog(QStringLiteral("start-up: archives"))) << run.Log().toStdString();
    ASSERT_NE(run.MainWindow(), 0UL);
    if (c.damaged) {
      ASSERT_TRUE(run.AnswerDialog());
    }
    ASSERT_TRUE(run.Key(QStringLiteral("alt+g")));
    const unsigned long archive = run.OtherWindow();
    ASSERT_NE(archive, 0UL);
    // The archive window takes the keyboard as it shows; the cell is
    // clicked and typed into once it has it.
    ASSERT_TRUE(run.WaitForKeyboard(archive));
    ASSERT_TRUE(run.ClickIn(archive, c.cell.x(), c.cell.y()));
    for (const QString &key : QString::fromLatin1(c.keys).split(QLatin1Char(' '))) ASSERT_TRUE(run.KeyToFocus(key));
    // The signal comes once the program has taken the keys in: the row is
    // being typed.
    ASSERT_TRUE(run.InputTaken()) << run.Log().toStdString();
    run.Kill(SIGTERM);
    const int status = run.WaitForExit(20000);
    if (c.damaged) {
      EXPECT_EQ(status, 0) << run.Log().toStdString();
      EXPECT_TRUE(run.Log().contains(QStringLiteral("exit: archive kept (damaged)"))) << run.Log().toStdString();
      EXPECT_TRUE(Bytes(folder.Database()) == before);
      continue;
    }
    EXPECT_EQ(StockRows(folder.Database()).value(0), QString::fromLatin1(c.first_row));
    EXPECT_EQ(StockRows(folder.Database()).size(), kArticles.size());
    ExpectOrderlyEnd(run, folder, status, rows);
  }
}

// Whether the program takes a close request of its window: noted during the
// start-up, or the shutdown starts, or (before any start-up) it just ends.
bool CloseTaken(ProgramRun &run) {
  QElapsedTimer t;
  t.start();
  while (run.Running() && !run.Log().contains(QStringLiteral("close asked during the start-up")) &&
         !run.Log().contains(QStringLiteral("shutdown: started"))) {
    if (t.elapsed() > Patience(10000)) return false;
    QThread::msleep(10);
  }
  return true;
}

// The close request at 0, 0.1, 0.2 and 0.3 s after the window shows, five
// times each: the program ends every time with status 0, in order.
TEST_F(EndingTest, TheWindowsCloseRequestDuringTheStartUpIsHonouredOnceItIsOver) {
  int ended = 0, tries = 0;
  for (int round = 0; round < 5; ++round) {
    for (const int delay_ms : {0, 100, 200, 300}) {
      SCOPED_TRACE(QStringLiteral("close %1 ms after the window, round %2").arg(delay_ms).arg(round).toStdString());
      ++tries;
      DataFolder folder;
      const int rows = CheckDatabase(folder.Database()).journal_rows;
      ProgramRun run(folder);
      const unsigned long window = run.MainWindow();
      ASSERT_NE(window, 0UL) << run.Log().toStdString();
      QThread::msleep(static_cast<unsigned long>(delay_ms));
      ASSERT_TRUE(SendCloseRequest(window));
      if (!CloseTaken(run)) {
        // Not taken: a later close request must still work.
        ADD_FAILURE() << "the close request was lost: " << run.Log().toStdString();
        SendCloseRequest(window);
      }
      const int status = run.WaitForExit();
      if (status == 0) ++ended;
      ExpectOrderlyEnd(run, folder, status, rows);
    }
  }
  std::printf("close requests during the start-up: %d of %d ended with status 0\n", ended, tries);
}

// The database is opened shared: another program keeps it open and commits
// a journal row every few milliseconds from the start of the day to after
// the end. "Backup" and the exit repair, compact and archive the file;
// every row SQLite confirmed to the other program is in the file
// afterwards, the archives are sound, and nothing is shown.
TEST_F(EndingTest, RowsAnotherProgramCommitsDuringTheBackupAndTheExitAreKept) {
  DataFolder folder(20000);
  // Rows the other program commits before "Backup", between it and the
  // exit, and after the exit.
  constexpr int kRowsBetween = 50;
  QTemporaryDir elsewhere;
  ProgramRun run(folder);
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("start-up: archives open"))) << run.Log().toStdString();
  test_support::OtherWriter writer(folder.Database(), elsewhere.filePath(QStringLiteral("confermati.txt")));
  ASSERT_TRUE(writer.Started());
  ASSERT_TRUE(writer.WaitForConfirmed(kRowsBetween));
  qsizetype done = writer.Confirmed().size();
  ASSERT_TRUE(run.Click(kBackupButton.x(), kBackupButton.y()));
  QElapsedTimer clock;
  clock.start();
  while (!QFile::exists(folder.Backup()) && clock.elapsed() < Patience(60000)) QThread::msleep(20);
  ASSERT_TRUE(QFile::exists(folder.Backup())) << run.Log().toStdString();
  ASSERT_TRUE(run.InputTaken(Patience(60000)));
  EXPECT_TRUE(writer.WaitForConfirmed(kRowsBetween, done)) << "the other program stopped writing after \"Backup\"";
  const Soundness by_button = folder.CheckBackup();
  EXPECT_TRUE(by_button.Sound()) << by_button.Describe().toStdString();
  done = writer.Confirmed().size();
  ASSERT_TRUE(run.Key(QStringLiteral("alt+u")));
  EXPECT_EQ(run.WaitForExit(Patience(60000)), 0) << run.Log().toStdString();
  EXPECT_TRUE(writer.WaitForConfirmed(kRowsBetween, done)) << "the other program stopped writing after the exit";
  EXPECT_TRUE(writer.Stop());
  EXPECT_TRUE(run.Log().contains(QStringLiteral("exit: archive written"))) << run.Log().toStdString();
  EXPECT_TRUE(ShownMessages(run.Log()).isEmpty()) << run.Log().toStdString();
  const QList<int> missing = writer.Missing(folder.Database());
  EXPECT_EQ(missing, QList<int>{}) << writer.Confirmed().size() << " rows confirmed";
  std::printf("[ figures  ] another program's rows through \"Backup\" and the exit: %lld confirmed, %lld missing\n",
              static_cast<long long>(writer.Confirmed().size()), static_cast<long long>(missing.size()));
  const Soundness at_exit = folder.CheckBackup();
  EXPECT_TRUE(at_exit.Sound()) << at_exit.Describe().toStdString();
  EXPECT_TRUE(folder.Leftovers().isEmpty()) << folder.Leftovers().join(QLatin1Char(' ')).toStdString();
}

// Another X client destroys the main window (xdotool's "windowclose")
// instead of asking it to close: the program ends as on a close request,
// with its backup and status 0, not running on with no window.
TEST_F(EndingTest, AMainWindowAnotherClientDestroysEndsTheProgramInOrder) {
  DataFolder folder;
  const int rows = CheckDatabase(folder.Database()).journal_rows;
  ProgramRun run(folder);
  const unsigned long window = run.MainWindow();
  ASSERT_NE(window, 0UL) << run.Log().toStdString();
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("start-up: archives open"), Patience(30000))) << run.Log().toStdString();
  ASSERT_TRUE(DestroyWindow(window));
  const int status = run.WaitForExit(Patience(30000));
  ExpectOrderlyEnd(run, folder, status, rows);
  EXPECT_TRUE(run.Log().contains(QStringLiteral("exit: archive written"))) << run.Log().toStdString();
}

// With a FIFO under the settings file's name the start says so in a
// message, once; a close request that comes while it waits is carried out
// once it is answered, in order and with status 0.
TEST_F(EndingTest, TheWindowsCloseRequestWhileAStartMessageWaitsIsHonouredOnceItIsAnswered) {
  DataFolder folder;
  const int rows = CheckDatabase(folder.Database()).journal_rows;
  const QByteArray fifo = QFile::encodeName(folder.File(QStringLiteral("orbiscacfg.ini")));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  ProgramRun run(folder);
  const unsigned long window = run.MainWindow();
  ASSERT_NE(window, 0UL) << run.Log().toStdString();
  const unsigned long notice = run.OtherWindow();
  ASSERT_NE(notice, 0UL) << run.Log().toStdString();
  ASSERT_TRUE(SendCloseRequest(window));
  // Taken in, and the message still waits for its answer.
  ASSERT_TRUE(run.InputTaken()) << run.Log().toStdString();
  EXPECT_TRUE(run.Running());
  ASSERT_TRUE(run.AnswerDialog()) << run.Log().toStdString();
  QElapsedTimer t;
  t.start();
  while (run.Running() && t.elapsed() < Patience(30000)) run.AnswerDialog(300);
  const int status = run.WaitForExit(Patience(10000));
  ExpectOrderlyEnd(run, folder, status, rows);
  EXPECT_EQ(ShownMessages(run.Log()).filter(QStringLiteral("Le impostazioni")).size(), 1) << run.Log().toStdString();
}

}  // namespace
}  // namespace program_test
