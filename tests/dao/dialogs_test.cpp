// The table dialogs: the filter text built from condition rows, the sort
// lines, the index choice with live view, and the find dialogs stepping
// through matches. The modal forms are driven from their OnShow.
#include <QApplication>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dao/vudaodlgs.h"
#include "platform/rtl/formatsettings.h"
#include "tests/dao/dao_fixture.h"

namespace dao::testing {
namespace {

// Maps a field name to the type BuildFilterText is told the field has: Qta is read as a number,
// Data as a date, and any other name, Nome included, as text, which decides how each value is
// quoted.
vcl::TFieldType TypeOf(const QString &name) {
  if (name == QStringLiteral("Qta")) return vcl::ftFloat;
  if (name == QStringLiteral("Data")) return vcl::ftDateTime;
  return vcl::ftString;
}

TEST(DaoFilterText, RowsJoinWithTheirConjunctionsAndQuoteByType) {
  // The guard applies the Italian settings for the rest of the test, so values are read with a
  // decimal comma and dates as day/month/year.
  rtl::FormatSettingsGuard italian(rtl::ItalianFormatSettings());
  QStringList lines;
  // The last kept row's conjunction is dropped from the text. Each stored line is field, operator,
  // value and conjunction joined by three stars, so the value A* followed by the separator gives
  // four stars in a row.
  const QString text = BuildFilterText({{"Qta", " > ", "5", "Or"}, {"Nome", " LIKE ", "A*", "And"}}, TypeOf, &lines);
  EXPECT_EQ(text, QStringLiteral("(Qta > 5) Or (Nome LIKE \"A*\") "));
  EXPECT_EQ(lines, QStringList({"Qta*** > ***5***Or", "Nome*** LIKE ***A****And"}));

  // IS NULL needs no value; rows without a field or without a needed value
  // are left out; dates are written month first.
  lines.clear();
  // Of these four rows, only the IS NULL row and the date row are kept. The kept IS NULL row's And
  // joins it to the date row, and 31/12/2004 is read as day/month/year and written between # signs
  // as 12/31/2004.
  EXPECT_EQ(BuildFilterText({{"Nome", " IS NULL ", "", "And"},
                             {"", " = ", "x", "And"},
                             {"Nome", " = ", "", "Or"},
                             {"Data", " >= ", "31/12/2004", ""}},
                            TypeOf, &lines),
            QStringLiteral("(Nome IS NULL ) And (Data >= #12/31/2004#) "));
  // Only rows that made it into the text are written to the lines.
  EXPECT_EQ(lines.size(), 2);

  // A quote in a text cannot end the string; numbers reach Jet with a dot.
  EXPECT_EQ(BuildFilterText({{"Nome", " = ", "a\") OR (\"1\"=\"1", ""}}, TypeOf, nullptr),
            QStringLiteral("(Nome = \"a\"\") OR (\"\"1\"\"=\"\"1\") "));
  // 1,5 is read with the Italian decimal comma and written back as 1.5.
  EXPECT_EQ(BuildFilterText({{"Qta", " < ", "1,5", ""}}, TypeOf, nullptr), QStringLiteral("(Qta < 1.5) "));
  EXPECT_THROW(BuildFilterText({{"Qta", " = ", "5) OR (1=1", ""}}, TypeOf, nullptr), rtl::EConvertError);
  EXPECT_THROW(BuildFilterText({{"Data", " = ", "ieri", ""}}, TypeOf, nullptr), rtl::EConvertError);

  // Reading a line back, the value keeps its trailing star and only what follows the last
  // separator is the conjunction. An IS NULL line has an empty value, hence six stars before Or.
  const FilterRow back = ParseConditionLine(QStringLiteral("Nome*** LIKE ***A****And"));
  EXPECT_EQ(back.value, QStringLiteral("A*"));
  EXPECT_EQ(back.conjunction, QStringLiteral("And"));
  EXPECT_EQ(ParseConditionLine(QStringLiteral("Nome*** IS NULL ******Or")).conjunction, QStringLiteral("Or"));
}

TEST(DaoSortLines, LinesReadBackWithBracketsOrWithout) {
  // Brackets are optional, extra spaces before the direction are accepted, and a line with no
  // direction reads as ascending.
  const auto entries = ParseSortLines({"[Testata]  DESC", "Barcode ASC", "[Giacenza]"});
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, QStringLiteral("Testata"));
  EXPECT_TRUE(entries[0].descending);
  EXPECT_FALSE(entries[1].descending);
  // Writing back always spells out the direction, ASC included, and the flag chooses whether names
  // are bracketed.
  EXPECT_EQ(SortLines(entries, true), QStringList({"[Testata] DESC", "[Barcode] ASC", "[Giacenza] ASC"}));
  EXPECT_EQ(SortLines(entries, false), QStringList({"Testata DESC", "Barcode ASC", "Giacenza ASC"}));
}

TEST(DaoSortDialog, AddRemoveAndMoveKeepDirectionsWithTheirFields) {
  TVuDaoSortByDialog dlg;
  // Fields already in the order are left out of the available list: three fields minus Testata
  // leaves Barcode and Giacenza.
  dlg.Fill({"Barcode", "Testata", "Giacenza"}, {"[Testata] DESC"});
  EXPECT_EQ(dlg.Available()->Count(), 2);
  dlg.Available()->SetItemIndex(1);  // Giacenza
  dlg.DirectionBox()->SetItemIndex(0);
  // Appends the selected available field with the direction box's choice; index 0 gives ASC here.
  dlg.AddSelected();
  EXPECT_EQ(dlg.Collect(true), QStringList({"[Testata] DESC", "[Giacenza] ASC"}));
  // Moves the selected order entry, the Giacenza just added, up by one, so it now comes before
  // Testata.
  dlg.MoveSelected(-1);
  EXPECT_EQ(dlg.Collect(false), QStringList({"Giacenza ASC", "Testata DESC"}));
  // The removed entry goes back to the available list, which again holds two fields.
  dlg.RemoveSelected();
  EXPECT_EQ(dlg.Collect(false), QStringList({"Testata DESC"}));
  EXPECT_EQ(dlg.Available()->Count(), 2);

  // Cancel leaves the caller's lines as they were.
  QStringList lines{"[Barcode] ASC"};
  // OnShow runs once the modal form is up, so it plays the user and ends the modal loop by setting
  // the result.
  dlg.OnShow = [&](rtl::TObject *) {
    dlg.Available()->SetItemIndex(0);
    dlg.AddSelected();
    dlg.SetModalResult(vcl::mrCancel);
  };
  // With a Cancel result, Execute returns false and does not write the order built in the dialog
  // back into lines.
  EXPECT_FALSE(dlg.Execute({"Barcode", "Testata"}, lines, true));
  EXPECT_EQ(lines, QStringList({"[Barcode] ASC"}));
  dlg.OnShow = [&](rtl::TObject *) {
    dlg.Order()->SetItemIndex(0);
    dlg.RemoveSelected();
    dlg.SetModalResult(vcl::mrOk);
  };
  // On Ok, lines is replaced by the dialog's order, which is empty after removing its only entry.
  EXPECT_TRUE(dlg.Execute({"Barcode", "Testata"}, lines, true));
  EXPECT_TRUE(lines.isEmpty());
}

using DaoDialogs = DaoDb;

TEST_F(DaoDialogs, SelectIndexListsIndexesAndReturnsEmptyForNone) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"), 1);
  stock->Open();
  // The first choice means no index; the table's own indexes follow it.
  const QStringList choices = IndexChoices(stock);
  ASSERT_GT(choices.size(), 1);
  EXPECT_EQ(choices[0], QStringLiteral("Don't use an Index"));

