// Dialogs answer through the responder without showing a window, with the
// Italian captions and button texts, the platform's default and cancel
// buttons, and the file dialogs' filters, default extension and overwrite
// prompt.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"

using namespace vcl;

namespace {

// Installs a responder for one test and records every request.
class Responding : public ::testing::Test {
 protected:
  // Each test gets a responder that stores a copy of every request in seen. It answers with
  // answer's result, or mrOk when answer is empty. SetDialogResponder returns the responder it
  // replaces, which TearDown puts back.
  void SetUp() override {
    previous_ = SetDialogResponder([this](TDialogRequest &r) {
      // The copy is taken before answer runs, so seen holds each request as the dialog built it,
      // not as answer changed it.
      seen.push_back(r);
      return answer ? answer(r) : mrOk;
    });
  }
  void TearDown() override { SetDialogResponder(previous_); }

  std::vector<TDialogRequest> seen;
  std::function<TModalResult(TDialogRequest &)> answer;

 private:
  TDialogResponder previous_;
};

}  // namespace

// MessageDlg takes its caption from the dialog type and uses Italian button texts. default_button
// and cancel_button index into buttons and results, and cancel_button is -1 when no button
// cancels.
TEST_F(Responding, MessageDlgShowsItalianTextsAndReturnsTheAnswer) {
  answer = [](TDialogRequest &) { return mrNo; };
  EXPECT_EQ(MessageDlg(QStringLiteral("Cancellare la testata?"), mtConfirmation, {mbYes, mbNo}), mrNo);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, QStringLiteral("Conferma"));
  EXPECT_EQ(seen[0].text, QStringLiteral("Cancellare la testata?"));
  EXPECT_EQ(seen[0].buttons, (QStringList{QStringLiteral("&Sì"), QStringLiteral("&No")}));
  EXPECT_EQ(seen[0].results, (std::vector<TModalResult>{mrYes, mrNo}));
  EXPECT_EQ(seen[0].default_button, 0);
  EXPECT_EQ(seen[0].cancel_button, 1);

  // This responder answers with the default button's result. For Abort, Retry, Ignore that is
  // index 1, Retry.
  answer = [](TDialogRequest &r) { return r.results[size_t(r.default_button)]; };
  EXPECT_EQ(MessageDlg(QStringLiteral("x"), mtWarning, mbAbortRetryIgnore), mrRetry);
  EXPECT_EQ(seen.back().caption, QStringLiteral("Attenzione"));
  EXPECT_EQ(seen.back().buttons,
            (QStringList{QStringLiteral("&Interrompi"), QStringLiteral("&Riprova"), QStringLiteral("&Ignora")}));
  EXPECT_EQ(seen.back().cancel_button, -1);

  // Buttons appear in the platform's order, whatever order they are given in.
  MessageDlg(QStringLiteral("x"), mtError, {mbCancel, mbAll, mbOK});
  EXPECT_EQ(seen.back().caption, QStringLiteral("Errore"));
  // Given as Cancel, All, OK, the buttons come out as OK, Annulla, Tutti. OK is the default at
  // index 0 and Annulla cancels at index 1.
  EXPECT_EQ(seen.back().buttons,
            (QStringList{QStringLiteral("OK"), QStringLiteral("Annulla"), QStringLiteral("&Tutti")}));
  EXPECT_EQ(seen.back().default_button, 0);
  EXPECT_EQ(seen.back().cancel_button, 1);
  // An empty button set still gives a single OK.
  MessageDlg(QStringLiteral("x"), mtInformation, {});
  EXPECT_EQ(seen.back().caption, QStringLiteral("Informazione"));
  EXPECT_EQ(seen.back().buttons, QStringList{QStringLiteral("OK")});

  // A question whose safe answer is No can make No the default.
  EXPECT_EQ(MessageDlgCaption(QStringLiteral("Eliminare?"), QStringLiteral("Attenzione"), mtConfirmation, {mbYes, mbNo},
                              mbNo),
            mrNo);
  // The last argument makes No the default, index 1. The caption given overrides the one the type
  // would give.
  EXPECT_EQ(seen.back().default_button, 1);
  EXPECT_EQ(seen.back().caption, QStringLiteral("Attenzione"));

  // ShowMessage and mtCustom take the application title as caption. The title is set back after
  // the check so it does not carry into other tests.
  SetApplicationTitle(QStringLiteral("Gestione Orbisca"));
  ShowMessage(QStringLiteral("Fatto"));
  EXPECT_EQ(seen.back().caption, QStringLiteral("Gestione Orbisca"));
  EXPECT_EQ(DialogTypeCaption(mtCustom), QStringLiteral("Gestione Orbisca"));
  SetApplicationTitle(QString());
}

