// The counter as the shop keeper works it, keyboard first with a scanner:
// "333" (the sale page's card) stays in the code field, a window is opened
// and closed, and the next scan must still be a sale, never appended to the
// card left in the field. Run on the bare X server and, with
// ORBISCA_TEST_WINDOW_MANAGER naming one (openbox), on a desktop.
#include <sqlite3.h>

#include <QDate>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "platform/jet/jetsql.h"
#include "tests/program/program_fixture.h"

namespace program_test {
namespace {

// One figure the database holds: the first column of the first row of
// `sql`, or -1 when it cannot be read.
double Figure(const QString &database, const QString &sql) {
  sqlite3 *db = nullptr;
  double n = -1;
  if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    jet::InstallSqliteExtensions(db);  // the text columns' collation
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_double(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

// The sales of one copy in the journal.
int Sales(const QString &database) {
  return static_cast<int>(Figure(
      database, QStringLiteral("SELECT count(*) FROM Giornale WHERE Tipo = 'S' AND Quantita = -1 AND Data > 0")));
}

// Today as the database keeps dates: days since 30 December 1899.
double Today() { return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate())); }

class CounterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString why = WhyNotRunnable();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString wm = qEnvironmentVariable("ORBISCA_TEST_WINDOW_MANAGER");
    if (wm.isEmpty()) return;
    if (QStandardPaths::findExecutable(wm).isEmpty())
      GTEST_SKIP() << wm.toStdString() << " is not installed (scripts/setup installs it)";
    window_manager_.start(wm, {});
    ASSERT_TRUE(window_manager_.waitForStarted(Patience(5000)));
    // Until it manages the screen.
    QElapsedTimer t;
    t.start();
    while (!WindowManagerRunning() && window_manager_.state() == QProcess::Running && t.elapsed() < Patience(10000))
      QThread::msleep(20);
    ASSERT_TRUE(WindowManagerRunning()) << wm.toStdString() << " does not manage the screen";
  }
  void TearDown() override {
    if (window_manager_.state() == QProcess::NotRunning) return;
    window_manager_.terminate();
    if (!window_manager_.waitForFinished(5000)) window_manager_.kill();
  }
  // Waits until the journal holds `sales` sales.
  static bool WaitForSales(const DataFolder &folder, int sales) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Patience(10000)) {
      if (Sales(folder.Database()) >= sales) return true;
      QThread::msleep(30);
    }
    return false;
  }
  // The window that shows, closed as a person closes it.
  static bool CloseTheWindowThatShows(ProgramRun &run) {
    const unsigned long window = run.OtherWindow();
    return window != 0 && SendCloseRequest(window) && run.OnlyTheMainWindow();
  }
  // Alt+F4 closes a window from the keyboard, with a window manager or
  // without one.
  static bool CloseWithAltF4(ProgramRun &run) {
    const unsigned long window = run.OtherWindow();
    return window != 0 && run.WaitForKeyboard(window) && run.KeyToFocus(QStringLiteral("alt+F4")) &&
           run.OnlyTheMainWindow();
  }
  QProcess window_manager_;
};

