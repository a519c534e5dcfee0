// Taking over a Jet database (see takeover.h): the calling side, which
// prepares the target, runs the converter process and watches it, checks
// what it wrote and puts the files in place; and the converter side, which
// reads the Jet file and fills the engine's file.
//
// The two sides talk over a pipe, one JSON object a line:
//   {"k":"begin","format":"Jet 4","rows":N,"tables":T}  before the first row
//   {"k":"progress","done":n,"total":N,"table":t}
//   {"k":"table","name":t,"rows":n,"expected":m}  after each table
//   {"k":"query","name":q,"sql":s,"problem":p}
//   {"k":"note","text":x}
//   {"k":"done"} or {"k":"error","number":n,"text":x}
// The converter's standard output and error carry only what the reader
// library prints, which it does when it meets damage: any of it stops the
// conversion.
#include "platform/jet/takeover.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/jet/jetreader.h"
#include "platform/jet/store.h"
#include "platform/rtl/failurekind.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/workfiles.h"

namespace jet {

namespace {

// The converter's descriptors: the Jet file, the target, the report pipe.
constexpr int kJetFd = 3;
// Fixed numbers the child copies its descriptors onto, just above standard input, output and
// error. kReportFd must stay the highest of the three, because the child closes every descriptor
// from kReportFd + 1 upward before exec.
constexpr int kOutFd = 4;
constexpr int kReportFd = 5;
// The converter's exit status when it could not be started.
constexpr int kNotStarted = 127;
// Descriptors above the converter's own are closed up to this one where the
// system cannot close them all at once.
constexpr int kHighestFd = 4096;

// Waiting for the lock of a converter that outlives its caller by a moment.
constexpr int kLockTries = 40;
// Open retries the lock 41 times with 40 pauses of 50 ms between them, so it waits about 2 seconds
// before it refuses the file as being converted elsewhere.
constexpr useconds_t kLockPause = 50 * 1000;
// Room left to the converter: the largest memo or picture several times over.
constexpr qint64 kMemoryFloor = qint64(2) << 30;
// The converter's address-space limit is max(kMemoryFloor, file size × 16), where kMemoryFloor is
// 2 << 30 = 2 GiB. A 10 MB file therefore gets the 2 GiB floor, and a 500 MB file gets 8 GB.
constexpr qint64 kMemoryPerFileByte = 16;
// What the reader library prints is quoted up to this length.
constexpr int kQuoted = 200;
// Output on the diagnostic pipe that passes this many bytes without a newline counts as a complete
// message, just as a newline does.
constexpr int kDiagnosticEnough = 400;
// The new file's permissions: the original's, at most read and write.
constexpr mode_t kNewFileMode = 0600;
// The original's mode is masked with this, so execute bits are dropped. For example, an original
// with mode 0755 gives the converted file mode 0644.
constexpr mode_t kReadWriteBits = 0666;
// The mode for a byte-for-byte copy of the original, used only where a hard link to it cannot be
// made. The process umask still applies.
constexpr mode_t kCopyMode = 0644;
// PlaceInPlace tries attempts 1 through 99, since its loop runs while attempt < kKeptNames.
constexpr int kKeptNames = 100;  // "(Jet)", "(Jet 2)" ... "(Jet 99)"
// 64 KiB, the size of each read from the pipes and each chunk copied from the original.
constexpr int kBuffer = 1 << 16;
// Only this much of the file's start is passed to JetFileKindOf to tell the format apart.
constexpr int kHeadBytes = 32;
// CopyTable sends at most one progress message per interval. The interval uses one timer shared
// across all tables.
constexpr qint64 kProgressEveryMs = 200;
// RunJetReader exits with status 2 when argc is below this, so argv[4] and argv[5] are always
// present when it reads them.
constexpr int kReaderArgs = 6;      // program, flag, Jet file, target, report descriptor, required tables
// An extended SQLite result code masked with this gives its primary code, so an extended variant
// of SQLITE_FULL still compares equal to SQLITE_FULL.
constexpr int kPrimaryCode = 0xff;  // SQLite's primary result code under the extended one

// The category shows warnings by default, so ReaderDamage's qCInfo lines appear only when info
// output is enabled for it.
Q_LOGGING_CATEGORY(lcTakeover, "orbisca.jet.takeover", QtWarningMsg)

// The system's reason in the user's words.
QString ErrnoText(int err) { return rtl::FailureCause(rtl::FailureKindOfErrno(err)); }

// Formats with thousands grouping through the "#,##0" pattern, so 1234567 comes out with its
// digits grouped in threes.
QString Count(qint64 n) { return rtl::FormatFloat(QStringLiteral("#,##0"), static_cast<double>(n)); }

// This path reopens a descriptor of the calling process. It names the unnamed target to SQLite and
// linkat, and in the child it turns the inherited descriptors 3 and 4 into file names.
QString ProcFd(int fd) { return QStringLiteral("/proc/self/fd/%1").arg(fd); }

// Builds the user's message from the file's native path and the reason. SetReason keeps the bare
// reason separately. The error goes through RecordError so DBEngine::Errors lists it.
[[noreturn]] void Fail(int number, const QString &path, const QString &why) {
  ETakeoverError e(number, QStringLiteral("Conversione dell'archivio \"%1\" non riuscita: %2. L'archivio originale non "
                                          "è stato modificato.")
                               .arg(QDir::toNativeSeparators(path), why));
  e.SetReason(why);
  detail::RecordError(e);
  throw e;
}

// True when AddressSanitizer is compiled in, detected through GCC's macro or Clang's
// __has_feature. Spawn then skips the address-space limit, because AddressSanitizer reserves far
// more address space than that limit allows.
bool SanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// Owns a single descriptor and closes it on destruction. Copying is deleted, so each descriptor is
// closed exactly once.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  // Closes the descriptor currently held before taking the new one. Reset() with no argument just
  // closes.
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The converter program: named by ORBISCA_JET_CONVERTER, else beside the
// running program, else where the build put it.
QString ConverterProgram() {
  // The environment variable wins without any check. A non-executable value only shows up later,
  // when exec fails with kNotStarted.
  const QString env = qEnvironmentVariable("ORBISCA_JET_CONVERTER");
  if (!env.isEmpty()) return env;
  // canonicalFilePath resolves symbolic links, so "beside" means the folder of the real
  // executable, not of a link to it.
  const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  const QString beside = QFileInfo(self).dir().filePath(QStringLiteral("orbisca-jet-convert"));
  if (QFileInfo(beside).isExecutable()) return beside;
#ifdef ORBISCA_JET_CONVERTER_PATH
  if (QFileInfo(QStringLiteral(ORBISCA_JET_CONVERTER_PATH)).isExecutable())
    return QStringLiteral(ORBISCA_JET_CONVERTER_PATH);
#endif
  // An empty result makes Spawn refuse before any pipe is made.
  return {};
}

// One conversion from the calling side.
class Conversion {
 public:
  // The path is made absolute, so messages, the kept name and the inode check in
  // CheckOriginalUnchanged all refer to the same file.
  Conversion(const QString &jet_path, const QString &output_folder, const TakeoverOptions &options)
      : path_(QFileInfo(jet_path).absoluteFilePath()), folder_(output_folder), options_(options) {}
  // On failure this kills and reaps a converter still running and removes any named leftover.
  // After a successful placement staged_ and named_ are both empty, and the unnamed target
  // disappears when out_ closes.
  ~Conversion() {
    StopReader();
    if (!staged_.isEmpty()) ::unlink(QFile::encodeName(staged_).constData());
    if (!named_.isEmpty()) ::unlink(QFile::encodeName(named_).constData());
  }

