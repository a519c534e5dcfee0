// The designer window on the offscreen platform: caption, tabs, palette,
// the commands' enabling, the surface under the mouse, the inspector,
// asking to save, the file commands and their refusals, the preview, and
// the settings in the registry.
#include "report/designer/kvdesigner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/rtl/registry.h"
#include "report/designer/kvdsgneditors.h"
#include "report/designer/kvfileforms.h"
#include "report/designer/kvfontbox.h"
#include "report/designer/kvwizard.h"
#include "report/engine/component/kvslots.h"
#include "report/engine/objects/kvcodebarre.h"
#include "report/engine/objects/kvshape.h"
#include "tests/platform/vcl/db/memdataset.h"
#include "tests/report/designer/designer_fixture.h"
#include "tests/report/designer/window_fixture.h"
#include "tests/support/clicks.h"

namespace report::testing {
namespace {

// A view registered as an add-in, after the program's own two.
class TestAddInView : public TkvView {
  // The class macro registers the type under its own name with TkvView as its base, as the other
  // views are, so the engine can find and create it when it is registered as an add-in below.
  ORBISCA_CLASS(TestAddInView, TkvView)
 public:
  // Naming itself in the constructor gives each instance its default name as soon as it exists,
  // before it is placed on a page.
  explicit TestAddInView(TkvReport *report) : TkvView(report) { AssignDefaultName(); }
  // Drawing nothing is enough here, since the tests read only the add-in's palette tag, hint and
  // place, never its picture.
  void Draw(vcl::TCanvas *) override {}
};

// Order matters: the palette gives add-in i the tag gtAddIn + i, so the view registered last
// follows whatever was registered before it.
void RegisterThreeAddIns() {
  RegisterCodeBarreObject();
  RegisterShapeObject();
  // A null bitmap and the hint "Prova" are all this view brings to the palette.
  RegisterObject<TestAddInView>(nullptr, QStringLiteral("Prova"));
}

// A fresh window on the fixture's report shows one page tab, the inspector open, and its commands
// enabled or disabled according to the state of the selection and the history.
TEST_F(DesignerWindowTest, OpensWithItsCaptionTabsAndCommands) {
  TKVDesignerForm *d = Open();
  EXPECT_EQ(d->Caption(), QStringLiteral("Modellatore - Report4_1"));
  EXPECT_EQ(d->TabCaptions(), QStringList{QStringLiteral("Pagina 1")});
  EXPECT_EQ(d->Inspector->Caption(), QStringLiteral("Controllo oggetto"));
  // The seventh inspector row, counting from 0, is the text row.
  EXPECT_EQ(d->Inspector->RowName(6), QStringLiteral("Testo"));
  EXPECT_TRUE(d->Inspector->Visible());
  // Nothing selected, nothing changed: what needs either is disabled.
  EXPECT_FALSE(d->MenuItem(TkvCommand::Save)->Enabled());
  EXPECT_FALSE(d->Button(TkvCommand::Save)->Enabled());
  EXPECT_FALSE(d->MenuItem(TkvCommand::Cut)->Enabled());
  EXPECT_FALSE(d->MenuItem(TkvCommand::RemovePage)->Enabled());
  EXPECT_FALSE(d->Button(TkvCommand::Bold)->Enabled());
  EXPECT_TRUE(d->MenuItem(TkvCommand::NewReport)->Enabled());
  // The menu and the popup each have their own caption for the same Delete command.
  EXPECT_EQ(d->MenuItem(TkvCommand::Delete)->Caption(), QStringLiteral("Cancella"));
  EXPECT_EQ(d->PopupItem(TkvCommand::Delete)->Caption(), QStringLiteral("Elimina"));
  // The editors of the other forms are not there: their commands wait.
  KvRegisterEditor(TkvEditor::PageOptions, {});
  // Enabling is worked out again only when UpdateCommands runs, so each change of the editors is
  // followed by this call before the check.
  d->UpdateCommands();
  EXPECT_FALSE(d->MenuItem(TkvCommand::PageOptions)->Enabled());
  KvInstallDesignerEditors();  // the program's editors back for the tests after
  d->UpdateCommands();
  EXPECT_TRUE(d->MenuItem(TkvCommand::PageOptions)->Enabled());
  // A memo selected: the text tools and the cut command.
  d->Model().SelectOnly(d->Model().Views()[1]);
  // SelectOnly changes only the model; SelectionFollows brings the buttons, the menu, the
  // inspector and the status bar in line with it, and without it Bold and Cut would still show the
  // empty selection.
  d->SelectionFollows();
  EXPECT_TRUE(d->Button(TkvCommand::Bold)->Enabled());
  EXPECT_TRUE(d->MenuItem(TkvCommand::Cut)->Enabled());
  // The first status panel names the model's unit, which is millimetres by default; the second
  // shows a pair of values with a comma as the decimal mark.
  EXPECT_EQ(d->StatusText(0), QStringLiteral("Millimetri"));
  EXPECT_EQ(d->StatusText(1), QStringLiteral("5,29 / 27,77"));
}

// Add-in palette buttons come after the built-in ones, and each is tagged with gtAddIn plus its
// index in registration order.
TEST_F(DesignerWindowTest, PaletteButtonsOfAddInsCarryTheirTags) {
  RegisterThreeAddIns();
  ASSERT_GE(AddInCount(), 3);
  // The window is built after the add-ins are registered, and their buttons are then added by
  // hand, the way the engine adds them when it opens the designer.
  form = std::make_unique<TKVDesignerForm>(report);
  for (int i = 0; i < AddInCount(); ++i) form->AddPaletteButton(AddIn(i).Bitmap.get(), AddIn(i).Hint, gtAddIn + i);
  // Index 7 is the third add-in, because five built-in buttons come before it (the engine test
  // below checks 5 + AddInCount() tags in all).
  vcl::TSpeedButton *third = form->PaletteButtons[size_t(5 + 2)];
  // 12 is gtAddIn + 2, the tag the loop gave the third add-in.
  EXPECT_EQ(third->Tag(), 12);
  EXPECT_EQ(third->Hint(), AddIn(2).Hint);
  EXPECT_EQ(third->Left(), form->SelectButton->Left());
  // The button stays in the select button's column, seven button heights and 10 more pixels below
  // its top.
  EXPECT_EQ(third->Top(), form->SelectButton->Top() + 10 + 7 * form->SelectButton->Height());
}

TEST_F(DesignerWindowTest, TheEngineOpensTheDesignerModallyWithItsPalette) {
  // Once the designer is registered, DesignReport opens this window.
  ASSERT_TRUE(KvRegisterDesigner());
  RegisterThreeAddIns();
  report->LoadFromFile(file);
  QString caption;
  QStringList tabs;
  std::vector<int> tags;
  // A zero-delay timer runs only once an event loop is running, which here is the modal loop
  // DesignReport starts, so the lambda sees the open window; an ASSERT inside it only leaves the
  // lambda.
  QTimer::singleShot(0, [&] {
    auto *d = dynamic_cast<TKVDesignerForm *>(KvCurrentDesigner());
    ASSERT_NE(d, nullptr);
    caption = d->Caption();
    tabs = d->TabCaptions();
    for (vcl::TSpeedButton *b : d->PaletteButtons) tags.push_back(int(b->Tag()));
    // Closing the window ends the modal loop, and only then does DesignReport return to the checks
    // below.
    d->Close();
  });
  report->DesignReport();
  EXPECT_EQ(caption, QStringLiteral("Modellatore - Report4_1"));
  EXPECT_EQ(tabs, QStringList{QStringLiteral("Pagina 1")});
  ASSERT_EQ(tags.size(), size_t(5 + AddInCount()));
  for (int i = 0; i < AddInCount(); ++i) EXPECT_EQ(tags[size_t(5 + i)], gtAddIn + i);
  // Once the modal window has closed, no designer is current any more.
  EXPECT_EQ(KvCurrentDesigner(), nullptr);
}

// With the memo tool chosen, one click on the surface places a memo of the default size at that
// point, selects it, and sets the tool back.
TEST_F(DesignerWindowTest, AClickWithTheMemoToolOnTheSurface) {
  TKVDesignerForm *d = Open();
  // Grid alignment is off so the memo lands at exactly 50, 50 and is not snapped to a grid step.
  d->SetGridAlign(false);
  d->SetTool(gtMemo);
  QWidget *surface = d->Surface->Handle();
  // The pointer is moved over the point before the click so the surface first tracks it there, as
  // it would with a real mouse.
  QTest::mouseMove(surface, QPoint(50, 50));
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(50, 50));
  TkvView *memo = d->Model().SingleSelected();
  ASSERT_NE(memo, nullptr);
  // A memo placed with a single click, with no drag, gets the default size of 120 x 16.
  EXPECT_EQ(QRect(memo->x, memo->y, memo->dx, memo->dy), QRect(50, 50, 120, 16));
  // Without Arial, the family the system draws in its place (scripts/setup
  // installs it), not the first one listed.
  if (!KvFontFamilies().contains(QStringLiteral("Arial"), Qt::CaseInsensitive)) {
    EXPECT_EQ(dynamic_cast<TkvMemoView *>(memo)->Font.Name(), QStringLiteral("Liberation Sans"));
  }
  // -1 means no tool is chosen, so the next click selects again and does not place another memo.
  EXPECT_EQ(d->ToolTag(), -1);
  EXPECT_TRUE(d->MenuItem(TkvCommand::Save)->Enabled());
  // The new memo is the fourth entry of the inspector's object list, after the three objects the
  // page already had.
  EXPECT_EQ(d->Inspector->Objects->Items()->IndexOf(memo->Name), 3);
  // Painting the page with its selection marks and grid.
  d->Surface->Repaint();
}

TEST_F(DesignerWindowTest, TheMouseOnThePageWithTheGridAt8) {
  TKVDesignerForm *d = Open();
  // The Grid8 command also turns alignment on, as the ASSERT below requires.
  d->Run(TkvCommand::Grid8);
  ASSERT_TRUE(d->GridAlign());
  // The memo tool's click lands on the grid.
  d->SetTool(gtMemo);
  Click(QPoint(50, 50));
  TkvView *memo = d->Model().SingleSelected();
  ASSERT_NE(memo, nullptr);
  // Snapping to the grid of 8 takes 50 down to 48 on both axes; the size stays 120 x 16.
  EXPECT_EQ(QRect(memo->x, memo->y, memo->dx, memo->dy), QRect(48, 48, 120, 16));
  // Drags of 7, 9 and -9 pixels: whole grid steps only, one undo step each.
  const int snapshots = d->Model().SnapshotCount();
  Drag(QPoint(100, 55), QPoint(107, 55));
  // A drag of 7 pixels is less than one step of 8, so the memo stays at 48 and no snapshot is
  // added.
  EXPECT_EQ(memo->x, 48);
  EXPECT_EQ(d->Model().SnapshotCount(), snapshots);
  Drag(QPoint(100, 55), QPoint(109, 55));
  // A drag of 9 pixels gives one whole step: 48 + 8 = 56.
  EXPECT_EQ(memo->x, 56);
  Drag(QPoint(108, 55), QPoint(99, 55));
  // A drag of -9 pixels gives one step back, from 56 to 48, and the y axis is left as it was.
  EXPECT_EQ(memo->x, 48);
  EXPECT_EQ(memo->y, 48);
  // Only the two drags that moved the memo added a snapshot each.
  EXPECT_EQ(d->Model().SnapshotCount(), snapshots + 2);
  EXPECT_EQ(d->StatusText(1), QStringLiteral("12,7 / 12,7"));
}

// Dragging a band moves the objects that lie on it as well; with Alt held, the band moves on its
// own.
TEST_F(DesignerWindowTest, ABandDraggedCarriesItsObjectsAndWithAltMovesAlone) {
  TKVDesignerForm *d = Open();
  d->Run(TkvCommand::Grid8);
  TkvView *band = d->Model().Views()[0];
  TkvView *first = d->Model().Views()[1];
  TkvView *second = d->Model().Views()[2];
  // The band starts at y 100 and its memos at y 105 with a height of 16, so x 500 is to the right
  // of both memos.
  Click(QPoint(500, 120));  // on the band, away from its memos
  ASSERT_EQ(d->Model().SingleSelected(), band);
  Drag(QPoint(500, 120), QPoint(500, 136));
  // A drag of 16 pixels, two grid steps, takes the band from 100 to 116 and each memo from 105 to
  // 121.
  EXPECT_EQ(band->y, 116);
  EXPECT_EQ(first->y, 121);
  EXPECT_EQ(second->y, 121);
  // The memos it carried stay selected with it: the band is chosen alone again.
  EXPECT_EQ(d->Model().SelectedCount(), 3);
  // A click on an empty part of the page clears the selection; the next click at y 130, now inside
  // the moved band, selects the band alone.
  Click(QPoint(500, 400));
  Click(QPoint(500, 130));
  ASSERT_EQ(d->Model().SingleSelected(), band);
  Drag(QPoint(500, 130), QPoint(500, 146), Qt::AltModifier);
  // With Alt the band goes from 116 to 132, and the memos stay at 121.
  EXPECT_EQ(band->y, 132);
  EXPECT_EQ(first->y, 121);
  EXPECT_EQ(second->y, 121);
}

// Resizing objects together scales each one inside the box around them, so the edges they share
// are kept.
TEST_F(DesignerWindowTest, TwoTouchingObjectsResizedTogetherStillTouch) {
  // The first memo runs from x 20 to 140 (width 120), so putting the second at 140 makes them
  // touch; this is done before Open so the designer reads the new value.
  report->Pages().Page(0)->Views[2]->x = 140;  // the second memo starts where the first ends
  TKVDesignerForm *d = Open();
  // With no grid, the scaled sizes are not rounded to grid steps.
  d->SetGridAlign(false);
  TkvView *first = d->Model().Views()[1];
  TkvView *second = d->Model().Views()[2];
  Click(QPoint(30, 110));
  // Shift adds the second memo to the selection and keeps the first.
  Click(QPoint(200, 110), Qt::ShiftModifier);
  ASSERT_EQ(d->Model().SelectedCount(), 2);
  // The box is 240 x 16: its bottom right corner dragged to 150 %.
  Drag(QPoint(260, 121), QPoint(380, 129));
  EXPECT_EQ(first->x, 20);
  // 120 × 1.5 = 180, so the first memo now ends at 200.
  EXPECT_EQ(first->dx, 180);
  EXPECT_EQ(first->x + first->dx, second->x);
  // The second memo starts at 200 where the first ends, and with a width of 180 it ends at 380,
  // the box's new right edge.
  EXPECT_EQ(second->x + second->dx, 380);
  EXPECT_EQ(first->dy, 24);
  EXPECT_EQ(second->dy, 24);
  // One snapshot for the opened state plus one for the resize.
  EXPECT_EQ(d->Model().SnapshotCount(), 2);
}

// Each pasted data band gets its own copy of the dataset its source band reads, so that copies
// never share a record source.
TEST_F(DesignerWindowTest, ADataBandPastedTwiceWithTheKeysGetsTwoRecordSources) {
  // The dataset is owned by the fixture's owner, which deletes it; it stops after a count of 3
  // records.
  auto *source = new TkvDataset(&owner);
  source->SetName(QStringLiteral("Righe"));
  source->SetRangeEnd(reCount);
  source->SetRangeEndCount(3);
  // A band's FormatStr names the dataset it reads, here the one made above.
  static_cast<TkvBandView *>(report->Pages().Page(0)->Views[0].get())->FormatStr = QStringLiteral("Righe");
  TKVDesignerForm *d = Open();
  QWidget *surface = d->Surface->Handle();
  Click(QPoint(500, 120));
  QTest::keyClick(surface, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(surface, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(surface, Qt::Key_V, Qt::ControlModifier);
  QStringList sources;
  // The bands are collected in model order: the original band first, then the two pasted ones.
  for (TkvView *v : d->Model().Views())
    if (auto *b = dynamic_cast<TkvBandView *>(v)) sources << b->FormatStr;
  ASSERT_EQ(sources.size(), 3);
  EXPECT_EQ(sources[0], QStringLiteral("Righe"));
  EXPECT_NE(sources[1], sources[2]);
  for (int i : {1, 2}) {
    EXPECT_TRUE(sources[i].startsWith(QStringLiteral("Elenco_"))) << sources[i].toStdString();
    ASSERT_NE(report->FindDataset(sources[i]), nullptr);
    // Each copy keeps the range settings of the original, here an end count of 3.
    EXPECT_EQ(report->FindDataset(sources[i])->RangeEndCount(), 3);
  }
  // The original three objects and the two pasted bands; copying the band alone copies none of its
  // memos.
  EXPECT_EQ(d->Inspector->Objects->Items()->Count(), 5);
  // One undo takes the second paste away with its band.
  d->Run(TkvCommand::Undo);
  // After the undo, four objects remain: the three original ones and the first paste.
  EXPECT_EQ(d->Model().Views().size(), 4u);
}

// The reopen list keeps at most five files, the newest first, and choosing one of them does not
// change the order.
TEST_F(DesignerWindowTest, TheReopenMenuKeepsTheLastFiveNewestFirst) {
  // The reopen list is shared by all windows and outlives them, so it is emptied first to keep
  // entries from earlier tests out.
  KvReopenList().SetNames({});
  QStringList files;
  for (int i = 1; i <= 6; ++i) {
    files << QDir(folder).filePath(QStringLiteral("R%1.kvf").arg(i));
    // Six copies of the same report give six file names; the sixth is the one too many.
    report->SaveToFile(files.back());
  }
  report->LoadFromFile(file);
  TKVDesignerForm *d = Open();
  // Opening R1 to R6 in that order puts R6 at the front and pushes R1 off the end.
  for (const QString &f : files) ASSERT_TRUE(d->OpenFile(f));
  auto menu = [this] {
    QStringList names;
    for (int i = 0; i < form->ReopenMenu->Count(); ++i)
      names << QFileInfo(form->ReopenMenu->Items(i)->Caption()).fileName();
    return names;
  };
  const QStringList newest_first{QStringLiteral("R6.kvf"), QStringLiteral("R5.kvf"), QStringLiteral("R4.kvf"),
                                 QStringLiteral("R3.kvf"), QStringLiteral("R2.kvf")};
  EXPECT_EQ(menu(), newest_first);
  // An entry chosen opens its file; the list keeps its order.
  d->ReopenMenu->Items(2)->Click();
  EXPECT_EQ(d->Caption(), QStringLiteral("Modellatore - R4"));
  EXPECT_EQ(menu(), newest_first);
  // A new window shows the same list.
  form.reset();
  Open();
  EXPECT_EQ(menu(), newest_first);
}

TEST_F(DesignerWindowTest, UndoRedoAndTheSaveCommandFollowTheHistory) {
  TKVDesignerForm *d = Open();
  // Each call adds one snapshot, so three moves give four states, counting the opened one.
  MoveFirstMemo(4);
  MoveFirstMemo(4);
  MoveFirstMemo(4);
  d->Run(TkvCommand::Undo);
  d->Run(TkvCommand::Undo);
  EXPECT_TRUE(d->MenuItem(TkvCommand::Redo)->Enabled());
  // A new change after the undos drops the undone states, so nothing is left to redo.
  MoveFirstMemo(4);
  EXPECT_FALSE(d->MenuItem(TkvCommand::Redo)->Enabled());
  EXPECT_FALSE(d->Button(TkvCommand::Redo)->Enabled());
  d->Run(TkvCommand::Undo);
  // Two more undos bring the history back to the opened state, where there is nothing to undo and
  // nothing new to save.
  d->Run(TkvCommand::Undo);
  EXPECT_FALSE(d->MenuItem(TkvCommand::Undo)->Enabled());
  EXPECT_FALSE(d->MenuItem(TkvCommand::Save)->Enabled());
  EXPECT_FALSE(d->Button(TkvCommand::Save)->Enabled());
  // Closing asks nothing now.
  d->Close();
  // The model counts as unchanged once it is back at the opened state, so no question is asked.
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(DesignerWindowTest, ClosingAChangedTemplateAsksAndNoLeavesTheFile) {
  report->LoadFromFile(file);
  const QByteArray before = Bytes(file);
  TKVDesignerForm *d = Open();
  // The first memo goes from x 20 to 60.
  MoveFirstMemo(40);
  // Answer sets the reply the fixture gives to the next message box; Cancel keeps the window open.
  Answer(vcl::mrCancel);
  EXPECT_FALSE(d->CloseQuery());
  ASSERT_EQ(Messages().size(), 1);
  // The question names the template's file, Report4_1.kvf.
  EXPECT_EQ(Messages()[0], QStringLiteral("Si desidera salvare i cambiamenti a Report4_1.kvf ?"));
  EXPECT_EQ(requests.back().caption, QStringLiteral("Attenzione"));
  Answer(vcl::mrNo);
  EXPECT_TRUE(d->CloseQuery());
  // "No" writes nothing: the bytes on disk are the same as before the window opened.
  EXPECT_EQ(Bytes(file), before);
  // The report holds the template as it was opened.
  EXPECT_EQ(report->Pages().Page(0)->Views[1]->x, 20);
}

// A list made with the wizard and given up with "No" on closing: the
// report holds the template it was opened on, file and all, and the
// designer opens on it again.
TEST_F(DesignerWindowTest, NoAfterTheWizardLeavesTheTemplateAsOpened) {
  // The wizard is one of the designer's editors, so they are installed before its menu command is
  // used.
  KvInstallDesignerEditors();
  vcl::TDataModule module(nullptr);
  module.SetName(QStringLiteral("Archivi"));
  // The module owns the dataset; the wizard lists it as "Archivi.Righe", module and dataset names
  // joined by a dot.
  auto *rows = new testdb::TMemDataSet(&module);
  rows->SetName(QStringLiteral("Righe"));
  rows->AddColumn(QStringLiteral("Titolo"), vcl::ftString, 20);
  report->LoadFromFile(file);
  TKVDesignerForm *d = Open();
  // The callback fills in the wizard when it is shown and confirms it with OK.
  WhenShown<TReportWizard>([](TReportWizard *w) {
    w->ComboBox->UserChose(w->ComboBox->Items()->IndexOf(QStringLiteral("Archivi.Righe")));
    w->IncAllBtn->Click();
    w->RepTitle->SetText(QStringLiteral("Elenco titoli"));
    w->OKBtn->Click();
  });
  d->MenuItem(TkvCommand::NewFromWizard)->Click();
  // A report made by the wizard has no file name yet, so the caption shows no name.
  ASSERT_EQ(d->Caption(), QStringLiteral("Modellatore"));
  ASSERT_GT(report->Pages().Page(0)->Views.size(), 3u);
  EXPECT_TRUE(d->MenuItem(TkvCommand::Save)->Enabled());
  // The list is one change after the template as opened.
  d->MenuItem(TkvCommand::Undo)->Click();
  EXPECT_EQ(d->Caption(), QStringLiteral("Modellatore - Report4_1"));
  EXPECT_EQ(d->Model().Views().size(), 3u);
  d->MenuItem(TkvCommand::Redo)->Click();
  EXPECT_EQ(d->Caption(), QStringLiteral("Modellatore"));
  ASSERT_GT(d->Model().Views().size(), 3u);

  Answer(vcl::mrNo);
  d->MenuItem(TkvCommand::Exit)->Click();
  // Exit closes the window through the event loop, so pending events are handled before its
  // visibility is checked.
  QApplication::processEvents();
  EXPECT_FALSE(d->Visible());
  ASSERT_EQ(Messages().size(), 1);
  // With no file name, the question speaks of the current report and names no file.
  EXPECT_EQ(Messages()[0], QStringLiteral("Si desidera salvare i cambiamenti al report corrente?"));
  EXPECT_EQ(report->FileName(), QStringLiteral("Report4_1.kvf"));
  // After "No", the file name and the absolute path both come back from the template that was
  // opened.
  EXPECT_EQ(report->FilePath(), QFileInfo(file).absoluteFilePath());
  ASSERT_EQ(report->Pages().Page(0)->Views.size(), 3u);
  EXPECT_EQ(report->Pages().Page(0)->Views[1]->x, 20);

  // Opened again: the list's own template under its name.
  form.reset();
  // The window opens on the template it was given, not on the wizard's list.
  TKVDesignerForm *again = Open();
  EXPECT_EQ(again->Caption(), QStringLiteral("Modellatore - Report4_1"));
  EXPECT_EQ(again->Model().Views().size(), 3u);
}

// Saving uses the absolute path kept when the template was loaded, not a name relative to the
// current folder.
TEST_F(DesignerWindowTest, SavingWritesWhereTheTemplateCameFrom) {
  report->LoadFromFile(file);
  TKVDesignerForm *d = Open();
  MoveFirstMemo(40);
  // Somewhere else is current now (a file dialog, another program part).
  QDir::setCurrent(dir.path());
  d->Run(TkvCommand::Save);
  // Nothing was written under the current folder.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Report4_1.kvf"))));
  TkvReport check(nullptr);
  check.LoadFromFile(file);
  // The memo saved at 20 + 40 = 60.
  EXPECT_EQ(check.Pages().Page(0)->Views[1]->x, 60);
  EXPECT_FALSE(d->MenuItem(TkvCommand::Save)->Enabled());
  // A save puts the file's absolute path at the front of the reopen list.
  EXPECT_EQ(KvReopenList().Names().front(), QFileInfo(file).absoluteFilePath());
}

TEST_F(DesignerWindowTest, AFailedSaveIsShownAndTheWindowStaysOpen) {
  // A template whose folder went away while it was designed.
  const QString gone = dir.filePath(QStringLiteral("sparita"));
  // The template is saved into a subfolder, so the report's path points there; the folder is
  // removed after the change is made.
  QDir(dir.path()).mkdir(QStringLiteral("sparita"));
  report->SaveToFile(QDir(gone).filePath(QStringLiteral("Elenco.kvf")));
  TKVDesignerForm *d = Open();
  MoveFirstMemo(8);
  // From here on, writing to the kept path fails.
  QDir(gone).removeRecursively();
  Answer(vcl::mrYes);
  // "Yes" tries to save; the failed save keeps the window open, so CloseQuery answers false.
  EXPECT_FALSE(d->CloseQuery());
  // The first message is the save question and the second is the error.
  ASSERT_EQ(Messages().size(), 2);
  EXPECT_EQ(Messages()[1], QString::fromUtf8("Si è verificato un errore durante la fase di salvataggio del report"));
  EXPECT_EQ(requests.back().caption, QStringLiteral("Errore"));
  // Nothing is lost: the change is still there to save elsewhere.
  EXPECT_TRUE(d->MenuItem(TkvCommand::Save)->Enabled());
  // The change is still in the model: 20 + 8 = 28.
  EXPECT_EQ(d->Model().Views()[1]->x, 28);
}

TEST_F(DesignerWindowTest, EveryOpeningStartsItsOwnHistory) {
  TKVDesignerForm *d = Open();
  MoveFirstMemo(8);
  // Hiding and showing the window again starts a fresh history from what is on the page now.
  d->Hide();
  d->Show();
  // What the window showed before is not brought back by an undo.
  EXPECT_FALSE(d->MenuItem(TkvCommand::Undo)->Enabled());
  // Only the snapshot of the state the window was shown with is left.
  EXPECT_EQ(d->Model().SnapshotCount(), 1);
}

TEST_F(DesignerWindowTest, ADamagedFileLeavesTheTemplateAndItsName) {
  report->LoadFromFile(file);
  TKVDesignerForm *d = Open();
  const QString damaged = QDir(folder).filePath(QStringLiteral("Rotto.kvf"));
  QByteArray bytes = Bytes(file);
  // Half the bytes are not a complete template, so loading them fails.
  bytes.truncate(bytes.size() / 2);
  QFile out(damaged);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();
  // The template's bytes are kept so the save below can be seen to write something new.
  const QByteArray good = Bytes(file);
  // A failed open reports it in one message and leaves the report, its name, the caption and the
  // page as they were.
  EXPECT_FALSE(d->OpenFile(damaged));
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(report->FileName(), QStringLiteral("Report4_1.kvf"));
  EXPECT_EQ(d->Caption(), QStringLiteral("Modellatore - Report4_1"));
  EXPECT_EQ(d->Model().Views().size(), 3u);
  // Saving now writes the good template where it belongs.
  MoveFirstMemo(8);
  // The save writes to Report4_1.kvf, not to the damaged file's name.
  ASSERT_TRUE(d->SaveReport());
  TkvReport check(nullptr);
  check.LoadFromFile(file);
  EXPECT_EQ(check.Pages().Page(0)->Views.size(), 3u);
  // The file now differs from the bytes kept above, as the memo moved by 8.
  EXPECT_NE(Bytes(file), good);

  // A missing file: the platform's message, nothing changes.
  EXPECT_FALSE(d->OpenFile(QDir(folder).filePath(QStringLiteral("Manca"))));
  EXPECT_TRUE(Messages().back().startsWith(QStringLiteral("Si è tentato di caricare da disco il report 'Manca.kvf'")));
  EXPECT_EQ(requests.back().caption, QStringLiteral("Attenzione"));
  EXPECT_EQ(report->FileName(), QStringLiteral("Report4_1.kvf"));
}

TEST_F(DesignerWindowTest, NamesDifferingInLetterCaseOpen) {
  // The file's name now differs from what the report looks for only in letter case, both in the
  // name and in the extension.
  QFile::rename(file, QDir(folder).filePath(QStringLiteral("Vendite.KVF")));
  // The load form lists the reports of this folder.
  report->SetReportDir(folder);
  TKVDesignerForm *d = Open();
  // The zero-delay timer runs inside the load form's modal loop, once the form is shown.
  QTimer::singleShot(0, [] {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i) {
      auto *load = dynamic_cast<TLoadForm *>(vcl::Screen->Forms(i));
      if (load == nullptr || !load->Visible()) continue;
      EXPECT_EQ(load->Caption(), QStringLiteral("Caricamento Report"));
      ASSERT_EQ(load->ListView1->Items()->Count(), 1);
      EXPECT_EQ(load->ListView1->Items()->Strings(0), QStringLiteral("Vendite"));
      // OK is disabled until an entry is chosen.
      EXPECT_FALSE(load->OK->Enabled());
      // A double click on the entry chooses it and closes the form with OK.
      auto *list = static_cast<QListWidget *>(load->ListView1->Handle());
      test_support::ClickPair(list->viewport(), list->visualItemRect(list->item(0)).center());
    }
  });
  d->Run(TkvCommand::Open);
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(report->FileName(), QStringLiteral("Vendite.KVF"));
  EXPECT_EQ(d->Caption(), QStringLiteral("Modellatore - Vendite"));
  // A name written in lower case still opens the file stored as Vendite.KVF.
  EXPECT_TRUE(d->OpenFile(QDir(folder).filePath(QStringLiteral("vendite.kvf"))));
}

TEST_F(DesignerWindowTest, ANameTypedInTheSaveFormGetsTheExtension) {
  report->SetReportDir(folder);
  // A cleared report has no file name, so the save form asks for one.
  report->ClearReport();
  TKVDesignerForm *d = Open();
  QTimer::singleShot(0, [] {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i) {
      auto *save = dynamic_cast<TSaveForm *>(vcl::Screen->Forms(i));
      if (save == nullptr || !save->Visible()) continue;
      EXPECT_EQ(save->Caption(), QStringLiteral("Salvataggio Report"));
      // OK is disabled before any name is typed.
      EXPECT_FALSE(save->OK->Enabled());
      // A name with a folder in it is refused and the form stays open.
      save->Edit->SetText(QStringLiteral("../x"));
      save->OK->Click();
      // The refusal message is answered by the fixture; this second timer then runs inside the
      // save form's modal loop, to check that the form is still open and to type a name that is
      // accepted.
      QTimer::singleShot(0, [save] {
        EXPECT_TRUE(save->Visible());
        save->Edit->SetText(QStringLiteral("abc"));
        save->OK->Click();
      });
    }
  });
  // The save goes through with "abc", and the ".kvf" extension is added to it.
  EXPECT_TRUE(d->SaveReportAs());
  EXPECT_EQ(Messages(), QStringList{QString::fromUtf8("Il nome del report non può contenere una cartella.")});
  // The refused name wrote nothing.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.kvf"))));
  EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("abc.kvf"))));
  EXPECT_EQ(d->Caption(), QStringLiteral("Modellatore - abc"));
  // Saving again under a name that is there asks first; No writes nothing.
  Answer(vcl::mrNo);
  QTimer::singleShot(0, [] {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i) {
      auto *save = dynamic_cast<TSaveForm *>(vcl::Screen->Forms(i));
      if (save == nullptr || !save->Visible()) continue;
      // The form opens with the name the report was last saved under.
      EXPECT_EQ(save->Edit->Text(), QStringLiteral("abc"));
      // An existing file's name, with only the extension's case differing, is taken as the same
      // report and sets off the overwrite question.
      save->Edit->SetText(QStringLiteral("Report4_1.KVF"));
      save->OK->Click();
    }
  });
  const QByteArray before = Bytes(file);
  // "No" to the overwrite question makes the whole save report failure, and no file is written.
  EXPECT_FALSE(d->SaveReportAs());
  EXPECT_EQ(Messages().back(),
            QString::fromUtf8("Esiste già un report con questo nome.\r\nSi desidera sovrascriverlo?"));
  EXPECT_EQ(requests.back().default_button, 1);  // "No" by default
  EXPECT_EQ(Bytes(file), before);
}

