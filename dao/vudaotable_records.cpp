// The table's record engine: row buffers holding every column as text,
// reading a row from the engine, field values, cursor movement, record
// numbers and the record count.
#include <charconv>
#include <cmath>
#include <limits>

#include "dao/vudaodatabase.h"
#include "dao/vudaotable.h"
#include "platform/jet/engine.h"
#include "platform/rtl/cp1252.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/ignorefailure.h"
#include "platform/rtl/oemcodepage.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/typinfo.h"

namespace dao {

using rtl::IgnoreFailure;

namespace {

// Locale-free number text that reads back to the same double.
QString DoubleText(double v) {
  // std::to_chars with no precision writes the shortest text that reads back to the same double,
  // always with '.' and never with thousands separators. For example, 0.1 becomes "0.1" and 1e21
  // becomes "1e+21". The 64 chars hold the longest such form.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

// Reads what DoubleText wrote without the locale machinery, which costs
// more than the rest of reading a value; anything else (blanks, words,
// values out of the normal range) takes the general road.
bool ParseNumberText(const QString &text, double &out) {
  // Texts longer than 40 chars go the general road. The stack buffer has the same size, so the
  // copy loop below always stays inside it.
  constexpr qsizetype kLongest = 40;
  if (text.isEmpty() || text.size() > kLongest) return false;
  char buf[kLongest];
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const bool number_char = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E';
    if (!number_char) return false;
    buf[i] = static_cast<char>(c);
  }
  double d = 0;
  // std::from_chars takes no leading '+', so "+1" fails here and falls through to the general
  // road. A '+' after the exponent, as in "1e+21", is read.
  const auto res = std::from_chars(buf, buf + text.size(), d);
  // The text is refused when it fails to parse or when chars are left over: "1-2" stops at the
  // '-'. It is also refused when the result is subnormal or out of range: "1e400" reports
  // result_out_of_range. Zero is let through even though it is not normal.
  if (res.ec != std::errc() || res.ptr != buf + text.size() || (d != 0 && !std::isnormal(d))) return false;
  out = d;
  return true;
}

bool ParseDouble(const QString &text, double &out) {
  if (ParseNumberText(text, out)) return true;
  bool ok = false;
  out = text.toDouble(&ok);
  if (ok) return true;
  return rtl::TryStrToFloat(text, out);
}

// These are the four column types whose content the blob stream handles, memos and byte blobs
// alike.
bool IsBlobType(vcl::TFieldType t) {
  return t == vcl::ftBlob || t == vcl::ftMemo || t == vcl::ftGraphic || t == vcl::ftFmtMemo;
}

}  // namespace

// ---------------------------------------------------------------------------
// Buffers.

vcl::TRecordBuffer TVuDaoTable::AllocRecordBuffer() {
  // A fresh buffer has one null text per field def, no column marked changed, and a Null in each
  // calc slot. Read and Pending stay empty, so no value waits to be made text until ReadRecord
  // fills them.
  auto *b = new TVuRecInfo;
  const int n = FieldDefs().Count();
  for (int i = 0; i < n; ++i) b->Values << QString();
  b->Changed.assign(static_cast<size_t>(n), false);
  b->CalcValues.assign(static_cast<size_t>(CalcFieldsSize()), rtl::Variant::Null());
  return b;
}

// The buffer is taken by reference, so the caller's pointer is nulled along with the delete.
void TVuDaoTable::FreeRecordBuffer(vcl::TRecordBuffer &buffer) {
  delete static_cast<TVuRecInfo *>(buffer);
  buffer = nullptr;
}

void TVuDaoTable::ClearCalcFields(vcl::TRecordBuffer buffer) { vcl::TDataSet::ClearCalcFields(buffer); }

// The deferred state (Read and Pending) is copied too. A copied buffer can therefore still make
// its pending texts later, and ValueText gives the same text from either copy.
void TVuDaoTable::CopyRecInfo(const TVuRecInfo *from, TVuRecInfo *to) const {
  to->Position = from->Position;
  to->Values = from->Values;
  to->Read = from->Read;
  to->Pending = from->Pending;
  to->Changed = from->Changed;
  to->Bookmark = from->Bookmark;
  to->BookmarkFlag = from->BookmarkFlag;
  to->CalcValues = from->CalcValues;
}

void TVuDaoTable::DropOldValues() {
  delete old_values_;
  old_values_ = nullptr;
}

// The active record's contents are kept as the old values, which dsOldValue reads through
// GetActiveRecordBuffer. They are not kept when the buffer being initialised is the active buffer
// itself, since it is about to be overwritten.
void TVuDaoTable::InternalInitRecord(vcl::TRecordBuffer buffer) {
  TVuRecInfo *b = Rec(buffer);
  TVuRecInfo *active = State() != vcl::dsInactive && BufferedRecordCount() > 0 ? Rec(ActiveBuffer()) : nullptr;
  DropOldValues();
  if (active && active != b) {
    old_values_ = new TVuRecInfo;
    CopyRecInfo(active, old_values_);
  }
  const int n = FieldDefs().Count();
  b->Values = QStringList();
  b->Read.clear();
  b->Pending.clear();
  // Each column starts from the cached default text. Columns past the end of default_values_ start
  // empty.
  for (int i = 0; i < n; ++i) b->Values << (i < default_values_.size() ? default_values_[i] : QString());
  b->Changed.assign(static_cast<size_t>(n), false);
  // A data field with a DefaultExpression overrides the cached default. ConvertDefault gets the
  // column's engine type, or 10 when none is known. If it yields nothing, the raw expression is
  // used. The result is stored back into default_values_, which the blob stream falls back on for
  // a new row. The column is marked Changed so that Post writes it.
  for (int i = 0; i < FieldCount(); ++i) {
    vcl::TField *f = Fields()[i];
    if (f->FieldKind() != vcl::fkData || f->DefaultExpression().isEmpty()) continue;
    const int k = f->FieldNo() - 1;
    if (k < 0 || k >= n) continue;
    const QString text =
        ConvertDefault(f->DefaultExpression(),
                       k < static_cast<int>(engine_types_.size()) ? engine_types_[static_cast<size_t>(k)] : 10);
    const QString value = text.isEmpty() ? f->DefaultExpression() : text;
    if (k < default_values_.size()) default_values_[k] = value;
    b->Values[k] = value;
    b->Changed[static_cast<size_t>(k)] = true;
  }
  // A new row has no bookmark and Position -1. The blob stream takes either of these as a new row
  // and reads its content from the buffer, not from the engine.
  b->BookmarkFlag = vcl::bfInserted;
  b->Bookmark.clear();
  b->Position = -1;
}

// Field numbers are 1-based, so field 1 maps to index 0. Any number outside the field defs maps to
// -1, and every caller tests for that.
int TVuDaoTable::FieldIndex(const vcl::TField *field) const {
  if (!field) return -1;
  const int k = field->FieldNo() - 1;
  return k >= 0 && k < Defs().Count() ? k : -1;
}

// ---------------------------------------------------------------------------
// Reading a row.

QString TVuDaoTable::EncodeText(const QString &text, bool encode) const {
  // With no encrypter, or with its use switched off, texts pass through unchanged in both
  // directions.
  if (!use_encrypter_ || !encrypter_) return text;
  // Encoding writes the text to the encrypter's DecodedString property and reads back
  // EncodedString. Decoding does the reverse. Both go through the properties by name.
  if (encode) {
    vcl::SetStrProp(encrypter_, QStringLiteral("DecodedString"), text);
    return vcl::GetStrProp(encrypter_, QStringLiteral("EncodedString"));
  }
  vcl::SetStrProp(encrypter_, QStringLiteral("EncodedString"), text);
  return vcl::GetStrProp(encrypter_, QStringLiteral("DecodedString"));
}

// Returns false only when the engine reports the row as deleted, whether while reading the
// bookmark, the values or a field size. Any other read failure leaves the row as Nulls and still
// returns true. A null source reads the table's own recordset. own_recordset lets field sizes come
// from field_objects_.
bool TVuDaoTable::ReadRecord(TVuRecInfo *b, bool own_recordset, jet::Recordset *source) {
  jet::Recordset &rs = source ? *source : *recordset_;
  // Rows read from the file are read anew when another program changed it;
  // the rows of a copy are the same whatever the file became.
  if (!rs.IsCopy()) database_->Idle();
  // The bookmark goes into the bytes the buffer holds; a row without one
  // leaves none.
  if (bookmarkable_) {
    try {
      // At BOF or EOF there is no current row, so no bookmark is read.
      if (!rs.Bof() && !rs.Eof())
        rs.ReadBookmark(b->Bookmark);
      else
        b->Bookmark.clear();
    } catch (const jet::EJetError &e) {
      b->Bookmark.clear();
      if (e.Number() == jet::kErrRecordDeleted) return false;
    } catch (...) {
      b->Bookmark.clear();
      throw;
    }
  } else {
    b->Bookmark.clear();
  }
  // The position is whatever current_position_ holds. Callers such as GetRecord move the cursor
  // and update the counter before reading.
  b->Position = current_position_;
  b->BookmarkFlag = vcl::bfCurrent;
  const int n = FieldDefs().Count();
  // The list is rebuilt only when the field count differs. Otherwise the existing strings are
  // reused and reassigned below.
  if (b->Values.size() != n) {
    b->Values = QStringList();
    for (int i = 0; i < n; ++i) b->Values << QString();
  }
  b->Changed.assign(static_cast<size_t>(n), false);
  // Plain values wait as they came until their text is asked for; with an
  // encrypter, which decodes texts as they are read, every text is made now.
  const bool deferred = !use_encrypter_ || !encrypter_;
  b->Read.resize(deferred ? static_cast<size_t>(n) : 0);
  b->Pending.assign(deferred ? static_cast<size_t>(n) : 0, false);
  // The row's values are taken at once, into the buffer where they wait; a
  // row the engine cannot give reads as Nulls, as each of its fields would.
  // Columns read by their size only leave the engine's own row to be read
  // from (the size is asked of the field).
  const int count = std::min(n, rs.FieldCount());
  // The scan stops at the first memo or byte-blob column that is not cached. One such column is
  // enough to make the whole row use CurrentValues instead of ReadCurrentValues.
  bool sized = false;
  for (int i = 0; i < count && !sized; ++i) {
    const vcl::TFieldType type = ColumnType(i);
    sized = ((type == vcl::ftMemo || type == vcl::ftFmtMemo) && !cache_memos_) ||
            ((type == vcl::ftBlob || type == vcl::ftGraphic) && !cache_blobs_);
  }
  std::vector<rtl::Variant> made_now;
  // When deferred, the row is read straight into b->Read, so the values stay in the buffer.
  // Otherwise they go into a local vector that disappears when the function returns.
  std::vector<rtl::Variant> &row = deferred ? b->Read : made_now;
  try {
    if (count > 0) {
      if (sized)
        row = rs.CurrentValues();
      else
        rs.ReadCurrentValues(row);
    }
  } catch (const jet::EJetError &e) {
    // A deleted row aborts the read. Any other failure empties the row, and the resize below turns
    // it into all Nulls.
    if (e.Number() == jet::kErrRecordDeleted) return false;
    row.clear();
  } catch (const rtl::Exception &) {
    row.clear();
  }
  // Padding to n with empty variants makes every slot valid to index, including slots for fields
  // the recordset lacks.
  row.resize(static_cast<size_t>(n));
  QString *texts = b->Values.data();
  for (int i = 0; i < count; ++i) {
    const auto slot = static_cast<size_t>(i);
    const vcl::TFieldType type = ColumnType(i);
    const bool memo = type == vcl::ftMemo || type == vcl::ftFmtMemo;
    const bool blob = type == vcl::ftBlob || type == vcl::ftGraphic;
    QString &text = texts[i];
    rtl::Variant &v = row[slot];
    // For an uncached memo or blob, the text holds only the size in bytes as a decimal, for
    // example "1024", or is empty for no content. The content itself is fetched later by the blob
    // stream. Its read value is dropped.
    if ((memo && !cache_memos_) || (blob && !cache_blobs_)) {
      // The table's own field objects are used when the row comes from the table's recordset and
      // an object exists for the slot. Otherwise the field is taken from the source recordset.
      jet::Field &f = own_recordset && slot < field_objects_.size() ? *field_objects_[slot] : rs.Fields(i);
      int size = 0;
      try {
        size = f.FieldSize();
      } catch (const jet::EJetError &e) {
        if (e.Number() == jet::kErrRecordDeleted) return false;
      }
      text = size > 0 ? QString::number(size) : QString();
      v = rtl::Variant();
      continue;
    }
    // Scalars are left pending and are turned into text by ValueText on demand. The text is
    // cleared only when it is not already null, which avoids a needless write. A null value is
    // never marked pending, so it reads as empty text at no cost.
    if (deferred && !memo && !blob) {
      if (!text.isNull()) text = QString();
      if (v.IsEmptyOrNull())
        v = rtl::Variant();
      else
        b->Pending[slot] = true;
      continue;
    }
    // The text is made now. Memo content is read from CP1252 bytes or from a string. Blob bytes
    // are taken as Latin-1. Both are decoded by the encrypter. For other types only ftString texts
    // are decoded.
    QString made;
    if (!v.IsEmptyOrNull()) {
      if (memo) {
        made = v.Type() == rtl::VarType::Bytes ? rtl::FromCp1252(v.AsBytes()) : v.AsString();
        made = EncodeText(made, false);
      } else if (blob) {
        made = QString::fromLatin1(v.AsBytes());
        made = EncodeText(made, false);
      } else {
        made = TextFromValue(v, type, slot < guid_fields_.size() && guid_fields_[slot]);
        if (type == vcl::ftString) made = EncodeText(made, false);
      }
    }
    text = made;
    // The read value is released once its text is made. So for a cached memo or blob read in
    // deferred mode, only Values holds the content.
    v = rtl::Variant();
  }
  // Fields the recordset does not have keep no value.
  for (size_t i = static_cast<size_t>(count); i < row.size(); ++i) row[i] = rtl::Variant();
  if (!deferred) b->Read.clear();
  return true;
}

// A pending value is turned into text the first time it is asked for, and its Read slot is then
// freed. Later calls return the stored text. The reference points into b->Values and stays valid
// only until that list changes.
const QString &TVuDaoTable::ValueText(TVuRecInfo *b, int k) {
  const auto i = static_cast<size_t>(k);
  if (i < b->Pending.size() && b->Pending[i]) {
    const bool guid = i < guid_fields_.size() && guid_fields_[i];
    b->Values[k] = TextFromValue(b->Read[i], ColumnType(k), guid);
    b->Pending[i] = false;
    b->Read[i] = rtl::Variant();
  }
  return b->Values[k];
}

// Returns nullopt whenever the distinct engine values alone cannot give the texts the grid would
// show. That covers a filter event hiding rows, an encrypter decoding texts, no bookmarks,
// forward-only, not browsing, and any field that is foreign, not data, has OnGetText, or is a
// blob. Null entries are skipped and get an empty list.
std::optional<std::vector<QStringList>> TVuDaoTable::DistinctDisplayTexts(const std::vector<vcl::TField *> &fields) {
  if (!Active() || State() != vcl::dsBrowse || !recordset_ || FilterEventActive() || (use_encrypter_ && encrypter_) ||
      !bookmarkable_ || table_type_ == jet::dbOpenForwardOnly)
    return std::nullopt;
  std::vector<int> ordinals;
  for (vcl::TField *f : fields) {
    if (f == nullptr) continue;
    const int k = FieldIndex(f);
    if (f->DataSet() != this || f->FieldKind() != vcl::fkData || f->OnGetText || IsBlobType(f->DataType()) || k < 0 ||
        k >= recordset_->FieldCount())
      return std::nullopt;
    ordinals.push_back(k);
  }
  // One value list comes back per ordinal, in order. `next` below walks these lists in step with
  // the non-null fields.
  const std::vector<std::vector<rtl::Variant>> values = recordset_->DistinctValues(ordinals);
  // Each value is put in a scratch row as a row read from the engine holds
  // it, and its field makes the text from there, as it does for a record.
  const int n = FieldDefs().Count();
  // The scratch row is made the filter buffer under dsFilter. Each field's DisplayText then reads
  // the scratch row instead of a record of the table, and goes through the same pending-value path
  // as an engine row.
  vcl::TRecordBuffer scratch = AllocRecordBuffer();
  TVuRecInfo *b = Rec(scratch);
  b->Read.assign(static_cast<size_t>(n), rtl::Variant());
  b->Pending.assign(static_cast<size_t>(n), false);
  const vcl::TRecordBuffer saved_filter = FilterBuffer();
  SetFilterBuffer(scratch);
  const vcl::TDataSetState saved = SetTempState(vcl::dsFilter);
  // The destructor runs on every exit, including a throw from DistinctValues or DisplayText. It
  // puts back the state and the filter buffer, then frees the scratch row, in the reverse order of
  // setup.
  struct Restore {
    TVuDaoTable *table;
    vcl::TRecordBuffer filter, scratch;
    vcl::TDataSetState state;
    ~Restore() {
      table->RestoreState(state);
      table->SetFilterBuffer(filter);
      table->FreeRecordBuffer(scratch);
    }
  } restore{this, saved_filter, scratch, saved};
  std::vector<QStringList> texts(fields.size());
  size_t next = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    vcl::TField *f = fields[i];
    if (f == nullptr) continue;
    const auto k = static_cast<size_t>(FieldIndex(f));
    for (const rtl::Variant &v : values[next]) {
      // The text is cleared and the value is left pending, so GetFieldData reads it from Read. A
      // null value is not marked pending and reads as an empty text.
      b->Values[static_cast<int>(k)].clear();
      b->Pending[k] = !v.IsEmptyOrNull();
      b->Read[k] = v;
      QString text;
      IgnoreFailure("a value that cannot be shown is as wide as nothing", [&] { text = f->DisplayText(); });
      texts[i] << text;
    }
    ++next;
  }
  return texts;
}

