// Profile files. The document keeps the file line by line so that
// rewriting it changes only the lines an edit touches; every lookup scans
// the lines again, which is cheap for settings files and keeps the
// document free of indexes that could go stale.
#include "platform/rtl/inifiles.h"

#include <fcntl.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

#include "platform/rtl/classes.h"
#include "platform/rtl/cp1252.h"
#include "platform/rtl/failurekind.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/workfiles.h"

namespace rtl {
namespace {

// Only space and tab count as blanks, so any other whitespace stays part of a name or value.
bool IsSpace(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString TrimBlanks(const QString &s) {
  qsizetype b = 0, e = s.size();
  while (b < e && IsSpace(s.at(b))) ++b;
  while (e > b && IsSpace(s.at(e - 1))) --e;
  return s.mid(b, e - b);
}

bool SameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The section name of a header line, or a null string for any other line.
QString HeaderName(const QString &line) {
  // A header without "]" still counts, and its name runs to the line's end; for example, "[ Main ]
  // x" gives "Main".
  const QString t = TrimBlanks(line);
  if (!t.startsWith(QLatin1Char('['))) return QString();
  qsizetype close = t.indexOf(QLatin1Char(']'));
  if (close < 0) close = t.size();
  QString name = TrimBlanks(t.mid(1, close - 1));
  // An empty but non-null name keeps "[]" a header line, since callers treat only a null result as
  // "not a header".
  if (name.isNull()) name = QLatin1String("");
  return name;
}

// Splits a key line; false for comments, blank lines and lines without "=".
bool SplitKeyLine(const QString &line, QString *key, QString *raw_value) {
  // The key is trimmed, but the raw value is everything after the first "=", untrimmed; for
  // example, "a = b = c" gives the key "a" and the raw value " b = c".
  const QString t = TrimBlanks(line);
  if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('['))) return false;
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return false;
  const QString k = TrimBlanks(line.left(eq));
  if (k.isEmpty()) return false;
  if (key) *key = k;
  if (raw_value) *raw_value = line.mid(eq + 1);
  return true;
}

QString CookValue(const QString &raw) {
  // Only one matching pair is removed and inner blanks stay: ` " a " ` reads as " a ". A lone
  // quote or a mismatched pair such as "x' is kept as written.
  QString v = TrimBlanks(raw);
  if (v.size() >= 2) {
    const QChar q = v.front();
    if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && v.back() == q) v = v.mid(1, v.size() - 2);
  }
  return v;
}

bool HasLineBreak(const QString &s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

// The byte-order marks are tested first. Any other text is scanned as UTF-8, and it counts as
// UTF-8 only if every sequence is well formed and at least one is multi-byte. Pure ASCII stays
// Ansi.
IniDocument::Encoding DetectEncoding(const QByteArray &bytes, qsizetype *skip) {
  *skip = 0;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    *skip = 3;
    return IniDocument::Encoding::Utf8Bom;
  }
  if (bytes.startsWith("\xFF\xFE")) {
    *skip = 2;
    return IniDocument::Encoding::Utf16LE;
  }
  // Valid UTF-8 with at least one multi-byte sequence: Windows-1252 text
  // almost never forms one, an editor on this system almost always does.
  bool multibyte = false;
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    int extra = 0;
    char32_t min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      min = 0x10000;
    } else {
      return IniDocument::Encoding::Ansi;
    }
    // A sequence cut off by the end of the data makes the whole file Ansi.
    if (i + extra >= n) return IniDocument::Encoding::Ansi;
    // `0x3F >> extra` is the mask for the payload bits of a lead byte: 0x1F, 0x0F and 0x07 for
    // one, two and three continuation bytes.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(bytes[i + k]);
      if ((cc & 0xC0) != 0x80) return IniDocument::Encoding::Ansi;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms (below `min`), values past 0x10FFFF and surrogates are rejected. For example,
    // C3 A8 decodes to 0xE8, which is at least 0x80 and so accepted. The single Windows-1252 byte
    // E8 looks like a three-byte lead, and its next byte is normally not a continuation byte, so
    // the file reads as Ansi.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return IniDocument::Encoding::Ansi;
    multibyte = true;
    i += extra + 1;
  }
  if (multibyte) return IniDocument::Encoding::Utf8;
  return IniDocument::Encoding::Ansi;
}

