// The spreadsheet, Paradox and FoxPro exports of a table of the program's
// database, each file read back by an independent reader installed from
// the distribution (xlrd for the spreadsheets, dbfread for FoxPro and
// dBase, the Paradox library for Paradox) with the same values; the text
// export in the OEM character set read back through iconv; sheets added to
// workbooks of the program and of another program (xlwt), which keep their
// own sheets as xlrd read them before; and that an export failing half-way
// or refused leaves the user's earlier files as they were.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QtEndian>
#include <cmath>
#include <functional>
#include <memory>

#include "dao/vudaoexport.h"
#include "dao/vudaoexport_files.h"
#include "platform/jet/jeterror.h"
#include "platform/rtl/cp1252.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/sysutils.h"
#include "tests/dao/dao_fixture.h"
#include "tests/dao/oracles.h"

namespace dao::testing {
namespace {

// Example: 31/12/2004 is day 38352 in the program's count, so a reader that prints 731946 maps
// back to it once this is subtracted.
constexpr double kZeroDay = 693594;  // 30/12/1899 among days counted from 1 January of year 1

// Dates are compared as text to the second, because the pattern prints no fraction; day 38352 plus
// 0.4375 reads "2004-12-31 10:30:00".
QString DateText(double d) { return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), d); }

// Turns a reader's JSON value into the same text Expected writes: numbers go to 15 significant
// digits, so -2.5 gives "-2.5" and 0.123456 gives "0.123456". Any value that is neither null,
// Boolean, number nor string falls to toString and comes back empty.
QString Canon(const QJsonValue &v) {
  if (v.isNull()) return QStringLiteral("null");
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}

// A source of an installable format, connected as a program connects it:
// the format's name and the folder (or workbook) it is in.
std::unique_ptr<TVuDaoDatabase> Source(const QString &type, const QString &path) {
  auto source = std::make_unique<TVuDaoDatabase>();
  source->SetDatabaseType(type);
  source->SetDatabase(path);
  // Open runs here, so a format that cannot be read or a missing folder throws out of Source
  // itself; callers that expect that wrap the call in ASSERT_NO_THROW or a try.
  source->Open();
  return source;
}

// A field's value as Expected writes it, read through the table component
// as the column of the program's `type`.
QString Got(vcl::TField *f, int type) {
  // Null is checked before the type, so an empty field of any column answers "null", as Expected
  // does.
  if (f->IsNull()) return QStringLiteral("null");
  switch (type) {
    case jet::dbBoolean:
      // Formats without Yes/No fields keep "T" or "F".
      if (f->DataType() == vcl::ftString)
        return f->AsString() == QStringLiteral("T") ? QStringLiteral("true") : QStringLiteral("false");
      // Otherwise the field is a real Yes/No and is read as one.
      return f->AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    case jet::dbDate:
      return DateText(f->AsDateTime());
    case jet::dbText:
    case jet::dbMemo:
      return f->AsString();
    // Every other type, numbers included, is read through AsFloat and printed with 15 significant
    // digits, the same way Canon and Expected print numbers.
    default:
      return QString::number(f->AsFloat(), 'g', 15);
  }
}

// Each test gets the program's database with a memo column "Note" added to Giacenza, two rows
// edited to carry awkward values, and a snapshot of every row taken afterwards. The tests export
// stock_ and compare each read-back against that snapshot, through Expected.
class ExportFormats : public DaoDb {
 protected:
  void SetUp() override {
    DaoDb::SetUp();
    auto db = database_->DaoDatabase();
    auto def = db->TableDefs().Ptr(QStringLiteral("Giacenza"));
    // The memo field is added to the stored definition before the table component opens, and the
    // definitions are refreshed so the component sees the new column.
    def->AppendField(def->CreateField(QStringLiteral("Note"), jet::dbMemo));
    database_->RefreshDefinitions();
    stock_ = Table(QStringLiteral("Giacenza"));
    // Sorting by Barcode18 makes First land on a known row, the one named beside First, whatever
    // the table's stored order.
    stock_->SetSortedBy({"[Barcode18] ASC"});
    stock_->Open();
    stock_->First();  // 8001234567890
    stock_->Edit();
    // The euro sign has no place in the DOS character sets, which the OEM text test relies on; the
    // accented letters do.
    stock_->FieldByName(QStringLiteral("Testata"))->SetAsString(QStringLiteral("Città € più"));
    stock_->FieldByName(QStringLiteral("Giacenza"))->SetAsFloat(-2.5);
    stock_->FieldByName(QStringLiteral("Prezzo_A"))->SetAsFloat(0.123456);
    // One date without a time and one with 10:30, so formats that drop the time can be told apart
    // from those that keep it.
    stock_->FieldByName(QStringLiteral("Ucarico"))->SetAsDateTime(rtl::EncodeDate(2004, 12, 31));
    stock_->FieldByName(QStringLiteral("Scadenza"))
        ->SetAsDateTime(rtl::EncodeDate(2005, 1, 15) + rtl::EncodeTime(10, 30, 0, 0));
    stock_->FieldByName(QStringLiteral("CD"))->SetAsBoolean(true);
    // The memo is longer than a short text field can hold and carries a CR LF, so it must travel
    // through the formats' memo storage.
    stock_->FieldByName(QStringLiteral("Note"))->SetAsString(Memo());
    stock_->Post();
    // The second row gets a short memo, so both a long and a short memo are exported.
    stock_->Next();
    stock_->Edit();
    stock_->FieldByName(QStringLiteral("Note"))->SetAsString(QStringLiteral("breve"));
    stock_->Post();
    // The rows as the export reads them: the table's own order.
    auto rs = db->OpenRecordset(QStringLiteral("Giacenza"), jet::dbOpenTable);
    for (int i = 0; i < rs->GetFields().Count(); ++i) {
      names_ << rs->GetFields()[i].Name();
      types_ << rs->GetFields()[i].Type();
    }
    // rows_[r][c] pairs with row r of every read-back and with the column named names_[c]; the
    // read-backs are compared by position, so their row order must match this one.
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
      std::vector<rtl::Variant> row;
      for (int i = 0; i < names_.size(); ++i) row.push_back(rs->Fields(i).Value());
      rows_.push_back(row);
    }
  }

  // 190 characters in all: 18, then CR LF, then 20 with a dash and a euro sign, then 150 "x".
  static QString Memo() {
    return QStringLiteral("Prima riga: è così\r\nseconda riga — 10 € ") + QString(150, QLatin1Char('x'));
  }

  // A value as the readers' answers are compared: "null", "true"/"false",
  // numbers to 15 digits, dates as text; with `date_only` the time of a
  // date is left out (formats without time), with `no_null_text` an empty
  // text and a Null one are the same (formats without Null texts).
  QString Expected(size_t row, int column, bool date_only, bool no_null_text) const {
    // Fails with undefined behaviour if row or column lies outside the snapshot; callers loop only
    // over rows_.size() and names_.size().
    const rtl::Variant &v = rows_[row][static_cast<size_t>(column)];
    const int type = types_[column];
    const bool text = type == jet::dbText || type == jet::dbMemo;
    // Example: with no_null_text, a Note holding "" answers "null", the same as a Note that is
    // Null; without it, "" stays "".
    if (v.IsNull() || (no_null_text && text && v.AsString().isEmpty())) return QStringLiteral("null");
    switch (type) {
      case jet::dbBoolean:
        return v.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
      case jet::dbDate:
        // floor drops the time: 2005-01-15 10:30 (day 38367.4375) becomes day 38367, "2005-01-15
        // 00:00:00".
        return DateText(date_only ? std::floor(v.AsDouble()) : v.AsDouble());
      case jet::dbText:
      case jet::dbMemo:
        return v.AsString();
      default:
        return QString::number(v.AsDouble(), 'g', 15);
    }
  }

  // The sheet as xlrd read it holds the column names, then every row with
  // its values (dates as dates, Yes/No as Booleans).
  void ExpectTableRows(const QJsonObject &sheet) const {
    const QJsonArray rows = sheet[QStringLiteral("rows")].toArray();
    // One header row plus one row per snapshot row; any other count stops the check before rows
    // are indexed.
    ASSERT_EQ(rows.size(), static_cast<int>(rows_.size()) + 1);
    // Each cell is a pair of kind and value, so [1] is the value; row 0 must hold the column names
    // in the snapshot's order.
    for (int c = 0; c < names_.size(); ++c) EXPECT_EQ(rows[0].toArray()[c].toArray()[1].toString(), names_[c]);
    for (size_t r = 0; r < rows_.size(); ++r) {
      const QJsonArray got = rows[static_cast<int>(r) + 1].toArray();
      for (int c = 0; c < names_.size(); ++c) {
        // A row may stop before its last columns; a missing cell counts as empty with a null
        // value, which matches a trailing Null.
        const QJsonArray cell = got.size() > c ? got[c].toArray() : QJsonArray{QStringLiteral("empty"), QJsonValue()};
        const QString kind = cell[0].toString();
        // A Null date is written as an empty cell, so only filled date cells must be of the date
        // kind.
        if (types_[c] == jet::dbDate && kind != QStringLiteral("empty")) {
          EXPECT_EQ(kind, QStringLiteral("date"));
        }
        // No exception for empty cells here: every Yes/No value in the snapshot must read back as
        // a Boolean cell.
        if (types_[c] == jet::dbBoolean) {
          EXPECT_EQ(kind, QStringLiteral("bool"));
        }
        EXPECT_EQ(Canon(cell[1]), Expected(r, c, false, false)) << names_[c].toStdString() << " row " << r;
      }
    }
  }

  // Every file a test writes lands in the fixture's folder dir_.
  QString Out(const QString &name) const { return dir_.filePath(name); }
  // A missing or unreadable file reads as empty bytes rather than failing, so comparisons of
  // "before" and "after" compare contents only.
  QByteArray Read(const QString &path) const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The component the exports read; it stays open after SetUp with the Barcode18 sort.
  TVuDaoTable *stock_ = nullptr;
  QStringList names_;
  QList<int> types_;
  std::vector<std::vector<rtl::Variant>> rows_;
  // Held for the fixture's lifetime, so every export and every comparison runs under the Italian
  // format settings.
  rtl::FormatSettingsGuard italian_{rtl::ItalianFormatSettings()};
};

