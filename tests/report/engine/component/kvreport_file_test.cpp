// Where the report component finds its template files and what it says when
// it cannot; the published properties; the designer reached through its
// slot.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

#include "platform/vcl/typinfo.h"
#include "report/engine/component/kvslots.h"
#include "report/engine/files/kvfile.h"
#include "report/engine/model/kvclass.h"
#include "report/engine/objects/kvshape.h"
#include "tests/report/engine/component/report_fixture.h"

namespace {

using namespace report;
using namespace report::testing;

// Puts the current folder back after a test that moves it.
class FolderScope {
 public:
  // Takes the current folder when the fixture object is built, which happens before SetUp moves
  // it, so the destructor can put it back.
  FolderScope() : saved_(QDir::currentPath()) {}
  // Restoring in the destructor works even when an ASSERT ends a test early, because the member is
  // destroyed after TearDown.
  ~FolderScope() { QDir::setCurrent(saved_); }

 private:
  QString saved_;
};

// Fixture with two temporary folders: `store` holds the saved templates and `elsewhere` becomes
// the current folder, so a relative name is never resolved against `store` through the current
// folder.
class TemplateFiles : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    // The owner's name is the first half of "Stampe.Elenco" in the error messages; "Elenco" is the
    // report's name from ComponentTest.
    owner.SetName(QStringLiteral("Stampe"));
    // Both folders must exist; failing here stops the test before any file is written.
    ASSERT_TRUE(store.isValid() && elsewhere.isValid());
    // A template whose one object tells which file it came from.
    TkvReport maker;
    // A separate report writes the templates, so the fixture's report starts without them; the
    // memo is the first one, named Memo1, which Loaded looks for.
    AddMemo(maker.Pages().Page(0), 10, 10, 100, 20, QStringLiteral("Giacenze"));
    maker.SaveToFile(store.filePath(QStringLiteral("giacenze.kvf")));
    ASSERT_TRUE(QDir(store.path()).mkdir(QStringLiteral("Modelli")));
    // The same template again, in the Modelli subfolder, for the ReportDir and PathFromExe tests.
    maker.SaveToFile(store.filePath(QStringLiteral("Modelli/resi.kvf")));
    // Moved last, after every file has been written with a full path.
    QDir::setCurrent(elsewhere.path());
  }

  // A template counts as loaded when Memo1 can be found in the report; ClearReport removes it
  // again.
  bool Loaded() const { return report->FindObject(QStringLiteral("Memo1")) != nullptr; }

  // Declared before the two folders, so it is destroyed after them: the saved folder comes back
  // once `elsewhere`, current during the test, has been removed.
  FolderScope folder_;
  QTemporaryDir store;
  QTemporaryDir elsewhere;
};

TEST_F(TemplateFiles, TheExtensionIsAddedUnlessTheNameEndsInItInAnyCase) {
  // The ending is compared without regard to letter case and always comes out as lowercase ".kvf".
  EXPECT_EQ(TkvReport::WithTemplateExtension("giacenze"), "giacenze.kvf");
  EXPECT_EQ(TkvReport::WithTemplateExtension("giacenze.KVF"), "giacenze.kvf");
  EXPECT_EQ(TkvReport::WithTemplateExtension("giacenze.Kvf"), "giacenze.kvf");
  // An ending other than ".kvf" is not replaced: the extension is appended after it.
  EXPECT_EQ(TkvReport::WithTemplateExtension("giacenze.txt"), "giacenze.txt.kvf");
  // Only the last path component counts, so a folder ending in ".kvf" does not stop the extension
  // being added.
  EXPECT_EQ(TkvReport::WithTemplateExtension("cartella.kvf/giacenze"), "cartella.kvf/giacenze.kvf");

  // A path without the extension finds "giacenze.kvf".
  report->LoadFromFile(store.filePath("giacenze"));
  EXPECT_TRUE(Loaded());
  // FileName keeps only the name with its extension; FilePath keeps the absolute path.
  EXPECT_EQ(report->FileName(), "giacenze.kvf");
  // The whole path too, so that the template goes back where it came from.
  EXPECT_EQ(report->FilePath(), QFileInfo(store.filePath("giacenze.kvf")).absoluteFilePath());
  // ClearReport forgets both names as well as the objects.
  report->ClearReport();
  EXPECT_EQ(report->FileName(), QString());
  EXPECT_EQ(report->FilePath(), QString());
  EXPECT_FALSE(Loaded());
  // The extension in capitals reads the file with ".kvf".
  report->LoadFromFile(store.filePath("giacenze.KVF"));
  EXPECT_TRUE(Loaded());
  EXPECT_EQ(report->FileName(), "giacenze.kvf");
  report->ClearReport();
  // A file named so itself is still read.
  QFile::rename(store.filePath("giacenze.kvf"), store.filePath("GIACENZE.KVF"));
  report->LoadFromFile(store.filePath("GIACENZE.KVF"));
  EXPECT_TRUE(Loaded());
}

