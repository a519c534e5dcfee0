// The backup of the data folder and the cabinet component that writes it:
// what the archive holds (checked by extracting it with `cabextract`), that
// the program's tables come back after the command whatever happened, that a
// failed run reports itself and keeps the previous archive, and how the
// component splits cabinets and raises its events.
#include "app/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <map>
#include <memory>
#include <thread>

#include "app/cabwriter.h"
#include "app/menuform.h"
#include "app/menulogic.h"
#include "platform/jet/engine.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/dialogs.h"
#include "tests/app/app_fixture.h"
#include "tests/support/damage.h"
#include "tests/support/otherwriter.h"

namespace app::testing {
namespace {

using Archive = std::map<QString, QByteArray>;

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Answers every message dialog with OK and keeps its text.
class MessageCatcher {
 public:
  MessageCatcher() {
    previous_ = vcl::SetDialogResponder([this](vcl::TDialogRequest &r) {
      texts << r.text;
      return vcl::mrOk;
    });
  }
  ~MessageCatcher() { vcl::SetDialogResponder(previous_); }
  QStringList texts;

 private:
  vcl::TDialogResponder previous_;
};

// A sale of one copy of `kStocked` at the counter; what the program said.
QStringList SellOne(TMenuLogic &logic) {
  QStringList told;
  logic.ShowError = [&](const QString &text) { told << text; };
  logic.active_page = TPage::Scarico;
  logic.ingresso_barcode = kStocked;
  logic.ingresso_barcodeExit();
  logic.btn_scaricoClick();
  logic.ShowError = [](const QString &) {};
  return told;
}

class BackupTest : public DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    if (QStandardPaths::findExecutable(QStringLiteral("cabextract")).isEmpty())
      GTEST_SKIP() << "cabextract is not installed (scripts/setup installs it)";
    WriteFile(Path("orbiscacfg.ini"), "[MenuForm]\r\npos_totali=Destra\r\n");
    WriteFile(Path("giacenze.kvf"), QByteArray(70000, 'g'));
    WriteFile(Path("vendite.kvf"), "modello vendite");
    WriteFile(Path("note.txt"), "not part of the backup");
  }

  QString Path(const char *name) const { return folder_ + QLatin1String(name); }

  // A backup that met a file it cannot read (`file`, without the right to
  // read it): `first_line`, which file and why, what became of the last
  // archive, what to do.
  QString UnreadableFileText(const QString &first_line, const QString &file, bool archive_kept) const {
    const QString kept = archive_kept ? QStringLiteral(
                                            "La copia di sicurezza «%1» è stata lasciata com'era e conserva "
                                            "i dati dell'ultimo backup riuscito.")
                                      : QStringLiteral("Non c'è ancora una copia di sicurezza «%1».");
    return first_line +
           QStringLiteral("\nIl file «%1» non si è potuto leggere per copiarlo: mancano i permessi per leggerlo.\n")
               .arg(file) +
           kept.arg(Path("backup4.cab")) +
           QStringLiteral(" Dare il permesso di leggerlo, o toglierlo dalla cartella dei dati, e riprovare.");
  }

  // Makes `path` a template the system does not let the program read: a
  // file without the right to read it, or, for root, whom rights do not
  // stop, a link to a file of the system's that nobody may read. False
  // where neither can be made.
  static bool MakeUnreadable(const QString &path) {
    if (::geteuid() != 0) {
      QFile f(path);
      return f.open(QIODevice::WriteOnly) && f.write("modello") == 7 &&
             QFile::setPermissions(path, QFileDevice::WriteOwner);
    }
    static const char kReadByNobody[] = "/sys/bus/cpu/uevent";  // the system's, written to only
    const int fd = ::open(kReadByNobody, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return false;
    }
    return errno == EACCES && QFile::link(QString::fromLatin1(kReadByNobody), path);
  }

  // Every file of the archive by its stored name.
  Archive Extract(const QString &cab) {
    const QString out = dir_.filePath(QStringLiteral("estratti%1").arg(++extractions_));
    QDir().mkpath(out);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("cabextract"), {QStringLiteral("-q"), QStringLiteral("-d"), out, cab});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    Archive files;
    for (const QString &name : QDir(out).entryList(QDir::Files)) files[name] = ReadAll(out + QLatin1Char('/') + name);
    return files;
  }
  // The stored names in the order the archive lists them.
  QStringList Listing(const QString &cab) {
    QProcess p;
    p.start(QStringLiteral("cabextract"), {QStringLiteral("-l"), cab});
    p.waitForFinished(60000);
    QStringList names;
    for (const QString &line : QString::fromLocal8Bit(p.readAll()).split(QLatin1Char('\n')))
      if (line.count(QLatin1Char('|')) == 2) names << line.section(QLatin1Char('|'), 2).trimmed();
    names.removeAll(QStringLiteral("Name"));
    return names;
  }

  void OpenLogic() {
    logic_.percorso = folder_;
    logic_.ShowError = [](const QString &) {};
    logic_.OpenArchives();
    logic_.first_paint = false;
    logic_.pageRecalc();
  }
  void ExpectTablesOpen() {
    EXPECT_TRUE(logic_.Database->Connected());
    for (auto *t : {logic_.riviste, logic_.Giacenze, logic_.Periodo, logic_.giornale, logic_.Allegati})
      EXPECT_TRUE(t->Active()) << t->Name().toStdString();
  }

  TMenuLogic logic_;
  int extractions_ = 0;
};

TEST_F(BackupTest, CommandArchivesDatabaseTemplatesAndSettingsAndReopens) {
  OpenLogic();
  logic_.active_page = TPage::Scarico;
  TBackup backup(&logic_);
  QStringList shown;
  backup.ShowStatus = [&](const QString &text) { shown << text; };
  MessageCatcher messages;
  backup.btn_backupClick();

  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("\n").toStdString();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Backup in corso ..."), QStringLiteral("...")}));
  ExpectTablesOpen();
  EXPECT_EQ(logic_.active_page, TPage::Carico);
  EXPECT_EQ(logic_.lb_showrivista, QStringLiteral("..."));

  const QString cab = Path("backup4.cab");
  EXPECT_EQ(Listing(cab), (QStringList{QStringLiteral("orbisca4.mdb"), QStringLiteral("giacenze.kvf"),
                                       QStringLiteral("vendite.kvf"), QStringLiteral("orbiscacfg.ini")}));
  Archive files = Extract(cab);
  EXPECT_EQ(files[QStringLiteral("giacenze.kvf")], QByteArray(70000, 'g'));
  EXPECT_EQ(files[QStringLiteral("vendite.kvf")], QByteArray("modello vendite"));
  EXPECT_EQ(files[QStringLiteral("orbiscacfg.ini")], ReadAll(Path("orbiscacfg.ini")));
  // The archived database is the closed, compacted file: the program's
  // engine opens it and finds the stock.
  const QByteArray db = files[QStringLiteral("orbisca4.mdb")];
  ASSERT_FALSE(db.isEmpty());
  QFile::remove(Path("orbisca4.mdb"));
  logic_.CloseArchives();
  WriteFile(Path("orbisca4.mdb"), db);
  EXPECT_EQ(StockOf(kStocked), 5);
}

