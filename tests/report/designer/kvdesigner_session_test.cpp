// The designer through a whole session with the user's keys: closed from
// inside the program's own event, every data band deleted at once, a
// sub-report pasted where its page is not, record sources given up with
// "No", and "Salva con nome" over a file that is there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/vcl/stdctrls.h"
#include "report/designer/kvbanded.h"
#include "report/designer/kvdesigner.h"
#include "report/designer/kvdsgneditors.h"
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
  // Saved and read back, it still shows none.
  const QString saved = QDir(folder).filePath(QStringLiteral("Incollato.kvf"));
  report->SaveToFile(saved);
  TkvReport check(nullptr);
  check.LoadFromFile(saved);
  int shown = 0;
  for (const auto &v : check.Pages().Page(0)->Views)
    if (const auto *s = dynamic_cast<const TkvSubReportView *>(v.get())) shown = s->PageIndex;
  EXPECT_EQ(shown, kvNoPage);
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

// A size typed into the tool bar's box and Enter: the keys go back to the
// page, where Shift+Right widens the selected memo (not to the font box,
// whose arrows would change the font).
TEST_F(DesignerWindowTest, AfterEnterInTheSizeBoxTheKeysGoBackToThePage) {
  TKVDesignerForm *d = Open();
  QApplication::setActiveWindow(d->Handle());
  ASSERT_TRUE(QTest::qWaitForWindowActive(d->Handle()));
  auto *memo = dynamic_cast<TkvMemoView *>(d->Model().Views()[1]);
  ASSERT_NE(memo, nullptr);
  const QString font = memo->Font.Name();
  QWidget *surface = d->Surface->Handle();
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(memo->x + 5, memo->y + 5));
  ASSERT_EQ(d->Model().SingleSelected(), memo);
  QWindow *window = d->Handle()->windowHandle();
  QWidget *size_box = d->FontSize->Handle();
  QTest::mouseClick(size_box, Qt::LeftButton, {}, QPoint(5, size_box->height() / 2));
  ASSERT_TRUE(d->FontSize->Focused());
  QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(window, Qt::Key_1);
  QTest::keyClick(window, Qt::Key_4);
  QTest::keyClick(window, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(memo->Font.Size(), 14);
  const int width = memo->dx;
  QTest::keyClick(window, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(window, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(memo->dx, width + 2);
  EXPECT_EQ(memo->Font.Name(), font);
  EXPECT_FALSE(d->FontSize->Focused());
  EXPECT_FALSE(d->FontName->Focused());

  // The memo's text editor opened with Enter and closed with Ctrl+Enter:
  // the keys are the page's again, and Shift+Down makes the memo taller
  // (in the font box it chose the next font).
  KvInstallDesignerEditors();
  if (d->MemoEditor == nullptr) return;
  bool edited = false;
  QTimer::singleShot(0, [&edited] {
    QWidget *editor = QApplication::activeModalWidget();
    edited = editor != nullptr;
    if (!edited) return;
    QApplication::setActiveWindow(editor);
    QTest::qWaitForWindowActive(editor);
    QTest::keyClick(editor->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
  });
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_TRUE(edited);
  QApplication::setActiveWindow(d->Handle());
  ASSERT_TRUE(QTest::qWaitForWindowActive(d->Handle()));
  QTest::qWait(20);
  const int height = memo->dy;
  QTest::keyClick(window, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(memo->dy, height + 1);
  EXPECT_EQ(memo->Font.Name(), font);
}

// A bold title is drawn bold on the design surface at every size, as the
// preview and the print show it.
TEST_F(DesignerWindowTest, ABoldTitleIsDrawnBoldOnThePage) {
  auto *memo = dynamic_cast<TkvMemoView *>(Page()->Views[1].get());
  ASSERT_NE(memo, nullptr);
  SetMemoText(memo, QStringLiteral("Elenco titoli"));
  memo->dx = 300;
  memo->dy = 40;
  TKVDesignerForm *d = Open();
  auto ink = [&](int size, bool bold) {
    memo->Font.SetSize(size);
    memo->Font.SetStyle(bold ? vcl::TFontStyles{vcl::fsBold} : vcl::TFontStyles{});
    d->Model().ClearSelection();
    d->Surface->Repaint();
    const QImage shot =
        d->Surface->Handle()->grab(QRect(memo->x + 2, memo->y + 2, memo->dx - 4, memo->dy - 4)).toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
  };
  for (const int size : {10, 14, 16, 18, 20, 24}) {
    const int regular = ink(size, false), bold = ink(size, true);
    EXPECT_GT(bold, regular + regular / 5) << size << " points: " << regular << " regular, " << bold << " bold";
  }
  // Made bold in one face and then given another, as the tool bar does.
  memo->Font.SetName(QStringLiteral("Liberation Sans"));
  const int regular = ink(18, false);
  memo->Font.SetName(QStringLiteral("Liberation Sans Narrow"));
  ink(18, true);
  memo->Font.SetName(QStringLiteral("Liberation Sans"));
  d->Surface->Repaint();
  const QImage shot = d->Surface->Handle()->grab(QRect(memo->x + 2, memo->y + 2, memo->dx - 4, memo->dy - 4)).toImage();
  int bold = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) bold += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
  EXPECT_GT(bold, regular + regular / 5) << regular << " regular, " << bold << " bold";
}

// The inspector and the alignment palette step back as soon as a modal
// dialog of the designer shows (the save dialog, a message, an editor),
// whenever the window system moves the activation to it.
TEST_F(DesignerWindowTest, TheToolWindowsStepBackForEveryModalDialog) {
  TKVDesignerForm *d = Open();
  ASSERT_NE(d->AlignPalette, nullptr);
  d->AlignPalette->Show();
  QApplication::setActiveWindow(d->Handle());
  ASSERT_TRUE(QTest::qWaitForWindowActive(d->Handle()));
  const auto kept = [d] { return std::pair{d->Inspector->KeptAbove(), d->AlignPalette->KeptAbove()}; };
  ASSERT_EQ(kept(), std::pair(true, true));
  // The real save dialog, not an answer in its place.
  const vcl::TDialogResponder answers = vcl::SetDialogResponder(nullptr);
  std::pair<bool, bool> while_shown{true, true};
  bool shown = false;
  QTimer::singleShot(0, [&] {
    QWidget *dialog = QApplication::activeModalWidget();
    shown = dialog != nullptr && dialog != d->Handle();
    while_shown = kept();
    if (auto *box = qobject_cast<QDialog *>(dialog)) box->reject();
  });
  EXPECT_FALSE(d->SaveReportAs());
  vcl::SetDialogResponder(answers);
  EXPECT_TRUE(shown);
  EXPECT_EQ(while_shown, std::pair(false, false));
  // Back in the designer they stand above it again.
  QApplication::setActiveWindow(d->Handle());
  ASSERT_TRUE(QTest::qWaitForWindowActive(d->Handle()));
  QTest::qWait(20);
  EXPECT_EQ(kept(), std::pair(true, true));
}

// The colour drop-down opened from its button takes the keys: Esc closes
// it, choosing nothing.
TEST_F(DesignerWindowTest, EscClosesTheColourDropDown) {
  TKVDesignerForm *d = Open();
  QApplication::setActiveWindow(d->Handle());
  ASSERT_TRUE(QTest::qWaitForWindowActive(d->Handle()));
  TkvView *memo = d->Model().Views()[1];
  QTest::mouseClick(d->Surface->Handle(), Qt::LeftButton, {}, QPoint(memo->x + 5, memo->y + 5));
  ASSERT_EQ(d->Model().SingleSelected(), memo);
  const vcl::TColor before = static_cast<TkvMemoView *>(memo)->Font.Color();
  bool dropped = false, closed_by_esc = false;
  QTimer::singleShot(0, [&] {
    QWidget *drop_down = QApplication::activeModalWidget();
    dropped = drop_down != nullptr && drop_down != d->Handle();
    if (!dropped) return;
    QTest::qWait(20);
    // Esc where the window system sends the keys.
    if (QWindow *focus = QGuiApplication::focusWindow()) QTest::keyClick(focus, Qt::Key_Escape);
    // Its modal loop ends once this call returns.
    const auto *form = dynamic_cast<const vcl::TCustomForm *>(vcl::FindControl(drop_down));
    closed_by_esc = form != nullptr && form->ModalResult() == vcl::mrCancel;
    if (!closed_by_esc) QTest::keyClick(drop_down, Qt::Key_Escape);
  });
  QWidget *button = d->Button(TkvCommand::FontColor)->Handle();
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(dropped);
  EXPECT_TRUE(closed_by_esc);
  EXPECT_EQ(static_cast<TkvMemoView *>(memo)->Font.Color(), before);
}

}  // namespace
}  // namespace report::testing