// InputQuery copies the responder's value back only on mrOk. On mrCancel it returns false and the
// variable keeps "vecchio". InputBox on cancel returns its default, "d".
TEST_F(Responding, InputQueryChangesTheValueOnlyWhenConfirmed) {
  answer = [](TDialogRequest &r) {
    r.value = QStringLiteral("nuovo");
    return mrCancel;
  };
  QString value = QStringLiteral("vecchio");
  EXPECT_FALSE(InputQuery(QStringLiteral("Titolo"), QStringLiteral("Nome:"), value));
  EXPECT_EQ(value, QStringLiteral("vecchio"));
  EXPECT_EQ(seen.back().buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Annulla")}));
  EXPECT_EQ(InputBox(QStringLiteral("T"), QStringLiteral("P"), QStringLiteral("d")), QStringLiteral("d"));
  answer = [](TDialogRequest &r) {
    // The request starts with the caller's current value.
    EXPECT_EQ(r.value, QStringLiteral("vecchio"));
    r.value = QStringLiteral("nuovo");
    return mrOk;
  };
  EXPECT_TRUE(InputQuery(QStringLiteral("Titolo"), QStringLiteral("Nome:"), value));
  EXPECT_EQ(value, QStringLiteral("nuovo"));
}

// The typed name "elenco" gets DefaultExt kvf even though filter 2 is "*.*". It becomes
// elenco.kvf, the file created here, so the overwrite prompt follows. Refusing that prompt makes
// Execute return false and leaves FileName empty.
TEST_F(Responding, SaveDialogAddsTheExtensionAndAsksBeforeOverwriting) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // An empty elenco.kvf is created so that the overwrite question has a file to ask about.
  QFile existing(dir.filePath("elenco.kvf"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();

  TSaveDialog save;
  save.SetFilter(QStringLiteral("Modelli (*.kvf)|*.kvf|Tutti i file|*.*"));
  save.SetFilterIndex(1);
  save.SetDefaultExt(QStringLiteral("kvf"));
  save.SetInitialDir(dir.path());
  save.SetOptions(save.Options() + ofOverwritePrompt);
  // The user types a name without extension, then refuses to overwrite.
  answer = [](TDialogRequest &r) {
    if (r.kind == TDialogKind::Save) {
      r.value = QStringLiteral("elenco");
      r.filter_index = 2;
      return mrOk;
    }
    return mrNo;
  };
  // There are two requests: the save dialog, then the overwrite question shown as a message.
  EXPECT_FALSE(save.Execute());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].filter, QStringLiteral("Modelli (*.kvf)|*.kvf|Tutti i file|*.*"));
  EXPECT_EQ(seen[1].caption, QStringLiteral("Attenzione"));
  EXPECT_TRUE(seen[1].text.contains(QStringLiteral("esiste già")));
  EXPECT_EQ(save.FileName(), QString());

  answer = [](TDialogRequest &r) {
    if (r.kind == TDialogKind::Save) r.value = QStringLiteral("elenco");
    return r.kind == TDialogKind::Save ? mrOk : mrYes;
  };
  // Answering Yes accepts the name, joined to InitialDir with the default extension. The extension
  // matches DefaultExt, so ofExtensionDifferent is not set.
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName(), dir.filePath("elenco.kvf"));
  EXPECT_FALSE(save.Options().Contains(ofExtensionDifferent));

  // A new file needs no question; another extension is noted.
  answer = [](TDialogRequest &r) {
    r.value = QStringLiteral("nuovo.txt");
    return mrOk;
  };
  const size_t before = seen.size();
  // nuovo.txt does not exist, so only the save request is made. Its .txt differs from kvf, so the
  // flag is set.
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(seen.size(), before + 1);
  EXPECT_TRUE(save.Options().Contains(ofExtensionDifferent));

  answer = [](TDialogRequest &) { return mrCancel; };
  EXPECT_FALSE(save.Execute());
  // A cancelled dialog keeps the FileName from the last accepted one.
  EXPECT_EQ(save.FileName(), dir.filePath("nuovo.txt"));
}