TEST_F(BackupTest, SecondRunHoldsTheCurrentFilesOnly) {
  OpenLogic();
  TBackup backup(&logic_);
  MessageCatcher messages;
  backup.btn_backupClick();
  QFile::remove(Path("vendite.kvf"));
  QFile::remove(Path("giacenze.kvf"));
  WriteFile(Path("resi.kvf"), "modello resi");
  backup.btn_backupClick();

  EXPECT_TRUE(messages.texts.isEmpty());
  const Archive files = Extract(Path("backup4.cab"));
  QStringList names;
  for (const auto &entry : files) names << entry.first;
  // Without templates of the earlier run, and the archive is not inside itself.
  EXPECT_EQ(names, (QStringList{QStringLiteral("orbisca4.mdb"), QStringLiteral("orbiscacfg.ini"),
                                QStringLiteral("resi.kvf")}));
  EXPECT_FALSE(QFile::exists(Path("backup4.cab.part")));
}

TEST_F(BackupTest, FolderWithoutTemplatesStillHoldsDatabaseAndSettings) {
  QFile::remove(Path("giacenze.kvf"));
  QFile::remove(Path("vendite.kvf"));
  EXPECT_TRUE(AutomaticBackup(folder_));
  EXPECT_EQ(Listing(Path("backup4.cab")),
            (QStringList{QStringLiteral("orbisca4.mdb"), QStringLiteral("orbiscacfg.ini")}));
}

TEST_F(BackupTest, UnreadableTemplateFailsTheCommandKeepsTheOldArchiveAndReopens) {
  OpenLogic();
  TBackup backup(&logic_);
  MessageCatcher messages;
  backup.btn_backupClick();
  const QByteArray good = ReadAll(Path("backup4.cab"));
  ASSERT_FALSE(good.isEmpty());

  // A template that lists but cannot be read: the command says which and
  // why, and the last archive stays.
  if (!MakeUnreadable(Path("rotto.kvf"))) GTEST_SKIP() << "no file here that this user cannot read";
  backup.btn_backupClick();
  EXPECT_EQ(messages.texts,
            QStringList{UnreadableFileText(QStringLiteral("Backup fallito !"), Path("rotto.kvf"), true)});
  ExpectTablesOpen();
  EXPECT_EQ(logic_.lb_showrivista, QStringLiteral("..."));
  EXPECT_EQ(ReadAll(Path("backup4.cab")), good);
  EXPECT_FALSE(QFile::exists(Path("backup4.cab.part")));

  // At exit the same failure has its own text, and the shutdown goes on.
  logic_.CloseArchives();
  messages.texts.clear();
  EXPECT_FALSE(AutomaticBackup(folder_));
  EXPECT_EQ(messages.texts, QStringList{UnreadableFileText(QStringLiteral("Backup automatico non possibile !"),
                                                           Path("rotto.kvf"), true)});
}

// A template that another program shortens while it is archived: the
// archive would hold neither its old content nor its new one, so the backup
// fails, says which file and why, and the last good archive stays.
TEST_F(BackupTest, TemplateThatShrinksWhileItIsArchivedFailsAndKeepsTheLastArchive) {
  MessageCatcher messages;
  ASSERT_TRUE(AutomaticBackup(folder_));
  const QByteArray good = ReadAll(Path("backup4.cab"));
  ASSERT_FALSE(good.isEmpty());
  for (const bool grows : {false, true}) {
    SCOPED_TRACE(grows ? "grows" : "shrinks");
    QByteArray big(400000, Qt::Uninitialized);
    QRandomGenerator(57).fillRange(reinterpret_cast<quint32 *>(big.data()), big.size() / 4);
    WriteFile(Path("grande.kvf"), big);
    TQbCabWriter writer;
    bool changed = false;
    // The first block of the template is stored: another program cuts it
    // short (or adds to it) now.
    writer.OnFileStatus = [&](rtl::TObject *, std::uint32_t compressed, std::uint32_t, bool &) {
      // Only the template's noise does not shrink.
      constexpr std::uint32_t kIncompressible = 30000;
      if (changed || compressed < kIncompressible) return;
      QFile f(Path("grande.kvf"));
      changed = grows ? f.open(QIODevice::Append) && f.write("altro") == 5 : f.resize(1000);
    };
    messages.texts.clear();
    EXPECT_FALSE(AutomaticBackup(folder_, &writer));
    EXPECT_TRUE(changed);
    EXPECT_EQ(messages.texts,
              QStringList{QStringLiteral("Backup automatico non possibile !\nIl file «%1» è cambiato mentre veniva "
                                         "copiato: un altro programma lo stava scrivendo.\nLa copia di sicurezza «%2» "
                                         "è stata lasciata com'era e conserva i dati dell'ultimo backup riuscito. "
                                         "Attendere che l'altro programma abbia finito e riprovare.")
                              .arg(Path("grande.kvf"), Path("backup4.cab"))});
    EXPECT_EQ(ReadAll(Path("backup4.cab")), good);
  }
}

// The archive holds the whole database: no user reads it whom the database
// or the archive it replaces kept out, whatever the umask.
TEST_F(BackupTest, TheArchiveIsReadableByNoMoreUsersThanTheDatabaseOrTheOldArchive) {
  const struct {
    mode_t umask, database;
    int old_archive;  // -1: none
    mode_t expected;
  } cases[] = {
      {077, 0600, 0600, 0600}, {022, 0644, -1, 0644},   {022, 0640, -1, 0640},   {022, 0644, 0600, 0600},
      {077, 0644, -1, 0600},   {022, 0600, 0644, 0600}, {002, 0664, 0664, 0664}, {022, 0644, 0644, 0644},
  };
  const QString database = Path("orbisca4.mdb");
  const QString archive = Path("backup4.cab");
  const mode_t umask_before = ::umask(022);
  for (const auto &c : cases) {
    SCOPED_TRACE(QStringLiteral("umask %1, database %2, old archive %3")
                     .arg(c.umask, 3, 8, QLatin1Char('0'))
                     .arg(c.database, 3, 8, QLatin1Char('0'))
                     .arg(c.old_archive, 3, 8, QLatin1Char('0'))
                     .toStdString());
    QFile::remove(archive);
    if (c.old_archive >= 0) {
      WriteFile(archive, "vecchio");
      ASSERT_EQ(::chmod(QFile::encodeName(archive).constData(), static_cast<mode_t>(c.old_archive)), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), c.database), 0);
    ::umask(c.umask);
    MessageCatcher messages;
    EXPECT_TRUE(AutomaticBackup(folder_));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(archive).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.expected);
  }
  ::umask(umask_before);
  ::chmod(QFile::encodeName(database).constData(), 0644);
}

// A template named in Latin-1 ("caffè.kvf" as an old system wrote it) cannot
// be stored under its name: it is named among what was left out, never
// skipped without a word.
TEST_F(BackupTest, ATemplateWhoseNameIsNotUtf8IsNamedAmongWhatWasLeftOut) {
  const QByteArray latin1 = QFile::encodeName(folder_) + "caff\xE8.kvf";
  const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "modello", 7), 7);
  ::close(fd);
  MessageCatcher messages;
  EXPECT_TRUE(AutomaticBackup(folder_));
  EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Nella copia di sicurezza «%1» non è stato copiato tutto:\n"
                                                       "«%2» ha un nome non scritto in UTF-8: non è stato copiato "
                                                       "(rinominarlo per includerlo nel backup).")
                                            .arg(Path("backup4.cab"), folder_ + QStringLiteral("caffè.kvf"))})
      << messages.texts.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Listing(Path("backup4.cab")),
            (QStringList{QStringLiteral("orbisca4.mdb"), QStringLiteral("giacenze.kvf"), QStringLiteral("vendite.kvf"),
                         QStringLiteral("orbiscacfg.ini")}));
}

