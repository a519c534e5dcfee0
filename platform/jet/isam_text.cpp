// Text files: the folder's "schema.ini" section named after the file says
// how the file is laid out ("Format" CSVDelimited, TabDelimited,
// Delimited(c) or FixedLength; "ColNameHeader"; "CharacterSet" ANSI, OEM
// or a code page; "DecimalSymbol") and describes its columns ("ColN=name
// type [Width n]"). A file without a section is delimited by commas, with
// a line of names, and every column is text. The table's name is the
// file's with "#" for the dot ("giacenza#txt").
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/jet/isamreaders.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/oemcodepage.h"
#include "platform/rtl/sysutils.h"

namespace jet::isam {

namespace {

constexpr int kMaxTextWidth = 255;
constexpr int kDelimitedPrefix = 10;  // "Delimited("
constexpr int kUtf8CodePage = 65001;
constexpr double kMaxCurrency = 9.2e14;  // the amounts rtl::Variant::FromCurrency takes

struct TextColumn {
  QString name;
  int type = dbText;
  int width = 0;  // FixedLength: the characters it takes
};

int SchemaType(const QString &word) {
  static const std::pair<const char *, int> kTypes[] = {
      {"bit", dbBoolean},     {"boolean", dbBoolean}, {"byte", dbByte},         {"short", dbInteger},
      {"integer", dbInteger}, {"long", dbLong},       {"currency", dbCurrency}, {"single", dbSingle},
      {"double", dbDouble},   {"float", dbDouble},    {"datetime", dbDate},     {"date", dbDate},
      {"memo", dbMemo},       {"longchar", dbMemo},   {"text", dbText},         {"char", dbText}};
  for (const auto &[name, type] : kTypes)
    if (word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return type;
  return -1;
}

// "Prezzo Double", "Nome Text Width 20", "\"Data di oggi\" DateTime".
TextColumn ParseColumn(QString desc) {
  // Takes the width from the last " width " in the description, then the last word as the type if
  // SchemaType knows it; otherwise the whole rest is the name and the type stays text. "Nome Text
  // Width 20" gives name Nome, text, width 20. A width that is not a number reads as 0.
  TextColumn c;
  desc = desc.trimmed();
  const QString width_word = QStringLiteral(" width ");
  const qsizetype width_at = desc.lastIndexOf(width_word, -1, Qt::CaseInsensitive);
  if (width_at > 0) {
    c.width = desc.mid(width_at + width_word.size()).trimmed().toInt();
    desc = desc.left(width_at).trimmed();
  }
  const qsizetype space = desc.lastIndexOf(QLatin1Char(' '));
  const int type = space > 0 ? SchemaType(desc.mid(space + 1)) : -1;
  if (type >= 0) {
    c.type = type;
    desc = desc.left(space).trimmed();
  }
  if (desc.size() >= 2 && desc.startsWith(QLatin1Char('"')) && desc.endsWith(QLatin1Char('"')))
    desc = desc.mid(1, desc.size() - 2);
  c.name = desc;
  return c;
}

// The records of a delimited text: each a list of cells, with whether the
// cell was quoted (an unquoted empty cell is Null).
struct Cell {
  QString text;
  bool quoted = false;
};
// A quote opens a quoted cell only as the cell's first character. Inside quotes a doubled quote
// gives one quote, and delimiters and line breaks are kept as text. Characters after the closing
// quote join the same cell. `any` records whether the line had content, so blank lines give no
// record. A line holding only "," gives two empty unquoted cells, which become Null.
std::vector<std::vector<Cell>> Delimited(const QString &text, QChar delimiter) {
  std::vector<std::vector<Cell>> records;
  std::vector<Cell> record;
  Cell cell;
  bool in_quotes = false, any = false;
  auto end_cell = [&] {
    record.push_back(cell);
    cell = Cell();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    if (in_quotes) {
      if (ch == QLatin1Char('"')) {
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
          cell.text += ch;
          ++i;
        } else {
          in_quotes = false;
        }
      } else {
        cell.text += ch;
      }
      continue;
    }
    if (ch == QLatin1Char('"') && cell.text.isEmpty() && !cell.quoted) {
      in_quotes = true;
      cell.quoted = true;
      any = true;
    } else if (ch == delimiter) {
      end_cell();
      any = true;
    } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
      // CR LF counts as one line break, and a lone CR also ends a line.
      if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
      if (any || !cell.text.isEmpty()) {
        end_cell();
        records.push_back(record);
      }
      record.clear();
      any = false;
    } else {
      cell.text += ch;
      any = true;
    }
  }
  // The last line needs no final line break to become a record.
  if (any || !cell.text.isEmpty()) {
    end_cell();
    records.push_back(record);
  }
  return records;
}

// Blank lines are skipped. Each column takes `width` characters from a running offset, so a short
// line yields empty parts for its last columns. Only non-empty text or memo parts count as quoted,
// so every empty part becomes Null in Value.
std::vector<std::vector<Cell>> Fixed(const QString &text, const std::vector<TextColumn> &columns) {
  std::vector<std::vector<Cell>> records;
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.trimmed().isEmpty()) continue;
    std::vector<Cell> record;
    qsizetype at = 0;
    for (const TextColumn &c : columns) {
      const QString part = line.mid(at, c.width).trimmed();
      record.push_back({part, c.type == dbText || c.type == dbMemo ? !part.isEmpty() : false});
      at += c.width;
    }
    records.push_back(record);
  }
  return records;
}

