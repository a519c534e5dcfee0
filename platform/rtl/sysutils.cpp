// Strings, integers and files of the run-time helpers. Number formatting
// lives in sysutils_numbers.cpp, dates in sysutils_dates.cpp and Format()
// in sysutils_format.cpp.
#include "platform/rtl/sysutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <limits>

namespace rtl {

// ---- strings ---------------------------------------------------------------

QString Trim(const QString &s) {
  // Every character up to and including the space, control characters among them, counts as blank.
  // Non-ASCII spaces are kept.
  int b = 0, e = s.size();
  while (b < e && s[b].unicode() <= ' ') ++b;
  while (e > b && s[e - 1].unicode() <= ' ') --e;
  // An all-blank string leaves b equal to e and gives an empty result.
  return s.mid(b, e - b);
}

QString TrimLeft(const QString &s) {
  int b = 0;
  while (b < s.size() && s[b].unicode() <= ' ') ++b;
  return s.mid(b);
}

QString TrimRight(const QString &s) {
  int e = s.size();
  while (e > 0 && s[e - 1].unicode() <= ' ') --e;
  return s.left(e);
}

// Only ASCII letters change. Accented letters are left for AnsiUpperCase.
QString UpperCase(const QString &s) {
  QString r = s;
  for (QChar &c : r)
    if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 32);
  return r;
}

QString LowerCase(const QString &s) {
  QString r = s;
  for (QChar &c : r)
    if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
  return r;
}

QString AnsiUpperCase(const QString &s) { return s.toUpper(); }
QString AnsiLowerCase(const QString &s) { return s.toLower(); }

namespace {

// Collator results can be any int. This reduces them to -1, 0 or 1.
int SignOf(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Collation in Italian order, independent of the process locale.
QCollator &ItalianCollator(bool ignore_case) {
  // One collator of each kind per thread, built on first use with a fixed Italian locale.
  thread_local QCollator sensitive = [] {
    QCollator c{QLocale(QLocale::Italian, QLocale::Italy)};
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
  }();
  thread_local QCollator insensitive = [] {
    QCollator c{QLocale(QLocale::Italian, QLocale::Italy)};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return ignore_case ? insensitive : sensitive;
}

}  // namespace

// Compares UTF-16 code units, not the language order.
int CompareStr(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive); }

int CompareText(const QString &a, const QString &b) {
  // Folds only ASCII letters, so two strings differing only in the case of an accented letter
  // still compare unequal.
  return QString::compare(UpperCase(a), UpperCase(b), Qt::CaseSensitive);
}

int AnsiCompareStr(const QString &a, const QString &b) {
  const int r = SignOf(ItalianCollator(false).compare(a, b));
  // Strings the collator ranks equal are ordered by code units, so only identical strings give 0.
  return r != 0 ? r : SignOf(QString::compare(a, b));
}

int AnsiCompareText(const QString &a, const QString &b) { return SignOf(ItalianCollator(true).compare(a, b)); }

bool SameText(const QString &a, const QString &b) { return CompareText(a, b) == 0; }

// Unlike SameText, this ignores case for non-ASCII letters too.
bool AnsiSameText(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

QString QuotedStr(const QString &s) { return AnsiQuotedStr(s, QLatin1Char('\'')); }

// Each quote inside is doubled. For example, it's with a single quote becomes 'it''s'.
QString AnsiQuotedStr(const QString &s, QChar quote) {
  QString r;
  r.reserve(s.size() + 2);
  r += quote;
  for (QChar c : s) {
    r += c;
    if (c == quote) r += c;
  }
  r += quote;
  return r;
}

// On success pos ends just after the closing quote. For example, on 'it''s' x from 0, the result
// is it's and pos is 7. Without a quote at pos, the result is empty and pos is unchanged.
QString AnsiExtractQuotedStr(const QString &s, int &pos, QChar quote) {
  QString r;
  if (pos < 0 || pos >= s.size() || s[pos] != quote) return r;
  ++pos;
  while (pos < s.size()) {
    if (s[pos] == quote) {
      if (pos + 1 < s.size() && s[pos + 1] == quote) {
        r += quote;
        pos += 2;
        continue;
      }
      ++pos;
      return r;
    }
    r += s[pos++];
  }
  // Reaching the end without a closing quote returns the text gathered so far, with pos at the end
  // of the string.
  return r;
}

QString AnsiDequotedStr(const QString &s, QChar quote) {
  if (s.isEmpty() || s[0] != quote) return s;
  int pos = 0;
  const QString r = AnsiExtractQuotedStr(s, pos, quote);
  // An unterminated quote is not a quoted text: keep it as it was.
  const bool closed = pos >= 2 && s[pos - 1] == quote;
  // Two quotes alone, as in '', give an empty string.
  if (!closed || (r.isEmpty() && s.size() < 2)) return s;
  return r;
}

QString StringReplace(const QString &s, const QString &old_pattern, const QString &new_pattern, TReplaceFlags flags) {
  // An empty pattern would match everywhere, so the text is returned unchanged.
  if (old_pattern.isEmpty()) return s;
  const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  if (flags & rfReplaceAll) {
    QString r = s;
    return r.replace(old_pattern, new_pattern, cs);
  }
  // Without rfReplaceAll, only the first match is replaced.
  const int at = s.indexOf(old_pattern, 0, cs);
  if (at < 0) return s;
  return s.left(at) + new_pattern + s.mid(at + old_pattern.size());
}

int Pos(const QString &sub, const QString &s) { return PosEx(sub, s, 1); }

// Positions are 1-based, and 0 means not found. indexOf's -1 plus 1 gives exactly that 0.
int PosEx(const QString &sub, const QString &s, int offset) {
  if (sub.isEmpty() || offset < 1 || offset > s.size()) return 0;
  return s.indexOf(sub, offset - 1, Qt::CaseSensitive) + 1;
}

QString Copy(const QString &s, int index, int count) {
  // An index below 1 is treated as 1. mid trims a count that runs past the end.
  if (index < 1) index = 1;
  if (count <= 0 || index > s.size()) return QString();
  return s.mid(index - 1, count);
}

void Delete(QString &s, int index, int count) {
  // Out-of-range indexes and non-positive counts change nothing. remove trims a count that runs
  // past the end.
  if (index < 1 || index > s.size() || count <= 0) return;
  s.remove(index - 1, count);
}

void Insert(const QString &sub, QString &s, int index) {
  // The index is clamped to 1 .. size + 1, so an out-of-range index prepends or appends.
  if (index < 1) index = 1;
  if (index > s.size() + 1) index = s.size() + 1;
  s.insert(index - 1, sub);
}

QString StringOfChar(QChar c, int count) { return count > 0 ? QString(count, c) : QString(); }

QString DupeString(const QString &s, int count) { return count > 0 ? s.repeated(count) : QString(); }

// A lone CR, a lone LF and CR LF all become CR LF. For example, a CR b LF c CR LF gives a CR LF b
// CR LF c CR LF.
QString AdjustLineBreaks(const QString &s) {
  QString r;
  // Reserves about one extra character per 16 for line breaks that grow from one character to two.
  r.reserve(s.size() + s.size() / 16);
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == QLatin1Char('\r')) {
      r += QLatin1String("\r\n");
      // Skips the LF of a CR LF pair so it is not turned into a second break.
      if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\n')) ++i;
    } else if (c == QLatin1Char('\n')) {
      r += QLatin1String("\r\n");
    } else {
      r += c;
    }
  }
  return r;
}

