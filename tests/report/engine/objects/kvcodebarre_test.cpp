// Barcode report object: storage block, registration, and bars and text as
// they land on a bitmap while printing and at design time.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstring>

#include "platform/rtl/streams.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/listctrls.h"
#include "platform/vcl/stdctrls.h"
#include "report/engine/model/kvservices.h"
#include "report/engine/objects/kvcodebarre.h"
#include "report/engine/objects/kvcodebarre_form.h"
#include "tests/report/engine/kvtest_support.h"

namespace report {
namespace {

using testing::Page;

// Each test adds barcode views to the fixture's report_ and draws them onto a Page bitmap, so what
// the test reads back is the pixels that were actually drawn.
class CodeBarreTest : public testing::ReportObjectTest {
 protected:
  TkvCodeBarreView *NewCode(const QString &value) {
    auto *code = report_.Add<TkvCodeBarreView>();
    code->x = 10;
    code->y = 10;
    code->dx = 300;
    code->dy = 60;
    // Every expression the engine evaluates now yields `value`, whatever the Memo holds, so the
    // value printed is the one passed here.
    kvEngine().Evaluate = [value](const QString &) { return rtl::Variant(value); };
    return code;
  }
  // Columns of row `y` from `left` as "1" (black) and "0" (white).
  static QString Row(Page &page, int left, int count, int y) {
    QString out;
    // Only pure clBlack counts as a bar; every other colour reads as '0'.
    for (int i = 0; i < count; ++i) out += page.At(left + i, y) == vcl::clBlack ? '1' : '0';
    return out;
  }
  // The same code drawn by the generator alone, one module per pixel.
  static QString Reference(const QString &text, bool checksum) {
    // Each module is drawn one pixel wide at x 0. Row 2 falls inside the 5-pixel-high bars, and 95
    // columns cover the code drawn here.
    Page page(200, 10);
    TBarcode bc;
    bc.SetText(text);
    bc.SetChecksum(checksum);
    bc.SetHeight(5);
    bc.DrawBarcode(page.Canvas());
    return Row(page, 0, 95, 2);
  }
};

TEST_F(CodeBarreTest, DefaultsAndTheStoredBlockRoundTrip) {
  auto *code = report_.Add<TkvCodeBarreView>();
  EXPECT_EQ(code->Typ, gtAddIn);
  EXPECT_EQ(code->Memo.Count(), 1);
  EXPECT_EQ(code->Memo[0], QStringLiteral("0"));
  EXPECT_EQ(code->FormatStr, QStringLiteral("00000000000"));
  EXPECT_TRUE(code->Checksum);
  EXPECT_TRUE(code->ShowText);
  EXPECT_EQ(code->BarType, bcCodeEAN13);

  rtl::TMemoryStream common;
  auto *plain = report_.Add<TkvCodeBarreView>();
  plain->TkvView::SaveToStream(common);

  code->BarType = bcCode128B;
  code->Zoom = 3;
  code->Ratio = 2.5;
  code->ShowCheckSumText = true;
  code->Checksum = false;
  rtl::TMemoryStream stream;
  code->SaveToStream(stream);
  const QByteArray bytes = stream.Bytes();
  // The view's own settings are the last 25 bytes of the stream, after the common view data.
  const QByteArray block = bytes.right(25);
  // Offsets 0 to 2 hold the three boolean options. Offset 4 is the bar type, offset 5 the zoom,
  // and offset 9 starts Ratio as a raw double.
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 1);
  EXPECT_EQ(block[2], 1);
  EXPECT_EQ(block[4], char(bcCode128B));
  EXPECT_EQ(block[5], 3);
  EXPECT_EQ(block[6], 0);
  double ratio = 0;
  // memcpy reads the unaligned double. Because 2.5 is exact in binary, EXPECT_EQ can compare it
  // bit for bit.
  std::memcpy(&ratio, block.constData() + 9, sizeof ratio);
  EXPECT_EQ(ratio, 2.5);

