// Taking over real Jet files: what the converted file holds, compared with
// what an independent reader (mdbtools) prints for the original; what stays
// in the folder; and how damaged files, a busy file and a conversion killed
// half-way leave the original.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "platform/jet/engine.h"
#include "platform/jet/takeover.h"
#include "platform/rtl/datetime.h"
#include "tests/platform/jet/jetfile_fixture.h"

namespace jet::testing {
namespace {

// Each test gets a temporary folder for its copies of the Jet test files and an engine to open
// them. ErrorOf turns a thrown EJetError into its number.
class Takeover : public ::testing::Test {
 protected:
  // Puts the named Jet test file into this test's folder through CopyJetTestFile, under `as` when
  // given.
  QString Copy(const QString &name, const QString &as = {}) { return CopyJetTestFile(name, dir_.path(), as); }
  // Runs f. It returns the number of any EJetError thrown, storing the description in `text` when
  // asked, or 0 if f returns normally. Other exceptions pass through.
  static int ErrorOf(const std::function<void()> &f, QString *text = nullptr) {
    try {
      f();
    } catch (const EJetError &e) {
      if (text) *text = e.Description();
      return e.Number();
    }
    return 0;
  }
  QTemporaryDir dir_;
  DBEngine engine_;
};

// ---- the schema the independent reader prints --------------------------------------

struct OracleColumn {
  QString name;
  // One of the engine's db type constants, or -1 for a type name TypeOfOracleName does not know.
  int type = 0;
  // The size in parentheses, or 0 when the reader prints none.
  int size = 0;
  bool required = false;
};

// An unknown type name gives -1. That can never equal a field's type, so an unmapped type fails
// the comparison instead of matching by accident.
int TypeOfOracleName(const QString &t) {
  static const std::map<QString, int> types = {
      {QStringLiteral("Boolean"), dbBoolean},   {QStringLiteral("Byte"), dbByte},
      {QStringLiteral("Integer"), dbInteger},   {QStringLiteral("Long Integer"), dbLong},
      {QStringLiteral("Currency"), dbCurrency}, {QStringLiteral("Single"), dbSingle},
      {QStringLiteral("Double"), dbDouble},     {QStringLiteral("DateTime"), dbDate},
      {QStringLiteral("Text"), dbText},         {QStringLiteral("Memo/Hyperlink"), dbMemo},
      {QStringLiteral("OLE"), dbLongBinary},    {QStringLiteral("Replication ID"), dbGUID},
      {QStringLiteral("Binary"), dbBinary}};
  auto it = types.find(t);
  return it == types.end() ? -1 : it->second;
}

// mdb-schema in its own dialect: "[Name] Type (size) NOT NULL" per column.
std::vector<OracleColumn> OracleColumns(const QString &file, const QString &table) {
  const QString text = QString::fromUtf8(RunReader(QStringLiteral("mdb-schema"), {QStringLiteral("-T"), table, file}));
  // Captures the bracketed name, the type up to an optional "(n)" size, and an optional NOT NULL.
  // For example, "[Nome] Text (50) NOT NULL," gives Nome, Text, 50 and required.
  static const QRegularExpression line(QStringLiteral("^\\s*\\[(.+)\\]\\s+(.+?)(?: \\((\\d+)\\))?( NOT NULL)?,?\\s*$"));
  std::vector<OracleColumn> out;
  for (const QString &l : text.split(u'\n')) {
    const auto m = line.match(l);
    if (!m.hasMatch() || l.contains(QLatin1String("CREATE"))) continue;
    out.push_back({m.captured(1), TypeOfOracleName(m.captured(2)), m.captured(3).toInt(), !m.captured(4).isEmpty()});
  }
  return out;
}

// Keys and defaults as the PostgreSQL dialect prints them. Column names are lowered so they
// compare with the engine's names regardless of case.
struct OracleKeys {
  std::set<QString> serial;                  // auto-increment columns
  std::map<QString, QString> defaults;       // column -> default text
  QStringList primary;                       // primary key columns
  std::set<std::pair<bool, QString>> index;  // (unique, "col,col") of the other indexes
};

// mdb-schema in PostgreSQL's dialect, which prints keys, indexes, defaults
// and counters (names in lower case).
OracleKeys OracleKeysOf(const QString &file, const QString &table) {
  const QString text = QString::fromUtf8(
      RunReader(QStringLiteral("mdb-schema"),
                {QStringLiteral("--indexes"), QStringLiteral("--default-values"), QStringLiteral("--no-comments"),
                 QStringLiteral("--no-relations"), QStringLiteral("-T"), table, file, QStringLiteral("postgres")}));
  OracleKeys k;
  // Matches a quoted column line: the name, an upper-case type word (SERIAL for a counter), the
  // rest of the line, and an optional DEFAULT text.
  static const QRegularExpression column(
      QStringLiteral("^\\s*\"([^\"]+)\"\\s+([A-Z]+)(.*?)(?: DEFAULT (.*?))?,?\\s*$"));
  static const QRegularExpression index(QStringLiteral("^CREATE (UNIQUE )?INDEX \"[^\"]+\" ON \"[^\"]+\" \\((.+)\\);"));
  static const QRegularExpression primary(QStringLiteral("PRIMARY KEY \\((.+)\\);"));
  // Turns a printed list such as "OrderID", "ProductID" into orderid,productid. Quotes and spaces
  // are dropped and letters lowered.
  auto names = [](QString list) { return list.remove(u'"').remove(u' ').toLower(); };
  for (const QString &l : text.split(u'\n')) {
    // Index lines are tried first and primary-key lines second, so neither is read as a column.
    // Lines starting with CREATE are also kept out of the column branch.
    if (auto m = index.match(l); m.hasMatch()) {
      k.index.insert({!m.captured(1).isEmpty(), names(m.captured(2))});
    } else if (auto p = primary.match(l); p.hasMatch()) {
      k.primary = names(p.captured(1)).split(u',');
    } else if (auto c = column.match(l); c.hasMatch() && !l.startsWith(QLatin1String("CREATE"))) {
      if (c.captured(2) == QLatin1String("SERIAL")) k.serial.insert(c.captured(1).toLower());
      if (!c.captured(4).isEmpty()) k.defaults[c.captured(1).toLower()] = c.captured(4).trimmed();
    }
  }
  return k;
}

// ---- the rows ------------------------------------------------------------------------

// A date as the reader prints it: whole seconds, rounded as it rounds.
QString ReaderDate(double d) {
  // Negative days and very large ones all map to one fixed text. The DateTestDatabase test checks
  // such dates by their value instead.
  if (d < 0.0 || d > 1e6) return QStringLiteral("1900-01-00 00:00:00");  // outside what it prints
  const auto day = static_cast<long>(d);
  // Half a second is added before truncating, which rounds to the nearest second. A fraction of
  // 0.99999 day is 86399.136 s; adding 0.5 and truncating gives 86399, printed 23:59:59.
  const auto time = static_cast<long>((d - static_cast<double>(day)) * 86400.0 + 0.5);
  int y = 0, m = 0, dd = 0;
  // Only the whole day count is decoded into a date; the time of day comes from `time`.
  rtl::DecodeDate(static_cast<double>(day), y, m, dd);
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(y, 4, 10, QLatin1Char('0'))
      .arg(m, 2, 10, QLatin1Char('0'))
      .arg(dd, 2, 10, QLatin1Char('0'))
      .arg(time / 3600, 2, 10, QLatin1Char('0'))
      .arg((time / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(time % 60, 2, 10, QLatin1Char('0'));
}

void ExpectSameValue(const rtl::Variant &ours, const CsvField &theirs, const Field &field, const std::string &where) {
  SCOPED_TRACE(where + " field " + field.Name().toStdString());
  // An unquoted NULL is the reader's Null, while a quoted "NULL" is text. Yes/No columns skip this
  // branch and go to the comparison below.
  if (!theirs.quoted && theirs.text == QLatin1String("NULL") && field.Type() != dbBoolean) {
    EXPECT_TRUE(ours.IsNull()) << rtl::VarToStr(ours).toStdString();
    return;
  }
  ASSERT_FALSE(ours.IsNull()) << theirs.text.toStdString();
  switch (field.Type()) {
    case dbText:
    case dbMemo:
      EXPECT_EQ(ours.AsString(), theirs.text);
      break;
    case dbBoolean:
      // The reader prints 1 for Yes; any other text counts as No.
      EXPECT_EQ(ours.AsBoolean(), theirs.text == QLatin1String("1"));
      break;
    case dbByte:
    case dbInteger:
    case dbLong:
      EXPECT_EQ(ours.AsInt64(), theirs.text.toLongLong());
      break;
    case dbCurrency:
      EXPECT_NEAR(ours.AsDouble(), theirs.text.toDouble(), 1e-9);
      break;
    case dbSingle:
      // Single values compare within one part per million, scaled by at least 1. For 12345.6 the
      // allowed gap is about 0.0123.
      EXPECT_NEAR(ours.AsDouble(), theirs.text.toDouble(), 1e-6 * std::max(1.0, std::fabs(ours.AsDouble())));
      break;
    case dbDouble:
      EXPECT_NEAR(ours.AsDouble(), theirs.text.toDouble(), 1e-12 * std::max(1.0, std::fabs(ours.AsDouble())));
      break;
    case dbDate:
      EXPECT_EQ(ReaderDate(ours.AsDouble()), theirs.text);
      break;
    default:
      // Every remaining type (binary, GUID, OLE) is compared as upper-case hex of its bytes.
      EXPECT_EQ(QString::fromLatin1(ours.AsBytes().toHex().toUpper()), theirs.text);
  }
}

// Every table of `jet` (the original, kept) against the converted `db`:
// columns, keys, indexes and every row.
void ExpectSameTables(const QString &jet, Database &db) {
  const QStringList tables = OracleTables(jet);
  ASSERT_FALSE(tables.isEmpty());
  // Only user tables are counted, since the converted database's system objects do not appear in
  // the reader's list.
  int user_tables = 0;
  for (const auto &td : db.TableDefs())
    if (!(td->Attributes() & dbSystemObject)) ++user_tables;
  EXPECT_EQ(user_tables, tables.size());
  for (const QString &name : tables) {
    SCOPED_TRACE(name.toStdString());
    TableDef *td = db.TableDefs().Find(name);
    ASSERT_NE(td, nullptr);

    // Columns: names, types, sizes, required.
    const std::vector<OracleColumn> columns = OracleColumns(jet, name);
    ASSERT_EQ(td->Fields().Count(), static_cast<int>(columns.size()));
    for (size_t c = 0; c < columns.size(); ++c) {
      const Field &f = td->Fields().Item(static_cast<int>(c));
      SCOPED_TRACE(f.Name().toStdString());
      EXPECT_EQ(f.Name(), columns[c].name);
      EXPECT_EQ(f.Type(), columns[c].type);
      // Only text columns are compared by size.
      if (f.Type() == dbText) {
        EXPECT_EQ(f.Size(), columns[c].size);
      }
      // The reader calls every Yes/No column NOT NULL: such a column holds no Null anyway.
      if (f.Type() != dbBoolean) {
        EXPECT_EQ(f.Required(), columns[c].required);
      }
    }

    // Counters, defaults, the primary key and the other indexes.
    const OracleKeys keys = OracleKeysOf(jet, name);
    QStringList primary;
    std::set<std::pair<bool, QString>> indexes;
    for (const auto &index : td->Indexes()) {
      QStringList cols;
      for (const auto &f : index->Fields()) cols << f->Name().toLower();
      if (index->Primary())
        primary = cols;
      else
        indexes.insert({index->Unique(), cols.join(u',')});
    }
    EXPECT_EQ(primary, keys.primary);
    EXPECT_EQ(indexes, keys.index);
    for (const auto &f : td->Fields()) {
      const QString lower = f->Name().toLower();
      // A field must be a counter exactly when the reader printed its column as SERIAL.
      EXPECT_EQ((f->Attributes() & dbAutoIncrField) != 0, keys.serial.count(lower) == 1) << lower.toStdString();
      QString expected = keys.defaults.count(lower) ? keys.defaults.at(lower) : QString();
      // A default the reader prints with a leading '=' is compared without it, so "=0" is expected
      // as "0".
      if (expected.startsWith(u'=')) expected = expected.mid(1);
      EXPECT_EQ(f->DefaultValue(), expected) << lower.toStdString();
    }

    // Rows, matched by the primary key (by position where there is none).
    const std::vector<CsvRow> rows = OracleRows(jet, name);
    ASSERT_FALSE(rows.empty());
    // The reader's first row is the header, so there is one data row fewer than rows.size().
    EXPECT_EQ(td->RecordCount(), static_cast<int>(rows.size()) - 1);
    // The positions in the TableDef of the primary-key columns, in the key's order.
    std::vector<int> key_cols;
    for (const QString &k : keys.primary)
      for (int c = 0; c < td->Fields().Count(); ++c)
        if (td->Fields().Item(c).Name().compare(k, Qt::CaseInsensitive) == 0) key_cols.push_back(c);
    auto rs = db.OpenRecordset(name, dbOpenSnapshot);
    std::map<QString, std::vector<rtl::Variant>> ours;
    int position = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
      std::vector<rtl::Variant> values;
      for (int c = 0; c < rs->FieldCount(); ++c) values.push_back(rs->Fields(c).Value());
      QString key;
      for (int c : key_cols) key += rtl::VarToStr(values[static_cast<size_t>(c)]) + u'|';
      // Rows are keyed by the key columns' texts joined with '|', such as "10248|11|" for a
      // two-column key. A table with no key is keyed by position, which needs both sides to list
      // rows in the same order.
      ours[key_cols.empty() ? QString::number(position) : key] = values;
      ++position;
    }
    ASSERT_EQ(rows.front().size(), columns.size());
    for (size_t r = 1; r < rows.size(); ++r) {
      QString key;
      // The reader's texts build the same key, so key values must print through VarToStr as the
      // reader prints them.
      for (int c : key_cols) key += rows[r][static_cast<size_t>(c)].text + u'|';
      auto it = ours.find(key_cols.empty() ? QString::number(r - 1) : key);
      ASSERT_NE(it, ours.end()) << "row " << r << " " << key.toStdString();
      ASSERT_EQ(rows[r].size(), columns.size());
      for (size_t c = 0; c < columns.size(); ++c)
        ExpectSameValue(it->second[c], rows[r][c], rs->Fields(static_cast<int>(c)),
                        "row " + std::to_string(r) + " key " + key.toStdString());
    }
  }
}

// ---- conversion of the real files ----------------------------------------------------

TEST_F(Takeover, DateTestDatabaseIsConvertedWithItsDatesAsTheSameDayCounts) {
  const QString path = Copy(QStringLiteral("DateTestDatabase.mdb"));
  const QByteArray original = FileBytes(path);
  DatabasePtr db = engine_.OpenDatabase(path);
  // TakenOver is non-null here because this open converted a Jet file.
  ASSERT_NE(db->TakenOver(), nullptr);
  const TakeoverSummary &s = *db->TakenOver();
  // The original is kept beside the new file, with " (Jet)" added to its name before the
  // extension.
  const QString kept = dir_.filePath(QStringLiteral("DateTestDatabase (Jet).mdb"));
  EXPECT_EQ(s.original, kept);
  EXPECT_EQ(s.format, QStringLiteral("Jet 4"));
  // The kept original must be byte for byte what was copied in.
  EXPECT_EQ(FileBytes(kept), original);
  EXPECT_EQ(FolderEntries(dir_.path()), (QStringList{"DateTestDatabase (Jet).mdb", "DateTestDatabase.mdb"}));
  // The original path now holds the converted database, recognised by its SQLite header.
  EXPECT_TRUE(FileBytes(path).startsWith("SQLite format 3"));
  EXPECT_EQ(s.Notice(), QStringLiteral("L'archivio \"DateTestDatabase.mdb\" era nel formato Jet 4 ed è stato "
                                       "convertito nel formato del programma: 1 tabelle, 6 righe, 0 query.\n\n"
                                       "L'archivio originale è conservato, invariato, in:\n") +
                            kept);
  ExpectSameTables(kept, *db);

  // Where the reader cannot print a date, the calendar says what the file holds.
  auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM DateTest ORDER BY IDCol"), dbOpenSnapshot);
  std::vector<std::array<double, 3>> dates;
  for (; !rs->Eof(); rs->MoveNext())
    dates.push_back(
        {rs->Fields(1).Value().AsDouble(), rs->Fields(2).Value().AsDouble(), rs->Fields(3).Value().AsDouble()});
  // The file has six rows, and columns 1 to 3 of each hold dates.
  ASSERT_EQ(dates.size(), 6u);
  EXPECT_EQ(dates[0][0], rtl::EncodeDate(2021, 12, 2));
  EXPECT_EQ(dates[1][0], rtl::EncodeDate(9999, 1, 1));
  EXPECT_EQ(dates[2][0], rtl::EncodeDate(1898, 1, 1));
  EXPECT_EQ(dates[2][1], rtl::EncodeDate(1899, 1, 1));
  EXPECT_EQ(dates[2][2], rtl::EncodeDate(1900, 1, 1));
  // Year 632 comes long before day 0, so its value is a large negative day count that ReaderDate
  // cannot print. It is checked against the calendar instead.
  EXPECT_EQ(dates[3][0], rtl::EncodeDate(632, 1, 1));
  EXPECT_EQ(dates[3][2], rtl::EncodeDate(634, 1, 1));
  db->Close();

  // Opening the converted file again converts nothing and says nothing.
  DatabasePtr again = engine_.OpenDatabase(path);
  // A file that is already converted is opened as it is, so TakenOver is null and no second copy
  // appears in the folder.
  EXPECT_EQ(again->TakenOver(), nullptr);
  again->Close();
  EXPECT_EQ(FolderEntries(dir_.path()).size(), 2);
}

// A program takes over only a file with its own tables; a file behind a
// link is judged and converted where it lies, and the link stays.
TEST_F(Takeover, TheTablesAskedForDecideAndALinkedFileIsConvertedWhereItLies) {
  const QString path = Copy(QStringLiteral("DateTestDatabase.mdb"));
  const QByteArray original = FileBytes(path);
  QTemporaryDir links;
  const QString link = QDir(links.path()).filePath(QStringLiteral("archivio.mdb"));
  ASSERT_TRUE(QFile::link(path, link));
  TakeoverOptions options;
  options.required_tables = {QStringLiteral("Riviste"), QStringLiteral("DateTest")};
  QString text;
  // The link is resolved before judging. Because Riviste is missing, the file is refused even
  // though it has DateTest. The message names the target path and says the original is unchanged.
  EXPECT_EQ(ErrorOf([&] { TakeOverJetFile(link, options); }, &text), kErrUnrecognisedFormat);
  EXPECT_EQ(text, QStringLiteral("Conversione dell'archivio \"%1\" non riuscita: il file è un archivio Jet di un altro "
                                 "programma: contiene le tabelle «DateTest», e non le tabelle di questo programma "
                                 "(«Riviste»). L'archivio originale non è stato modificato.")
                      .arg(path));
  EXPECT_EQ(FileBytes(path), original);
  EXPECT_EQ(FolderEntries(dir_.path()), QStringList{QStringLiteral("DateTestDatabase.mdb")});

  // The lower-case name still matches the table DateTest, so this time the file is converted.
  options.required_tables = {QStringLiteral("datetest")};
  EXPECT_EQ(TakeOverJetFile(link, options).TotalRows(), 6);
  // The link still points at the same path, which now holds the converted file. The kept original
  // sits beside the target, and nothing is added to the links folder.
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), path);
  EXPECT_EQ(FolderEntries(links.path()), QStringList{QStringLiteral("archivio.mdb")});
  EXPECT_EQ(FolderEntries(dir_.path()), (QStringList{"DateTestDatabase (Jet).mdb", "DateTestDatabase.mdb"}));
  EXPECT_TRUE(FileBytes(path).startsWith("SQLite format 3"));
}

TEST_F(Takeover, NwindKeepsEveryTableKeyIndexRowAndQuery) {
  const QString path = Copy(QStringLiteral("nwind.mdb"));
  // A text with the euro sign, which the file's code page (Windows-1252)
  // keeps at byte 0x80: "Bolívar" becomes "Bol€var" wherever the file has it.
  QByteArray bytes = FileBytes(path);
  ASSERT_GT(bytes.count("Bol\xEDvar"), 1);
  bytes.replace("Bol\xEDvar", "Bol\x80var");
  // The changed bytes are written back before opening, so the kept original must equal `bytes`
  // rather than the stock test file.
  WriteBytes(path, bytes);

  DatabasePtr db = engine_.OpenDatabase(path);
  ASSERT_NE(db->TakenOver(), nullptr);
  const TakeoverSummary s = *db->TakenOver();
  const QString kept = dir_.filePath(QStringLiteral("nwind (Jet).mdb"));
  EXPECT_EQ(FileBytes(kept), bytes);
  EXPECT_EQ(s.format, QStringLiteral("Jet 3"));
  EXPECT_EQ(s.TotalRows(), 4032);
  ExpectSameTables(kept, *db);

  // The LIKE pattern uses * as the wildcard. Finding a row shows that byte 0x80 was read as the
  // euro sign.
  auto euro = db->OpenRecordset(QStringLiteral("SELECT ShipAddress FROM Orders WHERE ShipAddress LIKE '*Bol€var*'"),
                                dbOpenSnapshot);
  EXPECT_FALSE(euro->Eof());
  auto accents =
      db->OpenRecordset(QStringLiteral("SELECT CompanyName FROM Customers WHERE CustomerID = 'BERGS'"), dbOpenSnapshot);
  EXPECT_EQ(accents->Fields(0).Value().AsString(), QStringLiteral("Berglunds snabbköp"));
  // Opening a table-type recordset on a table whose name has ä checks that non-ASCII table names
  // survive conversion.
  auto umlaut = db->OpenRecordset(QStringLiteral("Umsätze"), dbOpenTable);
  EXPECT_EQ(umlaut->RecordCount(), 830);

  // The stored queries: all of them listed and kept, the crosstab one
  // (which the engine cannot run) reported, every other one running.
  QStringList listed = s.queries, oracle = OracleQueries(kept);
  listed.sort();
  oracle.sort();
  EXPECT_EQ(listed, oracle);
  ASSERT_EQ(s.untranslated.size(), 1u);
  EXPECT_EQ(s.untranslated[0].name, QStringLiteral("Quarterly Orders by Product"));
  EXPECT_TRUE(s.untranslated[0].sql.startsWith(QLatin1String("TRANSFORM Sum("))) << s.untranslated[0].sql.toStdString();
  EXPECT_TRUE(s.Notice().contains(QLatin1String("\"Quarterly Orders by Product\""))) << s.Notice().toStdString();
  EXPECT_EQ(db->QueryDefs().Count(), oracle.size());
  for (const QString &name : s.queries) {
    SCOPED_TRACE(name.toStdString());
    QueryDef &q = db->QueryDefs().Item(name);
    EXPECT_FALSE(q.SQL().isEmpty());
    if (name == s.untranslated[0].name) {
      EXPECT_EQ(q.SQL(), s.untranslated[0].sql);
      continue;
    }
    // Date parameters whose name starts with E or contains Ending get 1 January 1996; other date
    // parameters get 1 January 1994. Every other parameter gets 10248.
    for (const auto &p : q.Parameters())
      p->SetValue(
          p->Type() == dbDate
              ? rtl::Variant::FromDate(rtl::EncodeDate(
                    p->Name().startsWith(u'E') || p->Name().contains(QLatin1String("Ending")) ? 1996 : 1994, 1, 1))
              : rtl::Variant(10248));
    RecordsetPtr rs;
    ASSERT_NO_THROW(rs = q.OpenRecordset(dbOpenSnapshot));
    // Moving to the last row reads the whole result, so a query that fails while fetching rows
    // also fails the test.
    if (!rs->Eof()) rs->MoveLast();
  }
  auto top = db->QueryDefs().Item(QStringLiteral("Ten Most Expensive Products")).OpenRecordset(dbOpenSnapshot);
  // RecordCount is read after MoveLast, once every row of the snapshot has been visited.
  top->MoveLast();
  EXPECT_EQ(top->RecordCount(), 10);
  top->MoveFirst();
  EXPECT_EQ(top->Fields(0).Value().AsString(), QStringLiteral("Côte de Blaye"));
  EXPECT_DOUBLE_EQ(top->Fields(1).Value().AsDouble(), 263.5);
  auto subtotals = db->QueryDefs().Item(QStringLiteral("Order Subtotals")).OpenRecordset(dbOpenSnapshot);
  subtotals->MoveLast();
  EXPECT_EQ(subtotals->RecordCount(), 830);
  db->Close();
}

// ---- what stays in the folder --------------------------------------------------------

TEST_F(Takeover, AnOriginalAlreadyKeptIsNeverReplaced) {
  const QString path = Copy(QStringLiteral("DateTestDatabase.mdb"));
  const QString first = dir_.filePath(QStringLiteral("DateTestDatabase (Jet).mdb"));
  // A file already sitting at the kept name is left untouched, and the next free name, " (Jet 2)",
  // is used.
  WriteBytes(first, "an older copy");
  const TakeoverSummary s = TakeOverJetFile(path);
  EXPECT_EQ(s.original, dir_.filePath(QStringLiteral("DateTestDatabase (Jet 2).mdb")));
  EXPECT_EQ(FileBytes(first), QByteArray("an older copy"));
  EXPECT_EQ(FileBytes(s.original), FileBytes(JetTestFile(QStringLiteral("DateTestDatabase.mdb"))));
  // KeptJetName(path, n): for n = 1 it adds " (Jet)"; for larger n it adds " (Jet n)". The suffix
  // goes before the extension, or at the end when there is none.
  EXPECT_EQ(KeptJetName(QStringLiteral("/a/b/orbisca4.mdb"), 1), QStringLiteral("/a/b/orbisca4 (Jet).mdb"));
  EXPECT_EQ(KeptJetName(QStringLiteral("/a/archivio"), 3), QStringLiteral("/a/archivio (Jet 3)"));
}

TEST_F(Takeover, ConvertingToAnotherFileLeavesTheOriginalInPlace) {
  const QString path = Copy(QStringLiteral("DateTestDatabase.mdb"));
  const QString target = dir_.filePath(QStringLiteral("nuovo.mdb"));
  // ConvertJetFile writes a new file and keeps no copy of the source, so the summary's original is
  // empty.
  const TakeoverSummary s = ConvertJetFile(path, target);
  EXPECT_TRUE(s.original.isEmpty());
  EXPECT_EQ(FileBytes(path), FileBytes(JetTestFile(QStringLiteral("DateTestDatabase.mdb"))));
  EXPECT_EQ(FolderEntries(dir_.path()), (QStringList{"DateTestDatabase.mdb", "nuovo.mdb"}));
  EXPECT_EQ(engine_.OpenDatabase(target)->TableDefs().Item(QStringLiteral("DateTest")).RecordCount(), 6);
  // An existing target is never replaced.
  EXPECT_EQ(ErrorOf([&] { ConvertJetFile(path, target); }), kErrDatabaseExists);
}

// ---- failures ----------------------------------------------------------------------------

class TakeoverFailure : public Takeover {
 protected:
  // Converts `bytes` written as "nwind.mdb": the conversion fails, the file
  // stays byte for byte, nothing else is left; returns the error text.
  QString ExpectRefused(const QByteArray &bytes, int number) {
    const QString path = dir_.filePath(QStringLiteral("nwind.mdb"));
    WriteBytes(path, bytes);
    QString text;
    // Opening the file starts the conversion, which must fail with `number`.
    EXPECT_EQ(ErrorOf([&] { engine_.OpenDatabase(path); }, &text), number) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("L'archivio originale non è stato modificato."))) << text.toStdString();
    // What the reader library prints is English: the user reads ours.
    static const QRegularExpression english(QStringLiteral("\\b(offset|beyond|EOF|ERROR|Unrecognized|can't)\\b"));
    EXPECT_FALSE(text.contains(english)) << text.toStdString();
    // The file must still hold exactly the bytes written, and the folder must hold nothing else.
    EXPECT_TRUE(FileBytes(path) == bytes);
    EXPECT_EQ(FolderEntries(dir_.path()), QStringList{QStringLiteral("nwind.mdb")});
    return text;
  }
};