TEST_F(ExportFormats, SpreadsheetsOfEveryVersionReadBackWithTheSameValues) {
  if (!HavePython("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  // The same table is written in each workbook version; the files are kept apart by name.
  for (int version : {3, 4, 5, 8}) {
    SCOPED_TRACE(version);
    const QString file = Out(QStringLiteral("giacenza%1.xls").arg(version));
    ExportToExcel(stock_, file, QStringLiteral("Giacenza [€]"), false, false, version);
    // Only versions 5 and 8 are checked for these leading bytes; 3 and 4 are left unchecked.
    if (version >= 5) {
      EXPECT_TRUE(Read(file).startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)));
    }
    const QJsonObject book = ReadWorkbook(file);
    // xlrd reports the version times ten: version 3 gives 30, version 5 gives 50, and version 8
    // gives 80.
    EXPECT_EQ(book[QStringLiteral("biff")].toInt(), version == 8 ? 80 : version * 10);
    // Only the later versions are checked for a sheet name: "Giacenza [€]" must come back with
    // each bracket turned into an underscore and the euro sign kept.
    if (version >= 5) {
      EXPECT_EQ(book[QStringLiteral("sheet")].toString(), QStringLiteral("Giacenza _€_"));
    }
    ExpectTableRows(book);
  }
}