TEST_F(TemplateFiles, ReportDirIsTheOnlyFolderAndTakesBareNames) {
  const QString modelli = store.filePath("Modelli");
  // With ReportDir set, loading and saving are limited to that folder.
  report->SetReportDir(modelli);
  // The same folder but for letter case, and a bare name.
  report->LoadFromFile(store.filePath("MODELLI/resi"));
  EXPECT_TRUE(Loaded());
  report->ClearReport();
  // A bare name is looked for inside ReportDir.
  report->LoadFromFile("resi");
  EXPECT_TRUE(Loaded());

  report->ClearReport();
  try {
    // The root of `store` is outside ReportDir: the load throws, naming owner.report and the one
    // allowed folder, and nothing is loaded.
    report->LoadFromFile(store.filePath("giacenze"));
    FAIL() << "loaded from another folder";
  } catch (const EkvReportError &e) {
    EXPECT_EQ(e.Message(),
              QString::fromUtf8("Si è tentato di caricare il report \"Stampe.Elenco\" da una cartella "
                                "non valida.\r\nE' possibile caricare il report solo dalla cartella:  \"") +
                  modelli + "\"");
  }
  EXPECT_FALSE(Loaded());

  try {
    // Saving outside ReportDir is refused the same way, with "salvare" and "nella" in place of the
    // load's wording.
    report->SaveToFile(store.filePath("giacenze"));
    FAIL() << "saved in another folder";
  } catch (const EkvReportError &e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Si è tentato di salvare il report \"Stampe.Elenco\" in una cartella "
                                             "non valida.\r\nE' possibile salvare il report solo nella cartella:  \"") +
                               modelli + "\"");
  }
  // A bare name is saved in the folder.
  report->SaveToFile("nuovo");
  EXPECT_TRUE(QFile::exists(store.filePath("Modelli/nuovo.kvf")));
  EXPECT_EQ(report->FileName(), "nuovo.kvf");
}