bool IsValidIdent(const QString &s) {
  if (s.isEmpty()) return false;
  for (int i = 0; i < s.size(); ++i) {
    const ushort c = s[i].unicode();
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    // Only ASCII letters and underscore may start the name, and digits may follow.
    if (!(alpha || (i > 0 && digit))) return false;
  }
  return true;
}

bool StartsText(const QString &sub, const QString &s) { return s.startsWith(sub, Qt::CaseInsensitive); }

bool EndsText(const QString &sub, const QString &s) { return s.endsWith(sub, Qt::CaseInsensitive); }

// ---- integers ---------------------------------------------------------------

QString IntToStr(std::int64_t value) { return QString::number(value); }

QString IntToHex(std::int64_t value, int digits) {
  // The cast makes negative numbers print as their 64-bit pattern, so -1 gives sixteen Fs.
  QString r = QString::number(static_cast<quint64>(value), 16).toUpper();
  // digits is a minimum width and never truncates. For example, 255 with 4 digits gives 00FF.
  if (r.size() < digits) r.prepend(QString(digits - r.size(), QLatin1Char('0')));
  return r;
}

bool TryStrToInt64(const QString &text, std::int64_t &value) {
  const QString s = Trim(text);
  int i = 0;
  bool negative = false;
  // A sign may precede a $ or 0x prefix.
  if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
    negative = s[i] == QLatin1Char('-');
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == QLatin1Char('$')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == QLatin1Char('0') &&
             (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with no digits after it is rejected.
  if (i >= s.size()) return false;
  // Accumulate as unsigned to allow the full negative range.
  quint64 acc = 0;
  // The negative limit is one larger. For example, 9223372036854775808 fails unsigned, but with a
  // minus sign it is accepted and becomes INT64_MIN.
  const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
  for (; i < s.size(); ++i) {
    const ushort c = s[i].unicode();
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    if (base == 16) {
      // Hexadecimal texts give the bit pattern ($FFFFFFFFFFFFFFFF is -1).
      if (acc > (~quint64(0) >> 4)) return false;
      acc = acc * 16 + static_cast<quint64>(d);
    } else {
      // The check runs before multiplying. At the last digit 8 of 9223372036854775808, acc is
      // 922337203685477580 and the positive bound is 922337203685477579, so the text is refused.
      if (acc > (limit - static_cast<quint64>(d)) / 10) return false;
      acc = acc * 10 + static_cast<quint64>(d);
    }
  }
  if (base == 16) {
    value = static_cast<std::int64_t>(acc);
    if (negative) value = -value;
  } else {
    // 0 - acc wraps modulo 2^64, which turns 2^63 into the bit pattern of INT64_MIN.
    value = negative ? static_cast<std::int64_t>(0 - acc) : static_cast<std::int64_t>(acc);
  }
  return true;
}

bool TryStrToInt(const QString &s, int &value) {
  std::int64_t v = 0;
  if (!TryStrToInt64(s, v)) return false;
  const QString t = Trim(s);
  // TryStrToInt64 has already succeeded, so an x or $ here can only come from the hex prefix.
  const bool hex = t.contains(QLatin1Char('$')) || t.contains(QLatin1Char('x')) || t.contains(QLatin1Char('X'));
  if (hex && v >= 0 && v <= 0xFFFFFFFFLL) {
    // $FFFFFFFF is -1 as a 32-bit integer.
    value = static_cast<int>(static_cast<quint32>(v));
    return true;
  }
  // Decimal values and negative hex values must fit an int, or the parse fails.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(v);
  return true;
}

namespace {
[[noreturn]] void RaiseNotInteger(const QString &s) {
  throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
}
}  // namespace

int StrToInt(const QString &s) {
  int v = 0;
  // The message quotes the original text, untrimmed.
  if (!TryStrToInt(s, v)) RaiseNotInteger(s);
  return v;
}

int StrToIntDef(const QString &s, int def) {
  int v = 0;
  return TryStrToInt(s, v) ? v : def;
}

std::int64_t StrToInt64(const QString &s) {
  std::int64_t v = 0;
  if (!TryStrToInt64(s, v)) RaiseNotInteger(s);
  return v;
}

std::int64_t StrToInt64Def(const QString &s, std::int64_t def) {
  std::int64_t v = 0;
  return TryStrToInt64(s, v) ? v : def;
}

// Besides True and False in any case, any number is accepted, and only zero is false. For example,
// 2 is true and 0.0 is false.
bool TryStrToBool(const QString &s, bool &value) {
  const QString t = Trim(s);
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    value = true;
    return true;
  }
  if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    value = false;
    return true;
  }
  double d = 0;
  if (TryStrToFloat(t, d)) {
    value = d != 0;
    return true;
  }
  return false;
}

