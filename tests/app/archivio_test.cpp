// The archive browser over the main window's tables: what it shows, sorting
// by a title click, the order put back on close, and edits reaching the
// main window's lookups.
#include "app/archivio.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <map>

#include "app/menuform.h"
#include "controls/extended/enterastab.h"

#include "dao/vudaogrid.h"
#include "dao/vudaotable.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/activation.h"
#include "platform/vcl/dialogs.h"
#include "tests/app/app_fixture.h"

namespace app::testing {
namespace {

class Archivio : public DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    logic_.percorso = folder_;
    logic_.ShowError = [this](const QString &text) { errors_ << text; };
    logic_.OpenArchives();
    logic_.first_paint = false;
    // A second title, so that name and code orders differ.
    logic_.riviste->Append();
    logic_.rivisteBarcode->SetAsString(QStringLiteral("9770000000001"));
    logic_.rivisteNome->SetAsString(QStringLiteral("Zeta"));
    logic_.riviste->Post();
    logic_.riviste->ReopenRecordset();
  }
  // Shows the browser and runs `inside` while it is open, then closes it.
  void Browse(TArchivio which, const std::function<void()> &inside) {
    QTimer::singleShot(0, [&] {
      status_seen_ = logic_.lb_showrivista;
      inside();
      form_.Close();
    });
    TTestateForm::Esegui(&logic_, which, &form_);
  }
  static QStringList Column(vcl::TDataSet *ds, const QString &field) {
    QStringList out;
    for (ds->First(); !ds->Eof(); ds->Next()) out << ds->FieldByName(field)->AsString();
    return out;
  }
  vcl::TColumn *GridColumn(const QString &field) {
    for (int i = 0; i < form_.griglia->ColumnCount(); ++i)
      if (form_.griglia->Columns(i)->FieldName() == field) return form_.griglia->Columns(i);
    return nullptr;
  }

  // The current row's cell of `field` typed over as the user does: F2,
  // the old text selected, the new one typed, Enter.
  void TypeOverCell(const QString &field, const QString &text);

  TMenuLogic logic_;
  TTestateForm form_;
  QStringList errors_;
  QString status_seen_;
};

TEST_F(Archivio, TheWindowIsSetUpAsABrowser) {
  EXPECT_EQ(form_.Caption(), QStringLiteral("Archivio Titoli Riviste"));
  EXPECT_FALSE(form_.griglia->ShowGridMenu());
  EXPECT_TRUE(form_.griglia->AutoSizeColumns());
  EXPECT_TRUE(form_.griglia->ShowCheckBoxes());
  EXPECT_TRUE(form_.Ricerca->IncrementalSearch());
}