TEST_F(Responding, OpenDialogChecksTheFileAndFiltersConvert) {
  // Each "description|patterns" pair becomes one Qt filter, with the patterns split on ";" and put
  // in parentheses separated by spaces. A description that already ends in its pattern list does
  // not get a second one.
  EXPECT_EQ(TOpenDialog::QtFilters(QStringLiteral("Immagini|*.bmp;*.ico|Tutti|*.*")),
            (QStringList{QStringLiteral("Immagini (*.bmp *.ico)"), QStringLiteral("Tutti (*.*)")}));
  EXPECT_EQ(TOpenDialog::QtFilters(QStringLiteral("Report files (*.kvp)|*.kvp|Testo (*.txt;*.csv)|*.txt;*.csv")),
            (QStringList{QStringLiteral("Report files (*.kvp)"), QStringLiteral("Testo (*.txt *.csv)")}));
  TOpenDialog open;
  open.SetOptions(open.Options() + ofFileMustExist);
  answer = [](TDialogRequest &r) {
    if (r.kind == TDialogKind::Open) r.value = QStringLiteral("/nessuna/cartella/file.bmp");
    return mrOk;
  };
  // With ofFileMustExist, a path to no existing file fails Execute and is reported in a message
  // request.
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(seen.back().kind, TDialogKind::Message);
  EXPECT_TRUE(seen.back().text.contains(QStringLiteral("File non trovato")));
}

// Each dialog hands its current values to the responder and reads back what the responder changed.
// The font dialog keeps its size 8 on mrCancel and takes 14 only on mrOk. A from/to page pair sets
// the print range to page numbers.
TEST_F(Responding, ColourAndFontDialogsTakeTheAnswer) {
  TColorDialog color;
  color.SetColor(clRed);
  answer = [](TDialogRequest &r) {
    EXPECT_EQ(r.color, clRed);
    r.color = clTeal;
    return mrOk;
  };
  EXPECT_TRUE(color.Execute());
  EXPECT_EQ(color.Color(), clTeal);

  TFontDialog font;
  font.Font()->SetName(QStringLiteral("Arial"));
  answer = [](TDialogRequest &r) {
    r.font->SetSize(14);
    r.font->SetStyle({fsBold});
    return mrCancel;
  };
  EXPECT_FALSE(font.Execute());
  EXPECT_EQ(font.Font()->Size(), 8);
  answer = [](TDialogRequest &r) {
    r.font->SetSize(14);
    return mrOk;
  };
  EXPECT_TRUE(font.Execute());
  EXPECT_EQ(font.Font()->Size(), 14);
  EXPECT_EQ(font.Font()->Name(), QStringLiteral("Arial"));

  TPrintDialog print;
  answer = [](TDialogRequest &r) {
    r.copies = 3;
    r.from_page = 2;
    r.to_page = 4;
    return mrOk;
  };
  EXPECT_TRUE(print.Execute());
  EXPECT_EQ(print.Copies(), 3);
  EXPECT_EQ(print.FromPage(), 2);
  EXPECT_EQ(print.PrintRange(), prPageNums);
}