// A typed value (an engine value or a field's value) as value text.
QString TVuDaoTable::TextFromValue(const rtl::Variant &v, vcl::TFieldType type, bool guid) const {
  // The same types map to the same text forms that ValueFromText reads back. For each typed value
  // the text and the value are interchangeable.
  if (v.IsEmptyOrNull()) return QString();
  switch (type) {
    case vcl::ftString:
    case vcl::ftFixedChar:
    case vcl::ftWideString:
      return v.AsString();
    case vcl::ftSmallint:
    case vcl::ftInteger:
    case vcl::ftWord:
    case vcl::ftAutoInc:
    case vcl::ftLargeint:
      // Integer text given as a string is trimmed and read as a whole number, so " 42 " becomes
      // "42". Failing that, it is read as a number and rounded, so "2.5" becomes "3". Failing
      // both, the string is kept as it came.
      if (v.Type() == rtl::VarType::String) {
        bool ok = false;
        const qint64 i = v.AsString().trimmed().toLongLong(&ok);
        if (ok) return QString::number(i);
        double d = 0;
        if (ParseDouble(v.AsString().trimmed(), d)) return QString::number(std::llround(d));
        return v.AsString();
      }
      // std::llround rounds halves away from zero, so 2.5 becomes "3" and -2.5 becomes "-3".
      if (v.Type() == rtl::VarType::Double || v.Type() == rtl::VarType::Currency)
        return QString::number(std::llround(v.AsDouble()));
      return QString::number(v.AsInt64());
    case vcl::ftBoolean:
      // Only text that BooleanTextValue reads as 0 gives "False". Text it cannot read at all gives
      // "True".
      if (v.Type() == rtl::VarType::String) {
        const std::optional<int> b = BooleanTextValue(v.AsString());
        return b && *b == 0 ? QStringLiteral("False") : QStringLiteral("True");
      }
      return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case vcl::ftFloat:
    case vcl::ftCurrency:
    case vcl::ftBCD:
      // Number text given as a string is rewritten in DoubleText's locale-free form, so it reads
      // back through the fast road. Unreadable text is kept as it came.
      if (v.Type() == rtl::VarType::String) {
        double d = 0;
        if (ParseDouble(v.AsString().trimmed(), d)) return DoubleText(d);
        return v.AsString();
      }
      return DoubleText(v.AsDouble());
    // A date becomes its day number followed by " 0", meaning no milliseconds. A time uses
    // DateDelta as its day. This is the "day milliseconds" pair that SplitTimeStampText reads back
    // in ValueFromText.
    case vcl::ftDate: {
      const rtl::TTimeStamp ts = rtl::DateTimeToTimeStamp(v.AsDateTime());
      return QStringLiteral("%1 0").arg(ts.Date);
    }
    case vcl::ftTime: {
      const rtl::TTimeStamp ts = rtl::DateTimeToTimeStamp(v.AsDateTime());
      return QStringLiteral("%1 %2").arg(rtl::DateDelta).arg(ts.Time);
    }
    case vcl::ftDateTime:
      return TimeStampText(v.AsDateTime());
    case vcl::ftBytes:
    case vcl::ftVarBytes:
      // A GUID column gives the canonical GUID text from raw bytes or from readable GUID text.
      // Anything else becomes an empty text, that is, no value.
      if (guid) {
        if (v.Type() == rtl::VarType::Bytes) return GuidText(v.AsBytes());
        if (const std::optional<QByteArray> g = GuidBytes(v.AsString())) return GuidText(*g);
        return QString();
      }
      return QString::fromLatin1(v.AsBytes());
    case vcl::ftMemo:
    case vcl::ftFmtMemo:
      // Memo content given as bytes is taken as CP1252, the same way ReadRecord makes memo text.
      return v.Type() == rtl::VarType::Bytes ? rtl::FromCp1252(v.AsBytes()) : v.AsString();
    case vcl::ftBlob:
    case vcl::ftGraphic:
      return QString::fromLatin1(v.AsBytes());
    default:
      // For other types, a date value still gets the time-stamp form and anything else goes
      // through VarToStr.
      if (v.Type() == rtl::VarType::Date) return TimeStampText(v.AsDateTime());
      return rtl::VarToStr(v);
  }
}