// A link whose file is gone (or that leads to itself) holds nothing to
// keep: it is left out, named, and the archive holds everything else.
TEST_F(BackupTest, ALinkToNoFileIsLeftOutAndNamed) {
  ASSERT_TRUE(QFile::link(Path("sparito.kvf"), Path("rotto.kvf")));
  ASSERT_TRUE(QFile::link(Path("giro.ini"), Path("giro.ini")));
  MessageCatcher messages;
  EXPECT_TRUE(AutomaticBackup(folder_));
  EXPECT_EQ(messages.texts,
            QStringList{QStringLiteral("Nella copia di sicurezza «%1» non è stato copiato tutto:\n"
                                       "«%2» è un collegamento a un file che non c'è: non è stato copiato.\n"
                                       "«%3» è un collegamento a un file che non c'è: non è stato copiato.")
                            .arg(Path("backup4.cab"), Path("rotto.kvf"), Path("giro.ini"))});
  EXPECT_EQ(Listing(Path("backup4.cab")),
            (QStringList{QStringLiteral("orbisca4.mdb"), QStringLiteral("giacenze.kvf"), QStringLiteral("vendite.kvf"),
                         QStringLiteral("orbiscacfg.ini")}));
  EXPECT_TRUE(QFileInfo(Path("rotto.kvf")).isSymLink());
}

TEST_F(BackupTest, MissingDatabaseWritesNoArchiveAndLeavesTheTablesOpen) {
  OpenLogic();
  TBackup backup(&logic_);
  MessageCatcher messages;
  // The data folder points where there is no database: nothing to archive.
  const QString folder = logic_.percorso;
  logic_.percorso = dir_.filePath(QStringLiteral("altrove/"));
  backup.btn_backupClick();
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_TRUE(messages.texts[0].startsWith(QStringLiteral("Backup fallito !\nL'archivio dei dati «")));
  EXPECT_FALSE(QFile::exists(logic_.percorso + QStringLiteral("backup4.cab")));
  logic_.percorso = folder;
  ExpectTablesOpen();
  EXPECT_EQ(logic_.lb_showrivista, QStringLiteral("..."));
}

// The database is opened shared: another program keeps it open and commits
// a journal row every few milliseconds, all day. "Backup" and the exit
// repair and compact the file and archive it; every row SQLite confirmed to
// the other program is in the file afterwards, and it writes on into the
// compacted file.
TEST_F(BackupTest, RowsAnotherProgramCommitsDuringTheBackupAndTheExitAreKept) {
  OpenLogic();
  QTemporaryDir elsewhere;
  test_support::OtherWriter writer(Path("orbisca4.mdb"), elsewhere.filePath(QStringLiteral("confermati.txt")));
  ASSERT_TRUE(writer.Started());
  ASSERT_TRUE(writer.WaitForConfirmed(10));
  MessageCatcher messages;
  qsizetype done = writer.Confirmed().size();
  TBackup backup(&logic_);
  backup.btn_backupClick();
  ExpectTablesOpen();
  EXPECT_TRUE(writer.WaitForConfirmed(10, done)) << "the other program stopped writing after \"Backup\"";
  done = writer.Confirmed().size();
  logic_.CloseArchives();
  EXPECT_EQ(ExitBackup(logic_), TExitBackup::Written);
  EXPECT_TRUE(writer.WaitForConfirmed(10, done)) << "the other program stopped writing after the exit";
  EXPECT_TRUE(writer.Stop());
  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
  EXPECT_EQ(writer.Missing(Path("orbisca4.mdb")), QList<int>{}) << writer.Confirmed().size() << " rows confirmed";
  EXPECT_EQ(Listing(Path("backup4.cab")).value(0), QStringLiteral("orbisca4.mdb"));
}

// The archive takes the database while the other program goes on
// committing (a row every millisecond or so, into a journal of a shop's
// months): the file in the archive is a whole database, as SQLite had it at
// one moment, not pages from before and after a commit.
TEST_F(BackupTest, TheArchiveHoldsAWholeDatabaseWhileAnotherProgramCommits) {
  ASSERT_EQ(
      test_support::ExecPastTheEngine(Path("orbisca4.mdb"),
                                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                                      "INSERT INTO Giornale (Data, Barcode18, Quantita, Prezzo_V, Tipo, Prezzo_A) "
                                      "SELECT 46000 + i % 300, printf('977%015d', i % 5000), 1, 2.5, 'C', 2 FROM n"),
      QString());
  OpenLogic();
  QTemporaryDir elsewhere;
  test_support::OtherWriter writer(Path("orbisca4.mdb"), elsewhere.filePath(QStringLiteral("confermati.txt")), 2);
  ASSERT_TRUE(writer.Started());
  ASSERT_TRUE(writer.WaitForConfirmed(10));
  MessageCatcher messages;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TBackup backup(&logic_);
    backup.btn_backupClick();
    ASSERT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
    const Archive files = Extract(Path("backup4.cab"));
    const QString copy = elsewhere.filePath(QStringLiteral("archiviato.mdb"));
    QFile::remove(copy);
    ASSERT_TRUE(test_support::WriteWholeFile(copy, files.at(QStringLiteral("orbisca4.mdb"))));
    jet::DBEngine engine;
    EXPECT_NO_THROW(engine.CheckDatabase(copy, false));
  }
  EXPECT_TRUE(writer.Stop());
  EXPECT_EQ(writer.Missing(Path("orbisca4.mdb")), QList<int>{});
}

