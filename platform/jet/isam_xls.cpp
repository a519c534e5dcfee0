// Spreadsheets of versions 3 and 4 (one sheet; the records straight in the
// file) and 5 and 8 (a workbook stream, "Book" or "Workbook", inside a
// compound document: the globals with the formats, the shared strings and
// the list of sheets, then each sheet from its BOF to its EOF). A record is
// a 16-bit id, a 16-bit length and its bytes, little-endian.
//
// Each sheet is a table: its first row names the columns, the rows under
// it are the records. A column of number cells in a date format is a date
// column, of Boolean cells a Yes/No column, of numbers a number column;
// any text makes it a text column (a memo past 255 characters).
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/jet/isamreaders.h"
#include "platform/rtl/cp1252.h"

namespace jet::isam {

namespace {

constexpr quint16 kEof = 0x000A, kFormat3 = 0x001E, kDateMode = 0x0022, kContinue = 0x003C, kBoundSheet = 0x0085,
                  kMulRk = 0x00BD, kRString = 0x00D6, kXf5 = 0x00E0, kSst = 0x00FC, kLabelSst = 0x00FD,
                  kNumber = 0x0203, kLabel = 0x0204, kBoolErr = 0x0205, kRk = 0x027E, kXf3 = 0x0243, kFormat4 = 0x041E,
                  kXf4 = 0x0443, kBof3 = 0x0209, kBof4 = 0x0409, kBof5 = 0x0809, kFilePass = 0x002F, kCodePage = 0x0042;
constexpr int kMaxTextWidth = 255;
constexpr int kMaxColumns = 255;
constexpr double kDays1904 = 1462;  // from 1900 to 1904 as the workbook counts
constexpr int kRkCents = 1, kRkInteger = 2;
// The CODEPAGE record's marks for Macintosh Roman and Windows-1252, plain
// ASCII, and UTF-16 (the texts of version 8 whatever the record says).
constexpr int kMacRomanMark = 0x8000, kMacRoman = 10000, kAnsiMark = 0x8001, kAsciiPage = 367, kUtf16Page = 1200;

// The byte offsets, sizes and marks of the file's layout, as its format
// places them.
// NOLINTBEGIN(readability-magic-numbers)

struct Record {
  quint16 id = 0;
  qsizetype pos = 0;
  QByteArray data;
};

std::vector<Record> Records(const QByteArray &stream, qsizetype from) {
  std::vector<Record> out;
  for (qsizetype pos = from; pos + 4 <= stream.size();) {
    const quint16 id = static_cast<quint16>(Le16(stream, pos));
    const qsizetype size = Le16(stream, pos + 2);
    if (id == 0 && size == 0) break;  // the padding after the last record
    if (pos + 4 + size > stream.size()) break;
    out.push_back({id, pos, stream.mid(pos + 4, size)});
    pos += 4 + size;
    if (id == kEof && from > 0) break;
  }
  return out;
}

// Reads across a record and its continuations, as the shared strings
// need: a string's characters go on in the next part with a new flags byte.
class Parts {
 public:
  explicit Parts(std::vector<QByteArray> parts) : parts_(std::move(parts)) {}
  bool AtEnd() {
    Settle();
    return part_ >= parts_.size();
  }
  quint32 U8() { return Take(1); }
  quint32 U16() { return Take(2); }
  quint32 U32() { return Take(4); }
  void Skip(qsizetype n) {
    while (n > 0 && !AtEnd()) {
      const qsizetype k = std::min(n, parts_[part_].size() - pos_);
      pos_ += k;
      n -= k;
    }
  }
  QString Chars(qsizetype count, bool wide) {
    QString s;
    while (count > 0 && part_ < parts_.size()) {
      const QByteArray &part = parts_[part_];
      if (pos_ >= part.size()) {
        // The characters go on in the next part, which repeats the flags.
        ++part_;
        pos_ = 0;
        if (part_ < parts_.size() && !parts_[part_].isEmpty()) wide = (parts_[part_][pos_++] & 1) != 0;
        continue;
      }
      if (wide && pos_ + 2 > part.size()) break;
      s += wide ? QChar(static_cast<char16_t>(Le16(part, pos_)))
                : QChar(static_cast<char16_t>(static_cast<unsigned char>(part[pos_])));
      pos_ += wide ? 2 : 1;
      --count;
    }
    return s;
  }

