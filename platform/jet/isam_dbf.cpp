// dBase and FoxPro tables: a header (version byte, record count, header
// and record sizes, the code page mark at byte 29), 32-byte field
// descriptors up to the byte 0x0D, then fixed-width records led by a
// deletion mark. Memo fields point at blocks of the companion file:
// ".dbt" (512-byte blocks; a memo ends at 0x1A, or, in the later dBase
// layout, its length follows the mark FF FF 08 00) or ".fpt" (the block
// size in the header; each memo led by its big-endian type and length).
#include <QDate>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/jet/isamreaders.h"
#include "platform/rtl/datetime.h"

namespace jet::isam {

namespace {

constexpr int kDescriptorSize = 32;
constexpr int kHeaderEnd = 0x0D;
constexpr int kDbtBlock = 512;
constexpr int kMaxTextWidth = 255;
constexpr int kMaxLongDigits = 9;
constexpr double kMsPerDay = 86400000.0;
constexpr double kCurrencyScale = 10000;
constexpr double kLongLimit = 2147483648.0;

// The byte offsets, sizes and marks of the file's layout, as its format
// places them.
// NOLINTBEGIN(readability-magic-numbers)

struct DbfField {
  QString name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
  int offset = 0;
};

bool IsVisualFoxPro(unsigned char version) { return version == 0x30 || version == 0x31 || version == 0x32; }

class MemoFile {
 public:
  MemoFile(const QString &dbf, bool foxpro, const QString &format) : format_(format) {
    path_ = foxpro ? Companion(dbf, QStringLiteral(".fpt")) : Companion(dbf, QStringLiteral(".dbt"));
    if (path_.isEmpty()) path_ = Companion(dbf, foxpro ? QStringLiteral(".dbt") : QStringLiteral(".fpt"));
    if (path_.isEmpty()) return;
    bytes_ = ReadWhole(path_, format);
    foxpro_ = path_.endsWith(QLatin1String(".fpt"), Qt::CaseInsensitive);
    block_ = foxpro_ ? static_cast<int>(Be16(bytes_, 6)) : static_cast<int>(Le16(bytes_, 20));
    if (!foxpro_ && block_ == 0) block_ = kDbtBlock;
  }

  // The memo of block `number`; `text` tells whether it is text.
  QByteArray Read(const QString &dbf, quint32 number, bool *text) const {
    if (path_.isEmpty()) Unreadable(dbf, format_, QStringLiteral("manca il file dei memo"));
    const qsizetype at = static_cast<qsizetype>(number) * block_;
    if (block_ <= 0 || at < 0 || at >= bytes_.size())
      Unreadable(path_, format_, QStringLiteral("un memo punta oltre la fine del file"));
    *text = true;
    if (foxpro_) {
      *text = Be32(bytes_, at) == 1;
      const qsizetype length = Be32(bytes_, at + 4);
      if (at + 8 + length > bytes_.size()) Unreadable(path_, format_, QStringLiteral("un memo è troncato"));
      return bytes_.mid(at + 8, length);
    }
    if (Le32(bytes_, at) == 0x0008FFFF) {
      const qsizetype length = Le32(bytes_, at + 4);
      if (length < 8 || at + length > bytes_.size()) Unreadable(path_, format_, QStringLiteral("un memo è troncato"));
      return bytes_.mid(at + 8, length - 8);
    }
    const qsizetype end = bytes_.indexOf('\x1A', at);
    return bytes_.mid(at, (end < 0 ? bytes_.size() : end) - at);
  }