// Another program's transaction holds the file for seconds (a long
// import) when "Backup" is pressed: the backup waits for it instead of
// refusing a sound file, and takes no damage from the wait.
TEST_F(BackupTest, WaitsForAnotherProgramsTransaction) {
  OpenLogic();
  sqlite3 *other = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(Path("orbisca4.mdb")).constData(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread ends([other] {
    QThread::msleep(5000);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  MessageCatcher messages;
  TBackup backup(&logic_);
  backup.btn_backupClick();
  ends.join();
  sqlite3_close(other);
  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
  EXPECT_EQ(Listing(Path("backup4.cab")).value(0), QStringLiteral("orbisca4.mdb"));
  EXPECT_FALSE(jet::DBEngine::DamageNoted(Path("orbisca4.mdb")));
  ExpectTablesOpen();
}

// A repair and compaction with a step of the test's before and after.
class TidyFaultLogic : public TMenuLogic {
 public:
  std::function<void(const QString &file)> before, after;
  void TidyDatabase() override {
    if (before) before(DatabaseFile());
    TMenuLogic::TidyDatabase();
    if (after) after(DatabaseFile());
  }
};

// Another program wrote journal rows under a text order of its own named as
// the engine's: the index on the codes holds them out of order, the rows
// are whole. The start's quick judgement takes the file; the judgement
// that proves a file sound for the archive compares every index with its
// table and does not; the exit's repair rebuilds the index, and the
// archive holds a file whose full check passes.
TEST_F(BackupTest, AnIndexAnotherProgramWroteOutOfOrderIsFoundAndRebuiltByTheRepair) {
  using TKind = TArchiveVerdict::TKind;
  const QString file = Path("orbisca4.mdb");
  ASSERT_EQ(test_support::WriteUnderAnotherTextOrder(file, test_support::kJournalRowsOutOfOrder), QString());
  EXPECT_EQ(JudgeArchive(file).kind, TKind::Sound);
  const TArchiveVerdict full = JudgeArchive(file, TArchiveCheck::Full);
  EXPECT_EQ(full.kind, TKind::Damaged);
  EXPECT_TRUE(full.detail.contains(QStringLiteral("indici che non corrispondono"))) << full.detail.toStdString();
  EXPECT_FALSE(jet::DBEngine::DamageNoted(file));
  OpenLogic();
  ExpectTablesOpen();
  logic_.CloseArchives();
  MessageCatcher messages;
  EXPECT_EQ(ExitBackup(logic_), TExitBackup::Written);
  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
  jet::DBEngine engine;
  EXPECT_NO_THROW(engine.CheckDatabase(file, false));
  QTemporaryDir elsewhere;
  const QString copy = elsewhere.filePath(QStringLiteral("archiviato.mdb"));
  ASSERT_TRUE(test_support::WriteWholeFile(copy, Extract(Path("backup4.cab")).at(QStringLiteral("orbisca4.mdb"))));
  EXPECT_NO_THROW(engine.CheckDatabase(copy, false));

  // The other program writes again between the repair and the archive:
  // the check before the archive finds the index and it is rebuilt first,
  // by the exit and by "Backup" alike.
  for (const bool by_command : {false, true}) {
    SCOPED_TRACE(by_command ? "the \"Backup\" command" : "the exit");
    TidyFaultLogic logic;
    logic.percorso = folder_;
    logic.ShowError = [](const QString &) {};
    logic.OpenArchives();
    logic.after = [](const QString &tidied) {
      ASSERT_EQ(test_support::WriteUnderAnotherTextOrder(tidied, test_support::kJournalRowsOutOfOrder), QString());
    };
    if (by_command) {
      TBackup backup(&logic);
      backup.btn_backupClick();
    } else {
      logic.CloseArchives();
      EXPECT_EQ(ExitBackup(logic), TExitBackup::Written);
    }
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
    QFile::remove(copy);
    ASSERT_TRUE(test_support::WriteWholeFile(copy, Extract(Path("backup4.cab")).at(QStringLiteral("orbisca4.mdb"))));
    EXPECT_NO_THROW(engine.CheckDatabase(copy, false));
    EXPECT_NO_THROW(engine.CheckDatabase(file, false));
    logic.CloseArchives();
  }
}

// Another file is put in the database's place while the program runs (a
// copy renamed over it): the program's connection still has the file it
// opened, which no name leads to. A sale says that the file was replaced,
// not that it is read-only, and the exit keeps the last good archive
// instead of archiving the replacement.
TEST_F(BackupTest, ADatabaseReplacedWhileTheProgramRunsIsNamedAndNeverArchived) {
  OpenLogic();
  logic_.CloseArchives();
  ASSERT_EQ(ExitBackup(logic_), TExitBackup::Written);
  const QByteArray good = ReadAll(Path("backup4.cab"));
  OpenLogic();
  ASSERT_TRUE(QFile::copy(Path("orbisca4.mdb"), Path("altro.mdb")));
  ASSERT_EQ(
      ::rename(QFile::encodeName(Path("altro.mdb")).constData(), QFile::encodeName(Path("orbisca4.mdb")).constData()),
      0);
  const QString said = SellOne(logic_).join(u'\n');
  EXPECT_TRUE(said.contains(QStringLiteral("L'archivio dei dati «%1» è stato sostituito da un altro file mentre il "
                                           "programma lo usava")
                                .arg(Path("orbisca4.mdb"))))
      << said.toStdString();
  EXPECT_FALSE(said.contains(QStringLiteral("sola lettura"))) << said.toStdString();
  EXPECT_FALSE(logic_.ArchiveUsable());
  logic_.CloseArchives();
  MessageCatcher messages;
  EXPECT_EQ(ExitBackup(logic_), TExitBackup::KeptRefused);
  EXPECT_TRUE(ReadAll(Path("backup4.cab")) == good);
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("è stato sostituito da un altro file")))
      << messages.texts[0].toStdString();
}

// Another program takes the file to itself (an exclusive lock, a row
// written) for longer than a reader waits. Nothing is wrong with the file:
// it is busy, not unreadable. What the program cannot do meanwhile is said;
// once the other program has committed, a sale registers and the exit
// writes the archive.
class BusyDatabaseTest : public BackupTest {
 protected:
  // The engine's waits shortened (a reader waits 10 s, a writer 2 s),
  // so that the other program holds the file for longer than any of them.
  static constexpr jet::LockPatience kShortPatience{1000, 500, 1000};
  static constexpr int kLongerThanAReaderWaits = 4000;

  void SetUp() override {
    BackupTest::SetUp();
    logic_.percorso = folder_;
    saved_ = jet::CurrentLockPatience();
    jet::SetLockPatience(kShortPatience);
  }
  void TearDown() override {
    jet::SetLockPatience(saved_);
    BackupTest::TearDown();
  }
  void ExpectWorkGoesOn(test_support::LockHolder &other) {
    ASSERT_TRUE(other.Finished());
    const QStringList told = SellOne(logic_);
    EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
    ExpectTablesOpen();
    EXPECT_EQ(CountRows(QStringLiteral("Giornale"), QStringLiteral("Tipo = 'S'")), 1);
    EXPECT_EQ(CountRows(QStringLiteral("Giornale"), QStringLiteral("Barcode18 = '999000000000000000'")), 1);
    logic_.CloseArchives();
    EXPECT_EQ(ExitBackup(logic_), TExitBackup::Written);
    EXPECT_EQ(Listing(Path("backup4.cab")).value(0), QStringLiteral("orbisca4.mdb"));
  }

 private:
  jet::LockPatience saved_;
};

TEST_F(BusyDatabaseTest, BackupWhileAnotherProgramHoldsTheFileSaysSoAndWorkGoesOn) {
  OpenLogic();
  test_support::LockHolder other(Path("orbisca4.mdb"), kLongerThanAReaderWaits);
  ASSERT_TRUE(other.Held());
  MessageCatcher messages;
  TBackup backup(&logic_);
  backup.btn_backupClick();
  ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join('\n').toStdString();
  const QString &text = messages.texts[0];
  EXPECT_TRUE(text.startsWith(QStringLiteral("Backup fallito !\nL'archivio dei dati «%1» è occupato da un altro "
                                             "programma, che non l'ha lasciato libero in tempo: non è stato copiato.")
                                  .arg(Path("orbisca4.mdb"))))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("l'uscita lo riprova"))) << text.toStdString();
  EXPECT_FALSE(logic_.RefusedAtStart());
  ExpectWorkGoesOn(other);
}