TEST_F(TemplateFiles, ARelativeNameIsLookedForBesideTheProgramAndTheFolderStays) {
  // The current folder is `elsewhere`, set in SetUp; each load below must leave it unchanged.
  const QString here = QDir::currentPath();
  // PathFromExe absolute, then relative to the program's folder.
  report->SetPathFromExe(store.path());
  report->LoadFromFile("giacenze");
  EXPECT_TRUE(Loaded());
  EXPECT_EQ(QDir::currentPath(), here);

  report->ClearReport();
  // A relative PathFromExe is taken from the program's folder, so the test builds the path from
  // applicationDirPath to Modelli.
  report->SetPathFromExe(QDir(QCoreApplication::applicationDirPath()).relativeFilePath(store.filePath("Modelli")));
  report->LoadFromFile("resi.kvf");
  EXPECT_TRUE(Loaded());
  EXPECT_EQ(QDir::currentPath(), here);

  // Found nowhere: the message names the report and the file, and the
  // folder is still the caller's.
  report->ClearReport();
  try {
    // Not found anywhere: the message uses single quotes and names the file with the extension
    // added.
    report->LoadFromFile("manca");
    FAIL() << "a missing file loaded";
  } catch (const EkvReportError &e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Si è tentato di caricare da disco il report 'Stampe.Elenco'. \r\nMa il "
                                             "file 'manca.kvf' è inesistente"));
  }
  EXPECT_EQ(QDir::currentPath(), here);
  // Something else under the name is said as what it is, not as missing.
  const QString fifo = store.filePath("coda.kvf");
  // mkfifo makes a named pipe with mode 0600; its name already ends in ".kvf", so the load looks
  // for exactly that path.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  try {
    report->LoadFromFile(fifo);
    FAIL() << "a FIFO loaded";
  } catch (const EkvReportError &e) {
    // The message names the full path and what kind of entry it is, instead of calling the file
    // missing.
    EXPECT_EQ(e.Message(), QString::fromUtf8("Si è tentato di caricare da disco il report 'Stampe.Elenco'. \r\nMa '") +
                               fifo + QString::fromUtf8("' è una FIFO, non un file"));
  }
  EXPECT_EQ(QDir::currentPath(), here);
  // A damaged file found beside the program leaves the folder as well.
  QFile damaged(store.filePath("Modelli/rotto.kvf"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("\x1b\x00\x00", 3);
  damaged.close();
  // A file that is found but cannot be read as a template throws EkvTemplateError, a different
  // type from the path errors above.
  EXPECT_THROW(report->LoadFromFile("rotto"), EkvTemplateError);
  EXPECT_EQ(QDir::currentPath(), here);
}

TEST_F(TemplateFiles, AutoLoadLoadsClearsAndReloadsAChangedFile) {
  Rows(&owner, "Righe", 1);
  // Setting AutoLoad loads the file at once.
  report->SetAutoLoad(store.filePath("giacenze"));
  EXPECT_TRUE(Loaded());
  // The file changes on disk: the next preparation reads it again.
  TkvReport other;
  AddMemo(other.Pages().Page(0), 10, 10, 100, 20, QStringLiteral("Altro"));
  AddMemo(other.Pages().Page(0), 10, 40, 100, 20, QStringLiteral("Ancora"));
  other.SaveToFile(store.filePath("giacenze.kvf"));
  QFile file(store.filePath("giacenze.kvf"));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // The modification time is pushed a minute ahead, so it differs from the time seen at the first
  // load even when both saves fall in the same second.
  file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  file.close();
  // ShowProgress defaults to true, as checked further down; it is turned off before preparing.
  report->SetShowProgress(false);
  ASSERT_TRUE(report->PrepareReport());
  // The prepared page carries the texts of the rewritten template, so PrepareReport read the file
  // again.
  EXPECT_EQ(report->EMFPages().Page(0)->Texts(), QStringList({"Altro", "Ancora"}));

  // An empty AutoLoad clears the report, which keeps a single page.
  report->SetAutoLoad(QString());
  EXPECT_FALSE(Loaded());
  EXPECT_EQ(report->Pages().Count(), 1);
}

TEST_F(TemplateFiles, AFailedSaveSaysSoAndKeepsTheName) {
  // A successful save first, so the names are set before the failing one.
  report->SaveToFile(store.filePath("giacenze"));
  try {
    // The folder "manca" does not exist; the message is a general one and the names of the earlier
    // save stay.
    report->SaveToFile(store.filePath("manca/giacenze"));
    FAIL() << "saved into a missing folder";
  } catch (const EkvReportError &e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Si è verificato un errore durante la fase di salvataggio del report"));
  }
  EXPECT_EQ(report->FileName(), "giacenze.kvf");
  EXPECT_EQ(report->FilePath(), QFileInfo(store.filePath("giacenze.kvf")).absoluteFilePath());
  // ForgetFile clears both names.
  report->ForgetFile();
  EXPECT_EQ(report->FileName(), QString());
  EXPECT_EQ(report->FilePath(), QString());

  // A finished report saved where it cannot go, or opened from what is no
  // file, is refused in the user's words.
  const QString nowhere = store.filePath("manca/stampa.kvp");
  try {
    report->SavePreparedReport(nowhere);
    FAIL() << "saved into a missing folder";
  } catch (const rtl::Exception &e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Impossibile creare il file «%1»: il file o la cartella non c'è. "
                                             "Controllare che il file e la cartella ci siano e riprovare.")
                               .arg(nowhere));
  }
  try {
    // /dev/zero exists, so the message tells the kind of entry, a device, instead of a missing
    // file.
    report->LoadPreparedReport(QStringLiteral("/dev/zero"));
    FAIL() << "read a device";
  } catch (const rtl::Exception &e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Impossibile aprire il file «/dev/zero»: è un dispositivo, non un file."));
  }
}