TEST_F(TakeoverFailure, TruncatedFilesAreRefused) {
  const QByteArray whole = FileBytes(JetTestFile(QStringLiteral("nwind.mdb")));
  // 2048 × 732 = 1499136, so 1500000 bytes is 732 pages plus 864 bytes. The message must call the
  // file truncated.
  EXPECT_TRUE(ExpectRefused(whole.left(1500000), kErrDamaged).contains(QLatin1String("troncato")));
  // Cut at a page boundary the length says nothing: the reader finds the pages missing.
  ExpectRefused(whole.left(733 * 2048), kErrDamaged);
  ExpectRefused(whole.left(8 * 2048), kErrDamaged);
  // Shorter than the pages every archive has: said so, whether or not the
  // length is a multiple of a page.
  for (const int cut : {2048, 4096}) {
    const QString text = ExpectRefused(whole.left(cut), kErrDamaged);
    // The byte counts use Italian digit grouping. Four pages of 2048 bytes make 8192, written
    // "8.192".
    EXPECT_TRUE(text.contains(QStringLiteral("il file è troncato: è lungo %1 byte, meno delle 4 pagine di 2048 byte "
                                             "(8.192 byte) che ogni archivio Jet ha")
                                  .arg(cut == 2048 ? QStringLiteral("2.048") : QStringLiteral("4.096"))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("multiplo"))) << text.toStdString();
  }
}