// Text and memo cells keep their untrimmed text and are Null only when empty and unquoted. Every
// other kind is trimmed first, and an empty one is Null.
rtl::Variant Value(const Cell &cell, int type, QChar decimal) {
  const QString s = cell.text.trimmed();
  if (type == dbText || type == dbMemo)
    return cell.quoted || !cell.text.isEmpty() ? rtl::Variant(cell.text) : rtl::Variant::Null();
  if (s.isEmpty()) return rtl::Variant::Null();
  switch (type) {
    case dbBoolean: {
      const QString l = s.toLower();
      if (l == QLatin1String("true") || l == QLatin1String("yes") || l == QLatin1String("-1") ||
          l == QLatin1String("1"))
        return true;
      if (l == QLatin1String("false") || l == QLatin1String("no") || l == QLatin1String("0")) return false;
      return rtl::Variant::Null();
    }
    case dbDate: {
      rtl::TDateTime d = 0;
      // A full date and time is tried before a date alone. A text that is neither is Null.
      if (rtl::TryStrToDateTime(s, d) || rtl::TryStrToDate(s, d)) return rtl::Variant::FromDate(d);
      return rtl::Variant::Null();
    }
    default: {
      QString n = s;
      // With DecimalSymbol ",", the cell "3,5" becomes "3.5" before parsing.
      if (decimal != QLatin1Char('.')) n.replace(decimal, QLatin1Char('.'));
      bool ok = false;
      const double d = n.toDouble(&ok);
      // A value outside its column's kind (300 in a Byte column, a
      // fraction in an Integer one, money past the currency's range) is no
      // value of the column: Null, as a text that is no number.
      if (!ok || !std::isfinite(d)) return rtl::Variant::Null();
      if (type == dbByte || type == dbInteger || type == dbLong) {
        const auto [low, high] = type == dbByte      ? std::pair{0.0, 255.0}
                                 : type == dbInteger ? std::pair{-32768.0, 32767.0}
                                                     : std::pair{-2147483648.0, 2147483647.0};
        // The value must be whole and inside the kind's range: 300 in a Byte column or 2.5 in an
        // Integer one gives Null.
        if (d < low || d > high || d != std::trunc(d)) return rtl::Variant::Null();
        return static_cast<int>(d);
      }
      if (type == dbCurrency) {
        if (std::fabs(d) >= kMaxCurrency) return rtl::Variant::Null();
        return rtl::Variant::FromCurrency(d);
      }
      if (type == dbSingle && std::fabs(d) > std::numeric_limits<float>::max()) return rtl::Variant::Null();
      return d;
    }
  }
}

}  // namespace