// Value text back to the field's native value. `ok` false: the text does
// not read as the type (the caller's value stays untouched).
rtl::Variant TVuDaoTable::ValueFromText(const QString &text, vcl::TFieldType type, bool guid, bool *ok) const {
  *ok = true;
  // Each branch refuses, with *ok false and an empty variant, exactly the texts its type cannot
  // read. Text, memo, blob and non-GUID byte types always succeed.
  switch (type) {
    case vcl::ftString:
    case vcl::ftFixedChar:
    case vcl::ftWideString:
      return rtl::Variant(text);
    case vcl::ftSmallint:
    case vcl::ftInteger:
    case vcl::ftWord:
    case vcl::ftAutoInc:
    case vcl::ftLargeint: {
      bool good = false;
      // toInt fails on texts such as "3.7" or "1e3". Those are read as numbers and rounded, so
      // "3.7" becomes 4.
      const int i = text.toInt(&good);
      if (good) return rtl::Variant(i);
      double d = 0;
      if (ParseDouble(text, d)) return rtl::Variant(static_cast<int>(std::lround(d)));
      *ok = false;
      return {};
    }
    case vcl::ftBoolean: {
      const std::optional<int> b = BooleanTextValue(text);
      if (!b) {
        *ok = false;
        return {};
      }
      // Any nonzero reading counts as true.
      return rtl::Variant(*b != 0);
    }
    case vcl::ftFloat:
    case vcl::ftCurrency:
    case vcl::ftBCD: {
      double d = 0;
      if (!ParseDouble(text, d)) {
        *ok = false;
        return {};
      }
      return rtl::Variant(d);
    }
    case vcl::ftDate:
    case vcl::ftTime:
    case vcl::ftDateTime: {
      int day = 0, ms = 0;
      if (!SplitTimeStampText(text, day, ms)) {
        *ok = false;
        return {};
      }
      rtl::TTimeStamp ts;
      // A time always gets DateDelta as its day and a date always gets 0 ms, whatever the text
      // held. Then day ≤ 0 or ms outside [0, MSecsPerDay) is refused. For example, "0 500" for a
      // date-time is refused because of its day 0.
      ts.Date = type == vcl::ftTime ? rtl::DateDelta : day;
      ts.Time = type == vcl::ftDate ? 0 : ms;
      if (ts.Date <= 0 || ts.Time < 0 || ts.Time >= rtl::MSecsPerDay) {
        *ok = false;
        return {};
      }
      return rtl::Variant::FromDate(rtl::TimeStampToDateTime(ts));
    }
    case vcl::ftBytes:
    case vcl::ftVarBytes:
      if (guid) {
        const std::optional<QByteArray> g = GuidBytes(text);
        if (!g) {
          *ok = false;
          return {};
        }
        return rtl::Variant(*g);
      }
      return rtl::Variant(text.toLatin1());
    case vcl::ftMemo:
    case vcl::ftFmtMemo:
      // Memo text stays a string, while byte-blob text goes back to Latin-1 bytes.
      return rtl::Variant(text);
    case vcl::ftBlob:
    case vcl::ftGraphic:
      return rtl::Variant(text.toLatin1());
    default:
      return rtl::Variant(text);
  }
}