TEST_F(ComponentTest, ObjectsOfAReportHaveNamesOfTheirOwnAndBandsSpanTheirPage) {
  TkvPage *first = report->Pages().Page(0);
  TkvPage *second = report->Pages().AddPage();
  // Orientation 1 makes the second page wider than the first, which the last line checks.
  second->Orientation = 1;
  TkvMemoView *a = AddMemo(first, 10, 10, 100, 20, QStringLiteral("a"));
  TkvMemoView *b = AddMemo(second, 10, 10, 100, 20, QStringLiteral("b"));
  // Names are numbered across the whole report, not per page: the memo on the second page is
  // Memo2.
  EXPECT_EQ(a->Name, QStringLiteral("Memo1"));
  EXPECT_EQ(b->Name, QStringLiteral("Memo2"));
  // The comparison ignores letter case: "memo1" clashes with Memo1, and the failed rename leaves
  // the old name.
  EXPECT_FALSE(SetViewName(b, QStringLiteral("memo1")));  // another object has it
  EXPECT_EQ(b->Name, QStringLiteral("Memo2"));
  TkvBandView *band = second->AddBand(btPageHeader, 0, 40);
  // A band narrower than its page is widened to the page's width when drawn.
  band->dx = 10;
  vcl::TBitmap bitmap(10, 10);
  band->Draw(bitmap.Canvas());
  EXPECT_EQ(band->dx, second->WidthPixels());
  EXPECT_GT(second->WidthPixels(), first->WidthPixels());
}

TEST_F(ComponentTest, TheVariableListIsStoredAsTheFormsDataProperty) {
  EXPECT_FALSE(report->HasVariablesData());
  // Leading spaces and non-ASCII text must come back unchanged, which the Text comparison checks.
  report->Variables().AssignStrings(QStringList{"Totali", " Pagato", QString::fromUtf8(" Città €"), "Vuota"});
  ASSERT_TRUE(report->HasVariablesData());
  rtl::TMemoryStream stream;
  report->WriteVariablesData(stream);
  // The stream opens with the number of lines in four bytes, lowest byte first.
  EXPECT_EQ(stream.Bytes().left(4), QByteArray("\x04\0\0\0", 4));
  // Each line follows with its length in one byte in front: 6, then "Totali".
  EXPECT_EQ(stream.Bytes().mid(4, 7), QByteArray("\x06Totali"));
  TkvReport copy;
  stream.SetPosition(0);
  copy.ReadVariablesData(stream);
  EXPECT_EQ(copy.Variables().Text(), report->Variables().Text());
  // A count the bytes cannot hold, or lines cut short, change nothing.
  for (const QByteArray &bad : {QByteArray("\xff\xff\xff\x7f", 4), QByteArray("\x02\0\0\0\x03"
                                                                              "abc\x05"
                                                                              "ab",
                                                                              11)}) {
    rtl::TMemoryStream damaged;
    damaged.SetBytes(bad);
    EXPECT_THROW(copy.ReadVariablesData(damaged), rtl::EReadError);
    EXPECT_EQ(copy.Variables().Text(), report->Variables().Text());
  }
}