// Choosing the gallery type in the save dialog writes a template with a description, and that
// counts as the save that closing asked for.
TEST_F(DesignerWindowTest, SavingAsAGalleryTemplateIsASaveOfItsOwn) {
  TKVDesignerForm *d = Open();
  d->Run(TkvCommand::NewReport);
  ASSERT_EQ(report->FileName(), QString());
  // The memo is inserted straight into the model, so AfterChange is needed for the window to mark
  // the report changed and enable Save.
  d->Model().Insert(gtMemo, QPoint(10, 10), QPoint(10, 10));
  d->AfterChange();
  ASSERT_TRUE(d->MenuItem(TkvCommand::Save)->Enabled());
  // The save dialog cancelled, then closed with the gallery's type.
  respond = [](vcl::TDialogRequest &r) {
    if (r.kind == vcl::TDialogKind::Message) return vcl::mrYes;
    return vcl::mrCancel;
  };
  EXPECT_FALSE(d->CloseQuery());
  QString gallery = QDir(folder).filePath(QStringLiteral("galleria"));
  respond = [gallery](vcl::TDialogRequest &r) {
    if (r.kind == vcl::TDialogKind::Message) return vcl::mrYes;
    r.value = gallery;
    // Filter index 2 picks the gallery type; the ".kvt" extension is then added to the name given.
    r.filter_index = 2;
    return vcl::mrOk;
  };
  // This timer runs inside the description form that the gallery save shows, fills in the
  // description and confirms it with Button2.
  QTimer::singleShot(0, [] {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i) {
      auto *templ = dynamic_cast<TTemplNewForm *>(vcl::Screen->Forms(i));
      if (templ == nullptr || !templ->Visible()) continue;
      EXPECT_EQ(templ->Caption(), QStringLiteral("Nuovo report da modello"));
      templ->Memo1->SetText(QStringLiteral("Elenco di prova"));
      templ->Button2->Click();
    }
  });
  // The dialog was confirmed and the gallery template written: that is the
  // save "Sì" asked for, and the window closes.
  EXPECT_TRUE(d->CloseQuery());
  EXPECT_TRUE(QFile::exists(gallery + QStringLiteral(".kvt")));
  EXPECT_EQ(KvReopenList().Names().front(), gallery + QStringLiteral(".kvt"));
  // Its header reads back.
  rtl::TStringList description;
  TkvReport reader(nullptr);
  // Reading the template back gives the description typed in the form.
  reader.LoadTemplate(gallery + QStringLiteral(".kvt"), description, true, nullptr);
  EXPECT_EQ(description.Text().trimmed(), QStringLiteral("Elenco di prova"));
}

