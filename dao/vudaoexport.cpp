// Table export (see vudaoexport.h).
#include "dao/vudaoexport.h"

#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dao/daotext.h"
#include "dao/vudaodatabase.h"
#include "dao/vudaoexport_files.h"
#include "dao/vudaotable.h"
#include "platform/jet/database.h"
#include "platform/jet/engine.h"
#include "platform/jet/jeterror.h"
#include "platform/jet/jetsql.h"
#include "platform/jet/recordset.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/cp1252.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/oemcodepage.h"
#include "platform/rtl/sysutils.h"

namespace dao {

namespace {

using exportfiles::Fail;

// Gives the name that Fail puts into its messages, as in "TVuDaoTable.ExportToText: ...". A value
// outside the enum falls through to plain "Export".
const char *OperationName(TExportFormat f) {
  switch (f) {
    case TExportFormat::Text:
      return "ExportToText";
    case TExportFormat::HTML:
      return "ExportToHTML";
    case TExportFormat::Excel:
      return "ExportToExcel";
    case TExportFormat::Paradox:
      return "ExportToParadox";
    case TExportFormat::DBase:
      return "ExportToDBase";
    case TExportFormat::FoxPro:
      return "ExportToFoxPro";
    case TExportFormat::Database:
      return "ExportToDatabase";
  }
  return "Export";
}

// Binary field types. ExportColumns leaves them out unless include_blobs is set.
bool IsByteBlob(vcl::TFieldType t) {
  return t == vcl::ftBlob || t == vcl::ftGraphic || t == vcl::ftBytes || t == vcl::ftVarBytes;
}

// A bare name gives an empty path, so "." is used and the folder resolves against the current
// directory.
QString Folder(const QString &file_name) {
  const QString folder = QFileInfo(file_name).path();
  return folder.isEmpty() ? QStringLiteral(".") : folder;
}

// The name of the target table inside its folder.
QString TargetName(const TExportRequest &r) {
  // The name used in "already exists" messages and as the base of dBase-style files. For example,
  // "data.csv" gives "data#csv" for Text, and "data.v1.db" gives "data" for Paradox (everything
  // before the first dot). Excel uses the sheet in r.target.
  const QString name = QFileInfo(r.file_name).fileName();
  switch (r.format) {
    case TExportFormat::Text: {
      QString t = name;
      return t.replace(QLatin1Char('.'), QLatin1Char('#'));
    }
    case TExportFormat::Paradox:
    case TExportFormat::DBase:
    case TExportFormat::FoxPro:
      return name.section(QLatin1Char('.'), 0, 0);
    case TExportFormat::Excel:
      return r.target;
    default:
      return name;
  }
}

// The rows the statement selects, read in full before any target is
// touched, so a failing source leaves the target alone.
using ExportRows = exportfiles::Rows;

// Builds "SELECT <columns> FROM [source] [WHERE filter]" on a snapshot. ExportColumns puts a space
// before every name, so a list such as " [A], [B]" is trimmed, while "*" passes unchanged. Each
// row's values are copied before the next MoveNext.
ExportRows ReadRows(TVuDaoTable *table, const QString &columns, const QString &source, const QString &where) {
  auto db = table->Database()->DaoDatabase();
  QString sql = QStringLiteral("SELECT ") + (columns == QStringLiteral("*") ? columns : columns.trimmed()) +
                QStringLiteral(" FROM [") + source + QLatin1Char(']');
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  auto rs = db->OpenRecordset(sql, jet::dbOpenSnapshot);
  ExportRows out;
  jet::Fields &fields = rs->GetFields();
  for (int i = 0; i < fields.Count(); ++i)
    out.columns.push_back({fields[i].Name(), fields[i].Type(), fields[i].Size()});
  // A recordset that is both before-first and past-last has no rows, so RecordCount is not asked.
  const bool empty = rs->Bof() && rs->Eof();
  int total = empty ? 0 : rs->RecordCount();
  table->ExportProgress(0, total);
  if (!empty) {
    rs->MoveFirst();
    while (!rs->Eof()) {
      std::vector<rtl::Variant> row;
      for (int i = 0; i < fields.Count(); ++i) row.push_back(rs->Fields(i).Value());
      out.rows.push_back(std::move(row));
      const int done = static_cast<int>(out.rows.size());
      // Total is raised whenever reading passes it, so done never exceeds total. Progress is
      // reported only while done is below total; with a count of 3, only 1/3 and 2/3 are sent
      // here.
      total = std::max(total, done);
      if (done != total) table->ExportProgress(done, total);
      rs->MoveNext();
    }
    // The closing report always shows done equal to total, even when the reported count was wrong.
    table->ExportProgress(static_cast<int>(out.rows.size()), static_cast<int>(out.rows.size()));
  }
  return out;
}

// --- text -----------------------------------------------------------------------------------

QString SchemaType(int type) {
  // Jet types as schema.ini names them. Text, GUID and any other unlisted type become "Text".
  switch (type) {
    case jet::dbBoolean:
      return QStringLiteral("Bit");
    case jet::dbByte:
      return QStringLiteral("Byte");
    case jet::dbInteger:
      return QStringLiteral("Short");
    case jet::dbLong:
      return QStringLiteral("Long");
    case jet::dbCurrency:
      return QStringLiteral("Currency");
    case jet::dbSingle:
      return QStringLiteral("Single");
    case jet::dbDouble:
      return QStringLiteral("Double");
    case jet::dbDate:
      return QStringLiteral("DateTime");
    case jet::dbMemo:
      return QStringLiteral("Memo");
    default:
      return QStringLiteral("Text");
  }
}

// Null and empty give an empty cell. Numbers use up to 15 significant digits, with '.' swapped for
// the chosen separator. A date with no fraction prints as the short date alone; one with a
// fraction, such as x.5, gets " 12:00:00" appended.
QString ValueText(const rtl::Variant &v, int type, QChar decimal) {
  if (v.IsNull() || v.IsEmpty()) return QString();
  switch (type) {
    case jet::dbBoolean:
      return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case jet::dbByte:
    case jet::dbInteger:
    case jet::dbLong:
      return QString::number(v.AsInt64());
    case jet::dbCurrency:
    case jet::dbSingle:
    case jet::dbDouble: {
      QString s = QString::number(v.AsDouble(), 'g', 15);
      return s.replace(QLatin1Char('.'), decimal);
    }
    case jet::dbDate: {
      const rtl::TDateTime d = v.AsDouble();
      const QString date = rtl::FormatDateTime(rtl::FormatSettings().ShortDateFormat, d);
      return d == static_cast<double>(static_cast<long long>(d))
                 ? date
                 : date + QLatin1Char(' ') + rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), d);
    }
    default:
      return v.AsString();
  }
}