TEST_F(TakeoverFailure, ADamagedPageIsRefused) {
  const QByteArray whole = FileBytes(JetTestFile(QStringLiteral("nwind.mdb")));
  // The data page (type 1) holding an order of "LILA-Supermercado", its rows overwritten.
  qsizetype page = -1;
  // Each occurrence is tried until one lies on a page whose first byte is 1. The page start is the
  // offset rounded down to a multiple of 2048; offset 5000 gives 4096.
  for (qsizetype at = whole.indexOf("LILA-Supermercado"); at >= 0 && page < 0;
       at = whole.indexOf("LILA-Supermercado", at + 1))
    if (whole[at / 2048 * 2048] == 1) page = at / 2048 * 2048;
  ASSERT_GT(page, 0);
  QByteArray damaged = whole;
  // A fixed seed overwrites the page with the same bytes on every run. The top byte of each step
  // fills one byte from offset 8 to the page's end, and the page's first 8 bytes are kept.
  quint32 x = 12345;
  for (qsizetype i = page + 8; i < page + 2048; ++i) {
    x = x * 1103515245u + 12345u;
    damaged[i] = static_cast<char>(x >> 24);
  }
  ExpectRefused(damaged, kErrDamaged);
}

TEST_F(TakeoverFailure, AFileBeingConvertedElsewhereIsLeftAlone) {
  const QString path = Copy(QStringLiteral("DateTestDatabase.mdb"));
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // An exclusive flock taken through another descriptor stands for a conversion running elsewhere.
  // TakeOverJetFile must answer kErrLocked and leave the folder as it was.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_EQ(ErrorOf([&] { TakeOverJetFile(path); }), kErrLocked);
  ::close(fd);
  EXPECT_EQ(FolderEntries(dir_.path()), QStringList{QStringLiteral("DateTestDatabase.mdb")});
}