// The compaction is the step that meets the other program: "Backup" says
// that no backup was made, and why.
TEST_F(BusyDatabaseTest, ACompactionAnotherProgramKeptWaitingSaysTheBackupWasNotMade) {
  TidyFaultLogic logic;
  logic.percorso = folder_;
  logic.ShowError = [](const QString &) {};
  logic.OpenArchives();
  std::unique_ptr<test_support::LockHolder> other;
  logic.before = [&](const QString &file) {
    other = std::make_unique<test_support::LockHolder>(file, kLongerThanAReaderWaits);
    ASSERT_TRUE(other->Held());
  };
  MessageCatcher messages;
  TBackup backup(&logic);
  EXPECT_NO_THROW(backup.btn_backupClick());
  ASSERT_TRUE(other != nullptr);
  ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join('\n').toStdString();
  const QString &text = messages.texts[0];
  // The repair's check or the compaction, whichever met it first.
  EXPECT_TRUE(text.startsWith(QStringLiteral("Backup fallito !\nIl backup non è stato fatto.\nImpossibile ")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("«%1»: un altro programma ").arg(Path("orbisca4.mdb"))))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("lo ha lasciato libero in tempo"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("Non c'è ancora una copia di sicurezza «%1».").arg(Path("backup4.cab"))))
      << text.toStdString();
  ASSERT_TRUE(other->Finished());
  logic.before = nullptr;
  const QStringList told = SellOne(logic);
  EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
  EXPECT_EQ(CountRows(QStringLiteral("Giornale"), QStringLiteral("Tipo = 'S'")), 1);
  logic.CloseArchives();
  EXPECT_EQ(ExitBackup(logic), TExitBackup::Written);
}

// The start meets the other program: it waits as long as a reader waits,
// says so, and the next scan opens the tables once the file is free.
TEST_F(BusyDatabaseTest, StartWhileAnotherProgramHoldsTheFileOpensTheTablesOnceItIsFree) {
  test_support::LockHolder other(Path("orbisca4.mdb"), kLongerThanAReaderWaits);
  ASSERT_TRUE(other.Held());
  try {
    logic_.OpenArchives();
    ADD_FAILURE() << "the start did not say that the file is busy";
  } catch (const EArchiveBusy &e) {
    EXPECT_EQ(e.Message(), BusyArchiveText(Path("orbisca4.mdb")));
  }
  EXPECT_EQ(logic_.ArchiveState(), TMenuLogic::TArchiveState::Busy);
  EXPECT_FALSE(logic_.RefusedAtStart());
  logic_.first_paint = false;
  ExpectWorkGoesOn(other);
}

// --- the shutdown of the main window -------------------------------------------------

class ShutdownBackupTest : public BackupTest {
 protected:
  void StartAndClose() {
    StartMainWindowAndClose({}, [](TMenuForm &form) { EXPECT_FALSE(form.pn_top->Enabled()); });
  }
};

TEST_F(ShutdownBackupTest, ClosingTheMainWindowWritesTheArchive) {
  MessageCatcher messages;
  StartAndClose();
  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("\n").toStdString();
  EXPECT_EQ(Listing(Path("backup4.cab")).value(0), QStringLiteral("orbisca4.mdb"));
}

TEST_F(ShutdownBackupTest, FailedArchiveAtExitIsReportedAndTheWindowStillCloses) {
  if (!MakeUnreadable(Path("rotto.kvf"))) GTEST_SKIP() << "no file here that this user cannot read";
  MessageCatcher messages;
  StartAndClose();
  EXPECT_EQ(messages.texts, QStringList{UnreadableFileText(QStringLiteral("Backup automatico non possibile !"),
                                                           Path("rotto.kvf"), false)});
  EXPECT_FALSE(QFile::exists(Path("backup4.cab")));
}

// The status line of "Backup" lets pending keys and signals through: an
// exit asked for there (Alt+U as the backup ends) waits for the backup,
// then closes in order; the backup's end never runs on tables the exit
// has closed under it.
TEST_F(ShutdownBackupTest, AnExitAskedWhileTheBackupEndsWaitsForIt) {
  MessageCatcher messages;
  QStringList shown;
  bool asked = false;
  StartMainWindowAndClose([&](TMenuForm &form) {
    vcl::Application->ShowExceptionSlot = [&](const QString &, const QString &text) { shown << text; };
    const auto show = form.Backup->ShowStatus;
    form.Backup->ShowStatus = [&, show](const QString &text) {
      show(text);
      if (text == kIdleStatus && !asked) {
        asked = true;
        form.Close();
      }
    };
    form.btn_backupClick(&form);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(form.Logic->giornale->Active()) << "the exit ran inside the backup";
    for (int i = 0; i < 100 && form.Logic->Database->Connected(); ++i) QTest::qWait(10);
    EXPECT_FALSE(form.Logic->Database->Connected()) << "the exit asked for did not come after the backup";
    EXPECT_FALSE(form.Visible());
  });
  vcl::Application->ShowExceptionSlot = nullptr;
  EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
  EXPECT_EQ(Listing(Path("backup4.cab")).value(0), QStringLiteral("orbisca4.mdb"));
}

// --- a damaged or missing database -----------------------------------------------------------
//
// The archive is the last good copy of the shop's data: a database that is
// damaged or gone is never archived over it.

class DamagedDatabaseTest : public ShutdownBackupTest, public ::testing::WithParamInterface<test_support::Damage> {};

TEST_P(DamagedDatabaseTest, StartAndCloseKeepTheLastGoodArchiveAndTheFile) {
  const test_support::Damage damage = GetParam();
  MessageCatcher messages;
  StartAndClose();  // a good day's exit writes the archive
  const QByteArray good = ReadAll(Path("backup4.cab"));
  ASSERT_FALSE(good.isEmpty());
  ASSERT_TRUE(messages.texts.isEmpty()) << messages.texts.join("\n").toStdString();
  ASSERT_TRUE(test_support::ApplyDamage(damage, Path("orbisca4.mdb")));
  const QByteArray damaged = ReadAll(Path("orbisca4.mdb"));

  StartAndClose();
  EXPECT_TRUE(ReadAll(Path("backup4.cab")) == good);
  EXPECT_EQ(QFileInfo::exists(Path("orbisca4.mdb")), damage != test_support::Damage::Removed);
  EXPECT_TRUE(ReadAll(Path("orbisca4.mdb")) == damaged);
  EXPECT_TRUE(QDir(dir_.path()).entryList({QStringLiteral("~orbisca-*")}, QDir::Files | QDir::Hidden).isEmpty());

  // The start says what is wrong and what to do, naming the file and the
  // archive; the exit says the archive was kept.
  ASSERT_EQ(messages.texts.size(), 2) << messages.texts.join("\n").toStdString();
  const QString file =
      QDir::toNativeSeparators(QDir::current().filePath(dir_.path() + QStringLiteral("/orbisca4.mdb")));
  const QString start = messages.texts[0];
  EXPECT_TRUE(start.startsWith(QStringLiteral("L'archivio dei dati «"))) << start.toStdString();
  EXPECT_TRUE(start.contains(QStringLiteral("orbisca4.mdb»"))) << start.toStdString();
  EXPECT_TRUE(start.contains(QStringLiteral("backup4.cab»"))) << start.toStdString();
  EXPECT_TRUE(start.contains(damage == test_support::Damage::Removed ? QStringLiteral("non è stato trovato")
                                                                     : QStringLiteral("è danneggiato")))
      << start.toStdString();
  const QString exit = messages.texts[1];
  EXPECT_TRUE(exit.startsWith(QStringLiteral("Backup automatico non possibile !\n"))) << exit.toStdString();
  EXPECT_TRUE(exit.contains(QStringLiteral("conserva i dati dell'ultimo backup riuscito"))) << exit.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryDamage, DamagedDatabaseTest, ::testing::ValuesIn(test_support::kAllDamages),
                         [](const ::testing::TestParamInfo<test_support::Damage> &info) {
                           QString name = QString::fromLatin1(test_support::DamageName(info.param));
                           name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
                           return name.toStdString();
                         });

