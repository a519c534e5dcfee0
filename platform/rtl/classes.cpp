// String lists. TStrings builds every text form and search on the few
// virtual members a concrete list provides, so list boxes and memos that
// keep their lines in a widget get the same behaviour as TStringList.
#include "platform/rtl/classes.h"

#include <QStringDecoder>
#include <utility>

#include "platform/rtl/cp1252.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

namespace rtl {
namespace {

// The "%1" in this message is filled with the offending index by Error, e.g. index 5 gives "List
// index out of bounds (5)"; messages without a placeholder are thrown as they stand.
const QString kListIndexError = QStringLiteral("List index out of bounds (%1)");
const QString kDuplicateError = QStringLiteral("String list does not allow duplicates");
const QString kSortedListError = QStringLiteral("Operation not allowed on sorted list");

// Keeps an update open for the lifetime of a scope, so an exception in the
// middle still ends it.
class UpdateScope {
 public:
  // Nested scopes only raise and lower the update count, so only the outermost scope's begin and
  // end reach SetUpdateState.
  explicit UpdateScope(TStrings &s) : s_(s) { s_.BeginUpdate(); }
  ~UpdateScope() { s_.EndUpdate(); }
  UpdateScope(const UpdateScope &) = delete;
  UpdateScope &operator=(const UpdateScope &) = delete;

 private:
  TStrings &s_;
};

// Every character at or below the space, control characters included, counts as blank when the
// delimiter is not strict.
bool IsBlank(QChar c) { return c.unicode() <= ' '; }

}  // namespace

// ---- TStrings ---------------------------------------------------------------------

void TStrings::Error(const QString &message, int data) const {
  // Always throws; `data` is substituted only when the message holds "%1".
  throw EStringListError(message.contains(QLatin1String("%1")) ? message.arg(data) : message);
}

// The base list keeps no objects: every index reads as null and PutObject discards what it gets,
// so a concrete list overrides both to carry them.
TObject *TStrings::GetObject(int) const { return nullptr; }

// A generic replacement by delete and reinsert; the object is read first because its slot is gone
// after Delete, and the update scope makes both steps one change for listeners.
void TStrings::Put(int index, const QString &s) {
  TObject *object = GetObject(index);
  UpdateScope scope(*this);
  Delete(index);
  InsertObject(index, s, object);
}

void TStrings::PutObject(int, TObject *) {}

// The line goes in first so that PutObject finds a slot at `index`.
void TStrings::InsertObject(int index, const QString &s, TObject *object) {
  Insert(index, s);
  PutObject(index, object);
}

// Appending at Count() makes the returned index the new line's position.
int TStrings::Add(const QString &s) {
  const int index = Count();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const QString &s, TObject *object) {
  const int index = Add(s);
  PutObject(index, object);
  return index;
}

// A null source adds nothing; each line is added together with its object, all inside one update.
void TStrings::AddStrings(const TStrings *strings) {
  if (strings == nullptr) return;
  UpdateScope scope(*this);
  // Read the count once: adding a list to itself doubles it once.
  const int n = strings->Count();
  for (int i = 0; i < n; ++i) AddObject(strings->Get(i), strings->GetObject(i));
}

void TStrings::AddStrings(const QStringList &strings) {
  UpdateScope scope(*this);
  for (const QString &s : strings) Add(s);
}

// Clearing and refilling inside one update gives listeners one change instead of one per line.
void TStrings::AssignStrings(const QStringList &strings) {
  UpdateScope scope(*this);
  Clear();
  AddStrings(strings);
}

// The first line and its object are saved before index1 is overwritten with the second's.
void TStrings::Exchange(int index1, int index2) {
  UpdateScope scope(*this);
  const QString s1 = Get(index1);
  TObject *o1 = GetObject(index1);
  Put(index1, Get(index2));
  PutObject(index1, GetObject(index2));
  Put(index2, s1);
  PutObject(index2, o1);
}

// The target is checked while the line is still in the list; after Delete the count has dropped
// and the insert could be refused with the line already gone.
void TStrings::Move(int cur_index, int new_index) {
  if (cur_index == new_index) return;
  if (new_index < 0 || new_index >= Count()) Error(kListIndexError, new_index);
  UpdateScope scope(*this);
  const QString s = Get(cur_index);
  TObject *object = GetObject(cur_index);
  Delete(cur_index);
  InsertObject(new_index, s, object);
}

// The default comparison ignores case; IndexOf and IndexOfName match through it.
int TStrings::CompareStrings(const QString &a, const QString &b) const { return AnsiCompareText(a, b); }

// A linear scan under the list's own comparison; -1 when no line matches.
int TStrings::IndexOf(const QString &s) const {
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    if (CompareStrings(Get(i), s) == 0) return i;
  }
  return -1;
}

