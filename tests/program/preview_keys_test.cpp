// The print preview of the real program at the keyboard: the stock list
// asked for through the menu bar's "S&tampe", printed to the preview from the selection
// window with Alt+S, and in the preview Alt+S ("&Stampa") opens the print
// dialog; Esc closes the dialog, Alt+C ("&Chiudi") the preview, and the
// program still ends with status 0.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "tests/program/program_fixture.h"

namespace program_test {
namespace {

class PreviewKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString why = WhyNotRunnable();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
  }

  // The first shown window of the program not in `known`, or 0.
  static unsigned long WaitForNewWindow(ProgramRun &run, const QList<unsigned long> &known) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Patience(15000) && run.Running()) {
      for (const QString &id : run.Windows())
        if (!known.contains(id.toULong())) return id.toULong();
      QThread::msleep(50);
    }
    return 0;
  }
  // The shown window of the program other than the main one titled
  // `title`, or 0.
  static unsigned long TitledExactly(ProgramRun &run, const QString &title) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Patience(15000) && run.Running()) {
      for (const QString &id : run.Windows())
        if (id.toULong() != run.MainWindow() && run.Title(id.toULong()) == title) return id.toULong();
      QThread::msleep(50);
    }
    return 0;
  }
  // Whether a window titled "Anteprima..." shows.
  static bool PreviewShows(ProgramRun &run) {
    for (const QString &id : run.Windows())
      if (run.Title(id.toULong()).startsWith(QStringLiteral("Anteprima"))) return true;
    return false;
  }
  // A key to a window once it has the keyboard, which it takes as it shows.
  static bool KeyTo(ProgramRun &run, unsigned long window, const QString &key) {
    return window != 0 && run.WaitForKeyboard(window) && run.KeyToFocus(key);
  }
  // The menu bar's "Stampe" (F10, two to the right: Alt+T is "&Testate")
  // pops up the lists; L takes "&Lista Giacenze". The selection's window,
  // or 0.
  static unsigned long StockListSelection(ProgramRun &run) {
    if (!run.PickFromMenu(
            {QStringLiteral("F10"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return")},
            QStringLiteral("l")))
      return 0;
    return run.WindowTitled(QStringLiteral("Stampa Giacenze"));
  }
  // Alt+S ("&Stampa") in the selection: it goes, and the preview shows (0
  // when it does not).
  static unsigned long PrintToPreview(ProgramRun &run, unsigned long selection) {
    if (!KeyTo(run, selection, QStringLiteral("alt+s")) || !run.WaitUntilGone(selection)) return 0;
    return run.WindowTitled(QStringLiteral("Anteprima"));
  }
  // Alt+C closes the preview, which leaves the main window alone, and
  // "Uscita" ends the program as usual.
  static void CloseListAndEnd(ProgramRun &run, unsigned long preview) {
    ASSERT_TRUE(KeyTo(run, preview, QStringLiteral("alt+c")));
    EXPECT_TRUE(run.WaitUntilGone(preview));
    EXPECT_TRUE(run.OnlyTheMainWindow());
    ASSERT_TRUE(run.Key(QStringLiteral("alt+u")));  // "Uscita"
    EXPECT_EQ(run.WaitForExit(), 0) << run.Log().toStdString();
    EXPECT_FALSE(run.Crashed());
  }
};

TEST_F(PreviewKeysTest, AltSInThePreviewOpensThePrintDialog) {
  DataFolder folder;
  ProgramRun run(folder);
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("start-up: archives open"))) << run.Log().toStdString();
  const unsigned long main = run.MainWindow();

  const unsigned long selection = StockListSelection(run);
  ASSERT_NE(selection, 0UL) << run.Log().toStdString();
  const unsigned long preview = PrintToPreview(run, selection);
  ASSERT_NE(preview, 0UL) << run.Log().toStdString();

  // Alt+S in the preview: the print dialog.
  ASSERT_TRUE(KeyTo(run, preview, QStringLiteral("alt+s")));
  const unsigned long dialog = WaitForNewWindow(run, {main, preview});
  ASSERT_NE(dialog, 0UL) << "no print dialog: " << run.Log().toStdString();
  const QString title = run.Title(dialog);
  EXPECT_TRUE(title.contains(QStringLiteral("Stampa")) || title.contains(QStringLiteral("Print")))
      << title.toStdString();
  ASSERT_TRUE(KeyTo(run, dialog, QStringLiteral("Escape")));
  EXPECT_TRUE(run.WaitUntilGone(dialog));

  CloseListAndEnd(run, preview);
}