  // The order matters. Open provides the descriptors and st_ that Spawn hands on, Watch reaps the
  // converter and collects its report, and Verify reads the finished target. Placing the file is
  // left to the caller.
  void Run() {
    Open();
    Spawn();
    Watch();
    Verify();
  }
  void PlaceInPlace();
  void PlaceAt(const QString &target);
  // Filled in stages: the format and size in Open, notes in Handle, tables and queries in Verify,
  // and file names in PlaceInPlace or PlaceAt.
  TakeoverSummary summary;

 private:
  // Binds the archive's path to the free Fail, which records and throws ETakeoverError.
  [[noreturn]] void Fail(int number, const QString &why) const { jet::Fail(number, path_, why); }
  // The reader library met damage and said so in its own words: those go
  // to the log for whoever looks into the file, the user reads ours.
  [[noreturn]] void ReaderDamage(const QString &said) const {
    // Only the first 200 characters of the trimmed text are logged, at info level.
    qCInfo(lcTakeover, "reader of %s: %s", qPrintable(path_), qPrintable(said.trimmed().left(kQuoted)));
    Fail(kErrDamaged, QStringLiteral("il file Jet è danneggiato: il lettore non riesce a leggerne una parte"));
  }
  void Open();
  void Spawn();
  void Watch();
  void Handle(const QJsonObject &m);
  void Verify();
  void CheckOriginalUnchanged(bool in_place) const;
  void Sync();
  // Sends SIGKILL, then reaps the child, retrying waitpid on EINTR. pid_ is then set to -1, so a
  // second call does nothing.
  void StopReader() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
  }

  // One per "table" message. rows is what the converter copied, and expected is the count the Jet
  // file declares; Verify compares the two.
  struct TableDone {
    QString name;
    qint64 rows = 0;
    qint64 expected = 0;
  };
  // One per "query" message. problem is non-empty when the converter could rebuild the query only
  // in part.
  struct QueryDone {
    QString name;
    QString sql;
    QString problem;
  };

  QString path_;
  QString folder_;
  TakeoverOptions options_;
  Fd jet_;
  Fd out_;
  Fd report_;
  Fd diag_;
  QString named_;   // the target's temporary name where the folder takes no unnamed files
  QString staged_;  // the checked target's name before it takes its place
  // The Jet file's stat taken at open. Open checks its size, Sync copies its mode, and
  // CheckOriginalUnchanged compares its size, mtime, device and inode.
  struct stat st_ {};
  // -1 whenever no converter is running. Only the parent sets it, right after fork.
  pid_t pid_ = -1;
  std::vector<TableDone> tables_;
  std::vector<QueryDone> queries_;
  QString error_text_;
  // Non-zero after an "error" message. Watch fails with it once the converter has exited.
  int error_number_ = 0;
  bool done_ = false;
  // Stays -1 when no "begin" message arrives, and Verify's count comparison then refuses the
  // result.
  qint64 declared_tables_ = -1;  // the user tables the Jet file's catalogue lists
};

// Opens the file and validates its format and length, takes the exclusive lock, and prepares the
// empty target the converter will fill.
void Conversion::Open() {
  const QByteArray name = QFile::encodeName(path_);
  // O_CLOEXEC keeps the descriptor away from unrelated children. The converter receives its own
  // copy only through the explicit duplication in Spawn.
  jet_.Reset(::open(name.constData(), O_RDONLY | O_CLOEXEC));
  if (jet_.get() < 0) {
    const int err = errno;
    // Only a missing file gets the not-found error. Every other open failure is reported as a file
    // that cannot be read.
    if (err == ENOENT) Fail(kErrFileNotFound, QStringLiteral("il file non esiste"));
    Fail(kErrLocked, QStringLiteral("il file non si può leggere (%1)").arg(ErrnoText(err)));
  }
  // fstat on the descriptor checks the file actually opened, not whatever the path names by then.
  if (::fstat(jet_.get(), &st_) != 0 || !S_ISREG(st_.st_mode)) Fail(kErrEngine, QStringLiteral("non è un file"));
  char head[kHeadBytes] = {};
  // pread does not move the file offset. A short read gives a shorter head, and a failed read
  // gives an empty one.
  const ssize_t got = ::pread(jet_.get(), head, sizeof head, 0);
  const JetFileKind kind = JetFileKindOf(QByteArray(head, got > 0 ? static_cast<int>(got) : 0));
  if (kind == JetFileKind::NotJet) Fail(kErrUnrecognisedFormat, QStringLiteral("il file non è un archivio Jet"));
  if (kind == JetFileKind::Later)
    Fail(kErrUnrecognisedFormat, QStringLiteral("il file è di una versione più recente del formato Jet (Access "
                                                "2007 o successivo), che non viene convertita"));
  summary.format = kind == JetFileKind::Jet3 ? QStringLiteral("Jet 3") : QStringLiteral("Jet 4");
  summary.jet_bytes = st_.st_size;
  const qint64 page = JetPageSize(kind);
  // The header, the catalogue's and the first tables' pages: no archive
  // has fewer.
  constexpr qint64 kFewestPages = 4;
  // For a page of 2,048 bytes, for example, a file under 8,192 bytes is refused as truncated.
  if (st_.st_size < kFewestPages * page)
    Fail(kErrDamaged, QStringLiteral("il file è troncato: è lungo %1 byte, meno delle %2 pagine di %3 byte (%4 byte) "
                                     "che ogni archivio Jet ha")
                          .arg(Count(st_.st_size))
                          .arg(kFewestPages)
                          .arg(page)
                          .arg(Count(kFewestPages * page)));
  // A file of whole pages leaves no remainder. A file of pages plus 100 stray bytes, for example,
  // is refused.
  if (st_.st_size % page != 0)
    Fail(kErrDamaged, QStringLiteral("il file è troncato o danneggiato: la sua lunghezza (%1 byte) non è un "
                                     "multiplo delle pagine di %2 byte")
                          .arg(Count(st_.st_size))
                          .arg(page));
  // A converter that outlived its caller by a moment still holds the lock.
  for (int wait = 0; ::flock(jet_.get(), LOCK_EX | LOCK_NB) != 0; ++wait) {
    // flock locks belong to the open file description, which the converter shares through its
    // duplicate. So a converter that has not died yet still holds the lock, and this loop waits it
    // out. The lock itself lasts until jet_ closes.
    if (wait == kLockTries)
      Fail(kErrLocked, QStringLiteral("il file è già in conversione da parte di un altro programma"));
    ::usleep(kLockPause);
  }

  // The target: an unnamed file of the folder, named only once checked.
  const QByteArray folder = QFile::encodeName(folder_);
  // O_TMPFILE creates a file with no name, mode 0600, that vanishes when its last descriptor
  // closes. It gets a name only through NameTarget, after Verify.
  out_.Reset(::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode));
  if (out_.get() < 0) {
    const int err = errno;
    // These errors are taken to mean the folder's file system or the kernel offers no unnamed
    // files, and they lead to the work-file fallback. Any other error refuses the folder outright.
    if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOENT)
      Fail(kErrEngine, QStringLiteral("nella cartella \"%1\" non si può scrivere (%2)")
                           .arg(QDir::toNativeSeparators(folder_), ErrnoText(err)));
    // A file system without unnamed files: one of the program's work files,
    // removed on failure, or at the next start when this run is killed.
    named_ = rtl::CreateWorkFile(folder_, QStringLiteral("mdb"));
    if (!named_.isEmpty()) out_.Reset(::open(QFile::encodeName(named_).constData(), O_RDWR | O_CLOEXEC));
    if (out_.get() < 0) {
      // errno is captured before clearing named_ and formatting the message, since either may
      // change it.
      const int err2 = errno;
      named_.clear();
      Fail(kErrEngine, QStringLiteral("nella cartella \"%1\" non si può scrivere (%2)")
                           .arg(QDir::toNativeSeparators(folder_), ErrnoText(err2)));
    }
  }
}

