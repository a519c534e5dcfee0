// The judgement of the program's database (see archivecheck.h).
#include "app/archivecheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>

#include "app/schema/schema.h"
#include "dao/vudaotable.h"
#include "platform/jet/engine.h"
#include "platform/jet/jeterror.h"
#include "platform/jet/jetreader.h"
#include "platform/rtl/sysutils.h"

namespace app {

namespace {

using TKind = TArchiveVerdict::TKind;

// What the first bytes of a file say before any engine reads it.
constexpr int kHeadBytes = 100;
const QByteArray kSqliteMagic("SQLite format 3\0", 16);

bool IsJetHead(const QByteArray &head) { return jet::JetFileKindOf(head) != jet::JetFileKind::NotJet; }

// The kind of value a column holds, as far as the program's fields care:
// a text field reads any text column, a number field any number.
enum class TFamily { Text, Number, Date, Boolean, Other };

TFamily FamilyOf(int type) {
  if (type == jet::dbByte || dao::IsNumberType(type)) return TFamily::Number;
  if (type == jet::dbText || type == jet::dbChar) return TFamily::Text;
  if (type == jet::dbDate || type == jet::dbTime || type == jet::dbTimeStamp) return TFamily::Date;
  if (type == jet::dbBoolean) return TFamily::Boolean;
  return TFamily::Other;
}

QString Quoted(const QString &name) { return QStringLiteral("«") + name + QStringLiteral("»"); }

// "la tabella «A»" or "le tabelle «A», «B»".
QString Listed(const QStringList &names, const QString &one, const QString &many) {
  QStringList quoted;
  for (const QString &n : names) quoted << Quoted(n);
  return (names.size() == 1 ? one : many) + QLatin1Char(' ') + quoted.join(QStringLiteral(", "));
}

// How a column's values are stored in the file: as text, as numbers
// (dates, booleans and counts too) or as bytes.
enum class TStorage { Text, Number, Bytes };

TStorage StorageOf(int type) {
  if (type == jet::dbText || type == jet::dbChar || type == jet::dbMemo) return TStorage::Text;
  if (type == jet::dbLongBinary || type == jet::dbBinary || type == jet::dbVarBinary) return TStorage::Bytes;
  return TStorage::Number;
}

// What of the schema the database lacks, in Italian; empty when it has all.
// Both its definitions and the file's own tables are read: a table dropped
// by another program leaves its definition behind.
QString MissingObjects(jet::Database &db) {
  QStringList tables, columns, queries;
  for (const schema::TTable *table : schema::kTables) {
    jet::TableDef *def = db.TableDefs().Find(table->Name());
    const auto stored = db.ColumnsInFile(table->Name());
    if (def == nullptr || stored.empty()) {
      tables << table->Name();
      continue;
    }
    const jet::Fields &fields = def->Fields();
    for (const schema::TColumn &column : table->columns) {
      const jet::Field *field = fields.Find(column.Name());
      const auto in_file = std::find_if(stored.begin(), stored.end(), [&](const auto &c) {
        return c.first.compare(column.Name(), Qt::CaseInsensitive) == 0;
      });
      if (field == nullptr || FamilyOf(field->Type()) != FamilyOf(column.type) || in_file == stored.end() ||
          StorageOf(in_file->second) != StorageOf(column.type))
        columns << table->Name() + QLatin1Char('.') + column.Name();
    }
  }
  for (const schema::TStoredQuery *query : schema::kStoredQueries) {
    bool whole = db.QueryDefs().Find(query->Name()) != nullptr;
    if (whole && tables.isEmpty() && columns.isEmpty()) {
      // The query as the file answers it: every table and column it names
      // is there, and it returns the columns the program reads.
      try {
        const QStringList returned = db.QueryColumnsInFile(query->Name());
        for (const schema::TColumn &column : query->columns)
          if (!returned.contains(column.Name(), Qt::CaseInsensitive)) whole = false;
      } catch (const jet::EJetError &) {
        whole = false;
      }
    }
    if (!whole) queries << query->Name();
  }
  QStringList parts;
  if (!tables.isEmpty())
    parts << Listed(tables, QStringLiteral("manca la tabella"), QStringLiteral("mancano le tabelle"));
  if (!columns.isEmpty())
    parts << Listed(columns, QStringLiteral("manca o è di un altro tipo il campo"),
                    QStringLiteral("mancano o sono di un altro tipo i campi"));
  if (!queries.isEmpty())
    parts << Listed(queries, QStringLiteral("manca la query"), QStringLiteral("mancano le query"));
  return parts.join(QStringLiteral("; "));
}

TArchiveVerdict Verdict(const QString &file, TKind kind, const QString &detail = {}) {
  TArchiveVerdict v;
  v.file = file;
  v.kind = kind;
  v.detail = detail;
  return v;
}

// The file as it stands: where it lies, its size, its last change and the
// engine's own count of the changes committed to it (bytes 24 to 27 of its
// header). Empty when the system does not say.
QByteArray FileStamp(const QString &file, const QByteArray &head) {
  constexpr int kChangeCounter = 24;
  constexpr int kCounterBytes = 4;
  struct stat st {};
  if (head.size() < kChangeCounter + kCounterBytes || ::stat(QFile::encodeName(file).constData(), &st) != 0) return {};
  return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':' +
         QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
         QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ':' + head.mid(kChangeCounter, kCounterBytes).toHex();
}

// The file's stamp when it was last proven sound, kept on the file itself
// (an extended attribute), so that a copy of it, or a file another program
// wrote since, carries none that fits.
constexpr char kProvenSound[] = "user.orbisca.proven-sound";

// A stamp of the full check, which compared every index with its table,
// ends with this; one of the quick check does not.
constexpr char kFullCheck[] = ":full";

bool ProvenSoundUnchanged(const QString &file, const QByteArray &head, TArchiveCheck check) {
  const QByteArray stamp = FileStamp(file, head);
  if (stamp.isEmpty()) return false;
  constexpr int kLongest = 256;
  char kept[kLongest];
  const ssize_t n = ::getxattr(QFile::encodeName(file).constData(), kProvenSound, kept, sizeof kept);
  if (n < 0) return false;
  const QByteArray found(kept, int(n));
  return found == stamp + kFullCheck || (check == TArchiveCheck::Quick && found == stamp);
}

void NoteProvenSound(const QString &file, const QByteArray &head, TArchiveCheck check) {
  QByteArray stamp = FileStamp(file, head);
  if (!stamp.isEmpty() && check == TArchiveCheck::Full) stamp += kFullCheck;
  // A file system without extended attributes keeps no stamp: the file is
  // then checked whole at every judgement.
  if (!stamp.isEmpty())
    ::setxattr(QFile::encodeName(file).constData(), kProvenSound, stamp.constData(), size_t(stamp.size()), 0);
}

QByteArray HeadOf(const QString &file) {
  QFile f(file);
  const int fd = rtl::OpenRegularFile(file, O_RDONLY);
  if (fd < 0) return {};
  f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
  return f.read(kHeadBytes);
}

}  // namespace

void NoteArchiveProvenSound(const QString &file) { NoteProvenSound(file, HeadOf(file), TArchiveCheck::Full); }

QByteArray FileIdentity(const QString &file) {
  struct stat st {};
  if (::stat(QFile::encodeName(file).constData(), &st) != 0) return {};
  return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}

bool LooksLikeJetFile(const QString &file) { return jet::JetFileKindOfPath(file) != jet::JetFileKind::NotJet; }

TArchiveVerdict JudgeArchive(const QString &file, TArchiveCheck check) {
  const QFileInfo info(file);
  if (!info.exists()) return Verdict(file, TKind::Missing);
  if (const QString kind = rtl::NotRegularFile(file); !kind.isEmpty())
    return Verdict(file, TKind::Foreign, QStringLiteral("è %1, non un file").arg(kind));
  // The engine reads a journal left beside the database (a killed run's)
  // before anything else, and writes one at every change: under that name
  // a FIFO would hold the opening for ever, a link to nothing stop every
  // write.
  const QString journal = file + QStringLiteral("-journal");
  if (const QString kind = rtl::NotRegularFileOrBrokenLink(journal); !kind.isEmpty())
    return Verdict(file, TKind::Unreadable,
                   QStringLiteral("accanto c'è «%1», che è %2 e non il suo giornale: toglierlo o rinominarlo")
                       .arg(QDir::toNativeSeparators(journal), kind));
  QByteArray head;
  {
    QFile f(file);
    const int fd = rtl::OpenRegularFile(file, O_RDONLY);
    if (fd < 0)
      return Verdict(file, TKind::Unreadable,
                     errno == EACCES || errno == EPERM ? QStringLiteral("mancano i permessi per leggerlo")
                                                       : QStringLiteral("il sistema non lo lascia aprire"));
    f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    head = f.read(kHeadBytes);
  }
  if (head.isEmpty()) return Verdict(file, TKind::Damaged, QStringLiteral("il file è vuoto"));
  if (IsJetHead(head)) return Verdict(file, TKind::JetFormat);
  if (!head.startsWith(kSqliteMagic))
    return Verdict(file, TKind::Damaged, QStringLiteral("il suo contenuto non è quello di un archivio di dati"));
  if (jet::DBEngine::DamageNoted(file))
    return Verdict(file, TKind::Damaged, QStringLiteral("il programma vi ha trovato danni durante il lavoro"));
  jet::DBEngine engine;
  try {
    // Read-only: the judgement never writes, and a read-only opening
    // converts nothing.
    const jet::DatabasePtr db = engine.OpenDatabase(file, false, true);
    // Reading every page of a file of years takes longer than the rest of
    // the start: a file proven sound and not changed since is not read again.
    const bool proven = ProvenSoundUnchanged(file, head, check);
    if (!proven) engine.CheckDatabase(file, check == TArchiveCheck::Quick);
    const QString missing = MissingObjects(*db);
    db->Close();
    if (!missing.isEmpty()) return Verdict(file, TKind::Incomplete, missing);
    if (!proven) NoteProvenSound(file, head, check);
  } catch (const jet::EJetError &e) {
    switch (e.Number()) {
      case jet::kErrDamaged:
        return Verdict(file, TKind::Damaged, e.Description());
      case jet::kErrUnrecognisedFormat:
        // A database of the engine's kind without the program's catalogue.
        return Verdict(file, TKind::Foreign, QStringLiteral("è un archivio di un altro programma"));
      case jet::kErrFileNotFound:
        return Verdict(file, TKind::Missing);
      case jet::kErrLocked:
        // Held, not unreadable: the same file reads again once it is free.
        return Verdict(file, TKind::Busy, e.Description());
      default:
        return Verdict(file, TKind::Unreadable, e.Description());
    }
  } catch (const rtl::Exception &e) {
    return Verdict(file, TKind::Unreadable, e.Message());
  }
  return Verdict(file, TKind::Sound);
}

QString TArchiveVerdict::Why() const {
  const QString name = Quoted(QDir::toNativeSeparators(file));
  switch (kind) {
    case TKind::Sound:
      return QStringLiteral("L'archivio dei dati %1 è integro").arg(name);
    case TKind::Missing:
      return QStringLiteral("L'archivio dei dati %1 non c'è").arg(name);
    case TKind::Damaged:
      return QStringLiteral("L'archivio dei dati %1 è danneggiato").arg(name);
    case TKind::JetFormat:
      if (!detail.isEmpty())
        return QStringLiteral("L'archivio dei dati %1 è nel formato Jet e non si è potuto convertire (%2)")
            .arg(name, detail);
      return QStringLiteral("L'archivio dei dati %1 è ancora nel formato Jet del vecchio programma").arg(name);
    case TKind::Foreign:
      return QStringLiteral("Il file %1 non è un archivio dei dati di questo programma (%2)").arg(name, detail);
    case TKind::Incomplete:
      return QStringLiteral("L'archivio dei dati %1 non ha le tabelle del programma (%2)").arg(name, detail);
    case TKind::Unreadable:
      return QStringLiteral("L'archivio dei dati %1 non si può leggere (%2)").arg(name, detail);
    case TKind::Replaced:
      return QStringLiteral("L'archivio dei dati %1 è stato sostituito da un altro file mentre il programma lo usava")
          .arg(name);
    case TKind::Busy:
      return QStringLiteral(
                 "L'archivio dei dati %1 è occupato da un altro programma, che non l'ha lasciato libero in tempo")
          .arg(name);
  }
  return {};
}

const char *TArchiveVerdict::KindName() const {
  switch (kind) {
    case TKind::Sound:
      return "sound";
    case TKind::Missing:
      return "missing";
    case TKind::Damaged:
      return "damaged";
    case TKind::JetFormat:
      return "jet";
    case TKind::Foreign:
      return "foreign";
    case TKind::Incomplete:
      return "incomplete";
    case TKind::Unreadable:
      return "unreadable";
    case TKind::Busy:
      return "busy";
    case TKind::Replaced:
      return "replaced";
  }
  return "?";
}

}  // namespace app
