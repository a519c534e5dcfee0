// The calculator: key sequences and their results, the error state, entry
// limits, memory and clipboard, the keyboard on the key panel, and the
// popup of the calculator edit driven by keys typed into the edit.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

#include <memory>

#include "controls/extended/calculator.h"
#include "platform/rtl/formatsettings.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/forms.h"

using namespace vcl;
using namespace ext;

namespace {

// Types `keys` into an engine; "\r" is Enter, "\b" backspace.
struct Calc {
  TCalcEngine engine;
  int beeps = 0, results = 0, errors = 0;
  Calc() {
    engine.OnBeep = [this] { ++beeps; };
    engine.OnResult = [this] { ++results; };
    engine.OnError = [this] { ++errors; };
  }
  QString Type(const QString &keys) {
    for (const QChar k : keys) engine.Key(k);
    return engine.Text();
  }
};

}  // namespace

// Percent applies to the first operand: 50+10% adds 5 to give 55, 50*10% gives 5, and 50/10%
// divides by 0.1 to give 500; Q gives 3 from 9, R gives 0,25 from 4, and _ flips the sign.
TEST(CalcEngine, OperatorsAndPercentages) {
  EXPECT_EQ(Calc().Type("12+3="), "15");
  EXPECT_EQ(Calc().Type("50+10%"), "55");
  EXPECT_EQ(Calc().Type("50-10%"), "45");
  EXPECT_EQ(Calc().Type("50*10%"), "5");
  EXPECT_EQ(Calc().Type("50/10%"), "500");
  // 2*3 is worked out to 6 as soon as + is typed, so 6+4 gives 10 rather than 2*7.
  EXPECT_EQ(Calc().Type("2*3+4="), "10") << "operators chain from left to right";
  EXPECT_EQ(Calc().Type("7/2\r"), "3,5");
  EXPECT_EQ(Calc().Type("5+*2="), "10") << "a second operator replaces the first";
  EXPECT_EQ(Calc().Type("9Q"), "3");
  EXPECT_EQ(Calc().Type("4R"), "0,25");
  EXPECT_EQ(Calc().Type("3_"), "-3");

  // The same engine keeps its state across Type calls: 1+2 alone gives no result, then =, % and
  // Enter each give one, so three in all.
  Calc c;
  c.Type("1+2");
  EXPECT_EQ(c.results, 0);
  c.Type("=");
  c.Type("%");
  c.Type("\r");
  EXPECT_EQ(c.results, 3) << "only Enter, = and % give a result";
}

// The error state is reached by dividing by zero, by taking the root of -4, or by taking the
// reciprocal of 0; each case must raise one error and one beep.
TEST(CalcEngine, ErrorStateKeepsEverythingButClear) {
  for (const QString &keys : {QString("1/0="), QString("4_Q"), QString("0R")}) {
    Calc c;
    EXPECT_EQ(c.Type(keys), "Error") << keys.toStdString();
    EXPECT_EQ(c.engine.Status(), csError);
    EXPECT_EQ(c.errors, 1);
    EXPECT_EQ(c.beeps, 1);
    // Digits, operators, backspace, sign and root typed in the error state leave it as it is, and
    // so do paste and memory store.
    EXPECT_EQ(c.Type("5+\b_Q"), "Error");
    c.engine.Paste("12");
    EXPECT_EQ(c.engine.Text(), "Error");
    EXPECT_EQ(c.engine.DisplayValue(), 0);
    c.engine.MemoryStore();
    EXPECT_EQ(c.engine.Memory(), 0);
    // Only c clears the error; the engine then stands as after a result, with = pending, so a new
    // sum starts clean.
    EXPECT_EQ(c.Type("c"), "0");
    EXPECT_EQ(c.engine.Status(), csResult);
    EXPECT_EQ(c.engine.PendingOperator(), u'=');
    EXPECT_EQ(c.Type("2+2="), "4");
  }
  // A result too large for a number is an error, not a text that no
  // longer reads back.
  Calc big;
  // 1e308 times 10 is beyond the largest double.
  big.engine.SetDisplayValue(1e308);
  EXPECT_EQ(big.Type("*10="), "Error");
}