TEST_F(DesignerWindowTest, ANewReportFromTheGalleryAsksAndHasNoFileName) {
  // A gallery of one template.
  report->SetTemplateDir(folder);
  rtl::TStringList description;
  description.Add(QStringLiteral("Vuoto"));
  // The template is saved before the file is loaded, so it holds the report the fixture started
  // with.
  report->SaveTemplate(QDir(folder).filePath(QStringLiteral("Vuoto.kvt")), description, nullptr);
  report->LoadFromFile(file);
  TKVDesignerForm *d = Open();
  MoveFirstMemo(16);
  // "No" lets the new report replace the changed template without saving it.
  Answer(vcl::mrNo);
  QTimer::singleShot(0, [] {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i) {
      auto *templ = dynamic_cast<TTemplForm *>(vcl::Screen->Forms(i));
      if (templ == nullptr || !templ->Visible()) continue;
      ASSERT_EQ(templ->ListView1->Items()->Count(), 1);
      EXPECT_EQ(templ->ListView1->Items()->Strings(0), QStringLiteral("Vuoto"));
      auto *list = static_cast<QListWidget *>(templ->ListView1->Handle());
      // A double click on the only entry shows its description in Memo1 and closes the form with
      // OK.
      test_support::ClickPair(list->viewport(), list->visualItemRect(list->item(0)).center());
      EXPECT_EQ(templ->Memo1->Lines()->Strings(0), QStringLiteral("Vuoto"));
      EXPECT_EQ(templ->ModalResult(), vcl::mrOk);
    }
  });
  d->Run(TkvCommand::NewFromTemplate);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_EQ(Messages()[0], QStringLiteral("Si desidera salvare i cambiamenti a Report4_1.kvf ?"));
  // A report made from a gallery template has no file name, so the caption shows none.
  EXPECT_EQ(report->FileName(), QString());
  EXPECT_EQ(d->Caption(), QStringLiteral("Modellatore"));
  // "Salva" now asks for a name: the template opened before stays whole.
  const QByteArray before = Bytes(file);
  MoveFirstMemo(8);
  // With every dialog cancelled, a report with no name cannot be saved, and the old template's
  // file is left untouched.
  respond = [](vcl::TDialogRequest &) { return vcl::mrCancel; };
  EXPECT_FALSE(d->SaveReport());
  EXPECT_EQ(Bytes(file), before);
}