// These columns are quoted in delimited text and stay left-aligned in HTML.
bool IsTextColumn(int type) { return type == jet::dbText || type == jet::dbMemo || type == jet::dbGUID; }

// A single file still goes through CommitFiles, so it is written beside the target and renamed
// into place.
void WriteWhole(const char *operation, const QString &path, const QByteArray &bytes) {
  exportfiles::CommitFiles(operation, {{path, bytes}});
}

// The text in the character set the file's description names: "ANSI" or
// 1252, "OEM" or 850.
QByteArray Encode(const char *operation, const QString &text, const QString &character_set) {
  // "ANSI" and "OEM" are matched without regard to case, while the code page numbers must match
  // exactly. Any other set makes Fail throw, so the function never returns without bytes.
  const QString set = character_set.trimmed();
  if (set.compare(QStringLiteral("ANSI"), Qt::CaseInsensitive) == 0 || set == QStringLiteral("1252"))
    return rtl::ToCp1252(text);
  if (set.compare(QStringLiteral("OEM"), Qt::CaseInsensitive) == 0 || set == QString::number(rtl::kOemCodePage))
    return rtl::ToOem(text);
  Fail(operation, QStringLiteral("The character set %1 cannot be written.").arg(character_set));
}

// Fills in the target's section of schema.ini, named after the file, and builds the rows from it.
// The result is the section's CharacterSet, a '\n', then the text; ExportTable splits them at that
// first newline.
QString TextFile(const ExportRows &data, const TExportRequest &r) {
  const QString folder = Folder(r.file_name);
  const QString section = QFileInfo(r.file_name).fileName();
  rtl::TIniFile schema(QDir(folder).filePath(QStringLiteral("schema.ini")));
  // What the section does not say yet, in its usual order.
  for (const auto &[key, value] : {std::pair{"ColNameHeader", "True"}, std::pair{"Format", "CSVDelimited"},
                                   std::pair{"MaxScanRows", "0"}, std::pair{"CharacterSet", "ANSI"}}) {
    // Only a key that is missing or empty gets the default, so the user's own settings win.
    if (schema.ReadString(section, QLatin1String(key), QString()).isEmpty())
      schema.WriteString(section, QLatin1String(key), QLatin1String(value));
  }
  // The column descriptions; ones already there (perhaps with a width the
  // user chose) stay as they are.
  std::vector<int> widths;
  for (size_t i = 0; i < data.columns.size(); ++i) {
    // The column keys are one-based: Col1, Col2, and so on.
    const QString key = QStringLiteral("Col%1").arg(i + 1);
    QString desc = schema.ReadString(section, key, QString());
    if (desc.isEmpty()) {
      desc = data.columns[i].name + QLatin1Char(' ') + SchemaType(data.columns[i].type);
      schema.WriteString(section, key, desc);
    }
    // A description such as "Name Text Width 30" gives 30: the text after "width " is trimmed and
    // its first word is read. A missing, non-numeric or non-positive width falls back to the field
    // size, and then to 20.
    const int at = desc.indexOf(QStringLiteral("width "), 0, Qt::CaseInsensitive);
    bool ok = false;
    const int width = at >= 0 ? desc.mid(at + 6).trimmed().section(QLatin1Char(' '), 0, 0).toInt(&ok) : 0;
    widths.push_back(ok && width > 0 ? width : (data.columns[i].size > 0 ? data.columns[i].size : 20));
  }
  const QString format = schema.ReadString(section, QStringLiteral("Format"), QStringLiteral("CSVDelimited"));
  const bool header = schema.ReadString(section, QStringLiteral("ColNameHeader"), QStringLiteral("True"))
                          .compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0;
  // "Delimited(;)" yields ';' from index 10. The length check needs at least one character after
  // the opening parenthesis. Anything unrecognised keeps the comma.
  const bool fixed = format.compare(QStringLiteral("FixedLength"), Qt::CaseInsensitive) == 0;
  QChar delimiter = QLatin1Char(',');
  if (format.compare(QStringLiteral("TabDelimited"), Qt::CaseInsensitive) == 0)
    delimiter = QLatin1Char('\t');
  else if (format.startsWith(QStringLiteral("Delimited("), Qt::CaseInsensitive) && format.size() >= 12)
    delimiter = format[10];
  QChar decimal = rtl::FormatSettings().DecimalSeparator;
  // A locale whose decimal separator equals the delimiter, such as comma decimals with CSV, writes
  // '.' instead, so the numbers do not split across columns.
  if (decimal == delimiter) decimal = QLatin1Char('.');

  // In fixed-length output each cell is cut to its width, then quoted cells are padded on the
  // right and the others on the left. Delimited cells have their inner quotes doubled. Every line
  // ends in CRLF.
  auto line = [&](const std::vector<QString> &cells, const std::vector<bool> &quoted) {
    QString out;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (fixed) {
        const int w = widths[i];
        out += quoted[i] ? cells[i].left(w).leftJustified(w) : cells[i].left(w).rightJustified(w);
        continue;
      }
      if (i > 0) out += delimiter;
      if (quoted[i]) {
        QString c = cells[i];
        out += QLatin1Char('"') + c.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
      } else {
        out += cells[i];
      }
    }
    return out + QStringLiteral("\r\n");
  };
  QString text;
  if (header) {
    std::vector<QString> names;
    for (const auto &c : data.columns) names.push_back(c.name);
    // Header names are quoted only in delimited output; in fixed output they are right-justified
    // like numbers.
    text += line(names, std::vector<bool>(names.size(), !fixed));
  }
  for (const auto &row : data.rows) {
    std::vector<QString> cells;
    std::vector<bool> quoted;
    for (size_t i = 0; i < row.size(); ++i) {
      cells.push_back(ValueText(row[i], data.columns[i].type, decimal));
      // A null text value stays unquoted, so it writes nothing between delimiters, while an empty
      // string writes "".
      quoted.push_back(IsTextColumn(data.columns[i].type) && !row[i].IsNull());
    }
    text += line(cells, quoted);
  }
  // The defaults above are in place by now, so this reads "ANSI" unless the section names another
  // set.
  return schema.ReadString(section, QStringLiteral("CharacterSet"), QStringLiteral("ANSI")) + QLatin1Char('\n') + text;
}