// The file goes bad under the running program: its pages damaged, or
// another program drops the journal or puts a view in its place. The sale
// that meets it is undone whole and says why in Italian, from then on
// nothing is written into the file, and the command and the exit keep the
// last good archive.
TEST_F(BackupTest, DamageMetDuringTheDayRefusesRegistrationsAndKeepsTheLastGoodArchive) {
  const struct {
    const char *name;
    std::function<bool(const QString &)> harm;
    const char *why;  // in the sale's refusal
    TExitBackup exit;
  } faults[] = {
      {"pages damaged",
       [](const QString &file) { return test_support::SpoilRootPage(file, QStringLiteral("Giornale"), true); },
       "è danneggiato", TExitBackup::KeptDamaged},
      {"the journal dropped",
       [](const QString &file) { return test_support::ExecPastTheEngine(file, "DROP TABLE Giornale").isEmpty(); },
       "non ha le tabelle del programma (manca la tabella «Giornale»)", TExitBackup::KeptRefused},
      {"the journal turned into a view",
       [](const QString &file) {
         return test_support::ExecPastTheEngine(
                    file, "ALTER TABLE Giornale RENAME TO Vecchio; CREATE VIEW Giornale AS SELECT * FROM Vecchio")
             .isEmpty();
       },
       "non ha le tabelle del programma (manca la tabella «Giornale»)", TExitBackup::KeptRefused},
  };
  const QByteArray sound = ReadAll(Path("orbisca4.mdb"));
  for (const auto &fault : faults) {
    SCOPED_TRACE(fault.name);
    jet::DBEngine::ForgetDamage(Path("orbisca4.mdb"));
    WriteFile(Path("orbisca4.mdb"), sound);
    TMenuLogic logic;
    logic.percorso = folder_;
    QStringList errors;
    logic.ShowError = [&](const QString &text) { errors << text; };
    logic.OpenArchives();
    logic.first_paint = false;
    logic.pageRecalc();
    TBackup backup(&logic);
    MessageCatcher messages;
    backup.btn_backupClick();
    const QByteArray good = ReadAll(Path("backup4.cab"));
    ASSERT_TRUE(messages.texts.isEmpty());

    ASSERT_TRUE(fault.harm(Path("orbisca4.mdb")));
    logic.active_page = TPage::Scarico;
    for (int sale = 0; sale < 2; ++sale) {
      logic.ingresso_barcode = kStocked;
      logic.ingresso_barcodeExit();
      logic.btn_scaricoClick();
    }
    EXPECT_FALSE(logic.ArchiveUsable());
    ASSERT_GE(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(
        QStringLiteral("Registrazione non eseguita, l'archivio non è stato modificato:\nL'archivio dei dati «")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QString::fromUtf8(fault.why))) << errors[0].toStdString();
    EXPECT_TRUE(errors.back().startsWith(QStringLiteral("Registrazione non eseguita.\nL'archivio dei dati «")))
        << errors.back().toStdString();
    // Every refusal says it in the user's words, none in the engine's.
    for (const QString &e : errors)
      for (const char *english : {"no such", "view", "dataset", "closed"})
        EXPECT_FALSE(e.contains(QLatin1String(english))) << e.toStdString();
    EXPECT_EQ(StockOf(kStocked), 5);

    // The command and the exit both keep the archive.
    backup.btn_backupClick();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith(QStringLiteral("Backup fallito !\n")));
    logic.CloseArchives();
    EXPECT_EQ(ExitBackup(logic), fault.exit);
    EXPECT_TRUE(ReadAll(Path("backup4.cab")) == good);
  }
  jet::DBEngine::ForgetDamage(Path("orbisca4.mdb"));
}

TEST_F(BackupTest, DamageOnlyTheExitsCheckFindsKeepsTheLastGoodArchive) {
  OpenLogic();
  // Every message is answered, so a wrong decision fails here by name
  // instead of waiting for a person.
  MessageCatcher messages;
  EXPECT_EQ(ExitBackup(logic_), TExitBackup::Written);  // closing the tables is the exit's first step
  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
  const QByteArray good = ReadAll(Path("backup4.cab"));
  logic_.OpenArchives();
  // An index nobody read today goes bad: only the exit's check sees it.
  ASSERT_TRUE(test_support::SpoilRootPage(Path("orbisca4.mdb"), QStringLiteral("Giacenza.PrimaryKey")));
  const QByteArray damaged = ReadAll(Path("orbisca4.mdb"));
  logic_.CloseArchives();
  int tidied = 0;
  EXPECT_EQ(ExitBackup(logic_, [&] { ++tidied; }), TExitBackup::KeptDamaged);
  EXPECT_EQ(tidied, 1);
  EXPECT_TRUE(ReadAll(Path("backup4.cab")) == good);
  EXPECT_TRUE(ReadAll(Path("orbisca4.mdb")) == damaged);
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("è danneggiato: non è stato copiato")));

  // A database gone from the folder writes no archive either.
  jet::DBEngine::ForgetDamage(Path("orbisca4.mdb"));
  QFile::remove(Path("orbisca4.mdb"));
  messages.texts.clear();
  EXPECT_EQ(ExitBackup(logic_), TExitBackup::KeptMissing);
  EXPECT_TRUE(ReadAll(Path("backup4.cab")) == good);
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("non c'è: non è stato copiato niente")));
}

// The second judgement, after the repair and the compaction: what they
// find or leave behind decides, not what the file was before them.