// ---------------------------------------------------------------------------
// Field values.

vcl::TRecordBuffer TVuDaoTable::GetActiveRecordBuffer() const {
  // In dsSetKey there is no buffer, so GetFieldData reports no value and SetFieldData does
  // nothing. dsOldValue reads the snapshot taken by InternalInitRecord, or falls back to the
  // active buffer when there is none.
  switch (State()) {
    case vcl::dsSetKey:
      return nullptr;
    case vcl::dsOldValue:
      return old_values_ ? old_values_ : ActiveBuffer();
    default:
      return vcl::TDataSet::GetActiveRecordBuffer();
  }
}

// The native value a field gives for engine value `v` of a row read and
// not yet made text, straight from `v`: the same value as going through
// the value text and back (a number's text reads back to the same number,
// a time stamp's text to the same day and milliseconds). kByText where the
// text could tell otherwise (text values, which may be empty, values given
// as text, numbers out of the plain range): those take the text's road.
// Without `out` the value is only judged, not made.
TVuDaoTable::NativeRead TVuDaoTable::NativeFromRead(const rtl::Variant &v, vcl::TFieldType type, rtl::Variant *out) {
  // Only integer, int64, double and currency variants count as numbers here. Strings and other
  // kinds of value are sent along the text road by the number types.
  const rtl::VarType kind = v.Type();
  const bool number = kind == rtl::VarType::Integer || kind == rtl::VarType::Int64 || kind == rtl::VarType::Double ||
                      kind == rtl::VarType::Currency;
  switch (type) {
    case vcl::ftFloat:
    case vcl::ftCurrency:
    case vcl::ftBCD: {
      // Subnormal, infinite and NaN values take the text road, the same values ParseNumberText
      // refuses. The direct result therefore matches reading the text back.
      if (!number) return NativeRead::kByText;
      const double d = v.AsDouble();
      if (d != 0 && !std::isnormal(d)) return NativeRead::kByText;
      if (out) *out = rtl::Variant(d);
      return NativeRead::kValue;
    }
    case vcl::ftSmallint:
    case vcl::ftInteger:
    case vcl::ftWord:
    case vcl::ftAutoInc:
    case vcl::ftLargeint: {
      if (!number) return NativeRead::kByText;
      qint64 i = 0;
      // A double beyond int range, or not finite, takes the text road. Otherwise it is rounded
      // with llround, so 2.5 becomes 3, just as TextFromValue would write "3" and toInt would read
      // it back.
      if (kind == rtl::VarType::Double || kind == rtl::VarType::Currency) {
        const double d = v.AsDouble();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<int>::max()) return NativeRead::kByText;
        i = std::llround(d);
      } else {
        i = v.AsInt64();
      }
      // Integers outside int range take the text road, where the general parse decides.
      if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return NativeRead::kByText;
      if (out) *out = rtl::Variant(static_cast<int>(i));
      return NativeRead::kValue;
    }
    case vcl::ftBoolean:
      if (kind == rtl::VarType::String) return NativeRead::kByText;
      if (out) *out = rtl::Variant(v.AsBoolean());
      return NativeRead::kValue;
    case vcl::ftDate:
    case vcl::ftTime:
    case vcl::ftDateTime: {
      if (kind == rtl::VarType::String) return NativeRead::kByText;
      // ftTime forces the day and ftDate zeroes the time, matching what ValueFromText does with
      // the text TextFromValue would write.
      rtl::TTimeStamp ts = rtl::DateTimeToTimeStamp(v.AsDateTime());
      if (type == vcl::ftTime) ts.Date = rtl::DateDelta;
      if (type == vcl::ftDate) ts.Time = 0;
      // What the text would not read back as a time stamp is no value.
      if (ts.Date <= 0 || ts.Time < 0 || ts.Time >= rtl::MSecsPerDay) return NativeRead::kNone;
      if (out) *out = rtl::Variant::FromDate(rtl::TimeStampToDateTime(ts));
      return NativeRead::kValue;
    }
    default:
      return NativeRead::kByText;
  }
}