// ---- properties -------------------------------------------------------------------

TEST_F(ComponentTest, PublishedPropertiesHaveTheirDefaults) {
  TkvReport fresh;
  EXPECT_TRUE(fresh.ShowProgress());
  EXPECT_TRUE(fresh.DisableDataSetControls());
  EXPECT_TRUE(fresh.ModalPreview());
  EXPECT_TRUE(fresh.Scaled());
  EXPECT_TRUE(fresh.DesignerOptions().Contains(doSaveConfirm));
  EXPECT_EQ(fresh.PixelsPerInch(), 96);
  EXPECT_TRUE(fresh.PrintToDefault());
  EXPECT_FALSE(fresh.DoublePass());
  EXPECT_EQ(fresh.Pages().Count(), 1);
  QStringList names;
  // GetPropList yields the published properties of the object.
  for (const vcl::TPropInfo *p : vcl::GetPropList(&fresh)) names << p->Name;
  const QStringList expected = {
      "ShowProgress",    "TemplateDir",   "Title",         "Values",       "DisableDataSetControls",
      "ModalPreview",    "ReportDir",     "AutoLoad",      "PathFromExe",  "Scaled",
      "DesignerOptions", "OnDataSetWork", "OnBeforePrint", "OnAfterPrint", "OnBeginDoc",
      "OnEndDoc",        "OnBeginPage",   "OnEndPage",     "OnGetValue",   "OnUserFunction",
      "OnProgress",      "OnDrawObject"};
  // Only presence is checked, so further properties may be published as well.
  for (const QString &name : expected) EXPECT_TRUE(names.contains(name)) << name.toStdString();
  // Of the order, only ShowProgress before DesignerOptions is checked.
  EXPECT_LT(names.indexOf("ShowProgress"), names.indexOf("DesignerOptions"));
}

TEST_F(ComponentTest, FindObjectAndLinkDataSetToBand) {
  TkvPage *second = report->Pages().AddPage();
  TkvBandView *band = second->AddBand(btMasterData, 40, 20);
  band->Name = "Righe";
  second->AddBand(btPageHeader, 0, 20)->Name = "Testa";
  // FindObject ignores letter case and searches every page, not only the first.
  EXPECT_EQ(report->FindObject("RIGHE"), band);
  EXPECT_EQ(report->FindObject("Nessuno"), nullptr);

  // A dataset without an owner; linking puts its name in the band's FormatStr and registers it
  // with the report.
  auto *first = new TkvDataset(nullptr);
  first->SetName("Prima");
  report->LinkDataSetToBand("righe", first);
  EXPECT_EQ(band->FormatStr, "Prima");
  EXPECT_EQ(report->FindDataset("Prima"), first);
  // Linking the band to its own source again keeps it.
  report->LinkDataSetToBand("Righe", first);
  EXPECT_EQ(report->FindDataset("Prima"), first);
  EXPECT_EQ(first->Name(), "Prima");
  // Another source replaces it; the report's own is freed.
  bool freed = false;
  // Gets opRemove when `first` is destroyed, which shows that the report freed its own dataset.
  struct Gone : vcl::TComponent {
    bool *flag;
    explicit Gone(bool *f) : flag(f) {}
    void Notification(vcl::TComponent *c, vcl::TOperation op) override {
      vcl::TComponent::Notification(c, op);
      if (op == vcl::opRemove) *flag = true;
    }
  } gone(&freed);
  first->FreeNotification(&gone);
  // Belongs to `owner`, so replacing the link later must not free it.
  TkvDataset *second_source = Rows(&owner, "Seconda", 2);
  report->LinkDataSetToBand("Righe", second_source);
  EXPECT_TRUE(freed);
  EXPECT_EQ(report->FindDataset("Prima"), nullptr);
  EXPECT_EQ(band->FormatStr, "Seconda");

  try {
    report->LinkDataSetToBand("Manca", second_source);
    FAIL();
  } catch (const EkvReportError &e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Non è stata trovata la banda: Manca"));
  }
  try {
    // "Testa" exists but is a page header, not a data band.
    report->LinkDataSetToBand("Testa", second_source);
    FAIL();
  } catch (const EkvReportError &e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Non si può collegare un kvDataset ad un oggetto che non sia una banda."));
  }
}