// Starts the converter as a child process that sees only the Jet file, the target, the report pipe
// and the diagnostic pipe.
void Conversion::Spawn() {
  const QString program = ConverterProgram();
  if (program.isEmpty())
    Fail(kErrEngine, QStringLiteral("manca il convertitore orbisca-jet-convert accanto al programma"));
  // report carries the JSON lines. diag collects the child's standard output and error, where any
  // text means damage.
  int report[2], diag[2];
  if (::pipe2(report, O_CLOEXEC) != 0) Fail(kErrEngine, ErrnoText(errno));
  report_.Reset(report[0]);
  // The write ends are locals, so the parent closes them when Spawn returns. Its reads then see
  // end of file once the child's copies close, which normally happens when it exits.
  Fd report_w(report[1]);
  if (::pipe2(diag, O_CLOEXEC) != 0) Fail(kErrEngine, ErrnoText(errno));
  diag_.Reset(diag[0]);
  Fd diag_w(diag[1]);

  // Everything the child needs is prepared before fork: after it, only
  // system calls until exec.
  const std::string prog = QFile::encodeName(program).toStdString();
  // The child reaches the Jet file and target by the paths /proc/self/fd/3 and /proc/self/fd/4,
  // valid after its dup2. The required tables are joined by newlines, giving an empty argument
  // when there are none.
  const std::string a1 = kReaderFlag, a2 = ProcFd(kJetFd).toStdString(), a3 = ProcFd(kOutFd).toStdString(),
                    a4 = std::to_string(kReportFd),
                    a5 = options_.required_tables.join(QLatin1Char('\n')).toUtf8().toStdString();
  char *argv[] = {const_cast<char *>(prog.c_str()),
                  const_cast<char *>(a1.c_str()),
                  const_cast<char *>(a2.c_str()),
                  const_cast<char *>(a3.c_str()),
                  const_cast<char *>(a4.c_str()),
                  const_cast<char *>(a5.c_str()),
                  nullptr};
  // The environment is copied into owned strings before fork, with any ASAN_OPTIONS dropped. Only
  // plain pointers are then needed in the child.
  std::vector<std::string> env_text;
  for (char **e = environ; *e; ++e)
    if (!QByteArray(*e).startsWith("ASAN_OPTIONS=")) env_text.emplace_back(*e);
  // Leak reports of a sanitized converter are no damage of the file.
  if (SanitizedBuild()) env_text.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char *> envp;
  for (std::string &s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  rlimit memory{};
  // Room for the largest memo or picture several times over; a reader
  // looping on a damaged file stops there instead of eating the machine.
  memory.rlim_cur = memory.rlim_max =
      static_cast<rlim_t>(std::max<qint64>(kMemoryFloor, st_.st_size * kMemoryPerFileByte));
  // Decided before fork, like every value the child uses, so the child runs no code beyond system
  // calls.
  const bool limit_memory = !SanitizedBuild();
  // Saved so the child can tell whether the parent died before the death signal was armed.
  const pid_t parent = ::getpid();
  // The raw numbers are copied out before fork, so the child never touches the Fd objects.
  const int jet_fd = jet_.get(), out_fd = out_.get(), rep_fd = report_w.get(), diag_fd = diag_w.get();

  const pid_t pid = ::fork();
  if (pid < 0) Fail(kErrEngine, QStringLiteral("il convertitore non parte (%1)").arg(ErrnoText(errno)));
  // Child side: only system calls from here until execve or _exit, as the comment before fork
  // requires.
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, the child has already been reparented and getppid
    // differs. The death signal would then never come, so the child exits at once.
    if (::getppid() != parent) ::_exit(kNotStarted);
    // The copies are placed at 10 or above, so the dup2 calls onto 3, 4 and 5 cannot overwrite a
    // source still needed. For example, if out_fd were 3, a direct dup2 of the Jet file onto 3
    // would lose it.
    const int j = ::fcntl(jet_fd, F_DUPFD, 10), o = ::fcntl(out_fd, F_DUPFD, 10), r = ::fcntl(rep_fd, F_DUPFD, 10),
              d = ::fcntl(diag_fd, F_DUPFD, 10);
    // Standard input reads from /dev/null. Standard output and error both go to the diagnostic
    // pipe.
    const int null = ::open("/dev/null", O_RDONLY);
    // Any failed duplication or open ends the child with 127, which Watch reports as a converter
    // that did not start.
    if (j < 0 || o < 0 || r < 0 || d < 0 || null < 0) ::_exit(kNotStarted);
    ::dup2(null, 0);
    ::dup2(d, 1);
    ::dup2(d, 2);
    ::dup2(j, kJetFd);
    ::dup2(o, kOutFd);
    ::dup2(r, kReportFd);
#ifdef SYS_close_range
    // close_range closes everything from 6 upward in one call, including the copies at 10 and
    // above. Where it is missing or fails, the loop closes descriptors up to 4096.
    if (::syscall(SYS_close_range, kReportFd + 1, ~0U, 0) != 0)
#endif
      for (int fd = kReportFd + 1; fd < kHighestFd; ++fd) ::close(fd);
    // A reader that crashes on a damaged file leaves no core dump behind.
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // RLIMIT_AS makes allocations beyond the limit fail. In the converter this surfaces as
    // std::bad_alloc, which RunJetReader reports as a damaged file.
    if (limit_memory) ::setrlimit(RLIMIT_AS, &memory);
    ::execve(argv[0], argv, envp.data());
    ::_exit(kNotStarted);
  }
  pid_ = pid;
}