// The name is the text before the first separator, so "a=b=c" has name "a"; lines without a
// separator never match.
int TStrings::IndexOfName(const QString &name) const {
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    const QString line = Get(i);
    const qsizetype p = line.indexOf(name_value_separator_);
    if (p >= 0 && CompareStrings(line.left(p), name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject *object) const {
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    if (GetObject(i) == object) return i;
  }
  return -1;
}

// Texts are compared exactly, not through CompareStrings, and objects are ignored, so lists
// differing only in case are not equal.
bool TStrings::Equals(const TStrings *strings) const {
  if (strings == nullptr) return false;
  const int n = Count();
  if (n != strings->Count()) return false;
  for (int i = 0; i < n; ++i) {
    if (Get(i) != strings->Get(i)) return false;
  }
  return true;
}

QString TStrings::Names(int index) const {
  const QString line = Get(index);
  const qsizetype p = line.indexOf(name_value_separator_);
  return p >= 0 ? line.left(p) : QString();
}

// Everything after the first separator: "a=b=c" gives "b=c"; a line without one gives an empty
// value.
QString TStrings::ValueFromIndex(int index) const {
  const QString line = Get(index);
  const qsizetype p = line.indexOf(name_value_separator_);
  return p >= 0 ? line.mid(p + 1) : QString();
}

// An empty value removes the whole line, as SetValues does.
void TStrings::SetValueFromIndex(int index, const QString &value) {
  if (value.isEmpty()) {
    Delete(index);
    return;
  }
  Put(index, Names(index) + name_value_separator_ + value);
}

QString TStrings::Values(const QString &name) const {
  const int i = IndexOfName(name);
  return i >= 0 ? ValueFromIndex(i) : QString();
}

// An empty value deletes the first line with that name (nothing when absent); otherwise that line
// is rewritten, or "name=value" is appended when none exists.
void TStrings::SetValues(const QString &name, const QString &value) {
  int i = IndexOfName(name);
  if (value.isEmpty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i < 0) {
    Add(name + name_value_separator_ + value);
  } else {
    Put(i, name + name_value_separator_ + value);
  }
}

// Every line, the last included, is followed by line_break_: an empty list gives an empty string,
// and "a" with "\r\n" gives "a\r\n".
QString TStrings::Text() const {
  QString out;
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    out += Get(i);
    out += line_break_;
  }
  return out;
}

// CR, LF and CRLF each end one line and a trailing break adds no empty line: "a\r\nb\n" gives
// "a","b"; "a\n\nb" gives "a","","b"; "\n\r" counts as two breaks.
void TStrings::SetText(const QString &text) {
  UpdateScope scope(*this);
  Clear();
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const qsizetype start = i;
    while (i < n && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n')) ++i;
    Add(text.mid(start, i - start));
    if (i < n && text.at(i) == QLatin1Char('\r')) ++i;
    if (i < n && text.at(i) == QLatin1Char('\n')) ++i;
  }
}