ExternalTable ReadText(const QString &file, const QString &format) {
  const QFileInfo info(file);
  // The section is the file name with its extension, such as "giacenza.txt".
  const QString section = info.fileName();
  const QString schema_path = info.absoluteDir().filePath(QStringLiteral("schema.ini"));
  const QByteArray bytes = ReadWhole(file, format);

  rtl::TIniFile schema(schema_path);
  // Without both the schema file and the section, every setting takes its default and no columns
  // are read from the schema.
  const bool described = QFileInfo::exists(schema_path) && schema.SectionExists(section);
  auto setting = [&](const char *key, const char *def) {
    return described ? schema.ReadString(section, QLatin1String(key), QLatin1String(def)).trimmed()
                     : QString::fromLatin1(def);
  };
  const QString layout = setting("Format", "CSVDelimited");
  // Any value other than "False", in any case, means the first record holds the names.
  const bool header = setting("ColNameHeader", "True").compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0;
  const QString set = setting("CharacterSet", "ANSI");
  // "ANSI", "OEM", "UTF-8", or the number of a code page.
  int code_page = 0;
  bool numbered = false;
  const int set_number = set.toInt(&numbered);
  // OEM and UTF-8 are matched before numbers. ANSI, or any other word, leaves code_page at 0 for
  // TextCodePage.
  if (set.compare(QStringLiteral("OEM"), Qt::CaseInsensitive) == 0)
    code_page = rtl::kOemCodePage;
  else if (set.compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0)
    code_page = kUtf8CodePage;
  else if (numbered)
    code_page = set_number;
  const QString text = TextCodePage(file, format, code_page).Decode(bytes);

  QChar delimiter = QLatin1Char(',');
  if (layout.compare(QStringLiteral("TabDelimited"), Qt::CaseInsensitive) == 0)
    delimiter = QLatin1Char('\t');
  else if (layout.startsWith(QStringLiteral("Delimited("), Qt::CaseInsensitive) && layout.size() > kDelimitedPrefix + 1)
    delimiter = layout[kDelimitedPrefix];
  const bool fixed = layout.compare(QStringLiteral("FixedLength"), Qt::CaseInsensitive) == 0;
  QChar decimal = rtl::FormatSettings().DecimalSeparator;
  // A locale separator equal to the delimiter (',' in a comma-delimited file) would clash with
  // cell splitting, so '.' is used instead. An explicit DecimalSymbol overrides both, and only its
  // first character counts.
  if (decimal == delimiter) decimal = QLatin1Char('.');
  const QString symbol = setting("DecimalSymbol", "");
  if (!symbol.isEmpty()) decimal = symbol[0];

  std::vector<TextColumn> columns;
  // Col1, Col2 and so on are read up to the first missing or blank one. With Col1 and Col3 only,
  // Col3 is never read.
  for (int i = 1; described; ++i) {
    const QString desc = schema.ReadString(section, QStringLiteral("Col%1").arg(i), QString());
    if (desc.trimmed().isEmpty()) break;
    columns.push_back(ParseColumn(desc));
  }
  if (fixed && (columns.empty() ||
                std::any_of(columns.begin(), columns.end(), [](const TextColumn &c) { return c.width <= 0; })))
    Unreadable(file, format, QStringLiteral("«schema.ini» non dà la larghezza di ogni colonna"));

  std::vector<std::vector<Cell>> records = fixed ? Fixed(text, columns) : Delimited(text, delimiter);
  // The name record is always removed, but its names are used only when the schema gave no
  // columns. In a fixed-length file it is cut by the same widths.
  if (header && !records.empty()) {
    const std::vector<Cell> names = records.front();
    records.erase(records.begin());
    if (columns.empty())
      for (const Cell &c : names) columns.push_back({c.text.trimmed(), dbText, 0});
  }
  // Cells beyond the known columns become extra text columns. With two named columns and a record
  // of four cells, F3 and F4 are added.
  size_t widest = 0;
  for (const auto &r : records) widest = std::max(widest, r.size());
  for (size_t i = columns.size(); i < widest; ++i) columns.push_back({QStringLiteral("F%1").arg(i + 1), dbText, 0});

  ExternalTable table;
  table.name = section;
  table.code_page = code_page;
  // Every dot is replaced, so "a.b.txt" becomes "a#b#txt".
  table.name.replace(QLatin1Char('.'), QLatin1Char('#'));
  QStringList used;
  for (size_t i = 0; i < columns.size(); ++i) {
    FieldInfo f;
    f.name = columns[i].name.isEmpty() ? QStringLiteral("F%1").arg(i + 1) : columns[i].name;
    // Names are compared without case. A second "Nome" after "nome" becomes "Nome1", the number
    // being appended to the column's own name.
    for (int k = 1; used.contains(f.name, Qt::CaseInsensitive); ++k) f.name = columns[i].name + QString::number(k);
    used << f.name;
    f.type = columns[i].type;
    f.size = FieldInfo::DefaultSize(f.type);
    table.columns.push_back(f);
  }
  for (const auto &record : records) {
    std::vector<rtl::Variant> row;
    for (size_t i = 0; i < columns.size(); ++i)
      row.push_back(i < record.size() ? Value(record[i], columns[i].type, decimal) : rtl::Variant::Null());
    table.rows.push_back(std::move(row));
  }
  // Texts as wide as their longest value; past the engine's width, memos.
  for (size_t i = 0; i < columns.size(); ++i) {
    FieldInfo &f = table.columns[i];
    if (f.type != dbText) continue;
    // The schema width is the floor, and at least 1. A column whose longest value is 300
    // characters becomes a memo, and one whose longest is 12 gets size 12.
    qsizetype longest = std::max(1, columns[i].width);
    for (const auto &row : table.rows)
      if (!row[i].IsNull()) longest = std::max(longest, row[i].AsString().size());
    if (longest > kMaxTextWidth)
      f.type = dbMemo;
    else
      f.size = static_cast<int>(longest);
  }
  return table;
}

}  // namespace jet::isam