// Reads both pipes until the child has closed both, handles each report line, then judges the exit
// status. Failures are checked in this order: diagnostic text, a reported error, a signal, a
// failed start, then an incomplete run.
void Conversion::Watch() {
  QByteArray report_buf, diag_buf;
  bool report_open = true, diag_open = true;
  // stall_seconds below 1 is raised to one second. For example, 0 becomes 1000 ms of silence,
  // although the message quotes the option as given.
  const int stall_ms = std::max(1, options_.stall_seconds) * 1000;
  while (report_open || diag_open) {
    // poll ignores entries whose descriptor is negative, so a pipe that has closed drops out
    // without rebuilding the array.
    pollfd fds[2] = {{report_open ? report_.get() : -1, POLLIN, 0}, {diag_open ? diag_.get() : -1, POLLIN, 0}};
    const int rc = ::poll(fds, 2, stall_ms);
    if (rc < 0) {
      if (errno == EINTR) continue;
      StopReader();
      Fail(kErrEngine, ErrnoText(errno));
    }
    // No byte arrived on either pipe for the whole interval. Throttled progress messages keep
    // arriving during a copy that is still moving, so silence here is taken as a hung reader.
    if (rc == 0) {
      StopReader();
      Fail(kErrDamaged, QStringLiteral("la lettura del file Jet non avanza da %1 secondi: il file è probabilmente "
                                       "danneggiato")
                            .arg(options_.stall_seconds));
    }
    char buf[kBuffer];
    // The diagnostic pipe is handled first, so damage reported in the same round wins over the
    // report.
    if (fds[1].revents) {
      const ssize_t n = ::read(diag_.get(), buf, sizeof buf);
      if (n > 0) {
        diag_buf.append(buf, static_cast<int>(n));
        // The reader library speaks only about damage: the first line is enough.
        if (diag_buf.contains('\n') || diag_buf.size() > kDiagnosticEnough) {
          StopReader();
          ReaderDamage(QString::fromLocal8Bit(diag_buf.left(diag_buf.indexOf('\n'))));
        }
      } else if (n == 0 || errno != EINTR) {
        diag_open = false;
      }
    }
    if (fds[0].revents) {
      const ssize_t n = ::read(report_.get(), buf, sizeof buf);
      if (n > 0) {
        report_buf.append(buf, static_cast<int>(n));
        int eol;
        // Only complete lines are parsed, and a partial line waits in the buffer for the rest. A
        // line that is not a JSON object yields an empty object, which Handle ignores.
        while ((eol = report_buf.indexOf('\n')) >= 0) {
          const QJsonObject m = QJsonDocument::fromJson(report_buf.left(eol)).object();
          report_buf.remove(0, eol + 1);
          Handle(m);
        }
      } else if (n == 0 || errno != EINTR) {
        report_open = false;
      }
    }
  }
  // Reaps the child after both pipes close. Clearing pid_ keeps StopReader from signalling a pid
  // that is no longer this child's.
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // Diagnostic text that was too short to trigger the early stop, and had no newline, still counts
  // as damage once the converter has ended.
  if (!diag_buf.trimmed().isEmpty()) ReaderDamage(QString::fromLocal8Bit(diag_buf));
  if (error_number_ != 0) Fail(error_number_, error_text_);
  if (WIFSIGNALED(status))
    Fail(kErrDamaged, QStringLiteral("il lettore del file Jet si è interrotto (segnale %1): il file è probabilmente "
                                     "danneggiato")
                          .arg(WTERMSIG(status)));
  // Exit status 127 comes only from the child's setup paths, so it means the converter never ran,
  // not that the file is damaged.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == kNotStarted)
    Fail(kErrEngine, QStringLiteral("il convertitore orbisca-jet-convert non si è avviato"));
  // A converter that exits with 0 but never sent "done" is still refused.
  if (WEXITSTATUS(status) != 0 || !done_)
    Fail(kErrDamaged, QStringLiteral("il lettore del file Jet si è fermato prima della fine"));
}

// Message kinds it does not know, including an empty one, are ignored. Numbers arrive as JSON
// doubles and are cast to qint64.
void Conversion::Handle(const QJsonObject &m) {
  const QString k = m.value(QLatin1String("k")).toString();
  if (k == QLatin1String("begin")) {
    declared_tables_ = static_cast<qint64>(m.value(QLatin1String("tables")).toDouble(-1));
  } else if (k == QLatin1String("progress")) {
    if (options_.progress)
      options_.progress(static_cast<qint64>(m.value(QLatin1String("done")).toDouble()),
                        static_cast<qint64>(m.value(QLatin1String("total")).toDouble()),
                        m.value(QLatin1String("table")).toString());
  } else if (k == QLatin1String("table")) {
    tables_.push_back({m.value(QLatin1String("name")).toString(),
                       static_cast<qint64>(m.value(QLatin1String("rows")).toDouble()),
                       static_cast<qint64>(m.value(QLatin1String("expected")).toDouble())});
  } else if (k == QLatin1String("query")) {
    queries_.push_back({m.value(QLatin1String("name")).toString(), m.value(QLatin1String("sql")).toString(),
                        m.value(QLatin1String("problem")).toString()});
  } else if (k == QLatin1String("note")) {
    summary.notes << m.value(QLatin1String("text")).toString();
  } else if (k == QLatin1String("done")) {
    done_ = true;
  } else if (k == QLatin1String("error")) {
    // toInt falls back to kErrEngine when the number is missing or not an integer.
    error_number_ = m.value(QLatin1String("number")).toInt(kErrEngine);
    error_text_ = m.value(QLatin1String("text")).toString();
  }
}