// The search bar under the grid: each key typed into it moves the grid to
// the first title whose code starts with what is typed so far.
TEST_F(Archivio, TheSearchBarFindsTheTitleAsItsCodeIsTyped) {
  QString column;
  QStringList found;
  Browse(TArchivio::Testate, [&] {
    dao::TVuDaoSearch *bar = form_.Ricerca;
    column = bar->ColumnBox()->Text();
    found << logic_.rivisteNome->AsString();
    QApplication::setActiveWindow(form_.Handle());
    bar->ValueEdit()->SetFocus();
    QWindow *window = form_.Handle()->windowHandle();
    for (char c : QByteArray("97711")) QTest::keyClick(window, c);
    found << logic_.rivisteNome->AsString();
    for (int i = 0; i < 3; ++i) QTest::keyClick(window, Qt::Key_Backspace);
    for (char c : QByteArray("700")) QTest::keyClick(window, c);
    found << logic_.rivisteNome->AsString();
  });
  EXPECT_EQ(column, QStringLiteral("Barcode"));
  EXPECT_EQ(found, (QStringList{QStringLiteral("Zeta"), QStringLiteral("Corriere"), QStringLiteral("Zeta")}));
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(Archivio, TitleClickSortsByNameAndClosingSortsByCodeAgain) {
  QStringList names_while_open;
  QString caption;
  Browse(TArchivio::Testate, [&] {
    caption = form_.Caption();
    EXPECT_EQ(form_.griglia->DataSource(), logic_.ds_riviste);
    EXPECT_EQ(form_.navigatore->DataSource(), logic_.ds_riviste);
    ASSERT_NE(GridColumn(QStringLiteral("Nome")), nullptr);
    form_.griglia->OnTitleClick(GridColumn(QStringLiteral("Nome")));
    names_while_open = Column(logic_.riviste, QStringLiteral("Nome"));
  });
  EXPECT_EQ(caption, QStringLiteral("Gestione Testate"));
  EXPECT_EQ(status_seen_, QStringLiteral("Apertura archivio testate ..."));
  EXPECT_EQ(names_while_open, QStringList({"Corriere", "Zeta"}));

  EXPECT_EQ(logic_.lb_showrivista, QStringLiteral("..."));
  EXPECT_EQ(form_.griglia->DataSource(), nullptr);
  EXPECT_EQ(form_.Ricerca->DataSource(), nullptr);
  EXPECT_EQ(logic_.riviste->SortedBy(), QStringList({"Barcode"}));
  // Reopened on the first row.
  EXPECT_EQ(logic_.rivisteNome->AsString(), QStringLiteral("Zeta"));
  EXPECT_EQ(Column(logic_.riviste, QStringLiteral("Nome")), QStringList({"Zeta", "Corriere"}));
}

TEST_F(Archivio, StockEditedInTheBrowserShowsInTheNextLookup) {
  Browse(TArchivio::Giacenze, [&] {
    vcl::TDataSet *ds = form_.griglia->DataSource()->DataSet();
    ASSERT_TRUE(ds->Locate(QStringLiteral("Barcode18"), kStocked, {}));
    ds->Edit();
    ds->FieldByName(QStringLiteral("Testata"))->SetAsString(QStringLiteral("Topolino Gold"));
    // Left unposted: closing the window posts it.
  });
  EXPECT_EQ(status_seen_, QStringLiteral("Apertura archivio giacenze ..."));
  EXPECT_EQ(logic_.Giacenze->SortedBy(), QStringList({"Barcode18"}));
  EXPECT_EQ(CountRows("Giacenza", "Testata = \"Topolino Gold\""), 1);

  logic_.ingresso_barcode = kStocked;
  logic_.ingresso_barcodeExit();
  EXPECT_EQ(logic_.Carico.testata, QStringLiteral("Topolino Gold"));
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// The stock archive's columns are wider together than the window: the grid
// shows its sideways scroll bar, so every column can be reached.
TEST_F(Archivio, TheStockColumnsScrollSideways) {
  bool wide = false, bar_shown = false;
  int grid_width = 0, form_width = 0;
  // The columns are as wide as their widest text (title or value) and three
  // blanks, plus the sort mark's room on a table recordset.
  std::map<QString, std::pair<int, int>> widths;  // column: shown, expected
  Browse(TArchivio::Giacenze, [&] {
    const QFontMetrics metrics(form_.griglia->Font()->ToQFont());
    auto *table = dynamic_cast<dao::TVuDaoTable *>(form_.griglia->DataSource()->DataSet());
    const int mark = table->TableType() == 1 ? dao::TVuDaoDBGrid::kSortMarkWidth : 0;
    for (const char *name : {"Testata", "Descrizione", "Barcode18"}) {
      vcl::TColumn *column = GridColumn(QLatin1String(name));
      const QString value = column->Field()->DisplayText();
      widths[QLatin1String(name)] = {column->Width(),
                                     std::max(metrics.horizontalAdvance(column->Title() + QStringLiteral("   ")) + mark,
                                              metrics.horizontalAdvance(value + QStringLiteral("   ")))};
    }
    wide = form_.griglia->HorzScrollBarVisible();
    auto *bar = form_.griglia->Handle()->findChild<QScrollBar *>();
    bar_shown = bar != nullptr && bar->isVisible();
    grid_width = form_.griglia->Width();
    form_width = form_.ClientWidth();
  });
  EXPECT_TRUE(wide);
  EXPECT_TRUE(bar_shown);
  EXPECT_LE(grid_width, form_width);
  for (const auto &[name, shown_expected] : widths)
    EXPECT_EQ(shown_expected.first, shown_expected.second) << name.toStdString();
}

// Keys typed as the user types them, into whatever has the focus in the
// browser (the grid, or its editor once typing opened it).
void TypeInBrowser(TTestateForm &form, const QString &text) {
  for (QChar c : text) {
    vcl::TWinControl *target = form.griglia->InplaceEditor();
    if (target == nullptr) target = form.griglia;
    QTest::keyClick(target->Handle(), c.toLatin1());
  }
}

void PressInBrowser(TTestateForm &form, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  vcl::TWinControl *target = form.griglia->InplaceEditor();
  if (target == nullptr) target = form.griglia;
  QTest::keyClick(target->Handle(), key, mods);
}

void Archivio::TypeOverCell(const QString &field, const QString &text) {
  form_.griglia->SetFocus();
  form_.griglia->SetSelectedIndex(GridColumn(field)->Index());
  PressInBrowser(form_, Qt::Key_F2);
  ASSERT_NE(form_.griglia->InplaceEditor(), nullptr);
  form_.griglia->InplaceEditor()->SelectAll();
  TypeInBrowser(form_, text);
  PressInBrowser(form_, Qt::Key_Return);
}

// A title's name typed over in the grid and confirmed with Enter is in
// `Riviste` at once.
TEST_F(Archivio, ATitleIsRenamedInTheGrid) {
  Browse(TArchivio::Testate, [&] {
    vcl::TDataSet *ds = form_.griglia->DataSource()->DataSet();
    ASSERT_TRUE(ds->Locate(QStringLiteral("Nome"), QStringLiteral("Corriere"), {}));
    TypeOverCell(QStringLiteral("Nome"), QStringLiteral("Corriere della Sera"));
    EXPECT_EQ(CountRows("Riviste", "Nome = \"Corriere della Sera\""), 1);
  });
  EXPECT_EQ(CountRows("Riviste", "Nome = \"Corriere\""), 0);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();

  // A key the grid takes without a character of its own (a move) leaves
  // the next typed character alone, also one without a key code (è).
  Browse(TArchivio::Testate, [&] {
    vcl::TDataSet *ds = form_.griglia->DataSource()->DataSet();
    ds->First();
    form_.griglia->SetFocus();
    form_.griglia->SetSelectedIndex(GridColumn(QStringLiteral("Nome"))->Index());
    PressInBrowser(form_, Qt::Key_Down);
    QTest::sendKeyEvent(QTest::Click, form_.griglia->Handle(), Qt::Key_unknown, QString::fromUtf8("è"), Qt::NoModifier);
    ASSERT_NE(form_.griglia->InplaceEditor(), nullptr);
    TypeInBrowser(form_, QStringLiteral(" ora"));
    PressInBrowser(form_, Qt::Key_Return);
  });
  EXPECT_EQ(CountRows("Riviste", QString::fromUtf8("Nome = \"è ora\"")), 1);
}

// A stock row typed into a new line of the grid is posted; a title deleted
// in the grid (after the question) is gone.
TEST_F(Archivio, RowsAreAddedAndDeletedInTheGrid) {
  const int stock_rows = CountRows("Giacenza");
  Browse(TArchivio::Giacenze, [&] {
    form_.griglia->SetFocus();
    form_.griglia->SetSelectedIndex(GridColumn(QStringLiteral("Barcode18"))->Index());
    PressInBrowser(form_, Qt::Key_End, Qt::ControlModifier);
    PressInBrowser(form_, Qt::Key_Down);
    ASSERT_EQ(form_.griglia->DataSource()->DataSet()->State(), vcl::dsInsert);
    TypeInBrowser(form_, kNonPeriodical);
    PressInBrowser(form_, Qt::Key_Tab);
    TypeInBrowser(form_, kNonPeriodical);
    form_.griglia->SetSelectedIndex(GridColumn(QStringLiteral("Testata"))->Index());
    TypeInBrowser(form_, QStringLiteral("Album figurine"));
    PressInBrowser(form_, Qt::Key_Return);
    EXPECT_EQ(form_.griglia->DataSource()->DataSet()->State(), vcl::dsBrowse);
  });
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
  EXPECT_EQ(CountRows("Giacenza"), stock_rows + 1);
  EXPECT_EQ(CountRows("Giacenza", "Barcode18 = \"" + kNonPeriodical + "\" AND Testata = \"Album figurine\""), 1);

  const auto before = vcl::SetDialogResponder([](vcl::TDialogRequest &) { return vcl::mrOk; });
  Browse(TArchivio::Testate, [&] {
    vcl::TDataSet *ds = form_.griglia->DataSource()->DataSet();
    ASSERT_TRUE(ds->Locate(QStringLiteral("Nome"), QStringLiteral("Zeta"), {}));
    form_.griglia->SetFocus();
    PressInBrowser(form_, Qt::Key_Delete, Qt::ControlModifier);
  });
  vcl::SetDialogResponder(before);
  EXPECT_EQ(CountRows("Riviste", "Nome = \"Zeta\""), 0);
  EXPECT_EQ(CountRows("Riviste"), 1);
}

// A key the grid takes as a command never reaches a cell as text as well:
// after it, and a move to another row, the database holds every row and
// field as before (Ctrl+Delete answered OK: all but the deleted row, and
// the row then current keeps its code).
TEST_F(Archivio, KeysTheGridTakesTypeNothingIntoTheRows) {
  logic_.Giacenze->Append();
  logic_.Giacenze->FieldByName(QStringLiteral("Barcode18"))->SetAsString(QStringLiteral("977999999999900000"));
  logic_.Giacenze->FieldByName(QStringLiteral("Barcode"))->SetAsString(QStringLiteral("9779999999999"));
  logic_.Giacenze->FieldByName(QStringLiteral("Testata"))->SetAsString(QStringLiteral("Ultima"));
  logic_.Giacenze->Post();
  struct Case {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    vcl::TModalResult answer;  // to the question the key asks, if any
    bool deletes;
  };
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, none = Qt::NoModifier;
  const Case cases[] = {
      {"Ctrl+Del, Annulla", Qt::Key_Delete, ctrl, vcl::mrCancel, false},
      {"Del", Qt::Key_Delete, none, vcl::mrCancel, false},
      {"Esc", Qt::Key_Escape, none, vcl::mrCancel, false},
      {"F2", Qt::Key_F2, none, vcl::mrCancel, false},
      {"Ctrl+A", Qt::Key_A, ctrl, vcl::mrCancel, false},
      {"Ctrl+N", Qt::Key_N, ctrl, vcl::mrCancel, false},
      {"Ctrl+I", Qt::Key_I, ctrl, vcl::mrCancel, false},
      {"Ctrl+L", Qt::Key_L, ctrl, vcl::mrCancel, false},
      {"Ctrl+M", Qt::Key_M, ctrl, vcl::mrCancel, false},
      {"Ctrl+G", Qt::Key_G, ctrl, vcl::mrCancel, false},
      {"Ctrl+R", Qt::Key_R, ctrl, vcl::mrCancel, false},
      {"Ctrl+Z", Qt::Key_Z, ctrl, vcl::mrCancel, false},
      {"Ctrl+O", Qt::Key_O, ctrl, vcl::mrCancel, false},
      {"Ctrl+S", Qt::Key_S, ctrl, vcl::mrCancel, false},
      {"Ctrl+C", Qt::Key_C, ctrl, vcl::mrCancel, false},
      {"Ctrl+X, Annulla", Qt::Key_X, ctrl, vcl::mrCancel, false},
      {"Ctrl+V, Annulla", Qt::Key_V, ctrl, vcl::mrCancel, false},
      {"Ctrl+Del, OK", Qt::Key_Delete, ctrl, vcl::mrOk, true},  // last: the row is gone
  };
  struct Window {
    TArchivio which;
    const char *table, *order, *text_column;
  };
  for (const Window &w : {Window{TArchivio::Testate, "Riviste", "Barcode", "Nome"},
                          Window{TArchivio::Giacenze, "Giacenza", "Barcode18", "Testata"}}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(w.table) + ", " + c.name);
      const QString table = QLatin1String(w.table), order = QLatin1String(w.order);
      QStringList expected = TableRows(table, order);
      ASSERT_GE(expected.size(), 2);
      QStringList asked;
      QString current_key;
      const auto before = vcl::SetDialogResponder([&](vcl::TDialogRequest &r) {
        asked << r.text;
        return c.answer;
      });
      // A dialog the key opens (columns, save as) is closed as a person
      // closes it, unanswered.
      QTimer closer;
      closer.setInterval(20);
      QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != form_.Handle()->window()) modal->close();
      });
      closer.start();
      Browse(w.which, [&] {
        vcl::TDataSet *ds = form_.griglia->DataSource()->DataSet();
        ds->Last();
        current_key = ds->FieldByName(order)->AsString();
        form_.griglia->SetFocus();
        form_.griglia->SetSelectedIndex(GridColumn(QLatin1String(w.text_column))->Index());
        // With the text the keyboard gives the key: Delete types 127, Esc
        // 27, Ctrl with a letter its control character.
        QString text;
        if (c.key == Qt::Key_Delete) text = QString(QChar(0x7F));
        if (c.key == Qt::Key_Escape) text = QString(QChar(0x1B));
        if (c.mods == ctrl && c.key >= Qt::Key_A && c.key <= Qt::Key_Z) text = QString(QChar(c.key - Qt::Key_A + 1));
        QTest::sendKeyEvent(QTest::Click, form_.griglia->Handle(), c.key, text, c.mods);
        PressInBrowser(form_, Qt::Key_Up);
      });
      vcl::SetDialogResponder(before);
      if (c.deletes) {
        EXPECT_EQ(asked.size(), 1);
        expected.removeIf([&](const QString &row) { return row.split(QStringLiteral(" | ")).contains(current_key); });
        EXPECT_EQ(expected.size(), 1);
      }
      const QStringList rows = TableRows(table, order);
      EXPECT_EQ(rows, expected);
      EXPECT_FALSE(rows.join('\n').contains(QChar(0x7F)));
      EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
    }
  }
}

