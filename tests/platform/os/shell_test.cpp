// Shell open resolves documents, programs and addresses, refuses what does
// not exist, and never starts anything while a test opener is set.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "platform/os/shell.h"

namespace {

void WriteFile(const QString &name, const QByteArray &text) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

void WriteScript(const QString &name, const QByteArray &body) {
  WriteFile(name, "#!/bin/sh\n" + body + "\n");
  QFile::setPermissions(name, QFile::permissions(name) | QFileDevice::ExeOwner);
}

}  // namespace

TEST(Shell, OpensDocumentsAndAddressesAndRefusesMissingFiles) {
  std::vector<os::ShellTarget> opened;
  os::ShellOpener previous = os::SetShellOpener([&](const os::ShellTarget &t) {
    opened.push_back(t);
    return true;
  });
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile doc(dir.filePath("elenco resi.pdf"));
  ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
  doc.close();
  QFile tool(dir.filePath("strumento"));
  ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
  tool.write("#!/bin/sh\n");
  tool.close();
  tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);

  EXPECT_TRUE(os::ShellExecute(QStringLiteral("open"), QStringLiteral("elenco resi.pdf"), QString(), dir.path()));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].url, QUrl::fromLocalFile(dir.filePath("elenco resi.pdf")));

  EXPECT_TRUE(os::ShellOpen(QStringLiteral("https://example.org/listino?x=1")));
  EXPECT_EQ(opened.back().url.host(), QStringLiteral("example.org"));
  EXPECT_TRUE(os::ShellOpen(QStringLiteral("mailto:edicola@example.org")));
  EXPECT_EQ(opened.back().url.scheme(), QStringLiteral("mailto"));

  EXPECT_TRUE(os::ShellExecute(QString(), dir.filePath("strumento"), QStringLiteral("-a \"due parole\"")));
  EXPECT_EQ(opened.back().program, dir.filePath("strumento"));
  EXPECT_EQ(opened.back().arguments, (QStringList{QStringLiteral("-a"), QStringLiteral("due parole")}));

  const size_t count = opened.size();
  EXPECT_FALSE(os::ShellOpen(dir.filePath("manca.pdf")));
  EXPECT_FALSE(os::ShellOpen(QString()));
  EXPECT_FALSE(os::ShellOpen(QStringLiteral("file:///nessun/file/qui.txt")));
  EXPECT_FALSE(os::ShellExecute(QStringLiteral("print"), dir.filePath("elenco resi.pdf")));
  EXPECT_EQ(opened.size(), count);
  os::SetShellOpener(previous);

  int beeps = 0;
  os::Beeper old = os::SetBeeper([&](unsigned type) { beeps += type == os::MB_ICONEXCLAMATION ? 10 : 1; });
  os::MessageBeep(os::MB_ICONEXCLAMATION);
  os::Beep();
  EXPECT_EQ(beeps, 11);
  os::SetBeeper(old);
}

// A document goes to the desktop's opener, which answers later: its
// failure (no program for the file) is the answer; one still running (a
// program showing the file) has opened it.
TEST(Shell, TheOpenersFailureIsTheAnswer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile doc(dir.filePath("manuale.pdf"));
  ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
  doc.close();
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", dir.path().toLocal8Bit() + ":" + path);
  const QByteArray data_home = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
  ASSERT_TRUE(QDir(dir.path()).mkpath("applications"));
  WriteFile(dir.filePath("applications/lettore.desktop"),
            "[Desktop Entry]\nType=Application\nName=Lettore\nExec=lettore %f\nTerminal=false\n");
  WriteScript(dir.filePath("xdg-mime"),
              "test \"$1 $2 $3\" = \"query default application/pdf\" && echo lettore.desktop");
  struct Case {
    const char *opener;
    int answer;  // 1 opened, 0 not, -1 no answer yet
  };
  for (const Case &c : {Case{"sleep 1; exit 3", 0}, Case{"exit 4", 0}, Case{"exit 0", 1},
                        Case{"echo \"$1\" > \"$0.seen\"; sleep 4", -1}}) {
    SCOPED_TRACE(c.opener);
    QFile opener(dir.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
    opener.write(QByteArray("#!/bin/sh\n") + c.opener + "\n");
    opener.close();
    opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
    // The answer may come after the case is over.
    auto answer = std::make_shared<int>(-1);
    ASSERT_TRUE(os::ShellExecute(QStringLiteral("open"), dir.filePath("manuale.pdf"), QString(), QString(),
                                 [answer](bool opened) { *answer = opened ? 1 : 0; }));
    // An answer is waited for as long as a loaded machine may take; the
    // opener still running must not have answered within three seconds.
    QElapsedTimer waited;
    waited.start();
    const int patience_ms = c.answer < 0 ? 3000 : 15000;
    while (*answer < 0 && waited.elapsed() < patience_ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(*answer, c.answer);
  }
  QElapsedTimer waited;
  waited.start();
  while (!QFileInfo::exists(dir.filePath("xdg-open.seen")) && waited.elapsed() < 15000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  QFile seen(dir.filePath("xdg-open.seen"));
  ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
  EXPECT_EQ(seen.readAll().trimmed(), dir.filePath("manuale.pdf").toLocal8Bit());
  qputenv("PATH", path);
  qputenv("XDG_DATA_HOME", data_home);
}

// The desktop's opener falls back to a text browser when no program of the
// desktop opens a file's type: it shows nothing on the screen and still
// reports success. A document whose type has no default application, or
// one that runs in a terminal, is refused at once, and the opener is not
// started.
TEST(Shell, ADocumentNoWindowedProgramOpensIsRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WriteFile(dir.filePath("manuale.pdf"), "%PDF-1.4\n");
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", dir.path().toLocal8Bit() + ":" + path);
  const QByteArray data_home = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
  ASSERT_TRUE(QDir(dir.path()).mkpath("applications/kde4"));
  WriteFile(dir.filePath("applications/w3m.desktop"),
            "[Desktop Entry]\nName=w3m\nExec=w3m %u\nTerminal=true\nType=Application\n");
  WriteFile(dir.filePath("applications/kde4/okular.desktop"),
            "[Desktop Action Nuovo]\nTerminal=true\n[Desktop Entry]\nExec=okular %f\nTerminal = False\n");
  WriteScript(dir.filePath("xdg-open"), "echo \"$1\" >> \"$0.seen\"");
  const struct {
    const char *answer;  // what xdg-mime says is the default application
    bool opens;
  } cases[] = {{"", false}, {"w3m.desktop", false}, {"manca.desktop", false}, {"kde4-okular.desktop", true}};
  int started = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    WriteScript(dir.filePath("xdg-mime"),
                QByteArray("test \"$1 $2 $3\" = \"query default application/pdf\" && echo ") + c.answer + "\nexit 0");
    auto answer = std::make_shared<int>(-1);
    EXPECT_EQ(os::ShellExecute(QStringLiteral("open"), dir.filePath("manuale.pdf"), QString(), QString(),
                               [answer](bool opened) { *answer = opened ? 1 : 0; }),
              c.opens);
    if (c.opens) ++started;
    QElapsedTimer waited;
    waited.start();
    while (c.opens && *answer < 0 && waited.elapsed() < 3000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(*answer, c.opens ? 1 : -1) << "a refusal at once gives no later answer";
  }
  QFile seen(dir.filePath("xdg-open.seen"));
  EXPECT_EQ(seen.open(QIODevice::ReadOnly) ? seen.readAll().count('\n') : 0, started);
  qputenv("PATH", path);
  qputenv("XDG_DATA_HOME", data_home);
}