TEST_F(CounterTest, AScanAfterEveryKindOfWindowIsASale) {
  DataFolder folder;
  ProgramRun run(folder);
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("start-up: archives open"))) << run.Log().toStdString();
  struct Way {
    const char *name;
    std::function<bool()> open_and_close;
  };
  // "Stampe", the third command of the menu bar (Alt alone gives the bar),
  // pops up the lists; "Lista Giacenze" asks the selection.
  const QStringList print_menu = {QStringLiteral("alt"), QStringLiteral("Right"), QStringLiteral("Right"),
                                  QStringLiteral("Return")};
  const std::vector<Way> ways = {
      {"stock archive", [&] { return run.Key(QStringLiteral("alt+g")) && CloseTheWindowThatShows(run); }},
      {"stock archive closed by Alt+F4", [&] { return run.Key(QStringLiteral("alt+g")) && CloseWithAltF4(run); }},
      {"maintenance", [&] { return run.Key(QStringLiteral("alt+m")) && CloseTheWindowThatShows(run); }},
      {"maintenance closed by Alt+F4", [&] { return run.Key(QStringLiteral("alt+m")) && CloseWithAltF4(run); }},
      {"information",
       [&] {
         // "Informazioni" pops its menu up; "Informazioni sul programma".
         return run.PickFromMenu({QStringLiteral("alt+n")}, QStringLiteral("i")) && CloseTheWindowThatShows(run);
       }},
      {"a message",
       [&] {
         // The manual, missing from the data folder, is said in a message,
         // which takes the keyboard by itself: Enter, pressed wherever the
         // keyboard is, closes it.
         if (!run.PickFromMenu({QStringLiteral("alt+n")}, QStringLiteral("m"))) return false;
         const unsigned long message = run.OtherWindow();
         return message != 0 && run.WaitForKeyboard(message) && run.KeyToFocus(QStringLiteral("Return")) &&
                run.OnlyTheMainWindow();
       }},
      {"print selection",
       [&] { return run.PickFromMenu(print_menu, QStringLiteral("l")) && CloseTheWindowThatShows(run); }},
      {"preview",
       [&] {
         if (!run.PickFromMenu(print_menu, QStringLiteral("l"))) return false;
         const unsigned long selection = run.OtherWindow();
         // The selection confirmed as it stands ("&Stampa") once it has the
         // keyboard: the list's preview shows.
         if (selection == 0 || !run.WaitForKeyboard(selection) || !run.KeyToFocus(QStringLiteral("alt+s")) ||
             !run.WaitUntilGone(selection))
           return false;
         const unsigned long preview = run.WindowTitled(QStringLiteral("Anteprima"));
         return preview != 0 && SendCloseRequest(preview) && run.OnlyTheMainWindow();
       }},
  };
  const bool on_a_desktop = !qEnvironmentVariableIsEmpty("ORBISCA_TEST_WINDOW_MANAGER");
  int sales = Sales(folder.Database()), lost = 0;
  for (size_t i = 0; i < ways.size(); ++i) {
    SCOPED_TRACE(ways[i].name);
    ASSERT_TRUE(run.Type(QStringLiteral("333\n"))) << (run.Running() ? "" : "ended: ") << run.Log().toStdString();
    ASSERT_TRUE(ways[i].open_and_close()) << run.Log().toStdString();
    // The window that goes gives the keyboard back to the main window: on
    // the bare X server the program does, before its window goes; on a
    // desktop the window manager does, a moment later.
    if (on_a_desktop)
      ASSERT_TRUE(run.WaitForKeyboard(run.MainWindow())) << "the keyboard did not come back to the main window";
    else
      EXPECT_TRUE(HasKeyboardFocus(run.MainWindow())) << "the keyboard was not the main window's as the window went";
    // The scanner types into whatever has the keyboard once the window is
    // gone.
    ASSERT_TRUE(run.TypeToFocus(kArticles[i % kArticles.size()] + QStringLiteral("\n\n")));
    ++sales;
    if (!WaitForSales(folder, sales)) {
      ++lost;
      ADD_FAILURE() << "the scan after the " << ways[i].name << " was lost";
      sales = Sales(folder.Database());
    }
  }
  std::printf("%s: %zu windows opened and closed, %d scans lost\n", on_a_desktop ? "window manager" : "bare X server",
              ways.size(), lost);
  // Each sale is of one copy at its price, dated today, and the stock
  // follows.
  const QString db_path = folder.Database();
  EXPECT_EQ(Figure(db_path, QStringLiteral("SELECT count(*) FROM Giornale WHERE Tipo = 'S' AND Data = %1 AND "
                                           "Quantita = -1 AND Prezzo_V = 2.5")
                                .arg(Today())),
            sales);
  EXPECT_EQ(Figure(db_path, QStringLiteral("SELECT Giacenza FROM Giacenza WHERE Barcode18 = '%1'").arg(kArticles[0])),
            500 - 2);
  ASSERT_TRUE(run.Key(QStringLiteral("alt+u")));
  EXPECT_EQ(run.WaitForExit(), 0) << run.Log().toStdString();
  const Soundness db = CheckDatabase(folder.Database());
  EXPECT_TRUE(db.Sound()) << db.Describe().toStdString();
}

// A sale, the amount handed over reached by Shift+Tab and typed with the
// keypad's dot, and the change the till shows; a further sale with the
// payment still there recomputes the change.
TEST_F(CounterTest, TheChangeOfAPaymentTypedWithTheKeypadsDot) {
  DataFolder folder;
  ProgramRun run(folder);
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("start-up: archives open"))) << run.Log().toStdString();
  ASSERT_TRUE(run.Type(QStringLiteral("333\n")));
  ASSERT_TRUE(run.TypeToFocus(kArticles[2] + QStringLiteral("\n\n")));
  ASSERT_TRUE(WaitForSales(folder, 1));
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("till: total 2,50 €, paid 0,00, change € 0,00")))
      << run.Log().toStdString();
  for (const char *key : {"shift+Tab", "1", "0", "KP_Decimal", "5", "Return"})
    ASSERT_TRUE(run.KeyToFocus(QString::fromLatin1(key)));
  EXPECT_TRUE(run.WaitForLog(QStringLiteral("till: total 2,50 €, paid 10,50, change € 8"))) << run.Log().toStdString();
  ASSERT_TRUE(run.TypeToFocus(kArticles[3] + QStringLiteral("\n\n")));
  ASSERT_TRUE(WaitForSales(folder, 2));
  EXPECT_TRUE(run.WaitForLog(QStringLiteral("till: total 5,00 €, paid 10,50, change € 5,5")))
      << run.Log().toStdString();
  const QString db_path = folder.Database();
  for (int a : {2, 3})
    EXPECT_EQ(Figure(db_path, QStringLiteral("SELECT Giacenza FROM Giacenza WHERE Barcode18 = '%1'").arg(kArticles[a])),
              499);
  EXPECT_EQ(
      Figure(db_path, QStringLiteral("SELECT count(*) FROM Giornale WHERE Tipo = 'S' AND Data = %1").arg(Today())), 2);
  ASSERT_TRUE(run.Key(QStringLiteral("alt+u")));
  EXPECT_EQ(run.WaitForExit(), 0) << run.Log().toStdString();
}

}  // namespace
}  // namespace program_test
