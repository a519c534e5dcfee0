// The database file: what lies beside it, what it refuses to open, the
// catalogue, compaction and the integrity check.
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "platform/jet/store.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/oemcodepage.h"
#include "platform/rtl/sysutils.h"
#include "tests/platform/jet/engine_fixture.h"
#include "tests/support/damage.h"

namespace jet::testing {
namespace {

class Storage : public OrbiscaDb {
 protected:
  QString Write(const QString &name, const QByteArray &bytes) {
    const QString p = dir_.filePath(name);
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return p;
  }
  EJetError OpenError(const QString &p) {
    try {
      engine_.OpenDatabase(p);
    } catch (const EJetError &e) {
      return e;
    }
    return {};
  }
};

TEST_F(Storage, NothingIsLeftBesideTheFileOnceClosed) {
  Stock(QStringLiteral("1"), QStringLiteral("Uno"));
  db_->Close();
  QStringList names = QDir(dir_.path()).entryList(QDir::Files);
  EXPECT_EQ(names, QStringList{QStringLiteral("orbisca4.mdb")});
  EXPECT_EQ(ErrorOf([&] { db_->OpenRecordset(QStringLiteral("Giacenza")); }), kErrObjectClosed);
}

TEST_F(Storage, CatalogueTablesAreSystemObjects) {
  QStringList user, system;
  for (const auto &td : db_->TableDefs()) {
    if (td->Attributes() & dbSystemObject)
      system << td->Name();
    else
      user << td->Name();
  }
  EXPECT_EQ(user, (QStringList{"Allegati", "Giacenza", "Giornale", "Periodo", "Riviste"}));
  EXPECT_FALSE(system.isEmpty());
  for (const QString &s : system) EXPECT_TRUE(s.startsWith(QLatin1String("MSys")));
  auto sys = db_->OpenRecordset(system.first());
  EXPECT_FALSE(sys->Updatable());
  EXPECT_NE(ErrorOf([&] { db_->Execute(QStringLiteral("DELETE FROM MSysObjects")); }), 0);
}

TEST_F(Storage, DatesAreStoredAsDayCounts) {
  Journal(rtl::EncodeDateTime(2004, 12, 31, 12, 0, 0, 0), QStringLiteral("1"), 1, QStringLiteral("C"));
  auto rs = db_->OpenRecordset(QStringLiteral("SELECT Data * 2 AS Doppio FROM Giornale"), dbOpenSnapshot);
  EXPECT_DOUBLE_EQ(rs->Fields(0).Value().AsDouble(), 2 * (38352 + 0.5));
}

TEST_F(Storage, ForeignAndDamagedFilesAreRefusedClearly) {
  // A Jet file opened for writing is converted; one this short is damaged and stays as it was.
  QByteArray jet("\x00\x01\x00\x00Standard Jet DB\x00\x01", 21);
  jet.append(QByteArray(2000, '\x11'));
  const QString old = Write(QStringLiteral("old.mdb"), jet);
  EJetError e = OpenError(old);
  EXPECT_EQ(e.Number(), kErrDamaged);
  EXPECT_TRUE(e.Description().contains(QLatin1String("troncato"))) << e.Description().toStdString();
  QFile kept(old);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), jet);
  // Read-only, it is refused without a conversion.
  try {
    engine_.OpenDatabase(old, false, true);
    ADD_FAILURE() << "a Jet file opened read-only";
  } catch (const EJetError &ro) {
    EXPECT_EQ(ro.Number(), kErrUnrecognisedFormat);
    EXPECT_TRUE(ro.Description().contains(QLatin1String("formato Jet"))) << ro.Description().toStdString();
  }
  QByteArray ace("\x00\x01\x00\x00Standard ACE DB\x00", 20);
  EXPECT_EQ(OpenError(Write(QStringLiteral("new.accdb"), ace + QByteArray(100, 0))).Number(), kErrUnrecognisedFormat);
  EXPECT_EQ(OpenError(Write(QStringLiteral("notes.txt"), "hello")).Number(), kErrUnrecognisedFormat);
  EXPECT_EQ(OpenError(Write(QStringLiteral("empty.mdb"), {})).Number(), kErrUnrecognisedFormat);
  EXPECT_EQ(OpenError(dir_.filePath(QStringLiteral("missing.mdb"))).Number(), kErrFileNotFound);

