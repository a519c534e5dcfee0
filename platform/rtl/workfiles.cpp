// The program's own temporary files and durable renames (see workfiles.h).
#include "platform/rtl/workfiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/rtl/failurekind.h"

namespace rtl {

namespace {

// Manages work files in a per-user temporary folder and moves finished files into place durably.
// Work file names carry the creating process id, so RemoveStaleWorkFiles deletes those left by
// processes that no longer run while skipping live ones. DurableRename follows symlinks to the
// real target, flushes the source, renames it over the target and then flushes the target's
// folder, so data and name reach the disk in that order.
const QString kPrefix = QStringLiteral("~orbisca-");

const QRegularExpression &WorkFilePattern() {
  // Matches names made by CreateWorkFile plus the -journal, -wal or -shm companions beside them;
  // group 1 is the process id. Allocated once and never freed, so it outlives static destruction.
  static const auto *pattern =
      new QRegularExpression(QStringLiteral("^~orbisca-[a-z]+\\.(\\d+)\\.[A-Za-z0-9]{6}\\.tmp(-journal|-wal|-shm)?$"));
  return *pattern;
}

bool ProcessRuns(long long pid) {
  if (pid <= 0) return false;
  if (pid == static_cast<long long>(::getpid())) return true;
  // Signal 0 only probes; EPERM means the process exists under another user, so its files are
  // kept.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool SyncPath(const QString &path, int flags) {
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  int r;
  // Retried on EINTR so an interrupted flush is not reported as a failure; errno is saved across
  // close so callers see the open or fsync error.
  do r = ::fsync(fd);
  while (r != 0 && errno == EINTR);
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return r == 0;
}

}  // namespace

QString ProgramTempFolder() {
  const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("orbisca-%1").arg(::getuid()));
  const QByteArray name = QFile::encodeName(folder);
  // Created with mode 0700; an existing path is accepted only when lstat shows a real directory,
  // not a link, owned by this user, else the system temp path is used.
  if (::mkdir(name.constData(), 0700) != 0 && errno == EEXIST) {
    // Someone else's folder of that name is not ours to use.
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return QDir::tempPath();
  }
  return folder;
}

QString CreateWorkFile(const QString &folder, const QString &kind) {
  QByteArray pattern =
      QFile::encodeName(QDir(folder).filePath(kPrefix + kind + QStringLiteral(".%1.XXXXXX.tmp").arg(::getpid())));
  // Fills the six X's before the 4-character ".tmp" suffix and creates the file exclusively; only
  // the name is kept, and it is empty on failure.
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return QFile::decodeName(pattern);
}

bool IsWorkFileName(const QString &name, long long *pid) {
  // A cheap prefix test before the regular expression.
  if (!name.startsWith(kPrefix)) return false;
  const QRegularExpressionMatch m = WorkFilePattern().match(name);
  if (!m.hasMatch()) return false;
  if (pid != nullptr) *pid = m.captured(1).toLongLong();
  return true;
}

int RemoveStaleWorkFiles(const QString &folder) {
  int removed = 0;
  const QDir dir(folder);
  const QStringList names =
      dir.entryList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  for (const QString &name : names) {
    long long pid = 0;
    // Files of running processes, this one included, are kept.
    if (!IsWorkFileName(name, &pid) || ProcessRuns(pid)) continue;
    if (QFile::remove(dir.filePath(name))) ++removed;
  }
  return removed;
}

bool SyncFile(const QString &path) { return SyncPath(path, O_RDONLY); }

bool SyncFolder(const QString &folder) { return SyncPath(folder, O_RDONLY | O_DIRECTORY); }

QString WriteThroughPath(const QString &path) {
  constexpr int kMaxLinks = 40;  // as the system counts a loop
  QString at = QFileInfo(path).absoluteFilePath();
  for (int i = 0; i < kMaxLinks; ++i) {
    const QFileInfo info(at);
    // Returns the first path in the chain that is not a symbolic link.
    if (!info.isSymLink()) return at;
    const QString next = info.symLinkTarget();
    if (next.isEmpty()) return at;
    at = QDir::cleanPath(next);
  }
  return QFileInfo(path).absoluteFilePath();
}

bool DurableRename(const QString &source, const QString &through, QString *error) {
  const QString target = WriteThroughPath(through);
  auto fail = [error](const QString &what) {
    // errno is read before OsFailureText runs and restored after, since building the text may
    // change it.
    const int os_error = errno;
    if (error != nullptr) *error = OsFailureText(what, os_error);
    errno = os_error;  // the caller may tell the kind of failure by it
    return false;
  };
  // Flushed before the rename so the target name never points at contents still only in memory.
  if (!SyncFile(source)) return fail(QStringLiteral("Impossibile scrivere sul disco «%1»").arg(source));
  if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
    return fail(QStringLiteral("Impossibile rinominare «%1» in «%2»").arg(source, target));
  // The rename is done; a folder that cannot be flushed (some file systems
  // refuse) leaves it to the system's own write-back.
  SyncFolder(QFileInfo(target).absolutePath());
  return true;
}

}  // namespace rtl