TEST(CalcEngine, EntryLimitsAndEditing) {
  Calc c;
  c.engine.SetPrecision(4);
  // With precision 4, the fifth digit is refused and only that digit beeps.
  EXPECT_EQ(c.Type("12345"), "1234");
  EXPECT_EQ(c.beeps, 1) << "digits beyond the precision beep";
  EXPECT_EQ(c.Type("\b\b"), "12");
  // Backspacing past the last digit leaves 0, never an empty display.
  EXPECT_EQ(c.Type("\b\b\b"), "0");
  // The comma and the dot both start the decimals; the second separator is ignored.
  EXPECT_EQ(c.Type("1,.5"), "1,5") << "one decimal separator, whichever key";
  // From 1,5, the sign key gives -1,5 and one backspace removes the 5, keeping the sign and the
  // separator.
  EXPECT_EQ(c.Type("_\b"), "-1,");
  c.engine.Clear();
  // After 7_ reads -7, removing the last digit also drops the sign, leaving 0.
  EXPECT_EQ(c.Type("7_\b"), "0") << "a sign and one digit go as one";

  // Fewer than two digits of precision are never used.
  Calc tiny;
  tiny.engine.SetPrecision(0);
  // Precision 0 is taken as 2: the third digit of 123 is refused, and 1/3 shows as 0,33.
  EXPECT_EQ(tiny.Type("123"), "12");
  EXPECT_EQ(tiny.Type("=1/3="), "0,33");
}

TEST(CalcEngine, MemoryAndPaste) {
  Calc c;
  c.Type("12");
  // 12 is stored, 12+3 gives 15, and adding 15 to memory gives 27.
  c.engine.MemoryStore();
  c.Type("+3=");
  c.engine.MemoryAdd();
  EXPECT_EQ(c.engine.Memory(), 27);
  c.Type("C");
  // Recall puts the engine back in entering state, so the next operator works on 27 as typed
  // input.
  c.engine.MemoryRecall();
  EXPECT_EQ(c.engine.Text(), "27");
  EXPECT_EQ(c.engine.Status(), csEntering);
  EXPECT_EQ(c.Type("+1="), "28");
  c.engine.MemoryClear();
  EXPECT_EQ(c.engine.Memory(), 0);

  // Spaces and the currency sign are dropped from pasted text; text that is not a number gives 0.
  c.engine.Paste(" 12,5 € ");
  EXPECT_EQ(c.engine.Text(), "12,5");
  c.engine.Paste("dodici");
  EXPECT_EQ(c.engine.Text(), "0");
}