  // A database whose pages were overwritten.
  db_->Close();
  QFile f(path_);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  for (int i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 31);
  f.seek(0);
  f.write(bytes);
  f.close();
  int number = ErrorOf([&] {
    engine_.RepairDatabase(path_);
    engine_.OpenDatabase(path_)->OpenRecordset(QStringLiteral("Giacenza"));
  });
  EXPECT_TRUE(number == kErrDamaged || number == kErrUnrecognisedFormat) << number;
}

// The refusals a shop keeper can meet (at start, at the backup, at a
// registration) speak Italian, as the rest of the program, and name the file
// or the table.
TEST_F(Storage, TheRefusalsAUserMeetsAreInItalian) {
  auto text_of = [](const std::function<void()> &f) {
    try {
      f();
    } catch (const EJetError &e) {
      return e.Description();
    }
    return QString();
  };
  const QString missing = dir_.filePath(QStringLiteral("manca.mdb"));
  EXPECT_EQ(
      OpenError(missing).Description(),
      QStringLiteral("Impossibile aprire il database «%1»: il file o la cartella non c'è. Controllare che il file "
                     "e la cartella ci siano e riprovare.")
          .arg(missing));
  const QString text_file = Write(QStringLiteral("appunti.mdb"), "Lista della spesa\n");
  EXPECT_EQ(OpenError(text_file).Description(),
            QStringLiteral("Formato del database non riconosciuto: il file «%1» non è un archivio di questo programma.")
                .arg(text_file));
  EXPECT_EQ(text_of([&] { db_->OpenRecordset(QStringLiteral("Clienti")); }),
            QStringLiteral("Il motore di database non trova la tabella o la query «Clienti». Controllare che esista e "
                           "che il nome sia scritto giusto."));
  EXPECT_TRUE(text_of([&] {
                db_->OpenRecordset(QStringLiteral("SELECT * FROM Clienti"), dbOpenSnapshot);
              }).startsWith(QStringLiteral("Il motore di database non trova la tabella o la query «Clienti»")));
  // Typing into a table: a code that is already there, a required field
  // left empty, a text longer than its field.
  Stock(QStringLiteral("1"), QStringLiteral("Uno"));
  EXPECT_EQ(text_of([&] { Stock(QStringLiteral("1"), QStringLiteral("Ancora uno")); }),
            QStringLiteral("Modifica non salvata: il valore del campo «Barcode18» c'è già in un'altra riga, e la "
                           "tabella non lo ammette ripetuto. Scrivere un valore diverso, o annullare la modifica con "
                           "Esc."));
  db_->Execute(QStringLiteral("CREATE TABLE Obbligo (Codice TEXT(4) NOT NULL)"));
  EXPECT_EQ(text_of([&] { db_->Execute(QStringLiteral("INSERT INTO Obbligo (Codice) VALUES (NULL)"), dbFailOnError); }),
            QStringLiteral("Il campo «Codice» non può restare vuoto: scrivere un valore."));
  EXPECT_EQ(
      text_of([&] { db_->Execute(QStringLiteral("INSERT INTO Obbligo (Codice) VALUES (\"ABCDE\")"), dbFailOnError); }),
      QStringLiteral("Il testo è più lungo di quanto il campo «Codice» ammette: scriverne uno più corto."));
  db_->Close();
  // The journal's name taken by a FIFO or a link to nothing: refused at
  // once (SQLite would read the FIFO for ever), the file left as it was.
  const QString journal = path_ + QStringLiteral("-journal");
  const QByteArray kept = test_support::ReadWholeFile(path_);
  for (const bool fifo : {true, false}) {
    if (fifo)
      ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    else
      ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("sparito")), journal));
    EXPECT_EQ(OpenError(path_).Description(),
              QStringLiteral("Impossibile aprire il database «%1»: accanto c'è «%2», che è %3 e non il suo giornale. "
                             "Toglierlo o rinominarlo e riprovare. Il database non è stato modificato.")
                  .arg(path_, journal,
                       fifo ? QStringLiteral("una FIFO") : QStringLiteral("un collegamento a un file che non c'è")));
    EXPECT_TRUE(test_support::ReadWholeFile(path_) == kept);
    ASSERT_TRUE(QFile::remove(journal));
  }
  // The same made by another program while the database is open: a read
  // and a write are refused the same way, and work again once it is gone.
  {
    auto open = engine_.OpenDatabase(path_);
    for (const bool fifo : {true, false}) {
      if (fifo)
        ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
      else
        ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("sparito")), journal));
      const QString refusal =
          QStringLiteral(
              "Impossibile usare il database «%1»: accanto c'è «%2», che è %3 e non il suo giornale. "
              "Toglierlo o rinominarlo e riprovare. Il database non è stato modificato.")
              .arg(path_, journal,
                   fifo ? QStringLiteral("una FIFO") : QStringLiteral("un collegamento a un file che non c'è"));
      // A read answers at once: from the data, or with the same refusal.
      const QString read =
          text_of([&] { open->OpenRecordset(QStringLiteral("SELECT * FROM Obbligo"), dbOpenSnapshot); });
      EXPECT_TRUE(read.isEmpty() || read == refusal) << read.toStdString();
      EXPECT_EQ(text_of([&] {
                  open->Execute(QStringLiteral("INSERT INTO Obbligo (Codice) VALUES (\"AB\")"), dbFailOnError);
                }),
                refusal);
      EXPECT_TRUE(test_support::ReadWholeFile(path_) == kept);
      EXPECT_TRUE(fifo ? QFileInfo(journal).exists() && !QFileInfo(journal).isFile() : QFileInfo(journal).isSymLink());
      ASSERT_TRUE(QFile::remove(journal));
    }
    open->Execute(QStringLiteral("INSERT INTO Obbligo (Codice) VALUES (\"AB\")"), dbFailOnError);
    EXPECT_EQ(open->OpenRecordset(QStringLiteral("SELECT * FROM Obbligo"), dbOpenSnapshot)->RecordCount(), 1);
    open->Execute(QStringLiteral("DELETE FROM Obbligo"), dbFailOnError);
    open->Close();
  }
  auto read_only = engine_.OpenDatabase(path_, false, true);
  const QString refused = text_of([&] {
    auto rs = read_only->OpenRecordset(QStringLiteral("Giornale"), dbOpenDynaset);
    rs->AddNew();
  });
  EXPECT_EQ(refused, QStringLiteral("Impossibile aggiornare: il database o l'oggetto è di sola lettura."));
  read_only->Close();
  // Pages overwritten: the check's and the compaction's refusals.
  ASSERT_TRUE(test_support::SpoilRootPage(path_, QStringLiteral("Giornale")));
  EXPECT_TRUE(text_of([&] {
                engine_.CheckDatabase(path_, true);
              }).startsWith(QStringLiteral("Il database «%1» è danneggiato e non si può riparare: ").arg(path_)));
  const QString compaction =
      text_of([&] { engine_.CompactDatabase(path_, dir_.filePath(QStringLiteral("copia.mdb"))); });
  EXPECT_TRUE(compaction.startsWith(QStringLiteral("Impossibile compattare «%1»").arg(path_)) ||
              compaction.startsWith(QStringLiteral("Il database «%1» è danneggiato").arg(path_)))
      << compaction.toStdString();
  DBEngine::ForgetDamage(path_);
}

