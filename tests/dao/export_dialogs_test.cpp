// The save-as dialog (format options, the file it asks for, the columns
// left out, the schema section) and the column chooser (moves, live view,
// cancel) over a table and a list of columns standing in for a grid; and
// the save-as dialog as a user reaches it, from the grid's Ctrl+S, with
// the written workbook read back by xlrd.
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "dao/vudaoexpdlg.h"
#include "dao/vudaogrid.h"
#include "dao/vudaoroll.h"
#include "platform/rtl/inifiles.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "tests/dao/dao_fixture.h"
#include "tests/dao/oracles.h"
#include "tests/support/retry.h"

namespace dao::testing {
namespace {

// Columns of a grid: titles and visibility.
struct FakeGrid {
  QStringList titles;
  std::vector<bool> shown;
  // The lambdas capture this, so the FakeGrid must outlive every TGridColumns it hands out.
  // Indexes are not checked against the lists.
  TGridColumns Columns() {
    TGridColumns c;
    c.Count = [this] { return static_cast<int>(titles.size()); };
    c.Title = [this](int i) { return titles[i]; };
    c.Visible = [this](int i) { return bool(shown[static_cast<size_t>(i)]); };
    c.SetVisible = [this](int i, bool v) { shown[static_cast<size_t>(i)] = v; };
    return c;
  }
};

TEST(DaoColumnChooser, MovesKeepOneVisibleColumnAndCancelPutsBack) {
  // C starts hidden, so it is the only entry in the available list.
  FakeGrid grid{{"A", "B", "C"}, {true, true, false}};
  const TGridColumns columns = grid.Columns();
  TCVC dlg;
  dlg.Fill(columns);
  EXPECT_EQ(dlg.VisibleTitles(), QStringList({"A", "B"}));
  EXPECT_EQ(dlg.AvailableTitles(), QStringList({"C"}));
  // With live view on, adding a column shows it in the grid at once.
  dlg.AddSelected();  // C, shown at once with live view
  EXPECT_TRUE(grid.shown[2]);
  dlg.VisibleList()->SetItemIndex(0);
  // Removing twice at index 0 takes out A and then B, which leaves C.
  dlg.RemoveSelected();
  dlg.RemoveSelected();
  EXPECT_EQ(dlg.VisibleTitles(), QStringList({"C"}));
  // Removing the last visible column is refused, so the grid always keeps at least one shown
  // column.
  dlg.RemoveSelected();  // the last visible column stays
  EXPECT_EQ(dlg.VisibleTitles(), QStringList({"C"}));
  EXPECT_EQ(grid.shown, std::vector<bool>({false, false, true}));
  // Restore puts back the visibility the grid had when Fill ran.
  dlg.Restore();
  EXPECT_EQ(grid.shown, std::vector<bool>({true, true, false}));

  // Without live view nothing moves until OK.
  FakeGrid twins{{"X", "Z", "Y"}, {false, false, true}};
  const TGridColumns twin_columns = twins.Columns();
  dlg.OnShow = [&](rtl::TObject *) {
    dlg.SetLiveView(false);
    // The available list holds the hidden X and Z in grid order, so index 1 is Z.
    dlg.AvailableList()->SetItemIndex(1);
    dlg.AddSelected();
    EXPECT_EQ(twins.shown, std::vector<bool>({false, false, true}));
    dlg.SetModalResult(vcl::mrOk);
  };
  EXPECT_TRUE(dlg.Execute(twin_columns));
  // After Ok, the dialog applies the choice it held: Z, at grid index 1, is now shown.
  EXPECT_EQ(twins.shown, std::vector<bool>({false, true, true}));
  // Columns are found by title, the last of a title first.
  FakeGrid same{{"X", "X"}, {true, true}};
  // Find scans from the end, so with two columns titled X it returns index 1.
  EXPECT_EQ(same.Columns().Find(QStringLiteral("X")), 1);
}

TEST(DaoExportSchema, FixedLengthAddsTheWidthWhereNoneIsGiven) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("lista.txt"));
  rtl::TIniFile schema(dir.filePath(QStringLiteral("schema.ini")));
  schema.WriteString(QStringLiteral("lista.txt"), QStringLiteral("Col1"), QStringLiteral("Name Text"));
  schema.WriteString(QStringLiteral("lista.txt"), QStringLiteral("Col2"), QStringLiteral("Code Text width 13"));
  // The schema is the schema.ini beside the file, with a section named after the file. A Text
  // column with no width is given the width passed in, 40, and Col2 already has one, so it is
  // kept.
  WriteExportSchema(file, false, QStringLiteral("Fixed Length"), false, QStringLiteral("ANSI"), QStringLiteral("40"));
  EXPECT_EQ(schema.ReadString(QStringLiteral("lista.txt"), QStringLiteral("Col1"), {}),
            QStringLiteral("Name Text Width 40"));
  EXPECT_EQ(schema.ReadString(QStringLiteral("lista.txt"), QStringLiteral("Col2"), {}),
            QStringLiteral("Code Text width 13"));
  EXPECT_EQ(schema.ReadString(QStringLiteral("lista.txt"), QStringLiteral("Format"), {}),
            QStringLiteral("FixedLength"));
  EXPECT_EQ(schema.ReadString(QStringLiteral("lista.txt"), QStringLiteral("ColNameHeader"), {}),
            QStringLiteral("False"));
  // With the second argument true, the format written is HTML whatever the text format passed; the
  // character set is written as given.
  WriteExportSchema(file, true, QStringLiteral("Semicolon Delimited"), true, QStringLiteral("1252"),
                    QStringLiteral("40"));
  EXPECT_EQ(schema.ReadString(QStringLiteral("lista.txt"), QStringLiteral("Format"), {}), QStringLiteral("HTML"));
  EXPECT_EQ(schema.ReadString(QStringLiteral("lista.txt"), QStringLiteral("CharacterSet"), {}), QStringLiteral("1252"));
}