TEST_F(ComponentTest, ADeletedDataBandTakesItsOwnRecordSourceWithIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TkvPage *page = report->Pages().Page(0);
  // Datasets without an owner, added to the report, which then holds them as its own.
  auto internal = [&](const QString &name) {
    auto *source = new TkvDataset(nullptr);
    source->SetName(name);
    report->AddDataset(source);
  };
  internal("Righe");
  internal("Dettagli");
  TkvDataset *shared = Rows(&owner, "Comune", 3);
  report->AddDataset(shared);
  // Each data band names its source in FormatStr; Dettagli is named by two bands.
  page->AddBand(btMasterData, 40, 20)->FormatStr = "Righe";
  page->AddBand(btDetailData, 80, 20)->FormatStr = "Dettagli";
  page->AddBand(btSubDetailData, 120, 20)->FormatStr = "Comune";
  page->AddBand(btTableData, 160, 20)->FormatStr = "Dettagli";
  AddMemo(page, 40, 40, 100, 20, "[LINE#]");
  const QString file = dir.filePath("elenco.kvf");

  // Deleting bands as the designer does: out of the page's list.
  auto remove = [&](int type) {
    auto &views = page->Views;
    views.erase(
        std::remove_if(views.begin(), views.end(),
                       [&](const std::unique_ptr<TkvView> &v) { return v->Typ == gtBand && v->FrameTyp == type; }),
        views.end());
  };
  // Removing the last band that names a source takes the source out of the report.
  remove(btMasterData);
  remove(btSubDetailData);
  // The table band still names Dettagli, so it stays.
  remove(btDetailData);  // the table band still names its source
  EXPECT_EQ(report->FindDataset("Righe"), nullptr);
  EXPECT_EQ(report->FindDataset("Comune"), nullptr);
  // A dataset owned by someone else is only dropped from the report; its owner keeps it.
  EXPECT_EQ(shared->Owner(), &owner);  // let go, not freed
  ASSERT_NE(report->FindDataset("Dettagli"), nullptr);
  report->SaveToFile(file);

  // Loads the saved file into a new report with the same owner and lists the datasets it holds.
  auto read_back = [&] {
    TkvReport copy(&owner);
    copy.LoadFromFile(file);
    QStringList names;
    for (int i = 0; i < copy.DatasetCount(); ++i) names << copy.Dataset(i)->Name();
    return names;
  };
  EXPECT_EQ(read_back(), QStringList({"Dettagli"}));
  remove(btTableData);
  // With the table band gone, no band names a source and the report holds none.
  EXPECT_EQ(report->DatasetCount(), 0);
  report->SaveToFile(file);
  EXPECT_EQ(read_back(), QStringList());

  // Loading a template over the report releases nothing of what it reads.
  internal("Righe");
  page->AddBand(btMasterData, 40, 20)->FormatStr = "Righe";
  report->SaveToFile(file);
  // Loading over the report keeps the dataset the loaded template names.
  report->LoadFromFile(file);
  EXPECT_NE(report->FindDataset("Righe"), nullptr);
  // Nor do pages cleared as a whole (the designer does so before it reads
  // its snapshot back); a page deleted takes its bands' sources.
  report->Pages().Clear();
  EXPECT_NE(report->FindDataset("Righe"), nullptr);
  report->Pages().AddPage()->AddBand(btMasterData, 40, 20)->FormatStr = "Righe";
  report->Pages().AddPage();
  report->Pages().Delete(0);
  EXPECT_EQ(report->FindDataset("Righe"), nullptr);
}