// Opening reads only the catalogue; the check reads every page, and every
// damage the engine meets, in a check or in a statement, is noted for the
// file so that the program never takes it for a sound one.
TEST_F(Storage, TheCheckFindsDamageOpeningDoesNotSeeAndEveryFindingIsNoted) {
  for (int i = 0; i < 300; ++i) Journal(rtl::EncodeDate(2026, 12, 9), QString::number(i), 1, QStringLiteral("C"));
  db_->Close();
  engine_.CheckDatabase(path_, true);
  engine_.CheckDatabase(path_, false);
  EXPECT_FALSE(DBEngine::DamageNoted(path_));

  // An index page spoilt: the quick check reads it, opening does not.
  sqlite3 *raw = nullptr;
  sqlite3_open_v2(QFile::encodeName(path_).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Giornale'", -1, &st,
                     nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  const QString index = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(raw);
  ASSERT_TRUE(test_support::SpoilRootPage(path_, index));
  engine_.OpenDatabase(path_)->Close();
  EXPECT_FALSE(DBEngine::DamageNoted(path_));
  EXPECT_EQ(ErrorOf([&] { engine_.CheckDatabase(path_, true); }), kErrDamaged);
  EXPECT_TRUE(DBEngine::DamageNoted(path_));
  DBEngine::ForgetDamage(path_);
  EXPECT_EQ(ErrorOf([&] { engine_.RepairDatabase(path_); }), kErrDamaged);
  EXPECT_TRUE(DBEngine::DamageNoted(path_));
  DBEngine::ForgetDamage(path_);

  // The journal's own pages spoilt: a statement that reads them notes it too.
  ASSERT_TRUE(test_support::SpoilRootPage(path_, QStringLiteral("Giornale")));
  auto db = engine_.OpenDatabase(path_);
  EXPECT_EQ(ErrorOf([&] {
              auto rs = db->OpenRecordset(QStringLiteral("SELECT Sum(Quantita) FROM Giornale"), dbOpenSnapshot);
              rs->Fields(0).Value();
            }),
            kErrDamaged);
  db->Close();
  EXPECT_TRUE(DBEngine::DamageNoted(path_));
  // A compaction refuses to copy it, and the target is not left behind.
  const QString target = dir_.filePath(QStringLiteral("copia.mdb"));
  EXPECT_EQ(ErrorOf([&] { engine_.CompactDatabase(path_, target); }), kErrDamaged);
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("-journal")));
  DBEngine::ForgetDamage(path_);
  EXPECT_FALSE(DBEngine::DamageNoted(path_));
}