// What the grids refuse is said in Italian, and nothing is written: an
// impossible date, a new title without its code, a new article under a code
// that is already there.
TEST_F(Archivio, TheGridsRefuseInItalian) {
  vcl::InitApplication();
  QStringList shown;
  auto before = vcl::Application->ShowExceptionSlot;
  vcl::Application->ShowExceptionSlot = [&](const QString &, const QString &text) { shown << text; };
  const QStringList stock = TableRows(QStringLiteral("Giacenza"), QStringLiteral("Barcode18"));
  const QStringList titles = TableRows(QStringLiteral("Riviste"), QStringLiteral("Barcode"));
  Browse(TArchivio::Giacenze, [&] {
    TypeOverCell(QStringLiteral("Ucarico"), QStringLiteral("31/02/2026"));
    PressInBrowser(form_, Qt::Key_Escape);
  });
  Browse(TArchivio::Testate, [&] {
    form_.griglia->SetFocus();
    form_.griglia->SetSelectedIndex(GridColumn(QStringLiteral("Nome"))->Index());
    PressInBrowser(form_, Qt::Key_End, Qt::ControlModifier);
    PressInBrowser(form_, Qt::Key_Down);
    TypeInBrowser(form_, QStringLiteral("Senza codice"));
    PressInBrowser(form_, Qt::Key_Return);
    PressInBrowser(form_, Qt::Key_Escape);
    PressInBrowser(form_, Qt::Key_Escape);
  });
  // A new stock row under a code that is already there.
  Browse(TArchivio::Giacenze, [&] {
    form_.griglia->SetFocus();
    form_.griglia->SetSelectedIndex(GridColumn(QStringLiteral("Barcode18"))->Index());
    PressInBrowser(form_, Qt::Key_End, Qt::ControlModifier);
    PressInBrowser(form_, Qt::Key_Down);
    TypeInBrowser(form_, kStocked);
    PressInBrowser(form_, Qt::Key_Return);
    PressInBrowser(form_, Qt::Key_Escape);
    PressInBrowser(form_, Qt::Key_Escape);
  });
  vcl::Application->ShowExceptionSlot = before;
  ASSERT_EQ(shown.size(), 3) << shown.join('\n').toStdString();
  EXPECT_EQ(shown[0], QString::fromUtf8("'31/02/2026' non è una data valida per il campo 'Ucarico'"));
  EXPECT_EQ(shown[1], QString::fromUtf8("Il campo «Barcode» è la chiave della tabella e non può restare vuoto: "
                                        "scrivere un valore."));
  EXPECT_EQ(shown[2], QString::fromUtf8("Modifica non salvata: il valore del campo «Barcode18» c'è già in un'altra "
                                        "riga, e la tabella non lo ammette ripetuto. Scrivere un valore diverso, o "
                                        "annullare la modifica con Esc."));
  EXPECT_EQ(TableRows(QStringLiteral("Giacenza"), QStringLiteral("Barcode18")), stock);
  EXPECT_EQ(TableRows(QStringLiteral("Riviste"), QStringLiteral("Barcode")), titles);
}

