// The editors opened from the designer window as the user opens them: a
// double click on a memo, a band or a picture, the inspector's "Testo" row,
// and the commands of the menus and tool bars; each confirmed edit is one
// step of the undo history.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <utility>

#include "report/designer/kvbanded.h"
#include "report/designer/kvbandtypes.h"
#include "report/designer/kvdesigner.h"
#include "report/designer/kvgeditor.h"
#include "report/designer/kvgrouped.h"
#include "report/designer/kvhilight.h"
#include "report/designer/kvmemoed.h"
#include "report/designer/kvpagelist.h"
#include "report/designer/kvpgopt.h"
#include "report/engine/component/kvslots.h"
#include "tests/report/designer/designer_fixture.h"
#include "tests/report/designer/window_fixture.h"

namespace report::testing {
namespace {

// Each test has a master data band at top 100, 40 high, with two memos inside it at top 105, and a
// shown designer window registered as the current designer.
class DesignerEditorsTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    KvRegisterDesigner();
    // Installing the editors after registering the designer is what gives the form its editor
    // forms, such as MemoEditor.
    KvInstallDesignerEditors();
    band = Band(btMasterData, 100, 40);
    memo = Memo(20, 105, 120, 16);
    other = Memo(200, 105, 120, 16);
    form = std::make_unique<TKVDesignerForm>(report);
    KvSetCurrentDesigner(form.get());
    form->Show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The form is freed before the current designer is cleared, and both happen before the base
    // fixture tears the report down.
    form.reset();
    KvSetCurrentDesigner(nullptr);
    DesignerTest::TearDown();
  }
  // SelectOnly on the first view clears any earlier selection, the loop then marks all of them,
  // and SelectionFollows lets the window react to the new selection; the list is expected to hold
  // at least one view.
  void Select(std::initializer_list<TkvView *> views) {
    form->Model().SelectOnly(*views.begin());
    for (TkvView *v : views) v->Selected = true;
    form->SelectionFollows();
  }

  std::unique_ptr<TKVDesignerForm> form;
  TkvBandView *band = nullptr;
  TkvMemoView *memo = nullptr;
  TkvMemoView *other = nullptr;
};

TEST_F(DesignerEditorsTest, ADoubleClickOnAMemoOpensTheTextEditor) {
  ASSERT_NE(form->MemoEditor, nullptr);
  EXPECT_NE(dynamic_cast<TEditorForm *>(form->MemoEditor), nullptr);
  QWidget *surface = form->Surface->Handle();
  // Point (60, 112) lies inside the first memo, which spans 20 to 140 across and 105 to 121 down,
  // so the clicks hit it and not the band around it.
  QTest::mouseMove(surface, QPoint(60, 112));
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(60, 112));
  // WhenShown is armed before the double click because the editor opens modally and the double
  // click returns only once it has closed.
  WhenShown<TEditorForm>([](TEditorForm *editor) {
    editor->M1->SetText(QStringLiteral("Quantità [Qta]"));
    editor->Button1->Click();
  });
  QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(60, 112));
  // The stored text ends with "\r\n" after the typed line.
  EXPECT_EQ(memo->Memo.Text(), QString::fromUtf8("Quantità [Qta]\r\n"));
  EXPECT_TRUE(form->CommandEnabled(TkvCommand::Undo)) << "the edit is a step of the history";
}

TEST_F(DesignerEditorsTest, TheInspectorsTextRowOpensTheTextEditorOnTheObject) {
  Select({other});
  WhenShown<TEditorForm>([this](TEditorForm *editor) {
    EXPECT_EQ(editor->View(), other);
    editor->M1->SetText(QStringLiteral("dal controllo oggetto"));
    editor->Button1->Click();
  });
  // Choosing the "Testo" row and opening its editor works on the selected memo, not on the first
  // one.
  form->Inspector->SelectRow(TkvDesignerModel::rowText);
  form->Inspector->OpenEditor();
  EXPECT_EQ(other->Memo.Text(), QStringLiteral("dal controllo oggetto\r\n"));
}