using DaoSaveAs = DaoDb;

TEST_F(DaoSaveAs, ExportsTheCheckedColumnsAndPutsVisibilityBack) {
  TVuDaoTable *titles = Table(QStringLiteral("Riviste"));
  titles->Open();
  titles->FieldByName(QStringLiteral("Periodo"))->SetVisible(false);
  TSAS dlg;
  // With no grid columns, the dialog lists the table's fields and checks only the visible ones.
  dlg.Fill(titles, nullptr);
  EXPECT_EQ(dlg.Formats()->Items()->Get(7), QStringLiteral("Paradox 7.X"));
  EXPECT_TRUE(dlg.SheetName()->Enabled());
  EXPECT_FALSE(dlg.TextFormat()->Enabled());
  // Format 12 is a text format: it enables the text options and disables the sheet name, which
  // format 0 enabled.
  dlg.SelectFormat(12);
  EXPECT_TRUE(dlg.TextFormat()->Enabled());
  EXPECT_FALSE(dlg.SheetName()->Enabled());
  EXPECT_FALSE(dlg.ColumnChecked(dlg.ColumnTitles().indexOf(QStringLiteral("Periodo"))));
  EXPECT_TRUE(dlg.SidePanel()->Rolled());
  EXPECT_TRUE(dlg.ColumnsEnabled());

  // Only Barcode and Nome are exported; the file the user picks is written.
  for (int i = 0; i < dlg.ColumnTitles().size(); ++i)
    dlg.SetColumnChecked(
        i, dlg.ColumnTitles()[i] == QStringLiteral("Barcode") || dlg.ColumnTitles()[i] == QStringLiteral("Nome"));
  dlg.Formats()->SetItemIndex(12);
  dlg.SelectFormat(12);
  dlg.TextFormat()->SetItemIndex(0);
  const QString file = dir_.filePath(QStringLiteral("titoli.txt"));
  QString asked_filter;
  auto previous = vcl::SetDialogResponder([&](vcl::TDialogRequest &r) {
    asked_filter = r.filter;
    r.value = file;
    return vcl::mrOk;
  });
  EXPECT_TRUE(dlg.ExportNow());
  EXPECT_EQ(asked_filter, QStringLiteral("Text files(*.txt)|*.txt|All files (*.*)|*.*"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // Only the two checked columns are written: header names in double quotes, separated by a
  // semicolon, each line ended by CR LF.
  EXPECT_EQ(out.readLine(), QByteArray("\"Barcode\";\"Nome\"\r\n"));
  out.close();

  // Through a grid whose titles differ from the field names (a key mark),
  // the columns give their fields.
  FakeGrid grid{{"Barcode ^", "Nome"}, {true, true}};
  TGridColumns columns = grid.Columns();
  // Each grid column maps to the field at the same index. The header then carries the field name
  // Barcode, not the title "Barcode ^".
  columns.Field = [titles](int i) { return titles->Fields()[i]; };
  dlg.Fill(titles, &columns);
  dlg.SetColumnChecked(1, false);
  dlg.Formats()->SetItemIndex(12);
  dlg.SelectFormat(12);
  EXPECT_TRUE(dlg.ExportNow());
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(out.readLine().left(11), QByteArray("\"Barcode\";\""));
  out.close();
  // Fields hidden for the export are made visible again once it is done.
  EXPECT_TRUE(titles->FieldByName(QStringLiteral("Nome"))->Visible());
  dlg.Fill(titles, nullptr);
  vcl::SetDialogResponder(previous);
  // Filling the dialog again does not change field visibility: Fornitore stays shown and Periodo
  // stays hidden.
  EXPECT_TRUE(titles->FieldByName(QStringLiteral("Fornitore"))->Visible());
  EXPECT_FALSE(titles->FieldByName(QStringLiteral("Periodo"))->Visible());

  // Nothing checked: the user is told, and nothing is written.
  for (int i = 0; i < dlg.ColumnTitles().size(); ++i) dlg.SetColumnChecked(i, false);
  QStringList told;
  previous = vcl::SetDialogResponder([&](vcl::TDialogRequest &r) {
    told << r.text;
    r.value = dir_.filePath(QStringLiteral("nulla.txt"));
    return vcl::mrOk;
  });
  // The no-column message is shown and ExportNow returns false before any file is created.
  EXPECT_FALSE(dlg.ExportNow());
  vcl::SetDialogResponder(previous);
  EXPECT_EQ(told, QStringList{kNoColumnChecked});
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("nulla.txt"))));
  dlg.Fill(titles, nullptr);

  // An Excel export without a sheet name does nothing and keeps the dialog open.
  dlg.Formats()->SetItemIndex(0);
  dlg.SheetName()->SetText(QString());
  previous = vcl::SetDialogResponder([&](vcl::TDialogRequest &r) {
    r.value = dir_.filePath(QStringLiteral("x.xls"));
    return vcl::mrOk;
  });
  dlg.SetModalResult(vcl::mrNone);
  EXPECT_FALSE(dlg.ExportNow());
  vcl::SetDialogResponder(previous);
  EXPECT_EQ(dlg.ModalResult(), vcl::mrNone);
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("x.xls"))));
}