// Why a settings file was not written, with the system's reason in the
// user's words (failurekind.h); the file itself is never touched by a
// failed write.
// A name taken by a FIFO, a folder or a device: nothing is read or written.
QString NotAFile(const QString &path, const QString &kind) {
  // `kind` is inserted as given right after «c'è».
  return QStringLiteral("Impossibile usare il file «%1»: al suo posto c'è %2. Non è stato letto né scritto niente.")
      .arg(QDir::toNativeSeparators(path), kind);
}

QString Unable(const QString &path, int os_error) {
  // The errno value picks the cause and advice; the kept sentence tells the user that the original
  // file is unchanged.
  return OsFailureText(QStringLiteral("Impossibile scrivere il file «%1»").arg(QDir::toNativeSeparators(path)),
                       os_error, QStringLiteral("Il file è rimasto com'era."));
}

QString Unreadable(const QString &path) {
  // Any failure that is not a wrong file type is reported as missing read rights.
  if (const QString kind = NotRegularFile(path); !kind.isEmpty()) return NotAFile(path, kind);
  return QStringLiteral(
             "Impossibile leggere il file «%1» per aggiornarlo: mancano i permessi per leggerlo. Il file "
             "è rimasto com'era.")
      .arg(QDir::toNativeSeparators(path));
}

QStringList SectionValues(const IniDocument &doc, const QString &section) {
  QStringList out;
  // Values come through Value, so they are trimmed and unquoted, and for a duplicated key the
  // first line's value is listed once.
  for (const QString &key : doc.Keys(section)) out << key + QLatin1Char('=') + doc.Value(section, key);
  return out;
}

// Set by SetProfileFolder. When it is empty, ProfileFolder falls back to the environment variable
// and then to the configuration location.
QString g_profile_folder;  // empty: the default

}  // namespace

// ---- IniDocument -------------------------------------------------------------------

IniDocument IniDocument::Parse(const QByteArray &bytes) {
  IniDocument doc;
  qsizetype skip = 0;
  // The encoding is kept in the document so Serialize writes the file back the same way.
  doc.encoding_ = DetectEncoding(bytes, &skip);
  const QByteArray body = bytes.mid(skip);
  QString text;
  switch (doc.encoding_) {
    case Encoding::Ansi:
      text = FromCp1252(body);
      break;
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
      text = QString::fromUtf8(body);
      break;
    case Encoding::Utf16LE: {
      QStringDecoder dec(QStringDecoder::Utf16LE);
      text = dec(body);
      break;
    }
  }
  if (text.isEmpty()) return doc;
  // Splitting on LF and chopping a trailing CR reads both CRLF and LF files; a lone CR is not a
  // line break. For example, "a\r\nb\r\n" splits into "a\r", "b\r" and "", then becomes "a" and
  // "b".
  doc.lines_ = text.split(QLatin1Char('\n'));
  // The last line break ends the last line rather than starting another.
  if (doc.lines_.back().isEmpty()) doc.lines_.removeLast();
  for (QString &line : doc.lines_) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  }
  return doc;
}

QByteArray IniDocument::Serialize() const {
  QString text;
  // Every line, the last one included, gets CR LF, so parsing the result gives back the same
  // lines.
  for (const QString &line : lines_) {
    text += line;
    text += QLatin1String("\r\n");
  }
  switch (encoding_) {
    case Encoding::Ansi:
      // Text the old code page cannot hold would turn into "?": the file
      // goes over to UTF-8, which the reader recognises, and stays in the
      // old code page as long as everything fits.
      if (IsCp1252(text)) return ToCp1252(text);
      return text.toUtf8();
    case Encoding::Utf8:
      return text.toUtf8();
    case Encoding::Utf8Bom:
      return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16LE: {
      QStringEncoder enc(QStringEncoder::Utf16LE);
      return QByteArray("\xFF\xFE") + QByteArray(enc(text));
    }
  }
  return {};
}