// The failures the browser shows come up as the real program's message box
// (its own modal loop, over the browser), answered with Enter as a person
// answers it: the press to the box, the release to the window that has the
// keys once the box is gone.
struct AnsweredBoxes {
  QStringList shown;
  std::function<void(const QString &, const QString &)> before;
  QTimer answer;

  // `late`: the box stays inactive while it is up, as under a window
  // manager that makes it active a moment after it shows: meanwhile the
  // browser's editor still has the keys.
  explicit AnsweredBoxes(bool late = false) {
    vcl::InitApplication();
    before = vcl::Application->ShowExceptionSlot;
    vcl::Application->ShowExceptionSlot = [this, late](const QString &title, const QString &text) {
      shown << text;
      vcl::TAsAForm<QMessageBox> box(QMessageBox::Critical, title, text, QMessageBox::Ok, QApplication::activeWindow());
      if (late) {
        box.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        box.setAttribute(Qt::WA_ShowWithoutActivating);
      }
      box.exec();
    };
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible() || box->windowHandle() == nullptr) return;
      QTest::keyPress(box->windowHandle(), Qt::Key_Return);
      QWindow *keys = QGuiApplication::focusWindow();
      QTest::keyRelease(keys != nullptr ? keys : box->windowHandle(), Qt::Key_Return);
    });
    answer.start();
  }
  ~AnsweredBoxes() { vcl::Application->ShowExceptionSlot = before; }
  AnsweredBoxes(const AnsweredBoxes &) = delete;
  AnsweredBoxes &operator=(const AnsweredBoxes &) = delete;
};