TEST_F(ExportFormats, LongAndUnicodeTextsGoThroughTheSharedStringsOfTheLaterWorkbook) {
  if (!HavePython("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  // Longer than a record: the string continues in the records after it.
  const QString long_text = QString(5000, QLatin1Char('a')) + QStringLiteral("€") + QString(6000, QLatin1Char('b'));
  stock_->First();
  stock_->Edit();
  stock_->FieldByName(QStringLiteral("Note"))->SetAsString(long_text);
  stock_->Post();
  const QString file = Out(QStringLiteral("lungo.xls"));
  ExportToExcel(stock_, file, QStringLiteral("Foglio"), true, false, 8);
  // The dump script is called directly on the written file, and its JSON gives rows of kind and
  // value pairs as in ExpectTableRows.
  const QJsonObject book = QJsonDocument::fromJson(RunTool(Python(), {Oracle("xls_dump.py"), file}).toUtf8()).object();
  const int note = static_cast<int>(names_.indexOf(QStringLiteral("Note")));
  bool found = false;
  for (const QJsonValue row : book[QStringLiteral("rows")].toArray())
    found = found || row.toArray()[note].toArray()[1].toString() == long_text;
  EXPECT_TRUE(found);
}

// A sheet as xlrd read it, without the names of the workbook's sheets.
std::string Json(QJsonObject sheet) {
  // The list of sheet names grows when a sheet is added, so it is dropped before two readings of
  // one sheet are compared.
  sheet.remove(QStringLiteral("sheets"));
  return QJsonDocument(sheet).toJson().toStdString();
}

// The sheets of a workbook as xlrd reads them, in their order.
std::vector<QJsonObject> Sheets(const QString &file) {
  // The first reading serves two purposes: it is sheet 0, and it lists how many sheets the
  // workbook holds. Each further sheet is then read by its index.
  std::vector<QJsonObject> sheets{ReadWorkbook(file)};
  const int count = static_cast<int>(sheets[0][QStringLiteral("sheets")].toArray().size());
  for (int i = 1; i < count; ++i) sheets.push_back(ReadWorkbook(file, i));
  return sheets;
}

TEST_F(ExportFormats, AWorkbookOfTheProgramGetsAThirdSheetAndKeepsItsTwo) {
  if (!HavePython("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  // Counts the rows with CD set; the assertion below makes sure the filtered sheet is shorter than
  // the whole table, so the two sheets differ.
  const int cd = static_cast<int>(names_.indexOf(QStringLiteral("CD")));
  int with_cd = 0;
  for (const auto &row : rows_)
    with_cd += !row[static_cast<size_t>(cd)].IsNull() && row[static_cast<size_t>(cd)].AsBoolean() ? 1 : 0;
  ASSERT_LT(with_cd, static_cast<int>(rows_.size()));
  for (int version : {5, 8}) {
    SCOPED_TRACE(version);
    const QString file = Out(QStringLiteral("libro%1.xls").arg(version));
    ExportToExcel(stock_, file, QStringLiteral("Giacenza"), true, false, version);
    ASSERT_EQ(Sheets(file).size(), 1u);
    // The second sheet, of the rows with a CD only, makes the starting workbook.
    stock_->SetFilterText(QStringLiteral("[CD] = True"));
    stock_->SetFiltered(true);
    ExportToExcel(stock_, file, QStringLiteral("Con CD"), false, false, version);
    stock_->SetFiltered(false);
    const std::vector<QJsonObject> before = Sheets(file);
    ASSERT_EQ(before.size(), 2u);
    ExpectTableRows(before[0]);
    // The filtered sheet holds a header row plus one row per row with CD set.
    EXPECT_EQ(before[1][QStringLiteral("rows")].toArray().size(), with_cd + 1);

    ExportToExcel(stock_, file, QStringLiteral("Terzo"), false, false, version);
    const std::vector<QJsonObject> after = Sheets(file);
    ASSERT_EQ(after.size(), 3u);
    // After the third sheet is added, the workbook keeps its version: 50 for version 5 and 80 for
    // version 8.
    EXPECT_EQ(after[0][QStringLiteral("biff")].toInt(), version * 10);
    EXPECT_EQ(after[0][QStringLiteral("sheets")].toArray(),
              (QJsonArray{QStringLiteral("Giacenza"), QStringLiteral("Con CD"), QStringLiteral("Terzo")}));
    // The two earlier sheets must read exactly as they did before the addition, cell by cell.
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(Json(after[i]), Json(before[i])) << "sheet " << i;
    ExpectTableRows(after[2]);
  }
}

TEST_F(ExportFormats, AWorkbookOfAnotherProgramGetsASheetAndKeepsItsOwnAsTheyWere) {
  if (!HavePython("xlrd") || !HavePython("xlwt")) GTEST_SKIP() << "python3-xlrd or python3-xlwt is not installed";
  const QString file = Out(QStringLiteral("altro.xls"));
  // The helper script writes the workbook of another program, with two sheets; its first sheet has
  // 1200 rows and merged cells.
  RunTool(Python(), {Oracle("xls_write.py"), file});
  const std::vector<QJsonObject> before = Sheets(file);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(before[0][QStringLiteral("rows")].toArray().size(), 1200);
  ASSERT_FALSE(before[0][QStringLiteral("merged")].toArray().isEmpty());
  // Twice: the second time the shared strings grow from the ones the
  // program added itself. The workbook counts its days from 1904, xlrd
  // reads the new dates with that count.
  ExportToExcel(stock_, file, QStringLiteral("Giacenza"), false, false, 8);
  // The second added sheet is exported with version 2 into the same workbook.
  ExportToExcel(stock_, file, QStringLiteral("Giacenza bis"), false, false, 2);
  const std::vector<QJsonObject> after = Sheets(file);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0][QStringLiteral("sheets")].toArray(),
            (QJsonArray{QStringLiteral("Clienti"), QStringLiteral("Fornitori"), QStringLiteral("Giacenza"),
                        QStringLiteral("Giacenza bis")}));
  // The other program's two sheets, merged cells included, must read exactly as they did before.
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(Json(after[i]), Json(before[i])) << "sheet " << i;
  ExpectTableRows(after[2]);
  ExpectTableRows(after[3]);
  // Read as a source, the other program's sheets are tables too: its
  // strings over several records, its days counted from 1904.
  auto source = Source(QStringLiteral("Excel 8.0"), file);
  QStringList tables = source->TableNames();
  tables.sort();
  EXPECT_EQ(tables, (QStringList{QStringLiteral("Clienti"), QStringLiteral("Fornitori"), QStringLiteral("Giacenza"),
                                 QStringLiteral("Giacenza bis")}));
  TVuDaoTable clients;
  clients.SetDatabase(source.get());
  clients.SetTableName(QStringLiteral("Clienti"));
  clients.Open();
  // 1199 records: the first of the sheet's 1200 rows becomes the field names.
  EXPECT_EQ(clients.RecordCount(), 1199);
  EXPECT_EQ(clients.Fields()[0]->FieldName(), QStringLiteral("Clienti — € città"));
  // Options 0 means an exact match, with case counted.
  ASSERT_TRUE(clients.Locate(clients.Fields()[0]->FieldName(), QStringLiteral("cliente 1000"), 0));
  EXPECT_EQ(clients.Fields()[1]->AsFloat(), 1250.0);
  // The day comes back as 27 September 2006, even though the workbook counts its days from 1904.
  EXPECT_EQ(DateText(clients.Fields()[2]->AsDateTime()), QStringLiteral("2006-09-27 00:00:00"));
  EXPECT_TRUE(clients.Fields()[3]->AsBoolean());
}

TEST_F(ExportFormats, AWorkbookThatCannotTakeTheSheetStaysAsItWas) {
  // Takes the file's bytes, expects the export to throw a jet error with the given number and
  // words in its message, and then expects the file to be unchanged byte for byte. If no error is
  // thrown, the test is marked failed. Any other exception type escapes and fails the test.
  auto refused = [&](const QString &file, const QString &sheet, int version, int number, const QString &words) {
    SCOPED_TRACE(QFileInfo(file).fileName().toStdString() + " " + sheet.toStdString());
    const QByteArray before = Read(file);
    try {
      ExportToExcel(stock_, file, sheet, false, false, version);
      ADD_FAILURE() << "the sheet was added";
    } catch (const jet::EJetError &e) {
      EXPECT_EQ(e.Number(), number);
      EXPECT_TRUE(e.Message().contains(words)) << e.Message().toStdString();
    }
    EXPECT_EQ(Read(file), before);
  };
  // Indexed by version, so only slots 3, 4, 5 and 8 are filled.
  QString book[9];
  for (int version : {3, 4, 5, 8}) {
    book[version] = Out(QStringLiteral("libro%1.xls").arg(version));
    ExportToExcel(stock_, book[version], QStringLiteral("Giacenza"), true, false, version);
  }
  // The name is there already, whatever its case.
  refused(book[8], QStringLiteral("GIACENZA"), 8, jet::kErrTableExists, QStringLiteral("esiste già"));
  refused(book[5], QStringLiteral("giacenza"), 5, jet::kErrTableExists, QStringLiteral("esiste già"));
  // A file of the earlier versions holds one sheet.
  refused(book[3], QStringLiteral("Altro"), 3, jet::kErrTableExists,
          QStringLiteral("«%1» esiste già: una cartella di lavoro della versione 3 contiene un solo foglio, e il "
                         "foglio «Altro» non vi si può aggiungere")
              .arg(book[3]));
  refused(book[4], QStringLiteral("Altro"), 4, jet::kErrTableExists, QStringLiteral("versione 4 contiene un solo"));
  // A workbook of the other version, or no workbook at all.
  refused(book[5], QStringLiteral("Altro"), 8, jet::kErrExternalFormat, QStringLiteral("versione 8"));
  refused(book[8], QStringLiteral("Altro"), 5, jet::kErrExternalFormat, QStringLiteral("versione 5"));
  // A version 3 file, asked to take a version 8 sheet, is not recognised at all.
  refused(book[3], QStringLiteral("Altro"), 8, jet::kErrExternalFormat, QStringLiteral("non riconosciuto"));
  // A sound version 8 workbook, which the cases below cut or rebuild.
  const QByteArray whole = Read(book[8]);
  // Writes the given bytes to a new file in the test folder and returns its full path.
  auto write = [&](const QString &name, const QByteArray &bytes) {
    QFile f(Out(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    return f.fileName();
  };
  refused(write(QStringLiteral("vuoto.xls"), {}), QStringLiteral("Altro"), 8, jet::kErrExternalFormat,
          QStringLiteral("non riconosciuto"));
  refused(write(QStringLiteral("testo.xls"), QByteArray(3000, 'x')), QStringLiteral("Altro"), 8,
          jet::kErrExternalFormat, QStringLiteral("non riconosciuto"));
  // Cuts at 600 bytes, at half the file, and at all but its last 100 bytes: each must be refused
  // as unrecognised, without being touched.
  for (qsizetype cut : {qsizetype{600}, whole.size() / 2, whole.size() - 100})
    refused(write(QStringLiteral("troncato%1.xls").arg(cut), whole.left(cut)), QStringLiteral("Altro"), 8,
            jet::kErrExternalFormat, QStringLiteral("non riconosciuto"));
  // A sound container whose workbook is cut inside its sheet, or is text.
  exportfiles::CompoundEntry root;
  QString reason;
  ASSERT_TRUE(exportfiles::ReadCompound(whole, &root, &reason)) << reason.toStdString();
  const QByteArray stream = exportfiles::CompoundEntry::Stream(root.children, QStringLiteral("Workbook"))->bytes;
  // The first place this eight-byte pattern occurs in the Workbook stream. It must lie past the
  // stream's first byte, and the stream is then cut 60 bytes after it.
  const qsizetype sheet_at = stream.indexOf(QByteArray("\x09\x08\x10\x00\x00\x06\x10\x00", 8));
  ASSERT_GT(sheet_at, 0);
  // The container is sound, but the stream inside it ends within the sheet, so the refusal names
  // the workbook as truncated.
  refused(write(QStringLiteral("foglio_troncato.xls"),
                exportfiles::CompoundDocument("T", QStringLiteral("Workbook"), stream.left(sheet_at + 60))),
          QStringLiteral("Altro"), 8, jet::kErrExternalFormat, QStringLiteral("troncato"));
  refused(write(QStringLiteral("flusso_testo.xls"),
                exportfiles::CompoundDocument("T", QStringLiteral("Workbook"), QByteArray(5000, 'x'))),
          QStringLiteral("Altro"), 8, jet::kErrExternalFormat, QStringLiteral("non riconosciuto"));
  // Nothing was left beside the files.
  for (const QString &name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
}

// A workbook stream record by record, up to its padding.
struct StreamRecord {
  // The record's id, read from the first two bytes of its header.
  quint16 id;
  // The bytes that follow the four-byte header, as many as the header's length says.
  QByteArray data;
};
// Returns quint32 so that sums of offsets do not wrap at 16 bits.
quint32 U16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 U32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
void SetU32(QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }
// Each record is a two-byte id and a two-byte length, little-endian, followed by that many bytes.
// Example: a header with length 8 takes 12 bytes, so the next record starts 12 bytes on. The walk
// stops at the first id of 0, which the zero padding provides, or when fewer than 4 bytes remain.
std::vector<StreamRecord> StreamRecords(const QByteArray &s) {
  std::vector<StreamRecord> out;
  for (qsizetype pos = 0; pos + 4 <= s.size() && U16(s, pos) != 0; pos += 4 + U16(s, pos + 2))
    out.push_back({static_cast<quint16>(U16(s, pos)), s.mid(pos + 4, U16(s, pos + 2))});
  return out;
}
// The offset each record would have in a stream written back to back. Example: records of 10 and 6
// data bytes start at 0 and at 14.
std::vector<qsizetype> Positions(const std::vector<StreamRecord> &records) {
  std::vector<qsizetype> at;
  qsizetype pos = 0;
  for (const StreamRecord &r : records) {
    at.push_back(pos);
    pos += 4 + r.data.size();
  }
  return at;
}
// The Workbook stream of a compound file. An unreadable or unparsable file gives an empty array,
// and then StreamRecords finds no records.
QByteArray WorkbookStream(const QString &file) {
  QFile f(file);
  exportfiles::CompoundEntry root;
  QString reason;
  if (!f.open(QIODevice::ReadOnly) || !exportfiles::ReadCompound(f.readAll(), &root, &reason)) return {};
  return exportfiles::CompoundEntry::Stream(root.children, QStringLiteral("Workbook"))->bytes;
}

TEST_F(ExportFormats, TheWorkbooksPositionsIdsAndSheetCountFollowTheAddedSheet) {
  if (!HavePython("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  // The program's workbook with what the spreadsheet program itself writes:
  // an index of the shared strings (a bucket every 8), a sheet index
  // pointing at a row block, the list of sheet ids and the workbook's
  // reference to itself, which counts its sheets.
  const QString file = Out(QStringLiteral("indici.xls"));
  ExportToExcel(stock_, file, QStringLiteral("Giacenza"), true, false, 8);
  std::vector<StreamRecord> records = StreamRecords(WorkbookStream(file));
  // The index of the first record with this id at or after from. If there is none, the test is
  // marked failed and the last index is returned, so later indexing stays in range.
  auto find = [&](quint16 id, size_t from = 0) {
    for (size_t i = from; i < records.size(); ++i)
      if (records[i].id == id) return i;
    ADD_FAILURE() << "no record " << id;
    return records.size() - 1;
  };
  // A record 0x013D with one two-byte entry, 5, goes right after the first record; once a sheet is
  // added, the check below expects a second entry, 6.
  records.insert(records.begin() + 1, {0x013D, QByteArray("\x05\x00", 2)});
  // Inserted after the first 0x0085 record, with a count of 1 in its first two bytes; adding a
  // sheet must raise that count to 2.
  records.insert(records.begin() + static_cast<qsizetype>(find(0x0085)) + 1,
                 {0x01AE, QByteArray("\x01\x00\x01\x04", 4)});
  const size_t sst = find(0x00FC);
  // The shared strings record holds its string count at offset 4, and its strings from offset 8.
  const int unique = static_cast<int>(U32(records[sst].data, 4));
  std::vector<qsizetype> string_at;
  // Each string is a two-byte length, one flag byte, and the characters: two bytes each when bit 0
  // of the flag is set, one byte otherwise. Example: length 5 with flag 0 takes 8 bytes. Only
  // these parts are counted.
  for (qsizetype pos = 8; static_cast<int>(string_at.size()) < unique;) {
    string_at.push_back(pos);
    pos += 3 + U16(records[sst].data, pos) * ((records[sst].data[pos + 2] & 1) != 0 ? 2 : 1);
  }
  // Left empty for now and filled in once the string offsets are known; it must sit right after
  // the shared strings, since sst + 1 is used for it below.
  records.insert(records.begin() + static_cast<qsizetype>(sst) + 1, {0x00FF, QByteArray()});
  // The 0x0809 record found after the first 0x000A record is where the sheet starts; the inserted
  // index record follows it.
  const size_t sheet = find(0x0809, find(0x000A) + 1);
  records.insert(records.begin() + static_cast<qsizetype>(sheet) + 1, {0x020B, QByteArray(20, '\0')});
  // A four-byte record placed before the first 0x023E record, for the index to point at.
  records.insert(records.begin() + static_cast<qsizetype>(find(0x023E)), {0x00D7, QByteArray(4, '\0')});
  // Two bytes of head holding 8, then 8 bytes for each group of 8 strings. Example: 20 strings
  // give 3 groups and 26 bytes. The size is set before Positions runs, so the offsets it returns
  // stay valid.
  QByteArray extsst(2, '\0');
  extsst[0] = 8;
  for (size_t i = 0; i < string_at.size(); i += 8) extsst.append(QByteArray(8, '\0'));
  records[sst + 1].data = extsst;
  std::vector<qsizetype> at = Positions(records);
  for (size_t i = 0; i < string_at.size(); i += 8) {
    // Each group gets the string's offset in the whole stream, computed as the record's start plus
    // the 4-byte header plus the string's place in the data. Its offset within the record follows
    // as two bytes. Example: a record at 1000 with the string at 8 gives 1012 and 12.
    SetU32(records[sst + 1].data, static_cast<qsizetype>(2 + i), static_cast<quint32>(at[sst] + 4 + string_at[i]));
    records[sst + 1].data[static_cast<qsizetype>(2 + i + 4)] = static_cast<char>((4 + string_at[i]) & 0xFF);
    records[sst + 1].data[static_cast<qsizetype>(2 + i + 5)] = static_cast<char>((4 + string_at[i]) >> 8);
  }
  // The sheet entry's first four bytes point at the stream offset where the sheet's records begin.
  SetU32(records[find(0x0085)].data, 0, static_cast<quint32>(at[sheet]));
  // Both fields of the index, at 12 and at 16, point at the inserted four-byte record.
  SetU32(records[sheet + 1].data, 12, static_cast<quint32>(at[find(0x00D7)]));
  SetU32(records[sheet + 1].data, 16, static_cast<quint32>(at[find(0x00D7)]));
  // Writes each record back as its little-endian id and length, then its data, in the order of
  // records.
  QByteArray crafted;
  for (const StreamRecord &r : records) {
    crafted += static_cast<char>(r.id & 0xFF);
    crafted += static_cast<char>(r.id >> 8);
    crafted += static_cast<char>(r.data.size() & 0xFF);
    crafted += static_cast<char>(r.data.size() >> 8);
    crafted += r.data;
  }
  // Padded with zeros to at least 4096 bytes; the zeros end StreamRecords's walk, so they are
  // never read as records.
  crafted.append(QByteArray(std::max<qsizetype>(0, 4096 - crafted.size()), '\0'));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(exportfiles::CompoundDocument("T", QStringLiteral("Workbook"), crafted));
  }
  // Before the export, xlrd must still read the rebuilt workbook with the same rows.
  ExpectTableRows(ReadWorkbook(file));

  ExportToExcel(stock_, file, QStringLiteral("Seconda"), false, false, 8);
  ExpectTableRows(ReadWorkbook(file, 1));
  const QByteArray stream = WorkbookStream(file);
  records = StreamRecords(stream);
  at = Positions(records);
  // The id list now carries a second entry, 6, after the existing 5.
  EXPECT_EQ(records[find(0x013D)].data, QByteArray("\x05\x00\x06\x00", 4));
  // The count in the first two bytes has gone from 1 to 2; the remaining bytes are unchanged.
  EXPECT_EQ(records[find(0x01AE)].data, QByteArray("\x02\x00\x01\x04", 4));
  // The row block and the strings are where the indexes say, in the old
  // sheet's records and in the new strings alike.
  const size_t index = find(0x020B);
  // After the records move, both index fields must still land on a record with id 0x00D7 in the
  // new stream.
  for (qsizetype field : {12, 16}) EXPECT_EQ(U16(stream, U32(records[index].data, field)), 0x00D7u);
  // Every text cell of both sheets; each string a group points at must be one of them.
  QSet<QString> texts;
  for (int s = 0; s < 2; ++s)
    for (const QJsonValue row : ReadWorkbook(file, s)[QStringLiteral("rows")].toArray())
      for (const QJsonValue cell : row.toArray())
        if (cell.toArray()[0].toString() == QStringLiteral("text")) texts << cell.toArray()[1].toString();
  const QByteArray ext = records[find(0x00FF)].data;
  const int now_unique = static_cast<int>(U32(records[find(0x00FC)].data, 4));
  // The added sheet holds the same rows, and its texts are counted again, so the count doubles.
  EXPECT_EQ(now_unique, 2 * unique);
  // One group per 8 strings, rounded up. Example: 21 strings give 3 groups.
  ASSERT_EQ((ext.size() - 2) / 8, (now_unique + 7) / 8);
  for (qsizetype b = 0; b < (ext.size() - 2) / 8; ++b) {
    const qsizetype ib = U32(ext, 2 + 8 * b), cb = U16(ext, 2 + 8 * b + 4);
    // ib - cb is the start of the record the string lies in. That record must be the shared
    // strings record or a 0x003C record that the strings run on into.
    const quint32 record = U16(stream, ib - cb);
    EXPECT_TRUE(record == 0x00FC || record == 0x003C) << "bucket " << b;
    const qsizetype n = U16(stream, ib);
    const bool wide = (stream[ib + 2] & 1) != 0;
    QString s;
    // The string is decoded the same way as in the walk above, one or two bytes per character
    // according to bit 0 of the flag.
    for (qsizetype i = 0; i < n; ++i)
      s += wide ? QChar(static_cast<char16_t>(U16(stream, ib + 3 + 2 * i)))
                : QChar(static_cast<quint8>(stream[ib + 3 + i]));
    EXPECT_TRUE(texts.contains(s)) << "bucket " << b << ": " << s.toStdString();
  }
}

TEST_F(ExportFormats, FoxProAndDBaseTablesReadBackWithTheirMemoFiles) {
  if (!HavePython("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  struct Case {
    int version;
    bool foxpro;
    int header_byte;
    const char *memo;
    bool keeps_time;
  };
  // The fields are: the version passed to the writer, FoxPro or dBase, the first byte dbfread must
  // report, the memo file's extension, and whether dates keep their time. Only version 30 keeps
  // the time.
  for (const Case &k : {Case{20, true, 0xF5, ".fpt", false}, Case{26, true, 0xF5, ".fpt", false},
                        Case{30, true, 0x30, ".fpt", true}, Case{3, false, 0x83, ".dbt", false}}) {
    SCOPED_TRACE(k.version);
    const QString file = Out(QStringLiteral("volpe%1.dbf").arg(k.version));
    if (k.foxpro)
      ExportToFoxPro(stock_, file, k.version, false, false);
    else
      ExportToDBase(stock_, file, k.version, false, false);
    // The memo column needs a companion file named after the table, with the extension the case
    // gives.
    EXPECT_TRUE(QFile::exists(Out(QStringLiteral("volpe%1").arg(k.version) + QLatin1String(k.memo))));
    const QJsonObject table =
        QJsonDocument::fromJson(RunTool(Python(), {Oracle("dbf_dump.py"), file}).toUtf8()).object();
    EXPECT_EQ(table[QStringLiteral("version")].toInt(), k.header_byte);
    const QJsonArray rows = table[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), static_cast<int>(rows_.size()));
    for (size_t r = 0; r < rows_.size(); ++r) {
      for (int c = 0; c < names_.size(); ++c) {
        QString got = Canon(rows[static_cast<int>(r)].toArray()[c]);
        // An empty value counts as Null, since these formats keep no Null texts.
        if (got.isEmpty()) got = QStringLiteral("null");
        EXPECT_EQ(got, Expected(r, c, !k.keeps_time, true)) << names_[c].toStdString() << " row " << r;
      }
    }
  }
}

TEST_F(ExportFormats, ParadoxTablesOfEveryVersionReadBackThroughTheParadoxLibrary) {
#ifndef ORBISCA_PX_DUMP
  GTEST_SKIP() << "the Paradox library (pxlib-dev) was not found when building";
#else
  // Each version is written without a memo file name being passed; versions from 4 on must write a
  // .mb file beside the .db.
  for (int version : {3, 4, 5, 7}) {
    SCOPED_TRACE(version);
    const QString base = Out(QStringLiteral("tavola%1").arg(version));
    ExportToParadox(stock_, base + QStringLiteral(".db"), version, false, true);
    QStringList args{base + QStringLiteral(".db")};
    QFile::copy(base + QStringLiteral(".db"), QStringLiteral("/tmp/pxt/t%1.db").arg(version));
    QFile::copy(base + QStringLiteral(".mb"), QStringLiteral("/tmp/pxt/t%1.mb").arg(version));
    if (version >= 4) {
      ASSERT_TRUE(QFile::exists(base + QStringLiteral(".mb")));
      args << base + QStringLiteral(".mb");
    }
    // The dump prints one line per field ("field" and a name), one per record ("record"), and one
    // per value ("value", the type code, and the data), so each value is added to the last record
    // opened.
    const QStringList lines =
        RunTool(QStringLiteral(ORBISCA_PX_DUMP), args).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // Versions 4 and up must report codepage 1252 at the end of the first line.
    const QString expected_version = version == 4 ? QStringLiteral("4") : QString::number(version);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("version ") + expected_version)) << lines[0].toStdString();
    if (version >= 4) {
      EXPECT_TRUE(lines[0].endsWith(QStringLiteral("codepage 1252")));
    }
    QStringList field_names;
    std::vector<std::vector<QString>> got;
    for (const QString &line : lines) {
      const QStringList w = line.split(QLatin1Char(' '));
      if (w[0] == QStringLiteral("field")) field_names << w[1];
      if (w[0] == QStringLiteral("record")) got.emplace_back();
      if (w[0] != QStringLiteral("value")) continue;
      // The value's column is the number of values already in the record, so values must arrive in
      // field order.
      const int c = static_cast<int>(got.back().size());
      const int px = w[1].toInt();
      QString v = w[2];
      if (v != QStringLiteral("null")) {
        // These codes come as hex bytes. Trailing zero bytes are dropped and the rest is decoded
        // as CP1252; a Yes/No column kept as text maps "T" to true and anything else to false.
        if (px == 0x01 || px == 0x0C || px == 0x0D) {
          QByteArray bytes = QByteArray::fromHex(v.toLatin1());
          while (bytes.endsWith('\0')) bytes.chop(1);
          v = rtl::FromCp1252(bytes);
          if (types_[c] == jet::dbBoolean)
            v = v == QStringLiteral("T") ? QStringLiteral("true") : QStringLiteral("false");
        } else if (px == 0x09) {
          v = v == QStringLiteral("1") ? QStringLiteral("true") : QStringLiteral("false");
        } else if (px == 0x02) {
          // A day count taken from year 1. Example: 731946 - 693594 = 38352, which is 31/12/2004.
          v = DateText(v.toDouble() - kZeroDay);
        } else if (px == 0x15) {
          // Milliseconds over the same count: dividing by 86400000 gives days, then the same
          // offset is taken away.
          v = DateText(v.toDouble() / 86400000.0 - kZeroDay);
        } else {
          v = QString::number(v.toDouble(), 'g', 15);
        }
      }
      got.back().push_back(v);
    }
    EXPECT_EQ(field_names, names_);
    ASSERT_EQ(got.size(), rows_.size());
    for (size_t r = 0; r < rows_.size(); ++r)
      for (int c = 0; c < names_.size(); ++c)
        EXPECT_EQ(got[r][static_cast<size_t>(c)], Expected(r, c, version < 5, true)) << names_[c].toStdString();
  }
#endif
}

TEST_F(ExportFormats, EveryFormatTheExportWritesOpensAsASourceWithTheSameRows) {
  struct Case {
    const char *type;  // the database type, as the registry names the format
    std::function<void(TVuDaoTable *, const QString &)> write;
    const char *file;   // what the export writes in the case's folder
    const char *table;  // the table the source lists
    bool workbook;      // the source is the file rather than its folder
    // Field names come back upper-cased and cut to ten characters; "Barcode18", for example,
    // becomes "BARCODE18".
    bool upper_names;   // names cut to ten capitals
    bool date_only;
    bool no_null_text;
  };
  // Each helper binds a version into a writer with the same shape, so all sixteen cases can be run
  // by one loop.
  auto dbase = [](int v) { return [v](TVuDaoTable *t, const QString &f) { ExportToDBase(t, f, v, false, false); }; };
  auto foxpro = [](int v) { return [v](TVuDaoTable *t, const QString &f) { ExportToFoxPro(t, f, v, false, false); }; };
  auto excel = [](int v) {
    return
        [v](TVuDaoTable *t, const QString &f) { ExportToExcel(t, f, QStringLiteral("Giacenza [€]"), false, false, v); };
  };
  auto paradox = [](int v) {
    return [v](TVuDaoTable *t, const QString &f) { ExportToParadox(t, f, v, false, false); };
  };
  // The table a source lists is the file's base name, except for the text file, where the dot
  // becomes "#", and for workbooks of versions 5 and 8, which list the sheet name with its
  // brackets turned into underscores.
  const std::vector<Case> cases{
      {"dBase III", dbase(3), "giac.dbf", "giac", false, true, true, true},
      {"dBase IV", dbase(4), "giac.dbf", "giac", false, true, true, true},
      {"dBase 5.0", dbase(5), "giac.dbf", "giac", false, true, true, true},
      {"FoxPro 2.0", foxpro(20), "giac.dbf", "giac", false, true, true, true},
      {"FoxPro 2.5", foxpro(25), "giac.dbf", "giac", false, true, true, true},
      {"FoxPro 2.6", foxpro(26), "giac.dbf", "giac", false, true, true, true},
      {"FoxPro 3.0", foxpro(30), "giac.dbf", "giac", false, true, false, true},
      {"Text", [](TVuDaoTable *t, const QString &f) { ExportToText(t, f, false, false); }, "giac.txt", "giac#txt",
       false, false, false, true},
      {"Excel 3.0", excel(3), "giac.xls", "giac", true, false, false, true},
      {"Excel 4.0", excel(4), "giac.xls", "giac", true, false, false, true},
      {"Excel 5.0", excel(5), "giac.xls", "Giacenza _€_", true, false, false, true},
      {"Excel 8.0", excel(8), "giac.xls", "Giacenza _€_", true, false, false, true},
      {"Paradox 3.X", paradox(3), "giac.db", "giac", false, false, true, true},
      {"Paradox 4.X", paradox(4), "giac.db", "giac", false, false, true, true},
      {"Paradox 5.X", paradox(5), "giac.db", "giac", false, false, false, true},
      {"Paradox 7.X", paradox(7), "giac.db", "giac", false, false, false, true},
  };
  int n = 0;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.type);
    // A fresh folder for each case, "fonte1", "fonte2" and so on, so each source lists only the
    // one table.
    const QString folder = Out(QStringLiteral("fonte%1").arg(++n));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QLatin1String(k.file));
    k.write(stock_, file);
    std::unique_ptr<TVuDaoDatabase> source;
    // Workbook formats are opened on the file itself; all the others on the folder that holds it.
    ASSERT_NO_THROW(source = Source(QLatin1String(k.type), k.workbook ? file : folder));
    EXPECT_EQ(source->TableNames(), QStringList{QString::fromUtf8(k.table)});
    TVuDaoTable table;
    table.SetDatabase(source.get());
    table.SetTableName(QString::fromUtf8(k.table));
    table.Open();
    ASSERT_EQ(table.FieldCount(), names_.size());
    for (int c = 0; c < names_.size(); ++c) {
      const QString name = k.upper_names ? names_[c].toUpper().left(10) : names_[c];
      EXPECT_EQ(table.Fields()[c]->FieldName(), name);
    }
    EXPECT_EQ(table.RecordCount(), static_cast<int>(rows_.size()));
    size_t r = 0;
    // Reads row by row in the source's order, which must match the snapshot's order, and asserts
    // before indexing past the snapshot.
    for (table.First(); !table.Eof(); table.Next(), ++r) {
      ASSERT_LT(r, rows_.size());
      for (int c = 0; c < names_.size(); ++c)
        EXPECT_EQ(Got(table.Fields()[c], types_[c]), Expected(r, c, k.date_only, k.no_null_text))
            << names_[c].toStdString() << " row " << r;
    }
    EXPECT_EQ(r, rows_.size());
    // Read-only, as a database opened read-only: the table and a statement
    // are refused, and the file stays as it was.
    const QByteArray before = Read(file);
    EXPECT_TRUE(table.ReadOnly());
    // The message is only checked at its end, so a prefix added before it does not matter.
    const QString refusal = MessageOf([&] { table.Edit(); });
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("Cannot modify a read-only dataset"))) << refusal.toStdString();
    EXPECT_EQ(MessageOf([&] {
                TVuDaoTable update;
                update.SetDatabase(source.get());
                update.SetSQL({QStringLiteral("UPDATE [%1] SET [%2] = 1")
                                   .arg(QString::fromUtf8(k.table), table.Fields()[0]->FieldName())});
                update.ExecuteSQL();
              }),
              QStringLiteral("Impossibile aggiornare: il database o l'oggetto è di sola lettura."));
    EXPECT_EQ(Read(file), before);
    // The source is closed before the file is truncated below.
    source.reset();
    // Cut short anywhere, the file opens with what it still holds or is
    // refused with the reason; nothing else happens.
    for (qsizetype cut : {qsizetype{0}, qsizetype{40}, before.size() / 3, before.size() / 2, before.size() - 1}) {
      SCOPED_TRACE(cut);
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(before.left(cut));
      f.close();
      try {
        // Opening may succeed with what is left. A refusal must be a jet error whose message
        // quotes a name in «»; any other exception fails the test.
        Source(QLatin1String(k.type), k.workbook ? file : folder);
      } catch (const jet::EJetError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("«"))) << e.Message().toStdString();
      }
    }
  }
}