// Another program wrote journal rows under a text order of its own named
// as the engine's: the index on the codes holds them out of order. The
// quick check does not compare indexes with rows; the full one finds it,
// notes no damage (no row is lost), and the repair rebuilds the indexes,
// after which the full check passes and every row is found by its code.
TEST_F(Storage, TheRepairRebuildsAnIndexAnotherProgramWroteUnderAnotherTextOrder) {
  for (int i = 0; i < 50; ++i) Journal(rtl::EncodeDate(2026, 12, 9), QString::number(i), 1, QStringLiteral("C"));
  db_->Close();
  ASSERT_EQ(test_support::WriteUnderAnotherTextOrder(path_, test_support::kJournalRowsOutOfOrder), QString());
  EXPECT_EQ(ErrorOf([&] { engine_.CheckDatabase(path_, true); }), 0);
  EXPECT_EQ(ErrorOf([&] { engine_.CheckDatabase(path_, false); }), kErrDamaged);
  EXPECT_FALSE(DBEngine::DamageNoted(path_));
  EXPECT_EQ(ErrorOf([&] { engine_.RepairDatabase(path_); }), 0);
  EXPECT_EQ(ErrorOf([&] { engine_.CheckDatabase(path_, false); }), 0);
  EXPECT_FALSE(DBEngine::DamageNoted(path_));
  auto db = engine_.OpenDatabase(path_);
  for (const char *code : {":1", "_1", "~1", "1", "A1", "[1"}) {
    auto rs = db->OpenRecordset(
        QStringLiteral("SELECT Barcode18 FROM Giornale WHERE Barcode18 = '%1'").arg(QString::fromLatin1(code)),
        dbOpenSnapshot);
    EXPECT_FALSE(rs->Eof()) << code;
  }
  db->Close();
}