// The grid's Ctrl+S over the titles table, on a shown form: `inside` runs
// while the save-as dialog is up (it presses the buttons it wants).
class SaveAsFromGrid : public DaoDb {
 protected:
  // The data source is bound to the table before the grid uses it, and the table is opened before
  // the form is shown, so the grid has rows to lay out.
  void SetUp() override {
    DaoDb::SetUp();
    titles_ = Table(QStringLiteral("Riviste"));
    source_.SetDataSet(titles_);
    form_.SetBounds(0, 0, 640, 300);
    grid_ = new TVuDaoDBGrid(&form_);
    grid_->SetParent(&form_);
    grid_->SetBounds(0, 0, 620, 280);
    grid_->SetDataSource(&source_);
    titles_->Open();
    form_.Show();
  }
  void TearDown() override {
    // The grid is detached from its data source before the base fixture's teardown runs.
    grid_->SetDataSource(nullptr);
    DaoDb::TearDown();
  }

  // Looks for a visible save-as form among all the application's forms; returns null while none is
  // up.
  static TSAS *ShownDialog() {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i)
      if (auto *d = dynamic_cast<TSAS *>(vcl::Screen->Forms(i)); d != nullptr && d->Visible()) return d;
    return nullptr;
  }
  // Returns the dialog's first button with this exact caption, or null if there is none.
  static vcl::TButton *Button(TSAS *d, const QString &caption) {
    for (int i = 0; i < d->ComponentCount(); ++i)
      if (auto *b = dynamic_cast<vcl::TButton *>(d->Components(i)); b != nullptr && b->Caption() == caption) return b;
    return nullptr;
  }
  void PressCtrlS(const std::function<void(TSAS *)> &inside) {
    bool ran = false;
    // Registered before the key press, because the press opens the modal dialog and does not
    // return until it closes. The callback returns false until the dialog is up, then acts once
    // and returns true.
    test_support::RetryFromEventLoop([inside, &ran] {
      TSAS *d = ShownDialog();
      if (d == nullptr) return false;
      ran = true;
      inside(d);
      // If inside left the dialog open, it is closed with its Chiudi button so the key press
      // returns.
      if (d->Visible()) Button(d, QStringLiteral("Chiudi"))->Click();
      return true;
    });
    grid_->SetFocus();
    QTest::keyClick(grid_->Handle(), Qt::Key_S, Qt::ControlModifier);
    // Fails the test if the dialog never appeared while the key press was being handled.
    EXPECT_TRUE(ran);
  }

  TVuDaoTable *titles_ = nullptr;
  vcl::TDataSource source_;
  vcl::TForm form_{nullptr};
  TVuDaoDBGrid *grid_ = nullptr;
};