// Opens the unnamed target read-only through its /proc path and runs SQLite's integrity check. It
// then checks the copy's tables and rows against both the converter's report and the Jet file's
// declared counts, and tries to translate each copied query.
void Conversion::Verify() {
  std::shared_ptr<detail::Store> store;
  try {
    store = detail::Store::Open(ProcFd(out_.get()), true, false);
    QStringList problems;
    // integrity_check stops after 20 problems. A sound file yields the single row "ok".
    detail::Stmt check = store->Prepare(QStringLiteral("PRAGMA integrity_check(20)"));
    while (check.Step()) {
      const QString line = rtl::VarToStr(check.Value(0, dbText));
      if (line != QLatin1String("ok")) problems << line;
    }
    if (!problems.isEmpty())
      Fail(kErrEngine, QStringLiteral("la copia convertita non supera il controllo di integrità (%1)")
                           .arg(problems.join(QStringLiteral("; "))));
  } catch (const ETakeoverError &) {
    // Errors thrown by Fail inside the try block pass through unchanged, instead of being
    // rewrapped by the handler below as a file that does not open.
    throw;
  } catch (const EJetError &e) {
    Fail(kErrEngine, QStringLiteral("la copia convertita non si apre (%1)").arg(e.Description()));
  }
  // A takeover that converts nothing, or less than the Jet file's own
  // catalogue lists, would give the shop an empty or partial archive under
  // the archive's name.
  if (tables_.empty())
    Fail(kErrDamaged, QStringLiteral("nel file Jet non si trova nessuna tabella da convertire: il file è "
                                     "probabilmente troncato o danneggiato"));
  // For example, if the catalogue lists 12 tables but only 11 "table" messages came, the
  // conversion is refused as damaged.
  if (declared_tables_ != static_cast<qint64>(tables_.size()))
    Fail(kErrDamaged, QStringLiteral("del file Jet si leggono %1 tabelle delle %2 che il suo catalogo elenca")
                          .arg(tables_.size())
                          .arg(declared_tables_));
  // Counts the non-system tables in the copy itself, which catches tables the file holds beyond
  // those the converter reported.
  int user_tables = 0;
  for (const QString &name : store->TableNames())
    if (const detail::TableInfo *t = store->FindTable(name); t && !(t->attributes & dbSystemObject)) ++user_tables;
  if (user_tables != static_cast<int>(tables_.size()))
    Fail(kErrEngine,
         QStringLiteral("la copia convertita ha %1 tabelle invece di %2").arg(user_tables).arg(tables_.size()));
  // Each table gets two checks: the reported rows must match what the Jet file declares, and the
  // rows actually in the copy must match the reported rows.
  for (const TableDone &t : tables_) {
    if (t.rows != t.expected)
      Fail(kErrDamaged, QStringLiteral("della tabella \"%1\" si leggono %2 righe delle %3 che il file dichiara")
                            .arg(t.name, Count(t.rows), Count(t.expected)));
    const detail::TableInfo *info = store->FindTable(t.name);
    if (!info) Fail(kErrEngine, QStringLiteral("nella copia convertita manca la tabella \"%1\"").arg(t.name));
    detail::Stmt count =
        store->Prepare(QStringLiteral("SELECT count(*) FROM %1").arg(detail::Store::Quote(info->name)));
    count.Step();
    if (count.Int(0) != t.rows)
      Fail(kErrEngine, QStringLiteral("la tabella \"%1\" convertita ha %2 righe invece di %3")
                           .arg(t.name, Count(count.Int(0)), Count(t.rows)));
    summary.tables.push_back({info->name, t.rows});
  }
  // Every reported query must exist in the copy. A query that then fails to translate, or that was
  // rebuilt only in part, is kept and listed as untranslated.
  for (const QueryDone &q : queries_) {
    summary.queries << q.name;
    QString stored, sql;
    if (!store->FindQuery(q.name, &stored, &sql))
      Fail(kErrEngine, QStringLiteral("nella copia convertita manca la query \"%1\"").arg(q.name));
    QString reason;
    try {
      TranslateSql(sql, store->Resolver());
    } catch (const EJetError &e) {
      reason = e.Description();
    }
    // A translation error takes precedence over the converter's own partial-rebuild problem as the
    // reason given.
    if (reason.isEmpty() && !q.problem.isEmpty()) reason = QStringLiteral("ricostruita solo in parte: ") + q.problem;
    if (!reason.isEmpty()) summary.untranslated.push_back({stored, sql, reason});
  }
  // The store is closed before the size is read, and the size is taken from the target's
  // descriptor.
  store->Close();
  struct stat out {};
  if (::fstat(out_.get(), &out) == 0) summary.new_bytes = out.st_size;
}

// The original must still have its size and modification time from open. When converting in place,
// its path must also still name the same device and inode, so a file replaced or renamed meanwhile
// is caught.
void Conversion::CheckOriginalUnchanged(bool in_place) const {
  struct stat now {
  }, named{};
  const bool same = ::fstat(jet_.get(), &now) == 0 && now.st_size == st_.st_size &&
                    now.st_mtim.tv_sec == st_.st_mtim.tv_sec && now.st_mtim.tv_nsec == st_.st_mtim.tv_nsec;
  const bool still_there = !in_place || (::stat(QFile::encodeName(path_).constData(), &named) == 0 &&
                                         named.st_dev == st_.st_dev && named.st_ino == st_.st_ino);
  if (!same || !still_there)
    Fail(kErrEngine, QStringLiteral("l'archivio è stato modificato da un altro programma durante la conversione"));
}

// The converted file takes the original's read and write bits. It is then flushed to disk before
// any name can point at it.
void Conversion::Sync() {
  ::fchmod(out_.get(), st_.st_mode & kReadWriteBits);
  if (::fsync(out_.get()) != 0)
    Fail(kErrEngine, QStringLiteral("la copia convertita non si può scrivere sul disco (%1)").arg(ErrnoText(errno)));
}

// Gives the checked target the name `name`: never replacing a file.
bool NameTarget(int out_fd, const QString &named, const QString &name, int *err) {
  // Neither link nor linkat replaces an existing name: both fail with EEXIST. linkat on the /proc
  // path with AT_SYMLINK_FOLLOW gives an unnamed file its first name.
  const QByteArray to = QFile::encodeName(name);
  int rc;
  if (named.isEmpty())
    rc = ::linkat(AT_FDCWD, QFile::encodeName(ProcFd(out_fd)).constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW);
  else
    rc = ::link(QFile::encodeName(named).constData(), to.constData());
  *err = rc == 0 ? 0 : errno;
  return rc == 0;
}

// A copy of the original under `name` where the folder takes no second name
// for a file. False when `name` exists.
bool CopyOriginal(int jet_fd, const QString &name, qint64 size) {
  // O_EXCL makes an existing name return false, so the caller moves on to the next kept name. Any
  // other open failure throws.
  const QByteArray n = QFile::encodeName(name);
  Fd out(::open(n.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, kCopyMode));
  if (out.get() < 0) {
    if (errno == EEXIST) return false;
    RaiseJetError(kErrEngine, ErrnoText(errno));
  }
  char buf[kBuffer];
  qint64 off = 0;
  while (off < size) {
    // pread copies by offset, leaving jet_'s file offset untouched.
    const ssize_t got = ::pread(jet_fd, buf, sizeof buf, off);
    ssize_t put = got > 0 ? ::write(out.get(), buf, static_cast<size_t>(got)) : -1;
    // A read that ends early or fails, or a short write, removes the partial copy before throwing.
    if (got <= 0 || put != got) {
      const int err = errno;
      ::unlink(n.constData());
      RaiseJetError(kErrEngine, ErrnoText(err));
    }
    off += got;
  }
  // The copy is flushed before the archive's name is handed to the converted file, since it is
  // then the only copy of the original.
  if (::fsync(out.get()) != 0) {
    const int err = errno;
    ::unlink(n.constData());
    RaiseJetError(kErrEngine, ErrnoText(err));
  }
  return true;
}