// Without a responder the real window opens, with the same texts; pressing
// one of its buttons gives that button's result.
TEST(RealDialogs, MessageBoxShowsTheItalianButtonsAndAnswers) {
  QStringList shown;
  QString title;
  int attempts = 0;
  // press polls every 20 ms for the modal message box, at most 200 times. Once the box is open it
  // records the title and button texts, then clicks "&No", or rejects the box if there is no such
  // button.
  std::function<void()> press = [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (box == nullptr) {
      // Not open yet; after a few seconds give up rather than hang.
      if (++attempts < 200) QTimer::singleShot(20, press);
      return;
    }
    title = box->windowTitle();
    QAbstractButton *no = nullptr;
    for (QAbstractButton *b : box->buttons()) {
      shown << b->text();
      if (b->text() == QStringLiteral("&No")) no = b;
    }
    if (no != nullptr) {
      no->click();
    } else {
      box->reject();
    }
  };
  // MessageDlg blocks in the box's modal loop, so the timer is started first and fires from inside
  // that loop.
  QTimer::singleShot(0, press);
  const TModalResult r = MessageDlg(QStringLiteral("Uscire?"), mtConfirmation, {mbYes, mbNo, mbCancel});
  EXPECT_EQ(r, mrNo);
  EXPECT_EQ(title, QStringLiteral("Conferma"));
  // Sorting makes the check independent of the order the platform gives the buttons.
  shown.sort();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("&No"), QStringLiteral("&Sì"), QStringLiteral("Annulla")}));
}

// A message over a form hands the keys back to it as it goes (the offscreen
// platform, as an X server without a window manager, gives them to no
// window): the form is active again when the message is answered.
TEST(RealDialogs, TheWindowUnderAMessageHasTheKeysAgainOnceItIsAnswered) {
  InitApplication();
  TForm form(nullptr);
  form.SetBounds(50, 50, 300, 200);
  form.Show();
  // The form must be active before the message opens, so that the check at the end measures its
  // return.
  QApplication::setActiveWindow(form.Handle());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Handle()));
  bool answered = false;
  std::function<void()> press = [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // The Return key is sent only once the box is both modal and the active window, so the key
    // reaches it.
    if (box == nullptr || QApplication::activeWindow() != box) {
      QTimer::singleShot(20, press);
      return;
    }
    answered = true;
    QTest::keyClick(box, Qt::Key_Return);
  };
  QTimer::singleShot(0, press);
  EXPECT_EQ(MessageDlg(QStringLiteral("Codice non valido."), mtError, {mbOK}), mrOk);
  EXPECT_TRUE(answered);
  // qWaitFor polls until the form is the active window again, or the wait times out.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.Handle(); }));
  form.Hide();
}

// The print dialog, "Opzioni >>" page included, speaks Italian: the words
// Qt's own translation leaves in English are put in Italian too.
TEST(RealDialogs, ThePrintDialogsOptionsAreItalian) {
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_it.qm")))
    GTEST_SKIP() << "Qt's Italian translations are not installed (scripts/setup installs them)";
  InitApplication();
  QStringList texts;
  int attempts = 0;
  std::function<void()> read = [&] {
    auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (dlg == nullptr) {
      if (++attempts < 200) QTimer::singleShot(20, read);
      return;
    }
    // The options page as the user opens it.
    for (QAbstractButton *b : dlg->findChildren<QAbstractButton *>())
      if (b->text().startsWith(QStringLiteral("&Opzioni"))) b->click();
    for (QLabel *l : dlg->findChildren<QLabel *>()) texts << l->text();
    for (QAbstractButton *b : dlg->findChildren<QAbstractButton *>()) texts << b->text();
    for (QGroupBox *g : dlg->findChildren<QGroupBox *>()) texts << g->title();
    for (QTabWidget *t : dlg->findChildren<QTabWidget *>())
      for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
    for (QComboBox *c : dlg->findChildren<QComboBox *>())
      for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    // Rejecting the dialog makes Execute return false.
    dlg->reject();
  };
  QTimer::singleShot(0, read);
  TPrintDialog print(nullptr);
  EXPECT_FALSE(print.Execute());
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_TRUE(texts.contains(QStringLiteral("Copie")));
  // None of these English words may appear as a whole text anywhere in the dialog.
  for (const char *english : {"Pages", "Double Sided Printing", "Long side binding", "Short side binding", "Off",
                              "Print", "Cancel", "Options", "Copies", "Collate", "Reverse"})
    EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english;
  EXPECT_TRUE(texts.contains(QStringLiteral("Pagine")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Stampa fronte/retro")));
}