// Another program commits in the moment between the compaction's copy
// and its writing back: the copy would lose its row, so nothing is written
// and the compaction is tried again; one that commits in that moment every
// time has the compaction refused after three tries, the file as it was.
// Every committed row is in the file.
TEST_F(Storage, ACommitBetweenTheCopyAndTheWriteBackIsNeverLost) {
  for (int i = 0; i < 50; ++i) Journal(rtl::EncodeDate(2026, 12, 9), QString::number(i), 1, QStringLiteral("C"));
  db_->Close();
  const QString work = dir_.filePath(QStringLiteral("copia.mdb"));
  int commits = 0, every_time = 1;
  const auto previous = DBEngine::SetCompactionGap([&](const QString &path) {
    if (commits >= every_time) return;
    ++commits;
    const QByteArray sql = QStringLiteral(
                               "INSERT INTO Giornale (Data, Barcode18, Quantita, Prezzo_V, Tipo, Prezzo_A) "
                               "VALUES (46100, 'altro%1', 1, 1, 'C', 1)")
                               .arg(commits)
                               .toUtf8();
    EXPECT_EQ(test_support::ExecPastTheEngine(path, sql.constData()), QString());
  });
  const auto rows_of_the_other = [&] {
    auto db = engine_.OpenDatabase(path_);
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Count(*) FROM Giornale WHERE Barcode18 LIKE 'altro*'"),
                                dbOpenSnapshot);
    const int n = rs->Fields(0).Value().AsInteger();
    db->Close();
    return n;
  };
  const auto checked = [](const QString &) {};
  // Once: the second try writes the file back, with the row.
  EXPECT_EQ(ErrorOf([&] { engine_.CompactInPlace(path_, work, checked); }), 0);
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(rows_of_the_other(), 1);
  QFile::remove(work);  // the caller's, once written back
  // Every time: refused after three tries, nothing lost.
  commits = 0;
  every_time = 100;
  QString text;
  EXPECT_EQ(ErrorOf([&] {
              try {
                engine_.CompactInPlace(path_, work, checked);
              } catch (const EJetError &e) {
                text = e.Description();
                throw;
              }
            }),
            kErrLocked);
  EXPECT_EQ(commits, 3);
  EXPECT_TRUE(text.contains(QStringLiteral("un altro programma continua a scrivere nel database")))
      << text.toStdString();
  EXPECT_EQ(rows_of_the_other(), 4);
  EXPECT_FALSE(QFileInfo::exists(work));
  DBEngine::SetCompactionGap(previous);
  EXPECT_EQ(ErrorOf([&] { engine_.CheckDatabase(path_, false); }), 0);
}

// The exit repairs the database every time: a sound file passes without a
// finding and is left byte for byte as it was, its rows readable.
TEST_F(Storage, RepairAcceptsASoundFile) {
  Stock(QStringLiteral("1"), QStringLiteral("Uno"));
  Stock(QStringLiteral("2"), QStringLiteral("Due"));
  db_->Close();
  const QByteArray before = test_support::ReadWholeFile(path_);
  EXPECT_EQ(ErrorOf([&] { engine_.RepairDatabase(path_); }), 0);
  EXPECT_FALSE(DBEngine::DamageNoted(path_));
  EXPECT_TRUE(test_support::ReadWholeFile(path_) == before);
  auto db = engine_.OpenDatabase(path_);
  auto rs = db->OpenRecordset(QStringLiteral("Giacenza"), dbOpenSnapshot);
  EXPECT_EQ(Count(*rs), 2);
  db->Close();
}

TEST_F(Storage, CompactWritesANewFileAndKeepsTheSource) {
  Stock(QStringLiteral("1"), QStringLiteral("Uno"));
  db_->Close();
  const QString target = dir_.filePath(QStringLiteral("copy.mdb"));
  QFile::copy(path_, target);
  const QByteArray before = [&] {
    QFile f(path_);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  EXPECT_EQ(ErrorOf([&] { engine_.CompactDatabase(path_, target, {}, 0, QStringLiteral(";pwd=x")); }),
            kErrDatabaseExists);
  QFile::remove(target);
  engine_.CompactDatabase(path_, target);
  const QByteArray after = [&] {
    QFile f(path_);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  EXPECT_EQ(before, after);
  auto copy = engine_.OpenDatabase(target);
  EXPECT_EQ(copy->TableDefs().Item(QStringLiteral("Giacenza")).RecordCount(), 1);
  EXPECT_EQ(copy->QueryDefs().Count(), 4);
  copy->Close();
  EXPECT_EQ(ErrorOf([&] {
              engine_.CompactDatabase(dir_.filePath(QStringLiteral("none.mdb")),
                                      dir_.filePath(QStringLiteral("out.mdb")));
            }),
            kErrFileNotFound);
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("out.mdb"))));
}

