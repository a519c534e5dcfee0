// The installable-format readers over files made byte by byte from the
// formats' published layouts (tests/support/isam_files.h): every value,
// type, Null and letter reads as the file holds it, in the code page the
// file declares; a damaged file is refused naming it, and only its table.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include "platform/jet/engine.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/isam_files.h"

namespace jet::testing {
namespace {

using namespace isamfiles;

class IsamReaders : public ::testing::Test {
 protected:
  // A folder of its own holding `files`.
  QString Folder(const std::vector<std::pair<QString, QByteArray>> &files) {
    const QString folder = dir_.filePath(QStringLiteral("fonte%1").arg(++folders_));
    EXPECT_TRUE(QDir().mkpath(folder));
    for (const auto &[name, bytes] : files) {
      QFile f(QDir(folder).filePath(name));
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    return folder;
  }
  // The rows of `table`, each value as Text() gives it, joined by "|";
  // the columns' types first.
  QStringList Rows(const QString &source, const QString &format, const QString &table) {
    DatabasePtr db = engine_.OpenDatabase(source, false, false, format + QLatin1Char(';'));
    auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM [%1]").arg(table), dbOpenSnapshot);
    QStringList types;
    for (int i = 0; i < rs->GetFields().Count(); ++i) types << QString::number(rs->GetFields()[i].Type());
    QStringList out{types.join(QLatin1Char('|'))};
    for (; !rs->Eof(); rs->MoveNext()) {
      QStringList values;
      for (int i = 0; i < rs->GetFields().Count(); ++i) values << Text(rs->Fields(i).Value());
      out << values.join(QLatin1Char('|'));
    }
    return out;
  }
  static QString Text(const rtl::Variant &v) {
    if (v.IsNull() || v.IsEmpty()) return QStringLiteral("null");
    switch (v.Type()) {
      case rtl::VarType::Boolean:
        return v.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
      case rtl::VarType::Date:
        return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), v.AsDouble());
      case rtl::VarType::String:
        return v.AsString();
      case rtl::VarType::Bytes:
        return QString::fromLatin1(v.AsBytes().toHex());
      default:
        return QString::number(v.AsDouble(), 'g', 17);
    }
  }
  // The refusal of opening `source`, or of reading `table` of it.
  EJetError Refusal(const QString &source, const QString &format, const QString &table = {}) {
    try {
      DatabasePtr db = engine_.OpenDatabase(source, false, false, format + QLatin1Char(';'));
      if (!table.isEmpty()) db->OpenRecordset(table, dbOpenSnapshot);
    } catch (const EJetError &e) {
      return e;
    }
    ADD_FAILURE() << "nothing was refused";
    return {};
  }