// ---- the designer slot ---------------------------------------------------------------

// A designer that records what the engine asks of it and closes at once,
// having done what `work` does while it is open.
class FakeDesigner : public TkvReportDesigner {
 public:
  // Records whether the engine made it the current designer when shown, runs `work`, then closes
  // with mrOk.
  FakeDesigner(TkvReport *report, QStringList *log, std::function<void()> work)
      : TkvReportDesigner(nullptr), report_(report), log_(log), work_(std::move(work)) {
    OnShow = [this](rtl::TObject *) {
      log_->append(QStringLiteral("open ") + (KvCurrentDesigner() == this ? "current" : "not current"));
      if (work_) work_();
      SetModalResult(vcl::mrOk);
    };
  }
  void ClearUndo() override { log_->append("ClearUndo"); }
  void AddPaletteButton(const vcl::TBitmap *, const QString &hint, int tag) override {
    log_->append(QStringLiteral("button %1 %2").arg(hint).arg(tag));
  }
  void AfterChange() override { log_->append("AfterChange"); }

 private:
  TkvReport *report_;
  QStringList *log_;
  std::function<void()> work_;
};

class DesignerSlot : public ComponentTest {
 protected:
  // Removes the factory so later tests start with no designer class.
  void TearDown() override {
    KvDesignerFormClass() = nullptr;
    ComponentTest::TearDown();
  }
  QStringList log;
};

TEST_F(DesignerSlot, WithoutADesignerNothingOpens) {
  report->Pages().Clear();
  // With no designer class, the report still ends with one page and no current designer.
  report->DesignReport();
  EXPECT_EQ(report->Pages().Count(), 1);
  EXPECT_EQ(KvCurrentDesigner(), nullptr);
}

TEST_F(DesignerSlot, TheDesignerIsAskedForButtonsUndoAndChanges) {
  QTemporaryDir dir;
  // Registers the shape add-in, so at least one palette button is requested.
  RegisterShapeObject();
  TkvReport *made_for = nullptr;
  // The factory records which report it was asked to build a designer for.
  KvDesignerFormClass() = [&](TkvReport *r) {
    made_for = r;
    return std::make_unique<FakeDesigner>(r, &log, [&] {
      // Saving, loading and the modified hook called while the designer is open appear between
      // "open current" and the end of the log.
      report->SaveToFile(dir.filePath("modello"));
      report->LoadFromFile(dir.filePath("modello"));
      kvEngine().DesignerModified();
    });
  };
  report->DesignReport();
  EXPECT_EQ(made_for, report);
  QStringList expected;
  // The palette's tags of the add-ins follow the type code of add-ins.
  for (int i = 0; i < AddInCount(); ++i) expected << QStringLiteral("button %1 %2").arg(AddIn(i).Hint).arg(gtAddIn + i);
  expected << "open current"
           << "ClearUndo"
           << "ClearUndo"
           << "AfterChange";
  EXPECT_EQ(log, expected);
  // Once the designer has closed, the engine has no current designer and its modified hook is
  // empty.
  EXPECT_EQ(KvCurrentDesigner(), nullptr);
  EXPECT_FALSE(static_cast<bool>(kvEngine().DesignerModified));
  // Without a designer open, loading asks nothing.
  log.clear();
  // With no designer open, loading makes no call on any designer.
  report->LoadFromFile(dir.filePath("modello"));
  EXPECT_TRUE(log.isEmpty());
}

}  // namespace