TEST_F(BackupTest, DamageTheRepairFindsOrTheCompactionLeavesKeepsTheLastGoodArchive) {
  const auto spoil = [](const QString &file) { ASSERT_TRUE(test_support::SpoilRootPage(file, "Giornale", true)); };
  const auto drop = [](const QString &file) {
    ASSERT_EQ(test_support::ExecPastTheEngine(file, "DROP TABLE Giornale"), QString());
  };
  const struct {
    const char *name;
    std::function<void(const QString &)> before, after;
    TExitBackup exit;
    const char *why;
    const char *sale;  // why a sale after the command is refused
  } faults[] = {
      {"the repair finds damage",
       spoil,
       {},
       TExitBackup::KeptDamaged,
       "è danneggiato: non è stato copiato.",
       "è danneggiato e il programma non lo può usare"},
      {"the compaction leaves damage",
       {},
       spoil,
       TExitBackup::KeptDamaged,
       "è danneggiato: non è stato copiato.",
       "è danneggiato e il programma non lo può usare"},
      {"the compaction loses a table",
       {},
       drop,
       TExitBackup::KeptRefused,
       "manca la tabella «Giornale»",
       "non ha le tabelle del programma (manca la tabella «Giornale»)"},
  };
  const QByteArray sound = ReadAll(Path("orbisca4.mdb"));
  for (const auto &fault : faults) {
    for (const bool by_command : {false, true}) {
      SCOPED_TRACE(std::string(fault.name) + (by_command ? ", the \"Backup\" command" : ", the exit"));
      jet::DBEngine::ForgetDamage(Path("orbisca4.mdb"));
      WriteFile(Path("orbisca4.mdb"), sound);
      TidyFaultLogic logic;
      logic.percorso = folder_;
      logic.ShowError = [](const QString &) {};
      MessageCatcher messages;
      logic.OpenArchives();
      logic.CloseArchives();
      ASSERT_EQ(ExitBackup(logic), TExitBackup::Written);  // a good day's archive
      const QByteArray good = ReadAll(Path("backup4.cab"));
      logic.OpenArchives();
      logic.before = fault.before;
      logic.after = fault.after;
      if (by_command) {
        TBackup backup(&logic);
        backup.btn_backupClick();
        // Work goes on with the file refused: a sale says why, in Italian,
        // and writes nothing.
        QStringList errors;
        logic.ShowError = [&](const QString &text) { errors << text; };
        logic.active_page = TPage::Scarico;
        logic.ingresso_barcode = kStocked;
        logic.ingresso_barcodeExit();
        logic.btn_scaricoClick();
        EXPECT_FALSE(logic.ArchiveUsable());
        const QString told = errors.join(u'\n');
        EXPECT_TRUE(told.startsWith(QStringLiteral("L'archivio dei dati «"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(fault.sale))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("dataset"))) << told.toStdString();
      } else {
        logic.CloseArchives();
        EXPECT_EQ(ExitBackup(logic), fault.exit);
      }
      EXPECT_TRUE(ReadAll(Path("backup4.cab")) == good);
      ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join('\n').toStdString();
      const QString &text = messages.texts[0];
      EXPECT_TRUE(text.startsWith(by_command ? QStringLiteral("Backup fallito !\n")
                                             : QStringLiteral("Backup automatico non possibile !\n")))
          << text.toStdString();
      EXPECT_TRUE(text.contains(QString::fromUtf8(fault.why))) << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("è stata lasciata com'era"))) << text.toStdString();
      logic.CloseArchives();
    }
  }
  jet::DBEngine::ForgetDamage(Path("orbisca4.mdb"));
}

// --- the component -------------------------------------------------------------------------

class CabWriterTest : public BackupTest {};

TEST_F(CabWriterTest, SplitsCabinetsByFileCountAndNamesThemFromTheFirst) {
  TQbCabWriter writer;
  writer.SetCompressionType(cctMsZip);
  writer.SetCabinetFileCountThreshold(2);
  std::vector<QString> next_names;
  std::vector<qint64> previous_sizes;
  writer.OnGetNextCabinet = [&](rtl::TObject *, TCCAB &ccab, std::uint32_t previous_size, bool &) {
    next_names.push_back(ccab.szCab);
    previous_sizes.push_back(previous_size);
  };
  QStringList placed;
  writer.OnFilePlaced = [&](rtl::TObject *, const TCCAB &ccab, const QString &name, int, bool, bool &) {
    placed << ccab.szCab + QLatin1Char(':') + name;
  };
  writer.CreateCabinet(dir_.filePath(QStringLiteral("serie/arch.cab")));
  writer.AddFiles(folder_ + QStringLiteral("*.KVF"), QStringLiteral("\\modelli"));
  writer.AddFiles(folder_ + QStringLiteral("*.ini"));
  writer.CloseCabinet(true);
  EXPECT_FALSE(writer.Active());

  EXPECT_EQ(next_names, (std::vector<QString>{QStringLiteral("arch.cab"), QStringLiteral("arch1.cab")}));
  // Each is told the size of the cabinet before it, as written (none before the first).
  EXPECT_EQ(previous_sizes,
            (std::vector<qint64>{0, QFileInfo(dir_.filePath(QStringLiteral("serie/arch.cab"))).size()}));
  EXPECT_EQ(placed,
            (QStringList{QStringLiteral("arch.cab:modelli\\giacenze.kvf"),
                         QStringLiteral("arch.cab:modelli\\vendite.kvf"), QStringLiteral("arch1.cab:orbiscacfg.ini")}));
  // The first cabinet holds two files and names the next; the tool reads the
  // set through it.
  const QByteArray first = ReadAll(dir_.filePath(QStringLiteral("serie/arch.cab")));
  ASSERT_GT(first.size(), 36);
  EXPECT_EQ(static_cast<quint8>(first[28]) | (static_cast<quint8>(first[29]) << 8), 2);
  EXPECT_EQ(Listing(dir_.filePath(QStringLiteral("serie/arch.cab"))).join(QLatin1Char(',')),
            QStringLiteral("modelli/giacenze.kvf,modelli/vendite.kvf,orbiscacfg.ini"));
  EXPECT_EQ(Extract(dir_.filePath(QStringLiteral("serie/arch1.cab"))).count(QStringLiteral("orbiscacfg.ini")), 1u);
}

TEST_F(CabWriterTest, RecursesIntoSubfoldersUnderThePrefix) {
  QDir().mkpath(folder_ + QStringLiteral("sub/deep"));
  WriteFile(folder_ + QStringLiteral("sub/deep/x.kvf"), "x");
  // A link back up must not make the walk endless.
  QFile::link(folder_, folder_ + QStringLiteral("sub/deep/giro"));
  TQbCabWriter writer;
  writer.SetCompressionType(cctNone);
  writer.CreateCabinet(folder_ + QStringLiteral("r.cab"));
  writer.AddFiles(folder_ + QStringLiteral("*.kvf"), QString(), kCabAddRecurse);
  writer.CloseCabinet(true);
  EXPECT_EQ(
      Listing(folder_ + QStringLiteral("r.cab")),
      (QStringList{QStringLiteral("giacenze.kvf"), QStringLiteral("vendite.kvf"), QStringLiteral("sub/deep/x.kvf")}));
}

TEST_F(CabWriterTest, ProgressOnTheSecondBlockThenEveryNinth) {
  WriteFile(Path("grande.bin"), QByteArray(32768 * 20, 'z'));
  TQbCabWriter writer;
  writer.SetCompressionType(cctMsZip);
  int blocks = 0;
  std::vector<int> progress_at;
  writer.OnFileStatus = [&](rtl::TObject *, std::uint32_t, std::uint32_t, bool &) { ++blocks; };
  writer.OnProgress = [&](rtl::TObject *, bool &) { progress_at.push_back(blocks); };
  std::uint32_t recorded = 0;
  writer.OnCabinetStatus = [&](rtl::TObject *, std::uint32_t, std::uint32_t actual, std::uint32_t &desired, bool &) {
    recorded = actual;
    desired = 0;
  };
  writer.CreateCabinet(folder_ + QStringLiteral("p.cab"));
  writer.AddFile(Path("grande.bin"), QStringLiteral("grande.bin"));
  writer.CloseCabinet(true);
  EXPECT_EQ(blocks, 20);
  EXPECT_EQ(progress_at, (std::vector<int>{2, 11, 20}));
  EXPECT_EQ(recorded, QFileInfo(folder_ + QStringLiteral("p.cab")).size());
}

