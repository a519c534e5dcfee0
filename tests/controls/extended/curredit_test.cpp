// Currency edits: the text-to-number rules, the range, the key filter, the
// two looks (edit text while focused, display format otherwise) and the
// range error on leaving.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <memory>

#include "controls/extended/curredit.h"
#include "controls/extended/dateedit.h"
#include "controls/styled/qelbuttons.h"
#include "controls/styled/qellabel.h"
#include "platform/os/shell.h"
#include "platform/rtl/formatsettings.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"

using namespace vcl;
using namespace ext;

namespace {

struct Fixture {
  std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
  TCurrencyEdit *edit;
  TEdit *other;
  int beeps = 0;
  QStringList errors;
  os::Beeper saved_beeper;

  Fixture() {
    // The form is 300 by 120 with the currency edit above the plain edit. Both are tab stops, so
    // Tab moves focus from one to the other and runs the edit's exit check.
    form->SetBounds(100, 100, 300, 120);
    edit = new TCurrencyEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(20, 20, 121, 21);
    edit->SetTabStop(true);
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(20, 60, 121, 21);
    other->SetTabStop(true);
    // While the fixture lives, each beep only increments beeps and its argument is ignored. The
    // beeper that was replaced is kept so the destructor can put it back.
    saved_beeper = os::SetBeeper([this](unsigned) { ++beeps; });
    // Each error message the application would show is appended to errors instead, so tests can
    // check both the text and the count.
    Application->ShowExceptionSlot = [this](const QString &, const QString &text) { errors << text; };
  }
  ~Fixture() {
    os::SetBeeper(saved_beeper);
    Application->ShowExceptionSlot = nullptr;
  }
  // Returns false if the window never becomes active, and tests ASSERT on it. Key clicks go to the
  // active window, so focus must be on the edit before any typing.
  bool Show() {
    form->Show();
    QApplication::setActiveWindow(form->Handle());
    if (!QTest::qWaitForWindowActive(form->Handle())) return false;
    edit->SetFocus();
    return edit->Focused();
  }
  QWindow *Window() { return form->Handle()->windowHandle(); }
  // Each character is a separate key click, so the edit's key filter judges the text one keystroke
  // at a time.
  void Type(const char *text) {
    for (const char *c = text; *c; ++c) QTest::keyClick(Window(), *c);
  }
};

}  // namespace

TEST(CurrencyEdit, TextsNormaliseToTheLocalesNumbers) {
  // Spaces and thousand separators are dropped and the decimal separator is kept. An empty text
  // becomes "0" and a lone minus becomes "-0", so both still read as numbers.
  EXPECT_EQ(NormalizeNumberText(" 1.234,5 "), "1234,5");
  EXPECT_EQ(NormalizeNumberText(""), "0");
  EXPECT_EQ(NormalizeNumberText("-"), "-0");
  TCurrencyEdit e(nullptr);
  e.SetText("");
  EXPECT_EQ(e.Value(), 0);
  e.SetText("-");
  EXPECT_EQ(e.Value(), 0);
  e.SetText("1.234,5");
  EXPECT_EQ(e.Value(), 1234.5);
  EXPECT_THROW(e.SetText("12x"), rtl::EConvertError);
  EXPECT_EQ(e.Value(), 1234.5);  // a refused text changes nothing
  // From here the separators are swapped to '.' for decimals and ',' for thousands. The same rule
  // then drops the ',' in "1,234.5" and keeps the '.'.
  rtl::FormatSettingsGuard guard;
  rtl::FormatSettings().DecimalSeparator = '.';
  rtl::FormatSettings().ThousandSeparator = ',';
  EXPECT_EQ(NormalizeNumberText("1,234.5"), "1234.5");
}

TEST(CurrencyEdit, ValuesAreClampedAsTheRangeSays) {
  TCurrencyEdit e(nullptr);
  // With both bounds at zero no clamping happens. When MaxValue is below MinValue, only the
  // nonzero bound applies, as the next two cases show.
  e.SetValue(-7.25);  // 0..0: no range
  EXPECT_EQ(e.Value(), -7.25);
  e.SetMinValue(1);  // 1..0: only the lower bound
  e.SetValue(0.5);
  EXPECT_EQ(e.Value(), 1);
  e.SetValue(1000);
  EXPECT_EQ(e.Value(), 1000);
  e.SetMinValue(0);
  e.SetMaxValue(-5);  // 0..-5: only the upper bound
  e.SetValue(3);
  EXPECT_EQ(e.Value(), -5);
  // A bound clamps as soon as it is set. The stored -5 is lifted to 0 by the range 0..100, then to
  // 10 by 10..100.
  e.SetMaxValue(100);  // a new bound clamps the value at once
  e.SetMinValue(10);
  EXPECT_EQ(e.Value(), 10);
  TCurrencyEdit z(nullptr);
  z.SetValue(0);
  EXPECT_EQ(z.Text(), "");  // ZeroEmpty
  z.SetZeroEmpty(false);
  EXPECT_EQ(z.Text(), "0");
  z.SetText("5");
  z.SetMinValue(2);
  z.SetMaxValue(9);
  // Writing straight into the QLineEdit skips SetText's conversion check, so this reaches the path
  // where Value reads text that is no number.
  QLineEdit *raw = dynamic_cast<QLineEdit *>(z.Handle());
  ASSERT_NE(raw, nullptr);
  raw->setText("1e");  // text that is no number reads as MinValue
  EXPECT_EQ(z.Value(), 2);
}