bool StrToBool(const QString &s) {
  bool b = false;
  if (!TryStrToBool(s, b)) throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(s));
  return b;
}

bool StrToBoolDef(const QString &s, bool def) {
  bool b = false;
  return TryStrToBool(s, b) ? b : def;
}

QString BoolToStr(bool value, bool use_bool_strs) {
  if (use_bool_strs) return value ? QStringLiteral("True") : QStringLiteral("False");
  // Without the word form, true is written as -1.
  return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// ---- files --------------------------------------------------------------------

namespace {

// Both slash and backslash count as delimiters, so paths in either style split the same way.
bool IsDelimiter(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

int LastDelimiter(const QString &s) {
  for (int i = s.size() - 1; i >= 0; --i)
    if (IsDelimiter(s[i])) return i;
  return -1;
}

}  // namespace

QString IncludeTrailingPathDelimiter(const QString &path) {
  // An empty path becomes a single delimiter.
  if (!path.isEmpty() && IsDelimiter(path.back())) return path;
  return path + QLatin1Char('/');
}

QString IncludeTrailingBackslash(const QString &path) { return IncludeTrailingPathDelimiter(path); }

QString ExcludeTrailingPathDelimiter(const QString &path) {
  QString r = path;
  // The root keeps its delimiter.
  while (r.size() > 1 && IsDelimiter(r.back())) r.chop(1);
  return r;
}

// Keeps the delimiter. For example, /a/b.txt gives /a/, and a name without a delimiter gives an
// empty string.
QString ExtractFilePath(const QString &file_name) { return file_name.left(LastDelimiter(file_name) + 1); }

QString ExtractFileDir(const QString &file_name) {
  const int at = LastDelimiter(file_name);
  if (at < 0) return QString();
  // A name directly under the root keeps the root. For example, /b gives /.
  if (at == 0) return file_name.left(1);
  return file_name.left(at);
}

QString ExtractFileName(const QString &file_name) { return file_name.mid(LastDelimiter(file_name) + 1); }

QString ExtractFileExt(const QString &file_name) {
  const int dot = file_name.lastIndexOf(QLatin1Char('.'));
  // A dot inside a directory name is not an extension. For example, /a.d/b has none, and
  // /a/b.tar.gz gives .gz.
  if (dot < 0 || dot < LastDelimiter(file_name)) return QString();
  return file_name.mid(dot);
}

QString ChangeFileExt(const QString &file_name, const QString &ext) {
  const int dot = file_name.lastIndexOf(QLatin1Char('.'));
  // Without an extension, the new one is appended.
  if (dot < 0 || dot < LastDelimiter(file_name)) return file_name + ext;
  return file_name.left(dot) + ext;
}

QString ExpandFileName(const QString &file_name) {
  if (file_name.isEmpty()) return QString();
  return QDir::cleanPath(QFileInfo(file_name).absoluteFilePath());
}

bool FileExists(const QString &file_name) {
  const QFileInfo info(file_name);
  // Directories do not count as files.
  return !file_name.isEmpty() && info.exists() && !info.isDir();
}

namespace {

QString KindOfMode(mode_t mode) {
  // The phrases fit after "è" in messages such as the one OpenFailureText builds. A regular file
  // gives an empty string.
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return QStringLiteral("una cartella");
  if (S_ISFIFO(mode)) return QStringLiteral("una FIFO");
  if (S_ISSOCK(mode)) return QStringLiteral("un socket");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("un dispositivo");
  return QStringLiteral("un file di tipo speciale");
}

}  // namespace

QString NotRegularFile(const QString &file_name) {
  const QByteArray path = QFile::encodeName(file_name);
  struct stat st {};
  // stat follows links and never opens: a FIFO is told without blocking.
  // A link to nothing is a file gone, not a special one: its opening fails.
  return ::stat(path.constData(), &st) == 0 ? KindOfMode(st.st_mode) : QString();
}

int OpenRegularFile(const QString &file_name, int flags, int mode) {
  const QByteArray path = QFile::encodeName(file_name);
  struct stat st {};
  // A name that already exists but is not a regular file is refused without opening. A directory
  // reports EISDIR and anything else EINVAL.
  if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  // Non-blocking for the opening only: a FIFO that took the name since the
  // check must not hold the opening, and is refused by its descriptor.
  const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // Checks again on the descriptor itself, because the name may have changed between stat and
  // open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = err;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool IsBrokenLink(const QString &file_name) {
  const QByteArray path = QFile::encodeName(file_name);
  struct stat st {};
  // The name is broken when lstat sees a link but stat cannot reach its target.
  return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) != 0;
}

QString NotRegularFileOrBrokenLink(const QString &file_name) {
  return IsBrokenLink(file_name) ? QStringLiteral("un collegamento a un file che non c'è") : NotRegularFile(file_name);
}

bool DirectoryExists(const QString &dir) { return !dir.isEmpty() && QFileInfo(dir).isDir(); }

bool ForceDirectories(const QString &dir) {
  if (dir.isEmpty()) return false;
  return QDir().mkpath(dir);
}

bool CreateDir(const QString &dir) { return !dir.isEmpty() && QDir().mkdir(dir); }

bool RemoveDir(const QString &dir) { return !dir.isEmpty() && QDir().rmdir(dir); }

// Only files are removed. A directory or a missing name gives false.
bool DeleteFile(const QString &file_name) { return FileExists(file_name) && QFile::remove(file_name); }

bool RenameFile(const QString &old_name, const QString &new_name) { return QFile::rename(old_name, new_name); }

bool CopyFile(const QString &from, const QString &to, bool fail_if_exists) {
  if (!FileExists(from)) return false;
  if (QFileInfo::exists(to)) {
    if (fail_if_exists) return false;
    // The target is removed first, because QFile::copy does not overwrite an existing file.
    if (!QFile::remove(to)) return false;
  }
  return QFile::copy(from, to);
}

std::int64_t FileSize(const QString &file_name) {
  const QFileInfo info(file_name);
  // A missing name or a directory gives -1.
  return info.exists() && !info.isDir() ? info.size() : -1;
}

TDateTime FileAge(const QString &file_name) {
  const QFileInfo info(file_name);
  // Unlike FileSize, this also accepts directories. Only a missing name gives -1.
  if (!info.exists()) return -1;
  return FromQDateTime(info.lastModified());
}

QString GetCurrentDir() { return QDir::currentPath(); }

bool SetCurrentDir(const QString &dir) { return QDir::setCurrent(dir); }

}  // namespace rtl