TEST_F(DesignerWindowTest, ThePreviewLeavesNothingPointingAtOldObjects) {
  report->LoadFromFile(file);
  TKVDesignerForm *d = Open();
  d->Model().SelectAll();
  d->SelectionFollows();
  const TkvView *before = d->Model().Views()[1];
  // The preview reads the objects back into the model, so the selection is cleared; the selection
  // made above would otherwise point at the objects that were replaced.
  d->Run(TkvCommand::Preview);
  EXPECT_TRUE(d->Inspector->Visible());
  EXPECT_EQ(d->Model().SelectedCount(), 0);
  ASSERT_EQ(d->Model().Views().size(), 3u);
  EXPECT_EQ(d->Inspector->Objects->Items()->Count(), 3);
  (void)before;
  // The surface and the keys work on the objects read back.
  d->Model().SelectOnly(d->Model().Views()[1]);
  int key = vcl::VK_RIGHT;
  // Ctrl with Right moves the selected memo by one pixel, from 20 to 21.
  d->FormKeyDown(key, vcl::TShiftState{vcl::ssCtrl});
  EXPECT_EQ(d->Model().Views()[1]->x, 21);
  d->Surface->Repaint();
}

TEST_F(DesignerWindowTest, RemovingTheOnlyPageLeavesOnePagina1) {
  TKVDesignerForm *d = Open();
  // "Yes" is the answer to the question the page removal asks.
  Answer(vcl::mrYes);
  d->Run(TkvCommand::AddPage);
  EXPECT_EQ(d->TabCaptions(), (QStringList{QStringLiteral("Pagina 1"), QStringLiteral("Pagina 2")}));
  EXPECT_TRUE(d->MenuItem(TkvCommand::RemovePage)->Enabled());
  d->Run(TkvCommand::RemovePage);
  EXPECT_EQ(Messages().back(), QStringLiteral("Rimuovere questa pagina?"));
  EXPECT_EQ(requests.back().caption, QStringLiteral("Conferma"));
  EXPECT_EQ(d->TabCaptions(), QStringList{QStringLiteral("Pagina 1")});
  // The only page: emptied, one tab left.
  d->Model().RemovePage();
  // The tabs follow the model only after RenumberTabs.
  d->RenumberTabs();
  EXPECT_TRUE(d->Model().Views().empty());
  EXPECT_EQ(d->TabCaptions(), QStringList{QStringLiteral("Pagina 1")});
}