TEST_F(DesignerEditorsTest, BandsPicturesAndTheCommandsOpenTheirEditors) {
  WhenShown<TBandEditorForm>([](TBandEditorForm *editor) {
    // The band editor's choices make the report own a dataset named in the band's FormatStr, with
    // a count of 4 records.
    editor->CB1->UserChose(1);
    editor->Edit3->SetText(QStringLiteral("4"));
    editor->Buttons.Ok->Click();
  });
  form->EditObject(band);
  ASSERT_FALSE(band->FormatStr.isEmpty());
  EXPECT_EQ(report->FindDataset(band->FormatStr)->RangeEndCount(), 4);

  // A group header band at top 60, 20 high, whose editor stores the typed expression as its
  // FormatStr.
  TkvBandView *group = Band(btGroupHeader, 60, 20);
  WhenShown<TGroupEditorForm>([](TGroupEditorForm *editor) {
    editor->Edit1->SetText(QStringLiteral("[Testata]"));
    editor->Buttons.Ok->Click();
  });
  form->EditObject(group);
  EXPECT_EQ(group->FormatStr, QStringLiteral("[Testata]"));

  auto *picture = Page()->Add<TkvPictureView>(300, 200, 50, 50);
  WhenShown<TGEditorForm>([](TGEditorForm *editor) {
    editor->Centered->SetChecked(true);
    editor->Buttons.Ok->Click();
  });
  form->EditObject(picture);
  // Checking "Centered" sets the flPictCenter bit in the picture's flags.
  EXPECT_TRUE(picture->Flags & flPictCenter);

  ASSERT_TRUE(form->CommandEnabled(TkvCommand::PageOptions));
  WhenShown<TPgoptForm>([](TPgoptForm *editor) {
    editor->ColumnsEdit->SetText(QStringLiteral("3"));
    editor->Buttons.Ok->Click();
  });
  form->Run(TkvCommand::PageOptions);
  EXPECT_EQ(Page()->Columns, 3);

  ASSERT_TRUE(form->CommandEnabled(TkvCommand::PageList));
  WhenShown<TPagesList>([](TPagesList *editor) {
    // The page list shows the template's one page as "Pagina 1".
    EXPECT_EQ(editor->Pages(), QStringList({"Pagina 1"}));
    editor->Buttons.Ok->Click();
  });
  form->Run(TkvCommand::PageList);
}

TEST_F(DesignerEditorsTest, TheHighlightCommandReachesEverySelectedMemo) {
  // Both memos are selected, so the one dialog's settings must reach each of them.
  Select({memo, other});
  ASSERT_TRUE(form->CommandEnabled(TkvCommand::Highlight));
  WhenShown<THilightForm>([](THilightForm *editor) {
    editor->CBX1->SetChecked(true);
    editor->Edit2->SetText(QStringLiteral("[Qta] > 5"));
    editor->CB1->SetChecked(false);
    editor->CB2->SetChecked(true);
    editor->Buttons.Ok->Click();
  });
  form->Run(TkvCommand::Highlight);
  for (TkvMemoView *m : {memo, other}) {
    // Each memo gets the same condition, and the font style it is given is italic alone, with no
    // bold.
    EXPECT_EQ(m->HighlightOn, -1);
    EXPECT_EQ(m->HighlightCondition, QStringLiteral("[Qta] > 5"));
    EXPECT_EQ(m->HighlightStyle, vcl::TFontStyles{vcl::fsItalic});
  }
}

TEST_F(DesignerEditorsTest, ABandInsertedOnThePageAsksItsType) {
  Band(btPageHeader, 0, 20);
  // Grid alignment is switched off so the click point is not snapped before the band is placed.
  form->SetGridAlign(false);
  form->SetTool(gtBand);
  QWidget *surface = form->Surface->Handle();
  // The move pumps the events: the chooser is awaited only after it.
  QTest::mouseMove(surface, QPoint(30, 300));
  WhenShown<TBandTypesForm>([](TBandTypesForm *chooser) {
    // The page header already exists, so its type cannot be chosen again.
    EXPECT_FALSE(chooser->TypeButtons[btPageHeader]->Enabled()) << "the page has its header";
    EXPECT_TRUE(chooser->TypeButtons[btMasterData]->Enabled());
    chooser->TypeButtons[btPageFooter]->SetChecked(true);
    chooser->Buttons.Ok->Click();
  });
  // Point (30, 300) lies on the page below the master band, which ends at 140.
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(30, 300));
  auto *inserted = dynamic_cast<TkvBandView *>(form->Model().SingleSelected());
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(inserted->GetBandType(), btPageFooter);
}