TEST_F(SaveAsFromGrid, EsportaWithTheDefaultChecksWritesEveryColumnAndRowRolledUpAndOut) {
  if (!HavePython("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  const int fields = titles_->FieldCount();
  ASSERT_EQ(fields, 6);
  // The same export runs twice: once with the side panel left rolled up and once with it rolled
  // out by double-clicking its first grip.
  for (bool rolled_out : {false, true}) {
    SCOPED_TRACE(rolled_out);
    const QString file = dir_.filePath(rolled_out ? QStringLiteral("aperto.xls") : QStringLiteral("chiuso.xls"));
    auto previous = vcl::SetDialogResponder([&](vcl::TDialogRequest &r) {
      // Any dialog other than a save-file dialog is cancelled; only the save dialog gets the
      // target path.
      if (r.kind != vcl::TDialogKind::Save) return vcl::mrCancel;
      r.value = file;
      return vcl::mrOk;
    });
    PressCtrlS([&](TSAS *d) {
      EXPECT_EQ(d->Caption(), QStringLiteral("Esporta i dati su un file esterno:"));
      // By default every field of the table is checked.
      EXPECT_EQ(d->Columns()->CheckedCount(), fields);
      EXPECT_EQ(d->CodePage()->Items()->CommaText(), QStringLiteral("ANSI,OEM,1252,850"));
      if (rolled_out) {
        d->SidePanel()->Grips()[0]->OnDblClick(d->SidePanel()->Grips()[0]);
        EXPECT_FALSE(d->SidePanel()->Rolled());
        EXPECT_TRUE(d->Columns()->Visible());
        // The user's list widget shows a check box on every line.
        auto *list = qobject_cast<QListWidget *>(d->Columns()->Handle());
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible());
        ASSERT_EQ(list->count(), fields);
        for (int i = 0; i < fields; ++i) {
          EXPECT_TRUE(list->item(i)->flags().testFlag(Qt::ItemIsUserCheckable));
          EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
        }
      } else {
        EXPECT_TRUE(d->SidePanel()->Rolled());
      }
      vcl::TButton *close = Button(d, QStringLiteral("Chiudi"));
      ASSERT_NE(close, nullptr);
      EXPECT_GE(close->Left(), 0);
      EXPECT_LE(close->Left() + close->Width(), d->SidePanel()->Left());
      EXPECT_LE(close->Left() + close->Width(), d->ClientWidth());
      EXPECT_EQ(close->Handle()->visibleRegion().boundingRect().width(), close->Width());
      QTest::mouseClick(Button(d, QStringLiteral("&Esporta"))->Handle(), Qt::LeftButton);
      // Esporta both writes the file and sets the result to Ok, which closes the dialog.
      EXPECT_EQ(d->ModalResult(), vcl::mrOk);
    });
    vcl::SetDialogResponder(previous);

    // Format 0 by default: a workbook of the first version, every column and row.
    const QJsonObject book = ReadWorkbook(file);
    const QJsonArray rows = book[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 3);
    for (int c = 0; c < fields; ++c)
      EXPECT_EQ(rows[0].toArray()[c].toArray()[1].toString(), titles_->Fields()[c]->FieldName());
    titles_->First();
    for (int r = 1; r <= 2; ++r, titles_->Next())
      for (int c = 0; c < fields; ++c) {
        // A row may have fewer cells than fields, which the check accepts only where the field is
        // null.
        const QJsonArray cell = rows[r].toArray().size() > c ? rows[r].toArray()[c].toArray() : QJsonArray();
        vcl::TField *f = titles_->Fields()[c];
        if (f->IsNull())
          EXPECT_TRUE(cell.isEmpty() || cell[1].isNull()) << c;
        else if (f->DataType() == vcl::ftFloat)
          EXPECT_EQ(cell[1].toDouble(), f->AsFloat()) << c;
        else
          EXPECT_EQ(cell[1].toString(), f->AsString()) << c;
      }
    EXPECT_TRUE(titles_->FieldByName(QStringLiteral("Nome"))->Visible());
    // The table is left browsing, with no edit left pending.
    EXPECT_EQ(titles_->State(), vcl::dsBrowse);
  }
}

TEST_F(SaveAsFromGrid, EsportaWithoutReplacingAddsASheetToTheWorkbookChosen) {
  if (!HavePython("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  const QString file = dir_.filePath(QStringLiteral("libro.xls"));
  auto previous = vcl::SetDialogResponder([&](vcl::TDialogRequest &r) {
    if (r.kind != vcl::TDialogKind::Save) return vcl::mrCancel;
    r.value = file;
    return vcl::mrOk;
  });
  for (const auto &[sheet, replace] :
       {std::pair{QStringLiteral("Prima"), true}, std::pair{QStringLiteral("Seconda"), false}}) {
    // Before C++20 structured bindings cannot be captured, so sheet and replace are copied into
    // init-captures.
    PressCtrlS([&, sheet = sheet, replace = replace](TSAS *d) {
      d->Formats()->SetItemIndex(3);  // the workbook of version 8
      d->SelectFormat(3);
      d->SheetName()->SetText(sheet);
      // The first run replaces the file; the second leaves Overwrite unchecked, so a sheet is
      // added to the existing workbook.
      d->Overwrite()->SetChecked(replace);
      QTest::mouseClick(Button(d, QStringLiteral("&Esporta"))->Handle(), Qt::LeftButton);
      EXPECT_EQ(d->ModalResult(), vcl::mrOk);
    });
  }
  vcl::SetDialogResponder(previous);
  // Reads the second sheet: both sheet names are listed, and it holds a header row and two record
  // rows.
  const QJsonObject second = ReadWorkbook(file, 1);
  EXPECT_EQ(second[QStringLiteral("sheets")].toArray(),
            (QJsonArray{QStringLiteral("Prima"), QStringLiteral("Seconda")}));
  EXPECT_EQ(second[QStringLiteral("rows")].toArray().size(), 3);
}

}  // namespace
}  // namespace dao::testing

namespace dao::testing {
namespace {

// The dialog of class D the grid has open, if any.
template <class D>
D *ShownForm() {
  // Returns the first visible form of type D on the screen, or null while none is shown.
  for (int i = 0; i < vcl::Screen->FormCount(); ++i)
    if (auto *d = dynamic_cast<D *>(vcl::Screen->Forms(i)); d != nullptr && d->Visible()) return d;
  return nullptr;
}

// The button with this exact caption among d's components, or null.
vcl::TButton *ButtonOf(vcl::TComponent *d, const QString &caption) {
  for (int i = 0; i < d->ComponentCount(); ++i)
    if (auto *b = dynamic_cast<vcl::TButton *>(d->Components(i)); b != nullptr && b->Caption() == caption) return b;
  return nullptr;
}

// A column hidden with the chooser, then an export: the export's list
// shows every column of the grid (the hidden one unchecked) and leaves the
// hidden one out of the file; afterwards the grid still hides it and keeps
// every width, and the grid is used on (its editor open, the chooser
// opened again, other cells clicked) with nothing read that is gone.
TEST_F(SaveAsFromGrid, AColumnHiddenStaysHiddenThroughAnExportAndTheGridGoesOn) {
  QWidget *window = form_.Handle();
  // The form's window must be active so that clicks and key presses sent to its window handle
  // reach the grid.
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // Clicks the centre of a cell, mapped from grid coordinates to window coordinates, so the click
  // is routed through the window as a real one would be.
  const auto click = [&](int row, int column) {
    const vcl::TRect r = grid_->CellRect(row, column);
    const QPoint at = grid_->Handle()->mapTo(window, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  };
  const auto ctrl = [&](Qt::Key key) { QTest::keyClick(window->windowHandle(), key, Qt::ControlModifier); };
  int price = -1;
  for (int i = 0; i < grid_->ColumnCount(); ++i)
    if (grid_->Columns(i)->FieldName() == QStringLiteral("Prezzo_A")) price = i;
  ASSERT_GE(price, 0);
  // Clicking a cell in column 1 gives the grid focus before the shortcut is sent.
  click(grid_->CurrentRow(), 1);

  // Ctrl+O, "Prezzo_A" removed, Ok.
  bool chose = false;
  // Ctrl+O opens the column chooser modally; this callback picks Prezzo_A, removes it and presses
  // Ok from inside that loop.
  test_support::RetryFromEventLoop([&] {
    auto *d = ShownForm<TCVC>();
    if (d == nullptr) return false;
    chose = true;
    d->VisibleList()->SetItemIndex(static_cast<int>(d->VisibleTitles().indexOf(QStringLiteral("Prezzo_A"))));
    QTest::mouseClick(ButtonOf(d, QStringLiteral("&Remove"))->Handle(), Qt::LeftButton);
    QTest::mouseClick(ButtonOf(d, QStringLiteral("Ok"))->Handle(), Qt::LeftButton);
    return true;
  });
  ctrl(Qt::Key_O);
  ASSERT_TRUE(chose);
  ASSERT_FALSE(grid_->ColumnVisible(price));
  std::vector<int> widths;
  for (int i = 0; i < grid_->ColumnCount(); ++i) widths.push_back(grid_->Columns(i)->Width());

  // Ctrl+S, "HTML", "&Esporta", the file.
  const QString file = dir_.filePath(QStringLiteral("riviste.htm"));
  auto previous = vcl::SetDialogResponder([&](vcl::TDialogRequest &r) {
    if (r.kind != vcl::TDialogKind::Save) return vcl::mrCancel;
    r.value = file;
    return vcl::mrOk;
  });
  QStringList listed;
  std::vector<bool> checked;
  test_support::RetryFromEventLoop([&] {
    auto *d = ShownForm<TSAS>();
    if (d == nullptr) return false;
    listed = d->ColumnTitles();
    for (int i = 0; i < listed.size(); ++i) checked.push_back(d->ColumnChecked(i));
    // Format 11 is HTML, which writes the .htm file picked by the responder.
    d->Formats()->SetItemIndex(11);
    d->SelectFormat(11);
    QTest::mouseClick(ButtonOf(d, QStringLiteral("&Esporta"))->Handle(), Qt::LeftButton);
    if (d->Visible()) ButtonOf(d, QStringLiteral("Chiudi"))->Click();
    return true;
  });
  ctrl(Qt::Key_S);
  vcl::SetDialogResponder(previous);
  ASSERT_EQ(listed.size(), grid_->ColumnCount());
  for (int i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i], grid_->Columns(i)->Title());
    // The export's list shows every grid column by its title, with only the hidden one unchecked.
    EXPECT_EQ(checked[static_cast<size_t>(i)], i != price) << i;
  }
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QString html = QString::fromLatin1(written.readAll());
  EXPECT_TRUE(html.contains(QStringLiteral("Nome")));
  EXPECT_FALSE(html.contains(QStringLiteral("Prezzo_A")));
  ASSERT_EQ(grid_->ColumnCount(), static_cast<int>(widths.size()));
  for (int i = 0; i < grid_->ColumnCount(); ++i) EXPECT_EQ(grid_->Columns(i)->Width(), widths[i]) << i;
  // The chooser hides the grid column, not the field, and the export leaves the field as it was.
  EXPECT_TRUE(titles_->FieldByName(QStringLiteral("Prezzo_A"))->Visible());

  // The current cell's editor open, the chooser opened and closed, two
  // other cells clicked.
  grid_->SetFocus();
  // Clicking the already selected cell of the current row opens the grid's inplace editor.
  click(grid_->CurrentRow(), grid_->SelectedIndex());
  EXPECT_NE(grid_->InplaceEditor(), nullptr);
  test_support::RetryFromEventLoop([&] {
    auto *d = ShownForm<TCVC>();
    if (d == nullptr) return false;
    QTest::mouseClick(ButtonOf(d, QStringLiteral("Cancel"))->Handle(), Qt::LeftButton);
    return true;
  });
  ctrl(Qt::Key_O);
  // Picks a row other than the current one, so the click moves the record.
  const int other = grid_->CurrentRow() == 0 ? 1 : 0;
  click(other, 1);
  // The condition is worked out again after the previous click has moved the current row, so this
  // click lands on yet another row, in column 2.
  click(grid_->CurrentRow() == 0 ? 1 : 0, 2);
  // Grabbing forces the grid to paint after all this, so a paint that read freed columns or
  // editors would show up here.
  grid_->Handle()->grab();
  EXPECT_FALSE(grid_->ColumnVisible(price));
  EXPECT_EQ(titles_->State(), vcl::dsBrowse);
}

}  // namespace
}  // namespace dao::testing