// Returns whether the field has a value. Calculated and lookup fields go to the base class.
// Unknown fields, a missing buffer, an empty text or unreadable text all give false. A null
// `value` asks only whether a value is present and makes nothing.
bool TVuDaoTable::GetFieldData(vcl::TField *field, rtl::Variant *value) {
  if (field->FieldKind() == vcl::fkCalculated || field->FieldKind() == vcl::fkLookup)
    return vcl::TDataSet::GetFieldData(field, value);
  vcl::TRecordBuffer buffer = GetActiveRecordBuffer();
  const int k = FieldIndex(field);
  if (!buffer || k < 0) return false;
  TVuRecInfo *b = Rec(buffer);
  if (k >= b->Values.size()) return false;
  const auto slot = static_cast<size_t>(k);
  const vcl::TFieldType type = ColumnType(k);
  // This fast path is taken only for values still pending from ReadRecord. Once a value has been
  // made text, or set by SetFieldData, the text road below is used.
  if (slot < b->Pending.size() && b->Pending[slot]) {
    // A value read and not made text yet is given without the round trip
    // through its text.
    const rtl::Variant &read = b->Read[slot];
    // A string value for a text column is the text itself. The empty check uses StringView, so no
    // QString copy is made.
    if ((type == vcl::ftString || type == vcl::ftFixedChar || type == vcl::ftWideString) &&
        read.Type() == rtl::VarType::String) {
      // The text is the value; an empty one is none (told apart without a
      // copy of the text).
      if (read.StringView().isEmpty()) return false;
      if (value) *value = translation_ ? TranslatedText(field, read, false) : read;
      return true;
    }
    // The value goes straight to the caller unless it is to be translated.
    rtl::Variant native;
    // Without translation, the native value is written straight into the caller's variant, or only
    // judged when that is null. With translation, it lands in `native` first and is converted from
    // OEM on its way out.
    rtl::Variant *into = value && translation_ ? &native : value;
    switch (NativeFromRead(read, type, into)) {
      case NativeRead::kByText:
        break;
      case NativeRead::kNone:
        // The text of such a value is never empty, even where it does not
        // read back.
        return !value;
      case NativeRead::kValue:
        if (into == &native) *value = TranslatedText(field, native, false);
        return true;
    }
  }
  // From here on, the field's text is made if it is still pending, and the value is parsed from
  // it.
  const QString &text = ValueText(b, k);
  if (text.isEmpty()) return false;
  if (!value) return true;
  // Blob content is read through a stream, which takes the buffer's text when the value is
  // changed, cached or in a new row, and otherwise goes to the engine. Memo bytes are turned back
  // into a string as CP1252.
  if (IsBlobType(type)) {
    // Not cached or not: the blob stream knows where the content is.
    TVkBlobStream stream(field, vcl::bmRead);
    QByteArray bytes(static_cast<qsizetype>(stream.Size()), '\0');
    stream.Read(bytes.data(), bytes.size());
    if (type == vcl::ftMemo || type == vcl::ftFmtMemo)
      *value = rtl::Variant(rtl::FromCp1252(bytes));
    else
      *value = rtl::Variant(bytes);
    return true;
  }
  // Text that does not read as the column's type counts as no value.
  bool ok = true;
  const rtl::Variant v =
      ValueFromText(text, type, k < static_cast<int>(guid_fields_.size()) && guid_fields_[static_cast<size_t>(k)], &ok);
  if (!ok) return false;
  *value = translation_ ? TranslatedText(field, v, false) : v;
  return true;
}

// With Translation the file holds text fields in the OEM set: what the
// engine gives is read as OEM and shown in ANSI, what is written goes to
// the engine in OEM.
rtl::Variant TVuDaoTable::TranslatedText(vcl::TField *field, const rtl::Variant &value, bool to_oem) {
  // The value comes back unchanged unless translation is on, the value is not null, and the field
  // is a TStringField that transliterates.
  if (!translation_ || value.IsEmptyOrNull()) return value;
  auto *text_field = dynamic_cast<vcl::TStringField *>(field);
  if (text_field == nullptr || !text_field->Transliterate()) return value;
  QByteArray out;
  // The conversion works on CP1252 bytes. The string goes to bytes, through Translate, and back to
  // a string.
  Translate(rtl::ToCp1252(value.AsString()), out, to_oem);
  return rtl::Variant(rtl::FromCp1252(out));
}