  QTemporaryDir dir_;
  DBEngine engine_;
  int folders_ = 0;
};

const QString kGreek = QStringLiteral("Ωμέγα αβγ");
const QString kCjk = QStringLiteral("東京 日本");

// Numbers with and without decimals, dates, logicals, Null and memos over
// several blocks, in each version's own layout.
TEST_F(IsamReaders, DbaseAndFoxProTablesOfEachVersionReadWhole) {
  const rtl::FormatSettingsGuard italian(rtl::ItalianFormatSettings());
  const QByteArray long_memo = QByteArray("Lungo: ") + QByteArray(700, 'x') + "fine";
  struct Version {
    const char *format;
    unsigned char version;
    const char *memo_ext;
    int block;  // 0: dBase III layout
  };
  for (const Version &k : {Version{"dBase III", 0x83, "dbt", 0}, Version{"dBase IV", 0x8B, "dbt", 512},
                           Version{"dBase 5.0", 0x8B, "dbt", 1024}, Version{"FoxPro 2.0", 0xF5, "fpt", 512},
                           Version{"FoxPro 2.6", 0xF5, "fpt", 64}, Version{"FoxPro 3.0", 0x30, "fpt", 33}}) {
    SCOPED_TRACE(k.format);
    std::vector<int> blocks;
    const std::vector<QByteArray> memos{long_memo, "corto"};
    const QByteArray memo_file = k.memo_ext[0] == 'f' ? Fpt(k.block, memos, &blocks)
                                 : k.block == 0       ? Dbt3(memos, &blocks)
                                                      : Dbt4(k.block, memos, &blocks);
    const bool visual = k.version == 0x30;
    auto memo_cell = [&](int i) {
      if (i < 0) return visual ? QByteArray(4, '\0') : QByteArray(10, ' ');
      return visual ? Le(blocks[static_cast<size_t>(i)], 4)
                    : QByteArray::number(blocks[static_cast<size_t>(i)]).rightJustified(10, ' ');
    };
    const QByteArray dbf =
        Dbf(k.version, 0x03,
            {{"NOME", 'C', 8},
             {"PREZZO", 'N', 6, 2},
             {"PEZZI", 'N', 5},
             {"GRANDE", 'N', 12},
             {"PESO", 'F', 10, 3},
             {"GIORNO", 'D', 8},
             {"RESO", 'L', 1},
             {"NOTE", 'M', visual ? 4 : 10}},
            {QByteArray("Citt\xE0   ") + "  2.50" + "   42" + "123456789012" + "    -0.125" + "20041231" + "T" +
                 memo_cell(0),
             QByteArray("Bianchi ") + "    -3" + "   -7" + QByteArray(12, ' ') + QByteArray(10, ' ') +
                 QByteArray(8, ' ') + "?" + memo_cell(1),
             QByteArray("*Tolto  "), QByteArray(8 + 6 + 5 + 12 + 10 + 8, ' ') + "F" + memo_cell(-1)});
    const QString folder = Folder(
        {{QStringLiteral("listino.dbf"), dbf}, {QStringLiteral("listino.") + QLatin1String(k.memo_ext), memo_file}});
    const QStringList rows = Rows(folder, QLatin1String(k.format), QStringLiteral("listino"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringLiteral("10|7|4|7|7|8|1|12"));
    EXPECT_EQ(rows[1], QStringLiteral("Città|2.5|42|123456789012|-0.125|2004-12-31 00:00|true|") +
                           QString::fromLatin1(long_memo));
    EXPECT_EQ(rows[2], QStringLiteral("Bianchi|-3|-7|null|null|null|false|corto"));
    EXPECT_EQ(rows[3], QStringLiteral("null|null|null|null|null|null|false|null"));
  }
}

// A memo field reads as text even when its FoxPro block calls itself a
// picture; a currency field holds any amount of its 64 bits; a spreadsheet cell past the engine's 255 columns refuses
// the workbook naming the sheet instead of making every empty column first.
TEST_F(IsamReaders, ValuesKeepTheirFieldsKind) {
  std::vector<int> blocks;
  QByteArray fpt = Fpt(64, {"testo"}, &blocks);
  fpt.replace(blocks[0] * 64, 4, Be(0, 4));  // a picture block
  const QByteArray dbf = Dbf(0xF5, 0x03, {{"NOTE", 'M', 10}}, {QByteArray::number(blocks[0]).rightJustified(10, ' ')});
  EXPECT_EQ(Rows(Folder({{QStringLiteral("f.dbf"), dbf}, {QStringLiteral("f.fpt"), fpt}}), QStringLiteral("FoxPro 2.6"),
                 QStringLiteral("f")),
            (QStringList{QStringLiteral("12"), QStringLiteral("testo")}));
  // A FoxPro currency column holding an amount past the engine's currency
  // reads whole, as numbers; one within it stays currency.
  const QByteArray money = Dbf(0x30, 0x03, {{"SOLDI", 'Y', 8}},
                               {Le(25000, 8), Le(static_cast<quint64>(std::numeric_limits<qint64>::max()), 8)});
  EXPECT_EQ(Rows(Folder({{QStringLiteral("y.dbf"), money}}), QStringLiteral("FoxPro 3.0"), QStringLiteral("y")),
            (QStringList{QStringLiteral("7"), QStringLiteral("2.5"),
                         QString::number(static_cast<double>(std::numeric_limits<qint64>::max()) / 10000, 'g', 17)}));
  const QByteArray small = Dbf(0x30, 0x03, {{"SOLDI", 'Y', 8}}, {Le(25000, 8), Le(static_cast<quint64>(-5), 8)});
  EXPECT_EQ(Rows(Folder({{QStringLiteral("z.dbf"), small}}), QStringLiteral("FoxPro 3.0"), QStringLiteral("z")),
            (QStringList{QStringLiteral("5"), QStringLiteral("2.5"), QStringLiteral("-0.00050000000000000001")}));
  const QByteArray xls = Biff5(0, {{"Largo", BiffLabel(0, 0, "A") + BiffLabel(1, 300, "lontano")}});
  const QString workbook = QDir(Folder({{QStringLiteral("largo.xls"), xls}})).filePath(QStringLiteral("largo.xls"));
  const EJetError e = Refusal(workbook, QStringLiteral("Excel 5.0"));
  EXPECT_EQ(e.Description(),
            QStringLiteral("Il file «%1» non si può leggere come tabella Excel 5.0: il foglio «Largo» ha "
                           "301 colonne: se ne leggono al più 255.")
                .arg(workbook));
}

// Spreadsheets of each version: a sheet under a row of names, numbers,
// texts and Yes/No values; version 5 with two sheets, 8 with shared
// Unicode strings and a sheet named in Greek.
TEST_F(IsamReaders, SpreadsheetsOfEachVersionReadWhole) {
  const QByteArray cells = BiffLabel(0, 0, "Nome") + BiffLabel(0, 1, "Prezzo") + BiffLabel(0, 2, "Reso") +
                           BiffLabel(1, 0, "Citt\xE0") + BiffNumber(1, 1, 2.5) + BiffBoolean(1, 2, true) +
                           BiffNumber(2, 1, -1) + BiffBoolean(2, 2, false);
  const QStringList rows{QStringLiteral("10|7|1"), QStringLiteral("Città|2.5|true"), QStringLiteral("null|-1|false")};
  struct Book {
    const char *format;
    QByteArray bytes;
    QStringList sheets;
  };
  const std::vector<Book> books{
      {"Excel 3.0", Biff4(3, 0, cells), {QStringLiteral("libro")}},
      {"Excel 4.0", Biff4(4, 0, cells), {QStringLiteral("libro")}},
      {"Excel 5.0",
       Biff5(0, {{"Primo", cells}, {"Secondo", BiffLabel(0, 0, "Solo") + BiffNumber(1, 0, 7)}}),
       {QStringLiteral("Primo"), QStringLiteral("Secondo")}},
      {"Excel 8.0",
       Biff8({QStringLiteral("Nome"), QStringLiteral("Prezzo"), QStringLiteral("Reso"), QStringLiteral("Città")},
             {{QStringLiteral("Fogliο"), BiffShared(0, 0, 0) + BiffShared(0, 1, 1) + BiffShared(0, 2, 2) +
                                             BiffShared(1, 0, 3) + BiffNumber(1, 1, 2.5) + BiffBoolean(1, 2, true) +
                                             BiffNumber(2, 1, -1) + BiffBoolean(2, 2, false)}}),
       {QStringLiteral("Fogliο")}}};
  for (const Book &k : books) {
    SCOPED_TRACE(k.format);
    const QString workbook =
        QDir(Folder({{QStringLiteral("libro.xls"), k.bytes}})).filePath(QStringLiteral("libro.xls"));
    DatabasePtr db = engine_.OpenDatabase(workbook, false, false, QLatin1String(k.format) + QLatin1Char(';'));
    QStringList names;
    for (const auto &t : db->TableDefs())
      if ((t->Attributes() & dbSystemObject) == 0) names << t->Name();
    names.sort();
    EXPECT_EQ(names, k.sheets);
    EXPECT_EQ(Rows(workbook, QLatin1String(k.format), k.sheets.front()), rows);
    if (k.sheets.size() > 1)
      EXPECT_EQ(Rows(workbook, QLatin1String(k.format), k.sheets[1]),
                (QStringList{QStringLiteral("7"), QStringLiteral("7")}));
  }
}

// A number a whole-number field cannot hold is no number of it.
TEST_F(IsamReaders, ANumberPastItsFieldsKindIsNull) {
  const QByteArray dbf = Dbf(0x03, 0x03, {{"N", 'N', 9}}, {"     1e99", "      -12", "1e9999999"});
  const QStringList rows =
      Rows(Folder({{QStringLiteral("n.dbf"), dbf}}), QStringLiteral("dBase III"), QStringLiteral("n"));
  EXPECT_EQ(rows,
            (QStringList{QStringLiteral("4"), QStringLiteral("null"), QStringLiteral("-12"), QStringLiteral("null")}));
}

// Each file in the code page it declares: dBase language marks, Paradox
// code pages, a spreadsheet's CODEPAGE record (cells and sheet names).
TEST_F(IsamReaders, TextsReadInTheCodePageTheFileDeclares) {
  struct Page {
    unsigned char mark;
    int code_page;
    const char *codec;
    QString text;
  };
  for (const Page &p :
       {Page{0x6A, 737, "IBM737", kGreek}, Page{0xCB, 1253, "windows-1253", kGreek}, Page{0x7A, 936, "GBK", kCjk},
        Page{0x7B, 932, "Shift_JIS", kCjk}, Page{0x02, 850, "IBM850", QStringLiteral("perché più")},
        Page{0x03, 1252, "windows-1252", QStringLiteral("perché € più")}}) {
    SCOPED_TRACE(p.codec);
    const QByteArray bytes = Encoded(p.codec, p.text);
    ASSERT_LE(bytes.size(), 20);
    // dBase: a text field, a field name and a memo.
    std::vector<int> blocks;
    const QByteArray dbt = Dbt3({bytes}, &blocks);
    const QByteArray dbf = Dbf(0x83, p.mark, {{"TESTO", 'C', 20}, {"NOTE", 'M', 10}},
                               {bytes.leftJustified(20, ' ') + QByteArray::number(blocks[0]).rightJustified(10, ' ')});
    EXPECT_EQ(Rows(Folder({{QStringLiteral("t.dbf"), dbf}, {QStringLiteral("t.dbt"), dbt}}),
                   QStringLiteral("dBase III"), QStringLiteral("t"))
                  .value(1),
              p.text + QLatin1Char('|') + p.text);
    // Paradox: a text field whose name is in the code page too.
    const QByteArray name = Encoded(p.codec, QStringLiteral("Nome"));
    for (int version : {4, 7}) {
      const QByteArray db =
          Paradox(version, p.code_page, {{0x01, 20, name.constData()}}, {bytes.leftJustified(20, '\0')});
      EXPECT_EQ(
          Rows(Folder({{QStringLiteral("p.db"), db}}), QStringLiteral("Paradox 7.x"), QStringLiteral("p")).value(1),
          p.text);
    }
    // A spreadsheet of version 5: a sheet named in the code page, a cell.
    const QString sheet = p.text == kCjk     ? QStringLiteral("東京")
                          : p.text == kGreek ? QStringLiteral("Fogliο")
                                             : QStringLiteral("Foglio è");
    const QByteArray xls =
        Biff5(p.code_page, {{Encoded(p.codec, sheet), BiffLabel(0, 0, "Testo") + BiffLabel(1, 0, bytes)}});
    const QString workbook = QDir(Folder({{QStringLiteral("libro.xls"), xls}})).filePath(QStringLiteral("libro.xls"));
    DatabasePtr db = engine_.OpenDatabase(workbook, false, false, QStringLiteral("Excel 5.0;"));
    QStringList names;
    for (const auto &t : db->TableDefs())
      if ((t->Attributes() & dbSystemObject) == 0) names << t->Name();
    EXPECT_EQ(names, QStringList{sheet});
    EXPECT_EQ(Rows(workbook, QStringLiteral("Excel 5.0"), sheet).value(1), p.text);
  }
  // A code page the system cannot convert is refused naming the file and it.
  const QByteArray db = Paradox(7, 12345, {{0x01, 4, "Nome"}}, {QByteArray("abcd")});
  const EJetError e = Refusal(Folder({{QStringLiteral("ignota.db"), db}}), QStringLiteral("Paradox 7.x"));
  EXPECT_EQ(e.Number(), kErrExternalFormat);
  EXPECT_TRUE(e.Description().contains(QStringLiteral("ignota.db»"))) << e.Description().toStdString();
  EXPECT_TRUE(e.Description().contains(QStringLiteral("code page 12345"))) << e.Description().toStdString();
}

// Paradox tables of each version: every kind of cell, Null, and memos in
// a block of their own (over several 4 KiB blocks) and in a shared one.
TEST_F(IsamReaders, ParadoxTablesOfEachVersionReadWhole) {
  const QByteArray long_memo = QByteArray("Inizio ") + QByteArray(5000, 'm') + " fine";
  std::vector<QByteArray> cells;
  const QByteArray mb = Mb({long_memo, QByteArray("una nota di media misura, oltre il margine"), "breve"}, 20, &cells);
  const qint32 day_20041231 = 693594 + 38352;
  for (int version : {3, 4, 5, 7}) {
    SCOPED_TRACE(version);
    const std::vector<PxField> fields{{0x01, 10, "Nome"},  {0x03, 2, "Pezzi"},  {0x04, 4, "Tanti"}, {0x06, 8, "Peso"},
                                      {0x05, 8, "Prezzo"}, {0x02, 4, "Giorno"}, {0x09, 1, "Reso"},  {0x0C, 20, "Note"}};
    const std::vector<QByteArray> records{
        QByteArray("Rossi").leftJustified(10, '\0') + PxShort(-7) + PxLong(100000) + PxNumber(-2.5) + PxNumber(1.25) +
            PxDate(day_20041231) + QByteArray(1, '\x81') + cells[0],
        QByteArray(10, '\0') + QByteArray(2, '\0') + QByteArray(4, '\0') + QByteArray(8, '\0') + QByteArray(8, '\0') +
            QByteArray(4, '\0') + QByteArray(1, '\x80') + cells[1],
        QByteArray("Verdi").leftJustified(10, '\0') + PxShort(0) + PxLong(-1) + PxNumber(0) + PxNumber(-3) +
            QByteArray(4, '\0') + QByteArray(1, '\0') + cells[2]};
    const QString folder = Folder(
        {{QStringLiteral("merce.db"), Paradox(version, 1252, fields, records)}, {QStringLiteral("merce.mb"), mb}});
    const QStringList rows = Rows(folder, QStringLiteral("Paradox 5.x"), QStringLiteral("merce"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringLiteral("10|3|4|7|5|8|1|12"));
    EXPECT_EQ(rows[1],
              QStringLiteral("Rossi|-7|100000|-2.5|1.25|2004-12-31 00:00|true|") + QString::fromLatin1(long_memo));
    EXPECT_EQ(rows[2],
              QStringLiteral("null|null|null|null|null|null|false|una nota di media misura, oltre il margine"));
    EXPECT_EQ(rows[3], QStringLiteral("Verdi|0|-1|0|-3|null|false|breve"));
  }
}

// A cell read by its kind's size past its declared width, an encrypted
// table and BCD numbers: each table refused naming the file and what it
// holds; the folder's other tables open.
TEST_F(IsamReaders, ParadoxTablesTheReaderCannotTakeAreRefusedOneByOne) {
  const QByteArray good = Paradox(7, 1252, {{0x01, 4, "Nome"}}, {QByteArray("buon")});
  struct Case {
    QByteArray db;
    QString said;
  };
  const std::vector<Case> cases{
      {Paradox(7, 1252, {{0x06, 2, "Peso"}}, {QByteArray("\x80\x01", 2)}),
       QStringLiteral("il campo «Peso» di tipo numero è largo 2 byte invece di 8")},
      {Paradox(7, 1252, {{0x02, 1, "Giorno"}}, {QByteArray("\x81", 1)}),
       QStringLiteral("il campo «Giorno» di tipo data è largo 1 byte invece di 4")},
      {Paradox(7, 1252, {{0x04, 1, "Tanti"}}, {QByteArray("\x81", 1)}),
       QStringLiteral("il campo «Tanti» di tipo intero lungo è largo 1 byte invece di 4")},
      {Paradox(7, 1252, {{0x05, 1, "Prezzo"}}, {QByteArray("\x81", 1)}),
       QStringLiteral("il campo «Prezzo» di tipo valuta è largo 1 byte invece di 8")},
      {Paradox(7, 1252, {{0x15, 3, "Quando"}}, {QByteArray("\x81\x00\x01", 3)}),
       QStringLiteral("il campo «Quando» di tipo data e ora è largo 3 byte invece di 8")},
      {Paradox(7, 1252, {{0x0C, 4, "Note"}}, {QByteArray("\x81\x00\x01\x02", 4)}),
       QStringLiteral("il campo «Note» di tipo memo è largo 4 byte, meno dei 10 che lo descrivono")},
      {Paradox(7, 1252, {{0x17, 17, "Importo"}}, {QByteArray(17, '\x81')}),
       QStringLiteral("il campo «Importo» contiene numeri BCD, e i numeri BCD non si leggono")},
      {Paradox(7, 1252, {{0x01, 4, "Nome"}}, {QByteArray("abcd")}, true),
       QStringLiteral("è una tabella cifrata con una password, e le tabelle cifrate non si leggono")},
      {Paradox(3, 0, {{0x01, 4, "Nome"}}, {QByteArray("abcd")}, true),
       QStringLiteral("è una tabella cifrata con una password, e le tabelle cifrate non si leggono")},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.said.toStdString());
    const QString folder = Folder({{QStringLiteral("buona.db"), good}, {QStringLiteral("rotta.db"), k.db}});
    EXPECT_EQ(Rows(folder, QStringLiteral("Paradox 7.x"), QStringLiteral("buona")).value(1), QStringLiteral("buon"));
    const EJetError e = Refusal(folder, QStringLiteral("Paradox 7.x"), QStringLiteral("rotta"));
    EXPECT_EQ(e.Number(), kErrExternalFormat);
    EXPECT_EQ(e.Description(), QStringLiteral("Il file «%1» non si può leggere come tabella Paradox 7.x: %2.")
                                   .arg(QDir(folder).filePath(QStringLiteral("rotta.db")), k.said));
    // Through a query too.
    const EJetError q = Refusal(folder, QStringLiteral("Paradox 7.x"), QStringLiteral("SELECT * FROM rotta"));
    EXPECT_EQ(q.Description(), e.Description());
  }
  // A chain of record blocks that comes back on itself.
  QByteArray looped = Paradox(7, 1252, {{0x01, 4, "Nome"}}, {QByteArray("abcd")});
  looped.replace(0x800, 2, Le(1, 2));  // the only block names itself as the next
  looped.replace(0x0C, 2, Le(9, 2));   // of nine
  const EJetError loop =
      Refusal(Folder({{QStringLiteral("giro.db"), looped}}), QStringLiteral("Paradox 7.x"), QStringLiteral("giro"));
  EXPECT_TRUE(loop.Description().endsWith(QStringLiteral("i blocchi dei record tornano su se stessi.")))
      << loop.Description().toStdString();
  // Money past the engine's currency reads whole, as a number.
  const QByteArray money = Paradox(7, 1252, {{0x05, 8, "Prezzo"}}, {PxNumber(1e16), PxNumber(-2.5)});
  EXPECT_EQ(Rows(Folder({{QStringLiteral("soldi.db"), money}}), QStringLiteral("Paradox 7.x"), QStringLiteral("soldi")),
            (QStringList{QStringLiteral("7"), QStringLiteral("10000000000000000"), QStringLiteral("-2.5")}));
}

// A damaged dBase file among good ones: its table is refused naming it,
// the others open.
TEST_F(IsamReaders, ADamagedTableLeavesTheFoldersOthersReadable) {
  const QByteArray good = Dbf(0x03, 0x03, {{"NOME", 'C', 4}}, {"buon"});
  const QByteArray memo_lost = Dbf(0x83, 0x03, {{"NOTE", 'M', 10}}, {QByteArray("         9")});
  const QString folder = Folder({{QStringLiteral("buona.dbf"), good},
                                 {QStringLiteral("rotta.dbf"), QByteArray("\x03\x01\x02", 3)},
                                 {QStringLiteral("senzamemo.dbf"), memo_lost}});
  EXPECT_EQ(Rows(folder, QStringLiteral("dBase IV"), QStringLiteral("buona")).value(1), QStringLiteral("buon"));
  for (const char *table : {"rotta", "senzamemo"}) {
    const EJetError e = Refusal(folder, QStringLiteral("dBase IV"), QLatin1String(table));
    EXPECT_EQ(e.Number(), kErrExternalFormat);
    EXPECT_TRUE(
        e.Description().startsWith(QStringLiteral("Il file «%1.dbf»").arg(QDir(folder).filePath(QLatin1String(table)))))
        << e.Description().toStdString();
  }
}

// A text table's number columns hold only values of their kind: one past
// it reads as Null, as a text that is no number does.
TEST_F(IsamReaders, TextValuesOutsideTheirColumnsKindAreNull) {
  const QString folder =
      Folder({{QStringLiteral("schema.ini"),
               "[numeri.csv]\nColNameHeader=True\nFormat=CSVDelimited\nDecimalSymbol=.\nCol1=Lungo Long\n"
               "Col2=Intero Integer\nCol3=Piccolo Byte\nCol4=Soldi Currency\n"},
              {QStringLiteral("numeri.csv"),
               "Lungo,Intero,Piccolo,Soldi\n3000000000,70000,300,1e16\n-3000000000,-40000,-5,2.5\n"
               "2147483647,32767,255,-3\n-2147483648,-32768,0,0\n2.5,1.5,abc,x\n"}});
  EXPECT_EQ(Rows(folder, QStringLiteral("Text"), QStringLiteral("numeri#csv")),
            (QStringList{QStringLiteral("4|3|2|5"), QStringLiteral("null|null|null|null"),
                         QStringLiteral("null|null|null|2.5"), QStringLiteral("2147483647|32767|255|-3"),
                         QStringLiteral("-2147483648|-32768|0|0"), QStringLiteral("null|null|null|null")}));
}

}  // namespace
}  // namespace jet::testing