TEST_F(Storage, DefinitionsMadeWithStatementsAndCalls) {
  db_->Execute(QStringLiteral("CREATE TABLE Prova (Codice TEXT(4), Numero LONG)"));
  auto &td = db_->TableDefs().Item(QStringLiteral("prova"));
  EXPECT_EQ(td.Fields().Item(QStringLiteral("Codice")).Size(), 4);
  auto extra = td.CreateField(QStringLiteral("Nota"), dbMemo);
  td.AppendField(extra);
  EXPECT_EQ(db_->TableDefs().Item(QStringLiteral("Prova")).Fields().Count(), 3);
  db_->Execute(QStringLiteral("INSERT INTO Prova (Codice, Numero) VALUES (\"A\", 1)"));
  db_->Execute(QStringLiteral("INSERT INTO Prova (Codice, Numero) VALUES (\"a\", 2)"));
  EXPECT_EQ(ErrorOf([&] { db_->Execute(QStringLiteral("CREATE UNIQUE INDEX U ON Prova (Codice)")); }),
            kErrDuplicateKey);
  auto qd = db_->CreateQueryDef(QStringLiteral("Numeri"), QStringLiteral("SELECT Numero FROM Prova"));
  EXPECT_EQ(ErrorOf([&] { db_->CreateQueryDef(QStringLiteral("Numeri"), QStringLiteral("SELECT 1")); }),
            kErrNameExists);
  EXPECT_NE(ErrorOf([&] { qd->SetSQL(QStringLiteral("SELEC Numero")); }), 0);
  EXPECT_EQ(qd->SQL(), QStringLiteral("SELECT Numero FROM Prova"));
  db_->DeleteQueryDef(QStringLiteral("Numeri"));
  EXPECT_EQ(db_->QueryDefs().Count(), 4);
  db_->Execute(QStringLiteral("DROP TABLE Prova"));
  EXPECT_EQ(db_->TableDefs().Find(QStringLiteral("Prova")), nullptr);
}

// A write the disk refuses (a full disk: here the file may not grow) ends
// its transaction however SQLite left it, so each next registration starts
// afresh, and once there is room again one is written.
TEST_F(Storage, AWriteTheDiskRefusesEndsItsTransactionEachTime) {
  sqlite3 *raw = db_->GetStore().Db();
  sqlite3_stmt *st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA page_count", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  const int pages = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  const QByteArray limit = QByteArray("PRAGMA max_page_count = ") + QByteArray::number(pages);
  ASSERT_EQ(sqlite3_exec(raw, limit.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
  const std::shared_ptr<Workspace> workspace = engine_.Workspaces(0);
  for (int attempt = 0; attempt < 8; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_EQ(ErrorOf([&] { workspace->BeginTrans(); }), 0);
    QString why;
    try {
      for (int i = 0; i < 400; ++i) Stock(QStringLiteral("%1-%2").arg(attempt).arg(i), QString(28, u'x'));
    } catch (const EJetError &e) {
      why = e.Description();
    }
    EXPECT_EQ(why, QStringLiteral("Il database non si può aggiornare: il disco è pieno. Liberare spazio sul disco e "
                                  "riprovare."));
    EXPECT_EQ(ErrorOf([&] { workspace->Rollback(); }), 0);
  }
  ASSERT_EQ(sqlite3_exec(raw, "PRAGMA max_page_count = 1073741823", nullptr, nullptr, nullptr), SQLITE_OK);
  workspace->BeginTrans();
  Stock(QStringLiteral("dopo"), QStringLiteral("C'è posto"));
  workspace->CommitTrans();
  EXPECT_EQ(db_->TableDefs().Item(QStringLiteral("Giacenza")).RecordCount(), 1);
}

TEST_F(Storage, RequiredFieldsRefuseNullAndWriteNothing) {
  db_->Execute(QStringLiteral("CREATE TABLE Obbligo (Codice TEXT(4) NOT NULL, Nota TEXT(10))"));
  EXPECT_TRUE(db_->TableDefs().Item(QStringLiteral("Obbligo")).Fields().Item(QStringLiteral("Codice")).Required());
  auto rs = db_->OpenRecordset(QStringLiteral("Obbligo"), dbOpenDynaset);
  rs->AddNew();
  rs->Fields(QStringLiteral("Nota")).SetValue("senza");
  EXPECT_EQ(ErrorOf([&] { rs->Update(); }), kErrRequiredFieldNull);
  EXPECT_TRUE(engine_.Errors(0).Description().contains(QLatin1String("Codice")));
  rs->CancelUpdate();
  EXPECT_EQ(ErrorOf([&] { db_->Execute(QStringLiteral("INSERT INTO Obbligo (Nota) VALUES (\"y\")"), dbFailOnError); }),
            kErrRequiredFieldNull);
  EXPECT_EQ(db_->TableDefs().Item(QStringLiteral("Obbligo")).RecordCount(), 0);
}

// A value as the source tests compare it.
QString Canonical(const rtl::Variant &v, int type) {
  if (v.IsNull() || v.IsEmpty()) return QStringLiteral("null");
  switch (type) {
    case dbBoolean:
      return v.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    case dbDate:
      return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), v.AsDouble());
    case dbText:
    case dbMemo:
      return v.AsString();
    default:
      return QString::number(v.AsDouble(), 'g', 15);
  }
}

