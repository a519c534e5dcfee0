// The object inspector: rows selected by click and keys, edits committed
// once, Esc, and editor-form rows.
#include "report/designer/kvinsp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QTimer>

namespace report {
namespace {

// Each test gets a new inspector whose OnValueChanged records every committed (row, value) pair;
// it takes the value by reference, so rewriting "x" to "corretto" acts as the designer correcting
// what was typed.
class InspectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::InitApplication();
    insp = std::make_unique<TInspForm>(nullptr);
    insp->OnValueChanged = [this](int row, QString &value) {
      changes.push_back({row, value});
      if (value == QStringLiteral("x")) value = QStringLiteral("corretto");
    };
  }
  // The rows hold their names in lower case, so row 1 holds "x" and row 2 holds "y"; the tests
  // read these values back from the edit box.
  void AddRows() {
    for (const char *name : {"Nome", "X", "Y"}) {
      auto prop = std::make_unique<TProp>();
      prop->Value = QString::fromLatin1(name).toLower();
      insp->AddRow(QString::fromLatin1(name), std::move(prop));
    }
  }
  void Type(const QString &text) {
    insp->Edit1->SetText(text);
    insp->Edit1->SetModified(true);
  }
  // Calls the edit box's key handler directly, which needs no focus or event loop; the key goes in
  // as a variable because the handler takes it by reference.
  void Key(int vk) {
    int key = vk;
    insp->Edit1->OnKeyDown(insp->Edit1, key, {});
  }

  std::unique_ptr<TInspForm> insp;
  std::vector<std::pair<int, QString>> changes;
};

TEST_F(InspectorTest, WithoutRowsNothingIsSelectable) {
  EXPECT_EQ(insp->Caption(), QStringLiteral("Controllo oggetto"));
  // With no rows, neither an explicit index nor the first-enabled search may select anything or
  // show the edit box.
  insp->SelectRow(0);
  insp->SelectFirstEnabled();
  EXPECT_EQ(insp->SelectedRow(), -1);
  EXPECT_FALSE(insp->Edit1->Visible());
}

TEST_F(InspectorTest, KeysMoveAmongRowsAndStopAtTheEnds) {
  AddRows();
  // Row 0 is disabled, so the first enabled row is 1, and its value "x" fills the edit box.
  insp->SetRowEnabled(0, false);
  insp->SelectFirstEnabled();
  EXPECT_EQ(insp->SelectedRow(), 1);
  EXPECT_EQ(insp->Edit1->Text(), QStringLiteral("x"));
  Key(vcl::VK_UP);  // row 0 is disabled: ignored
  EXPECT_EQ(insp->SelectedRow(), 1);
  Key(vcl::VK_DOWN);
  EXPECT_EQ(insp->SelectedRow(), 2);
  Key(vcl::VK_DOWN);
  EXPECT_EQ(insp->SelectedRow(), 2);
  // An index past the end is clamped to the last row, 2, rather than being refused.
  insp->SelectRow(99);  // past the end: the last row
  EXPECT_EQ(insp->SelectedRow(), 2);
  // Moving between rows without typing commits nothing.
  EXPECT_TRUE(changes.empty());
}

TEST_F(InspectorTest, TypedValuesAreCommittedOnceAndMayBeCorrected) {
  AddRows();
  insp->SelectRow(1);
  Type(QStringLiteral("x"));
  Key(vcl::VK_RETURN);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(1, QStringLiteral("x")));
  // The designer's correction is what the row and the edit box show.
  EXPECT_EQ(insp->RowValue(1), QStringLiteral("corretto"));
  EXPECT_EQ(insp->Edit1->Text(), QStringLiteral("corretto"));
  // Leaving without typing commits nothing; leaving after typing once.
  insp->Commit();
  EXPECT_EQ(changes.size(), 1u);
  // Type marks the box as modified; the first Commit reports "12" and clears that mark, so the
  // second Commit finds nothing to send.
  Type(QStringLiteral("12"));
  insp->Commit();
  insp->Commit();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].second, QStringLiteral("12"));
  // Selecting another row commits the typing first.
  Type(QStringLiteral("13"));
  insp->SelectRow(2);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[2], std::make_pair(1, QStringLiteral("13")));
  // Esc puts back what the row held.
  Type(QStringLiteral("scritto"));
  // Esc puts back row 2's own "y" and drops the typing, so the next Commit adds no change and the
  // count stays at 3.
  Key(vcl::VK_ESCAPE);
  EXPECT_EQ(insp->Edit1->Text(), QStringLiteral("y"));
  insp->Commit();
  EXPECT_EQ(changes.size(), 3u);
}