IniDocument IniDocument::LoadFile(const QString &path, bool must_read) {
  QFile f(path);
  // A missing file gives an empty Ansi document, even when `must_read` is set.
  if (!f.exists()) return {};
  // Only a regular file is read: opening a FIFO would block for ever.
  const int fd = OpenRegularFile(path, O_RDONLY);
  // Once opened, `f` owns the descriptor (AutoCloseHandle) and closes it when it goes out of
  // scope.
  if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (must_read) throw EIniFileException(Unreadable(path));
    return {};
  }
  return Parse(f.readAll());
}

void IniDocument::SaveFile(const QString &path) const {
  // Written whole under a temporary name of the program's own beside the
  // file, then renamed over it durably: the file is the old one or the
  // complete new one, and an interrupted save leaves a file the next start
  // recognises and removes.
  // A settings file that is a symbolic link is written through: the link
  // stays and the file it names is replaced.
  const QFileInfo info(WriteThroughPath(path));
  // A FIFO or a folder under the name is not a settings file to replace.
  if (const QString kind = NotRegularFile(info.absoluteFilePath()); !kind.isEmpty())
    throw EIniFileException(NotAFile(path, kind));
  // The work file is created in the target's own folder, so the later rename does not cross file
  // systems.
  const QString temp = CreateWorkFile(info.absolutePath(), QStringLiteral("ini"));
  // An empty name means CreateWorkFile failed, and its errno is what the message reports.
  if (temp.isEmpty()) throw EIniFileException(Unable(path, errno));
  const QByteArray bytes = Serialize();
  QFile f(temp);
  // A short write or a failed flush counts as failure.
  bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
  // errno is captured before close() can overwrite it.
  int os_error = ok ? 0 : errno;
  f.close();
  // close() can still fail while flushing, and that failure also aborts the save.
  if (ok && f.error() != QFileDevice::NoError) {
    ok = false;
    os_error = errno;
  }
  if (ok) {
    // The replaced file's permissions are copied to the new file; a new file gets owner read/write
    // and read for group and others.
    const QFile::Permissions keep = info.exists()
                                        ? QFile::permissions(info.absoluteFilePath())
                                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(temp, keep);
    ok = DurableRename(temp, info.absoluteFilePath());
    if (!ok) os_error = errno;
  }
  if (!ok) {
    // On any failure the work file is removed and the target is left untouched.
    QFile::remove(temp);
    throw EIniFileException(Unable(path, os_error));
  }
}

void IniDocument::CheckSection(const QString &section) {
  // A "]" would end the header early, and a line break would split it into two lines.
  if (section.contains(QLatin1Char(']')) || HasLineBreak(section)) {
    throw EIniFileException(QStringLiteral("Invalid section name \"%1\"").arg(section));
  }
}

void IniDocument::CheckKey(const QString &key) {
  // The key is trimmed before the checks, so an all-blank key is rejected. A leading "[" would
  // read as a header, a leading ";" as a comment, and an "=" would move the split point.
  const QString t = TrimBlanks(key);
  if (t.isEmpty() || t.contains(QLatin1Char('=')) || HasLineBreak(t) || t.startsWith(QLatin1Char('[')) ||
      t.startsWith(QLatin1Char(';'))) {
    throw EIniFileException(QStringLiteral("Invalid key name \"%1\"").arg(key));
  }
}

void IniDocument::CheckValue(const QString &value) {
  // "=" and ";" are allowed in a value because a line is split at its first "=".
  if (HasLineBreak(value)) {
    throw EIniFileException(QStringLiteral("A value cannot hold a line break"));
  }
}

// Returns the first section of that name. Its range runs to the next header of any name, so
// trailing blank lines and comments belong to it. For example, with "[A]", "x=1", "", "[B]",
// FindSection("a") gives header 0 and end 3. When the section is missing, header is -1 and end is
// the line count. Lines before the first header belong to no section.
IniDocument::Range IniDocument::FindSection(const QString &section) const {
  const QString want = TrimBlanks(section);
  Range r;
  const int n = static_cast<int>(lines_.size());
  for (int i = 0; i < n; ++i) {
    const QString name = HeaderName(lines_.at(i));
    if (name.isNull()) continue;
    if (r.header >= 0) {
      r.end = i;
      return r;
    }
    if (SameName(name, want)) r.header = i;
  }
  r.end = n;
  return r;
}