TEST_F(DesignerWindowTest, AWordTypedIntoANumberRowIsRefused) {
  TKVDesignerForm *d = Open();
  TkvView *memo = d->Model().Views()[1];
  d->Model().SelectOnly(memo);
  d->SelectionFollows();
  // The X row of the selected memo is edited through the inspector's edit box.
  d->Inspector->SelectRow(TkvDesignerModel::rowX);
  const QString before = d->Inspector->Edit1->Text();
  d->Inspector->Edit1->SetText(QStringLiteral("abc"));
  // Marking the edit as changed is what a user's typing would do, so Commit takes up the new text.
  d->Inspector->Edit1->SetModified(true);
  d->Inspector->Commit();
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_EQ(Messages()[0], QString::fromUtf8("Il valore inserito non è valido."));
  EXPECT_EQ(requests.back().caption, QStringLiteral("Errore"));
  // A refused value restores the shown text and leaves the memo and the model's changed flag as
  // they were.
  EXPECT_EQ(d->Inspector->Edit1->Text(), before);
  EXPECT_EQ(memo->x, 20);
  EXPECT_FALSE(d->Model().Modified());
  // A number is taken, in the unit shown.
  d->Inspector->Edit1->SetText(QStringLiteral("10"));
  d->Inspector->Edit1->SetModified(true);
  d->Inspector->Commit();
  // The value is read in the model's unit, millimetres by default, and stored in pixels: 10
  // becomes 38.
  EXPECT_EQ(memo->x, 38);
  EXPECT_TRUE(d->Model().Modified());
}