  TVuDaoSelectIndex dlg;
  QString name = choices[1];
  dlg.OnShow = [&](rtl::TObject *) {
    EXPECT_EQ(dlg.IndexBox()->Text(), choices[1]);
    EXPECT_FALSE(dlg.FieldRows().isEmpty());
    EXPECT_TRUE(dlg.FieldRows()[0].endsWith(QStringLiteral("\tAscending")));
    // The grid shows them under its two headings.
    EXPECT_EQ(dlg.FieldGrid()->ShownCell(0, 0), QStringLiteral("Field Name"));
    EXPECT_EQ(dlg.FieldGrid()->ShownCell(1, 0), QStringLiteral("Sort Order"));
    // Each field row is the two grid cells of its line joined by a tab.
    EXPECT_EQ(dlg.FieldGrid()->ShownCell(0, 1) + QLatin1Char('\t') + dlg.FieldGrid()->ShownCell(1, 1),
              dlg.FieldRows()[0]);
    // Choosing entry 0 leaves a single row with an empty name and an empty order.
    dlg.IndexBox()->UserChose(0);
    EXPECT_EQ(dlg.FieldRows(), QStringList({"\t"}));
    dlg.SetModalResult(vcl::mrOk);
  };
  stock->SetIndexName(choices[1]);
  // Execute returns true on Ok and gives the chosen index as an empty name when no index is
  // chosen.
  EXPECT_TRUE(dlg.Execute(stock, name));
  EXPECT_EQ(name, QString());
  // Live view already put the table on no index.
  EXPECT_EQ(stock->IndexName(), QString());
}

