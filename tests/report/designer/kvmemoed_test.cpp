// The text editor and the highlight dialog: what OK and Cancel leave in
// the object, the buttons and keys that insert variables, fields and
// expressions at the cursor (the user's clipboard untouched), the format
// and highlight of memo objects, and the highlight dialog's own rules.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "report/designer/kvexpred.h"
#include "report/designer/kvfmtform.h"
#include "report/designer/kvhilight.h"
#include "report/designer/kvmemoed.h"
#include "report/designer/kvpickers.h"
#include "report/engine/model/kvformat.h"
#include "tests/report/designer/report_fixture.h"

namespace report {
namespace {

using testing::ReportEditorTest;
using testing::WhenShown;

// Each test gets a 200 by 20 memo at (10, 10) holding "Totale: " and one line break, with a
// text-kind format word; the OK test shows that picking a kind and a subformat replaces only the
// first two fields of that word.
class MemoEditorTest : public ReportEditorTest {
 protected:
  void SetUp() override {
    ReportEditorTest::SetUp();
    memo = report->Pages().Page(0)->Add<TkvMemoView>(10, 10, 200, 20);
    SetMemoText(memo, QStringLiteral("Totale: \n"));
    memo->Format = KvFormatWord(fkText, 0, 2, u',');
  }
  TkvMemoView *memo = nullptr;
};

TEST_F(MemoEditorTest, WithoutAnObjectNothingShows) {
  TEditorForm form(nullptr);
  // With no view set, ShowEditor returns Cancel at once and never shows the form.
  EXPECT_EQ(form.ShowEditor(), vcl::mrCancel);
  EXPECT_FALSE(form.Visible());
}

TEST_F(MemoEditorTest, CancelLeavesTheMemoAsItWasAfterFormatAndHighlight) {
  WhenShown<TEditorForm>([](TEditorForm *form) {
    EXPECT_EQ(form->Caption(), QStringLiteral("Editor di testo"));
    EXPECT_TRUE(form->BitBtn1->Enabled());
    // The format dialog is answered from inside the editor's own handler; kind 1 reaches only the
    // editor's scratch copy, as 446 checks.
    WhenShown<TFmtForm>([](TFmtForm *format) {
      format->KindList->UserSelected(1);
      format->Buttons.Ok->Click();
    });
    form->BitBtn1->Click();
    EXPECT_EQ(KvFormatKindOf(form->Scratch().Format), fkNumber);
    WhenShown<THilightForm>([](THilightForm *highlight) {
      highlight->CBX1->SetChecked(true);
      highlight->Edit2->SetText(QStringLiteral("1=1"));
      highlight->Buttons.Ok->Click();
    });
    form->BitBtn2->Click();
    // OK in the highlight dialog with the box ticked sets HighlightOn to -1 in the scratch copy.
    EXPECT_EQ(form->Scratch().HighlightOn, -1);
    form->M1->SetText(QStringLiteral("altro"));
    // Button2 cancels, so the format kind, the highlight and the text that reach the memo are all
    // the ones it had before.
    form->Button2->Click();
  });
  EXPECT_FALSE(EditMemoText(memo));
  EXPECT_EQ(KvFormatKindOf(memo->Format), fkText);
  EXPECT_EQ(memo->HighlightOn, 0);
  EXPECT_TRUE(memo->HighlightCondition.isEmpty());
  // The text is stored with CRLF line ends: "Totale: " plus "\n" comes back as "Totale: \r\n".
  EXPECT_EQ(memo->Memo.Text(), QStringLiteral("Totale: \r\n"));
}

TEST_F(MemoEditorTest, OkTakesTheTextFormatAndHighlight) {
  WhenShown<TEditorForm>([](TEditorForm *form) {
    WhenShown<TFmtForm>([](TFmtForm *format) {
      format->KindList->UserSelected(1);
      format->SubFormatList->UserSelected(3);
      format->Buttons.Ok->Click();
    });
    form->BitBtn1->Click();
    form->M1->SetText(QStringLiteral("Totale: [SUM(Qta)]"));
    form->Button1->Click();
  });
  ASSERT_TRUE(EditMemoText(memo));
  // Kind 1 and subformat 3 replace the first two fields; the 2 and ',' from the fixture are kept.
  EXPECT_EQ(memo->Format, KvFormatWord(fkNumber, 3, 2, u','));
  EXPECT_EQ(memo->Memo.Text(), QStringLiteral("Totale: [SUM(Qta)]\r\n"));
  // The name and the width are untouched: OK copies back only the text, the format and the
  // highlight.
  EXPECT_EQ(memo->Name, QStringLiteral("Memo1"));
  EXPECT_EQ(memo->dx, 200);
}

TEST_F(MemoEditorTest, APictureOrABandGetsOnlyItsTextChanged) {
  auto *picture = report->Pages().Page(0)->Add<TkvPictureView>(0, 0, 50, 50);
  // The flags are recorded so that the test can show OK changed the picture's text and nothing
  // else.
  const std::uint16_t flags = picture->Flags;
  WhenShown<TEditorForm>([](TEditorForm *form) {
    // The button still reads "&Formatta" for a picture, though it and the highlight button are
    // disabled.
    EXPECT_EQ(form->BitBtn1->Caption(), QStringLiteral("&Formatta"));
    EXPECT_FALSE(form->BitBtn1->Enabled());
    EXPECT_FALSE(form->BitBtn2->Enabled());
    form->M1->SetText(QStringLiteral("[Foto]"));
    form->Button1->Click();
  });
  ASSERT_TRUE(EditMemoText(picture));
  EXPECT_EQ(picture->Memo.Text(), QStringLiteral("[Foto]\r\n"));
  EXPECT_EQ(picture->Flags, flags);

  TkvBandView *band = report->Pages().Page(0)->AddBand(btMasterData, 60, 20);
  WhenShown<TEditorForm>([](TEditorForm *form) {
    EXPECT_FALSE(form->BitBtn1->Enabled());
    EXPECT_FALSE(form->BitBtn2->Enabled());
    form->M1->SetText(QStringLiteral("righe"));
    form->Button1->Click();
  });
  ASSERT_TRUE(EditMemoText(band));
  EXPECT_EQ(band->Memo.Text(), QStringLiteral("righe\r\n"));
  EXPECT_EQ(band->GetBandType(), btMasterData);
}

TEST_F(MemoEditorTest, InsertionsGoInAtTheCursorAndTheClipboardStaysTheUsers) {
  TEditorForm form(nullptr);
  form.SetView(memo);
  form.LoadFromView();
  form.M1->SetText(QStringLiteral("Prezzo  euro"));
  // The cursor sits at 7, between the two spaces; after each insertion it follows the inserted
  // text, so the variable, the field and the expression end up one after another.
  form.M1->SetSelStart(7);

  WhenShown<TVarForm>([](TVarForm *picker) { picker->VariableList->UserSelected(1); });
  form.Button3->Click();
  EXPECT_EQ(form.M1->Text(), QStringLiteral("Prezzo [Vendita] euro"));
  // Checked after each of the three insertions, since any of them could have gone through a copy
  // and paste.
  EXPECT_EQ(vcl::Clipboard().AsText(), UserClipboardText());

  WhenShown<TFieldsForm>([](TFieldsForm *picker) {
    picker->FieldList->UserSelected(picker->FieldList->Items()->IndexOf(QStringLiteral("Testata")));
  });
  form.Button4->Click();
  // A field is inserted as the dataset name, a dot, and the field name in double quotes.
  EXPECT_EQ(form.M1->Text(), QStringLiteral("Prezzo [Vendita][Giacenza.\"Testata\"] euro"));
  EXPECT_EQ(vcl::Clipboard().AsText(), UserClipboardText());

  WhenShown<TExprEditor>([](TExprEditor *editor) {
    // The expression editor opens empty, not with the memo's text.
    EXPECT_TRUE(editor->Expression().isEmpty());
    editor->moExpres->SetText(QStringLiteral("1+1"));
    editor->Buttons.Ok->Click();
  });
  form.Button5->Click();
  EXPECT_EQ(form.M1->Text(), QStringLiteral("Prezzo [Vendita][Giacenza.\"Testata\"][1+1] euro"));
  EXPECT_EQ(vcl::Clipboard().AsText(), UserClipboardText());

  // A cancelled picker inserts nothing.
  WhenShown<TVarForm>([](TVarForm *picker) { picker->CancelButton->Click(); });
  // A cancelled picker leaves the text exactly as it was.
  form.Button3->Click();
  EXPECT_EQ(form.M1->Text(), QStringLiteral("Prezzo [Vendita][Giacenza.\"Testata\"][1+1] euro"));
}

TEST_F(MemoEditorTest, KeysInsertPasteConfirmAndCancel) {
  WhenShown<TEditorForm>([](TEditorForm *form) {
    form->M1->SetText(QString());
    // Insert alone opens the variables picker.
    WhenShown<TVarForm>([](TVarForm *picker) { picker->VariableList->UserSelected(0); });
    // Insert with no modifier opens the variables picker; entry 0 inserts "[Acquisto]".
    QTest::keyClick(form->M1->Handle(), Qt::Key_Insert);
    EXPECT_EQ(form->M1->Text(), QStringLiteral("[Acquisto]"));
    // Shift+Insert pastes the user's own text as usual.
    QTest::keyClick(form->M1->Handle(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(form->M1->Text(), QStringLiteral("[Acquisto]") + UserClipboardText());
    QTest::keyClick(form->M1->Handle(), Qt::Key_Return, Qt::ControlModifier);
  });
  ASSERT_TRUE(EditMemoText(memo)) << "Ctrl+Enter confirms";
  EXPECT_EQ(memo->Memo.Text(), QStringLiteral("[Acquisto]") + UserClipboardText() + QStringLiteral("\r\n"));

  WhenShown<TEditorForm>([](TEditorForm *form) {
    form->M1->SetText(QStringLiteral("perso"));
    // Esc in the text cancels the whole editor, so EditMemoText returns false.
    QTest::keyClick(form->M1->Handle(), Qt::Key_Escape);
  });
  EXPECT_FALSE(EditMemoText(memo)) << "Esc in the text cancels";
  // The memo keeps the text from the earlier confirmed edit, not "perso".
  EXPECT_NE(memo->Memo.Text(), QStringLiteral("perso\r\n"));

  // With nothing on the clipboard Ctrl+V and Shift+Insert paste nothing
  // (the toolkit's own paste ended the program), and the text stays.
  WhenShown<TEditorForm>([](TEditorForm *form) {
    form->M1->SetText(QStringLiteral("Titolo"));
    // The clipboard is emptied before both paste keys are pressed.
    QGuiApplication::clipboard()->clear();
    (void)QGuiApplication::clipboard()->mimeData();
    QTest::keyClick(form->M1->Handle(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(form->M1->Handle(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(form->M1->Text(), QStringLiteral("Titolo"));
    QTest::keyClick(form->M1->Handle(), Qt::Key_Return, Qt::ControlModifier);
  });
  ASSERT_TRUE(EditMemoText(memo));
  EXPECT_EQ(memo->Memo.Text(), QStringLiteral("Titolo\r\n"));
}

class HighlightTest : public ReportEditorTest {};

TEST_F(HighlightTest, TheDialogShowsAndStoresTheMemosHighlight) {
  TkvMemoView memo(report);
  THilightForm form(nullptr, report);
  // Loaded from a new memo, the dialog shows the default highlight: bold on, a white fill chosen
  // as a colour, and the condition off with its controls disabled.
  form.Load(TkvHighlight::Of(memo));
  EXPECT_EQ(form.Caption(), QStringLiteral("Attributi evidenziatura"));
  EXPECT_TRUE(form.CB1->Checked()) << "bold by default";
  EXPECT_FALSE(form.CB2->Checked());
  EXPECT_TRUE(form.RB2->Checked()) << "a white fill is a colour";
  EXPECT_TRUE(form.SpeedButton2->Enabled());
  EXPECT_FALSE(form.CBX1->Checked());
  EXPECT_FALSE(form.Edit2->Enabled());
  EXPECT_FALSE(form.Label2->Enabled());
  EXPECT_FALSE(form.BEditor->Enabled());
  form.CBX1->SetChecked(true);
  EXPECT_TRUE(form.Edit2->Enabled());

  form.CB1->SetChecked(false);
  form.CB2->SetChecked(true);
  form.CB3->SetChecked(true);
  // Every colour dialog answers red, so SpeedButton1 sets the font colour and SpeedButton2 sets
  // the fill colour.
  respond = [](vcl::TDialogRequest &request) {
    request.color = vcl::clRed;
    return vcl::mrOk;
  };
  form.SpeedButton1->Click();
  form.SpeedButton2->Click();
  EXPECT_EQ(form.Highlight().FillColor, vcl::clRed);
  // The fill button's glyph is repainted in the colour that was picked.
  EXPECT_EQ(form.SpeedButton2->Glyph()->Canvas()->Pixel(5, 5), vcl::clRed);
  // RB1 picks the transparent fill and disables the fill-colour button.
  form.RB1->SetChecked(true);
  EXPECT_FALSE(form.SpeedButton2->Enabled());

  WhenShown<TExprEditor>([](TExprEditor *editor) {
    editor->moExpres->SetText(QStringLiteral("[Sconto] > 0"));
    editor->Buttons.Ok->Click();
  });
  form.BEditor->Click();

  const TkvHighlight h = form.Highlight();
  EXPECT_TRUE(h.On);
  EXPECT_EQ(h.Condition, QStringLiteral("[Sconto] > 0"));
  EXPECT_EQ(h.FontColor, vcl::clRed);
  EXPECT_EQ(h.FillColor, kvNoColor) << "Trasparente, though a colour was picked under Altro";
  // Bold cleared (CB1), italic and underline set (CB2, CB3): the style holds exactly those two.
  EXPECT_EQ(h.Style, (vcl::TFontStyles{vcl::fsItalic, vcl::fsUnderline}));
  h.ApplyTo(memo);
  // ApplyTo writes the on state as -1, the same value the editor's scratch copy held.
  EXPECT_EQ(memo.HighlightOn, -1);
  EXPECT_EQ(memo.HighlightStyle, (vcl::TFontStyles{vcl::fsItalic, vcl::fsUnderline}));
  EXPECT_EQ(memo.HighlightFillColor, kvNoColor);
}

TEST_F(HighlightTest, CancelLeavesTheMemo) {
  TkvMemoView memo(report);
  WhenShown<THilightForm>([](THilightForm *form) {
    form->CBX1->SetChecked(true);
    form->Buttons.Cancel->Click();
  });
  // Cancel makes EditHighlight return false and leaves HighlightOn at 0, though the box was
  // ticked.
  EXPECT_FALSE(EditHighlight(&memo));
  EXPECT_EQ(memo.HighlightOn, 0);
}

}  // namespace
}  // namespace report