TEST_F(DesignerEditorsTest, ACancelledBandChooserPutsThePaletteBackOnTheArrow) {
  form->SetGridAlign(false);
  vcl::TSpeedButton *band_button = nullptr;
  // The band tool's palette button is found by its tag.
  for (vcl::TSpeedButton *b : form->PaletteButtons)
    if (b->Tag() == gtBand) band_button = b;
  ASSERT_NE(band_button, nullptr);
  band_button->Click();
  ASSERT_EQ(form->ToolTag(), gtBand);
  // The count before the click proves that a cancelled chooser inserts nothing.
  const size_t views = form->Model().Views().size();
  QWidget *surface = form->Surface->Handle();
  QTest::mouseMove(surface, QPoint(30, 300));
  WhenShown<TBandTypesForm>([](TBandTypesForm *chooser) { chooser->Buttons.Cancel->Click(); });
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(30, 300));
  EXPECT_EQ(form->Model().Views().size(), views);
  // A tool tag of -1 with the select button pressed is the arrow tool.
  EXPECT_EQ(form->ToolTag(), -1);
  EXPECT_TRUE(form->SelectButton->Down());
  EXPECT_FALSE(band_button->Down());
  // The next click on the page selects what it hits; no chooser comes
  // (one that did would be cancelled, so the test fails instead of waiting).
  QTest::mouseMove(surface, QPoint(30, 110));
  bool asked = false;
  // The zero-time timer sees a chooser only if the click opened one, and cancels it so the click
  // returns.
  QTimer::singleShot(0, [&asked] {
    if (auto *chooser = OpenForm<TBandTypesForm>()) {
      asked = true;
      chooser->Buttons.Cancel->Click();
    }
  });
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(30, 110));
  QApplication::processEvents();
  EXPECT_FALSE(asked);
  // Point (30, 110) hits the first memo, which is selected by the click.
  EXPECT_EQ(form->Model().SingleSelected(), memo);
}

// While the designer is active the inspector and the alignment palette are
// kept above it, also while its colour drop-down (its own panel) is open
// over them; a dialog it opens takes that place from them until the
// designer is active again.
TEST_F(DesignerEditorsTest, TheToolWindowsStayAboveTheDesignerAndItsDropDownButNotItsDialogs) {
  ASSERT_NE(form->AlignPalette, nullptr);
  form->AlignPalette->Show();
  // kept reads whether the inspector and the alignment palette are each held above the designer.
  const auto kept = [this] { return std::pair{form->Inspector->KeptAbove(), form->AlignPalette->KeptAbove()}; };
  const auto activate = [](QWidget *window) {
    QApplication::setActiveWindow(window);
    // activate returns whether the window really became active.
    return QTest::qWaitForWindowActive(window);
  };
  ASSERT_TRUE(activate(form->Handle()));
  Select({memo});
  QTest::mouseClick(form->Surface->Handle(), Qt::LeftButton, {}, QPoint(30, 110));
  EXPECT_EQ(form->Model().SingleSelected(), memo);
  EXPECT_EQ(kept(), std::pair(true, true));
  EXPECT_TRUE(form->Inspector->Handle()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // The values start opposite to what is expected, so a callback that never ran fails the checks.
  std::pair<bool, bool> during_drop_down{false, false}, during_dialog{true, true};
  bool dropped = false;
  QTimer::singleShot(0, [&] {
    QWidget *drop_down = QApplication::activeModalWidget();
    // The drop-down is the modal widget opened by the colour button, which must not be the
    // designer itself.
    dropped = drop_down != nullptr && drop_down != form->Handle();
    if (!dropped) return;
    activate(drop_down);
    QTest::qWait(20);  // the designer's deactivation settles
    during_drop_down = kept();
    // Esc closes the drop-down, ending its modal loop so that the button's Click returns.
    QTest::keyClick(drop_down, Qt::Key_Escape);
  });
  form->Button(TkvCommand::FontColor)->Click();
  EXPECT_TRUE(dropped);
  EXPECT_EQ(during_drop_down, std::pair(true, true));

  WhenShown<TPgoptForm>([&](TPgoptForm *dialog) {
    activate(dialog->Handle());
    QTest::qWait(20);
    during_dialog = kept();
    dialog->Buttons.Cancel->Click();
  });
  form->Run(TkvCommand::PageOptions);
  // While the page options dialog is active neither tool window is held above.
  EXPECT_EQ(during_dialog, std::pair(false, false));
  ASSERT_TRUE(activate(form->Handle()));
  // Once the designer is active again both tool windows stand above it.
  EXPECT_EQ(kept(), std::pair(true, true));
}

}  // namespace
}  // namespace report::testing