TEST_F(ExportFormats, ASourceIsNavigatedFilteredSortedSearchedAndQueriedThroughTheTable) {
  const QString folder = Out(QStringLiteral("dbase"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ExportToDBase(stock_, QDir(folder).filePath(QStringLiteral("Giacenza.dbf")), 3, false, false);
  auto source = Source(QStringLiteral("dBase III"), folder);
  TVuDaoTable table;
  table.SetDatabase(source.get());
  table.SetTableName(QStringLiteral("Giacenza"));
  // Sorted by title descending, with the barcode breaking ties.
  table.SetSortedBy({QStringLiteral("[TESTATA] DESC"), QStringLiteral("[BARCODE18] ASC")});
  table.Open();
  EXPECT_EQ(Column(&table, QStringLiteral("TESTATA")),
            (QStringList{QStringLiteral("Topolino"), QStringLiteral("Rossi Uno"), QStringLiteral("Corriere"),
                         QStringLiteral("Città € più"), QStringLiteral("Bianchi")}));
  table.Last();
  EXPECT_EQ(table.FieldByName(QStringLiteral("TESTATA"))->AsString(), QStringLiteral("Bianchi"));
  table.Prior();
  EXPECT_EQ(table.FieldByName(QStringLiteral("TESTATA"))->AsString(), QStringLiteral("Città € più"));
  EXPECT_TRUE(
      table.Locate(QStringLiteral("TESTATA"), QStringLiteral("rossi"), vcl::loCaseInsensitive | vcl::loPartialKey));
  EXPECT_EQ(table.FieldByName(QStringLiteral("BARCODE18"))->AsString(), QStringLiteral("9771234567890"));
  // The filter keeps the sort, so the two titles come in descending order.
  table.SetFilterText(QStringLiteral("[GIACENZA] > 2"));
  table.SetFiltered(true);
  EXPECT_EQ(Column(&table, QStringLiteral("TESTATA")),
            (QStringList{QStringLiteral("Topolino"), QStringLiteral("Corriere")}));
  table.Close();

  TVuDaoTable query;
  query.SetDatabase(source.get());
  // The row edited in SetUp has an Ucarico date, so its title "Città € più" forms no group. The
  // sums of the four other titles come back ordered by title.
  query.SetSQL(
      {QStringLiteral("SELECT TESTATA, Sum(GIACENZA) AS Pezzi FROM Giacenza WHERE UCARICO IS NULL "
                      "GROUP BY TESTATA ORDER BY TESTATA")});
  query.Open();
  EXPECT_EQ(Column(&query, QStringLiteral("Pezzi")),
            (QStringList{QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("5")}));
}

TEST_F(ExportFormats, AFormatThatIsNotReadIsRefusedByName) {
  const QString file = Out(QStringLiteral("pagina.html"));
  ExportToHTML(stock_, file, false, false);
  // The HTML file is there, yet neither format can be read: the source names the type and stays
  // unconnected.
  for (const char *type : {"HTML Export", "Lotus WK3"}) {
    TVuDaoDatabase source;
    source.SetDatabaseType(QLatin1String(type));
    source.SetDatabase(dir_.path());
    const QString message = MessageOf([&] { source.Open(); });
    EXPECT_TRUE(message.contains(QStringLiteral("Il formato «%1» non si può leggere").arg(QLatin1String(type))))
        << message.toStdString();
    EXPECT_FALSE(source.Connected());
  }
  // A folder that is not there is named as missing; a folder where the
  // format wants its workbook file is named as a folder.
  TVuDaoDatabase missing;
  missing.SetDatabaseType(QStringLiteral("dBase III"));
  missing.SetDatabase(Out(QStringLiteral("nessuna")));
  // A folder that does not exist is named as missing.
  EXPECT_TRUE(MessageOf([&] { missing.Open(); }).contains(QStringLiteral("non c'è")));
  TVuDaoDatabase folder;
  folder.SetDatabaseType(QStringLiteral("Excel 8.0"));
  folder.SetDatabase(dir_.path());
  const QString message = MessageOf([&] { folder.Open(); });
  // A workbook format given a folder is refused as a folder.
  EXPECT_TRUE(message.contains(QStringLiteral("è una cartella"))) << message.toStdString();
}

TEST_F(ExportFormats, AnExportFailingHalfWayLeavesTheEarlierFilesAsTheyWere) {
  ExportToFoxPro(stock_, Out(QStringLiteral("volpe.dbf")), 26, false, false);
  ExportToParadox(stock_, Out(QStringLiteral("tavola.db")), 3, false, false);
  // The files from a successful first export, which the failing exports below must leave
  // unchanged.
  const QByteArray dbf = Read(Out(QStringLiteral("volpe.dbf"))), fpt = Read(Out(QStringLiteral("volpe.fpt")));
  const QByteArray db = Read(Out(QStringLiteral("tavola.db")));
  // The third row holds a value the formats cannot: the writers stop there.
  stock_->First();
  stock_->Next();
  stock_->Next();
  stock_->Edit();
  // The third row in the table's current order gets a number too large for the formats and a
  // 300-character memo.
  stock_->FieldByName(QStringLiteral("Giacenza"))->SetAsFloat(1e25);
  stock_->FieldByName(QStringLiteral("Note"))->SetAsString(QString(300, QLatin1Char('y')));
  stock_->Post();
  EXPECT_THROW(ExportToFoxPro(stock_, Out(QStringLiteral("volpe.dbf")), 26, true, false), rtl::EDatabaseError);
  EXPECT_THROW(ExportToParadox(stock_, Out(QStringLiteral("tavola.db")), 3, true, false), rtl::EDatabaseError);
  // The table file and its memo file both keep their earlier bytes.
  EXPECT_EQ(Read(Out(QStringLiteral("volpe.dbf"))), dbf);
  EXPECT_EQ(Read(Out(QStringLiteral("volpe.fpt"))), fpt);
  EXPECT_EQ(Read(Out(QStringLiteral("tavola.db"))), db);
  // Nothing is left beside them.
  for (const QString &f : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(f.startsWith(QLatin1Char('.'))) << f.toStdString();
  // A companion that cannot be replaced (a folder of that name): the table
  // written first gets its old file back.
  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("volpe.fpt.d/x")));
  ASSERT_TRUE(QFile::remove(Out(QStringLiteral("volpe.fpt"))));
  ASSERT_TRUE(QDir(dir_.path()).rename(QStringLiteral("volpe.fpt.d"), QStringLiteral("volpe.fpt")));
  // Commits two files, the table first and its memo second. The memo's path is a folder, so the
  // commit throws, and the table file already written must be put back.
  EXPECT_THROW(exportfiles::CommitFiles("ExportToFoxPro", {{Out(QStringLiteral("volpe.dbf")), QByteArray("new")},
                                                           {Out(QStringLiteral("volpe.fpt")), QByteArray("new")}}),
               rtl::EDatabaseError);
  EXPECT_EQ(Read(Out(QStringLiteral("volpe.dbf"))), dbf);
  // The folder is left where it was.
  EXPECT_TRUE(QFileInfo(Out(QStringLiteral("volpe.fpt"))).isDir());
  for (const QString &f : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(f.startsWith(QLatin1Char('.'))) << f.toStdString();
}

TEST_F(ExportFormats, TextInTheOemSetReadsBackThroughIconv) {
  if (QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty()) GTEST_SKIP() << "iconv is not installed";
  const QString file = Out(QStringLiteral("dos.txt"));
  // Both "OEM" and "850" in schema.ini are expected to give text that iconv reads as CP850.
  for (const char *set : {"OEM", "850"}) {
    // The schema file sits beside the text file and sets the character set under the file's own
    // name.
    rtl::TIniFile schema(Out(QStringLiteral("schema.ini")));
    schema.WriteString(QStringLiteral("dos.txt"), QStringLiteral("CharacterSet"), QLatin1String(set));
    ExportToText(stock_, file, true, false);
    const QString back = RunTool(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP850"),
                                                           QStringLiteral("-t"), QStringLiteral("UTF-8"), file});
    // The DOS set has no euro sign: it becomes "?".
    EXPECT_TRUE(back.contains(QStringLiteral("\"Città ? più\""))) << back.toStdString();
    // Accented letters in the set come through unchanged, and so does the first line of the memo.
    EXPECT_TRUE(back.contains(QStringLiteral("Prima riga: è così"))) << back.toStdString();
  }
  // A set this program cannot write fails before the file is touched.
  const QByteArray before = Read(file);
  // A temporary TIniFile writes the new set before the export reads it.
  rtl::TIniFile(Out(QStringLiteral("schema.ini")))
      .WriteString(QStringLiteral("dos.txt"), QStringLiteral("CharacterSet"), QStringLiteral("437"));
  EXPECT_THROW(ExportToText(stock_, file, true, false), rtl::EDatabaseError);
  // The file still holds the bytes of the last successful export.
  EXPECT_EQ(Read(file), before);
}

}  // namespace
}  // namespace dao::testing
