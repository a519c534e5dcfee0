// Faults at exit with the real program: the data folder read-only, the disk
// full, "backup4.cab" a folder, special files (FIFOs, sockets, folders)
// under the names of the program's files. Each is told with a message
// (answered as a user would), the program ends with status 0, and the
// database is whole, the day's registration in it.
#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "tests/program/program_fixture.h"

namespace program_test {
namespace {

// A small file system of its own (tmpfs), mounted for the test and always
// unmounted; needs the right to mount (root here and on CI).
class Mount {
 public:
  Mount(const QString &where, const QString &options) : where_(where) {
    QDir().mkpath(where);
    mounted_ = Run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                    options, QStringLiteral("tmpfs"), where});
  }
  ~Mount() {
    if (mounted_) Run({QStringLiteral("umount"), QStringLiteral("-l"), where_});
  }
  bool Mounted() const { return mounted_; }
  bool Remount(const QString &options) {
    return Run({QStringLiteral("mount"), QStringLiteral("-o"), QStringLiteral("remount,") + options, where_});
  }

 private:
  static bool Run(const QStringList &args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(args.first(), args.mid(1));
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  QString where_;
  bool mounted_ = false;
};

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString why = WhyNotRunnable();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
  }

  static void Copy(const QString &from_folder, const QString &to_folder) {
    for (const QString &name : QDir(from_folder).entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(QDir(from_folder).filePath(name), QDir(to_folder).filePath(name))) << name.toStdString();
  }

  // A sale typed, the window closed from the menu; every message of the
  // exit answered with Enter. Returns the exit status and the run's log.
  // The exit writes the settings only where one differs from the file:
  // the reset code left out of it is written back at the next exit.
  static void LeaveOutASetting(const QString &data_path) {
    QFile f(data_path + QStringLiteral("/orbiscacfg.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    const auto kept = std::remove_if(lines.begin(), lines.end(),
                                     [](const QByteArray &line) { return line.toLower().startsWith("azzera"); });
    ASSERT_NE(kept, lines.end());
    lines.erase(kept, lines.end());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
  }

  static int SellAndClose(const DataFolder &folder, const QString &data_path, QString *log) {
    const QString database = (data_path.isEmpty() ? folder.Path() : data_path) + QStringLiteral("/orbisca4.mdb");
    const int rows = CheckDatabase(database).journal_rows;
    ProgramRun run(folder, data_path);
    EXPECT_TRUE(run.WaitForLog(QStringLiteral("start-up: archives open"))) << run.Log().toStdString();
    const qsizetype shown = ShownMessages(run.Log()).size();
    EXPECT_TRUE(run.Type(QStringLiteral("333\n") + kArticles[2] + QStringLiteral("\n\n")));
    // The sale is written, or refused with a message that says so first.
    QElapsedTimer t;
    t.start();
    while (CheckDatabase(database).journal_rows == rows && ShownMessages(run.Log()).size() == shown && run.Running() &&
           t.elapsed() < Patience(15000))
      QThread::msleep(30);
    EXPECT_TRUE(run.AnswerShownMessages()) << run.Log().toStdString();
    EXPECT_TRUE(run.Key(QStringLiteral("alt+u")));
    t.restart();
    while (run.Running() && t.elapsed() < Patience(60000)) run.AnswerDialog(300);
    const int status = run.WaitForExit(10000);
    *log = run.Log();
    EXPECT_FALSE(run.Crashed());
    return status;
  }

  // The messages a run showed that hold English words (the names in «»
  // and in quotes left out: they are the user's files).
  static QStringList NotItalian(const QStringList &messages) {
    static const QRegularExpression names(QStringLiteral("«[^»]*»|\"[^\"]*\""));
    static const QRegularExpression english(
        QStringLiteral("\\b(the|is|of|to|and|or|cannot|unable|error|failed|failure|could|disk|full|temporary|"
                       "write|read|beyond|unrecognized|offset|find|file is|no such)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString &m : messages)
      if (QString(m).remove(names).contains(english)) found << m;
    return found;
  }

  // Every message of the run is Italian and each of `expected` begins one
  // (after its caption); each that says why ends with what to do.
  static void ExpectToldInItalian(const QString &log, const QStringList &expected, const QString &advice) {
    const QStringList messages = ShownMessages(log);
    EXPECT_TRUE(NotItalian(messages).isEmpty()) << NotItalian(messages).join(QLatin1Char('\n')).toStdString();
    for (const QString &start : expected) {
      QStringList matching;
      for (const QString &m : messages)
        if (m.contains(QStringLiteral(": ") + start)) matching << m;
      EXPECT_FALSE(matching.isEmpty()) << start.toStdString() << " in the run's log:\n" << log.toStdString();
      for (const QString &m : matching) EXPECT_TRUE(m.endsWith(advice)) << m.toStdString();
    }
  }

  static void ExpectDatabaseWhole(const QString &path, int journal_rows) {
    const Soundness db = CheckDatabase(path);
    EXPECT_TRUE(db.Sound()) << db.Describe().toStdString();
    EXPECT_EQ(db.journal_rows, journal_rows);
  }
};

TEST_F(FaultsTest, BackupNameTakenByAFolder) {
  DataFolder folder;
  QDir().mkpath(folder.Backup());
  QFile inside(folder.Backup() + QStringLiteral("/lettera.txt"));
  ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
  inside.write("della cliente");
  inside.close();
  QString log;
  EXPECT_EQ(SellAndClose(folder, {}, &log), 0) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("exit: archive failed"))) << log.toStdString();
  EXPECT_TRUE(NotItalian(ShownMessages(log)).isEmpty()) << log.toStdString();
  // The message says what is in the way, and what to do.
  EXPECT_TRUE(log.contains(
      QStringLiteral("Al posto della copia di sicurezza «%1» c'è una cartella, non un file").arg(folder.Backup())))
      << log.toStdString();
  EXPECT_TRUE(QFileInfo(folder.Backup()).isDir());
  EXPECT_TRUE(QFile::exists(folder.Backup() + QStringLiteral("/lettera.txt")));
  ExpectDatabaseWhole(folder.Database(), kArticles.size() + 1);
  EXPECT_TRUE(folder.Leftovers().isEmpty()) << folder.Leftovers().join(QLatin1Char(' ')).toStdString();
}