TEST(CalculatorPanel, KeyboardPressesTheButtonsAndTheFilterMayDropKeys) {
  InitApplication();
  TCalculatorPanel panel(nullptr, clDialog);
  QStringList results;
  panel.OnResult = [&](rtl::TObject *) { results << panel.DisplayText(); };
  // On the panel, the dot works as the decimal key too, and Enter gives one result, 3.
  for (const QChar k : QString("1.5*2\r")) panel.CalcKeyPress(k);
  EXPECT_EQ(results, QStringList({"3"}));
  // Digits show their captions; the other keys of the dialog show glyphs.
  EXPECT_EQ(panel.FindButton(cbNum7)->Caption(), "7");
  EXPECT_TRUE(panel.FindButton(cbNum7)->Glyph()->Empty());
  for (TCalcBtnKind kind : {cbDcm, cbSqr, cbEql, cbMS, cbBck}) {
    TCalcButton *key = panel.FindButton(kind);
    EXPECT_EQ(key->Caption(), "") << kind;
    ASSERT_FALSE(key->Glyph()->Empty()) << kind;
    EXPECT_EQ(key->NumGlyphs(), 1);
    // The symbol is drawn in the key's colour on the colour left out.
    const QImage image = key->Glyph()->Image();
    const QRgb ink = vcl::ColorToQColor(vcl::ColorToRGB(key->Font()->Color())).rgb();
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y)
      for (int x = 0; x < image.width() && !inked; ++x) inked = image.pixel(x, y) == ink;
    EXPECT_TRUE(inked) << kind;
    // The mask keeps only the RGB bytes, so a difference in alpha does not matter.
    EXPECT_EQ(image.pixel(0, image.height() - 1) & 0xFFFFFF,
              vcl::ColorToQColor(vcl::ColorToRGB(vcl::clOlive)).rgb() & 0xFFFFFF);
  }
  EXPECT_EQ(panel.FindButton(cbMS)->Font()->Color(), vcl::clRed);
  EXPECT_EQ(panel.ButtonForKey(u'=')->Kind(), cbEql);
  EXPECT_EQ(panel.ButtonForKey(QChar(kCalcBackspace))->Kind(), cbBck);

  // Setting the key to a null char drops it, and assigning another char remaps it: Esc clears,
  // both 9s are dropped and 8 becomes 1, leaving 1.
  panel.OnCalcKey = [](rtl::TObject *, QChar &key) {
    if (key == u'9') key = QChar();
    if (key == u'8') key = u'1';
  };
  for (const QChar k : QString("\x1b"
                               "989"))
    panel.CalcKeyPress(k);
  EXPECT_EQ(panel.DisplayText(), "1");

  // The memory keys light the indicator.
  panel.FindButton(cbMS)->Click();
  EXPECT_EQ(panel.MemoryIndicator()->Caption(), "M");
  panel.FindButton(cbMC)->Click();
  EXPECT_EQ(panel.MemoryIndicator()->Caption(), "");

  panel.SetDisplayValue(42);
  // Char 3 is Ctrl+C, which copies the display; char 22 is Ctrl+V, which pastes.
  panel.CalcKey(QChar(3));
  EXPECT_EQ(Clipboard().AsText(), "42");
  Clipboard().SetAsText("7");
  panel.CalcKey(QChar(22));
  EXPECT_EQ(panel.DisplayText(), "7");
  // In the error state paste and copy are dropped like every key but "C".
  for (const QChar k : QString("/0=")) panel.CalcKeyPress(k);
  ASSERT_EQ(panel.DisplayText(), "Error");
  Clipboard().SetAsText("12");
  panel.CalcKey(QChar(22));
  EXPECT_EQ(panel.DisplayText(), "Error");
  EXPECT_EQ(panel.Engine().Status(), csError);
  panel.CalcKey(QChar(3));
  // The clipboard still holds the 12 set before, so the copy did nothing.
  EXPECT_EQ(Clipboard().AsText(), "12");
  panel.CalcKeyPress(u'c');
  EXPECT_EQ(panel.DisplayText(), "0");

  // The popup style keeps text captions on its keys, is narrower and has no memory indicator.
  TCalculatorPanel popup(nullptr, clPopup);
  EXPECT_EQ(popup.FindButton(cbDcm)->Caption(), ",");  // the popup keeps captions
  ASSERT_NE(popup.FindButton(cbDiv), nullptr);
  EXPECT_TRUE(popup.FindButton(cbDiv)->Glyph()->Empty());
  EXPECT_EQ(popup.FindButton(cbDiv)->Caption(), "/");
  EXPECT_EQ(popup.Width(), 98);
  EXPECT_EQ(popup.FindButton(cbEql)->Width(), 44);
  EXPECT_EQ(popup.MemoryIndicator(), nullptr);
}

namespace {

// Builds a form holding a calculator edit plus a second edit, with beeps turned off on the edit
// and on its popup calculator, and counts the edit's change events.
struct CalcForm {
  std::unique_ptr<TForm> form;
  TCalcEdit *edit = nullptr;
  TEdit *other = nullptr;
  int changes = 0;