// A single empty line is written as two quote characters so it reads back as one line, not none. A
// line holding the quote, the delimiter, a NUL or (when not strict) a blank is quoted, e.g. "a b"
// and "c" give "\"a b\",c" in comma text.
QString TStrings::DelimitedText() const {
  const int n = Count();
  if (n == 1 && Get(0).isEmpty()) return QString(2, quote_char_);
  QString out;
  for (int i = 0; i < n; ++i) {
    const QString s = Get(i);
    bool quote = false;
    for (QChar c : s) {
      if ((!strict_delimiter_ && IsBlank(c)) || c == quote_char_ || c == delimiter_ || c.unicode() == 0) {
        quote = true;
        break;
      }
    }
    if (i > 0) out += delimiter_;
    out += quote ? AnsiQuotedStr(s, quote_char_) : s;
  }
  return out;
}

// The reverse of DelimitedText; when not strict, blanks also separate items, so "a b" gives "a"
// and "b".
void TStrings::SetDelimitedText(const QString &text) {
  UpdateScope scope(*this);
  Clear();
  const qsizetype n = text.size();
  qsizetype p = 0;
  auto skip_blanks = [&] {
    if (!strict_delimiter_) {
      while (p < n && IsBlank(text.at(p))) ++p;
    }
  };
  skip_blanks();
  while (p < n) {
    QString item;
    if (text.at(p) == quote_char_) {
      // The opening quote is always consumed, so the loop always advances.
      int pos = static_cast<int>(p);
      item = AnsiExtractQuotedStr(text, pos, quote_char_);
      p = std::max<qsizetype>(pos, p + 1);
    } else {
      const qsizetype start = p;
      while (p < n && text.at(p) != delimiter_ && (strict_delimiter_ || !IsBlank(text.at(p)))) ++p;
      item = text.mid(start, p - start);
    }
    Add(item);
    skip_blanks();
    // Only one delimiter is consumed per item, so "a,,b" gives "a","","b", and a delimiter at the
    // very end adds a last empty item: "a," gives "a","".
    if (p < n && text.at(p) == delimiter_) {
      if (p + 1 == n) Add(QString());
      ++p;
      skip_blanks();
    }
  }
}

// Switches this list to comma, double quote and non-strict delimiting for the call, then puts its
// own settings back.
QString TStrings::CommaText() const {
  auto *self = const_cast<TStrings *>(this);
  const QChar d = delimiter_, q = quote_char_;
  const bool strict = strict_delimiter_;
  self->delimiter_ = QLatin1Char(',');
  self->quote_char_ = QLatin1Char('"');
  self->strict_delimiter_ = false;
  QString out = DelimitedText();
  self->delimiter_ = d;
  self->quote_char_ = q;
  self->strict_delimiter_ = strict;
  return out;
}

// The restore runs in a destructor, so the list's settings come back even when SetDelimitedText
// throws.
void TStrings::SetCommaText(const QString &text) {
  const QChar d = delimiter_, q = quote_char_;
  const bool strict = strict_delimiter_;
  delimiter_ = QLatin1Char(',');
  quote_char_ = QLatin1Char('"');
  strict_delimiter_ = false;
  struct Restore {
    TStrings *s;
    QChar d, q;
    bool strict;
    ~Restore() {
      s->delimiter_ = d;
      s->quote_char_ = q;
      s->strict_delimiter_ = strict;
    }
  } restore{this, d, q, strict};
  SetDelimitedText(text);
}

// Only the first of nested calls reaches SetUpdateState.
void TStrings::BeginUpdate() {
  if (update_count_++ == 0) SetUpdateState(true);
}