 private:
  void Settle() {
    while (part_ < parts_.size() && pos_ >= parts_[part_].size()) {
      ++part_;
      pos_ = 0;
    }
  }
  quint32 Take(int n) {
    quint32 v = 0;
    for (int i = 0; i < n && !AtEnd(); ++i)
      v |= static_cast<quint32>(static_cast<unsigned char>(parts_[part_][pos_++])) << (8 * i);
    return v;
  }
  std::vector<QByteArray> parts_;
  size_t part_ = 0;
  qsizetype pos_ = 0;
};

// A text inside a record: 8- or 16-bit length; version 8 adds a flags byte
// (wide characters, rich-text runs, extended data) before the characters.
QString RecordText(const QByteArray &b, qsizetype at, int version, bool long_length, const rtl::CodePageText &page) {
  Parts p({b.mid(at)});
  const qsizetype n = long_length ? p.U16() : p.U8();
  if (version < 8) return page.Decode(b.mid(at + (long_length ? 2 : 1), n));
  const quint32 flags = p.U8();
  if ((flags & 0x08) != 0) p.U16();
  if ((flags & 0x04) != 0) p.U32();
  return p.Chars(n, (flags & 1) != 0);
}

QStringList SharedStrings(const std::vector<Record> &records, size_t sst_at) {
  std::vector<QByteArray> parts{records[sst_at].data.mid(8)};
  const quint32 unique = Le32(records[sst_at].data, 4);
  for (size_t i = sst_at + 1; i < records.size() && records[i].id == kContinue; ++i) parts.push_back(records[i].data);
  Parts p(std::move(parts));
  QStringList out;
  for (quint32 i = 0; i < unique && !p.AtEnd(); ++i) {
    const qsizetype n = p.U16();
    const quint32 flags = p.U8();
    const quint32 runs = (flags & 0x08) != 0 ? p.U16() : 0;
    const quint32 ext = (flags & 0x04) != 0 ? p.U32() : 0;
    out << p.Chars(n, (flags & 1) != 0);
    p.Skip(static_cast<qsizetype>(runs) * 4 + ext);
  }
  return out;
}

// Whether a number format shows a date: the built-in date formats, or a
// format text with day, month, year or hour letters outside quotes.
bool IsDateFormat(int index, const QString &text) {
  if (text.isEmpty()) return (index >= 14 && index <= 22) || (index >= 45 && index <= 47);
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i].toLower();
    if (c == QLatin1Char('"')) quoted = !quoted;
    if (c == QLatin1Char('\\') || c == QLatin1Char('_')) ++i;
    if (c == QLatin1Char('[')) {
      const qsizetype end = text.indexOf(QLatin1Char(']'), i);
      if (end < 0) break;
      i = end;
      continue;
    }
    if (!quoted && QStringLiteral("dmyh").contains(c)) return true;
  }
  return false;
}

double RkValue(quint32 rk) {
  double d = 0;
  if ((rk & kRkInteger) != 0) {
    d = static_cast<double>(static_cast<qint32>(rk) >> 2);
  } else {
    const quint64 bits = static_cast<quint64>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&d, &bits, sizeof d);
  }
  return (rk & kRkCents) != 0 ? d / 100 : d;
}

struct SheetCell {
  enum Kind { Text, Number, Date, Boolean } kind = Text;
  QString text;
  double number = 0;
};

ExternalTable SheetTable(const QString &name, const std::map<std::pair<int, int>, SheetCell> &cells) {
  ExternalTable table;
  table.name = name;
  int columns = 0, rows = 0;
  for (const auto &[at, cell] : cells) {
    rows = std::max(rows, at.first + 1);
    columns = std::max(columns, at.second + 1);
  }
  QStringList used;
  for (int c = 0; c < columns; ++c) {
    FieldInfo f;
    auto head = cells.find({0, c});
    QString n = head == cells.end()                    ? QString()
                : head->second.kind == SheetCell::Text ? head->second.text.trimmed()
                                                       : QString::number(head->second.number, 'g', 15);
    if (n.isEmpty()) n = QStringLiteral("F%1").arg(c + 1);
    f.name = n;
    for (int k = 1; used.contains(f.name, Qt::CaseInsensitive); ++k) f.name = n + QString::number(k);
    used << f.name;
    // The column's kind: the one kind all its cells have; text otherwise.
    QSet<int> kinds;
    for (int r = 1; r < rows; ++r)
      if (auto it = cells.find({r, c}); it != cells.end()) kinds << it->second.kind;
    const int kind = kinds.size() == 1 ? *kinds.begin() : SheetCell::Text;
    f.type = kind == SheetCell::Number    ? dbDouble
             : kind == SheetCell::Date    ? dbDate
             : kind == SheetCell::Boolean ? dbBoolean
                                          : dbText;
    f.size = FieldInfo::DefaultSize(f.type);
    table.columns.push_back(f);
  }
  std::vector<qsizetype> longest(static_cast<size_t>(columns), 1);
  for (int r = 1; r < rows; ++r) {
    std::vector<rtl::Variant> row;
    for (int c = 0; c < columns; ++c) {
      auto it = cells.find({r, c});
      const int type = table.columns[static_cast<size_t>(c)].type;
      if (it == cells.end()) {
        row.push_back(rtl::Variant::Null());
        continue;
      }
      const SheetCell &cell = it->second;
      if (type == dbText) {
        const QString text = cell.kind == SheetCell::Text ? cell.text
                             : cell.kind == SheetCell::Boolean
                                 ? (cell.number != 0 ? QStringLiteral("True") : QStringLiteral("False"))
                                 : QString::number(cell.number, 'g', 15);
        longest[static_cast<size_t>(c)] = std::max(longest[static_cast<size_t>(c)], text.size());
        row.push_back(text);
      } else if (type == dbBoolean) {
        row.push_back(cell.number != 0);
      } else if (type == dbDate) {
        row.push_back(rtl::Variant::FromDate(cell.number));
      } else {
        row.push_back(cell.number);
      }
    }
    table.rows.push_back(std::move(row));
  }
  for (int c = 0; c < columns; ++c) {
    FieldInfo &f = table.columns[static_cast<size_t>(c)];
    if (f.type != dbText) continue;
    if (longest[static_cast<size_t>(c)] > kMaxTextWidth)
      f.type = dbMemo;
    else
      f.size = static_cast<int>(longest[static_cast<size_t>(c)]);
  }
  return table;
}