QString HtmlEscape(const QString &s) { return s.toHtmlEscaped(); }

// The page declares windows-1252, matching the ToCp1252 encoding ExportTable applies. The title is
// used both as the page title and as the table caption.
QString HtmlFile(const ExportRows &data, const QString &title) {
  QString h;
  h += QStringLiteral(
      "<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=windows-1252\">\r\n");
  h += QStringLiteral("<TITLE>") + HtmlEscape(title) + QStringLiteral("</TITLE>\r\n</HEAD>\r\n<BODY>\r\n");
  h += QStringLiteral("<TABLE BORDER=1 BGCOLOR=#ffffff CELLSPACING=0><CAPTION><B>") + HtmlEscape(title) +
       QStringLiteral("</B></CAPTION>\r\n<THEAD>\r\n<TR>\r\n");
  for (const auto &c : data.columns) h += QStringLiteral("<TH>") + HtmlEscape(c.name) + QStringLiteral("</TH>\r\n");
  h += QStringLiteral("</TR>\r\n</THEAD>\r\n<TBODY>\r\n");
  const QChar decimal = rtl::FormatSettings().DecimalSeparator;
  for (const auto &row : data.rows) {
    h += QStringLiteral("<TR VALIGN=TOP>\r\n");
    for (size_t i = 0; i < row.size(); ++i) {
      const QString v = ValueText(row[i], data.columns[i].type, decimal);
      // Columns that are neither text nor dates, including booleans, are right-aligned.
      const bool right = !IsTextColumn(data.columns[i].type) && data.columns[i].type != jet::dbDate;
      // Escaping comes first, so the <BR> tags that replace newlines are not escaped themselves.
      h += (right ? QStringLiteral("<TD ALIGN=RIGHT>") : QStringLiteral("<TD>")) +
           HtmlEscape(v).replace(QStringLiteral("\n"), QStringLiteral("<BR>")) + QStringLiteral("</TD>\r\n");
    }
    h += QStringLiteral("</TR>\r\n");
  }
  h += QStringLiteral("</TBODY>\r\n<TFOOT></TFOOT>\r\n</TABLE>\r\n</BODY>\r\n</HTML>\r\n");
  return h;
}