 private:
  QString path_;
  QString format_;
  QByteArray bytes_;
  bool foxpro_ = false;
  int block_ = kDbtBlock;
};

}  // namespace

int DbfCodePage(unsigned char mark) {
  // The language marks of the format and the code pages they stand for.
  static const std::pair<unsigned char, int> kMarks[] = {
      {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},   {0x09, 437},   {0x0A, 850},  {0x0B, 437},
      {0x0D, 437},  {0x0E, 850},  {0x0F, 437},  {0x10, 850},   {0x11, 437},   {0x12, 850},   {0x13, 932},  {0x14, 850},
      {0x15, 437},  {0x16, 850},  {0x17, 865},  {0x18, 437},   {0x19, 437},   {0x1A, 850},   {0x1B, 437},  {0x1C, 863},
      {0x1D, 850},  {0x1F, 852},  {0x22, 852},  {0x23, 852},   {0x24, 860},   {0x25, 850},   {0x26, 866},  {0x37, 850},
      {0x40, 852},  {0x4D, 936},  {0x4E, 949},  {0x4F, 950},   {0x50, 874},   {0x57, 1252},  {0x58, 1252}, {0x59, 1252},
      {0x64, 852},  {0x65, 866},  {0x66, 865},  {0x67, 861},   {0x68, 895},   {0x69, 620},   {0x6A, 737},  {0x6B, 857},
      {0x6C, 863},  {0x78, 950},  {0x79, 949},  {0x7A, 936},   {0x7B, 932},   {0x7C, 874},   {0x7D, 1255}, {0x7E, 1256},
      {0x86, 737},  {0x87, 852},  {0x88, 857},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251},
      {0xCA, 1254}, {0xCB, 1253}, {0xCC, 1257}};
  for (const auto &[m, page] : kMarks)
    if (m == mark) return page;
  return 0;  // no mark, or one the format does not define: Windows-1252
}