// A click on the grid at the middle of a cell, through the browser's window.
void ClickCell(TTestateForm &form, int row, int column) {
  const vcl::TRect r = form.griglia->CellRect(row, column);
  QWidget *grid = form.griglia->Handle();
  const QPoint at = grid->mapTo(grid->window(), QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  QTest::mouseClick(grid->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

void KeysToWindow(TTestateForm &form, const QString &text) {
  for (QChar c : text) QTest::keyClick(form.Handle()->windowHandle(), c.toLatin1());
}

// The editor of the current cell open, a click on another row's price, a
// text that is no number and Enter: the refusal is shown once, nothing
// breaks (the focus left the editor while its own change was running), the
// editor keeps what was typed, and Esc shows the stored price again.
TEST_F(Archivio, ARefusedEditInAnotherRowIsShownOnceAndCorrected) {
  AnsweredBoxes boxes;
  const QStringList titles = TableRows(QStringLiteral("Riviste"), QStringLiteral("Barcode"));
  QString kept, after_esc, stored;
  bool opened = false;
  Browse(TArchivio::Testate, [&] {
    QApplication::setActiveWindow(form_.Handle());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.Handle()));
    vcl::TDBGrid *grid = form_.griglia;
    grid->SetFocus();
    const int current = grid->CurrentRow();
    ASSERT_GE(current, 0);
    ClickCell(form_, current, grid->SelectedIndex());
    opened = grid->InplaceEditor() != nullptr;
    const int other = current == 0 ? 1 : 0;
    const int price = GridColumn(QStringLiteral("Prezzo_A"))->Index();
    stored = grid->CellText(other, price);
    ClickCell(form_, other, price);
    KeysToWindow(form_, QStringLiteral("abc"));
    QTest::keyClick(form_.Handle()->windowHandle(), Qt::Key_Return);
    for (int i = 0; i < 20; ++i) QTest::qWait(10);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    kept = grid->InplaceEditor()->Text();
    QTest::keyClick(form_.Handle()->windowHandle(), Qt::Key_Escape);
    after_esc = grid->CellText(grid->CurrentRow(), price);
  });
  EXPECT_TRUE(opened);
  EXPECT_EQ(boxes.shown, QStringList{QString::fromUtf8("'abc' non è un numero valido per il campo 'Prezzo_A'")});
  EXPECT_EQ(kept, QStringLiteral("abc"));
  EXPECT_EQ(after_esc, stored);
  EXPECT_EQ(TableRows(QStringLiteral("Riviste"), QStringLiteral("Barcode")), titles);
}

// A refused date with Enter-as-Tab on, as in the program, and the box made
// active late: the Tab typed behind the Enter does not try the date again
// (one box), the editor keeps what was typed and takes keys, Esc shows the
// stored date, and a good date typed over the refused one is stored.
TEST_F(Archivio, ARefusedDateIsShownOnceAndCanBeCorrected) {
  ext::TEnterAsTab enter_as_tab(nullptr);
  enter_as_tab.AttachToApplication();
  AnsweredBoxes boxes(true);
  QString kept, after_backspace, after_esc, stored;
  Browse(TArchivio::Giacenze, [&] {
    QApplication::setActiveWindow(form_.Handle());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.Handle()));
    vcl::TDataSet *ds = form_.griglia->DataSource()->DataSet();
    ASSERT_TRUE(ds->Locate(QStringLiteral("Barcode18"), kStocked, {}));
    const int column = GridColumn(QStringLiteral("Ucarico"))->Index();
    stored = form_.griglia->CellText(form_.griglia->CurrentRow(), column);
    TypeOverCell(QStringLiteral("Ucarico"), QStringLiteral("31/02/2026"));
    for (int i = 0; i < 10; ++i) QTest::qWait(10);
    ASSERT_NE(form_.griglia->InplaceEditor(), nullptr);
    kept = form_.griglia->InplaceEditor()->Text();
    PressInBrowser(form_, Qt::Key_Backspace);
    ASSERT_NE(form_.griglia->InplaceEditor(), nullptr);
    after_backspace = form_.griglia->InplaceEditor()->Text();
    PressInBrowser(form_, Qt::Key_Escape);
    after_esc = form_.griglia->CellText(form_.griglia->CurrentRow(), column);
    TypeOverCell(QStringLiteral("Ucarico"), QStringLiteral("31/02/2026"));
    for (int i = 0; i < 10; ++i) QTest::qWait(10);
    ASSERT_NE(form_.griglia->InplaceEditor(), nullptr);
    form_.griglia->InplaceEditor()->SelectAll();
    TypeInBrowser(form_, QStringLiteral("15/03/2026"));
    PressInBrowser(form_, Qt::Key_Return);
    for (int i = 0; i < 10; ++i) QTest::qWait(10);
  });
  const QString refusal = QString::fromUtf8("'31/02/2026' non è una data valida per il campo 'Ucarico'");
  EXPECT_EQ(boxes.shown, (QStringList{refusal, refusal}));
  EXPECT_EQ(kept, QStringLiteral("31/02/2026"));
  EXPECT_EQ(after_backspace, QStringLiteral("31/02/202"));
  EXPECT_EQ(after_esc, stored);
  const QStringList rows = TableRows(QStringLiteral("Giacenza"), QStringLiteral("Barcode18"));
  const auto row = std::find_if(rows.begin(), rows.end(), [](const QString &r) { return r.startsWith(kStocked); });
  ASSERT_NE(row, rows.end());
  EXPECT_TRUE(row->contains(QStringLiteral("15/03/2026"))) << row->toStdString();
}

