// Installable-format sources (see isamsource.h): which files of the folder
// are tables, and the store in memory that holds them.
#include "platform/jet/isamsource.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <functional>

#include "platform/jet/isamreaders.h"
#include "platform/jet/jeterror.h"
#include "platform/jet/store.h"
#include "platform/rtl/failurekind.h"
#include "platform/rtl/sysutils.h"

namespace jet {

using detail::Raise;

namespace {

enum class SourceKind { DBase, FoxPro, Paradox, Excel, Text, None };

SourceKind KindOf(const QString &format) {
  const auto starts = [&](const char *name) { return format.startsWith(QLatin1String(name), Qt::CaseInsensitive); };
  if (starts("dBase")) return SourceKind::DBase;
  if (starts("FoxPro")) return SourceKind::FoxPro;
  if (starts("Paradox")) return SourceKind::Paradox;
  if (starts("Excel")) return SourceKind::Excel;
  if (format.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0) return SourceKind::Text;
  return SourceKind::None;
}

// The files of the folder `path` with one of `extensions` ("dbf"), in
// name order; `path` naming one such file is that file alone.
QStringList TableFiles(const QString &path, const QStringList &extensions) {
  const QFileInfo info(path);
  if (info.isFile()) return {info.absoluteFilePath()};
  QStringList out;
  const QDir dir(path);
  for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase))
    if (extensions.contains(f.suffix().toLower())) out << f.absoluteFilePath();
  return out;
}

constexpr int kMaxFields = 255;

void Load(detail::Store &store, isam::ExternalTable &table) {
  if (table.columns.size() > kMaxFields)
    Raise(kErrExternalFormat, QStringLiteral("La tabella «%1» ha %2 campi: se ne leggono al più %3.")
                                  .arg(table.name)
                                  .arg(table.columns.size())
                                  .arg(kMaxFields));
  // Names as the catalogue takes them: never empty, never twice.
  QStringList used;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    QString &name = table.columns[i].name;
    const QString base = name.trimmed().isEmpty() ? QStringLiteral("F%1").arg(i + 1) : name.trimmed();
    name = base;
    for (int k = 1; used.contains(name, Qt::CaseInsensitive); ++k) name = base + QString::number(k);
    used << name;
  }
  detail::TableInfo info;
  info.name = table.name;
  info.columns = table.columns;
  store.CreateTable(info);
  if (table.rows.empty()) return;
  QStringList marks;
  for (size_t i = 0; i < table.columns.size(); ++i) marks << QStringLiteral("?%1").arg(i + 1);
  store.Atomically([&] {
    detail::Stmt insert = store.Prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                            .arg(detail::Store::Quote(table.name), marks.join(QLatin1Char(','))));
    for (std::vector<rtl::Variant> &row : table.rows) {
      for (size_t i = 0; i < table.columns.size(); ++i) {
        rtl::Variant &v = row[i];
        // A Yes/No field holds no Null: the engine reads it as No.
        if (table.columns[i].type == dbBoolean && (v.IsNull() || v.IsEmpty())) v = false;
        insert.Bind(static_cast<int>(i) + 1, v);
      }
      insert.Step();
      insert.Reset();
    }
  });
}

}  // namespace

QString InstallableFormatOf(const QString &connect) {
  const QString format = connect.section(QLatin1Char(';'), 0, 0).trimmed();
  if (format.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0) return QString();
  return format;
}