int IniDocument::FindKey(const Range &range, const QString &key) const {
  if (range.header < 0) return -1;
  const QString want = TrimBlanks(key);
  QString k;
  for (int i = range.header + 1; i < range.end; ++i) {
    // Only the first matching line counts; a later duplicate key is never read.
    if (SplitKeyLine(lines_.at(i), &k, nullptr) && SameName(k, want)) return i;
  }
  return -1;
}

bool IniDocument::SectionExists(const QString &section) const { return FindSection(section).header >= 0; }

QStringList IniDocument::Sections() const {
  QStringList out;
  for (const QString &line : lines_) {
    const QString name = HeaderName(line);
    if (name.isNull()) continue;
    // Duplicates are dropped ignoring case, and the first spelling is kept.
    if (!out.contains(name, Qt::CaseInsensitive)) out.append(name);
  }
  return out;
}

QStringList IniDocument::Keys(const QString &section) const {
  QStringList out;
  const Range r = FindSection(section);
  // Only the first section of the name is listed; keys in a later duplicate section are not.
  if (r.header < 0) return out;
  QString k;
  for (int i = r.header + 1; i < r.end; ++i) {
    if (SplitKeyLine(lines_.at(i), &k, nullptr) && !out.contains(k, Qt::CaseInsensitive)) out.append(k);
  }
  return out;
}

QString IniDocument::Value(const QString &section, const QString &key, bool *found) const {
  const int i = FindKey(FindSection(section), key);
  if (found) *found = i >= 0;
  // A missing key gives a null string; `found` tells it apart from an empty "k=".
  if (i < 0) return QString();
  QString raw;
  SplitKeyLine(lines_.at(i), nullptr, &raw);
  return CookValue(raw);
}

bool IniDocument::SetValue(const QString &section, const QString &key, const QString &value) {
  // All checks run before any edit, so a refused call leaves the document unchanged.
  CheckSection(section);
  CheckKey(key);
  CheckValue(value);
  const Range r = FindSection(section);
  const QString name = TrimBlanks(key);
  if (r.header < 0) {
    // A blank separator line is added unless the document is empty or already ends with a blank
    // line.
    if (!lines_.isEmpty() && !TrimBlanks(lines_.back()).isEmpty()) lines_.append(QString());
    lines_.append(QLatin1Char('[') + TrimBlanks(section) + QLatin1Char(']'));
    // The value is stored exactly as given, so leading or trailing blanks, or one pair of
    // surrounding quotes, will be lost when it is read back.
    lines_.append(name + QLatin1Char('=') + value);
    return true;
  }
  const int i = FindKey(r, key);
  if (i >= 0) {
    QString old_key, raw;
    SplitKeyLine(lines_.at(i), &old_key, &raw);
    // The file's own spelling of the key is kept.
    const QString line = old_key + QLatin1Char('=') + value;
    // An identical line reports no change, which spares TIniFile a file write.
    if (lines_.at(i) == line) return false;
    lines_[i] = line;
    return true;
  }
  // After the section's last non-blank line, before the blank lines that
  // separate it from the next section.
  int at = r.end;
  while (at > r.header + 1 && TrimBlanks(lines_.at(at - 1)).isEmpty()) --at;
  // For example, adding y to A in "[A]", "x=1", "", "[B]" gives end 3, backs up to 2, and yields
  // "[A]", "x=1", "y=1", "", "[B]".
  lines_.insert(at, name + QLatin1Char('=') + value);
  return true;
}

bool IniDocument::AddSection(const QString &section) {
  CheckSection(section);
  // Any existing section of that name, in any case, makes this a no-op.
  if (SectionExists(section)) return false;
  if (!lines_.isEmpty() && !TrimBlanks(lines_.back()).isEmpty()) lines_.append(QString());
  lines_.append(QLatin1Char('[') + TrimBlanks(section) + QLatin1Char(']'));
  return true;
}