TEST_F(CabWriterTest, DefaultSettingsWriteAnLzxCabinet) {
  TQbCabWriter writer;
  EXPECT_EQ(writer.CompressionType(), cctLzx);
  EXPECT_EQ(writer.CompressionCode(), 21 * 256 + 3);
  writer.CreateCabinet(folder_ + QStringLiteral("lzx.cab"));
  writer.AddFiles(folder_ + QStringLiteral("*.kvf"));
  writer.AddFiles(folder_ + QStringLiteral("*.ini"));
  writer.CloseCabinet(true);
  const QByteArray cab = ReadAll(folder_ + QStringLiteral("lzx.cab"));
  ASSERT_GT(cab.size(), 44);
  EXPECT_EQ(static_cast<quint8>(cab[42]) | (static_cast<quint8>(cab[43]) << 8), 21 * 256 + 3);
  EXPECT_LT(cab.size(), 2000);  // 70000 equal bytes among them
  const Archive files = Extract(folder_ + QStringLiteral("lzx.cab"));
  EXPECT_EQ(files.size(), 3u);
  for (const char *name : {"giacenze.kvf", "vendite.kvf", "orbiscacfg.ini"})
    EXPECT_EQ(files.at(QLatin1String(name)), ReadAll(Path(name))) << name;

  // At level 15 and with a size threshold: a set named from the template,
  // read whole through its first cabinet.
  WriteFile(Path("rumore.kvf"), [] {
    QByteArray noise(60000, Qt::Uninitialized);
    QRandomGenerator(4).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    return noise;
  }());
  TQbCabWriter split;
  split.SetCompressionLzxLevel(15);
  split.SetCabinetSizeThreshold(20000);
  split.SetCabinetNameTemplate(QStringLiteral("parte*.cab"));
  split.CreateCabinet(dir_.filePath(QStringLiteral("set/parte.cab")));
  split.AddFile(Path("rumore.kvf"), QStringLiteral("rumore.kvf"));
  split.AddFile(Path("giacenze.kvf"), QStringLiteral("giacenze.kvf"));
  split.CloseCabinet(true);
  const QStringList parts = QDir(dir_.filePath(QStringLiteral("set"))).entryList(QDir::Files, QDir::Name);
  ASSERT_GE(parts.size(), 3);
  EXPECT_EQ(parts.mid(0, 3),
            (QStringList{QStringLiteral("parte.cab"), QStringLiteral("parte1.cab"), QStringLiteral("parte2.cab")}));
  for (const QString &part : parts)
    EXPECT_LE(QFileInfo(dir_.filePath(QStringLiteral("set/") + part)).size(), 20000) << part.toStdString();
  const Archive set = Extract(dir_.filePath(QStringLiteral("set/parte.cab")));
  EXPECT_EQ(set.size(), 2u);
  for (const char *name : {"rumore.kvf", "giacenze.kvf"})
    EXPECT_EQ(set.count(QLatin1String(name)) ? set.at(QLatin1String(name)) : QByteArray(), ReadAll(Path(name))) << name;
}

// A folder the system does not let be listed raises its reason; no cabinet
// is written as though it were empty.
TEST_F(CabWriterTest, AFolderThatCannotBeListedRaisesAndWritesNoCabinet) {
  const QString closed = Path("chiusa");
  ASSERT_TRUE(QDir().mkpath(closed));
  WriteFile(closed + QStringLiteral("/dentro.kvf"), "modello");
  // Only the owner may list it; root, whom rights do not stop, lists it as
  // nobody would.
  ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0300), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0711), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), 0711), 0);
  struct ListAsNobody {
    const bool root = ::geteuid() == 0;
    ListAsNobody() {
      if (root) ::setfsuid(65534);
    }
    ~ListAsNobody() {
      if (root) ::setfsuid(0);
    }
  };
  TQbCabWriter writer;
  writer.CreateCabinet(Path("chiusa.cab"));
  {
    ListAsNobody nobody;
    try {
      writer.AddFiles(closed + QStringLiteral("/*.kvf"));
      ADD_FAILURE() << "a folder that cannot be listed was taken as empty";
    } catch (const rtl::EOSError &e) {
      EXPECT_EQ(
          e.Message(),
          QStringLiteral("La cartella «%1» non si è potuta leggere: mancano i permessi per leggerla.").arg(closed));
    }
  }
  writer.CloseCabinet(false);
  EXPECT_FALSE(QFile::exists(Path("chiusa.cab")));
  ::chmod(QFile::encodeName(closed).constData(), 0700);
}

TEST_F(CabWriterTest, AbortsAndRefusalsAreClear) {
  TQbCabWriter writer;
  // Aborting before the first cabinet opens nothing and raises nothing.
  writer.OnGetNextCabinet = [](rtl::TObject *, TCCAB &, std::uint32_t, bool &abort) { abort = true; };
  writer.CreateCabinet(folder_ + QStringLiteral("a.cab"));
  EXPECT_FALSE(writer.Active());
  try {
    writer.AddFile(Path("vendite.kvf"), QStringLiteral("v"));
    ADD_FAILURE() << "no cabinet is open";
  } catch (const EQbCabinet &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No cabinet is open"));
  }
  writer.OnGetNextCabinet = nullptr;

  writer.CreateCabinet(folder_ + QStringLiteral("a.cab"));
  writer.SetCompressionType(cctMsZip);
  writer.OnFilePlaced = [](rtl::TObject *, const TCCAB &, const QString &, int, bool, bool &abort) { abort = true; };
  EXPECT_THROW(writer.AddFile(Path("vendite.kvf"), QStringLiteral("v")), EQbCabinet);
  writer.CloseCabinet(false);
  EXPECT_FALSE(QFile::exists(folder_ + QStringLiteral("a.cab")));

  EXPECT_THROW(writer.SetCompressionLzxLevel(22), rtl::ERangeError);
  EXPECT_EQ(writer.CompressionLzxLevel(), 21);
  EXPECT_THROW(writer.CreateCabinet(folder_ + QStringLiteral("b.cab"));
               writer.AddFiles(dir_.filePath(QStringLiteral("manca/*.kvf"))), rtl::EOSError);
  EXPECT_EQ(EQbCabinet::ErrorText(42, false), QStringLiteral("FCI error"));
  EXPECT_EQ(EQbCabinet::ErrorText(11, true), QStringLiteral("FDI aborted"));

  // A FIFO under the cabinet's name is refused before anything is written,
  // and stays; one among the files is left out, named, and not waited on.
  const QString fifo_cab = folder_ + QStringLiteral("fifo.cab");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo_cab).constData(), 0600), 0);
  try {
    writer.CreateCabinet(fifo_cab);
    ADD_FAILURE() << "a FIFO taken for a cabinet";
  } catch (const EQbCabinet &e) {
    EXPECT_EQ(e.ErrorCode(), cab::FCIERR_CAB_FILE);
  }
  EXPECT_EQ(rtl::NotRegularFile(fifo_cab), QStringLiteral("una FIFO"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("zz.kvf")).constData(), 0600), 0);
  TQbCabWriter plain;
  plain.CreateCabinet(folder_ + QStringLiteral("c.cab"));
  plain.AddFiles(folder_ + QStringLiteral("*.kvf"));
  plain.CloseCabinet(true);
  EXPECT_EQ(plain.LeftOut(),
            QStringList{QStringLiteral("«%1» non è un file ma una FIFO: non è stato copiato.").arg(Path("zz.kvf"))});
  EXPECT_EQ(Listing(folder_ + QStringLiteral("c.cab")),
            (QStringList{QStringLiteral("giacenze.kvf"), QStringLiteral("vendite.kvf")}));
}

}  // namespace
}  // namespace app::testing