// --- another database -----------------------------------------------------------------------

void IntoDatabase(TVuDaoTable *table, const ExportRows &data, const TExportRequest &r) {
  jet::DBEngine *engine = table->Database()->Engine();
  auto target = engine->OpenDatabase(r.file_name);
  // An existing table is an error unless delete_existing allows replacing it.
  const bool exists = target->TableDefs().Find(r.target) != nullptr;
  if (exists && !r.delete_existing)
    jet::RaiseJetError(jet::kErrTableExists, QStringLiteral("Table '%1' already exists.").arg(r.target));
  // The new rows go into a table of a fresh name first; the old table is
  // dropped and the new one renamed only when every row is in.
  const QString fresh = r.target + QStringLiteral("_") + QString::number(QRandomGenerator::global()->bounded(1000000));
  auto make_table = [&](const QString &name) {
    auto def = target->CreateTableDef(name);
    for (const auto &c : data.columns)
      def->AppendField(def->CreateField(c.name, c.type, c.type == jet::dbText ? c.size : 0));
    target->AppendTableDef(def);
  };
  // Errors from DROP are swallowed, so a cleanup drop cannot replace the error being handled.
  auto drop = [&](const QString &name) {
    try {
      target->Execute(QStringLiteral("DROP TABLE [") + name + QStringLiteral("]"));
    } catch (const rtl::Exception &) {
    }
  };
  make_table(fresh);
  try {
    auto rs = target->OpenRecordset(fresh, jet::dbOpenTable);
    for (const auto &row : data.rows) {
      rs->AddNew();
      for (size_t i = 0; i < row.size(); ++i)
        if (!row[i].IsNull() && !row[i].IsEmpty()) rs->Fields(static_cast<int>(i)).SetValue(row[i]);
      rs->Update();
    }
    rs->Close();
  } catch (...) {
    drop(fresh);
    throw;
  }
  // The old table is dropped and recreated with the exported columns, then filled from the fresh
  // table in one INSERT ... SELECT.
  if (exists) drop(r.target);
  make_table(r.target);
  target->Execute(QStringLiteral("INSERT INTO [") + r.target + QStringLiteral("] SELECT * FROM [") + fresh +
                  QStringLiteral("]"));
  drop(fresh);
  target->Close();
}

}  // namespace