// Keeps the original under a free "(Jet)" name, then moves the converted file onto the archive's
// name. Any failure before that move undoes the kept name.
void Conversion::PlaceInPlace() {
  CheckOriginalUnchanged(true);
  Sync();
  const QByteArray from = QFile::encodeName(path_);
  QString kept;
  // Attempt 1 gives "name (Jet).mdb", and attempt 2 gives "name (Jet 2).mdb". A hard link keeps
  // the original without copying any bytes.
  for (int attempt = 1; attempt < kKeptNames && kept.isEmpty(); ++attempt) {
    const QString name = KeptJetName(path_, attempt);
    if (::link(from.constData(), QFile::encodeName(name).constData()) == 0) {
      kept = name;
      break;
    }
    const int err = errno;
    // An existing name is never replaced; the loop just tries the next attempt.
    if (err == EEXIST) continue;
    // Only these errors mean the folder's file system cannot link the file, and only they lead to
    // copying it instead.
    if (err != EPERM && err != EXDEV && err != EOPNOTSUPP && err != EMLINK && err != ENOSYS)
      Fail(kErrEngine, QStringLiteral("l'originale non si può conservare come \"%1\" (%2)")
                           .arg(QFileInfo(name).fileName(), ErrnoText(err)));
    // CopyOriginal returns false when the name already exists, and the loop then moves on to the
    // next attempt.
    try {
      if (CopyOriginal(jet_.get(), name, st_.st_size)) kept = name;
    } catch (const EJetError &e) {
      Fail(kErrEngine, QStringLiteral("l'originale non si può copiare come \"%1\" (%2)")
                           .arg(QFileInfo(name).fileName(), e.Description()));
    }
  }
  if (kept.isEmpty()) Fail(kErrEngine, QStringLiteral("non c'è un nome libero per conservare l'originale"));
  // Removes only the extra name. The original's data is still under the archive's name at this
  // point, which the later rename replaces.
  auto drop_kept = [&] { ::unlink(QFile::encodeName(kept).constData()); };

  // For the unnamed target, a work file reserves a free name. It is removed at once so that
  // NameTarget can link the checked file under it.
  if (named_.isEmpty()) {
    // A work file's name, free for the link that names the checked file.
    staged_ = rtl::CreateWorkFile(folder_, QStringLiteral("mdb"));
    int err = staged_.isEmpty() ? errno : 0;
    if (err == 0) ::unlink(QFile::encodeName(staged_).constData());
    if (err != 0 || !NameTarget(out_.get(), QString(), staged_, &err)) {
      staged_.clear();
      drop_kept();
      Fail(kErrEngine, QStringLiteral("la copia convertita non si può salvare (%1)").arg(ErrnoText(err)));
    }
  } else {
    // For the fallback target, the work file's existing name is used. Moving it into staged_ means
    // the destructor removes it if the rename fails.
    staged_ = named_;
    named_.clear();
  }
  QString why;
  // DurableRename replaces the archive's name with the converted file in one step. The original
  // stays reachable under kept.
  if (!rtl::DurableRename(staged_, path_, &why)) {
    drop_kept();
    Fail(kErrEngine, QStringLiteral("la copia convertita non può prendere il nome dell'archivio (%1)").arg(why));
  }
  // The staged name no longer exists after the rename, so nothing is left for the destructor to
  // remove.
  staged_.clear();
  summary.file = path_;
  summary.original = kept;
}

// Names the converted file at a new target and keeps no copy, since the original is left where it
// was.
void Conversion::PlaceAt(const QString &target) {
  CheckOriginalUnchanged(false);
  Sync();
  int err = 0;
  if (!NameTarget(out_.get(), named_, target, &err)) {
    if (err == EEXIST)
      Fail(kErrDatabaseExists, QStringLiteral("il file \"%1\" esiste già").arg(QDir::toNativeSeparators(target)));
    Fail(kErrEngine, QStringLiteral("il file \"%1\" non si può scrivere (%2)")
                         .arg(QDir::toNativeSeparators(target), ErrnoText(err)));
  }
  // The fallback work-file name is removed once the target name links to the same file, so only
  // the target's name remains.
  if (!named_.isEmpty()) {
    ::unlink(QFile::encodeName(named_).constData());
    named_.clear();
  }
  // Syncs the folder so the new name survives a crash.
  rtl::SyncFolder(QFileInfo(target).absolutePath());
  summary.file = target;
}

// A function-local static that holds the progress callback set by SetTakeoverProgress.
std::function<void(qint64, qint64, const QString &)> &OpeningProgress() {
  static std::function<void(qint64, qint64, const QString &)> progress;
  return progress;
}

// ---- the converter side ------------------------------------------------------------

class Reporter {
 public:
  explicit Reporter(int fd) : fd_(fd) {}
  // Writes the whole line, looping on partial writes and EINTR, so the caller always receives
  // complete JSON lines.
  void Send(const QJsonObject &m) {
    QByteArray line = QJsonDocument(m).toJson(QJsonDocument::Compact);
    line.append('\n');
    const char *p = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, static_cast<size_t>(left));
      if (n < 0 && errno == EINTR) continue;
      // With SIGPIPE at its default action, set in RunJetReader, a write to a pipe nobody reads
      // ends the process by signal. Other write failures end it here through _exit, which runs no
      // destructors.
      if (n <= 0) ::_exit(3);  // the caller is gone
      p += n;
      left -= n;
    }
  }

 private:
  int fd_;
};

// Reads the connection's last extended code, so it must be called before anything else runs on
// that store.
bool DiskFull(detail::Store &store) { return (sqlite3_extended_errcode(store.Db()) & kPrimaryCode) == SQLITE_FULL; }

[[noreturn]] void NoRoom() {
  RaiseJetError(kErrEngine, QStringLiteral("lo spazio libero sul disco non basta per la copia convertita"));
}

// Thrown when a row leaves empty a column the Jet file calls required: the
// file's own engine lets a rule be set without checking the rows already
// there, and such rows are kept by letting the column be empty.
struct EmptyRequired {
  // Indexes into t.columns of the required columns that this row leaves null.
  std::vector<int> columns;
};

