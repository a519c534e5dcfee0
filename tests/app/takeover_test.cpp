// A shop that brings its data folder from the old program: the program's
// archive is a Jet file, converted when the archives open, and the user is
// told once where the original is kept.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/menulogic.h"
#include "tests/platform/jet/jetfile_fixture.h"

namespace app::testing {
namespace {

// No Jet file with the program's own tables can be written here: a sample
// Jet file of another program under the archive's name is refused as what
// it is, before anything is converted, renamed or written.
TEST(ArchiveBroughtFromTheOldProgram, OfAnotherProgramIsRefusedUntouched) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString archive =
      jet::testing::CopyJetTestFile(QStringLiteral("DateTestDatabase.mdb"), dir.path(), QStringLiteral("orbisca4.mdb"));
  TMenuLogic logic;
  logic.percorso = dir.path() + QLatin1Char('/');
  QStringList notices;
  logic.ShowNotice = [&](const QString &text) { notices << text; };
  for (int start = 0; start < 2; ++start) {
    try {
      logic.OpenArchives();
      ADD_FAILURE() << "another program's archive opened";
    } catch (const rtl::Exception &e) {
      EXPECT_EQ(e.Message(),
                QStringLiteral("Conversione dell'archivio \"%1\" non riuscita: il file è un archivio Jet di "
                               "un altro programma: contiene le tabelle «DateTest», e non le tabelle di "
                               "questo programma («Riviste», «Giacenza», «Giornale», «Periodo», "
                               "«Allegati»). L'archivio originale non è stato modificato.")
                    .arg(archive));
    }
    EXPECT_TRUE(notices.isEmpty());
    // A scan is refused by the same reason, not as an old archive to convert.
    QStringList errors;
    logic.ShowError = [&](const QString &text) { errors << text; };
    logic.ingresso_barcode = QStringLiteral("977556677889900000");
    logic.ingresso_barcodeExit();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("L'archivio dei dati «%1» è nel formato Jet e non si è potuto convertire (il "
                                        "file è un archivio Jet di un altro programma: contiene le tabelle "
                                        "«DateTest», e non le tabelle di questo programma («Riviste», «Giacenza», "
                                        "«Giornale», «Periodo», «Allegati»)).")
                             .arg(archive));
    EXPECT_EQ(jet::testing::FileBytes(archive),
              jet::testing::FileBytes(jet::testing::JetTestFile(QStringLiteral("DateTestDatabase.mdb"))));
    EXPECT_EQ(jet::testing::FolderEntries(dir.path()), QStringList{QStringLiteral("orbisca4.mdb")});
    logic.CloseArchives();
  }
}

TEST(ArchiveBroughtFromTheOldProgram, ThatCannotBeConvertedIsRefusedWithTheReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString archive = dir.filePath(QStringLiteral("orbisca4.mdb"));
  const QByteArray cut = jet::testing::FileBytes(jet::testing::JetTestFile(QStringLiteral("nwind.mdb"))).left(1500000);
  jet::testing::WriteBytes(archive, cut);
  TMenuLogic logic;
  logic.percorso = dir.path() + QLatin1Char('/');
  QStringList notices;
  logic.ShowNotice = [&](const QString &text) { notices << text; };
  try {
    logic.OpenArchives();
    ADD_FAILURE() << "a truncated archive opened";
  } catch (const rtl::Exception &e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Conversione dell'archivio \"") + archive))
        << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("troncato"))) << e.Message().toStdString();
  }
  EXPECT_TRUE(notices.isEmpty());
  EXPECT_EQ(jet::testing::FileBytes(archive), cut);
  EXPECT_EQ(jet::testing::FolderEntries(dir.path()), QStringList{QStringLiteral("orbisca4.mdb")});
}

// The archive is a link to a Jet file kept elsewhere: judged where it
// lies, and refused there as another program's, the link and the file as
// they were.
TEST(ArchiveBroughtFromTheOldProgram, BehindALinkIsJudgedWhereItLies) {
  QTemporaryDir dir, elsewhere;
  ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
  const QString jet = jet::testing::CopyJetTestFile(QStringLiteral("DateTestDatabase.mdb"), elsewhere.path(),
                                                    QStringLiteral("dati.mdb"));
  const QString link = dir.filePath(QStringLiteral("orbisca4.mdb"));
  ASSERT_TRUE(QFile::link(jet, link));
  TMenuLogic logic;
  logic.percorso = dir.path() + QLatin1Char('/');
  EXPECT_THROW(logic.OpenArchives(), rtl::Exception);
  EXPECT_EQ(logic.StartVerdict().kind, TArchiveVerdict::TKind::JetFormat);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), jet);
  EXPECT_EQ(jet::testing::FolderEntries(dir.path()), QStringList{QStringLiteral("orbisca4.mdb")});
  EXPECT_EQ(jet::testing::FolderEntries(elsewhere.path()), QStringList{QStringLiteral("dati.mdb")});
  EXPECT_EQ(jet::testing::FileBytes(jet),
            jet::testing::FileBytes(jet::testing::JetTestFile(QStringLiteral("DateTestDatabase.mdb"))));
}

// A Jet file cut to its first pages holds the catalogue's start and no
// table: the start refuses it instead of opening an empty archive.
TEST(ArchiveBroughtFromTheOldProgram, CutToItsFirstPagesIsRefusedNotConvertedEmpty) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString archive = dir.filePath(QStringLiteral("orbisca4.mdb"));
  const QByteArray cut = jet::testing::FileBytes(jet::testing::JetTestFile(QStringLiteral("nwind.mdb"))).left(12288);
  jet::testing::WriteBytes(archive, cut);
  TMenuLogic logic;
  logic.percorso = dir.path() + QLatin1Char('/');
  try {
    logic.OpenArchives();
    ADD_FAILURE() << "an archive cut to 12 KiB opened";
  } catch (const rtl::Exception &e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("catalogo"))) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().endsWith(QStringLiteral("L'archivio originale non è stato modificato.")))
        << e.Message().toStdString();
  }
  EXPECT_EQ(logic.StartVerdict().kind, TArchiveVerdict::TKind::JetFormat);
  EXPECT_EQ(jet::testing::FileBytes(archive), cut);
  EXPECT_EQ(jet::testing::FolderEntries(dir.path()), QStringList{QStringLiteral("orbisca4.mdb")});
}

}  // namespace
}  // namespace app::testing