namespace exportfiles {

// Always throws, with a message such as "TVuDaoTable.ExportToHTML: Cannot write ...".
void Fail(const char *operation, const QString &text) {
  throw rtl::EDatabaseError(QStringLiteral("TVuDaoTable.") + QLatin1String(operation) + QStringLiteral(": ") + text);
}

// True when any non-null value in the column has a fractional part; 2.25 counts, 2.0 does not.
bool HasTime(const Rows &data, size_t column) {
  for (const auto &row : data.rows)
    if (!IsNull(row[column]) && row[column].AsDouble() != std::floor(row[column].AsDouble())) return true;
  return false;
}

// Byte values become upper-case hex, so bytes 0x0A 0xFF give "0AFF". Everything else goes through
// ValueText with the locale's decimal separator.
QString PlainText(const rtl::Variant &v, int type) {
  if (IsNull(v)) return QString();
  if (v.Type() == rtl::VarType::Bytes) return QString::fromLatin1(v.AsBytes().toHex().toUpper());
  return ValueText(v, type, rtl::FormatSettings().DecimalSeparator);
}

void CommitFiles(const char *operation, const std::vector<File> &files, const QStringList &stale) {
  auto failure = [&](const QString &path, const QString &reason) {
    Fail(operation, QStringLiteral("Cannot write the file \"%1\": %2").arg(path, reason));
  };
  // A hidden name in the target's own folder, such as "/d/.out.csv.new.XXXXXX". Keeping it there
  // means the rename stays within one file system.
  auto beside = [](const QString &path, const char *what) {
    const QFileInfo info(path);
    return info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QLatin1String(what) +
                                       QStringLiteral(".XXXXXX"));
  };
  // Each new file is complete on disk, beside its target, before any
  // target is touched.
  std::vector<std::unique_ptr<QTemporaryFile>> written;
  for (const File &f : files) {
    auto temp = std::make_unique<QTemporaryFile>(beside(f.path, ".new"));
    // Every byte must be written and synced to disk. On failure Fail throws, and the temporary
    // files already made are removed as their owners unwind.
    if (!temp->open() || temp->write(f.bytes) != f.bytes.size() || !temp->flush() || ::fsync(temp->handle()) != 0)
      failure(f.path, temp->errorString());
    // A replaced file keeps its permissions.
    temp->setPermissions(QFileInfo::exists(f.path)
                             ? QFile(f.path).permissions()
                             : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The file stays on disk after closing, but it is still removed on destruction until it has
    // been renamed into place.
    temp->close();
    written.push_back(std::move(temp));
  }
  // The old files step aside, the new ones take their names; should a step
  // fail, every old file gets its name back.
  auto rename = [](const QString &from, const QString &to) {
    // Returns true on success; on failure errno holds the reason, which the callers read at once.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
  };
  std::vector<std::pair<QString, QString>> set_aside;  // target, where it went
  std::vector<QString> placed;
  // Deletes every new file placed so far, then gives each old file its name back from its backup.
  auto undo = [&] {
    for (const QString &p : placed) QFile::remove(p);
    for (const auto &[target, backup] : set_aside) rename(backup, target);
  };
  for (const File &f : files) {
    // Targets that do not exist yet need no backup.
    if (!QFileInfo::exists(f.path)) continue;
    // The temporary file only reserves a unique backup name. It is kept on disk and then replaced
    // by the rename onto it.
    QTemporaryFile name(beside(f.path, ".old"));
    if (!name.open()) {
      undo();
      failure(f.path, name.errorString());
    }
    const QString backup = name.fileName();
    name.setAutoRemove(false);
    name.close();
    if (!rename(f.path, backup)) {
      const QString reason = QString::fromLocal8Bit(std::strerror(errno));
      // Removes the reserved placeholder, since the target never moved onto it.
      QFile::remove(backup);
      undo();
      failure(f.path, reason);
    }
    set_aside.emplace_back(f.path, backup);
  }
  // written[i] was made for files[i], so the indexes pair them.
  for (size_t i = 0; i < files.size(); ++i) {
    if (!rename(written[i]->fileName(), files[i].path)) {
      const QString reason = QString::fromLocal8Bit(std::strerror(errno));
      undo();
      failure(files[i].path, reason);
    }
    // Turned off once the rename succeeds, so the temporary object does not try to remove its old
    // name.
    written[i]->setAutoRemove(false);
    placed.push_back(files[i].path);
  }
  // Backups are deleted only once every new file is in place. Stale companions go last.
  for (const auto &[target, backup] : set_aside) QFile::remove(backup);
  for (const QString &path : stale) QFile::remove(path);
}

}  // namespace exportfiles

