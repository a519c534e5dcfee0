// The cabinet archive component over the compression interface (see
// cabwriter.h).
#include "app/cabwriter.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>

#include "platform/rtl/failurekind.h"
#include "platform/rtl/sysutils.h"

namespace app {

namespace {

// Passed as the cabinet and folder size limit when the matching threshold property is 0, so a zero
// threshold means no split by size.
constexpr std::uint32_t kNoLimit = 0x7FFFFFFF;

// Joins folder parts with exactly one separator between them.
QString JoinPath(const QString &a, const QString &b) {
  // An empty part gives the other part unchanged. Otherwise every trailing slash of `a` and every
  // leading slash of `b` is dropped before one is put back, so "a//" and "/b" give "a/b".
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  QString left = a, right = b;
  while (left.endsWith(QLatin1Char('/'))) left.chop(1);
  while (right.startsWith(QLatin1Char('/'))) right.remove(0, 1);
  return left + QLatin1Char('/') + right;
}

// CabinetPath and the first cabinet's folder are handed on with a trailing slash. This adds one
// only when it is missing.
QString WithSeparator(const QString &folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Stored names separate folders with a backslash.
QString JoinStored(const QString &prefix, const QString &name) {
  // Example: prefix "sub" and name "a.ini" store "sub\a.ini". An empty prefix stores the bare
  // name.
  return prefix.isEmpty() ? name : prefix + QLatin1Char('\\') + name;
}

// The names of `folder` matching `mask` (case ignored) that are not valid
// UTF-8, shown as Latin-1 (what such names mostly are); a folder that cannot
// be listed raises the system's reason.
QStringList UnreadableNames(const QString &folder, const QString &mask) {
  // Builds the Italian message for a folder that cannot be listed. A permission error gets its own
  // wording; any other errno is described through its failure kind.
  const auto unlisted = [&folder](int error) {
    return rtl::EOSError(QStringLiteral("La cartella «%1» non si è potuta leggere: %2.")
                             .arg(QDir::toNativeSeparators(folder),
                                  rtl::IsPermissionDenied(error) ? QStringLiteral("mancano i permessi per leggerla")
                                                                 : rtl::FailureCause(rtl::FailureKindOfErrno(error))));
  };
  // Uses the system's raw listing, which returns each name as bytes, so names that fail UTF-8
  // decoding can still be seen and reported.
  DIR *dir = ::opendir(QFile::encodeName(folder).constData());
  if (dir == nullptr) throw unlisted(errno);
  // The guard closes the directory on every exit, including the throw after a failed readdir.
  struct Closer {
    DIR *dir;
    ~Closer() { ::closedir(dir); }
  } closer{dir};
  const QRegularExpression matches(QRegularExpression::wildcardToRegularExpression(mask),
                                   QRegularExpression::CaseInsensitiveOption);
  QStringList names;
  for (;;) {
    // readdir returns null both at the end and on error. errno is cleared first so the check after
    // the loop can tell the two apart.
    errno = 0;
    const dirent *entry = ::readdir(dir);
    if (entry == nullptr) break;
    const QByteArray name(entry->d_name);
    // A fresh stateless decoder for each name keeps one bad name from affecting the next. hasError
    // then reports only this name's bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(name);
    // Names that decode cleanly are left to the toolkit's listing. Only undecodable names that
    // still match the mask (tested on the decoded text) are reported.
    if (!utf8.hasError()) continue;
    if (matches.match(decoded).hasMatch()) names << QString::fromLatin1(name);
  }
  if (errno != 0) throw unlisted(errno);
  // The names are sorted the same way AddFolder lists files, so the left-out messages follow name
  // order.
  names.sort(Qt::CaseInsensitive);
  return names;
}

}  // namespace

// --- the exception ---------------------------------------------------------------------------

QString EQbCabinet::ErrorText(int code, bool fdi) {
  // FCI codes in the interface's range take its own text; anything outside it, such as 9 or a
  // negative value, gets the generic "FCI error".
  if (!fdi) {
    // The format's limits (code 9) have no text of their own.
    const bool known = code >= cab::FCIERR_NONE && code <= cab::FCIERR_MCI_FAIL;
    return known ? cab::FciErrorText(code) : QStringLiteral("FCI error");
  }
  static const char *const kFdi[] = {"No error",
                                     "Cabinet not found",
                                     "Cabinet file does not have the correct format",
                                     "Cabinet file has an unknown version number",
                                     "Cabinet file is corrupt",
                                     "Could not allocate enough memory",
                                     "Unknown compression type in a cabinet folder",
                                     "Failure decompressing data from a cabinet file",
                                     "Failure writing to target file",
                                     "Cabinets in a set do not have the same RESERVE sizes",
                                     "Cabinet returned on fdintNEXT_CABINET is incorrect",
                                     "FDI aborted"};
  // The FDI table has twelve entries, for codes 0 to 11. Any other code falls back to "FDI error".
  return code >= 0 && code <= 11 ? QString::fromLatin1(kFdi[code]) : QStringLiteral("FDI error");
}

QString EQbCabinet::MessageOf(const cab::ERF &erf, bool fdi) {
  // Without the error flag the record says nothing reliable.
  if (!erf.fError) return fdi ? QStringLiteral("FDI error") : QStringLiteral("FCI error");
  // Formats a code as four uppercase hex digits masked to 16 bits. Example: 5 gives " [0x0005]"
  // and -1 gives " [0xFFFF]".
  const auto hex = [](int code) {
    constexpr int kDigits = 4;
    constexpr int kBase = 16;
    constexpr unsigned kMask = 0xffff;
    return QStringLiteral(" [0x") +
           QString::number(static_cast<unsigned>(code) & kMask, kBase).toUpper().rightJustified(kDigits, u'0') +
           QLatin1Char(']');
  };
  // Example: operation 1 with system error 2 gives the operation's text " [0x0001]", then ".\r\n",
  // the strerror text " [0x0002]" and ".".
  QString text = ErrorText(erf.erfOper, fdi) + hex(erf.erfOper);
  // The system's reason tells the user which disk or file is at fault.
  if (erf.erfType != 0)
    text += QStringLiteral(".\r\n") + QString::fromLocal8Bit(std::strerror(erf.erfType)) + hex(erf.erfType) +
            QLatin1Char('.');
  return text;
}

// Keeps both codes so callers can inspect them through ErrorCode and SystemError. The message is
// built once, here.
EQbCabinet::EQbCabinet(const cab::ERF &erf, bool fdi) : code_(erf.erfOper), system_error_(erf.erfType), fdi_(fdi) {
  SetMessage(MessageOf(erf, fdi));
}

// --- the writer -------------------------------------------------------------------------------

ORBISCA_PUBLISHED(TQbCabWriter, TComponent) {
  // Registers the published properties and events. The declared defaults match the field
  // initializers in the header, so a component at its defaults stores nothing.
  p.Property("CabinetSizeThreshold", &TQbCabWriter::CabinetSizeThreshold, &TQbCabWriter::SetCabinetSizeThreshold)
      .Default(0);
  p.Property("CabinetFileCountThreshold", &TQbCabWriter::CabinetFileCountThreshold,
             &TQbCabWriter::SetCabinetFileCountThreshold)
      .Default(0);
  p.Property("FolderSizeThreshold", &TQbCabWriter::FolderSizeThreshold, &TQbCabWriter::SetFolderSizeThreshold)
      .Default(0);
  p.Property("FolderFileCountThreshold", &TQbCabWriter::FolderFileCountThreshold,
             &TQbCabWriter::SetFolderFileCountThreshold)
      .Default(0);
  p.Property("ReservePerCabinetSize", &TQbCabWriter::ReservePerCabinetSize, &TQbCabWriter::SetReservePerCabinetSize)
      .Default(0);
  p.Property("ReservePerFolderSize", &TQbCabWriter::ReservePerFolderSize, &TQbCabWriter::SetReservePerFolderSize)
      .Default(0);
  p.Property("ReservePerDataSize", &TQbCabWriter::ReservePerDataSize, &TQbCabWriter::SetReservePerDataSize).Default(0);
  p.Property("SetID", &TQbCabWriter::SetID, &TQbCabWriter::SetSetID).Default(0);
  p.Property("CabinetNameTemplate", &TQbCabWriter::CabinetNameTemplate, &TQbCabWriter::SetCabinetNameTemplate);
  p.Property("CabinetPathTemplate", &TQbCabWriter::CabinetPathTemplate, &TQbCabWriter::SetCabinetPathTemplate);
  p.Property("DiskLabelTemplate", &TQbCabWriter::DiskLabelTemplate, &TQbCabWriter::SetDiskLabelTemplate);
  // The LZX default and level 21 agree with compression_type_ and lzx_level_ as initialized.
  p.Property("CompressionType", &TQbCabWriter::CompressionType, &TQbCabWriter::SetCompressionType).Default(cctLzx);
  p.Property("CompressionLzxLevel", &TQbCabWriter::CompressionLzxLevel, &TQbCabWriter::SetCompressionLzxLevel)
      .Default(21);
  p.Event("OnFilePlaced", &TQbCabWriter::OnFilePlaced);
  p.Event("OnGetNextCabinet", &TQbCabWriter::OnGetNextCabinet);
  p.Event("OnFileStatus", &TQbCabWriter::OnFileStatus);
  p.Event("OnFolderStatus", &TQbCabWriter::OnFolderStatus);
  p.Event("OnCabinetStatus", &TQbCabWriter::OnCabinetStatus);
  p.Event("OnProgress", &TQbCabWriter::OnProgress);
}

TQbCabWriter::TQbCabWriter(vcl::TComponent *owner) : vcl::TComponent(owner) {}

// With context_ still set, a cabinet was created but never closed. It is destroyed without a
// flush.
TQbCabWriter::~TQbCabWriter() {
  // Destroying the component discards an unfinished cabinet.
  if (context_ != nullptr) cab::FCIDestroy(context_);
  context_ = nullptr;
}

void TQbCabWriter::SetCompressionLzxLevel(TQbCabLzxLevel v) {
  // The bounds 15 and 21 are inclusive. A rejected value leaves the previous level in place.
  if (v < 15 || v > 21) throw rtl::ERangeError(QStringLiteral("Range check error"));
  lzx_level_ = v;
}

std::uint16_t TQbCabWriter::CompressionCode() const {
  switch (compression_type_) {
    case cctNone:
      return cab::tcompTYPE_NONE;
    case cctMsZip:
      return cab::tcompTYPE_MSZIP;
    case cctLzx:
      // The LZX window level goes in the high byte: level 21 adds 21*256 = 5376 to the LZX type
      // code.
      return static_cast<std::uint16_t>(lzx_level_ * 256 + cab::tcompTYPE_LZX);
  }
  return cab::tcompBAD;
}

QString TQbCabWriter::DiskLabel(int n) const {
  // Every '*' becomes the disk number. Example: an empty template with n = 3 gives "Disk3".
  QString label = disk_label_template_.isEmpty() ? QStringLiteral("Disk*") : disk_label_template_;
  return label.replace(QLatin1Char('*'), QString::number(n));
}

QString TQbCabWriter::CabinetName(int n) const {
  QString name = cabinet_name_template_;
  // Without a template the number goes before the last dot of the first cabinet's name. Example:
  // "backup4.cab" with n = 2 gives "backup42.cab", and a name without a dot gets it at the end.
  if (name.isEmpty()) {
    name = QFileInfo(full_name_).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
      name += QLatin1Char('*');
    else
      name.insert(dot, QLatin1Char('*'));
  }
  return name.replace(QLatin1Char('*'), QString::number(n));
}

QString TQbCabWriter::CabinetPath(int n) const {
  QString path = cabinet_path_template_.isEmpty() ? QFileInfo(full_name_).absolutePath() : cabinet_path_template_;
  return WithSeparator(path.replace(QLatin1Char('*'), QString::number(n)));
}

void TQbCabWriter::Check(bool ok) {
  // Turns a failed interface call into an EQbCabinet built from erf_, the record the interface
  // fills in, always as an FCI failure.
  if (!ok) throw EQbCabinet(erf_, false);
}

void TQbCabWriter::CheckOpen() const {
  // Raised by every command that needs a context, including after a CreateCabinet whose
  // OnGetNextCabinet aborted.
  if (context_ == nullptr) throw EQbCabinet(QStringLiteral("No cabinet is open"));
}

cab::FciCallbacks TQbCabWriter::Callbacks() {
  cab::FciCallbacks c;
  // Each callback maps an abort set by a handler to the interface's -1 return. The file size is
  // narrowed to int for the event.
  c.FilePlaced = [this](const cab::CCAB &ccab, const QString &name, std::int64_t size, bool continuation) {
    bool abort = false;
    if (OnFilePlaced) OnFilePlaced(this, ccab, name, static_cast<int>(size), continuation, abort);
    return abort ? -1 : 0;
  };
  // Fills in the record for the next cabinet: disk number, label, name and folder. It also resets
  // the file counters that AddFile compares with the count thresholds.
  c.GetNextCabinet = [this](cab::CCAB &ccab, std::uint32_t previous_size) {
    ccab.iDisk += 1;
    ccab.szDisk = DiskLabel(ccab.iDisk);
    ccab.szCab = CabinetName(ccab.iCab);
    ccab.szCabPath = CabinetPath(ccab.iDisk);
    // The cabinet that ends names these in its header: its size with them
    // (a set's first cabinet has none before it).
    const auto named_size =
        previous_size == 0
            ? 0u
            : static_cast<std::uint32_t>(previous_size + ccab.szCab.toUtf8().size() + ccab.szDisk.toUtf8().size() + 2);
    bool abort = false;
    // Example: previous_size 1000, name "backup42.cab" (12 bytes) and label "Disk2" (5 bytes) give
    // 1000 + 12 + 5 + 2 = 1019.
    if (OnGetNextCabinet) OnGetNextCabinet(this, ccab, named_size, abort);
    if (abort) return false;
    // The cabinet replaces a file of its name only once it is complete.
    QDir().mkpath(ccab.szCabPath);
    // Keeps CCab() in step with the cabinet now being written.
    ccab_ = ccab;
    cabinet_files_ = folder_files_ = 0;
    return true;
  };
  c.Status = [this](int type, std::uint32_t cb1, std::uint32_t cb2) -> std::int64_t {
    bool abort = false;
    std::int64_t result = 0;
    if (type == cab::statusFile) {
      if (OnFileStatus) OnFileStatus(this, cb1, cb2, abort);
      // The countdown starts at 0, so OnProgress fires on the second file status, then resets to
      // 8. After the decrement it fires again every ninth status: the 11th, the 20th and so on.
      if (progress_countdown_ < 0 && OnProgress && !abort) {
        OnProgress(this, abort);
        progress_countdown_ = 8;
      }
      --progress_countdown_;
    } else if (type == cab::statusFolder) {
      if (OnFolderStatus) OnFolderStatus(this, cb1, cb2, abort);
      folder_files_ = 0;
    } else if (type == cab::statusCabinet) {
      std::uint32_t desired = 0;
      if (OnCabinetStatus) OnCabinetStatus(this, cb1, cb2, desired, abort);
      // A handler's desired size is returned to the interface. Without a handler 0 is returned.
      result = desired;
      cabinet_files_ = folder_files_ = 0;
    }
    return abort ? -1 : result;
  };
  c.CabinetMode = [this](const QString &final_name) {
    // Starts from the interface's default mode for the final name and masks it with the rights
    // source. Example: 0644 masked with a database at 0600 gives 0600.
    unsigned mode = cab::DefaultCabinetMode(final_name);
    struct stat st {};
    if (!rights_of_.isEmpty()) {
      // A file that cannot be looked at any more leaves the owner alone.
      constexpr unsigned kOwnerOnly = 0600;
      mode &= ::stat(QFile::encodeName(rights_of_).constData(), &st) == 0 ? st.st_mode : kOwnerOnly;
    }
    return mode;
  };
  return c;
}

void TQbCabWriter::CreateCabinet(const QString &file_name) {
  // Any open cabinet is dropped without a flush, so its unfinished data never reaches the final
  // name.
  CloseCabinet(false);
  full_name_ = QFileInfo(file_name).absoluteFilePath();
  left_out_.clear();
  // A FIFO or a folder under the cabinet's name is the user's, not an old
  // archive: the finished cabinet is never renamed over it.
  if (!rtl::NotRegularFile(full_name_).isEmpty()) {
    // Uses FCIERR_CAB_FILE with EISDIR or EINVAL, so the message carries a system reason as well
    // as the operation.
    erf_ = cab::ERF{cab::FCIERR_CAB_FILE, QFileInfo(full_name_).isDir() ? EISDIR : EINVAL, true};
    throw EQbCabinet(erf_, false);
  }

  erf_ = cab::ERF{};
  ccab_ = TCCAB{};
  ccab_.iCab = 0;
  // A zero threshold becomes kNoLimit.
  ccab_.cb = cabinet_size_threshold_ != 0 ? cabinet_size_threshold_ : kNoLimit;
  ccab_.cbFolderThresh = folder_size_threshold_ != 0 ? folder_size_threshold_ : kNoLimit;
  ccab_.cbReserveCFHeader = reserve_cabinet_;
  ccab_.cbReserveCFFolder = reserve_folder_;
  ccab_.cbReserveCFData = reserve_data_;
  ccab_.iDisk = 1;
  ccab_.setID = set_id_;
  ccab_.szDisk = DiskLabel(1);
  ccab_.szCab = QFileInfo(full_name_).fileName();
  ccab_.szCabPath = QFileInfo(full_name_).absolutePath();

  // The handler may change the first cabinet's record; 0 is passed because no cabinet precedes it.
  // On abort the method returns with context_ null, so the writer stays inactive.
  if (OnGetNextCabinet) {
    bool abort = false;
    OnGetNextCabinet(this, ccab_, 0, abort);
    if (abort) return;
  }
  // The separator and the folder are applied after the handler, so a folder it sets is created
  // too.
  ccab_.szCabPath = WithSeparator(ccab_.szCabPath);
  QDir().mkpath(ccab_.szCabPath);

  cabinet_files_ = folder_files_ = 0;
  progress_countdown_ = 0;
  // progress_countdown_ is reset before creation, so each cabinet run gets the first OnProgress on
  // its second file status.
  context_ = cab::FCICreate(erf_, Callbacks(), ccab_);
  Check(context_ != nullptr);
}

void TQbCabWriter::AddFile(const QString &source, const QString &stored_name, bool execute) {
  CheckOpen();
  // The counts are tested before the file is added. Example: a threshold of 3 sends the fourth
  // file to a new cabinet. The cabinet test wins, and starting a cabinet resets both counters.
  if (cabinet_file_count_threshold_ != 0 && cabinet_files_ >= cabinet_file_count_threshold_)
    StartNextCabinet();
  else if (folder_file_count_threshold_ != 0 && folder_files_ >= folder_file_count_threshold_)
    FlushFolder();
  QString stored = stored_name;
  // Only one leading separator is dropped: "\a.ini" is stored as "a.ini".
  if (stored.startsWith(QLatin1Char('\\')) || stored.startsWith(QLatin1Char('/'))) stored.remove(0, 1);
  try {
    Check(cab::FCIAddFile(context_, source, stored, execute, CompressionCode()));
  } catch (EQbCabinet &e) {
    e.SetFileName(source);
    throw;
  }
  ++cabinet_files_;
  ++folder_files_;
}

void TQbCabWriter::AddFiles(const QString &path_with_mask, const QString &prefix, int options) {
  CheckOpen();
  const QFileInfo info(path_with_mask);
  QStringList visited;
  AddFolder(info.path(), info.fileName(), prefix, options, visited);
}

void TQbCabWriter::AddFolder(const QString &folder, const QString &mask, const QString &prefix, int options,
                             QStringList &visited) {
  QDir dir(folder);
  if (!dir.exists()) throw rtl::EOSError(QStringLiteral("The system cannot find the path specified: %1").arg(folder));
  // A folder reached again through a link would never end the walk.
  const QString canonical = dir.canonicalPath();
  // Folders are compared by canonical path, so two links to one folder are walked once.
  if (visited.contains(canonical)) return;
  visited.append(canonical);

  // Listed by the system first: the toolkit's listing says nothing of a
  // folder it cannot read, nor of names that are not UTF-8, and leaves them out.
  for (const QString &name : UnreadableNames(folder, mask))
    left_out_ << QStringLiteral(
                     "«%1» ha un nome non scritto in UTF-8: non è stato copiato (rinominarlo per "
                     "includerlo nel backup).")
                     .arg(QDir::toNativeSeparators(JoinPath(folder, name)));
  // QDir::System also lists FIFOs, sockets and devices. The checks that follow sort them out
  // without opening them.
  const QFileInfoList files =
      dir.entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo &f : files) {
    // Told by the name alone, without opening it: opening a FIFO blocks.
    if (const QString kind = rtl::NotRegularFile(f.filePath()); !kind.isEmpty()) {
      left_out_ << QStringLiteral("«%1» non è un file ma %2: non è stato copiato.")
                       .arg(QDir::toNativeSeparators(f.filePath()), kind);
      continue;
    }
    // A link whose file is gone holds nothing to keep.
    if (rtl::IsBrokenLink(f.filePath())) {
      left_out_ << QStringLiteral("«%1» è un collegamento a un file che non c'è: non è stato copiato.")
                       .arg(QDir::toNativeSeparators(f.filePath()));
      continue;
    }
    // Stored names are relative to `prefix`, never the full source path.
    AddFile(f.filePath(), JoinStored(prefix, f.fileName()), false);
  }
  // Without kCabAddRecurse only the given folder's files are added.
  if ((options & kCabAddRecurse) == 0) return;
  const QFileInfoList subs =
      dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
  // Subfolders are walked after the folder's files, in name order. Each level adds its name to the
  // stored prefix: "sub\name".
  for (const QFileInfo &sub : subs)
    AddFolder(JoinPath(folder, sub.fileName()), mask, JoinStored(prefix, sub.fileName()), options, visited);
}

void TQbCabWriter::FlushFolder() {
  CheckOpen();
  // Closing the folder restarts the folder file count, as the folder status callback also does.
  Check(cab::FCIFlushFolder(context_));
  folder_files_ = 0;
}

void TQbCabWriter::FlushCabinet(bool start_next) {
  CheckOpen();
  Check(cab::FCIFlushCabinet(context_, start_next));
  // The counters are reset only after a successful flush. A failed flush raises first.
  cabinet_files_ = folder_files_ = 0;
}

void TQbCabWriter::CloseCabinet(bool flush) {
  if (context_ == nullptr) return;
  // Declared before the flush, so its destructor frees the context after FlushCabinet has used it,
  // even when the flush throws.
  struct Release {
    cab::HFCI &context;
    ~Release() {
      cab::FCIDestroy(context);
      context = nullptr;
    }
  } release{context_};
  if (flush) FlushCabinet(false);
}

// --- the reader ---------------------------------------------------------------------------------

ORBISCA_PUBLISHED(TQbCabReader, TComponent) {
  // The reader's options and events are registered for the maintenance window to hold, though
  // nothing reads through them.
  p.Property("Options", &TQbCabReader::Options, &TQbCabReader::SetOptions).Default(0);
  p.Event("OnCabinetInfo", &TQbCabReader::OnCabinetInfo);
  p.Event("OnCopyFile", &TQbCabReader::OnCopyFile);
  p.Event("OnCopyPartialFile", &TQbCabReader::OnCopyPartialFile);
  p.Event("OnCloseFile", &TQbCabReader::OnCloseFile);
  p.Event("OnNextCabinet", &TQbCabReader::OnNextCabinet);
  p.Event("OnUnrecognizedNotify", &TQbCabReader::OnUnrecognizedNotify);
}

// It never opens a decompression context, so there is none to release.
TQbCabReader::~TQbCabReader() = default;

}  // namespace app