// What a shop's folder may hold under a data file's name besides files.
enum class Special { Fifo, Folder, Socket, LinkToFifo };

bool MakeSpecial(Special kind, const QString &path) {
  const QByteArray name = QFile::encodeName(path);
  switch (kind) {
    case Special::Fifo:
      return ::mkfifo(name.constData(), 0600) == 0;
    case Special::Folder:
      return QDir().mkpath(path);
    case Special::Socket: {
      QProcess p;
      p.start(QStringLiteral("python3"),
              {QStringLiteral("-c"),
               QStringLiteral("import socket, sys\nsocket.socket(socket.AF_UNIX).bind(sys.argv[1])"), path});
      return p.waitForFinished(20000) && p.exitCode() == 0;
    }
    case Special::LinkToFifo:
      return ::mkfifo((name + ".fifo").constData(), 0600) == 0 && QFile::link(path + QStringLiteral(".fifo"), path);
  }
  return false;
}

bool StillSpecial(Special kind, const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  switch (kind) {
    case Special::Fifo:
    case Special::LinkToFifo:
      return S_ISFIFO(st.st_mode) && (kind == Special::Fifo) != QFileInfo(path).isSymLink();
    case Special::Folder:
      return S_ISDIR(st.st_mode);
    case Special::Socket:
      return S_ISSOCK(st.st_mode);
  }
  return false;
}

// Waits until the data folder's archive is there and sound.
bool WaitForSoundBackup(const DataFolder &folder) {
  QElapsedTimer t;
  t.start();
  while (!folder.CheckBackup().Sound()) {
    if (t.elapsed() > Patience(20000)) return false;
    QThread::msleep(100);
  }
  return true;
}