// An end with no matching begin is ignored, so the count never drops below zero.
void TStrings::EndUpdate() {
  if (update_count_ <= 0) return;
  if (--update_count_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// A byte-order mark overrides `encoding` and is stripped (UTF-8, UTF-16 LE, UTF-16 BE); without
// one the bytes are read as UTF-8 or code page 1252, as asked.
QString TStrings::DecodeText(const QByteArray &bytes, TTextEncoding encoding) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder dec(QStringDecoder::Utf16LE);
    return dec(bytes.mid(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder dec(QStringDecoder::Utf16BE);
    return dec(bytes.mid(2));
  }
  return encoding == TTextEncoding::Utf8 ? QString::fromUtf8(bytes) : FromCp1252(bytes);
}

// Reads from the stream's current position to its end and replaces the whole list.
void TStrings::LoadFromStream(TStream *stream, TTextEncoding encoding) {
  if (stream == nullptr) return;
  SetText(DecodeText(stream->ReadBytes(stream->Remaining()), encoding));
}

// No byte-order mark is written, so the text reads back correctly only when loaded with the same
// encoding.
void TStrings::SaveToStream(TStream *stream, TTextEncoding encoding) const {
  if (stream == nullptr) return;
  const QString text = Text();
  stream->WriteBytes(encoding == TTextEncoding::Utf8 ? text.toUtf8() : ToCp1252(text));
}

void TStrings::LoadFromFile(const QString &file_name, TTextEncoding encoding) {
  TFileStream f(file_name, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f, encoding);
}

void TStrings::SaveToFile(const QString &file_name, TTextEncoding encoding) const {
  TFileStream f(file_name, fmCreate);
  SaveToStream(&f, encoding);
}

QStringList TStrings::ToStringList() const {
  QStringList out;
  const int n = Count();
  out.reserve(n);
  for (int i = 0; i < n; ++i) out.append(Get(i));
  return out;
}

void TStrings::Assign(const TPersistent *source) {
  if (const auto *src = dynamic_cast<const TStrings *>(source)) {
    if (src == this) return;
    UpdateScope scope(*this);
    Clear();
    AddStrings(src);
    return;
  }
  TPersistent::Assign(source);
}

// ---- TStringList --------------------------------------------------------------------

TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  // Owned objects are deleted with the list; others are left to whoever holds them.
  if (owns_objects_) {
    for (Item &item : items_) delete std::exchange(item.object, nullptr);
  }
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) Error(kListIndexError, index);
}

void TStringList::CheckUnsorted() const {
  if (sorted_) Error(kSortedListError, 0);
}

// Inside an update these stay silent; SetUpdateState then sends one pair around the whole batch.
void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// Called at the first BeginUpdate and the last EndUpdate: one OnChanging before a batch and one
// OnChange after it.
void TStringList::SetUpdateState(bool updating) {
  if (updating) {
    if (OnChanging) OnChanging(this);
  } else {
    if (OnChange) OnChange(this);
  }
}

QString TStringList::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].text;
}

TObject *TStringList::GetObject(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].object;
}

// Refused on a sorted list, where a new text in place could break the order; the line's object
// stays.
void TStringList::Put(int index, const QString &s) {
  CheckUnsorted();
  CheckIndex(index);
  Changing();
  items_[static_cast<size_t>(index)].text = s;
  Changed();
}

// Allowed on a sorted list, since objects do not affect the order. An owned old object is deleted
// unless the same pointer is stored again.
void TStringList::PutObject(int index, TObject *object) {
  CheckIndex(index);
  Changing();
  TObject *old = std::exchange(items_[static_cast<size_t>(index)].object, object);
  if (owns_objects_ && old != object) delete old;
  Changed();
}

// Does no checks: callers validate the index and the sort state first.
void TStringList::InsertItem(int index, const QString &s, TObject *object) {
  Changing();
  items_.insert(items_.begin() + index, Item{s, object});
  Changed();
}

void TStringList::Insert(int index, const QString &s) { InsertObject(index, s, nullptr); }

// `index` may equal Count() to append; on a sorted list AddObject chooses the place instead.
void TStringList::InsertObject(int index, const QString &s, TObject *object) {
  CheckUnsorted();
  if (index < 0 || index > Count()) Error(kListIndexError, index);
  InsertItem(index, s, object);
}

// On a sorted list Find yields the position that keeps the order: dupIgnore returns the existing
// line's index unchanged, dupError throws, otherwise the new line goes before the first equal one.
int TStringList::AddObject(const QString &s, TObject *object) {
  int index = Count();
  if (sorted_ && Find(s, index)) {
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) Error(kDuplicateError, 0);
  }
  InsertItem(index, s, object);
  return index;
}

