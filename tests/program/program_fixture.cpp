// The real program's runs and what is read back from them (see
// program_fixture.h).
#include "tests/program/program_fixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include "platform/jet/jetsql.h"
#include "tools/lib/orbiscadb.h"

namespace program_test {

// Uses ORBISCA_EXE from the environment when it is set and not empty, and the path built in at
// compile time otherwise.
QString ProgramPath() {
  const QByteArray env = qgetenv("ORBISCA_EXE");
  return env.isEmpty() ? QStringLiteral(ORBISCA_EXE) : QString::fromLocal8Bit(env);
}

namespace {

// Runs one statement on a connection of the test's own.
bool Exec(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A shell line of xdotool calls that types `text`: the text between line
// breaks typed, each line break the Enter key (this xdotool's "type" takes
// the rest of its line as text and does not turn a line break into Enter).
QString Keystrokes(const QString &text, int delay_ms) {
  // Turns the text into a chain of xdotool calls. For example, with delay 5, "ab\ncd" gives
  // "xdotool type --delay 5 'ab' && xdotool key Return && xdotool type --delay 5 'cd'". Empty
  // pieces give no type call, so "\n\n" gives two Returns and nothing else.
  QStringList calls;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    if (!lines[i].isEmpty()) {
      QString quoted = lines[i];
      // Inside single quotes the shell takes nothing literally but the closing quote. Each quote
      // therefore closes the string, adds an escaped quote and opens it again: it's becomes
      // 'it'\''s'.
      quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
      calls << QStringLiteral("xdotool type --delay %1 '%2'").arg(delay_ms).arg(quoted);
    }
    // Each break between pieces is one Return. A trailing line break leaves an empty last piece,
    // so it still ends in Return.
    if (i + 1 < lines.size()) calls << QStringLiteral("xdotool key Return");
  }
  // With && a failing call stops the rest, and the shell's exit status reports the failure to
  // TypeToFocus.
  return calls.join(QStringLiteral(" && "));
}

}  // namespace

// The scale applies only when the variable reads as an integer above 1. With a scale of 3, 15000
// becomes 45000. A value of 0, 1, a negative number or text leaves the timeout as it is.
int Patience(int timeout_ms) {
  bool ok = false;
  const int scale = qEnvironmentVariableIntValue("ORBISCA_TEST_TIME_SCALE", &ok);
  return ok && scale > 1 ? timeout_ms * scale : timeout_ms;
}

// Returns the first reason found. An empty string means the program can run, and the fixture's
// SetUp skips the test on any other value.
QString WhyNotRunnable() {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return QStringLiteral("no X server (CTest runs these under xvfb-run)");
  for (const char *tool : {"xdotool", "cabextract"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      return QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(QString::fromLatin1(tool));
  if (!QFileInfo(ProgramPath()).isExecutable()) return QStringLiteral("the program is not built: ") + ProgramPath();
  return {};
}

QString Soundness::Describe() const {
  // With the database unopened, none of the other fields were filled in, so only that is reported.
  if (!opened) return QStringLiteral("the database does not open");
  return QStringLiteral("integrity: %1; %2 journal rows; stock differing from the journal: %3")
      .arg(integrity)
      .arg(journal_rows)
      .arg(mismatches.isEmpty() ? QStringLiteral("none") : mismatches.join(QStringLiteral(", ")));
}

// Returns a default Soundness (opened false) when the file is missing, cannot be copied or does
// not open. The file it was given is never opened.
Soundness CheckDatabase(const QString &original) {
  Soundness s;
  if (!QFileInfo(original).isFile()) return s;
  // A copy, with the journal a kill may have left: opened read-write, the
  // journal is rolled back as the program's next start will do, while the
  // program's own files stay for that start to deal with.
  QTemporaryDir copy;
  const QString path = copy.filePath(QStringLiteral("orbisca4.mdb"));
  if (!QFile::copy(original, path)) return s;
  const QString journal = original + QStringLiteral("-journal");
  // The journal is copied under the name SQLite looks for next to the copy. Opening the copy then
  // finds it and rolls it back.
  if (QFileInfo::exists(journal)) QFile::copy(journal, path + QStringLiteral("-journal"));
  sqlite3 *db = nullptr;
  // sqlite3_open_v2 can hand back a handle even when it fails, so that handle is closed here too.
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return s;
  }
  jet::InstallSqliteExtensions(db);
  sqlite3_stmt *st = nullptr;
  // opened is set only once the integrity check prepares, so a file that opens but is not a
  // database counts as not opened. A sound database returns the single line "ok".
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
    s.opened = true;
    QStringList lines;
    while (sqlite3_step(st) == SQLITE_ROW)
      lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    s.integrity = lines.join(QStringLiteral("; "));
  } else {
    s.integrity = QString::fromUtf8(sqlite3_errmsg(db));
  }
  sqlite3_finalize(st);
  // For each stock row, the journal quantities of the same Barcode18 are summed, with 0 when there
  // are none. The sum is compared exactly with the stored Giacenza. For example, a load of 500
  // plus one +1 row matches a stock of 501.
  if (s.opened &&
      sqlite3_prepare_v2(db,
                         "SELECT s.Barcode18, s.Giacenza, (SELECT coalesce(sum(j.Quantita), 0) FROM Giornale j "
                         "WHERE j.Barcode18 = s.Barcode18) FROM Giacenza s",
                         -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const double stock = sqlite3_column_double(st, 1), journal = sqlite3_column_double(st, 2);
      if (stock != journal)
        s.mismatches << QStringLiteral("%1: stock %2, journal %3")
                            .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))))
                            .arg(stock)
                            .arg(journal);
    }
  } else if (s.opened) {
    // A failed query goes into mismatches, so Describe shows the error rather than "none".
    s.mismatches << QString::fromUtf8(sqlite3_errmsg(db));
  }
  sqlite3_finalize(st);
  // Left at its default when the count cannot be read.
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Giornale", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    s.journal_rows = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return s;
}