TEST_F(DesignerWindowTest, TheSettingsKeyHoldsGridUnitsAndAlignment) {
  TKVDesignerForm *d = Open();
  // Grid8, inches, a switch of grid alignment (Grid8 had turned it on) and the toolbar text
  // command are each stored when the window is hidden.
  d->Run(TkvCommand::Grid8);
  d->Run(TkvCommand::UnitInches);
  d->Run(TkvCommand::GridAlign);
  d->Run(TkvCommand::ToolbarText);
  d->Hide();
  rtl::TRegIniFile reg(kvDesignerRegistryKey);
  EXPECT_EQ(reg.ReadInteger(QStringLiteral("Options"), QStringLiteral("GridSize"), 0), 8);
  EXPECT_EQ(reg.ReadInteger(QStringLiteral("Options"), QStringLiteral("Units"), 0), kvUnitInches);
  EXPECT_FALSE(reg.ReadBool(QStringLiteral("Options"), QStringLiteral("GridAlign"), true));
  // After the toolbar text command, Panel2 is stored as hidden under the "ToolBas" section.
  EXPECT_FALSE(reg.ReadBool(QStringLiteral("ToolBas"), QStringLiteral("Panel2"), true));
  EXPECT_TRUE(reg.ReadBool(QStringLiteral("InspForm"), QStringLiteral("Visible"), false));
  // The next designer starts from them.
  form.reset();
  // A new window reads the same key, so it starts with the grid, the unit and the panel left by
  // the last one.
  TKVDesignerForm *next = Open();
  EXPECT_EQ(next->GridSize(), 8);
  EXPECT_FALSE(next->GridAlign());
  EXPECT_EQ(next->Model().Unit(), kvUnitInches);
  EXPECT_FALSE(next->Panel2->Visible());
  EXPECT_EQ(next->StatusText(0), QStringLiteral("Pollici"));
}