TEST(CurrencyEdit, TheKeyFilterKeepsTheTextANumber) {
  Fixture f;
  ASSERT_TRUE(f.Show());
  f.Type("12.5");  // "." types the locale's ","
  EXPECT_EQ(f.edit->Text(), "12,5");
  f.Type("67");  // a third decimal is refused, with a beep
  EXPECT_EQ(f.edit->Text(), "12,56");
  EXPECT_EQ(f.beeps, 1);
  // With no decimal places allowed, the separator typed after the "3" is refused and the text does
  // not change.
  f.edit->SetDecimalPlaces(0);
  f.edit->SetValue(3);
  f.edit->SetSelStart(1);
  f.Type(",");
  EXPECT_EQ(f.edit->Text(), "3");

  f.edit->SetDecimalPlaces(2);
  f.edit->SetMinValue(0);
  f.edit->SetMaxValue(100);
  f.edit->SetValue(0);
  f.Type("-");  // a lone minus reads as 0: accepted
  EXPECT_EQ(f.edit->Text(), "-");
  f.Type("5");  // -5 is below the range
  EXPECT_EQ(f.edit->Text(), "-");
  f.Type("x");
  EXPECT_EQ(f.edit->Text(), "-");

  // The text is pasted as typed but Value is clamped to the range 0..100. Setting MaxValue to 0
  // next leaves 0..0, which means no range, so the same paste reads exactly 1234.5.
  QApplication::clipboard()->setText("1.234,5");
  f.edit->SelectAll();
  QTest::keyClick(f.Window(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.edit->Value(), 100);  // pasted 1234.5, clamped when read
  f.edit->SetMaxValue(0);
  f.edit->SelectAll();
  QTest::keyClick(f.Window(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.edit->Value(), 1234.5);
  // The count is taken just before the refused paste, so exactly one beep must come from it.
  const int beeps = f.beeps;
  QApplication::clipboard()->setText("dodici");
  f.edit->SelectAll();
  QTest::keyClick(f.Window(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.edit->Text(), "1.234,5");  // a paste that is no number is undone
  EXPECT_EQ(f.beeps, beeps + 1);
}

TEST(CurrencyEdit, UnfocusedItShowsTheDisplayFormatAndTheValueStaysExact) {
  Fixture f;
  int changes = 0;
  // The counter shows that one SetValue fires exactly one change event.
  f.edit->OnChange = [&](rtl::TObject *) { ++changes; };
  ASSERT_TRUE(f.Show());
  f.edit->SetValue(1234.5);
  EXPECT_EQ(changes, 1);  // writing the value fires the change event
  f.other->SetFocus();
  // Once focus has moved to the other edit, the display format groups thousands, shows two
  // decimals and adds the currency sign. Value is still read from the exact number, not from the
  // rounded display.
  EXPECT_EQ(f.edit->ShownText(), "1.234,50 €");
  EXPECT_EQ(f.edit->Value(), 1234.5);
  f.edit->SetDisplayFormat("0.00;;#.##");
  f.edit->SetValue(0);
  EXPECT_EQ(f.edit->Text(), "");
  EXPECT_EQ(f.edit->ShownText(), "");
  // The format "#" shows 12 with no decimals and no grouping.
  f.edit->SetDisplayFormat("#");
  f.edit->SetValue(12);
  EXPECT_EQ(f.edit->ShownText(), "12");
  // The default format has a positive section and a negative section, both grouped with two
  // decimals and the euro sign.
  EXPECT_EQ(CurrencyDisplayFormat(), QString::fromUtf8(",0.00 €;-,0.00 €"));
}

TEST(CurrencyEdit, LeavingOutOfRangeShowsTheBoundsInTheLocaleAndKeepsTheFocus) {
  Fixture f;
  f.edit->SetCheckOnExit(true);
  f.edit->SetMinValue(1);
  f.edit->SetMaxValue(10);
  ASSERT_TRUE(f.Show());
  f.edit->SelectAll();
  f.Type("20");
  // Tab fires the exit check: 20 is outside 1..10, so one error is collected and the focus stays
  // on the edit.
  QTest::keyClick(f.Window(), Qt::Key_Tab);
  ASSERT_EQ(f.errors.size(), 1);
  EXPECT_EQ(f.errors[0], "Value must be between 1,00 and 10,00.");
  EXPECT_TRUE(f.edit->Focused());
  // The whole text is selected after the error so the next keystroke replaces it.
  EXPECT_EQ(f.edit->SelLength(), f.edit->Text().length());

  // The bounds in the message follow the separators in effect when the check runs, so the same
  // range now reads "1.00 and 10.00".
  rtl::FormatSettingsGuard guard;
  rtl::FormatSettings().DecimalSeparator = '.';
  rtl::FormatSettings().ThousandSeparator = ',';
  QTest::keyClick(f.Window(), Qt::Key_Tab);
  EXPECT_TRUE(f.edit->Focused());
  ASSERT_EQ(f.errors.size(), 2);
  EXPECT_EQ(f.errors[1], "Value must be between 1.00 and 10.00.");
  // The selection left by the second error makes "5" replace the text. Tab then passes the check
  // and focus reaches the other edit.
  f.Type("5");
  QTest::keyClick(f.Window(), Qt::Key_Tab);
  EXPECT_TRUE(f.other->Focused());
  EXPECT_EQ(f.edit->Value(), 5);
}

TEST(CurrencyEdit, FormatOnEditingGroupsTheDigitsWhileTyping) {
  Fixture f;
  f.edit->SetFormatOnEditing(true);
  ASSERT_TRUE(f.Show());
  // Grouping is redone on every keystroke, so "1234567,5" shows as "1.234.567,5" while Value
  // ignores the separators.
  f.Type("1234567,5");
  EXPECT_EQ(f.edit->Text(), "1.234.567,5");
  EXPECT_EQ(f.edit->Value(), 1234567.5);
  EXPECT_EQ(f.edit->SelStart(), f.edit->Text().length());  // the caret stays at the end
  f.edit->SetDisplayFormat("0.00");                        // no "," in the format: no grouping
  f.edit->SelectAll();
  f.Type("98765");
  EXPECT_EQ(f.edit->Text(), "98765");
}

namespace {

// What a control shows: its own window, or the part of its parent's that it
// paints.
QImage Look(vcl::TControl *c) {
  // A windowed control grabs its own window. The bounds of any other control are in its parent's
  // client coordinates, so they cut its area out of the parent's grab.
  if (auto *w = dynamic_cast<vcl::TWinControl *>(c)) return w->Handle()->grab().toImage();
  return c->Parent()->Handle()->grab(QRect(c->Left(), c->Top(), c->Width(), c->Height())).toImage();
}

}  // namespace

// A control inside a disabled group box draws as the same control disabled
// itself: the edits grey, the styled buttons and boxes and the glyph label
// in their disabled look.
TEST(DisabledParent, EveryControlInsideADisabledBoxDrawsDisabled) {
  // The Italian settings hold for the whole test, so both sets of controls format the currency and
  // the date the same way.
  rtl::FormatSettingsGuard italian(rtl::ItalianFormatSettings());
  TForm form(nullptr);
  form.SetBounds(0, 0, 520, 260);
  // Each call builds a group box at the given left position holding the same six controls in the
  // same order. Index i in both returned lists is therefore the same kind of control.
  auto fill = [&form](int left) {
    auto *box = new TGroupBox(&form);
    box->SetParent(&form);
    box->SetBounds(left, 0, 250, 250);
    std::vector<TControl *> controls;
    auto place = [&](TControl *c, int top, int height) {
      c->SetParent(box);
      c->SetBounds(10, top, 130, height);
      controls.push_back(c);
    };
    auto *money = new TCurrencyEdit(&form);
    place(money, 20, 21);
    money->SetValue(12.5);
    auto *date = new TDateEdit(&form);
    place(date, 50, 21);
    date->SetEditDate(rtl::EncodeDate(2026, 12, 13));
    auto *plain = new TEdit(&form);
    place(plain, 80, 21);
    plain->SetText(QStringLiteral("Testata"));
    auto *button = new qel::TQELButton(&form);
    place(button, 110, 25);
    button->SetCaption(QStringLiteral("&Sì"));
    auto *check = new qel::TQELCheckBox(&form);
    place(check, 145, 17);
    check->SetCaption(QStringLiteral("Conto deposito"));
    check->SetState(qel::cbChecked);
    auto *label = new qel::TQELGlyphLabel(&form);
    place(label, 175, 20);
    label->SetCaption(QStringLiteral("Giacenza"));
    return std::pair{box, controls};
  };
  auto [own_box, own] = fill(0);
  auto [disabled_box, inside] = fill(260);
  // The left set is disabled control by control. In the right set only the box is disabled, and
  // its controls stay enabled themselves.
  for (TControl *c : own) c->SetEnabled(false);
  disabled_box->SetEnabled(false);
  form.Show();
  // Events are processed so every control has painted before its image is grabbed.
  QCoreApplication::processEvents();
  const QStringList names{"currency edit", "date edit", "edit", "styled button", "styled check box", "glyph label"};
  for (size_t i = 0; i < own.size(); ++i) {
    // DrawsEnabled must already report the disabled parent before the two looks are compared.
    ASSERT_FALSE(inside[i]->DrawsEnabled());
    EXPECT_EQ(Look(inside[i]), Look(own[i])) << names[int(i)].toStdString();
  }
  // Each of them does look otherwise when enabled.
  disabled_box->SetEnabled(true);
  // Enabling the box makes the inner controls draw enabled while the left ones are still disabled,
  // so every pair must now differ.
  QCoreApplication::processEvents();
  for (size_t i = 0; i < own.size(); ++i) EXPECT_NE(Look(inside[i]), Look(own[i])) << names[int(i)].toStdString();
}