// Creates the database, then fills it on a connection of its own inside one transaction. Every
// stock row's Giacenza equals the sum of its journal rows, so a fresh folder passes CheckDatabase
// with no mismatches.
DataFolder::DataFolder(int bulk_rows, int more_articles) {
  tools::CreateOrbiscaDatabase(Database());
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(Database()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot fill " << Database().toStdString();
    sqlite3_close(db);
    return;
  }
  jet::InstallSqliteExtensions(db);
  Exec(db, "BEGIN");
  sqlite3_stmt *journal = nullptr, *stock = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO Giornale (Data, Barcode18, Quantita, Prezzo_V, Tipo, Prezzo_A) "
                     "VALUES (?1, ?2, ?3, 2.5, ?4, 2.0)",
                     -1, &journal, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO Giacenza (Barcode18, Barcode, Addon, Testata, Descrizione, Fornitore, Giacenza, "
                     "Ucarico, Periodo, Prezzo_V, Prezzo_A, Scadenza, CD) "
                     "VALUES (?1, ?2, ?3, ?4, 'n. 1', 'MEPE', ?5, 46000, 'SET', 2.5, 2.0, 46030, 0)",
                     -1, &stock, nullptr);
  // The fixed seed gives the same bulk rows on every run.
  QRandomGenerator rng(23);
  QStringList codes = kArticles;
  // The extra codes are "97799" followed by an 8-digit index: i = 7 gives "9779900000007", 13
  // characters.
  for (int i = 0; i < more_articles; ++i) codes << QStringLiteral("97799%1").arg(i, 8, 10, QLatin1Char('0'));
  // Holds a running total per code, indexed as codes is. The kArticles come first, then the extra
  // articles.
  std::vector<double> totals(static_cast<size_t>(codes.size()), 0.0);
  auto add = [&](int article, double quantity, const char *kind, double day) {
    const QByteArray code = codes[article].toUtf8();
    sqlite3_bind_double(journal, 1, day);
    sqlite3_bind_text(journal, 2, code.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(journal, 3, quantity);
    sqlite3_bind_text(journal, 4, kind, -1, SQLITE_STATIC);
    sqlite3_step(journal);
    sqlite3_reset(journal);
    totals[static_cast<size_t>(article)] += quantity;
  };
  // Each of the kArticles gets an opening load of 500 of kind "C" on day 45990.
  for (int a = 0; a < kArticles.size(); ++a) add(a, 500, "C", 45990);
  for (int i = 0; i < bulk_rows; ++i) {
    const int a = static_cast<int>(rng.bounded(kArticles.size()));
    // Each bulk row is +1 or -1, with kind "C" or "S" chosen on its own. Its day falls between
    // 45000 and 45999.
    add(a, rng.bounded(2) ? 1 : -1, rng.bounded(2) ? "C" : "S", 45000 + rng.bounded(1000));
  }
  // The extra articles sit after the kArticles in codes, and each gets one row of +1.
  for (int i = 0; i < more_articles; ++i) add(int(kArticles.size()) + i, 1, "C", 45990);
  for (int a = 0; a < codes.size(); ++a) {
    const QByteArray code = codes[a].toUtf8();
    // Titles count from 1 within each group: "Articolo 1"… for the kArticles, "Rivista 1"… for the
    // extra articles.
    const QByteArray title = (a < kArticles.size() ? QStringLiteral("Articolo %1").arg(a + 1)
                                                   : QStringLiteral("Rivista %1").arg(a + 1 - kArticles.size()))
                                 .toUtf8();
    sqlite3_bind_text(stock, 1, code.constData(), -1, SQLITE_TRANSIENT);
    // Barcode is the code's first 13 characters and Addon the rest. Addon is empty for a
    // 13-character code.
    sqlite3_bind_text(stock, 2, code.left(13).constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stock, 3, code.mid(13).constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stock, 4, title.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(stock, 5, totals[static_cast<size_t>(a)]);
    if (sqlite3_step(stock) != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_reset(stock);
  }
  sqlite3_finalize(journal);
  sqlite3_finalize(stock);
  if (!Exec(db, "COMMIT")) ADD_FAILURE() << sqlite3_errmsg(db);
  sqlite3_close(db);
  // The runtime folder becomes the run's XDG_RUNTIME_DIR. It is set owner-only, as the XDG base
  // directory rules ask of that folder.
  QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Lists what a run left behind. In the data folder, everything counts except the database, the
// backup, the settings file and any .kvf template. In the temp folder everything counts, except
// that the program's own orbisca-<uid> folder is not listed itself, only its contents.
QStringList DataFolder::Leftovers() const {
  QStringList out;
  const QStringList own = {QStringLiteral("orbisca4.mdb"), QStringLiteral("backup4.cab"),
                           QStringLiteral("orbiscacfg.ini")};
  for (const QString &name :
       QDir(Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
    if (!own.contains(name) && !name.endsWith(QLatin1String(".kvf"))) out << name;
  const QString program_temp = QStringLiteral("orbisca-%1").arg(::getuid());
  for (const QString &name :
       QDir(TempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    if (name != program_temp) {
      out << QStringLiteral("temp/") + name;
      continue;
    }
    for (const QString &inner : QDir(QDir(TempFolder()).filePath(name))
                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
      out << QStringLiteral("temp/") + name + QLatin1Char('/') + inner;
  }
  return out;
}

// Unpacks the backup into a temporary folder with cabextract and checks the database found there.
// A failed or slow extraction (over 60 s) gives a default Soundness, with opened false.
Soundness DataFolder::CheckBackup() const {
  QTemporaryDir out;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("cabextract"), {QStringLiteral("-q"), QStringLiteral("-d"), out.path(), Backup()});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return CheckDatabase(out.filePath(QStringLiteral("orbisca4.mdb")));
}

ProgramRun::ProgramRun(const DataFolder &folder, const QString &data_path, const QString &program) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The program runs on the X server so that xdotool can find its windows and send it keys.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.RuntimeFolder());
  env.insert(QStringLiteral("TMPDIR"), folder.TempFolder());
  env.insert(QStringLiteral("ORBISCA_PROFILE_DIR"), folder.SettingsFolder() + QStringLiteral("/profile"));
  env.insert(QStringLiteral("ORBISCA_REGISTRY_DIR"), folder.SettingsFolder() + QStringLiteral("/registry"));
  // These categories put the lines the tests wait for into the log, among them "orbisca.dialogs:
  // message: …", which ShownMessages reads.
  env.insert(QStringLiteral("QT_LOGGING_RULES"),
             QStringLiteral("orbisca.lifecycle.info=true;orbisca.dialogs.info=true;orbisca.till.info=true"));
  process_.setProcessEnvironment(env);
  // A data_path that is not empty takes the place of the folder's own path as the working
  // directory.
  process_.setWorkingDirectory(data_path.isEmpty() ? folder.Path() : data_path);
  process_.setProcessChannelMode(QProcess::MergedChannels);
  // Started just before the process, so that WaitUntilCatching reports times counted from the
  // launch.
  started_.start();
  process_.start(program.isEmpty() ? ProgramPath() : program, {});
  process_.waitForStarted(Patience(10000));
}

ProgramRun::~ProgramRun() {
  // The typist is stopped first, so that no more keys are sent once the program is gone.
  StopTyping();
  if (Running()) {
    Kill(SIGKILL);
    process_.waitForFinished(10000);
  }
}

// Returns the text after the mark on each log line, in log order. For example, "… orbisca.dialogs:
// message: Errore: X" gives "Errore: X".
QStringList ShownMessages(const QString &log) {
  static const QString kMark = QStringLiteral("orbisca.dialogs: message: ");
  QStringList messages;
  for (const QString &line : log.split(QLatin1Char('\n')))
    if (const qsizetype at = line.indexOf(kMark); at >= 0) messages << line.mid(at + kMark.size());
  return messages;
}

QString ProgramRun::Log() {
  // QProcess reads the pipe only when asked to wait (the tests run no event
  // loop): what the program wrote until now is read first.
  while (process_.state() != QProcess::NotRunning && process_.waitForReadyRead(0)) {
  }
  // log_ keeps all output read so far, so each call returns the whole log to date.
  log_ += QString::fromLocal8Bit(process_.readAll());
  return log_;
}

bool ProgramRun::WaitForLog(const QString &text, int timeout_ms) {
  timeout_ms = Patience(timeout_ms);
  QElapsedTimer t;
  t.start();
  for (;;) {
    if (Log().contains(text)) return true;
    // One last look after the program ends or time runs out, so that output written just before
    // exit still counts.
    if (!Running() || t.elapsed() > timeout_ms) return Log().contains(text);
    process_.waitForReadyRead(20);
  }
}

// A call that does not finish in time is killed and counts as failed. Success means exit status 0.
// Standard output goes into out only when out is given.
bool ProgramRun::Xdotool(const QStringList &args, QString *out) {
  QProcess x;
  x.start(QStringLiteral("xdotool"), args);
  if (!x.waitForFinished(Patience(10000))) {
    x.kill();
    x.waitForFinished();
    return false;
  }
  if (out != nullptr) *out = QString::fromLocal8Bit(x.readAllStandardOutput());
  return x.exitCode() == 0;
}

// Visible windows of the program's process whose name matches ".", meaning any name that is not
// empty. The ids are decimal strings. The list is empty when xdotool fails or finds none.
QStringList ProgramRun::Windows() {
  QString out;
  Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(Pid()),
           QStringLiteral("--name"), QStringLiteral(".")},
          &out);
  return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Once found, the id is kept in main_window_ and returned at once from then on. It stays 0 until a
// window is found.
unsigned long ProgramRun::MainWindow(int timeout_ms) {
  timeout_ms = Patience(timeout_ms);
  if (main_window_ != 0) return main_window_;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeout_ms && Running()) {
    QString out;
    Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(Pid()),
             QStringLiteral("--name"), QStringLiteral("^Gestione Orbisca 04")},
            &out);
    // xdotool's name pattern also lets the splash window ("Gestione
    // Orbisca") through: each name is read again and compared here.
    for (const QString &id : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      QString name;
      if (Xdotool({QStringLiteral("getwindowname"), id}, &name) &&
          name.startsWith(QLatin1String("Gestione Orbisca 04")))
        return main_window_ = id.toULong();
    }
    QThread::msleep(20);
  }
  return 0;
}

bool ProgramRun::WaitForKeyboard(unsigned long window, int timeout_ms) {
  timeout_ms = Patience(timeout_ms);
  QElapsedTimer t;
  t.start();
  while (!HasKeyboardFocus(window)) {
    // One more check after time runs out, so focus that arrives at the last moment still counts.
    if (t.elapsed() > timeout_ms || !Running()) return HasKeyboardFocus(window);
    QThread::msleep(10);
  }
  return true;
}

// Asks the X server to focus the window, then waits until it really has the keyboard.
bool ProgramRun::Focus(unsigned long window) {
  return window != 0 && Xdotool({QStringLiteral("windowfocus"), QString::number(window)}) && WaitForKeyboard(window);
}

bool ProgramRun::InputTaken(int timeout_ms) {
  const unsigned long window = MainWindow();
  // The second answer comes once what the first batch of input set off
  // at once, posted for the program's next turn, has run.
  return window != 0 && InputTakenIn(window, Patience(timeout_ms)) && InputTakenIn(window, Patience(timeout_ms));
}

// A person types once the window has the keyboard. The X server then
// reports the new focus to the program ahead of the keys, so that the
// program activates the window (its field selecting its text) before it
// reads them.
bool ProgramRun::Type(const QString &text, int delay_ms) { return Focus(MainWindow()) && TypeToFocus(text, delay_ms); }

// Runs the chain from Keystrokes through sh -c. It succeeds only when every call in the chain
// succeeded within the scaled 60 s.
bool ProgramRun::TypeToFocus(const QString &text, int delay_ms) {
  QProcess typist;
  typist.start(QStringLiteral("sh"), {QStringLiteral("-c"), Keystrokes(text, delay_ms)});
  return typist.waitForFinished(Patience(60000)) && typist.exitCode() == 0;
}

// Returns without typing when the main window cannot be focused. Otherwise the typing goes on
// while the test carries on, until it ends or StopTyping cuts it off.
void ProgramRun::TypeInBackground(const QString &text, int delay_ms) {
  if (!Focus(MainWindow())) return;
  typist_ = std::make_unique<QProcess>();
  typist_->start(QStringLiteral("sh"), {QStringLiteral("-c"), Keystrokes(text, delay_ms)});
  typist_->waitForStarted();
}

// Does nothing when no typist is running. Otherwise it kills the typist, waits for it and releases
// it.
void ProgramRun::StopTyping() {
  if (!typist_) return;
  if (typist_->state() != QProcess::NotRunning) {
    typist_->kill();
    typist_->waitForFinished(5000);
  }
  typist_.reset();
}

// The main window is focused before the key is sent.
bool ProgramRun::Key(const QString &key) { return Focus(MainWindow()) && KeyToFocus(key); }

bool ProgramRun::Click(int x, int y) { return ClickIn(MainWindow(), x, y); }

// The coordinates are counted from the window's own corner. Window 0 fails without calling
// xdotool.
bool ProgramRun::ClickIn(unsigned long window, int x, int y) {
  return window != 0 && Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                                 QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

// Only the first key goes through Key, which focuses the main window; the rest go to wherever
// focus then is. For example, F10, Right, Right, Return followed by "l" picks "&Lista Giacenze"
// from "Stampe". The pick counts only once the menu window has gone.
bool ProgramRun::PickFromMenu(const QStringList &keys, const QString &item) {
  if (keys.isEmpty() || !Key(keys.first())) return false;
  for (qsizetype i = 1; i < keys.size(); ++i)
    if (!KeyToFocus(keys[i])) return false;
  // A menu is a window of its own. The keys that open it come to the
  // program before the item's letter, which it therefore reads with the
  // menu open, wherever the X server sends it.
  const unsigned long menu = OtherWindow();
  return menu != 0 && KeyToFocus(item) && WaitUntilGone(menu);
}

bool ProgramRun::AnswerDialog(int timeout_ms) {
  const unsigned long dialog = OtherWindow(timeout_ms);
  // answered_ goes up only after the dialog has closed, so it stays in step with how many logged
  // messages have been dealt with.
  if (dialog == 0 || !Focus(dialog) || !KeyToFocus(QStringLiteral("Return")) || !WaitUntilGone(dialog)) return false;
  ++answered_;
  return true;
}

// Answers dialogs until every message in the log has been answered. For example, with two messages
// logged and answered_ at 0, it answers two dialogs and then returns true.
bool ProgramRun::AnswerShownMessages() {
  for (;;) {
    if (!InputTaken()) return false;
    if (ShownMessages(Log()).size() <= answered_) return true;
    if (!AnswerDialog()) return false;
  }
}

// Waits until the log holds a message beyond those already answered, then answers all of them.
bool ProgramRun::AnswerNewMessage(int timeout_ms) {
  timeout_ms = Patience(timeout_ms);
  QElapsedTimer t;
  t.start();
  while (ShownMessages(Log()).size() <= answered_) {
    if (t.elapsed() > timeout_ms || !Running()) return false;
    QThread::msleep(20);
  }
  return AnswerShownMessages();
}

unsigned long ProgramRun::OtherWindow(int timeout_ms) {
  // Known first, so that the main window is never taken for another.
  if (MainWindow() == 0) return 0;
  timeout_ms = Patience(timeout_ms);
  QElapsedTimer t;
  t.start();
  // Returns the first visible window that is not the main one, or 0 when none shows in time or the
  // program ends.
  while (t.elapsed() < timeout_ms && Running()) {
    for (const QString &id : Windows())
      if (id.toULong() != main_window_) return id.toULong();
    QThread::msleep(30);
  }
  return 0;
}

unsigned long ProgramRun::WindowTitled(const QString &title, int timeout_ms) {
  timeout_ms = Patience(timeout_ms);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeout_ms && Running()) {
    for (const QString &id : Windows()) {
      QString name;
      // A prefix match: "Anteprima" finds any window whose title starts with it, including the
      // main window.
      if (Xdotool({QStringLiteral("getwindowname"), id}, &name) && name.startsWith(title)) return id.toULong();
    }
    QThread::msleep(30);
  }
  return 0;
}

// Window ids are compared as decimal strings, as Windows returns them.
bool ProgramRun::WaitUntilGone(unsigned long window, int timeout_ms) {
  timeout_ms = Patience(timeout_ms);
  QElapsedTimer t;
  t.start();
  for (;;) {
    // A program that has ended shows no window (the answer to its last
    // message may end it).
    if (!Running() || !Windows().contains(QString::number(window))) return true;
    if (t.elapsed() > timeout_ms) return false;
    QThread::msleep(30);
  }
}

bool ProgramRun::OnlyTheMainWindow(int timeout_ms) {
  if (MainWindow() == 0) return false;
  timeout_ms = Patience(timeout_ms);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeout_ms && Running()) {
    const QStringList ids = Windows();
    // An empty list also passes, since all_of holds over no windows.
    if (std::all_of(ids.begin(), ids.end(), [this](const QString &id) { return id.toULong() == main_window_; }))
      return true;
    QThread::msleep(30);
  }
  return false;
}