// Every row of the inspector lies wholly inside its grid.
void ExpectEveryRowShown(TInspForm *insp) {
  // Each row takes its height plus a one-pixel line; with a row height of 16 the pitch is 17, and
  // the seventh row (i 6) needs 7 × 17 + 1 = 120 pixels of grid.
  const int pitch = insp->RowHeight() + 1;
  for (int i = 0; i < insp->RowCount(); ++i) {
    // A disabled row would not be shown, so each row must be enabled for its place to count.
    ASSERT_TRUE(insp->Row(i)->Enabled) << i;
    EXPECT_LE((i + 1) * pitch + 1, insp->PaintBox1->Height()) << insp->RowName(i).toStdString();
  }
  // The bottom of the grid reaches at least the height of the object list.
  EXPECT_GE(insp->PaintBox1->Top() + insp->PaintBox1->Height(), insp->Objects->Height()) << "below the object list";
}

TEST_F(DesignerWindowTest, TheInspectorOpensShowingEveryRowInsideTheScreen) {
  TKVDesignerForm *d = Open();
  // A memo has all 7 rows, so every one of them has to fit.
  d->Model().SelectOnly(d->Model().Views()[1]);  // a memo: every row is there
  d->SelectionFollows();
  TInspForm *insp = d->Inspector;
  ASSERT_EQ(insp->RowCount(), 7);
  ExpectEveryRowShown(insp);
  // The inspector opens at the right edge of the screen with a margin of 25 pixels.
  EXPECT_EQ(insp->Left(), vcl::Screen->Width() - insp->Width() - 25);
  // 20 pixels down, but never over the designer's title bar.
  const int first_top = std::max(20, d->Top() + d->FrameWidths().Top);
  EXPECT_EQ(insp->Top(), first_top);
  // A place kept from a bigger screen and a height too short for the rows
  // (an earlier session's): the rows all show and the window is on this
  // screen.
  form.reset();
  {
    rtl::TRegIniFile reg(kvDesignerRegistryKey);
    // A left edge past the right side of the screen, a top above it and a height of 60 pixels, too
    // short for the rows, are kept as if from an earlier session.
    reg.WriteInteger(QStringLiteral("InspForm"), QStringLiteral("Left"), vcl::Screen->Width() + 400);
    reg.WriteInteger(QStringLiteral("InspForm"), QStringLiteral("Top"), -50);
    reg.WriteInteger(QStringLiteral("InspForm"), QStringLiteral("Height"), 60);
  }
  d = Open();
  d->Model().SelectOnly(d->Model().Views()[1]);
  d->SelectionFollows();
  insp = d->Inspector;
  ExpectEveryRowShown(insp);
  EXPECT_GE(insp->Left(), 0);
  EXPECT_LE(insp->Left() + insp->Width(), vcl::Screen->Width());
  // A kept place that does not fit is dropped for the first one, not moved to the nearest edge.
  EXPECT_EQ(insp->Top(), first_top) << "a place that no longer fits gives the first one";
  // Made shorter by hand, it takes its rows' height again.
  insp->SetBounds(insp->Left(), insp->Top(), insp->Width(), 50);
  QApplication::processEvents();
  ExpectEveryRowShown(insp);
}

// On a smaller work area, kept places are used when they fit, and the alignment palette is moved
// out of the inspector's way.
TEST_F(DesignerWindowTest, OnASmallerScreenEveryWindowIsInsideAndTheToolsClearOfEachOther) {
  // Places kept on a larger screen: the palette over the inspector.
  {
    rtl::TRegIniFile reg(kvDesignerRegistryKey);
    // The inspector at 520, 30 and the palette at 500, 60 would overlap.
    reg.WriteInteger(QStringLiteral("InspForm"), QStringLiteral("Left"), 520);
    reg.WriteInteger(QStringLiteral("InspForm"), QStringLiteral("Top"), 30);
    reg.WriteInteger(QStringLiteral("AlignForm"), QStringLiteral("Left"), 500);
    reg.WriteInteger(QStringLiteral("AlignForm"), QStringLiteral("Top"), 60);
  }
  // A work area of 780 x 560 takes the place of the screen's own.
  vcl::Screen->SetWorkArea(vcl::Rect(0, 0, 780, 560));
  struct Back {
    // The destructor puts the screen's work area back even when an ASSERT leaves the test early.
    ~Back() { vcl::Screen->SetWorkArea(vcl::TRect{}); }
  } back;
  TKVDesignerForm *d = Open();
  const vcl::TRect area = vcl::Screen->WorkArea();
  // A rectangle counts as inside when all four of its edges lie within the work area.
  const auto inside = [&area](const vcl::TRect &r) {
    return r.Left >= area.Left && r.Top >= area.Top && r.Right <= area.Right && r.Bottom <= area.Bottom;
  };
  EXPECT_TRUE(inside(d->FrameRect()));
  // The designer's maximum size is limited to the work area too, so it cannot be made bigger than
  // the area.
  EXPECT_LE(d->Handle()->maximumWidth(), area.Width());
  EXPECT_LE(d->Handle()->maximumHeight(), area.Height());
  ASSERT_NE(d->AlignPalette, nullptr);
  const vcl::TRect insp = d->Inspector->FrameRect(), palette = d->AlignPalette->FrameRect();
  EXPECT_TRUE(inside(insp));
  EXPECT_TRUE(inside(palette));
  // The inspector kept its place (it still fits); the palette, which would
  // cover it, went back beside it, the bottoms level.
  EXPECT_EQ(insp.Left, 520);
  EXPECT_EQ(insp.Top, 30);
  // The palette ends where the inspector begins, to its left, with their bottoms level.
  EXPECT_EQ(palette.Right, insp.Left);
  EXPECT_EQ(palette.Bottom, insp.Bottom);
}