TEST_F(InspectorTest, ItsHeightFollowsItsRowsHoweverItIsResized) {
  AddRows();
  // The window is sized to fit its rows; one more row adds RowHeight() + 1, the row plus its grid
  // line.
  const int three = insp->ClientHeight();
  EXPECT_EQ(three, insp->FittingClientHeight());
  insp->AddRow(QStringLiteral("Testo"), std::make_unique<TProp>());
  EXPECT_EQ(insp->ClientHeight() - three, insp->RowHeight() + 1);
  insp->Show();
  QApplication::processEvents();
  // 40 is shorter and 400 taller than the rows need; either way the height returns to the fit,
  // while the width of 250 is kept.
  for (int height : {40, 400}) {
    insp->SetBounds(insp->Left(), insp->Top(), 250, height);
    QApplication::processEvents();
    EXPECT_EQ(insp->Width(), 250) << "the width is the user's";
    EXPECT_EQ(insp->ClientHeight(), insp->FittingClientHeight()) << height;
    // Every row and its line, plus one closing line: for four rows of height rh, that is 4 * (rh +
    // 1) + 1.
    EXPECT_GE(insp->PaintBox1->Height(), insp->RowCount() * (insp->RowHeight() + 1) + 1) << height;
  }
}

// The title shows whole beside the window manager's icon and three
// buttons (20 pixels each at the least), and the longest row name,
// "Larghezza", stands clear of the line that ends the names' column.
TEST_F(InspectorTest, ItsTitleAndRowNamesAreNotCut) {
  QFont bold = QApplication::font();
  bold.setBold(true);
  // Four times 20 pixels: the icon and the three title-bar buttons, each at its smallest.
  EXPECT_GE(insp->Width(), QFontMetrics(bold).horizontalAdvance(QStringLiteral("Controllo oggetto")) + 4 * 20);
  for (const char *name : {"Nome", "X", "Y", "Larghezza", "Altezza", "Visibile", "Testo"})
    insp->AddRow(QString::fromLatin1(name), std::make_unique<TProp>());
  insp->Show();
  QApplication::processEvents();
  const QImage grid = insp->PaintBox1->Handle()->grab().toImage();
  // Row 3 is "Larghezza"; its band starts at 3 * (rh + 1) + 1, below three rows, their lines and
  // the top line.
  const int row = 3, rh = insp->RowHeight();
  const int top = row * (rh + 1) + 1;
  int rightmost = -1;  // of the name's ink
  for (int y = top; y < top + rh && y < grid.height(); ++y)
    for (int x = 0; x < insp->NameWidth() && x < grid.width(); ++x)
      if (qGray(grid.pixel(x, y)) < 100) rightmost = std::max(rightmost, x);
  // Proves that the name was drawn at all before its right edge is checked.
  ASSERT_GT(rightmost, 20);
  EXPECT_LE(rightmost, insp->NameWidth() - 4);
}

// Stands in for an editor dialog: counts how often it is asked to show and returns whatever result
// the test sets.
class CountingEditor : public TPropEditor {
 public:
  using TPropEditor::TPropEditor;
  int ShowEditor() override {
    ++shown;
    return result;
  }
  int shown = 0;
  int result = vcl::mrOk;
};

TEST_F(InspectorTest, EditorRowsOpenTheirFormAndReportAnEmptyText) {
  CountingEditor editor(nullptr);
  auto prop = std::make_unique<TProp>();
  prop->Kind = kvPropEditorForm;
  prop->Editor = &editor;
  insp->AddRow(QStringLiteral("Testo"), std::move(prop));
  insp->SelectRow(0);
  EXPECT_EQ(insp->Edit1->Text(), QStringLiteral("(Testo)"));
  EXPECT_TRUE(insp->Edit1->ReadOnly());
  EXPECT_TRUE(insp->SpeedButton1->Visible());
  // Enter and the button each open the editor once, and each OK reports a change of the row with
  // an empty text.
  Key(vcl::VK_RETURN);
  insp->SpeedButton1->Click();
  EXPECT_EQ(editor.shown, 2);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].second, QString());
  // When the editor returns Cancel, no change is reported.
  editor.result = vcl::mrCancel;
  insp->OpenEditor();
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(InspectorTest, ChoosingANameInTheListNamesTheObject) {
  QStringList chosen;
  insp->OnObjectChosen = [&chosen](const QString &name) { chosen << name; };
  insp->AddObjectName(QStringLiteral("Memo1"));
  insp->AddObjectName(QStringLiteral("Band1"));
  // Selecting a name from code moves the list's index but does not fire OnObjectChosen; only the
  // user's choice at 385 does.
  insp->SelectObjectName(QStringLiteral("Band1"));
  EXPECT_EQ(insp->Objects->ItemIndex(), 1);
  EXPECT_TRUE(chosen.isEmpty());
  insp->Objects->UserChose(0);
  EXPECT_EQ(chosen, QStringList{QStringLiteral("Memo1")});
  insp->RemoveObjectName(QStringLiteral("Memo1"));
  EXPECT_EQ(insp->Objects->Items()->Count(), 1);
  // A name that has been removed is not found, so the list is left with no selection (-1).
  insp->SelectObjectName(QStringLiteral("Memo1"));
  EXPECT_EQ(insp->Objects->ItemIndex(), -1);
}

}  // namespace
}  // namespace report