TEST_F(Archivio, AFailureInsideStillPutsTheOrderBack) {
  TArchivioLogic runner(&logic_);
  int pumped = 0;
  runner.ProcessMessages = [&] { ++pumped; };
  EXPECT_THROW(runner.Run(TArchivio::Testate,
                          [&](const TArchivioUse &use) {
                            TArchivioLogic::SortByColumn(use.source, QStringLiteral("Nome"));
                            throw rtl::Exception(QStringLiteral("rotto"));
                          }),
               rtl::Exception);
  EXPECT_EQ(pumped, 1);
  EXPECT_EQ(logic_.lb_showrivista, QStringLiteral("..."));
  EXPECT_EQ(logic_.riviste->SortedBy(), QStringList({"Barcode"}));
}

// The main window's tool button and menu item open the browser on their
// table, and the status label shows the opening text while it is open.
TEST_F(DataFolder, MainWindowOpensTheStockArchive) {
  const QString saved_dir = QDir::currentPath();
  QDir::setCurrent(dir_.path());
  vcl::InitApplication();
  QStringList shown_errors;
  vcl::Application->ShowExceptionSlot = [&](const QString &, const QString &text) { shown_errors << text; };
  auto form = std::make_unique<TMenuForm>(nullptr);
  form->Show();
  for (int i = 0; i < 50 && !form->Started(); ++i) QTest::qWait(10);
  ASSERT_TRUE(form->Started());
  EXPECT_EQ(form->btn_archivio->Hint(), QStringLiteral("Gestione Testate"));
  EXPECT_EQ(form->btn_giacenze->Hint(), QStringLiteral("Gestione Giacenze"));
  EXPECT_EQ(form->mnu_testate->Caption(), QStringLiteral("&Testate"));
  EXPECT_EQ(form->mnu_giacenze->Caption(), QStringLiteral("&Giacenze"));

  QString status, caption;
  vcl::TDataSource *shown = nullptr;
  // The command pumps messages before the window shows: wait for it.
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (form->TestateForm == nullptr || !form->TestateForm->Visible()) return;
    poll.stop();
    status = form->lb_showrivista->Caption();
    caption = form->TestateForm->Caption();
    shown = form->TestateForm->griglia->DataSource();
    form->TestateForm->Close();
  });
  poll.start();
  form->mnu_giacenze->Click();
  EXPECT_EQ(status, QStringLiteral("Apertura archivio giacenze ..."));
  EXPECT_EQ(caption, QStringLiteral("Gestione Giacenze"));
  EXPECT_EQ(shown, form->Logic->ds_giacenze);
  EXPECT_EQ(form->lb_showrivista->Caption(), QStringLiteral("..."));
  EXPECT_TRUE(shown_errors.isEmpty()) << shown_errors.join('\n').toStdString();
  form.reset();
  vcl::Application->ShowExceptionSlot = nullptr;
  QDir::setCurrent(saved_dir);
}

}  // namespace
}  // namespace app::testing