void TVuDaoTable::SetFieldData(vcl::TField *field, const rtl::Variant &value) {
  if (field->FieldKind() == vcl::fkCalculated || field->FieldKind() == vcl::fkLookup) {
    vcl::TDataSet::SetFieldData(field, value);
    return;
  }
  vcl::TRecordBuffer buffer = GetActiveRecordBuffer();
  const int k = FieldIndex(field);
  if (!buffer || k < 0) return;
  // Calculated states skip validation. Values written while calc fields are computed are not user
  // input.
  if (State() != vcl::dsCalcFields && State() != vcl::dsInternalCalc) field->Validate(value);
  if (field->ReadOnly() && State() != vcl::dsSetKey) return;
  TVuRecInfo *b = Rec(buffer);
  const vcl::TFieldType type = FieldDefs()[k]->DataType();
  const bool guid = k < static_cast<int>(guid_fields_.size()) && guid_fields_[static_cast<size_t>(k)];
  QString text;
  // An empty or null value stores an empty text, which reads back as no value. Memo text is stored
  // untranslated. Other values are translated to OEM first and then written in their value-text
  // form.
  if (!value.IsEmptyOrNull()) {
    if (type == vcl::ftMemo || type == vcl::ftFmtMemo)
      text = value.Type() == rtl::VarType::Bytes ? rtl::FromCp1252(value.AsBytes()) : value.AsString();
    else
      text = TextFromValue(TranslatedText(field, value, true), type, guid);
  }
  b->Values[k] = text;
  // Clearing Pending stops a stale read value from later replacing the new text in ValueText.
  // Marking Changed makes WriteColumns send the column on Post.
  if (static_cast<size_t>(k) < b->Pending.size()) b->Pending[static_cast<size_t>(k)] = false;
  if (static_cast<size_t>(k) < b->Changed.size()) b->Changed[static_cast<size_t>(k)] = true;
  if (NotifiesFieldChange()) DataEvent(vcl::deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

bool TVuDaoTable::GetCurrentRecord(vcl::TRecordBuffer buffer) {
  if (!Active() || IsEmpty() || !buffer) return false;
  CopyRecInfo(Rec(ActiveBuffer()), Rec(buffer));
  return true;
}

bool TVuDaoTable::GetCanModify() const { return Active() && !ReadOnly(); }

// The base conversion runs first. With translation on, its result is replaced by the OEM/ANSI
// conversion of the source, and the count returned is the size of that output.
int TVuDaoTable::Translate(const QByteArray &src, QByteArray &dest, bool to_oem) {
  const int n = vcl::TDataSet::Translate(src, dest, to_oem);
  if (!translation_) return n;
  // A buffer converted in place is converted all the same (a copy of the
  // source is taken first).
  const QByteArray source = src;
  dest = to_oem ? rtl::AnsiToOem(source) : rtl::OemToAnsi(source);
  return static_cast<int>(dest.size());
}

// ---------------------------------------------------------------------------
// Cursor.

bool TVuDaoTable::Forward() const {
  // A recordset is treated as forward-only when either its table type says so or the open options
  // ask for it.
  return table_type_ == jet::dbOpenForwardOnly || open_options_.Contains(dbForwardOnly);
}

// Any failure reads as BOF, and EngineEOF does the same for EOF. A recordset that cannot answer
// therefore counts as empty wherever both are tested.
bool TVuDaoTable::EngineBOF() const {
  try {
    return recordset_->Bof();
  } catch (...) {
    return true;
  }
}

bool TVuDaoTable::EngineEOF() const {
  try {
    return recordset_->Eof();
  } catch (...) {
    return true;
  }
}

vcl::TGetResult TVuDaoTable::GetRecord(vcl::TRecordBuffer buffer, vcl::TGetMode mode, bool) {
  if (!recordset_) return vcl::grError;
  // While a batch post runs with controls disabled, moves report EOF at once. Only the current row
  // and filter reads are still served.
  if (ControlsDisabled() && batch_mode_ && post_in_progress_ && mode != vcl::gmCurrent && !FilterEventActive())
    return vcl::grEOF;
  // A pending insert or engine edit has no engine row to read.
  if (State() == vcl::dsInsert) return vcl::grError;
  if (State() == vcl::dsEdit && recordset_->EditMode() == jet::dbEditInProgress) return vcl::grError;

  TVuRecInfo *b = Rec(buffer);
  // The loop runs again for a row deleted elsewhere, or one that AcceptRecord rejects, as long as
  // the mode is a move. It ends at an accepted row, at an end, or with an error for gmCurrent.
  for (;;) {
    vcl::TGetResult result = vcl::grOK;
    try {
      switch (mode) {
        case vcl::gmCurrent:
          if (recordset_->Bof()) result = vcl::grBOF;
          if (recordset_->Eof()) result = vcl::grEOF;
          break;
        case vcl::gmNext:
          // A forward-only recordset at position -1 is already on its first row, because
          // InternalFirst does not move it. The first gmNext therefore reads that row without
          // moving, and the position goes from -1 to 0.
          if (!(Forward() && current_position_ == -1) && !recordset_->Eof()) recordset_->MoveNext();
          if (recordset_->Eof()) {
            result = vcl::grEOF;
          } else {
            ++current_position_;
            ++fetch_position_;
          }
          break;
        case vcl::gmPrior:
          if (Forward()) {
            result = vcl::grBOF;
            break;
          }
          if (!recordset_->Bof()) recordset_->MovePrevious();
          if (recordset_->Bof()) {
            result = vcl::grBOF;
          } else {
            --current_position_;
            --fetch_position_;
          }
          break;
      }
    } catch (const jet::EJetError &e) {
      // A row deleted under the cursor gives grError. Any other engine error goes on to the
      // caller.
      if (e.Number() != jet::kErrRecordDeleted) throw;
      result = vcl::grError;
    }
    // At EOF the position is the index of the last row read, so 9 gives 10 known rows. Otherwise
    // the known count only grows.
    if (result == vcl::grEOF)
      known_rows_ = current_position_ + 1;
    else
      known_rows_ = std::max(known_rows_, current_position_);
    if (result != vcl::grOK) return result;
    if (!ReadRecord(b, true)) {
      // A row deleted elsewhere: skip it when moving, report it otherwise.
      if (mode == vcl::gmCurrent) return vcl::grError;
      continue;
    }
    if (AcceptRecord(buffer)) return vcl::grOK;
    if (mode == vcl::gmCurrent) return vcl::grError;
  }
}

// MoveFirst followed by MovePrevious leaves the cursor at BOF before row 0, so the next gmNext
// lands on row 0 and sets the position to 0. An empty recordset is left alone, and forward-only is
// never moved.
void TVuDaoTable::InternalFirst() {
  current_position_ = -1;
  fetch_position_ = -1;
  if (!recordset_ || Forward()) return;
  IgnoreFailure("an empty or moving recordset is read from its start anyway", [&] {
    if (recordset_->Bof() && recordset_->Eof()) return;
    recordset_->MoveFirst();
    recordset_->MovePrevious();
  });
}

// Moving to the last row makes the snapshot's RecordCount cover every row. If counting fails, the
// count is 0. The snapshot is closed either way.
int TVuDaoTable::SnapshotCount() {
  auto snap = recordset_->OpenRecordset(jet::dbOpenSnapshot, 0);
  int n = 0;
  IgnoreFailure("a snapshot that cannot be counted counts nothing", [&] {
    if (!(snap->Bof() && snap->Eof())) snap->MoveLast();
    n = snap->RecordCount();
  });
  IgnoreFailure("the counting snapshot is thrown away whatever its closing says", [&] { snap->Close(); });
  return n;
}

// An empty recordset leaves position -1. Forward-only walks to EOF while counting fetch_position_.
// The last MoveNext passes the end, so one is taken back unless the recordset was already at EOF.
// For example, on row 2 of 5 the count runs to 5 and back to 4, the last index.
void TVuDaoTable::InternalLast() {
  if (!recordset_) return;
  if (EngineBOF() && EngineEOF()) {
    current_position_ = -1;
    return;
  }
  if (Forward()) {
    const bool at_eof = EngineEOF();
    IgnoreFailure("a forward-only recordset read to its end is at its end", [&] {
      while (!recordset_->Eof()) {
        recordset_->MoveNext();
        ++fetch_position_;
      }
    });
    if (!at_eof) --fetch_position_;
    current_position_ = fetch_position_;
    return;
  }
  // MoveLast then MoveNext leaves the cursor past the end, with the position set to the count.
  // With 10 rows the position is 10, and the next gmPrior reads row 9. If the engine fails, the
  // position is left unchanged.
  const int previous = current_position_;
  int count = -1;
  try {
    recordset_->MoveLast();
    recordset_->MoveNext();
    count = recordset_->RecordCount();
  } catch (const jet::EJetError &) {
    return;
  }
  current_position_ = count;
  // For a table-type recordset, a count above the rows seen or below the former position is
  // checked against a snapshot. The snapshot count wins. A mismatch raises the repair warning when
  // that is enabled.
  if (recordset_->Type() == jet::dbOpenTable && (count > known_rows_ || count < previous)) {
    int checked = count;
    try {
      checked = SnapshotCount();
    } catch (const jet::EJetError &) {
      return;
    }
    current_position_ = checked;
    known_rows_ = checked;
    if (checked != count && warn_on_bad_database_)
      vcl::DatabaseError(QStringLiteral("Database %1 needs to be repaired and compacted!").arg(database_->Database()));
  }
}

// Only the first 4 bytes are used as the engine bookmark. When that row has been deleted, the
// table is reset to its start before the error goes on.
void TVuDaoTable::GotoBookmarkBytes(const QByteArray &bookmark) {
  try {
    recordset_->SetBookmark(bookmark.left(4));
  } catch (const jet::EJetError &e) {
    if (e.Number() == jet::kErrRecordDeleted) InternalFirst();
    throw;
  }
}

// Only current and inserted buffers move the cursor. A buffer's position is taken when it is
// known, or when the buffer is current.
void TVuDaoTable::InternalSetToRecord(vcl::TRecordBuffer buffer) {
  if (!buffer || !recordset_ || (EngineBOF() && EngineEOF())) return;
  TVuRecInfo *b = Rec(buffer);
  if (b->BookmarkFlag != vcl::bfCurrent && b->BookmarkFlag != vcl::bfInserted) return;
  const int old = current_position_;
  if (b->Position >= 0 || b->BookmarkFlag == vcl::bfCurrent) current_position_ = b->Position;
  if (Forward() || State() == vcl::dsSetKey) return;
  if (!bookmarkable_) {
    try {
      // With a filter event the relative move is not used. The throw goes straight to the absolute
      // move from the first row. Without a filter, old 3 and new 5 give Move(2), and a failing
      // move also falls back to MoveFirst then Move(5).
      if (FilterEventActive()) throw 0;
      if (current_position_ != old) recordset_->Move(current_position_ - old);
    } catch (...) {
      recordset_->MoveFirst();
      recordset_->Move(current_position_);
    }
    return;
  }
  // During an edit or insert the engine cursor stays where the edit opened it.
  if (State() == vcl::dsEdit || State() == vcl::dsInsert) return;
  if (b->Bookmark.size() < 4) return;
  try {
    GotoBookmarkBytes(b->Bookmark);
  } catch (const rtl::Exception &e) {
    InternalFirst();
    CursorPosChanged();
    vcl::DatabaseError(e.Message());
  }
}

void TVuDaoTable::InternalGotoBookmark(const vcl::TBookmark &bookmark) {
  if (!Active() && !recordset_)
    vcl::DatabaseError(QStringLiteral("TVuDaoTable.InternalGotoBookmark: Cannot goto Bookmark - Table is not Active"));
  if (bookmark.size() < 4) vcl::DatabaseError(QStringLiteral("Invalid Bookmark!"));
  if (!bookmarkable_) vcl::DatabaseError(QStringLiteral("Bookmarks are not supported!"));
  try {
    GotoBookmarkBytes(bookmark);
  } catch (const jet::EJetError &) {
    // Not one of the recordset's rows (or no longer one).
    vcl::DatabaseError(QStringLiteral("Invalid Bookmark!"));
  }
  // The engine's 0-based position replaces the counted one only when the engine gives one, that
  // is, when it is not negative.
  IgnoreFailure("a position the engine cannot tell is counted again on the next read", [&] {
    const int pos = recordset_->AbsolutePosition();
    if (pos >= 0) current_position_ = pos;
  });
}

// Trying the bookmark moves the cursor, so the cursor's own bookmark is saved first and put back
// afterwards. CursorPosChanged makes the dataset place the cursor again before its next use.
bool TVuDaoTable::BookmarkValid(const vcl::TBookmark &bookmark) {
  if (!Active() || IsEmpty() || !bookmarkable_ || bookmark.size() < 4) return false;
  QByteArray here;
  IgnoreFailure("without the cursor's bookmark the cursor is found again on the next read",
                [&] { here = recordset_->Bookmark(); });
  bool valid = false;
  IgnoreFailure("a bookmark the recordset refuses is not valid", [&] {
    recordset_->SetBookmark(bookmark.left(4));
    valid = true;
  });
  IgnoreFailure("the cursor is found again on the next read", [&] {
    if (!here.isEmpty()) recordset_->SetBookmark(here);
  });
  CursorPosChanged();
  return valid;
}

// ---------------------------------------------------------------------------
// Counting and numbering.

int TVuDaoTable::CountByWalking() {
  // Counts the rows the filter accepts by reading each one into a scratch buffer under dsBrowse.
  // State, position and scratch buffer are restored the same way on success and on failure.
  const vcl::TDataSetState saved = SetTempState(vcl::dsBrowse);
  const int position = current_position_;
  vcl::TRecordBuffer scratch = AllocRecordBuffer();
  int n = 0;
  try {
    InternalFirst();
    while (GetRecord(scratch, vcl::gmNext, false) == vcl::grOK) ++n;
  } catch (...) {
    FreeRecordBuffer(scratch);
    RestoreState(saved);
    current_position_ = position;
    CursorPosChanged();
    throw;
  }
  FreeRecordBuffer(scratch);
  RestoreState(saved);
  current_position_ = position;
  CursorPosChanged();
  return n;
}

int TVuDaoTable::RecordCount() {
  if (!Active() || !recordset_) return -1;
  if (Forward()) return -1;
  // With use_record_count_, the last count is reused until an insert, delete, refresh or post
  // marks it stale.
  if (use_record_count_ && !count_stale_) {
    known_rows_ = cached_count_;
    return cached_count_;
  }
  count_stale_ = false;
  int result = -1;
  if (EngineBOF() && EngineEOF()) {
    result = 0;
    current_position_ = -1;
  } else if (FilterEventActive()) {
    result = CountByWalking();
  } else {
    // The engine count is taken as it stands. For a table-type recordset that shows more rows than
    // were known, a snapshot count replaces it. A failing engine gives -1, which is cached like
    // any other count.
    try {
      result = recordset_->RecordCount();
      if (recordset_->Type() == jet::dbOpenTable && result > known_rows_) {
        const int checked = SnapshotCount();
        if (checked != result && warn_on_bad_database_)
          vcl::DatabaseError(
              QStringLiteral("Database %1 needs to be repaired and compacted!").arg(database_->Database()));
        result = checked;
      }
    } catch (const jet::EJetError &) {
      result = -1;
    }
  }
  cached_count_ = result;
  known_rows_ = result;
  return result;
}

// Record numbers are 1-based. -1 means none: inactive, inserting, switched off by use_get_rec_no_,
// or at BOF.
int TVuDaoTable::RecNo() {
  if (!Active() || !recordset_) return -1;
  if (State() == vcl::dsInsert) return -1;
  UpdateCursorPos();
  if (!use_get_rec_no_) return -1;
  if (current_position_ < -1) rec_no_stale_ = true;
  if (Forward()) return current_position_ + 1;
  if (EngineBOF()) return -1;
  // With a filter event, the number is how many accepted rows are read from the start up to the
  // row whose bookmark matches the active record. The walk always restores the table's state and
  // position afterwards.
  if (FilterEventActive()) {
    const QByteArray target = IsEmpty() ? QByteArray() : Rec(ActiveBuffer())->Bookmark;
    const vcl::TDataSetState saved = SetTempState(vcl::dsBrowse);
    vcl::TRecordBuffer scratch = AllocRecordBuffer();
    const int position = current_position_;
    int n = 0;
    bool found = false;
    IgnoreFailure("a row that cannot be read ends the count there", [&] {
      InternalFirst();
      while (GetRecord(scratch, vcl::gmNext, false) == vcl::grOK) {
        ++n;
        if (Rec(scratch)->Bookmark == target) {
          found = true;
          break;
        }
      }
    });
    FreeRecordBuffer(scratch);
    RestoreState(saved);
    current_position_ = position;
    CursorPosChanged();
    UpdateCursorPos();
    return found ? n : -1;
  }
  IgnoreFailure("a position the engine cannot tell keeps the one counted", [&] {
    const int pos = recordset_->AbsolutePosition();
    if (pos >= 0) current_position_ = pos;
  });
  // After a post marks the number stale, the refreshed position is written into the active buffer,
  // so later InternalSetToRecord calls use it.
  if (rec_no_stale_ && !IsEmpty()) Rec(ActiveBuffer())->Position = current_position_;
  rec_no_stale_ = false;
  return current_position_ + 1;
}

// A clone is placed on the bookmark, so the table's cursor never moves. The engine's 0-based
// position becomes a 1-based number, and any failure gives -1.
int TVuDaoTable::RecNoOfBookmark(const QByteArray &bookmark) {
  if (!recordset_ || bookmark.size() < 4) return -1;
  auto clone = recordset_->Clone();
  int pos = -1;
  IgnoreFailure("a row the engine cannot place has no number", [&] {
    clone->SetBookmark(bookmark.left(4));
    pos = clone->AbsolutePosition();
  });
  IgnoreFailure("the copy is thrown away whatever its closing says", [&] { clone->Close(); });
  return pos < 0 ? -1 : pos + 1;
}

void TVuDaoTable::SetRecNo(int value) {
  CheckBrowseMode();
  // Numbers below 1 are ignored without scrolling.
  if (!recordset_ || value < 1) return;
  CursorPosChanged();
  DoBeforeScroll();
  // With a filter event, the walk counts accepted rows until the value-th one. A number beyond the
  // last accepted row restores the old position and scrolls nowhere.
  if (FilterEventActive()) {
    const int position = current_position_;
    vcl::TRecordBuffer scratch = AllocRecordBuffer();
    int n = 0;
    bool reached = false;
    IgnoreFailure("a row that cannot be read ends the walk there", [&] {
      InternalFirst();
      while (GetRecord(scratch, vcl::gmNext, false) == vcl::grOK) {
        if (++n == value) {
          reached = true;
          break;
        }
      }
    });
    FreeRecordBuffer(scratch);
    if (!reached) {
      current_position_ = position;
      CursorPosChanged();
      UpdateCursorPos();
      DoAfterScroll();
      return;
    }
  } else {
    try {
      // Number 5 means MoveFirst and then Move(4), which reaches row index 4. Past the end, or on
      // an engine error, UpdateCursorPos puts the cursor back on the active record.
      recordset_->MoveFirst();
      recordset_->Move(value - 1);
      if (recordset_->Eof()) {
        // Past the end: stay where the table was.
        CursorPosChanged();
        UpdateCursorPos();
        DoAfterScroll();
        return;
      }
      current_position_ = value - 1;
    } catch (const jet::EJetError &) {
      CursorPosChanged();
      UpdateCursorPos();
      DoAfterScroll();
      return;
    }
  }
  // The dataset re-reads its buffers around the new row, keeping it in the middle.
  Resync(vcl::rmExact | vcl::rmCenter);
  DoAfterScroll();
}

void TVuDaoTable::SetBookmarkFlag(vcl::TRecordBuffer buffer, vcl::TBookmarkFlag flag) {
  vcl::TDataSet::SetBookmarkFlag(buffer, flag);
  // In a batch with controls disabled, appending or inserting marks a post as running. GetRecord
  // then reports EOF instead of reading rows while it lasts.
  if (batch_mode_ && ControlsDisabled() && (flag == vcl::bfEOF || flag == vcl::bfInserted)) post_in_progress_ = true;
}

void TVuDaoTable::ResyncOrReopen() {
  count_stale_ = true;
  // The refresh is skipped while controls are disabled. If refreshing or resyncing fails, the
  // table is reopened and moved by the saved position, or to the last row when that position is no
  // longer inside the count.
  try {
    if (!ControlsDisabled()) InternalRefresh();
    Resync(vcl::rmExact | vcl::rmCenter);
  } catch (...) {
    const int position = current_position_;
    IgnoreFailure("the table is reopened below whatever the state change says", [&] { SetState(vcl::dsBrowse); });
    ReopenAfterChange(false);
    if (position >= 0 && position < RecordCount())
      MoveBy(position);
    else
      Last();
  }
}

void TVuDaoTable::InternalRefresh() {
  count_stale_ = true;
  if (!recordset_) return;
  // Rows changed or deleted elsewhere show on the next read; a dynaset
  // re-reads its values live, so only the position needs checking.
  try {
    // Move(0) re-reads the current row. If that fails, the recordset is queried again and the
    // table starts over from its first row.
    if (!EngineBOF() && !EngineEOF()) recordset_->Move(0);
  } catch (const jet::EJetError &) {
    QByteArray here;
    IgnoreFailure("the recordset is read again from its start", [&] { here = recordset_->Bookmark(); });
    recordset_->Requery();
    InternalFirst();
  }
}

void TVuDaoTable::InternalHandleException() {
  try {
    // This rethrows the exception being handled, so it must be called from inside a catch handler.
    // With no active exception, `throw;` calls std::terminate.
    throw;
  } catch (const rtl::EAbort &) {
    return;  // a silent abort ends here; anything else goes on to the caller
  }
}

}  // namespace dao