  stream.Seek(0, rtl::soBeginning);
  auto *copy = report_.Add<TkvCodeBarreView>();
  copy->LoadFromStream(stream);
  // Loading must use up exactly what saving wrote, or the object after it in the stream would be
  // read from the wrong place.
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(copy->BarType, bcCode128B);
  EXPECT_EQ(copy->Zoom, 3);
  EXPECT_EQ(copy->Ratio, 2.5);
  EXPECT_FALSE(copy->Checksum);
  EXPECT_TRUE(copy->ShowCheckSumText);

  // A record cut short is an error, not a half-read object.
  rtl::TMemoryStream cut;
  // Dropping the last four bytes leaves the block short.
  cut.SetBytes(bytes.left(bytes.size() - 4));
  EXPECT_THROW(report_.Add<TkvCodeBarreView>()->LoadFromStream(cut), rtl::Exception);
}

TEST_F(CodeBarreTest, RegisteredAsAnAddInObject) {
  const TkvAddInObjectInfo *info = FindAddIn(QStringLiteral("TkvCodeBarreView"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Hint, QStringLiteral("Inserisci codice a barre"));
  EXPECT_EQ(info->EditorClassName, QStringLiteral("TCodeBarreForm"));
  // Registering again still reports success even though the class is already found.
  EXPECT_TRUE(RegisterCodeBarreObject());
  auto view = CreateObjectByType(gtAddIn, QStringLiteral("TkvCodeBarreView"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->ClassName(), QStringLiteral("TkvCodeBarreView"));
}

TEST_F(CodeBarreTest, PrintsBarsWhereTheModulesSay) {
  auto *code = NewCode(QStringLiteral("9771234567003"));
  code->Checksum = false;
  code->ShowText = false;
  code->Zoom = 2;
  // In print mode the value is evaluated and real bars are drawn; in design mode only a
  // placeholder is drawn.
  Printing(true);
  Page page(400, 100);
  code->Draw(page.Canvas());
  const QString reference = Reference(QStringLiteral("9771234567003"), false);
  QString doubled;
  // With Zoom 2 each module becomes two pixels, so 95 modules give 190 columns.
  for (QChar c : reference) doubled += QString(2, c);
  EXPECT_EQ(Row(page, 10, 190, 12), doubled);
  // Row 69 is the object's last row (y 10 + dy 60 - 1). With ShowText off, the bars run the full
  // height.
  EXPECT_EQ(Row(page, 10, 190, 69), doubled);  // down to the frame line
  // Drawing replaced the designed width of 300 with the width of the bars.
  EXPECT_EQ(code->dx, 190);
  EXPECT_EQ(code->BarcodeWidth(), 190);
  // Column 200 is the first pixel past the bars, and row 9 is just above the object's top.
  EXPECT_EQ(page.At(10 + 190, 12), vcl::clWhite);
  EXPECT_EQ(page.At(10, 9), vcl::clWhite);
}

TEST_F(CodeBarreTest, NonNumericValuePrintsTheCodeOfZero) {
  auto *code = NewCode(QStringLiteral("abc"));
  code->ShowText = false;
  Printing(true);
  Page page(400, 100);
  code->Draw(page.Canvas());
  // The value that is not a number falls back to zero, padded by FormatStr.
  EXPECT_EQ(code->DrawnText(), QStringLiteral("000000000000"));
  // Zoom is left at its default here, so the columns match the one-pixel-per-module reference.
  EXPECT_EQ(Row(page, 10, 95, 30), Reference(QStringLiteral("0"), true));
}

TEST_F(CodeBarreTest, HumanReadableTextIsSpreadUnderTheBars) {
  auto *code = NewCode(QStringLiteral("977123456700"));
  code->ShowCheckSumText = true;
  code->Zoom = 2;
  Printing(true);
  Page page(400, 100);
  code->Draw(page.Canvas());
  // ShowCheckSumText adds the computed check digit, 3, to the twelve digits that were given.
  EXPECT_EQ(code->DrawnText(), QStringLiteral("9771234567003"));
  const int strip = code->BarcodeRect().Bottom;
  ASSERT_GT(code->TextHeight(), 0);
  // The object ends at y 70 (10 + 60), so the bars stop one text height above that edge and the
  // text fills the strip below.
  EXPECT_EQ(strip, 71 - code->TextHeight() - 1);
  // The strip spans the 190 pixels of the doubled bars.
  const vcl::TRect text{10, strip, 10 + 190, strip + code->TextHeight()};
  const vcl::TRect ink = page.Box(text);
  ASSERT_FALSE(ink.IsEmpty());
  // The first character starts at the left edge and the last ends near the
  // right one: the text spans the code.
  EXPECT_LE(ink.Left, 14);
  EXPECT_GE(ink.Right, 10 + 190 - 8);
  // The text may end at most one pixel past the bars.
  EXPECT_LE(ink.Right, 10 + 190 + 1);
  // Nothing of the text reaches into the bars.
  EXPECT_EQ(Row(page, 10, 190, strip - 1), Row(page, 10, 190, 12));
}

TEST_F(CodeBarreTest, DesignTimeDrawsAPlaceholderAndMarksHiddenObjects) {
  auto *code = NewCode(QStringLiteral("not used at design time"));
  code->Memo.Clear();
  code->Memo.Add(QStringLiteral("[Articoli.Codice]"));
  Printing(false);
  Page page(400, 100);
  code->Draw(page.Canvas());
  EXPECT_EQ(code->DrawnText(), QStringLiteral("[Articoli.Codice]"));
  // At design time the width shrinks to 95 and the Memo text is drawn instead of bars.
  EXPECT_EQ(code->dx, 95);
  EXPECT_GT(page.Inked(vcl::TRect{10, 10, 105, 20}), 0);

  code->Visible = false;
  Page hidden(400, 100);
  code->Draw(hidden.Canvas());
  EXPECT_GT(hidden.Inked(vcl::TRect{10, 10, 106, 71}, vcl::clBlack), 0);  // red cross

  // While printing a hidden object leaves the page untouched.
  Printing(true);
  Page printed(400, 100);
  code->Draw(printed.Canvas());
  // The whole page is checked, so no mark of any kind is drawn.
  EXPECT_EQ(printed.Inked(vcl::TRect{0, 0, 400, 100}), 0);
}

TEST_F(CodeBarreTest, UnknownBarTypeFailsThePrintButNotTheDesigner) {
  auto *code = NewCode(QStringLiteral("123"));
  // 40 is outside the bar types the generator accepts.
  code->BarType = 40;
  Printing(false);
  Page design(400, 100);
  EXPECT_NO_THROW(code->Draw(design.Canvas()));
  Printing(true);
  Page page(400, 100);
  EXPECT_THROW(code->Draw(page.Canvas()), EBarcodeError);
}

// The text under the bars is what the bars hold: an odd count of digits in
// interleaved 2 of 5 prints with the leading zero the bars encode, and data
// Code 39 cannot encode fails the print instead of printing over no bars.
TEST_F(CodeBarreTest, PrintedTextIsWhatTheBarsHold) {
  auto *code = NewCode(QStringLiteral("1234567"));
  code->BarType = bcCode_2_5_interleaved;
  code->Checksum = false;
  Printing(true);
  Page page(400, 100);
  code->Draw(page.Canvas());
  // Interleaved 2 of 5 encodes digits in pairs, so the seven digits get a leading zero and become
  // eight.
  EXPECT_EQ(code->DrawnText(), QStringLiteral("01234567"));

  auto *letters = NewCode(QStringLiteral("ab"));
  letters->BarType = bcCode39;
  letters->Checksum = false;
  Page refused(400, 100);
  try {
    letters->Draw(refused.Canvas());
    // This line is reached only if drawing did not throw.
    ADD_FAILURE() << "Code 39 printed lower case";
  } catch (const EBarcodeError &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TBarcode: Code39 dati errati Data <ab>"));
  }
}

// The editor dialog is modal, so timer callbacks find it among the screen's open forms. The result
// is nullptr when none is open.
TCodeBarreForm *OpenForm() {
  for (int i = 0; i < vcl::Screen->FormCount(); ++i) {
    if (auto *form = dynamic_cast<TCodeBarreForm *>(vcl::Screen->Forms(i))) return form;
  }
  return nullptr;
}

TEST_F(CodeBarreTest, EditorWritesTheChosenSettingsBack) {
  auto *code = report_.Add<TkvCodeBarreView>();
  vcl::Clipboard().SetAsText(QStringLiteral("the user's own text"));
  // The field picker is stubbed. It must receive this report's key and returns the field name,
  // which the form wraps in brackets.
  KvEditorServices().PickField = [this](TkvReport *report) {
    EXPECT_EQ(report, report_.Key());
    return QStringLiteral("Articoli.Codice");
  };
  // A zero-delay timer runs inside the modal loop that the Editor call below starts. A failed
  // ASSERT here only leaves the lambda.
  QTimer::singleShot(0, [] {
    TCodeBarreForm *form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Caption(), QStringLiteral("Codice a barre"));
    // The list follows the bar-type order, so the item index equals the enum value.
    EXPECT_EQ(form->TypeBox()->Items()->Count(), 23);
    EXPECT_EQ(form->TypeBox()->ItemIndex(), int(bcCodeEAN13));
    EXPECT_EQ(form->TypeBox()->Items()->Strings(12), QStringLiteral("Codebar"));
    // The check-digit text option needs both other options.
    EXPECT_TRUE(form->ShowCheckSumBox()->Enabled());  // both on by default
    // The check-digit text box is enabled only while Checksum and ShowText are both checked.
    form->ChecksumBox()->SetChecked(false);
    EXPECT_FALSE(form->ShowCheckSumBox()->Enabled());
    form->ChecksumBox()->SetChecked(true);
    form->ShowTextBox()->SetChecked(true);
    EXPECT_TRUE(form->ShowCheckSumBox()->Enabled());
    form->ShowTextBox()->SetChecked(false);
    EXPECT_FALSE(form->ShowCheckSumBox()->Enabled());
    // The field goes in at the caret; the clipboard keeps the user's text.
    form->TextEdit()->SetText(QStringLiteral("AB"));
    form->TextEdit()->SetSelStart(1);
    form->FieldButton()->Click();
    // The field is inserted at caret position 1, between A and B.
    EXPECT_EQ(form->TextEdit()->Text(), QStringLiteral("A[Articoli.Codice]B"));
    EXPECT_EQ(vcl::Clipboard().AsText(), QStringLiteral("the user's own text"));
    form->TextEdit()->SetText(QString());
    form->FieldButton()->Click();
    EXPECT_EQ(form->TextEdit()->Text(), QStringLiteral("[Articoli.Codice]"));
    form->TypeBox()->SetItemIndex(bcCode128B);
    form->ScaleEdit()->SetText(QStringLiteral("3"));
    // OK writes the form back, with ShowText still unchecked from above.
    form->OkButton()->Click();
  });
  // Editor returns true when the dialog is accepted.
  ASSERT_TRUE(FindAddIn(QStringLiteral("TkvCodeBarreView"))->Editor(code));
  EXPECT_EQ(code->Memo.Count(), 1);
  EXPECT_EQ(code->Memo[0], QStringLiteral("[Articoli.Codice]"));
  EXPECT_EQ(code->BarType, bcCode128B);
  EXPECT_EQ(code->Zoom, 3);
  EXPECT_TRUE(code->Checksum);
  EXPECT_FALSE(code->ShowText);

  // A scale that is not a whole number is refused and nothing changes.
  QTimer::singleShot(0, [] {
    TCodeBarreForm *form = OpenForm();
    ASSERT_NE(form, nullptr);
    form->TextEdit()->SetText(QStringLiteral("changed"));
    // A comma decimal is not a whole number.
    form->ScaleEdit()->SetText(QStringLiteral("2,5"));
    form->OkButton()->Click();
  });
  // The refused scale makes EditCodeBarre return false and show exactly one message, and the
  // edited text is discarded as well.
  EXPECT_FALSE(EditCodeBarre(code));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(code->Memo[0], QStringLiteral("[Articoli.Codice]"));
  EXPECT_EQ(code->Zoom, 3);
}

}  // namespace
}  // namespace report