// The object is taken before the erase and freed after it, so the list no longer refers to it when
// it goes.
void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  TObject *object = items_[static_cast<size_t>(index)].object;
  items_.erase(items_.begin() + index);
  if (owns_objects_) delete object;
  Changed();
}

// An empty list sends no notifications. With owned objects the items are swapped out first, so the
// list is already empty while they are freed.
void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  if (!owns_objects_) {
    // Nothing to free but the texts: the room stays for the next fill.
    items_.clear();
    Changed();
    return;
  }
  std::vector<Item> old;
  old.swap(items_);
  for (Item &item : old) delete item.object;
  Changed();
}

// Swaps texts and objects with no checks or notifications; Exchange and the sort use it.
void TStringList::ExchangeItems(int a, int b) {
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  if (index1 == index2) return;
  // A swapped pair would leave the list out of order, and Find and IndexOf
  // (binary searches) would then miss lines that are there.
  CheckUnsorted();
  Changing();
  ExchangeItems(index1, index2);
  Changed();
}

void TStringList::Move(int cur_index, int new_index) {
  if (cur_index == new_index) return;
  // Checked before anything moves: the generic delete-and-insert would
  // lose the line (and free an owned object) when the insert is refused.
  CheckUnsorted();
  CheckIndex(cur_index);
  CheckIndex(new_index);
  Changing();
  Item item = std::move(items_[static_cast<size_t>(cur_index)]);
  items_.erase(items_.begin() + cur_index);
  items_.insert(items_.begin() + new_index, std::move(item));
  Changed();
}

int TStringList::CompareStrings(const QString &a, const QString &b) const {
  return case_sensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

// Binary search for the first line not less than `s`; `index` receives that position found or not.
// ["a","c","c"] with "c" gives 1 and true, with "b" gives 1 and false. The list must be in
// CompareStrings order.
bool TStringList::Find(const QString &s, int &index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = CompareStrings(items_[static_cast<size_t>(mid)].text, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  index = lo;
  return found;
}

// A sorted list finds the first of equal lines by Find; an unsorted one falls back to the linear
// scan.
int TStringList::IndexOf(const QString &s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

void TStringList::QuickSort(int lo, int hi, const TStringListSortCompare &compare) {
  // The platform's partitioning, with the scans kept inside [lo, hi] so a
  // comparison that contradicts itself cannot run off the list.
  while (lo < hi) {
    // `p` is the pivot's index, not a copy of its text, so when a swap moves the pivot, `p`
    // follows it to its new slot.
    int i = lo, j = hi, p = lo + (hi - lo) / 2;
    do {
      while (i < hi && compare(this, i, p) < 0) ++i;
      while (j > lo && compare(this, j, p) > 0) --j;
      if (i <= j) {
        if (i != j) ExchangeItems(i, j);
        if (p == i) {
          p = j;
        } else if (p == j) {
          p = i;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    // Recursing into the left part and looping over the right keeps only one side on the stack.
    if (lo < j) QuickSort(lo, j, compare);
    lo = i;
  }
}

// A sorted list is left alone, as are lists of fewer than two lines and an empty comparer; one
// notification pair wraps the whole sort.
void TStringList::CustomSort(const TStringListSortCompare &compare) {
  if (sorted_ || Count() < 2 || !compare) return;
  Changing();
  QuickSort(0, Count() - 1, compare);
  Changed();
}

void TStringList::Sort() {
  CustomSort([](TStringList *list, int a, int b) {
    return list->CompareStrings(list->items_[static_cast<size_t>(a)].text, list->items_[static_cast<size_t>(b)].text);
  });
}

// Sorted before the flag is set, because CustomSort does nothing on a sorted list; turning sorting
// off keeps the current order.
void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool v) {
  if (v == case_sensitive_) return;
  case_sensitive_ = v;
  // Re-sorted under the new comparison, or Find would search an order the
  // list no longer has.
  if (sorted_) {
    // Cleared for the call because CustomSort skips sorted lists.
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

}  // namespace rtl