TEST_F(TakeoverFailure, AConversionKilledHalfWayLeavesNothingBehind) {
  const QString path = Copy(QStringLiteral("nwind.mdb"));
  const QByteArray original = FileBytes(path);
  // The conversion runs in a child process, so the kill ends only the child. The parent then
  // checks the folder.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Killed as a user or the system would: no clean-up runs.
    TakeoverOptions options;
    options.progress = [](qint64 done, qint64, const QString &) {
      // The child kills itself at the first progress report with work done. SIGKILL cannot be
      // caught, so no destructor or handler runs.
      if (done > 0) ::raise(SIGKILL);
    };
    try {
      TakeOverJetFile(path, options);
    } catch (...) {
      ::_exit(1);  // failed before the kill: the parent sees no SIGKILL
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Only death by SIGKILL proves the kill came mid-conversion. Exit 0 means the conversion
  // finished first, and exit 1 means it failed first.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  // The original must be unchanged and no half-written or kept file may remain.
  EXPECT_EQ(FileBytes(path), original);
  EXPECT_EQ(FolderEntries(dir_.path()), QStringList{QStringLiteral("nwind.mdb")});
  // The next attempt converts it.
  EXPECT_EQ(TakeOverJetFile(path).TotalRows(), 4032);
}

}  // namespace
}  // namespace jet::testing
