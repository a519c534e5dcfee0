// The designer through a whole session with the user's keys: closed from
// inside the program's own event, every data band deleted at once, a
// sub-report pasted where its page is not, record sources given up with
// "No", and "Salva con nome" over a file that is there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include "platform/vcl/stdctrls.h"
#include "report/designer/kvbanded.h"
#include "report/designer/kvdesigner.h"
#include "report/designer/kvfileforms.h"
#include "report/engine/component/kvslots.h"
#include "report/engine/data/kvdset.h"
#include "tests/platform/vcl/db/memdataset.h"
#include "tests/report/designer/designer_fixture.h"
#include "tests/report/designer/window_fixture.h"

namespace report::testing {
namespace {

// A record source of the report's own, walked by `band`.
TkvDataset *OwnSource(TkvReport *report, TkvBandView *band, const QString &name, int rows) {
  auto *source = new TkvDataset();
  source->SetName(name);
  source->SetRangeEnd(reCount);
  source->SetRangeEndCount(rows);
  report->AddDataset(source);
  band->FormatStr = name;
  return source;
}

// The program opens the designer from a button of its own window, as the
// maintenance menu does: the designer is freed from inside that click.
class DesignerSessionTest : public DesignerWindowTest {
 protected:
  void OpenFromAButtonAndThen(const std::function<void(TKVDesignerForm *)> &user) {
    ASSERT_TRUE(KvRegisterDesigner());
    vcl::TForm host(nullptr);
    host.SetBounds(0, 0, 200, 100);
    auto *button = new vcl::TButton(&host);
    button->SetParent(&host);
    button->SetBounds(10, 10, 100, 25);
    button->OnClick = [this](rtl::TObject *) { report->DesignReport(); };
    host.Show();
    QApplication::processEvents();
    QTimer::singleShot(0, [&user] {
      auto *d = dynamic_cast<TKVDesignerForm *>(KvCurrentDesigner());
      if (d == nullptr) {
        ADD_FAILURE() << "the designer is not open";
        return;
      }
      QApplication::setActiveWindow(d->Handle());
      EXPECT_TRUE(QTest::qWaitForWindowActive(d->Handle()));
      QTest::qWait(20);
      user(d);
    });
    QTest::mouseClick(button->Handle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(KvCurrentDesigner(), nullptr);
    // What the closed designer left queued runs now: its widget goes, and
    // nothing reaches the freed designer.
    QTest::qWait(50);
  }
};

TEST_F(DesignerSessionTest, ClosedWithAltF4OrTheTitleBarNothingReadsTheFreedDesigner) {
  report->LoadFromFile(file);
  OpenFromAButtonAndThen(
      [](TKVDesignerForm *d) { QTest::keyClick(d->Handle()->windowHandle(), Qt::Key_F4, Qt::AltModifier); });
  OpenFromAButtonAndThen([](TKVDesignerForm *d) { d->Handle()->close(); });
  // A changed template asks first; "No" closes.
  Answer(vcl::mrNo);
  OpenFromAButtonAndThen([](TKVDesignerForm *d) {
    QTest::keyClick(d->Surface->Handle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(d->Surface->Handle(), Qt::Key_Delete);
    QTest::keyClick(d->Handle()->windowHandle(), Qt::Key_F4, Qt::AltModifier);
  });
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Si desidera salvare i cambiamenti a Report4_1.kvf ?")});
  EXPECT_EQ(report->Pages().Page(0)->Views.size(), 3u);
}

TEST_F(DesignerWindowTest, EveryDataBandDeletedAtOnceWithTheKeysLetsItsSourceGo) {
  report->LoadFromFile(file);
  TkvBandView *master = nullptr;
  for (const auto &v : Page()->Views)
    if (v->IsDataBand()) master = static_cast<TkvBandView *>(v.get());
  ASSERT_NE(master, nullptr);
  OwnSource(report, master, QStringLiteral("Testate"), 3);
  OwnSource(report, Band(btDetailData, 200, 30), QStringLiteral("Righe"), 4);
  OwnSource(report, Band(btSubDetailData, 300, 30), QStringLiteral("Note"), 2);
  Band(btDetailData, 400, 30)->FormatStr = QStringLiteral("Righe");  // two bands on one source
  Memo(20, 205, 100, 16);
  ASSERT_EQ(report->DatasetCount(), 3);
  TKVDesignerForm *d = Open();
  QWidget *surface = d->Surface->Handle();
  QTest::keyClick(surface, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(d->Model().SelectedCount(), 7);
  QTest::keyClick(surface, Qt::Key_Delete);
  EXPECT_TRUE(d->Model().Views().empty());
  EXPECT_EQ(report->DatasetCount(), 0);
  // Undone, the bands come back with their sources; the only page removed
  // empties it, and the sources go again.
  d->Run(TkvCommand::Undo);
  EXPECT_EQ(d->Model().Views().size(), 7u);
  EXPECT_EQ(report->DatasetCount(), 3);
  d->Model().RemovePage();
  EXPECT_TRUE(d->Model().Views().empty());
  EXPECT_EQ(report->DatasetCount(), 0);
  // Cut with the keys: the same, and the clipboard holds copies.
  d->Run(TkvCommand::Undo);
  QTest::keyClick(surface, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(surface, Qt::Key_X, Qt::ControlModifier);
  EXPECT_TRUE(d->Model().Views().empty());
  EXPECT_EQ(report->DatasetCount(), 0);
}

// A sub-report copied from a template of two pages and pasted where the
// page it shows does not exist, or on the very page it shows, shows none;
// the print then says so instead of printing nothing.
TEST_F(DesignerWindowTest, ASubReportPastedWhereItsPageIsNotShowsNoneAndThePrintSaysSo) {
  report->LoadFromFile(file);
  TKVDesignerForm *d = Open();
  ASSERT_TRUE(d->Model().AddPage());
  d->RenumberTabs();
  d->ShowPage(0);
  TkvView *sub = d->Model().Insert(gtSubReport, QPoint(20, 300), QPoint(20, 300));
  ASSERT_NE(sub, nullptr);
  const int pages = d->Model().PageCount();
  static_cast<TkvSubReportView *>(sub)->PageIndex = pages - 1;
  d->AfterChange();
  d->Model().SelectOnly(sub);
  d->SelectionFollows();
  QWidget *surface = d->Surface->Handle();
  QTest::keyClick(surface, Qt::Key_C, Qt::ControlModifier);

  // On the page it shows.
  d->ShowPage(pages - 1);
  QTest::keyClick(surface, Qt::Key_V, Qt::ControlModifier);
  const auto *here = dynamic_cast<const TkvSubReportView *>(d->Model().SingleSelected());
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(here->PageIndex, kvNoPage);

  // In a template of one page.
  ASSERT_TRUE(d->OpenFile(file));
  ASSERT_EQ(d->Model().PageCount(), 1);
  QTest::keyClick(surface, Qt::Key_V, Qt::ControlModifier);
  const auto *pasted = dynamic_cast<const TkvSubReportView *>(d->Model().SingleSelected());
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->PageIndex, kvNoPage);
  d->Surface->Repaint();  // drawn as showing no page
  EXPECT_FALSE(report->PrepareReport());
  EXPECT_TRUE(report->ErrorText().contains(
      QStringLiteral("Il sottoreport %1 non mostra nessuna pagina del report.").arg(pasted->Name)))
      << report->ErrorText().toStdString();
}

// A source given to the data band, with a filter, and "No" on closing: the
// report holds the template's own sources as they were opened, and the
// next save writes only those.
TEST_F(DesignerWindowTest, NoOnClosingGivesUpTheRecordSourcesMadeInTheSession) {
  vcl::TDataModule module(nullptr);
  module.SetName(QStringLiteral("Archivi"));
  auto *rows = new testdb::TMemDataSet(&module);
  rows->SetName(QStringLiteral("Giacenze"));
  rows->AddColumn(QStringLiteral("Giacenza"), vcl::ftInteger);
  // The template's master band walks a source of three rows; a second data
  // band has none.
  auto *detail = Band(btDetailData, 200, 30);
  (void)detail;
  TkvBandView *master = nullptr;
  for (const auto &v : Page()->Views)
    if (v->IsDataBand() && v->FrameTyp == btMasterData) master = static_cast<TkvBandView *>(v.get());
  ASSERT_NE(master, nullptr);
  OwnSource(report, master, QStringLiteral("Elenco_Band1_DataSet"), 3);
  report->SaveToFile(file);
  report->LoadFromFile(file);
  TKVDesignerForm *d = Open();

  auto bands = [d] {
    std::vector<TkvBandView *> out;
    for (TkvView *v : d->Model().Views())
      if (v->IsDataBand()) out.push_back(static_cast<TkvBandView *>(v));
    return out;
  };
  ASSERT_EQ(bands().size(), 2u);
  TkvBandSourceChoice filtered;
  filtered.Kind = TkvBandSourceChoice::skDataSet;
  filtered.DataSet = rows;
  filtered.Filtered = true;
  filtered.Filter = QStringLiteral("Giacenza > 4");
  for (TkvBandView *band : bands()) KvApplyBandSource(*report, *band, filtered);
  d->AfterChange();
  ASSERT_EQ(report->DatasetCount(), 2);

  Answer(vcl::mrNo);
  EXPECT_TRUE(d->CloseQuery());
  ASSERT_EQ(report->DatasetCount(), 1);
  const TkvDataset *kept = report->Dataset(0);
  EXPECT_EQ(kept->Name(), QStringLiteral("Elenco_Band1_DataSet"));
  EXPECT_EQ(dynamic_cast<const TkvDBDataSet *>(kept), nullptr);
  EXPECT_EQ(kept->RangeEndCount(), 3);
  // Saved again and read back: the template's own source only.
  report->SaveToFile(file);
  TkvReport check(nullptr);
  check.LoadFromFile(file);
  ASSERT_EQ(check.DatasetCount(), 1);
  EXPECT_EQ(check.Dataset(0)->Name(), QStringLiteral("Elenco_Band1_DataSet"));
}

// "Salva con nome" through the save dialog onto a template that is there
// asks as the save-by-name form does; "No" writes nothing, "Sì" replaces
// it. The same for a gallery template; the gallery's save, once written,
// is a save.
TEST_F(DesignerWindowTest, SavingAsOverAnotherTemplateAsksFirst) {
  report->LoadFromFile(file);
  const QString other = QDir(folder).filePath(QStringLiteral("Report4_2.kvf"));
  QFile::copy(file, other);
  QFile f(other);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("altro");
  f.close();
  const QByteArray journal = Bytes(other);
  TKVDesignerForm *d = Open();
  MoveFirstMemo(8);
  vcl::TModalResult answer = vcl::mrNo;
  QString chosen = QDir(folder).filePath(QStringLiteral("report4_2"));
  int filter = 1;
  respond = [&](vcl::TDialogRequest &r) {
    if (r.kind == vcl::TDialogKind::Message) return answer;
    r.value = chosen;
    r.filter_index = filter;
    return vcl::mrOk;
  };
  const QString question = QString::fromUtf8("Esiste già un report con questo nome.\r\nSi desidera sovrascriverlo?");
  EXPECT_FALSE(d->SaveReportAs());
  EXPECT_EQ(Messages(), QStringList{question});
  EXPECT_EQ(requests.back().caption, QStringLiteral("Attenzione"));
  EXPECT_EQ(requests.back().default_button, 1);  // "No" by default
  EXPECT_EQ(Bytes(other), journal);
  EXPECT_EQ(d->Caption(), QStringLiteral("Modellatore - Report4_1"));
  EXPECT_TRUE(d->MenuItem(TkvCommand::Save)->Enabled());

  answer = vcl::mrYes;
  EXPECT_TRUE(d->SaveReportAs());
  EXPECT_NE(Bytes(other), journal);
  EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.kvf")}, QDir::Files, QDir::Name),
            QStringList({QStringLiteral("Report4_1.kvf"), QStringLiteral("Report4_2.kvf")}));
  EXPECT_EQ(d->Caption(), QStringLiteral("Modellatore - Report4_2"));

  // A name that is free asks nothing.
  requests.clear();
  chosen = QDir(folder).filePath(QStringLiteral("Nuovo"));
  EXPECT_TRUE(d->SaveReportAs());
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("Nuovo.kvf"))));

  // A gallery template of that name: "No" leaves it, and the form asking
  // for its description is not shown.
  rtl::TStringList description;
  description.Add(QStringLiteral("Elenco del giornale"));
  const QString gallery = QDir(folder).filePath(QStringLiteral("Giornale.kvt"));
  report->SaveTemplate(gallery, description, nullptr);
  const QByteArray gallery_before = Bytes(gallery);
  chosen = QDir(folder).filePath(QStringLiteral("Giornale"));
  filter = 2;
  answer = vcl::mrNo;
  requests.clear();
  QTimer::singleShot(0, [] {
    if (auto *asked = OpenForm<TTemplNewForm>()) {
      ADD_FAILURE() << "the description was asked for before the question";
      asked->SetModalResult(vcl::mrCancel);
    }
  });
  EXPECT_FALSE(d->SaveReportAs());
  EXPECT_EQ(Messages(), QStringList{question});
  EXPECT_EQ(Bytes(gallery), gallery_before);
}

}  // namespace
}  // namespace report::testing