std::shared_ptr<detail::Store> OpenInstallableStore(const QString &path, const QString &format) {
  const SourceKind kind = KindOf(format);
  if (kind == SourceKind::None)
    Raise(kErrIsamNotFound, QStringLiteral("Il formato «%1» non si può leggere: si aprono le tabelle dBase, FoxPro "
                                           "e Paradox, i fogli di calcolo Excel e i file di testo.")
                                .arg(format));
  const QFileInfo info(path);
  const bool wants_file = kind == SourceKind::Excel;
  if (wants_file && info.isDir())
    Raise(kErrFileNotFound, QStringLiteral("Impossibile aprire «%1» come origine %2: è una cartella, e l'origine di "
                                           "un foglio di calcolo è il file della cartella di lavoro.")
                                .arg(path, format));
  if (path.isEmpty() || !info.exists() || (wants_file && !info.isFile()))
    Raise(kErrFileNotFound,
          rtl::FailureText(QStringLiteral("Impossibile aprire «%1» come origine %2").arg(path, format),
                           rtl::TFailureKind::Missing));
  std::vector<isam::ExternalTable> tables;
  // Each file of a folder is a table of its own: one that cannot be read
  // is refused when its table is named, naming the file, and the folder's
  // other tables open.
  std::vector<std::pair<QString, EJetError>> unreadable;
  auto read_each = [&](const QStringList &files, const std::function<isam::ExternalTable(const QString &)> &read,
                       const std::function<QString(const QFileInfo &)> &table_name) {
    for (const QString &file : files) {
      try {
        tables.push_back(read(file));
      } catch (const EJetError &e) {
        unreadable.emplace_back(table_name(QFileInfo(file)), e);
      }
    }
  };
  const auto base_name = [](const QFileInfo &f) { return f.completeBaseName(); };
  switch (kind) {
    case SourceKind::DBase:
    case SourceKind::FoxPro:
      read_each(
          TableFiles(path, {QStringLiteral("dbf")}), [&](const QString &f) { return isam::ReadDbf(f, format); },
          base_name);
      break;
    case SourceKind::Paradox:
      read_each(
          TableFiles(path, {QStringLiteral("db")}), [&](const QString &f) { return isam::ReadParadox(f, format); },
          base_name);
      break;
    case SourceKind::Excel:
      tables = isam::ReadWorkbook(path, format);
      break;
    case SourceKind::Text:
      read_each(
          TableFiles(path,
                     {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("tab"), QStringLiteral("asc")}),
          [&](const QString &f) { return isam::ReadText(f, format); },
          [](const QFileInfo &f) { return f.fileName().replace(QLatin1Char('.'), QLatin1Char('#')); });
      break;
    case SourceKind::None:
      break;
  }
  // A source none of whose tables can be read is no source: the first
  // refusal is the connection's.
  if (tables.empty() && !unreadable.empty()) throw unreadable.front().second;
  std::shared_ptr<detail::Store> store = detail::Store::CreateInMemory(path);
  for (const auto &[name, error] : unreadable) store->MarkUnreadable(name, error.Number(), error.Description());
  for (isam::ExternalTable &t : tables) {
    // Two files that differ only in case name one table: the first is read.
    // A name the catalogue keeps for itself names no table of the source.
    if (t.columns.empty() || t.name.trimmed().isEmpty() || store->FindTable(t.name) ||
        t.name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
      continue;
    try {
      Load(*store, t);
    } catch (const EJetError &e) {
      if (store->FindTable(t.name)) throw;
      store->MarkUnreadable(t.name, e.Number(), e.Description());
    }
  }
  store->MakeReadOnly();
  return store;
}

namespace isam {

void Unreadable(const QString &file, const QString &format, const QString &reason) {
  Raise(kErrExternalFormat,
        QStringLiteral("Il file «%1» non si può leggere come tabella %2: %3.").arg(file, format, reason));
}

QByteArray ReadWhole(const QString &file, const QString &format) {
  // Only a regular file is read: a FIFO under a table's or a memo's name
  // would hold the opening for ever.
  const QString kind = rtl::NotRegularFile(file);
  if (!kind.isEmpty()) Unreadable(file, format, QStringLiteral("sotto quel nome c'è %1").arg(kind));
  QFile f(file);
  const int fd = rtl::OpenRegularFile(file, O_RDONLY);
  if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (fd >= 0) ::close(fd);
    QFile named(file);
    Unreadable(file, format,
               named.exists() ? QStringLiteral("il file non si apre") : QStringLiteral("il file non c'è"));
  }
  return f.readAll();
}

rtl::CodePageText TextCodePage(const QString &file, const QString &format, int code_page) {
  rtl::CodePageText text(code_page);
  if (!text.Valid())
    Unreadable(
        file, format,
        QStringLiteral("i suoi testi sono nella code page %1, che questo sistema non sa convertire").arg(code_page));
  return text;
}

// A currency column whose amounts all fit the engine's currency holds them
// as currency; one that holds an amount past it is a column of numbers, so
// that the amount reads whole.
void CurrencyOrNumbers(ExternalTable &table, size_t column) {
  constexpr double kMaxCurrency = 9.2e14;  // the amounts rtl::Variant::FromCurrency takes
  bool fits = true;
  for (const auto &row : table.rows) {
    const rtl::Variant &v = row[column];
    if (!v.IsNull() && !(std::isfinite(v.AsDouble()) && std::fabs(v.AsDouble()) < kMaxCurrency)) fits = false;
  }
  if (!fits) {
    table.columns[column].type = dbDouble;
    table.columns[column].size = FieldInfo::DefaultSize(dbDouble);
    return;
  }
  for (auto &row : table.rows)
    if (!row[column].IsNull()) row[column] = rtl::Variant::FromCurrency(row[column].AsDouble());
}

QString Companion(const QString &file, const QString &ext) {
  const QFileInfo info(file);
  const QString wanted = info.completeBaseName() + ext;
  for (const QFileInfo &f : info.absoluteDir().entryInfoList(QDir::Files))
    if (f.fileName().compare(wanted, Qt::CaseInsensitive) == 0) return f.absoluteFilePath();
  return QString();
}

quint32 U8(const QByteArray &b, qsizetype at) {
  return at >= 0 && at < b.size() ? static_cast<quint32>(static_cast<unsigned char>(b[at])) : 0;
}

namespace {
constexpr int kByteBits = 8, kHalfBits = 16;
}  // namespace

quint32 Le16(const QByteArray &b, qsizetype at) { return U8(b, at) | U8(b, at + 1) << kByteBits; }
quint32 Le32(const QByteArray &b, qsizetype at) { return Le16(b, at) | Le16(b, at + 2) << kHalfBits; }
quint32 Be16(const QByteArray &b, qsizetype at) { return U8(b, at) << kByteBits | U8(b, at + 1); }
quint32 Be32(const QByteArray &b, qsizetype at) { return Be16(b, at) << kHalfBits | Be16(b, at + 2); }

}  // namespace isam

}  // namespace jet