// Key names are xdotool's, for example "alt+s", "Escape" or "Return".
bool ProgramRun::KeyToFocus(const QString &key) { return Xdotool({QStringLiteral("key"), key}); }

QString ProgramRun::Title(unsigned long window) {
  QString name;
  // Trimmed, because xdotool's output ends with a line break. Empty when the call fails.
  return Xdotool({QStringLiteral("getwindowname"), QString::number(window)}, &name) ? name.trimmed() : QString();
}

qint64 ProgramRun::WaitUntilCatching(int signal, int timeout_ms) {
  timeout_ms = Patience(timeout_ms);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeout_ms && Running()) {
    QFile status(QStringLiteral("/proc/%1/status").arg(Pid()));
    if (status.open(QIODevice::ReadOnly)) {
      for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        // SigCgt is a hex mask of the signals the process catches, with signal n at bit n-1.
        // SIGTERM (15), for example, is bit 14, 0x4000.
        const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
        // Returns the milliseconds since the launch, or -1 when time runs out or the program ends
        // first.
        if ((mask >> (signal - 1)) & 1U) return started_.elapsed();
      }
    }
    QThread::msleep(1);
  }
  return -1;
}

bool ProgramRun::WaitForChild(const QString &program, int timeout_ms) {
  timeout_ms = Patience(timeout_ms);
  const QByteArray parent = QByteArray::number(Pid());
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeout_ms && Running()) {
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      // "pid (name) state ppid ...": the name may hold blanks, the rest not.
      const QByteArray line = stat.readAll();
      // In "pid (name) state ppid …", the text after the last ')' and its blank begins with the
      // state, so after[1] is the parent's pid.
      const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
      if (after.size() < 2 || after[1] != parent) continue;
      QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
      // cmdline holds the arguments separated by NUL bytes. The match is on that whole text, so
      // program may be any part of it.
      if (cmdline.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(cmdline.readAll()).contains(program)) return true;
    }
    QThread::msleep(5);
  }
  return false;
}

int ProgramRun::WaitForExit(int timeout_ms) {
  timeout_ms = Patience(timeout_ms);
  // -1 when the program has not ended in time.
  if (Running() && !process_.waitForFinished(timeout_ms)) return -1;
  // The last output is read after the exit, so the log is complete.
  Log();
  // A crash also gives -1 and sets crashed_, which Crashed then reports.
  if (process_.exitStatus() == QProcess::CrashExit) {
    crashed_ = true;
    return -1;
  }
  return process_.exitCode();
}

}  // namespace program_test
