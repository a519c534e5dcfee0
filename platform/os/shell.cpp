// Shell open and beeps; see shell.h.
#include "platform/os/shell.h"

#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QMimeType>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

namespace os {

namespace {

ShellOpener &Opener() {
  static ShellOpener opener;
  return opener;
}

Beeper &BeeperSlot() {
  static Beeper beeper;
  return beeper;
}

// Starts `program` with `args` on its own (it may run as long as it
// likes, also after the program ends) and has its exit status written to
// `status` when it ends. False when it cannot be started.
bool StartWithExitStatus(const QString &program, const QStringList &args, const QString &status) {
  QStringList sh{QStringLiteral("-c"),
                 QStringLiteral("\"$0\" \"$@\"; echo $? > \"$ORBISCA_EXIT_STATUS.new\"; "
                                "mv \"$ORBISCA_EXIT_STATUS.new\" \"$ORBISCA_EXIT_STATUS\""),
                 program};
  sh << args;
  QProcess process;
  process.setProgram(QStringLiteral("/bin/sh"));
  process.setArguments(sh);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ORBISCA_EXIT_STATUS"), status);
  process.setProcessEnvironment(env);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  return process.startDetached();
}

// The exit status `status` holds, or -1 while there is none yet.
int ExitStatusIn(const QString &status) {
  QFile answer(status);
  if (!answer.open(QIODevice::ReadOnly)) return -1;
  return answer.readAll().trimmed().toInt();
}

// How long the opener's answer is waited for: one that found a program
// runs until that program ends, so no answer by then counts as opened.
constexpr int kOpenerPatienceMs = 120000;
constexpr int kStatusPollMs = 100;

// Calls `answer` from the event loop with the exit status that `status`
// receives, or with -1 when none came within `patience_ms` (0: no limit).
void AwaitExitStatus(const QString &status, qint64 patience_ms, const std::function<void(int)> &answer) {
  auto *timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(kStatusPollMs);
  auto waited = std::make_shared<QElapsedTimer>();
  waited->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, status, answer, waited, patience_ms] {
    const int code = ExitStatusIn(status);
    if (code < 0 && (patience_ms == 0 || waited->elapsed() < patience_ms)) return;
    timer->stop();
    timer->deleteLater();
    answer(code);
  });
  timer->start();
}

// A document or an address through `xdg-open`, which is started on its
// own; its answer (its exit status: none when it found no program for the
// file) goes to `done` from the event loop.
bool OpenThroughXdgOpen(const QString &opener, const QUrl &url, const OpenDone &done) {
  const QString folder = HandOverFolder();
  if (folder.isEmpty()) return false;
  const QString status = QDir(folder).filePath(QStringLiteral("status"));
  const QString what = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
  if (!StartWithExitStatus(opener, {what}, status)) return false;
  if (done) AwaitExitStatus(status, kOpenerPatienceMs, [done](int code) { done(code <= 0); });
  return true;
}

// How long `xdg-mime` may take to name the default application.
constexpr int kQueryPatienceMs = 5000;

// The first line `xdg-mime` prints for `args`; null when it is missing or
// fails.
QString AskXdgMime(const QStringList &args) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (program.isEmpty()) return {};
  QProcess query;
  query.setProgram(program);
  query.setArguments(args);
  query.setStandardErrorFile(QProcess::nullDevice());
  query.start();
  if (!query.waitForFinished(kQueryPatienceMs) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
    query.kill();
    query.waitForFinished(kQueryPatienceMs);
    return {};
  }
  const QString out = QString::fromLocal8Bit(query.readAllStandardOutput());
  return out.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// The entry file of a desktop file id ("kde4-okular.desktop" may live in
// "applications/kde4/okular.desktop"); empty when there is none.
QString DesktopEntryFile(const QString &id) {
  QString name = id;
  for (;;) {
    const QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name);
    if (!found.isEmpty()) return found;
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash < 0) return {};
    name[dash] = QLatin1Char('/');
  }
}

// Whether a desktop entry's program runs in a terminal ("Terminal=true" in
// its main group).
bool RunsInATerminal(const QString &entry) {
  QFile f(entry);
  if (!f.open(QIODevice::ReadOnly)) return false;
  bool main_group = false;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      main_group = line == QLatin1String("[Desktop Entry]");
    } else if (main_group && line.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String("Terminal")) {
      return line.section(QLatin1Char('='), 1).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
  }
  return false;
}

// Whether a program of the desktop shows the local file `path` in a window
// of its own: its type has a default application (as `xdg-mime` names it)
// whose entry exists and does not run in a terminal. Without `xdg-mime`
// the opener is left to judge. When there is none, `xdg-open` falls back
// to whatever it finds (a text browser that runs with no terminal to show
// it, and still reports success).
bool DesktopHasAWindowFor(const QString &path) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) return true;
  const QMimeDatabase types;
  QMimeType type = types.mimeTypeForFile(path);
  // An empty file says nothing of its type but by its name.
  if (type.isDefault() || type.name() == QLatin1String("application/x-zerosize"))
    type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  const QString app = AskXdgMime({QStringLiteral("query"), QStringLiteral("default"), type.name()});
  if (app.isEmpty()) return false;
  const QString entry = DesktopEntryFile(app);
  return !entry.isEmpty() && !RunsInATerminal(entry);
}