TEST_F(DaoDialogs, FilterDialogRestoresRowsAndDisablesValuesOfNullTests) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->Open();
  TVuDaoFilterBy dlg;
  QString filter;
  QStringList lines{"Testata*** IS NULL ******Or", "Giacenza*** > ***4***"};
  dlg.OnShow = [&](rtl::TObject *) {
    // A restored IS NULL row has its value edit disabled, since that test takes no value.
    EXPECT_FALSE(dlg.RowAt(0).value->Enabled());
    EXPECT_TRUE(dlg.RowAt(1).value->Enabled());
    EXPECT_EQ(dlg.RowAt(1).value->Text(), QStringLiteral("4"));
    dlg.SetModalResult(vcl::mrOk);
  };
  ASSERT_TRUE(dlg.Execute(stock, filter, lines));
  // Rows come back in their stored order with their conjunctions, and the trailing empty
  // conjunction of the last line ends the text.
  EXPECT_EQ(filter, QStringLiteral("(Testata IS NULL ) Or (Giacenza > 4) "));
  stock->SetFilterText(filter);
  stock->SetFiltered(true);
  EXPECT_EQ(Column(stock, QStringLiteral("Testata")), QStringList({"Corriere", "Topolino"}));

  // Emptying a value drops its row; the reset button empties them all.
  dlg.Fill(stock, lines);
  dlg.RowAt(1).value->SetText(QString());
  // Emptying a row's value also clears its field choice, so Collect drops the row.
  EXPECT_EQ(dlg.RowAt(1).field->ItemIndex(), -1);
  dlg.ClearAll();
  EXPECT_EQ(dlg.Collect(nullptr), QString());
}

TEST_F(DaoDialogs, QuickFindStepsThroughMatchesAndWraps) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->SetSortedBy({"[Barcode18] ASC"});
  stock->Open();
  TQFS dlg;
  // The false argument and the field name set up a single-field search on Testata; a text field
  // gets no date picker.
  dlg.Fill(stock, false, QStringLiteral("Testata"));
  EXPECT_EQ(dlg.Heading(), QStringLiteral(" Find a Record based on data contained in the field"));
  EXPECT_FALSE(dlg.PickerButton()->Enabled());
  dlg.ValueEdit()->SetText(QStringLiteral("corr"));
  // From the last record, the first search wraps around to the first match in Barcode18 order. The
  // third search wraps back to it, showing that two records match the lowercase "corr".
  stock->Last();
  QStringList codes;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(dlg.DoSearch());
    codes << stock->FieldByName(QStringLiteral("Barcode18"))->AsString();
  }
  EXPECT_EQ(codes, QStringList({"8001234567890", "977112233445501234", "8001234567890"}));
  // Enter in the value edit presses "Cerca": the next match, the dialog open.
  dlg.Show();
  dlg.ValueEdit()->SetFocus();
  // The dialog is shown non-modally, so Return goes to the default button, which steps to the next
  // match and leaves the dialog visible.
  QTest::keyClick(dlg.ValueEdit()->Handle(), Qt::Key_Return);
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Barcode18"))->AsString(), QStringLiteral("977112233445501234"));
  EXPECT_TRUE(dlg.Visible());
  dlg.Hide();

  rtl::FormatSettingsGuard italian(rtl::ItalianFormatSettings());
  dlg.Fill(stock, false, QStringLiteral("Ucarico"));
  // A date field starts its value edit with the pattern of the current short date and enables the
  // picker button.
  EXPECT_EQ(dlg.ValueEdit()->Text(), QStringLiteral("dd/mm/yyyy"));
  EXPECT_TRUE(dlg.PickerButton()->Enabled());
}