// Returns "*" for AllFields. Otherwise it lists the visible data fields, each with a leading space
// and optionally bracketed, as in " [A], [B]". Binary fields are skipped without include_blobs,
// and so are memos for Paradox 3 from a database whose version is "3.5".
QString ExportColumns(TVuDaoTable *table, const TExportRequest &r) {
  if (table->ExportMethod() == AllFields) return QStringLiteral("*");
  const bool paradox3_no_memo = r.format == TExportFormat::Paradox && r.version == 3 && !r.include_blobs &&
                                table->Database() != nullptr && table->Database()->Version() == QStringLiteral("3.5");
  QStringList names;
  for (int i = 0; i < table->FieldCount(); ++i) {
    vcl::TField *f = table->Fields()[i];
    if (f->FieldKind() != vcl::fkData || !f->Visible()) continue;
    if (!r.include_blobs && IsByteBlob(f->DataType())) continue;
    if (paradox3_no_memo && f->DataType() == vcl::ftMemo) continue;
    names << QLatin1Char(' ') +
                 (table->UseBrackets() ? QLatin1Char('[') + f->FieldName() + QLatin1Char(']') : f->FieldName());
  }
  return names.join(QLatin1Char(','));
}

// Checks the arguments, finds or creates the source, reads every selected row, then writes the
// chosen format. The temporary query is cleaned up on both success and failure.
void ExportTable(TVuDaoTable *table, const TExportRequest &r) {
  const char *op = OperationName(r.format);
  // The two refusals of the caller's arguments are the library's own texts,
  // without the operation's name before them.
  if (table == nullptr || !table->Active())
    throw rtl::EDatabaseError(QStringLiteral("Table must be open in order to export data!"));
  // For Text, a path that ends in a folder, such as "dir/", has no file name part and is refused.
  if ((r.format == TExportFormat::Text && QFileInfo(r.file_name).fileName().isEmpty()) || r.file_name.isEmpty() ||
      (r.format == TExportFormat::Database && r.target.isEmpty()))
    throw rtl::EDatabaseError(QStringLiteral("FileName is empty!"));

  TVuDaoDatabase *database = table->Database();
  // The table name is used first, then the stored query's name; a table with neither gets a
  // temporary query built from its SQL.
  QString source = table->TableName().isEmpty() ? table->QueryDefName() : table->TableName();
  bool temporary = false;
  if (source.isEmpty()) {
    source = QStringLiteral("Query") +
             QString::number(std::llabs(static_cast<long long>(QRandomGenerator::global()->bounded(10000)) +
                                        QDateTime::currentMSecsSinceEpoch() % 100000000));
    // Only non-Database formats begin a transaction, and a failure to begin one is ignored.
    if (r.format != TExportFormat::Database) {
      try {
        database->BeginTrans();
      } catch (const rtl::Exception &) {
      }
    }
    // The table's SQL, with its parameters substituted, is stored under the temporary name so
    // ReadRows can select FROM it.
    database->CreateQueryDef(source, table->SubstituteParams(table->SQL()));
    temporary = true;
  }
  // The temporary query goes in every case, also after a failure: it must
  // not stay behind in the user's database.
  auto cleanup = [&] {
    // Deletes the temporary query and rolls back the transaction begun at 699. Errors from either
    // step are swallowed so they cannot hide the export's own error.
    if (!temporary) return;
    try {
      database->DeleteQueryDef(source);
    } catch (const rtl::Exception &) {
    }
    if (r.format != TExportFormat::Database) {
      try {
        database->Rollback();
      } catch (const rtl::Exception &) {
      }
    }
  };
  try {
    // The table's filter becomes the WHERE clause only while filtering is on.
    const QString where = table->Filtered() ? table->Filter() : QString();
    // Every row is read before any file is touched.
    const ExportRows data = ReadRows(table, ExportColumns(table, r), source, where);
    const QString path = r.file_name;
    switch (r.format) {
      case TExportFormat::Text:
      case TExportFormat::HTML: {
        // An existing file without delete_existing is refused; the message names it as TargetName
        // does, for example "out#csv".
        if (QFileInfo::exists(path) && !r.delete_existing)
          jet::RaiseJetError(jet::kErrTableExists, QStringLiteral("Table '%1' already exists.").arg(TargetName(r)));
        if (r.format == TExportFormat::Text) {
          const QString charset_and_text = TextFile(data, r);
          // The character set comes from the first line and the text from the rest.
          const int nl = charset_and_text.indexOf(QLatin1Char('\n'));
          WriteWhole(op, path, Encode(op, charset_and_text.mid(nl + 1), charset_and_text.left(nl)));
        } else {
          WriteWhole(op, path, rtl::ToCp1252(HtmlFile(data, QFileInfo(path).completeBaseName())));
        }
        break;
      }
      case TExportFormat::Excel: {
        // The sheet defaults to the file's complete base name, so "book.xls" gives "book".
        const QString sheet = r.target.isEmpty() ? QFileInfo(path).completeBaseName() : r.target;
        if (QFileInfo::exists(path) && !r.delete_existing) {
          // A file of the earlier versions holds one sheet only.
          if (r.version == 3 || r.version == 4)
            jet::RaiseJetError(jet::kErrTableExists,
                               QStringLiteral("Il file «%1» esiste già: una cartella di lavoro della versione %2 "
                                              "contiene un solo foglio, e il foglio «%3» non vi si può aggiungere. "
                                              "Il file non è stato modificato.")
                                   .arg(path, QString::number(r.version), sheet));
          // The existing workbook is read whole, the sheet is added in memory and the complete
          // result replaces the file.
          QFile existing(path);
          if (!existing.open(QIODevice::ReadOnly))
            Fail(op, QStringLiteral("Cannot read the file \"%1\": %2").arg(path, existing.errorString()));
          const QByteArray before = existing.readAll();
          existing.close();
          WriteWhole(op, path, exportfiles::ExcelSheetAdded(op, path, before, data, r.version, sheet));
          break;
        }
        WriteWhole(op, path, exportfiles::ExcelFile(op, data, r.version, sheet));
        break;
      }
      case TExportFormat::Paradox:
      case TExportFormat::DBase:
      case TExportFormat::FoxPro: {
        // Folder plus base name without extension; the main file is base.db for Paradox and
        // base.dbf otherwise.
        const QString base = QDir(Folder(path)).filePath(TargetName(r));
        const QString main =
            base + (r.format == TExportFormat::Paradox ? QStringLiteral(".db") : QStringLiteral(".dbf"));
        if (QFileInfo::exists(main) && !r.delete_existing)
          jet::RaiseJetError(jet::kErrTableExists, QStringLiteral("Table '%1' already exists.").arg(TargetName(r)));
        std::vector<exportfiles::File> files;
        QStringList companions;
        if (r.format == TExportFormat::Paradox) {
          files = exportfiles::ParadoxFiles(op, data, r.version, base);
          companions = {QStringLiteral(".mb"), QStringLiteral(".px"), QStringLiteral(".val")};
        } else if (r.format == TExportFormat::DBase) {
          files = exportfiles::DBaseFiles(op, data, base, exportfiles::DbfFlavour::DBase);
          companions = {QStringLiteral(".dbt"), QStringLiteral(".ndx"), QStringLiteral(".ntx"), QStringLiteral(".mdx")};
        } else {
          // Version 30 selects the FoxPro3 flavour; every other version selects FoxPro2.
          files = exportfiles::DBaseFiles(
              op, data, base, r.version == 30 ? exportfiles::DbfFlavour::FoxPro3 : exportfiles::DbfFlavour::FoxPro2);
          companions = {QStringLiteral(".fpt"), QStringLiteral(".cdx")};
        }
        // The old table's companions that the new one does not have go with it.
        QStringList stale;
        // A companion extension that the new set lacks, such as an old ".mdx", is listed for
        // removal after the commit.
        for (const QString &ext : companions) {
          bool written = false;
          for (const auto &f : files) written = written || f.path == base + ext;
          if (!written) stale << base + ext;
        }
        exportfiles::CommitFiles(op, files, stale);
        break;
      }
      case TExportFormat::Database:
        IntoDatabase(table, data, r);
        break;
      default:
        break;
    }
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
}

// Each wrapper builds a TExportRequest. Text, HTML and Database pass version 0, and only Excel and
// Database pass a target name.
void ExportToText(TVuDaoTable *table, const QString &file_name, bool delete_existing, bool include_blobs) {
  ExportTable(table, {TExportFormat::Text, file_name, QString(), delete_existing, include_blobs, 0});
}
void ExportToHTML(TVuDaoTable *table, const QString &file_name, bool delete_existing, bool include_blobs) {
  ExportTable(table, {TExportFormat::HTML, file_name, QString(), delete_existing, include_blobs, 0});
}
void ExportToExcel(TVuDaoTable *table, const QString &file_name, const QString &sheet, bool delete_existing,
                   bool include_blobs, int version) {
  ExportTable(table, {TExportFormat::Excel, file_name, sheet, delete_existing, include_blobs, version});
}
void ExportToParadox(TVuDaoTable *table, const QString &file_name, int version, bool delete_existing,
                     bool include_blobs) {
  ExportTable(table, {TExportFormat::Paradox, file_name, QString(), delete_existing, include_blobs, version});
}
void ExportToDBase(TVuDaoTable *table, const QString &file_name, int version, bool delete_existing,
                   bool include_blobs) {
  ExportTable(table, {TExportFormat::DBase, file_name, QString(), delete_existing, include_blobs, version});
}
void ExportToFoxPro(TVuDaoTable *table, const QString &file_name, int version, bool delete_existing,
                    bool include_blobs) {
  ExportTable(table, {TExportFormat::FoxPro, file_name, QString(), delete_existing, include_blobs, version});
}
void ExportToDatabase(TVuDaoTable *table, const QString &database_file, const QString &table_name, bool delete_existing,
                      bool include_blobs) {
  ExportTable(table, {TExportFormat::Database, database_file, table_name, delete_existing, include_blobs, 0});
}

}  // namespace dao