bool IniDocument::DeleteKey(const QString &section, const QString &key) {
  bool changed = false;
  for (;;) {
    // The section is searched again after each removal because line indexes shift. Every copy of
    // the key in the first section of that name is removed.
    const int i = FindKey(FindSection(section), key);
    if (i < 0) return changed;
    lines_.removeAt(i);
    changed = true;
  }
}

bool IniDocument::EraseSection(const QString &section) {
  // Every copy goes, or a later duplicate would take the erased one's place.
  bool changed = false;
  for (;;) {
    const Range r = FindSection(section);
    if (r.header < 0) return changed;
    // The header and everything up to the next header go, including blank lines and comments.
    lines_.erase(lines_.begin() + r.header, lines_.begin() + r.end);
    changed = true;
  }
}

// ---- TCustomIniFile ---------------------------------------------------------------------

namespace {

// A typed read: the stored text when it parses, the default when the key
// is missing, empty or holds something else.
template <typename T, typename Parse>
T ReadParsed(const TCustomIniFile &ini, const QString &section, const QString &ident, T def, Parse parse) {
  const QString s = ini.ReadString(section, ident, QString());
  T v = def;
  // `def` is returned explicitly because a failed parse may already have written to `v`.
  if (s.isEmpty() || !parse(s, v)) return def;
  return v;
}

}  // namespace

int TCustomIniFile::ReadInteger(const QString &section, const QString &ident, int def) const {
  const QString s = ReadString(section, ident, QString());
  // An empty value falls back to `def` before StrToIntDef ever sees it.
  if (s.isEmpty()) return def;
  return StrToIntDef(s, def);
}