TEST_F(DesignerWindowTest, TheFontBoxListsFamiliesMarksScalableOnesAndShowsTheMemosFont) {
  TKVDesignerForm *d = Open();
  QStringList names;
  for (int i = 0; i < d->FontName->Items()->Count(); ++i) names << d->FontName->Items()->Strings(i);
  ASSERT_FALSE(names.isEmpty());
  // The box lists exactly the families KvFontFamilies gives, in the same order.
  EXPECT_EQ(names, KvFontFamilies());
  for (const QString &name : names) {
    EXPECT_FALSE(name.contains(u'[')) << name.toStdString();
    // Each name must match just once when letter case is ignored, so no family is listed twice.
    EXPECT_EQ(names
                  .filter(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(name)),
                                             QRegularExpression::CaseInsensitiveOption))
                  .size(),
              1)
        << name.toStdString();
  }
  // A bracketed tag after the family name is taken off, so no name in the list carries a bracket.
  EXPECT_EQ(KvFontFamilyName(QStringLiteral("C059 [UKWN]")), QStringLiteral("C059"));
  auto *combo = qobject_cast<QComboBox *>(d->FontName->Handle());
  ASSERT_NE(combo, nullptr);
  for (int i = 0; i < combo->count(); ++i)
    EXPECT_EQ(!combo->itemIcon(i).isNull(), KvScalableFont(names[i])) << names[i].toStdString();

  // A memo's font shows in the box, also one this computer lacks.
  auto *memo = dynamic_cast<TkvMemoView *>(d->Model().Views()[1]);
  ASSERT_NE(memo, nullptr);
  // The last listed family is chosen so the box has to move past its first entry to show it.
  memo->Font.SetName(names.last());
  d->Model().SelectOnly(memo);
  d->SelectionFollows();
  EXPECT_EQ(d->FontName->Text(), names.last());
  memo->Font.SetName(QStringLiteral("Zz Carattere Mancante"));
  d->SelectionFollows();
  // A family this computer lacks still shows its name in the box.
  EXPECT_EQ(d->FontName->Text(), QStringLiteral("Zz Carattere Mancante"));
  EXPECT_GT(d->FontName->ItemIndex(), 0);
}

TEST_F(DesignerWindowTest, TheReopenMenuListsTheFilesOpened) {
  // The shared list is emptied first, so the menu starts disabled with no entries.
  KvReopenList().SetNames({});
  TKVDesignerForm *d = Open();
  EXPECT_FALSE(d->ReopenMenu->Enabled());
  ASSERT_TRUE(d->OpenFile(file));
  EXPECT_TRUE(d->ReopenMenu->Enabled());
  ASSERT_EQ(d->ReopenMenu->Count(), 1);
  // Menu entries show the file's absolute path.
  EXPECT_EQ(d->ReopenMenu->Items(0)->Caption(), QFileInfo(file).absoluteFilePath());
}

TEST_F(DesignerWindowTest, KeysTypedOnThePageReachTheDesigner) {
  TKVDesignerForm *d = Open();
  TkvView *memo = d->Model().Views()[1];
  QWidget *surface = d->Surface->Handle();
  // A click 5 pixels inside the memo's top left corner selects it.
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(memo->x + 5, memo->y + 5));
  ASSERT_EQ(d->Model().SingleSelected(), memo);
  // Arrows are the page's own, not a move of the dialog's focus.
  QTest::keyClick(surface, Qt::Key_Right, Qt::ControlModifier);
  // Ctrl with Right moves the memo by one pixel, from 20 to 21.
  EXPECT_EQ(memo->x, 21);
  QTest::keyClick(surface, Qt::Key_Right);
  // Right alone selects the next object to the right, the second memo.
  EXPECT_EQ(d->Model().SingleSelected(), d->Model().Views()[2]);
  QTest::keyClick(surface, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(surface, Qt::Key_V, Qt::ControlModifier);
  // Copy and paste add one object to the three: 4.
  EXPECT_EQ(d->Model().Views().size(), 4u);
  // In the font size box Del is the box's, and Enter applies the size.
  d->Model().SelectOnly(memo);
  d->SelectionFollows();
  // With the font size box focused, keys go to the box and not to the page.
  d->FontSize->SetFocus();
  d->FontSize->SetText(QStringLiteral("14"));
  QTest::keyClick(d->FontSize->Handle(), Qt::Key_Delete);
  // Delete in the box deletes text, not the selected memo: the count stays at 4.
  EXPECT_EQ(d->Model().Views().size(), 4u);
  d->FontSize->SetText(QStringLiteral("14"));
  QTest::keyClick(d->FontSize->Handle(), Qt::Key_Return);
  // Enter applies the typed size to the selected memo.
  EXPECT_EQ(static_cast<TkvMemoView *>(memo)->Font.Size(), 14);
}

TEST_F(DesignerWindowTest, KeysMoveResizeAndWalkTheObjects) {
  TKVDesignerForm *d = Open();
  TkvView *first = d->Model().Views()[1];
  TkvView *second = d->Model().Views()[2];
  d->Model().SelectOnly(first);
  int key = vcl::VK_RIGHT;
  // Right selects the nearest object to the right of the one selected.
  d->FormKeyDown(key, {});
  EXPECT_EQ(d->Model().SingleSelected(), second);
  key = vcl::VK_RIGHT;
  // The key is set again before each call, and with nothing further to the right the selection
  // stays on the second memo.
  d->FormKeyDown(key, {});  // nothing further right
  EXPECT_EQ(d->Model().SingleSelected(), second);
  key = vcl::VK_DOWN;
  d->FormKeyDown(key, vcl::TShiftState{vcl::ssShift});
  // Shift with Down makes the height one pixel larger, from 16 to 17.
  EXPECT_EQ(second->dy, 17);
  // The opened state plus the resize; moving the selection added no snapshot.
  EXPECT_EQ(d->Model().SnapshotCount(), 2);
  key = vcl::VK_DELETE;
  // Delete removes the selected second memo, leaving the band and the first memo, and the
  // inspector's list follows.
  d->FormKeyDown(key, {});
  EXPECT_EQ(d->Model().Views().size(), 2u);
  EXPECT_EQ(d->Inspector->Objects->Items()->Count(), 2);
}

}  // namespace
}  // namespace report::testing