bool DesktopOpen(const ShellTarget &t, const OpenDone &done) {
  bool started = false;
  if (!t.program.isEmpty()) {
    started = QProcess::startDetached(t.program, t.arguments, t.directory);
  } else {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
      // A document that no windowed program opens is refused at once.
      if (t.url.isLocalFile() && QFileInfo(t.url.toLocalFile()).isFile() && !DesktopHasAWindowFor(t.url.toLocalFile()))
        return false;
      return OpenThroughXdgOpen(opener, t.url, done);
    }
    started = QDesktopServices::openUrl(t.url);
  }
  if (started && done) done(true);
  return started;
}

// "http:", "mailto:", "file:"... A single letter before the colon would be a
// drive, not a scheme.
bool HasScheme(const QString &text) {
  const int colon = text.indexOf(QLatin1Char(':'));
  if (colon < 2) return false;
  for (int i = 0; i < colon; ++i) {
    const QChar c = text.at(i);
    if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.'))) {
      return false;
    }
  }
  return text.at(0).isLetter();
}

}  // namespace

bool ResolveShellTarget(const QString &file, const QString &parameters, const QString &directory, ShellTarget &target) {
  target = ShellTarget{};
  const QString name = file.trimmed();
  if (name.isEmpty()) return false;
  if (HasScheme(name)) {
    target.url = QUrl(name, QUrl::TolerantMode);
    if (!target.url.isValid()) return false;
    if (target.url.isLocalFile() && !QFileInfo::exists(target.url.toLocalFile())) return false;
    return true;
  }
  QString path = name;
  if (QFileInfo(path).isRelative()) {
    path = QDir(directory.isEmpty() ? QDir::currentPath() : directory).filePath(path);
  }
  const QFileInfo info(path);
  if (!info.exists()) return false;
  if (info.isFile() && info.isExecutable()) {
    target.program = info.absoluteFilePath();
    target.arguments = QProcess::splitCommand(parameters);
    target.directory = directory.isEmpty() ? info.absolutePath() : directory;
    return true;
  }
  target.url = QUrl::fromLocalFile(info.absoluteFilePath());
  return true;
}

bool ShellExecute(const QString &operation, const QString &file, const QString &parameters, const QString &directory,
                  const OpenDone &done) {
  const QString op = operation.trimmed().toLower();
  if (!op.isEmpty() && op != QLatin1String("open") && op != QLatin1String("explore")) return false;
  ShellTarget target;
  if (!ResolveShellTarget(file, parameters, directory, target)) return false;
  if (Opener()) {
    const bool opened = Opener()(target);
    if (opened && done) done(true);
    return opened;
  }
  return DesktopOpen(target, done);
}

bool ShellOpen(const QString &target) { return ShellExecute(QStringLiteral("open"), target); }

namespace {

// The folders handed over during this run; removed with the program.
struct HandOverFolders {
  std::vector<std::unique_ptr<QTemporaryDir>> folders;
};
HandOverFolders &Folders() {
  static HandOverFolders folders;
  return folders;
}

}  // namespace

QString HandOverFolder() {
  auto dir = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("orbisca-XXXXXX")));
  if (!dir->isValid()) return QString();
  const QString path = dir->path();
  Folders().folders.push_back(std::move(dir));
  return path;
}

bool SendMail(const QString &subject, const QStringList &attachments, MailDone done) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (program.isEmpty()) return false;
  // The mail program may keep `xdg-email` waiting while it runs: it is
  // started on its own, and its answer comes back through a file.
  const QString folder = HandOverFolder();
  if (folder.isEmpty()) return false;
  const QString status = QDir(folder).filePath(QStringLiteral("status"));
  QStringList args{QStringLiteral("--utf8")};
  if (!subject.isEmpty()) args << QStringLiteral("--subject") << subject;
  for (const QString &file : attachments) args << QStringLiteral("--attach") << QFileInfo(file).absoluteFilePath();
  if (!StartWithExitStatus(program, args, status)) return false;
  if (done) AwaitExitStatus(status, 0, [done](int code) { done(code == 0); });
  return true;
}

ShellOpener SetShellOpener(ShellOpener opener) {
  ShellOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

void MessageBeep(unsigned type) {
  if (BeeperSlot()) {
    BeeperSlot()(type);
    return;
  }
  // The display's bell when the program has a display (X11 rings it
  // through Qt); a program without one rings the terminal's.
  if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr &&
      QGuiApplication::platformName() != QLatin1String("offscreen")) {
    QApplication::beep();
    return;
  }
  if (isatty(STDERR_FILENO)) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
}

void Beep() { MessageBeep(MB_OK); }

Beeper SetBeeper(Beeper beeper) {
  Beeper previous = std::move(BeeperSlot());
  BeeperSlot() = std::move(beeper);
  return previous;
}

}  // namespace os