// Answers every message until the log shows `text`.
bool WaitAnswering(ProgramRun &run, const QString &text) {
  if (run.MainWindow() == 0) return false;  // known first, so that answers go to messages
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Patience(20000) && run.Running() && !run.Log().contains(text)) run.AnswerDialog(200);
  return run.Log().contains(text);
}

// A FIFO, a socket, a folder or a link to a FIFO under the name of a
// template, of the settings file, of the database or of its journal:
// nothing opens it, the program starts, backs up (by the button and at the
// exit; a database it cannot use is refused instead) and ends within
// seconds with status 0, however it is ended, and the special file stays.
TEST_F(FaultsTest, SpecialFilesInTheDataFolder) {
  const struct {
    const char *name;
    Special kind;
    const char *ending;  // "Uscita", "SIGTERM" or "SIGHUP"
    const char *told;    // how the backup names it; empty: not listed at all
  } cases[] = {
      {"zz.kvf", Special::Fifo, "Uscita", " non è un file ma una FIFO"},
      {"Report4_1.kvf", Special::Fifo, "SIGTERM", " non è un file ma una FIFO"},  // a list template's name
      {"orbiscacfg.ini", Special::Fifo, "Uscita", " non è un file ma una FIFO"},
      {"orbiscacfg.ini", Special::Fifo, "SIGHUP", " non è un file ma una FIFO"},
      {"legame.kvf", Special::LinkToFifo, "Uscita", " non è un file ma una FIFO"},
      {"presa.ini", Special::Socket, "SIGTERM", " non è un file ma un socket"},
      {"cartella.kvf", Special::Folder, "Uscita", ""},
      {"orbisca4.mdb", Special::Fifo, "Uscita", ""},
      // The engine's journal: the database is refused, by name of the FIFO.
      {"orbisca4.mdb-journal", Special::Fifo, "SIGTERM", ", che è una FIFO e non il suo giornale"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + c.ending);
    DataFolder folder;
    const QString path = folder.File(QString::fromLatin1(c.name));
    const bool database = path == folder.Database();
    const bool refused = database || path == folder.Database() + QStringLiteral("-journal");
    if (database) {
      ASSERT_TRUE(QFile::remove(path));
    }
    ASSERT_TRUE(MakeSpecial(c.kind, path));
    QElapsedTimer t;
    t.start();
    ProgramRun run(folder);
    ASSERT_TRUE(WaitAnswering(
        run, refused ? QStringLiteral("start-up: archives refused") : QStringLiteral("start-up: archives open")))
        << run.Log().toStdString();
    // The start's message shows after its log line.
    ASSERT_TRUE(run.AnswerShownMessages()) << run.Log().toStdString();
    if (!refused) {
      ASSERT_TRUE(run.Click(kBackupButton.x(), kBackupButton.y()));
      // The command's archive is written; a special file is named in a
      // message after it.
      EXPECT_TRUE(WaitForSoundBackup(folder)) << run.Log().toStdString();
      if (*c.told != 0) {
        EXPECT_TRUE(run.WaitForLog(QStringLiteral("backup: left out"))) << run.Log().toStdString();
      }
      EXPECT_TRUE(run.AnswerShownMessages()) << run.Log().toStdString();
    }
    const QString ending = QString::fromLatin1(c.ending);
    if (ending == QLatin1String("SIGTERM"))
      run.Kill(SIGTERM);
    else if (ending == QLatin1String("SIGHUP"))
      run.Kill(SIGHUP);
    else
      ASSERT_TRUE(run.Key(QStringLiteral("alt+u")));
    while (run.Running() && t.elapsed() < Patience(60000)) run.AnswerDialog(300);
    EXPECT_EQ(run.WaitForExit(10000), 0) << run.Log().toStdString();
    EXPECT_LT(t.elapsed(), Patience(30000));
    const QString log = run.Log();
    EXPECT_TRUE(StillSpecial(c.kind, path));
    if (*c.told != 0) {
      EXPECT_TRUE(log.contains(QStringLiteral("«") + path + QStringLiteral("»") + QString::fromUtf8(c.told)))
          << log.toStdString();
    }
    if (refused) {
      EXPECT_TRUE(log.contains(database ? QStringLiteral("exit: archive kept (foreign)")
                                        : QStringLiteral("exit: archive kept (unreadable)")))
          << log.toStdString();
      EXPECT_FALSE(QFile::exists(folder.Backup()));
    } else {
      EXPECT_TRUE(log.contains(QStringLiteral("exit: archive written"))) << log.toStdString();
      const Soundness backup = folder.CheckBackup();
      EXPECT_TRUE(backup.Sound()) << backup.Describe().toStdString();
      ExpectDatabaseWhole(folder.Database(), kArticles.size());
    }
    QStringList left = folder.Leftovers();
    left.removeAll(QString::fromLatin1(c.name));
    left.removeAll(QString::fromLatin1(c.name) + QStringLiteral(".fifo"));
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
  }
}

