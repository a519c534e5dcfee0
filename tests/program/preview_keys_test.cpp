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

  static QString Xdotool(const QStringList &args) {
    QProcess x;
    x.start(QStringLiteral("xdotool"), args);
    if (!x.waitForFinished(10000)) {
      x.kill();
      x.waitForFinished();
      return QString();
    }
    return QString::fromLocal8Bit(x.readAllStandardOutput()).trimmed();
  }
  // The program's shown windows, each with its title.
  static QMap<QString, QString> Windows(qint64 pid) {
    QMap<QString, QString> out;
    const QString ids = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(pid), QStringLiteral("--name"), QStringLiteral(".")});
    for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      out.insert(id, Xdotool({QStringLiteral("getwindowname"), id}));
    return out;
  }
  // The first shown window of the program not in `known`, or an empty id.
  static QString WaitForNewWindow(ProgramRun &run, const QStringList &known) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Patience(15000) && run.Running()) {
      const QMap<QString, QString> shown = Windows(run.Pid());
      for (auto it = shown.begin(); it != shown.end(); ++it)
        if (!known.contains(it.key())) return it.key();
      QThread::msleep(50);
    }
    return QString();
  }
  // The program's window whose title starts with `title`, or an empty id.
  static QString Titled(ProgramRun &run, const QString &title) {
    const unsigned long id = run.WindowTitled(title);
    return id != 0 ? QString::number(id) : QString();
  }
  static void KeyTo(const QString &window, const QString &key) {
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    Xdotool({QStringLiteral("key"), key});
  }
  // The menu bar's "Stampe" (F10, two to the right: Alt+T is "&Testate")
  // pops up the lists; L takes "&Lista Giacenze" (the menu has the
  // keyboard, so the keys go to no window in particular). The selection's
  // window, or an empty id.
  static QString StockListSelection(ProgramRun &run) {
    if (!run.Key(QStringLiteral("F10"))) return QString();
    for (const char *key : {"Right", "Right", "Return", "l"}) {
      QThread::msleep(250);
      Xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
    }
    return Titled(run, QStringLiteral("Stampa Giacenze"));
  }
  static bool Gone(ProgramRun &run, const QString &window) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
      if (!Windows(run.Pid()).contains(window)) return true;
      QThread::msleep(50);
    }
    return false;
  }
  // Alt+C closes the preview, Esc the selection if it is still there, and
  // "Uscita" ends the program as usual.
  static void CloseListAndEnd(ProgramRun &run, const QString &preview, const QString &selection) {
    KeyTo(preview, QStringLiteral("alt+c"));
    EXPECT_TRUE(Gone(run, preview));
    if (Windows(run.Pid()).contains(selection)) KeyTo(selection, QStringLiteral("Escape"));
    EXPECT_TRUE(Gone(run, selection));
    ASSERT_TRUE(run.Key(QStringLiteral("alt+u")));  // "Uscita"
    EXPECT_EQ(run.WaitForExit(), 0) << run.Log().toStdString();
    EXPECT_FALSE(run.Crashed());
  }
};

TEST_F(PreviewKeysTest, AltSInThePreviewOpensThePrintDialog) {
  DataFolder folder;
  ProgramRun run(folder);
  ASSERT_TRUE(run.WaitForLog(QStringLiteral("start-up: archives open"))) << run.Log().toStdString();
  const QString main = QString::number(run.MainWindow());

  const QString selection = StockListSelection(run);
  ASSERT_FALSE(selection.isEmpty()) << run.Log().toStdString();
  KeyTo(selection, QStringLiteral("alt+s"));
  const QString preview = Titled(run, QStringLiteral("Anteprima"));
  ASSERT_FALSE(preview.isEmpty()) << run.Log().toStdString();

  // Alt+S in the preview: the print dialog.
  KeyTo(preview, QStringLiteral("alt+s"));
  const QString dialog = WaitForNewWindow(run, {main, selection, preview});
  ASSERT_FALSE(dialog.isEmpty()) << "no print dialog: " << run.Log().toStdString();
  const QString title = Xdotool({QStringLiteral("getwindowname"), dialog});
  EXPECT_TRUE(title.contains(QStringLiteral("Stampa")) || title.contains(QStringLiteral("Print")))
      << title.toStdString();
  KeyTo(dialog, QStringLiteral("Escape"));
  EXPECT_TRUE(Gone(run, dialog));

  CloseListAndEnd(run, preview, selection);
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

  const QString selection = StockListSelection(run);
  ASSERT_FALSE(selection.isEmpty()) << run.Log().toStdString();
  KeyTo(selection, QStringLiteral("alt+s"));
  const QString preview = Titled(run, QStringLiteral("Anteprima"));
  ASSERT_FALSE(preview.isEmpty()) << "no preview: " << run.Log().toStdString();
  EXPECT_TRUE(run.Running());

  CloseListAndEnd(run, preview, selection);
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
    const QString main = QString::number(run.MainWindow());

    const QString selection = StockListSelection(run);
    ASSERT_FALSE(selection.isEmpty()) << run.Log().toStdString();
    KeyTo(selection, QStringLiteral("alt+s"));
    const QString box = WaitForNewWindow(run, {main, selection});
    ASSERT_FALSE(box.isEmpty()) << "no message: " << run.Log().toStdString();
    const QStringList shown = ShownMessages(run.Log());
    ASSERT_EQ(shown.size(), 1) << run.Log().toStdString();
    EXPECT_TRUE(shown[0].contains(QString::fromUtf8("Non è stato possibile terminare la fase di caricamento")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(c.cause)) << shown[0].toStdString();
    for (const QString &title : Windows(run.Pid())) EXPECT_FALSE(title.startsWith(QStringLiteral("Anteprima")));
    KeyTo(box, QStringLiteral("Return"));
    EXPECT_TRUE(Gone(run, box));
    for (const QString &title : Windows(run.Pid())) EXPECT_FALSE(title.startsWith(QStringLiteral("Anteprima")));

    if (Windows(run.Pid()).contains(selection)) KeyTo(selection, QStringLiteral("Escape"));
    EXPECT_TRUE(Gone(run, selection));
    ASSERT_TRUE(run.Key(QStringLiteral("alt+u")));  // "Uscita"
    EXPECT_EQ(run.WaitForExit(), 0) << run.Log().toStdString();
    EXPECT_FALSE(run.Crashed());
  }
}

}  // namespace
}  // namespace program_test