QByteArray Le(quint32 v, int bytes) {
  QByteArray b;
  for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  return b;
}

// Files of other programs, laid out in ways the program's own export does
// not write: each folder opens as a source of its format and its table
// reads as listed, or the folder is refused with the reason.
TEST_F(Storage, SourcesOfOtherProgramsReadAsTheirFilesSay) {
  const rtl::FormatSettingsGuard italian(rtl::ItalianFormatSettings());
  // A dBase IV table in the DOS code page: a memo with its length after
  // the mark FF FF 08 00, and a deleted record.
  QByteArray dbf(32, '\0');
  dbf[0] = static_cast<char>(0x8B);
  dbf.replace(4, 4, Le(2, 4));
  dbf.replace(8, 2, Le(97, 2));
  dbf.replace(10, 2, Le(21, 2));
  dbf[29] = 0x02;
  for (const auto &[name, type] : {std::pair{"NOME", 'C'}, std::pair{"NOTE", 'M'}}) {
    QByteArray field(32, '\0');
    field.replace(0, static_cast<qsizetype>(qstrlen(name)), name);
    field[11] = type;
    field[16] = 10;
    dbf += field;
  }
  dbf += '\x0D';
  dbf += ' ' + rtl::ToOem(QStringLiteral("Città")).leftJustified(10, ' ') + QByteArray("1").rightJustified(10, ' ');
  dbf += QByteArray("*Cancellato          ") + '\x1A';
  const QByteArray memo_text = rtl::ToOem(QStringLiteral("perché sì"));
  QByteArray dbt = Le(2, 4) + QByteArray(16, '\0') + Le(512, 2);
  dbt = dbt.leftJustified(512, '\0') + QByteArray("\xFF\xFF\x08\x00", 4) +
        Le(static_cast<quint32>(8 + memo_text.size()), 4) + memo_text;

  struct Case {
    const char *format;
    std::vector<std::pair<QString, QByteArray>> files;
    QString table;
    QStringList rows;  // values joined by "|"
    int refusal;       // the error number when the source is refused
  };
  const std::vector<Case> cases{
      {"dBase IV",
       {{QStringLiteral("clienti.dbf"), dbf}, {QStringLiteral("clienti.dbt"), dbt}},
       QStringLiteral("clienti"),
       {QStringLiteral("Città|perché sì")},
       0},
      {"Text",
       {{QStringLiteral("schema.ini"),
         "[vendite.tab]\r\nColNameHeader=True\r\nFormat=TabDelimited\r\nCharacterSet=OEM\r\nCol1=Giorno DateTime\r\n"
         "Col2=Pezzi Long\r\nCol3=Titolo Text Width 30\r\nCol4=Reso Bit\r\n"},
        {QStringLiteral("vendite.tab"),
         rtl::ToOem(QStringLiteral("Giorno\tPezzi\tTitolo\tReso\r\n31/12/2004 10:30:00\t3\t"
                                   "Più\tTrue\r\n01/01/2005\t\t\"a\"\"b\"\tFalse\r\n"))}},
       QStringLiteral("vendite#tab"),
       {QStringLiteral("2004-12-31 10:30|3|Più|true"), QStringLiteral("2005-01-01 00:00|null|a\"b|false")},
       0},
      {"Text",
       {{QStringLiteral("schema.ini"),
         "[fisso.txt]\nColNameHeader=False\nFormat=FixedLength\n"
         "Col1=Codice Text Width 5\nCol2=Prezzo Double Width 8\n"},
        {QStringLiteral("fisso.txt"), "AB1     12.50\r\nCD2          \r\n"}},
       QStringLiteral("fisso#txt"),
       {QStringLiteral("AB1|12.5"), QStringLiteral("CD2|null")},
       0},
      {"FoxPro 2.6", {{QStringLiteral("rotta.dbf"), QByteArray("\xF5\x01\x02", 3)}}, QString(), {}, kErrExternalFormat},
      {"Lotus WK1", {}, QString(), {}, kErrIsamNotFound},
  };
  int n = 0;
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.format) + " " + std::to_string(n));
    const QString folder = dir_.filePath(QStringLiteral("fonte%1").arg(++n));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto &[name, bytes] : k.files) {
      QFile f(QDir(folder).filePath(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    const QString connect = QLatin1String(k.format) + QStringLiteral(";");
    if (k.refusal != 0) {
      try {
        engine_.OpenDatabase(folder, false, false, connect);
        ADD_FAILURE() << "the source opened";
      } catch (const EJetError &e) {
        EXPECT_EQ(e.Number(), k.refusal);
        // The message names the file or the format.
        const QString named = k.files.empty() ? QLatin1String(k.format) : k.files[0].first;
        EXPECT_TRUE(e.Description().contains(named + QStringLiteral("»"))) << e.Description().toStdString();
      }
      continue;
    }
    DatabasePtr source = engine_.OpenDatabase(folder, false, false, connect);
    EXPECT_FALSE(source->Updatable());
    QStringList names;
    for (const auto &t : source->TableDefs())
      if ((t->Attributes() & dbSystemObject) == 0) names << t->Name();
    EXPECT_EQ(names, QStringList{k.table});
    auto rs = source->OpenRecordset(QStringLiteral("SELECT * FROM [%1]").arg(k.table), dbOpenDynaset);
    QStringList rows;
    for (; !rs->Eof(); rs->MoveNext()) {
      QStringList values;
      for (int i = 0; i < rs->GetFields().Count(); ++i)
        values << Canonical(rs->Fields(i).Value(), rs->GetFields()[i].Type());
      rows << values.join(QLatin1Char('|'));
    }
    EXPECT_EQ(rows, k.rows);
    EXPECT_EQ(ErrorOf([&] { source->Execute(QStringLiteral("DELETE FROM [%1]").arg(k.table)); }), kErrReadOnly);
    EXPECT_EQ(ErrorOf([&] { source->DeleteTableDef(k.table); }), kErrReadOnly);
  }
  // A FIFO put among the tables or under the text folder's schema name is
  // never opened: the source opens at once with the tables that are files.
  // One under a table's memo name is no memo: the table is refused.
  const QString special = dir_.filePath(QStringLiteral("speciali"));
  const QString memo_fifo = dir_.filePath(QStringLiteral("memo_fifo"));
  for (const QString &folder : {special, memo_fifo}) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile f(QDir(folder).filePath(QStringLiteral("clienti.dbf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dbf);
  }
  QFile memo(QDir(special).filePath(QStringLiteral("clienti.dbt")));
  ASSERT_TRUE(memo.open(QIODevice::WriteOnly));
  memo.write(dbt);
  memo.close();
  auto make_fifo = [](const QString &folder, const char *name) {
    return ::mkfifo(QFile::encodeName(QDir(folder).filePath(QLatin1String(name))).constData(), 0600);
  };
  for (const char *fifo : {"coda.dbf", "schema.ini", "coda.txt"}) ASSERT_EQ(make_fifo(special, fifo), 0);
  ASSERT_EQ(make_fifo(memo_fifo, "clienti.dbt"), 0);
  for (const char *format : {"dBase IV;", "Text;"}) {
    SCOPED_TRACE(format);
    DatabasePtr source = engine_.OpenDatabase(special, false, false, QLatin1String(format));
    QStringList names;
    for (const auto &t : source->TableDefs())
      if ((t->Attributes() & dbSystemObject) == 0) names << t->Name();
    EXPECT_EQ(names, format[0] == 'd' ? QStringList{QStringLiteral("clienti")} : QStringList{});
  }
  try {
    engine_.OpenDatabase(memo_fifo, false, false, QStringLiteral("dBase IV;"));
    ADD_FAILURE() << "a table whose memo is a FIFO opened";
  } catch (const EJetError &e) {
    EXPECT_EQ(e.Number(), kErrExternalFormat);
    EXPECT_TRUE(e.Description().contains(QStringLiteral("clienti.dbf»"))) << e.Description().toStdString();
  }
}

}  // namespace
}  // namespace jet::testing