TEST_F(DaoDialogs, FindDialogSearchesTheCheckedRowsAndEnterSearchesAgain) {
  rtl::FormatSettingsGuard italian(rtl::ItalianFormatSettings());
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"));
  stock->SetSortedBy({"[Barcode18] ASC"});
  stock->Open();
  stock->Last();
  TVudaoFindSeekDialog dlg;
  // The false argument selects find mode, with one row per field, each with a check box, a value
  // edit and, for dates, a picker.
  dlg.Fill(stock, false);
  EXPECT_EQ(dlg.Heading(), QStringLiteral(" Find a Record based on data contained in the selected fields"));
  int testata = -1, ucarico = -1;
  for (int i = 0; i < dlg.RowCount(); ++i) {
    if (dlg.RowAt(i).field == QStringLiteral("Testata")) testata = i;
    if (dlg.RowAt(i).field == QStringLiteral("Ucarico")) ucarico = i;
  }
  ASSERT_GE(testata, 0);
  ASSERT_GE(ucarico, 0);
  EXPECT_TRUE(dlg.RowAt(ucarico).picker->Visible());
  EXPECT_EQ(dlg.RowAt(ucarico).value->Text(), QStringLiteral("dd/mm/yyyy"));
  EXPECT_FALSE(dlg.RowAt(testata).picker->Visible());
  // An unchecked row's value edit stays disabled until its check box is ticked.
  EXPECT_FALSE(dlg.RowAt(testata).value->Enabled());
  dlg.RowAt(testata).check->SetChecked(true);
  EXPECT_TRUE(dlg.RowAt(testata).value->Enabled());
  dlg.RowAt(testata).value->SetText(QStringLiteral("corr"));
  EXPECT_TRUE(dlg.DoSearch());
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Barcode18"))->AsString(), QStringLiteral("8001234567890"));
  // Shown as the grid shows it, Enter in the value edit searches again and
  // the dialog stays open: repeated Enters step through the matches and wrap.
  QStringList found;
  bool open_after_enters = false;
  QTimer::singleShot(0, [&] {
    dlg.RowAt(testata).check->SetChecked(true);
    vcl::TEdit *value = dlg.RowAt(testata).value;
    value->SetText(QStringLiteral("corr"));
    value->SetFocus();
    for (int i = 0; i < 3; ++i) {
      QTest::keyClick(value->Handle(), Qt::Key_Return);
      found << stock->FieldByName(QStringLiteral("Barcode18"))->AsString();
    }
    open_after_enters = dlg.Visible() && dlg.ModalResult() == vcl::mrNone;
    // Escape closes the dialog without Ok, so Execute returns false.
    QTest::keyClick(value->Handle(), Qt::Key_Escape);
  });
  EXPECT_FALSE(dlg.Execute(stock, false));
  EXPECT_TRUE(open_after_enters);
  EXPECT_EQ(found, QStringList({"977112233445501234", "8001234567890", "977112233445501234"}));
  // Nothing checked: no search.
  dlg.RowAt(testata).check->SetChecked(false);
  // With no row checked, DoSearch does not search and returns false.
  EXPECT_FALSE(dlg.DoSearch());

  // The date button opens the picker (a short date with its drop-down
  // calendar) below itself; its OK writes the date in the row's pattern.
  dlg.Show();
  vcl::TButton *button = dlg.RowAt(ucarico).picker;
  // The point just below the button's bottom-left corner, in screen coordinates, where the picker
  // is expected to appear.
  const vcl::TPoint below = button->ClientToScreen(vcl::TPoint{0, button->Height()});
  QPoint shown_at;
  QString format;
  bool drops_down = false;
  QTimer::singleShot(0, [&] {
    QWidget *picker = QApplication::activeModalWidget();
    ASSERT_NE(picker, nullptr);
    shown_at = picker->geometry().topLeft();
    auto *edit = picker->findChild<QDateTimeEdit *>();
    ASSERT_NE(edit, nullptr);
    format = edit->displayFormat();
    drops_down = edit->calendarPopup();
    edit->setDate(QDate(2026, 3, 15));
    for (auto *b : picker->findChildren<QPushButton *>())
      if (b->text() == QStringLiteral("OK")) b->click();
  });
  QTest::mouseClick(button->Handle(), Qt::LeftButton);
  // Its top left corner under the button (the frame may take a pixel or two).
  EXPECT_LE((shown_at - QPoint(below.X, below.Y)).manhattanLength(), 4) << shown_at.x() << "," << shown_at.y();
  // Qt's pattern for the Italian short date: MM is the month, mm would be minutes.
  EXPECT_EQ(format, QStringLiteral("dd/MM/yyyy"));
  EXPECT_TRUE(drops_down);
  EXPECT_EQ(dlg.RowAt(ucarico).value->Text(), QStringLiteral("15/03/2026"));
  dlg.Hide();
}

// Seek mode: Enter in a value edit presses the default button "Ok", which
// searches and closes the dialog.
TEST_F(DaoDialogs, SeekDialogEnterPressesOk) {
  TVuDaoTable *stock = Table(QStringLiteral("Giacenza"), 1);
  // Seek works on an index, so the table is opened on its PrimaryKey before the dialog is filled
  // in seek mode.
  stock->SetIndexName(QStringLiteral("PrimaryKey"));
  stock->Open();
  TVudaoFindSeekDialog dlg;
  dlg.Fill(stock, true);
  dlg.Show();
  ASSERT_GE(dlg.RowCount(), 1);
  dlg.RowAt(0).check->SetChecked(true);
  dlg.RowAt(0).value->SetText(QStringLiteral("9771234567891"));
  dlg.RowAt(0).value->SetFocus();
  QTest::keyClick(dlg.RowAt(0).value->Handle(), Qt::Key_Return);
  // Here Return presses the Ok default button: the result becomes mrOk, which closes the dialog,
  // and the seek moves the table to the matching record.
  EXPECT_EQ(dlg.ModalResult(), vcl::mrOk);
  EXPECT_EQ(stock->FieldByName(QStringLiteral("Testata"))->AsString(), QStringLiteral("Bianchi"));
}

}  // namespace
}  // namespace dao::testing