TEST_F(FaultsTest, ReadOnlyDataFolder) {
  DataFolder folder;
  const QString data = folder.File(QStringLiteral("sola-lettura"));
  QDir().mkpath(data);
  Copy(folder.Path(), data);
  std::unique_ptr<Mount> mount;
  if (::geteuid() == 0) {
    // Rights do not stop root: the folder is a file system mounted read-only.
    QDir(data).removeRecursively();
    mount = std::make_unique<Mount>(data, QStringLiteral("size=8m"));
    if (!mount->Mounted()) GTEST_SKIP() << "cannot mount a file system here (no right to mount)";
    Copy(folder.Path(), data);
  }
  // The day before wrote the archive; today the folder is read-only.
  {
    QString log;
    ASSERT_EQ(SellAndClose(folder, data, &log), 0) << log.toStdString();
  }
  const QByteArray archive = [&] {
    QFile f(data + QStringLiteral("/backup4.cab"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  LeaveOutASetting(data);
  if (mount)
    ASSERT_TRUE(mount->Remount(QStringLiteral("ro")));
  else
    ASSERT_TRUE(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));
  QString log;
  EXPECT_EQ(SellAndClose(folder, data, &log), 0) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("exit: archive failed"))) << log.toStdString();
  ExpectToldInItalian(
      log,
      {QStringLiteral("Registrazione non eseguita, l'archivio non è stato modificato: Il database non si può "
                      "aggiornare: la cartella o il file non si può scrivere"),
       QStringLiteral("Impostazioni non salvate: Impossibile scrivere il file «%1/orbiscacfg.ini»").arg(data),
       QStringLiteral("Impossibile compattare «%1/orbisca4.mdb»").arg(data),
       QStringLiteral("Backup automatico non possibile ! La nuova copia di sicurezza «%1/backup4.cab»").arg(data)},
      QStringLiteral("Usare una cartella in cui si può scrivere, o dare il permesso di scrittura, e "
                     "riprovare."));
  // The refused sale changed nothing; yesterday's sale and archive are there.
  ExpectDatabaseWhole(data + QStringLiteral("/orbisca4.mdb"), kArticles.size() + 1);
  QFile f(data + QStringLiteral("/backup4.cab"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll() == archive);
  if (!mount) QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(FaultsTest, DiskFull) {
  DataFolder folder(20000);
  const qint64 size = QFileInfo(folder.Database()).size();
  const QString data = folder.File(QStringLiteral("disco-pieno"));
  // Room for the database and a little more: not for its compacted copy.
  Mount mount(data, QStringLiteral("size=%1k").arg((size + size / 4) / 1024 + 64));
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (no right to mount)";
  Copy(folder.Path(), data);
  QString log;
  EXPECT_EQ(SellAndClose(folder, data, &log), 0) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("exit: repair and compaction failed")) ||
              log.contains(QStringLiteral("exit: archive failed")))
      << log.toStdString();
  EXPECT_TRUE(NotItalian(ShownMessages(log)).isEmpty()) << log.toStdString();
  ExpectDatabaseWhole(data + QStringLiteral("/orbisca4.mdb"), kArticles.size() + 20000 + 1);
  // Nothing half-written stays on the full disk (the list templates the
  // start gives the folder are whole ones); an archive that fitted is
  // complete.
  const QRegularExpression list_template(QStringLiteral("^Report4_[1-4]\\.kvf$"));
  for (const QString &name : QDir(data).entryList(QDir::Files | QDir::Hidden))
    EXPECT_TRUE(name == QLatin1String("orbisca4.mdb") || name == QLatin1String("orbiscacfg.ini") ||
                name == QLatin1String("backup4.cab") || list_template.match(name).hasMatch())
        << name.toStdString();
  if (QFile::exists(data + QStringLiteral("/backup4.cab"))) {
    QTemporaryDir out;
    QProcess p;
    p.start(QStringLiteral("cabextract"),
            {QStringLiteral("-q"), QStringLiteral("-d"), out.path(), data + QStringLiteral("/backup4.cab")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    ExpectDatabaseWhole(out.filePath(QStringLiteral("orbisca4.mdb")), kArticles.size() + 20000 + 1);
  }
}

// The disk fills up while the shop works: the sale is refused, the exit
// cannot save the settings, compact or archive; each is told in Italian
// with what to do, and yesterday's data and archive are whole.
TEST_F(FaultsTest, DiskFilledUpDuringTheDay) {
  DataFolder folder;
  const QString data = folder.File(QStringLiteral("disco-riempito"));
  Mount mount(data, QStringLiteral("size=4m"));
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (no right to mount)";
  Copy(folder.Path(), data);
  {
    QString log;
    ASSERT_EQ(SellAndClose(folder, data, &log), 0) << log.toStdString();
    ASSERT_TRUE(log.contains(QStringLiteral("exit: archive written"))) << log.toStdString();
  }
  const QByteArray archive = [&] {
    QFile f(data + QStringLiteral("/backup4.cab"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  LeaveOutASetting(data);
  const QByteArray settings = [&] {
    QFile f(data + QStringLiteral("/orbiscacfg.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  // Another program takes every byte left.
  {
    QFile filler(data + QStringLiteral("/riempitivo.bin"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
  }
  QString log;
  EXPECT_EQ(SellAndClose(folder, data, &log), 0) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("exit: archive failed"))) << log.toStdString();
  ExpectToldInItalian(log,
                      {QStringLiteral("Registrazione non eseguita, l'archivio non è stato modificato: Il database non "
                                      "si può aggiornare: il disco è pieno."),
                       QStringLiteral("Impostazioni non salvate: Impossibile scrivere il file «%1/orbiscacfg.ini»: il "
                                      "disco è pieno. Il file è rimasto com'era.")
                           .arg(data),
                       QStringLiteral("Impossibile compattare «%1/orbisca4.mdb»: il disco è pieno. Il database "
                                      "«%1/orbisca4.mdb» non è stato modificato.")
                           .arg(data),
                       QStringLiteral("Backup automatico non possibile ! La nuova copia di sicurezza «%1/backup4.cab» "
                                      "non si è potuta scrivere: il disco è pieno. La copia di sicurezza «%1/"
                                      "backup4.cab» è stata lasciata com'era")
                           .arg(data)},
                      QStringLiteral("Liberare spazio sul disco e riprovare."));
  // Yesterday's sale is there, today's refused one is not; the settings
  // and the archive are yesterday's.
  ExpectDatabaseWhole(data + QStringLiteral("/orbisca4.mdb"), kArticles.size() + 1);
  QFile a(data + QStringLiteral("/backup4.cab")), ini(data + QStringLiteral("/orbiscacfg.ini"));
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(a.readAll() == archive);
  EXPECT_TRUE(ini.readAll() == settings);
}

}  // namespace
}  // namespace program_test