ExternalTable ReadDbf(const QString &file, const QString &format) {
  const QByteArray b = ReadWhole(file, format);
  if (b.size() < kDescriptorSize + 1) Unreadable(file, format, QStringLiteral("il file è troppo corto"));
  const auto version = static_cast<unsigned char>(b[0]);
  const bool visual = IsVisualFoxPro(version);
  const qsizetype record_count = Le32(b, 4);
  const qsizetype header_size = Le16(b, 8);
  const qsizetype record_size = Le16(b, 10);
  const int code_page = DbfCodePage(static_cast<unsigned char>(b[29]));
  const rtl::CodePageText text_page = TextCodePage(file, format, code_page);
  auto decode = [&](const QByteArray &bytes) { return text_page.Decode(bytes); };
  if (header_size > b.size() || record_size < 1)
    Unreadable(file, format, QStringLiteral("l'intestazione non è quella di una tabella"));

  std::vector<DbfField> fields;
  int offset = 1;
  for (qsizetype at = kDescriptorSize; at + kDescriptorSize <= header_size && b[at] != kHeaderEnd;
       at += kDescriptorSize) {
    DbfField f;
    const QByteArray raw = b.mid(at, 11);
    f.name = decode(raw.left(static_cast<qsizetype>(qstrnlen(raw.constData(), 11)))).trimmed();
    f.type = static_cast<char>(QChar::toUpper(static_cast<char16_t>(static_cast<unsigned char>(b[at + 11]))));
    f.length = static_cast<unsigned char>(b[at + 16]);
    f.decimals = static_cast<unsigned char>(b[at + 17]);
    f.offset = offset;
    offset += f.length;
    fields.push_back(f);
  }
  if (fields.empty() || offset > record_size)
    Unreadable(file, format, QStringLiteral("la descrizione dei campi non è quella di una tabella"));

  const bool has_memo = std::any_of(fields.begin(), fields.end(), [](const DbfField &f) {
    return f.type == 'M' || f.type == 'G' || f.type == 'P' || (f.type == 'B' && f.length == 10);
  });
  const MemoFile memo = has_memo ? MemoFile(file, version == 0xF5 || visual || version == 0xFB, format)
                                 : MemoFile(QString(), false, format);

  ExternalTable table;
  table.name = QFileInfo(file).completeBaseName();
  table.code_page = code_page;
  std::vector<int> widths(fields.size(), 1);
  for (const DbfField &f : fields) {
    FieldInfo c;
    c.name = f.name;
    switch (f.type) {
      case 'N':
      case 'F':
        c.type = f.decimals == 0 && f.length <= kMaxLongDigits ? dbLong : dbDouble;
        break;
      case 'I':
        c.type = dbLong;
        break;
      case 'Y':
        c.type = dbCurrency;
        break;
      case 'B':
        c.type = f.length == 8 ? dbDouble : dbLongBinary;
        break;
      case 'L':
        c.type = dbBoolean;
        break;
      case 'D':
      case 'T':
        c.type = dbDate;
        break;
      case 'M':
        c.type = dbMemo;
        break;
      case 'G':
      case 'P':
        c.type = dbLongBinary;
        break;
      default:
        c.type = f.length > kMaxTextWidth ? dbMemo : dbText;
        c.size = std::min(f.length, kMaxTextWidth);
        break;
    }
    if (c.type != dbText) c.size = FieldInfo::DefaultSize(c.type);
    table.columns.push_back(c);
  }

  const qsizetype available = (b.size() - header_size) / record_size;
  const qsizetype count = std::min(record_count, available);
  for (qsizetype r = 0; r < count; ++r) {
    const qsizetype at = header_size + r * record_size;
    if (b[at] == '*') continue;  // deleted
    std::vector<rtl::Variant> row;
    for (const DbfField &f : fields) {
      const QByteArray cell = b.mid(at + f.offset, f.length);
      const QByteArray trimmed = cell.trimmed();
      rtl::Variant v = rtl::Variant::Null();
      switch (f.type) {
        case 'N':
        case 'F': {
          bool ok = false;
          const double d = trimmed.toDouble(&ok);
          // A number the column's kind cannot hold ("1e99" in a field of
          // whole numbers) is no number of it: Null, as an unreadable one.
          if (!ok || !std::isfinite(d)) break;
          if (f.decimals != 0 || f.length > kMaxLongDigits)
            v = d;
          else if (std::fabs(d) < kLongLimit)
            v = static_cast<int>(d);
          break;
        }
        case 'I':
          v = static_cast<int>(Le32(cell, 0));
          break;
        case 'Y': {
          qint64 scaled = 0;
          std::memcpy(&scaled, cell.constData(), std::min<size_t>(sizeof scaled, static_cast<size_t>(cell.size())));
          // Ten-thousandths in 64 bits: read as a number, the column
          // becomes currency below when every amount fits the engine's.
          v = static_cast<double>(scaled) / kCurrencyScale;
          break;
        }
        case 'L':
          if (!trimmed.isEmpty() && QByteArray("TtYy").contains(trimmed[0])) v = true;
          if (!trimmed.isEmpty() && QByteArray("FfNn").contains(trimmed[0])) v = false;
          break;
        case 'D': {
          const QDate d = QDate::fromString(QString::fromLatin1(trimmed), QStringLiteral("yyyyMMdd"));
          if (d.isValid()) v = rtl::Variant::FromDate(rtl::FromQDate(d));
          break;
        }
        case 'T': {
          const quint32 day = Le32(cell, 0);
          if (day != 0 && QDate::fromJulianDay(day).isValid()) {
            const double date = rtl::FromQDate(QDate::fromJulianDay(day)) + Le32(cell, 4) / kMsPerDay;
            v = rtl::Variant::FromDate(date);
          }
          break;
        }
        case 'B':
          if (f.length == 8) {
            double d = 0;
            std::memcpy(&d, cell.constData(), sizeof d);
            v = d;
            break;
          }
          [[fallthrough]];
        case 'M':
        case 'G':
        case 'P': {
          bool ok = true;
          const quint32 number = f.length == 4 ? Le32(cell, 0) : trimmed.toUInt(&ok);
          if (!ok || number == 0) break;
          // A memo field's value is text whatever its block calls itself
          // (a FoxPro picture block under a memo field); the binary kinds
          // keep their bytes.
          bool text = true;
          const QByteArray body = memo.Read(file, number, &text);
          v = f.type == 'M' ? rtl::Variant(decode(body)) : rtl::Variant(body);
          break;
        }
        default: {
          QByteArray t = cell;
          while (t.endsWith(' ') || t.endsWith('\0')) t.chop(1);
          if (!t.isEmpty()) v = decode(t);
        }
      }
      row.push_back(v);
    }
    table.rows.push_back(std::move(row));
  }
  for (size_t c = 0; c < fields.size(); ++c)
    if (fields[c].type == 'Y') CurrencyOrNumbers(table, c);
  return table;
}

// NOLINTEND(readability-magic-numbers)

}  // namespace jet::isam