// The workbook stream of a compound document, or an empty array.
QByteArray WorkbookStream(const QByteArray &file) {
  const guint quiet = g_log_set_handler(
      "libgsf:msole", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
      [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
  QByteArray out;
  GsfInput *source = gsf_input_memory_new(reinterpret_cast<const guint8 *>(file.constData()), file.size(), FALSE);
  GError *error = nullptr;
  GsfInfile *container = gsf_infile_msole_new(source, &error);
  g_object_unref(source);
  if (error != nullptr) g_error_free(error);
  if (container != nullptr) {
    for (int i = 0; i < gsf_infile_num_children(container) && out.isEmpty(); ++i) {
      const QString name = QString::fromUtf8(gsf_infile_name_by_index(container, i));
      if (name.compare(QStringLiteral("Workbook"), Qt::CaseInsensitive) != 0 &&
          name.compare(QStringLiteral("Book"), Qt::CaseInsensitive) != 0)
        continue;
      GsfInput *stream = gsf_infile_child_by_index(container, i);
      if (stream == nullptr) continue;
      const gsf_off_t size = gsf_input_size(stream);
      QByteArray bytes(static_cast<qsizetype>(size), '\0');
      if (size > 0 && gsf_input_read(stream, static_cast<size_t>(size), reinterpret_cast<guint8 *>(bytes.data())))
        out = bytes;
      g_object_unref(stream);
    }
    g_object_unref(container);
  }
  g_log_remove_handler("libgsf:msole", quiet);
  return out;
}

}  // namespace

std::vector<ExternalTable> ReadWorkbook(const QString &file, const QString &format) {
  const QByteArray bytes = ReadWhole(file, format);
  const bool compound = bytes.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  const QByteArray stream = compound ? WorkbookStream(bytes) : bytes;
  const std::vector<Record> globals = Records(stream, 0);
  if (globals.empty() || (globals[0].id != kBof3 && globals[0].id != kBof4 && globals[0].id != kBof5))
    Unreadable(file, format, QStringLiteral("non è un foglio di calcolo"));
  int version = globals[0].id == kBof3 ? 3 : globals[0].id == kBof4 ? 4 : 5;
  if (version == 5 && Le16(globals[0].data, 0) == 0x0600) version = 8;

  // The code page of the byte texts (up to version 5; version 8 keeps its
  // texts in Unicode), as the workbook's CODEPAGE record gives it.
  int code_page = 0;
  for (const Record &r : globals) {
    if (r.id != kCodePage) continue;
    const auto given = static_cast<int>(Le16(r.data, 0));
    code_page = given == kMacRomanMark ? kMacRoman : given == kAnsiMark || given == kAsciiPage ? 0 : given;
    break;
  }
  if (version >= 8 || code_page == kUtf16Page) code_page = 0;
  const rtl::CodePageText page = TextCodePage(file, format, code_page);

  // The globals (or, in the earlier versions, the one sheet's head).
  std::map<int, QString> formats;
  std::vector<int> xf_format;
  QStringList strings;
  double date_shift = 0;
  std::vector<std::pair<qsizetype, QString>> sheets;
  for (size_t i = 0; i < globals.size(); ++i) {
    const Record &r = globals[i];
    if (version >= 5 && r.id == kEof) break;
    switch (r.id) {
      case kFilePass:
        Unreadable(file, format, QStringLiteral("è protetto da una password"));
      case kFormat3:
        formats[static_cast<int>(formats.size())] = RecordText(r.data, 0, version, false, page);
        break;
      case kFormat4:
        if (version == 4)
          formats[static_cast<int>(formats.size())] = RecordText(r.data, 2, version, false, page);
        else
          formats[static_cast<int>(Le16(r.data, 0))] = RecordText(r.data, 2, version, version >= 8, page);
        break;
      case kXf3:
      case kXf4:
        xf_format.push_back(r.data.size() > 1 ? static_cast<unsigned char>(r.data[1]) : 0);
        break;
      case kXf5:
        xf_format.push_back(static_cast<int>(Le16(r.data, 2)));
        break;
      case kDateMode:
        date_shift = Le16(r.data, 0) != 0 ? kDays1904 : 0;
        break;
      case kSst:
        // Shared strings (in Unicode) belong to version 8 alone.
        if (version >= 8) strings = SharedStrings(globals, i);
        break;
      case kBoundSheet:
        sheets.emplace_back(Le32(r.data, 0), RecordText(r.data, 6, version, false, page));
        break;
      default:
        break;
    }
  }
  auto is_date = [&](int xf) {
    if (xf < 0 || xf >= static_cast<int>(xf_format.size())) return false;
    const int f = xf_format[static_cast<size_t>(xf)];
    const auto it = formats.find(f);
    return IsDateFormat(f, it == formats.end() ? QString() : it->second);
  };

  auto read_sheet = [&](const std::vector<Record> &records, const QString &name) {
    std::map<std::pair<int, int>, SheetCell> cells;
    auto number = [&](int row, int col, int xf, double d) {
      SheetCell c;
      c.kind = is_date(xf) ? SheetCell::Date : SheetCell::Number;
      c.number = c.kind == SheetCell::Date ? d + date_shift : d;
      cells[{row, col}] = c;
    };
    for (const Record &r : records) {
      const int row = static_cast<int>(Le16(r.data, 0)), col = static_cast<int>(Le16(r.data, 2));
      const int xf = static_cast<int>(Le16(r.data, 4));
      switch (r.id) {
        case kNumber: {
          double d = 0;
          if (r.data.size() >= 14) std::memcpy(&d, r.data.constData() + 6, sizeof d);
          number(row, col, xf, d);
          break;
        }
        case kRk:
          number(row, col, xf, RkValue(Le32(r.data, 6)));
          break;
        case kMulRk:
          for (qsizetype at = 4, c = col; at + 6 <= r.data.size() - 2; at += 6, ++c)
            number(row, static_cast<int>(c), static_cast<int>(Le16(r.data, at)), RkValue(Le32(r.data, at + 2)));
          break;
        case kLabel:
        case kRString:
          cells[{row, col}] = SheetCell{SheetCell::Text, RecordText(r.data, 6, version, true, page), 0};
          break;
        case kLabelSst:
          cells[{row, col}] = SheetCell{SheetCell::Text, strings.value(static_cast<qsizetype>(Le32(r.data, 6))), 0};
          break;
        case kBoolErr:
          if (r.data.size() >= 8 && r.data[7] == 0)
            cells[{row, col}] = SheetCell{SheetCell::Boolean, QString(), r.data[6] != 0 ? 1.0 : 0.0};
          break;
        default:
          break;
      }
    }
    // A table holds at most as many columns as the engine's tables: a
    // cell past them (a damaged column number) refuses the workbook before
    // its empty columns are made.
    int columns = 0;
    for (const auto &[at, cell] : cells) columns = std::max(columns, at.second + 1);
    if (columns > kMaxColumns)
      Unreadable(file, format,
                 QStringLiteral("il foglio «%1» ha %2 colonne: se ne leggono al più %3")
                     .arg(name)
                     .arg(columns)
                     .arg(kMaxColumns));
    return SheetTable(name, cells);
  };

  std::vector<ExternalTable> tables;
  if (version < 5) {
    tables.push_back(read_sheet(globals, QFileInfo(file).completeBaseName()));
    tables.back().code_page = code_page;
    return tables;
  }
  for (const auto &[pos, name] : sheets) {
    const std::vector<Record> records = Records(stream, pos);
    if (records.empty() || records[0].id != kBof5)
      Unreadable(file, format, QStringLiteral("un foglio non è dove l'elenco dei fogli dice"));
    if (Le16(records[0].data, 2) != 0x0010) continue;  // a chart or a macro sheet
    tables.push_back(read_sheet(records, name));
    tables.back().code_page = version >= 8 ? kUtf16Page : code_page;
  }
  return tables;
}

// NOLINTEND(readability-magic-numbers)

}  // namespace jet::isam