// Copies one table; returns its row count.
qint64 CopyTable(JetReader &reader, int index, const detail::TableInfo &t, detail::Store &store, Reporter &out,
                 qint64 &done, qint64 total, QElapsedTimer &since) {
  // Creates the table, prepares a single INSERT for all its columns, and inserts each row ReadRows
  // delivers. It returns the number of rows inserted.
  try {
    store.CreateTable(t);
  } catch (const EJetError &e) {
    // A full disk is checked first, so the user reads "no room" rather than SQLite's wording.
    if (DiskFull(store)) NoRoom();
    RaiseJetError(kErrEngine, QStringLiteral("la tabella \"%1\" non si può creare (%2)").arg(t.name, e.Description()));
  }
  QStringList cols, marks;
  for (const FieldInfo &f : t.columns) {
    cols << detail::Store::Quote(f.name);
    marks << QStringLiteral("?");
  }
  detail::Stmt insert = store.Prepare(
      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
          .arg(detail::Store::Quote(t.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
  qint64 rows = 0;
  reader.ReadRows(index, [&](const std::vector<rtl::Variant> &values) {
    // The one statement is reset and rebound for each row instead of being prepared again.
    insert.Reset();
    insert.BindAll(values);
    try {
      insert.Step();
    } catch (const EJetError &e) {
      if (DiskFull(store)) NoRoom();
      // A required column left null by this row throws EmptyRequired out of ReadRows, so Convert
      // can loosen the column and copy the table again. If no required null is found, the error is
      // reported as usual.
      if (e.Number() == kErrRequiredFieldNull) {
        EmptyRequired empty;
        for (size_t c = 0; c < t.columns.size(); ++c)
          if (t.columns[c].required && values[c].IsNull()) empty.columns.push_back(static_cast<int>(c));
        if (!empty.columns.empty()) throw empty;
      }
      // A duplicate key means the file holds rows its own keys forbid, so it counts as damage. The
      // row number is 1-based, which is why it uses rows + 1.
      RaiseJetError(e.Number() == kErrDuplicateKey ? kErrDamaged : kErrEngine,
                    QStringLiteral("la riga %1 della tabella \"%2\" non si può copiare (%3)")
                        .arg(rows + 1)
                        .arg(t.name, e.Description()));
    }
    ++rows;
    ++done;
    // The timer is shared across tables, so messages stay spaced out even when tables are small.
    if (since.elapsed() >= kProgressEveryMs) {
      since.restart();
      out.Send({{QStringLiteral("k"), QStringLiteral("progress")},
                {QStringLiteral("done"), static_cast<double>(done)},
                {QStringLiteral("total"), static_cast<double>(total)},
                {QStringLiteral("table"), t.name}});
    }
  });
  return rows;
}

// A Jet file of another program is no archive to take over: refused with
// what it holds and what it lacks, before the copy is begun.
void CheckRequiredTables(const JetReader &reader, const QStringList &required) {
  QStringList held, missing;
  for (const JetTableSchema &t : reader.Tables()) held << t.info.name;
  for (const QString &name : required)
    if (!held.contains(name, Qt::CaseInsensitive)) missing << QStringLiteral("«%1»").arg(name);
  if (missing.isEmpty()) return;
  for (QString &name : held) name = QStringLiteral("«%1»").arg(name);
  RaiseJetError(kErrUnrecognisedFormat,
                QStringLiteral("il file è un archivio Jet di un altro programma: %1, e non le tabelle di questo "
                               "programma (%2)")
                    .arg(held.isEmpty() ? QStringLiteral("non contiene tabelle")
                                        : QStringLiteral("contiene le tabelle %1").arg(held.join(QStringLiteral(", "))),
                         missing.join(QStringLiteral(", "))));
}

// Runs in the converter. It checks the required tables, announces the total, creates the scratch
// store, copies each table in its own savepoint, copies the queries, and commits everything at
// once.
void Convert(const QString &jet, const QString &target, const QStringList &required, Reporter &out) {
  JetReader reader(jet);
  CheckRequiredTables(reader, required);
  qint64 total = 0;
  for (const JetTableSchema &t : reader.Tables()) total += t.expected_rows;
  // The "tables" count sent here covers every table the reader lists. Verify compares it with the
  // "table" messages.
  out.Send({{QStringLiteral("k"), QStringLiteral("begin")},
            {QStringLiteral("rows"), static_cast<double>(total)},
            {QStringLiteral("tables"), static_cast<double>(reader.Tables().size())},
            {QStringLiteral("format"),
             reader.Kind() == JetFileKind::Jet3 ? QStringLiteral("Jet 3") : QStringLiteral("Jet 4")}});
  auto note = [&](const QString &text) {
    out.Send({{QStringLiteral("k"), QStringLiteral("note")}, {QStringLiteral("text"), text}});
  };
  for (const QString &n : reader.Notes()) note(n);

  std::shared_ptr<detail::Store> store;
  try {
    // CreateScratch writes no journal and does no syncs. A conversion that fails is thrown away
    // whole, so those protections are not needed.
    store = detail::Store::CreateScratch(target);
  } catch (const EJetError &e) {
    RaiseJetError(kErrEngine, QStringLiteral("la copia convertita non si può creare (%1)").arg(e.Description()));
  }
  // This outer transaction makes nothing durable until the final commit. The per-table Begin nests
  // as a savepoint, so rolling one table back leaves the earlier tables in place.
  store->Begin();
  qint64 done = 0;
  QElapsedTimer since;
  since.start();
  for (int i = 0; i < static_cast<int>(reader.Tables().size()); ++i) {
    const JetTableSchema &schema = reader.Tables()[static_cast<size_t>(i)];
    detail::TableInfo t = schema.info;
    qint64 rows = 0;
    // Each retry clears the required flag of at least one column, and a column no longer required
    // never throws again. So the loop ends after at most as many retries as the table has columns.
    for (;;) {
      const qint64 done_before = done;
      store->Begin();
      try {
        rows = CopyTable(reader, i, t, *store, out, done, total, since);
        store->Commit();
        break;
      } catch (const EmptyRequired &empty) {
        store->Rollback();
        // Rows counted before the rollback are taken out again, so progress does not count them
        // twice.
        done = done_before;
        for (int c : empty.columns) {
          t.columns[static_cast<size_t>(c)].required = false;
          note(QStringLiteral("la colonna \"%1\" della tabella \"%2\" è richiesta ma alcune righe la lasciano vuota: "
                              "nella copia può restare vuota")
                   .arg(t.columns[static_cast<size_t>(c)].name, t.name));
        }
      }
    }
    out.Send({{QStringLiteral("k"), QStringLiteral("table")},
              {QStringLiteral("name"), t.name},
              {QStringLiteral("rows"), static_cast<double>(rows)},
              {QStringLiteral("expected"), static_cast<double>(schema.expected_rows)}});
    // A final progress message for each table, so the count reaches its true value even when the
    // timer suppressed the last update.
    out.Send({{QStringLiteral("k"), QStringLiteral("progress")},
              {QStringLiteral("done"), static_cast<double>(done)},
              {QStringLiteral("total"), static_cast<double>(total)},
              {QStringLiteral("table"), t.name}});
  }
  for (const JetStoredQuery &q : reader.Queries()) {
    // A query whose name clashes with a table or an earlier query gets a note instead of a "query"
    // message. Verify therefore does not look for it.
    if (store->FindTable(q.name) || store->FindQuery(q.name, nullptr, nullptr)) {
      note(QStringLiteral("la query \"%1\" ha il nome di un altro oggetto e non è stata copiata").arg(q.name));
      continue;
    }
    const RebuiltQuery rebuilt = RebuildJetQuery(q.rows);
    try {
      store->SaveQuery(q.name, rebuilt.sql);
    } catch (const EJetError &e) {
      if (DiskFull(*store)) NoRoom();
      throw;
    }
    out.Send({{QStringLiteral("k"), QStringLiteral("query")},
              {QStringLiteral("name"), q.name},
              {QStringLiteral("sql"), rebuilt.sql},
              {QStringLiteral("problem"), rebuilt.problem}});
  }
  // A full disk can also appear only at commit, so that case is reported the same way.
  try {
    store->Commit();
  } catch (const EJetError &e) {
    if (DiskFull(*store)) NoRoom();
    throw;
  }
  store->Close();
}

}  // namespace

// Matches by class name: this class's own name first, then whatever EJetError matches.
bool ETakeoverError::InheritsFrom(const char *class_name) const {
  return std::strcmp(class_name, "ETakeoverError") == 0 || EJetError::InheritsFrom(class_name);
}

qint64 TakeoverSummary::TotalRows() const {
  qint64 n = 0;
  for (const TakeoverTable &t : tables) n += t.rows;
  return n;
}

// The message the user sees. Extra paragraphs are added for the kept original, for queries that
// cannot run, and for notes.
QString TakeoverSummary::Notice() const {
  QString text = QStringLiteral(
                     "L'archivio \"%1\" era nel formato %2 ed è stato convertito nel formato del "
                     "programma: %3 tabelle, %4 righe, %5 query.")
                     .arg(QFileInfo(file).fileName(), format, Count(static_cast<qint64>(tables.size())),
                          Count(TotalRows()), Count(queries.size()));
  if (!original.isEmpty())
    text += QStringLiteral("\n\nL'archivio originale è conservato, invariato, in:\n%1")
                .arg(QDir::toNativeSeparators(original));
  if (!untranslated.empty()) {
    QStringList names;
    for (const TakeoverQuery &q : untranslated) names << QStringLiteral("\"%1\"").arg(q.name);
    text += QStringLiteral("\n\nQuery conservate ma non eseguibili dal programma: %1.")
                .arg(names.join(QStringLiteral(", ")));
  }
  if (!notes.isEmpty()) text += QStringLiteral("\n\nNote: ") + notes.join(QStringLiteral("; ")) + QLatin1Char('.');
  return text;
}

// A line-by-line account meant for a log. Newlines in a reason are flattened so each entry stays
// on one line.
QString TakeoverSummary::Report() const {
  QStringList lines;
  lines << QStringLiteral("Archivio convertito: %1 (%2, %3 byte; ora %4 byte)")
               .arg(QDir::toNativeSeparators(file), format, Count(jet_bytes), Count(new_bytes));
  if (!original.isEmpty())
    lines << QStringLiteral("Originale conservato in: %1").arg(QDir::toNativeSeparators(original));
  lines << QStringLiteral("Tabelle: %1, righe: %2").arg(Count(static_cast<qint64>(tables.size())), Count(TotalRows()));
  for (const TakeoverTable &t : tables) lines << QStringLiteral("  %1: %2 righe").arg(t.name, Count(t.rows));
  // The runnable count is every query minus those listed as untranslated.
  lines << QStringLiteral("Query: %1, eseguibili: %2")
               .arg(Count(queries.size()), Count(queries.size() - static_cast<qint64>(untranslated.size())));
  for (const TakeoverQuery &q : untranslated)
    lines << QStringLiteral("  non eseguibile: %1 (%2)").arg(q.name, QString(q.reason).replace(u'\n', u' '));
  for (const QString &n : notes) lines << QStringLiteral("Nota: %1").arg(n);
  return lines.join(QLatin1Char('\n'));
}

// For example, "/data/shop.mdb" gives "/data/shop (Jet).mdb" on attempt 1 and "/data/shop (Jet
// 3).mdb" on attempt 3. A name without a suffix just gets the tag appended.
QString KeptJetName(const QString &path, int attempt) {
  const QFileInfo info(path);
  const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  const QString base = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size());
  const QString tag = attempt <= 1 ? QStringLiteral(" (Jet)") : QStringLiteral(" (Jet %1)").arg(attempt);
  return info.dir().filePath(base + tag + suffix);
}

TakeoverSummary TakeOverJetFile(const QString &path, const TakeoverOptions &options) {
  // Through a symbolic link: the linked file is converted where it is, and
  // the link stays.
  const QString real = rtl::WriteThroughPath(path);
  // The folder is the real file's own folder, so the staged file and the archive share a folder
  // and the rename happens within it.
  Conversion c(real, QFileInfo(real).absolutePath(), options);
  c.Run();
  c.PlaceInPlace();
  return c.summary;
}

// The target must not exist and its folder must exist; both are checked before anything is opened.
// Even so, PlaceAt's link refuses a target that appears in the meantime.
TakeoverSummary ConvertJetFile(const QString &jet_path, const QString &target, const TakeoverOptions &options) {
  const QFileInfo t(target);
  if (t.exists())
    Fail(kErrDatabaseExists, jet_path,
         QStringLiteral("il file \"%1\" esiste già").arg(QDir::toNativeSeparators(target)));
  if (!t.absoluteDir().exists())
    Fail(kErrPathNotValid, jet_path,
         QStringLiteral("la cartella \"%1\" non esiste").arg(QDir::toNativeSeparators(t.absolutePath())));
  Conversion c(jet_path, t.absolutePath(), options);
  c.Run();
  c.PlaceAt(t.absoluteFilePath());
  return c.summary;
}

void SetTakeoverProgress(std::function<void(qint64, qint64, const QString &)> progress) {
  OpeningProgress() = std::move(progress);
}

namespace {
QStringList &OpeningRequiredTables() {
  static QStringList tables;
  return tables;
}
}  // namespace

void SetTakeoverRequiredTables(const QStringList &tables) { OpeningRequiredTables() = tables; }

// A single static object, refreshed with the current progress callback and required tables on each
// call. Every caller holds the same reference.
const TakeoverOptions &OpeningTakeoverOptions() {
  static TakeoverOptions options;
  options.progress = OpeningProgress();
  options.required_tables = OpeningRequiredTables();
  return options;
}

// The converter's entry point. argv[2] is the Jet file, argv[3] the target, argv[4] the report
// descriptor, and argv[5] the required tables separated by newlines.
int RunJetReader(int argc, char **argv) {
  if (argc < kReaderArgs) return 2;
  ::signal(SIGPIPE, SIG_DFL);
  // The descriptor number arrives as decimal text, built by Spawn from kReportFd.
  Reporter out(std::atoi(argv[4]));
  try {
    const QString required = QString::fromUtf8(argv[5]);
    Convert(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]),
            required.isEmpty() ? QStringList() : required.split(QLatin1Char('\n')), out);
  } catch (const EJetError &e) {
    out.Send({{QStringLiteral("k"), QStringLiteral("error")},
              {QStringLiteral("number"), e.Number()},
              {QStringLiteral("text"), e.Description()}});
    return 1;
  } catch (const rtl::Exception &e) {
    out.Send({{QStringLiteral("k"), QStringLiteral("error")},
              {QStringLiteral("number"), kErrEngine},
              {QStringLiteral("text"), e.Message()}});
    return 1;
  } catch (const std::bad_alloc &) {
    out.Send({{QStringLiteral("k"), QStringLiteral("error")},
              {QStringLiteral("number"), kErrDamaged},
              {QStringLiteral("text"),
               QStringLiteral("la lettura del file Jet ha esaurito la memoria: il file è probabilmente danneggiato")}});
    return 1;
  }
  // "done" is sent only after Convert returns, and Watch accepts the result only with both this
  // message and exit status 0.
  out.Send({{QStringLiteral("k"), QStringLiteral("done")}});
  return 0;
}

}  // namespace jet