  CalcForm() {
    InitApplication();
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(50, 50, 300, 200);
    edit = new TCalcEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 120, 22);
    edit->SetBeepOnError(false);
    edit->Calculator()->Calculator()->SetBeepOnError(false);
    edit->OnChange = [this](rtl::TObject *) { ++changes; };
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetTop(60);
  }
  // The form goes first, and pending events are then processed so that events queued by its
  // destruction run before the next test.
  ~CalcForm() {
    form.reset();
    QCoreApplication::processEvents();
  }
  // Key clicks go to the focused widget, so the tests stop when the window never becomes active.
  bool Show() {
    form->Show();
    QApplication::setActiveWindow(form->Handle());
    if (!QTest::qWaitForWindowActive(form->Handle())) return false;
    edit->SetFocus();
    return true;
  }
  // Alt+Down opens the popup.
  void Drop() { QTest::keyClick(edit->Handle(), Qt::Key_Down, Qt::AltModifier); }
  void Type(const char *keys) { QTest::keyClicks(edit->Handle(), keys); }
};

}  // namespace

TEST(CalcEdit, TypedKeysWorkTheValueOutAndEnterPutsItBack) {
  CalcForm f;
  ASSERT_TRUE(f.Show());
  f.edit->SetValue(12);
  f.Drop();
  ASSERT_TRUE(f.edit->PopupVisible());
  EXPECT_EQ(f.edit->Calculator()->GetPopupText(), "12");
  f.Type("+3");
  // Once an operator is typed, the display shows only the new operand, 3, while 12+ waits.
  EXPECT_EQ(f.edit->Calculator()->GetPopupText(), "3");
  QTest::keyClick(f.edit->Handle(), Qt::Key_Return);
  EXPECT_FALSE(f.edit->PopupVisible());
  EXPECT_EQ(f.edit->Value(), 15);
  EXPECT_TRUE(f.edit->Focused());

  // "%" also gives the result; "=" too.
  f.Drop();
  // 15*10% gives 1,5, and the percent key closes the popup as Enter does.
  f.Type("*10%");
  EXPECT_FALSE(f.edit->PopupVisible());
  EXPECT_DOUBLE_EQ(f.edit->Value(), 1.5);
}

TEST(CalcEdit, EscAndErrorsLeaveTheEditAlone) {
  CalcForm f;
  ASSERT_TRUE(f.Show());
  f.edit->SetValue(8);
  const int changes = f.changes;
  f.Drop();
  f.Type("99");
  // Esc drops the 99 and keeps the value 8.
  QTest::keyClick(f.edit->Handle(), Qt::Key_Escape);
  EXPECT_FALSE(f.edit->PopupVisible());
  EXPECT_EQ(f.edit->Value(), 8);

  f.Drop();
  f.Type("/0=");
  EXPECT_TRUE(f.edit->PopupVisible()) << "an error does not close the calculator";
  EXPECT_EQ(f.edit->Calculator()->GetPopupText(), "Error");
  f.Type("5");
  EXPECT_EQ(f.edit->Calculator()->GetPopupText(), "Error");
  f.Type("c4=");
  EXPECT_FALSE(f.edit->PopupVisible());
  EXPECT_EQ(f.edit->Value(), 4);
  // The edit changes only once, for the 4; the Esc and the error change nothing.
  EXPECT_EQ(f.changes, changes + 1);

  // The range of the edit holds for a computed value too.
  f.edit->SetMinValue(0);
  f.edit->SetMaxValue(100);
  f.Drop();
  f.Type("*1000=");
  // 4*1000 gives 4000, which is clamped to the maximum of 100.
  EXPECT_EQ(f.edit->Value(), 100);
}

TEST(CalcEdit, ButtonsClickedWithTheMouse) {
  CalcForm f;
  ASSERT_TRUE(f.Show());
  f.edit->SetValue(0);
  f.Drop();
  ASSERT_TRUE(f.edit->PopupVisible());
  TLocCalculator *calc = f.edit->Calculator()->Calculator();
  // Mouse clicks on 7, +, 2 and = give 9 and close the popup as the keys do.
  for (TCalcBtnKind kind : {cbNum7, cbAdd, cbNum2, cbEql}) {
    QWidget *button = calc->FindButton(kind)->Handle();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  EXPECT_FALSE(f.edit->PopupVisible());
  EXPECT_EQ(f.edit->Value(), 9);
}