void TCustomIniFile::WriteInteger(const QString &section, const QString &ident, int value) {
  WriteString(section, ident, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString &section, const QString &ident, bool def) const {
  return ReadParsed(*this, section, ident, def, [](const QString &s, bool &v) { return TryStrToBool(s, v); });
}

void TCustomIniFile::WriteBool(const QString &section, const QString &ident, bool value) {
  WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString &section, const QString &ident, double def) const {
  return ReadParsed(*this, section, ident, def, [](const QString &s, double &v) { return TryStrToFloat(s, v); });
}

void TCustomIniFile::WriteFloat(const QString &section, const QString &ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

TDateTime TCustomIniFile::ReadDate(const QString &section, const QString &ident, TDateTime def) const {
  return ReadParsed(*this, section, ident, def, [](const QString &s, TDateTime &v) { return TryStrToDate(s, v); });
}

void TCustomIniFile::WriteDate(const QString &section, const QString &ident, TDateTime value) {
  WriteString(section, ident, DateToStr(value));
}

TDateTime TCustomIniFile::ReadDateTime(const QString &section, const QString &ident, TDateTime def) const {
  return ReadParsed(*this, section, ident, def, [](const QString &s, TDateTime &v) { return TryStrToDateTime(s, v); });
}

void TCustomIniFile::WriteDateTime(const QString &section, const QString &ident, TDateTime value) {
  WriteString(section, ident, DateTimeToStr(value));
}

TDateTime TCustomIniFile::ReadTime(const QString &section, const QString &ident, TDateTime def) const {
  return ReadParsed(*this, section, ident, def, [](const QString &s, TDateTime &v) { return TryStrToTime(s, v); });
}

void TCustomIniFile::WriteTime(const QString &section, const QString &ident, TDateTime value) {
  WriteString(section, ident, TimeToStr(value));
}

int TCustomIniFile::ReadBinaryStream(const QString &section, const QString &ident, TStream *value) const {
  const QString s = ReadString(section, ident, QString());
  // An odd length or a non-hex character gives 0 and writes nothing to the stream. An empty value
  // passes both checks and appends no bytes.
  if (s.size() % 2 != 0 || value == nullptr) return 0;
  for (QChar c : s) {
    const char16_t u = c.unicode();
    const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    if (!hex) return 0;
  }
  const QByteArray bytes = QByteArray::fromHex(s.toLatin1());
  value->WriteBytes(bytes);
  return static_cast<int>(bytes.size());
}

void TCustomIniFile::WriteBinaryStream(const QString &section, const QString &ident, TStream *value) {
  // Bytes are taken from the stream's current position to its end; a null stream writes an empty
  // value. For example, bytes 0A FF are stored as "0AFF".
  const QByteArray bytes = value ? value->ReadBytes(value->Remaining()) : QByteArray();
  WriteString(section, ident, QString::fromLatin1(bytes.toHex().toUpper()));
}

// ---- TIniFile -----------------------------------------------------------------------------

QString TIniFile::ProfileFolder() {
  // The folder set by SetProfileFolder comes first, then ORBISCA_PROFILE_DIR, then "orbisca" under
  // the generic configuration location.
  if (!g_profile_folder.isEmpty()) return g_profile_folder;
  const QString env = qEnvironmentVariable("ORBISCA_PROFILE_DIR");
  if (!env.isEmpty()) return env;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/orbisca");
}

void TIniFile::SetProfileFolder(const QString &folder) { g_profile_folder = folder; }

QString TIniFile::ResolvePath(const QString &file_name) {
  QString name = file_name;
  // Backslashes become slashes first, so "SUB\A.INI" counts as a path and stays relative to the
  // current directory rather than the profile folder.
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (name.isEmpty()) return name;
  if (!name.contains(QLatin1Char('/'))) name = ProfileFolder() + QLatin1Char('/') + name;
  QFileInfo info(name);
  if (info.exists()) return name;
  // Files copied from a case-insensitive file system keep their old case.
  const QDir dir = info.dir();
  // Only files (hidden ones included) in that folder are scanned, and the first name that matches
  // ignoring case wins. For example, "orbisca.ini" finds "ORBISCA.INI".
  const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
  for (const QString &entry : entries) {
    if (SameName(entry, info.fileName())) return dir.filePath(entry);
  }
  // With no match, the name stays as given, so a new file is created with this spelling.
  return name;
}

// The path is resolved once here, so a later SetProfileFolder does not move this object's file.
TIniFile::TIniFile(const QString &file_name) : TCustomIniFile(file_name), path_(ResolvePath(file_name)) {}

IniDocument TIniFile::Load(bool for_writing) const {
  // During an update this returns a copy of the pending document. Otherwise the file is read now,
  // and `for_writing` makes an unreadable file raise an error.
  if (!pending_.empty()) return pending_.front();
  return IniDocument::LoadFile(path_, for_writing);
}

template <class F>
void TIniFile::Change(F &&change, bool store_missing) {
  if (!pending_.empty()) {
    // During an update only the flag is set, and EndUpdate does the write.
    if (change(pending_.front()) || store_missing) pending_changed_ = true;
    return;
  }
  IniDocument doc = Load(true);
  // The file is read with `must_read` set, so an unreadable file is never overwritten. An
  // exception from `change` also leaves it unwritten.
  if (change(doc) || store_missing) Store(doc);
}

void TIniFile::BeginUpdate() {
  // A nested call is ignored and nothing is counted, so the first EndUpdate ends the update.
  if (!pending_.empty()) return;
  // An unreadable file raises here, and no update begins.
  pending_.push_back(IniDocument::LoadFile(path_, true));
  pending_changed_ = false;
}

void TIniFile::EndUpdate() {
  if (pending_.empty()) return;
  const IniDocument doc = std::move(pending_.front());
  // The pending document is cleared before Store, so if the write fails the update is still over
  // and its changes are gone.
  pending_.clear();
  const bool changed = pending_changed_;
  pending_changed_ = false;
  if (changed) Store(doc);
}

void TIniFile::Store(const IniDocument &doc) {
  // With no path, the error is reported as a missing file.
  if (path_.isEmpty()) throw EIniFileException(Unable(FileName(), ENOENT));
  const QString dir = QFileInfo(path_).absolutePath();
  // Only the profile folder is ours to create; elsewhere a missing folder
  // is an error the caller should see.
  if (QDir::cleanPath(dir) == QDir::cleanPath(QDir(ProfileFolder()).absolutePath())) QDir().mkpath(dir);
  doc.SaveFile(path_);
}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const {
  bool found = false;
  // The file is read on every call without `must_read`, so an unreadable file gives the defaults.
  const QString v = Load(false).Value(section, ident, &found);
  return found ? v : def;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
  // The checks come before Change, so an invalid call neither reads nor writes the file.
  IniDocument::CheckSection(section);
  IniDocument::CheckKey(ident);
  IniDocument::CheckValue(value);
  // When the file does not exist yet, a write is forced so the file is created.
  Change([&](IniDocument &doc) { return doc.SetValue(section, ident, value); }, !QFileInfo::exists(path_));
}

void TIniFile::ReadSection(const QString &section, TStrings *strings) const {
  if (strings) strings->AssignStrings(Load(false).Keys(section));
}

void TIniFile::ReadSections(TStrings *strings) const {
  if (strings) strings->AssignStrings(Load(false).Sections());
}

void TIniFile::ReadSectionValues(const QString &section, TStrings *strings) const {
  if (strings) strings->AssignStrings(SectionValues(Load(false), section));
}

void TIniFile::EraseSection(const QString &section) {
  // On a missing file the edit changes nothing, so no file is created.
  Change([&](IniDocument &doc) { return doc.EraseSection(section); });
}

void TIniFile::DeleteKey(const QString &section, const QString &ident) {
  Change([&](IniDocument &doc) { return doc.DeleteKey(section, ident); });
}

bool TIniFile::SectionExists(const QString &section) const { return Load(false).SectionExists(section); }

bool TIniFile::ValueExists(const QString &section, const QString &ident) const {
  bool found = false;
  Load(false).Value(section, ident, &found);
  return found;
}

// ---- TMemIniFile ------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const QString &file_name)
    : TCustomIniFile(file_name), path_(TIniFile::ResolvePath(file_name)) {
  // An unreadable file gives an empty document here, with no error.
  if (!path_.isEmpty()) doc_ = IniDocument::LoadFile(path_, false);
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const {
  bool found = false;
  const QString v = doc_.Value(section, ident, &found);
  return found ? v : def;
}

void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
  // Validation happens in SetValue and may throw; `modified_` is set only by a real change.
  if (doc_.SetValue(section, ident, value)) modified_ = true;
}

void TMemIniFile::ReadSection(const QString &section, TStrings *strings) const {
  if (strings) strings->AssignStrings(doc_.Keys(section));
}

void TMemIniFile::ReadSections(TStrings *strings) const {
  if (strings) strings->AssignStrings(doc_.Sections());
}

void TMemIniFile::ReadSectionValues(const QString &section, TStrings *strings) const {
  if (strings) strings->AssignStrings(SectionValues(doc_, section));
}

void TMemIniFile::EraseSection(const QString &section) {
  if (doc_.EraseSection(section)) modified_ = true;
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident) {
  if (doc_.DeleteKey(section, ident)) modified_ = true;
}

void TMemIniFile::UpdateFile() {
  if (path_.isEmpty()) return;
  // The file is written even when nothing changed.
  doc_.SaveFile(path_);
  // The flag is cleared only after SaveFile succeeds; if it throws, the flag stays set.
  modified_ = false;
}

bool TMemIniFile::SectionExists(const QString &section) const { return doc_.SectionExists(section); }

bool TMemIniFile::ValueExists(const QString &section, const QString &ident) const {
  bool found = false;
  doc_.Value(section, ident, &found);
  return found;
}

void TMemIniFile::Clear() {
  // The encoding is kept, and the object counts as modified even if it was already empty.
  doc_.SetLines({});
  modified_ = true;
}

void TMemIniFile::GetStrings(TStrings *strings) const {
  if (strings) strings->AssignStrings(doc_.Lines());
}

void TMemIniFile::SetStrings(const TStrings *strings) {
  // The lines are taken as they are, with no name or value checks.
  doc_.SetLines(strings ? strings->ToStringList() : QStringList());
  modified_ = true;
}

void TMemIniFile::LoadFromStream(TStream *stream) {
  if (stream == nullptr) return;
  // The encoding is detected again from the stream's bytes, and the result counts as unmodified.
  doc_ = IniDocument::Parse(stream->ReadBytes(stream->Remaining()));
  modified_ = false;
}

void TMemIniFile::SaveToStream(TStream *stream) const {
  if (stream != nullptr) stream->WriteBytes(doc_.Serialize());
}

}  // namespace rtl