// The stock list's template as a shop customises it: a column footer band
// ("Piè di pagina colonna") with a text, put between the totals and the
// page footer. The records go after the template's last one, laid out from
// the format: a band view, then a memo view inside it, or, when `add_in`
// names one, an object of that add-in class.
QByteArray StockListWithColumnFooter(const QString &add_in = QString()) {
  QFile file(QStringLiteral(ORBISCA_LIST_TEMPLATES "/Report4_1.kvf"));
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  QByteArray bytes = file.readAll();
  auto int8 = [&](int v) { bytes += char(v & 0xFF); };
  auto int16 = [&](int v) {
    int8(v);
    int8(v >> 8);
  };
  auto int32 = [&](int v) {
    int16(v & 0xFFFF);
    int16((v >> 16) & 0xFFFF);
  };
  auto lines = [&](const QStringList &list) {
    int16(int(list.size()));
    for (const QString &line : list) {
      int16(int(line.size()));
      bytes += line.toLatin1();
    }
  };
  auto view = [&](int tag, int x, int y, int dx, int dy, int frame_typ, const QString &text, const QString &name) {
    int8(tag);
    if (tag == 10) lines({add_in});  // the add-in's class
    int8(0);                         // the first template page
    for (int v : {x, y, dx, dy}) int32(v);
    int16(0);           // flags
    int16(frame_typ);   // the band type, for a band
    int32(1);           // frame width
    int32(0);           // frame colour
    int16(0);           // frame style
    int32(0x1FFFFFFF);  // no fill
    int32(0);           // format
    lines({QString()});
    lines(text.isEmpty() ? QStringList() : QStringList{text});
    int8(1);  // visible
    int8(int(name.size()));
    bytes += name.toLatin1();
  };
  view(2, 0, 174, 1123, 22, 15, QString(), QStringLiteral("PiedeColonna"));
  if (!add_in.isEmpty()) {
    view(10, 38, 176, 40, 18, 0, QString(), QStringLiteral("Aggiunto"));
    return bytes;
  }
  view(0, 38, 176, 400, 18, 0, QStringLiteral("Fine colonna"), QStringLiteral("TestoColonna"));
  lines({QStringLiteral("Arial")});
  int32(10);  // points
  int16(0);   // style
  int32(0);   // colour
  int32(0);   // adjust
  int16(0);   // highlight: style, font colour, fill colour, on
  int32(0);
  int32(0x1FFFFFFF);
  int16(0);
  lines({QString()});  // no highlight condition
  return bytes;
}

// A list longer than a page over a template with a column footer prints to
// the preview, and the program goes on to end as usual.
TEST_F(PreviewKeysTest, StockListWithAColumnFooterShowsItsPreview) {
  DataFolder folder(0, 70);
  const QByteArray customised = StockListWithColumnFooter();
  ASSERT_FALSE(customised.isEmpty());
  QFile file(folder.File(QStringLiteral("Report4_1.kvf")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(customised);
  file.close();
  ProgramRun run(folder);
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("start-up: archives open"))) << run.Log().toStdString();
  ASSERT_NE(run.MainWindow(), 0u);

  const unsigned long selection = StockListSelection(run);
  ASSERT_NE(selection, 0UL) << run.Log().toStdString();
  const unsigned long preview = PrintToPreview(run, selection);
  ASSERT_NE(preview, 0UL) << "no preview: " << run.Log().toStdString();
  EXPECT_TRUE(run.Running());

  CloseListAndEnd(run, preview);
}

// A stock list template the program cannot use (random bytes that begin
// as the oldest templates do; an object of an add-in the program lacks)
// says so with its cause, shows no preview, and the program ends as usual.
TEST_F(PreviewKeysTest, StockListTemplateItCannotUseSaysWhyAndPrintsNothing) {
  QRandomGenerator random(36);
  QByteArray noise(20000, '\0');
  for (char &c : noise) c = char(random.bounded(256));
  noise[0] = char(random.bounded(21));
  const struct {
    QByteArray bytes;
    QString cause;
  } cases[] = {
      {noise, QString::fromUtf8("Il file non è un modello di stampa.")},
      {StockListWithColumnFooter(QStringLiteral("TkvMancanteView")),
       QStringLiteral("Oggetto non trovato : TkvMancanteView.")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cause.toStdString());
    DataFolder folder;
    QFile file(folder.File(QStringLiteral("Report4_1.kvf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    ProgramRun run(folder);
    ASSERT_TRUE(run.WaitForLog(QStringLiteral("start-up: archives open"))) << run.Log().toStdString();
    ASSERT_NE(run.MainWindow(), 0UL);

    const unsigned long selection = StockListSelection(run);
    ASSERT_NE(selection, 0UL) << run.Log().toStdString();
    ASSERT_TRUE(KeyTo(run, selection, QStringLiteral("alt+s")));
    // The message, logged as it shows (a window of the preparation may come
    // and go first).
    ASSERT_TRUE(run.WaitForLog(QStringLiteral("orbisca.dialogs: message: "))) << run.Log().toStdString();
    const QStringList shown = ShownMessages(run.Log());
    ASSERT_EQ(shown.size(), 1) << run.Log().toStdString();
    EXPECT_TRUE(shown[0].contains(QString::fromUtf8("Non è stato possibile terminare la fase di caricamento")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(c.cause)) << shown[0].toStdString();
    const unsigned long box = TitledExactly(run, shown[0].section(QStringLiteral(": "), 0, 0));
    ASSERT_NE(box, 0UL) << "no message: " << run.Log().toStdString();
    EXPECT_FALSE(PreviewShows(run));
    ASSERT_TRUE(KeyTo(run, box, QStringLiteral("Return")));
    EXPECT_TRUE(run.WaitUntilGone(box));
    EXPECT_TRUE(run.OnlyTheMainWindow());
    EXPECT_FALSE(PreviewShows(run));
    ASSERT_TRUE(run.Key(QStringLiteral("alt+u")));  // "Uscita"
    EXPECT_EQ(run.WaitForExit(), 0) << run.Log().toStdString();
    EXPECT_FALSE(run.Crashed());
  }
}

}  // namespace
}  // namespace program_test
