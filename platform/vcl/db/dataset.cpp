// TDataSet: the window of record buffers, navigation, calculated fields,
// searching and the notification of the data sources (editing is in
// dataset_edit.cpp). Concrete datasets supply the cursor through the slots.
//
// The window: buffers_[0 .. record_count_) hold consecutive records in
// cursor order; active_record_ is the record the fields show; the buffer at
// index record_count_ is the spare one that fetches go into (TempBuffer).
// current_record_ is the buffer the concrete cursor stands on, -1 when
// unknown (UpdateCursorPos puts the cursor back on the active record).
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/ignorefailure.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/db/datalink.h"
#include "platform/vcl/db/dataset.h"
#include "platform/vcl/typinfo.h"

namespace vcl {

namespace {

// Restores a temporary state however the block is left.
class TempStateScope {
 public:
  // Saves the current state by value and switches the referenced state to temp. The destructor
  // writes the saved value back even when the block throws, so GetCalcFields and AcceptRecord need
  // no catch of their own for the state.
  TempStateScope(TDataSetState &state, TDataSetState temp) : state_(state), saved_(state) { state_ = temp; }
  ~TempStateScope() { state_ = saved_; }

 private:
  // Held by reference, so a scope must not outlive the variable it was built on; both users bind
  // it to the dataset's own state_.
  TDataSetState &state_;
  TDataSetState saved_;
};

// Trims each part and drops empty ones, so "A; ;B;" yields just A and B. Stray separators
// therefore never become lookups of an empty field name in GetFieldList.
QStringList SplitNames(const QString &names) {
  QStringList out;
  for (const QString &part : names.split(QLatin1Char(';'))) {
    QString t = part.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

}  // namespace

QString FieldTypeName(TFieldType type) {
  // Indexed by the enum's integer value, so this table's order must follow TFieldType's order.
  // There are 26 entries; a negative value or one past the end falls back to "Unknown".
  static const char *const names[] = {
      "Unknown", "String",     "SmallInt", "Integer",     "Word",     "Boolean",   "Float",      "Currency", "BCD",
      "Date",    "Time",       "DateTime", "Bytes",       "VarBytes", "AutoInc",   "Blob",       "Memo",     "Graphic",
      "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor",   "FixedChar", "WideString", "Largeint"};
  const int n = static_cast<int>(sizeof(names) / sizeof(names[0]));
  const int i = static_cast<int>(type);
  return QString::fromLatin1(i >= 0 && i < n ? names[i] : "Unknown");
}

void DatabaseError(const QString &message, const TComponent *component) {
  // Throws in every case. When the component has a name the message is prefixed, e.g. "Orders:
  // Field 'X' not found"; otherwise the bare message is raised.
  if (component && !component->Name().isEmpty())
    throw rtl::EDatabaseError(component->Name() + QStringLiteral(": ") + message);
  throw rtl::EDatabaseError(message);
}

void FieldNotFoundError(const QString &name, const TComponent *component) {
  DatabaseError(QStringLiteral("Field '%1' not found").arg(name), component);
}

// ---- life ------------------------------------------------------------------------

TDataSet::TDataSet(TComponent *owner)
    : TComponent(owner), fields_(this), field_defs_(this), index_defs_(std::make_unique<TIndexDefs>(this)) {}

TDataSet::~TDataSet() {
  // Closing here cannot reach the derived class any more (its part is
  // gone), so a concrete dataset closes itself in its own destructor; what
  // is left is to let go of the buffers, the fields and the sources.
  FreeAllBuffers();
  state_ = dsInactive;
  // Walks a copy of the list, so a source that changes data_sources_ from UpdateState cannot
  // disturb the loop. Each source is detached before it is told to update, so it sees itself
  // without a dataset.
  for (TDataSource *source : std::vector<TDataSource *>(data_sources_)) {
    source->dataset_ = nullptr;
    source->UpdateState();
  }
  data_sources_.clear();
  // DestroyFields deletes only default fields this dataset owns. Every remaining field has its
  // dataset_ pointer cleared before the list is emptied, so it cannot reach back into the
  // destroyed dataset.
  DestroyFields();
  for (TField *field : std::vector<TField *>(fields_.items_)) field->dataset_ = nullptr;
  fields_.Clear();
}

void TDataSet::Notification(TComponent *component, TOperation operation) {
  TComponent::Notification(component, operation);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"), this);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"), this);
}

void TDataSet::CheckCanModify() const {
  if (!GetCanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
}

void TDataSet::CheckBiDirectional() const {
  if (IsUniDirectional()) DatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"), this);
}

// An insert in progress counts as content, so a first new record on an empty dataset is not
// reported as empty.
bool TDataSet::IsEmpty() const { return Active() && record_count_ == 0 && state_ != dsInsert; }

// ---- opening and closing ----------------------------------------------------------

void TDataSet::SetActive(bool active) {
  if (IsLoading()) {
    // While streaming, the value is only remembered; Loaded opens the dataset once all properties
    // have been read.
    streamed_active_ = active;
    return;
  }
  // Setting the current value again is a no-op, so no open or close events fire.
  if (active == Active()) return;
  if (active) {
    if (BeforeOpen) BeforeOpen(this);
    try {
      OpenCursor();
    } catch (...) {
      // A half-open cursor would leave buffers and bound fields behind.
      rtl::IgnoreFailure("the open's own failure is the one raised", [&] {
        if (IsCursorOpen()) InternalClose();
      });
      // Cleanup runs in this order: free the buffers, unbind every field, then drop
      // default-created fields, so the next open builds them from fresh definitions.
      FreeAllBuffers();
      BindFields(false);
      if (default_fields_) DestroyFields();
      state_ = dsInactive;
      throw;
    }
    if (AfterOpen) AfterOpen(this);
    // AfterScroll fires only when there is a record to stand on.
    if (!IsEmpty()) DoAfterScroll();
  } else {
    if (!IsDestroying() && BeforeClose) BeforeClose(this);
    // The state changes before the cursor closes, so links get deUpdateState while the buffers
    // still exist.
    SetState(dsInactive);
    CloseCursor();
    if (!IsDestroying() && AfterClose) AfterClose(this);
  }
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (streamed_active_) {
    streamed_active_ = false;
    SetActive(true);
  }
}

void TDataSet::OpenCursor() {
  // dsOpening lets UpdateBufferCount allocate buffers even if IsCursorOpen is not yet true. Fields
  // that exist before InternalOpen are persistent; any fields created during the open count as
  // default and are destroyed on close or on failure.
  state_ = dsOpening;
  default_fields_ = fields_.Count() == 0;
  InternalOpen();
  UpdateBufferCount();
  // Reallocates unless the buffers already number buffer_count_ + 1, i.e. the window plus one
  // spare.
  if (static_cast<int>(buffers_.size()) != buffer_count_ + 1) AllocateBuffers(buffer_count_);
  ClearBuffers();
  // Dropping to dsInactive directly makes the following SetState a real transition. SetState
  // returns early on an equal state, so this is what makes links receive deUpdateState and what
  // clears modified_.
  state_ = dsInactive;
  SetState(dsBrowse);
  InternalFirst();
  GetNextRecords();
  // The window starts at the first record, so bof_ is true. eof_ is true only when nothing could
  // be fetched.
  bof_ = true;
  eof_ = record_count_ == 0;
  DataEvent(deDataSetChange);
}

void TDataSet::CloseCursor() {
  try {
    // The buffers are freed even when InternalClose throws, so no buffers are kept for a cursor
    // that is meant to be closed.
    InternalClose();
  } catch (...) {
    FreeAllBuffers();
    throw;
  }
  FreeAllBuffers();
  // Resets bof_ and eof_ to true, which FreeAllBuffers leaves untouched.
  ClearBuffers();
}

void TDataSet::InitFieldDefs() {
  InternalInitFieldDefs();
  field_defs_.SetUpdated(true);
}

// ---- fields ------------------------------------------------------------------------

void TDataSet::FieldAdded(TField *field) {
  // Fields may only be added while closed, because the calc slots and field numbers are handed out
  // in BindFields at open.
  if (Active()) DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"), this);
  fields_.Add(field);
}

void TDataSet::FieldRemoved(TField *field) {
  fields_.Remove(field);
  // Controls bound to the field must let go of it.
  if (Active() && !IsDestroying()) DataEvent(deLayoutChange);
}

void TDataSet::CreateFields() {
  // Persistent fields are kept as they are. Otherwise one field is created per definition,
  // skipping kinds that have no field class, and default_fields_ marks them for DestroyFields.
  if (!default_fields_ && fields_.Count() > 0) return;
  default_fields_ = true;
  for (int i = 0; i < field_defs_.Count(); ++i) {
    const TFieldDef *def = field_defs_.Items(i);
    TField *field = def->CreateField(this);
    if (!field) continue;  // kinds without a field class are left out
    field->SetDataSet(this);
  }
}

void TDataSet::DestroyFields() {
  if (!default_fields_) return;
  // Iterates a copy, so any removal from fields_ while a field is deleted cannot disturb the loop.
  // Fields owned by other components are left alone.
  for (TField *field : std::vector<TField *>(fields_.items_)) {
    if (field->Owner() == this) delete field;
  }
  default_fields_ = false;
}

namespace {
// A field accepts a definition of its own type or of the same family: the three string kinds, the
// two memo kinds, or the five binary-object kinds. For example, an ftFixedChar field on an
// ftString definition passes, while an ftString field on an ftMemo definition fails.
bool TypesCompatible(TFieldType field_type, TFieldType def_type) {
  if (field_type == def_type) return true;
  auto in = [](TFieldType t, std::initializer_list<TFieldType> set) {
    return std::find(set.begin(), set.end(), t) != set.end();
  };
  if (in(field_type, {ftString, ftFixedChar, ftWideString}) && in(def_type, {ftString, ftFixedChar, ftWideString}))
    return true;
  if (in(field_type, {ftMemo, ftFmtMemo}) && in(def_type, {ftMemo, ftFmtMemo})) return true;
  if (in(field_type, {ftBlob, ftGraphic, ftTypedBinary, ftParadoxOle, ftDBaseOle}) &&
      in(def_type, {ftBlob, ftGraphic, ftTypedBinary, ftParadoxOle, ftDBaseOle}))
    return true;
  return false;
}
}  // namespace

void TDataSet::BindFields(bool binding) {
  // Unbinding gives every field number 0 and offset -1. When binding, calculated, lookup and
  // internal-calc fields get consecutive calc slots in list order; for example, [Name data, Total
  // calc, Tax internalCalc, Label lookup] gives Total 0, Tax 1, Label 2 and calc_field_count_ 3.
  calc_field_count_ = 0;
  for (int i = 0; i < fields_.Count(); ++i) {
    TField *field = fields_[i];
    if (!binding) {
      field->Bind(0, -1);
      continue;
    }
    if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
      field->Bind(0, calc_field_count_++);
      continue;
    }
    const int index = field_defs_.IndexOf(field->FieldName());
    // Binding throws at the first persistent field without a matching definition; fields earlier
    // in the list stay bound.
    if (index < 0) FieldNotFoundError(field->DisplayName(), this);
    const TFieldDef *def = field_defs_.Items(index);
    if (!TypesCompatible(field->DataType(), def->DataType()))
      DatabaseError(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                        .arg(field->DisplayName(), FieldTypeName(field->DataType()), FieldTypeName(def->DataType())),
                    this);
    if (field->FieldKind() == fkInternalCalc) {
      field->Bind(def->FieldNo(), calc_field_count_++);
    } else {
      field->Bind(def->FieldNo(), -1);
    }
    // A field with no size of its own takes the definition's size.
    if (field->Size() == 0 && def->Size() > 0) field->size_ = def->Size();
  }
}

std::vector<TField *> TDataSet::GetFieldList(const QString &names) const {
  // Gives one entry per non-empty name, in list order, with duplicates kept.
  std::vector<TField *> out;
  for (const QString &name : SplitNames(names)) out.push_back(FieldByName(name));
  return out;
}

QStringList TDataSet::GetFieldNames() const {
  QStringList out;
  // Existing fields take precedence; the definitions are listed only when no fields exist.
  if (fields_.Count() > 0) {
    for (int i = 0; i < fields_.Count(); ++i) out << fields_[i]->FieldName();
  } else {
    for (int i = 0; i < field_defs_.Count(); ++i) out << field_defs_[i]->Name();
  }
  return out;
}

rtl::Variant TDataSet::FieldValues(const QString &names) const {
  // A list with ';' yields an array of the values in list order; a single name returns that
  // field's value directly.
  if (names.contains(QLatin1Char(';'))) {
    std::vector<rtl::Variant> values;
    for (TField *f : GetFieldList(names)) values.push_back(f->Value());
    return rtl::Variant(std::move(values));
  }
  return FieldByName(names)->Value();
}

void TDataSet::SetFieldValues(const QString &names, const rtl::Variant &value) {
  if (names.contains(QLatin1Char(';'))) {
    const std::vector<TField *> list = GetFieldList(names);
    // An array value supplies element i to field i, while a non-array value goes to every field.
    // For example, "A;B" with 0 sets both fields to 0.
    for (size_t i = 0; i < list.size(); ++i) list[i]->SetValue(value.IsArray() ? value[static_cast<int>(i)] : value);
    return;
  }
  FieldByName(names)->SetValue(value);
}

// ---- buffers -------------------------------------------------------------------------

TRecordBuffer TDataSet::AllocRecordBuffer() { return new TRecordData; }

void TDataSet::FreeRecordBuffer(TRecordBuffer &buffer) {
  // Nulls the caller's pointer, so FreeAllBuffers' null check skips an already freed slot.
  delete buffer;
  buffer = nullptr;
}

void TDataSet::AllocateBuffers(int count) {
  FreeAllBuffers();
  buffers_.reserve(static_cast<size_t>(count) + 1);
  // Allocates count + 1 buffers: count for the window plus the spare at index count. For example,
  // count 3 gives 4 buffers.
  for (int i = 0; i <= count; ++i) buffers_.push_back(AllocRecordBuffer());
  buffer_count_ = count;
}

// Resets the positions because they index freed buffers. buffer_count_ is kept, so the next
// allocation reuses the same window size.
void TDataSet::FreeAllBuffers() {
  for (TRecordBuffer &b : buffers_) {
    if (b) FreeRecordBuffer(b);
  }
  buffers_.clear();
  record_count_ = 0;
  active_record_ = 0;
  current_record_ = -1;
}

TRecordBuffer TDataSet::ActiveBuffer() const {
  // Returns null only when no buffers exist; with buffers it returns the active one even while the
  // window is empty.
  if (buffers_.empty()) return nullptr;
  return buffers_[static_cast<size_t>(active_record_)];
}

void TDataSet::ClearBuffers() {
  // Keeps the buffers but empties the window. With no record, the cursor is both at the start and
  // at the end.
  record_count_ = 0;
  active_record_ = 0;
  current_record_ = -1;
  bof_ = true;
  eof_ = true;
}

void TDataSet::ActivateBuffers() {
  // Makes a window of exactly one record, in buffer 0, with the cursor on it.
  record_count_ = 1;
  active_record_ = 0;
  current_record_ = 0;
  bof_ = false;
  eof_ = false;
}

void TDataSet::UpdateBufferCount() {
  // The window size is the largest BufferCount of any link on any attached source, at least 1. For
  // example, a grid wanting 20 and an edit wanting 1 give 20.
  int needed = 1;
  for (TDataSource *source : data_sources_) {
    for (TDataLink *link : source->links_) needed = std::max(needed, link->BufferCount());
  }
  // Before buffers exist, only the count is recorded, and buffers are allocated only while the
  // cursor is open or opening.
  if (buffers_.empty()) {
    buffer_count_ = needed;
    if (IsCursorOpen() || state_ == dsOpening) AllocateBuffers(needed);
    return;
  }
  SetBufferCount(needed);
}

void TDataSet::SetBufferCount(int count) {
  if (count == buffer_count_) return;
  // New buffers are appended; any buffer past record_count_ is free, so the spare stays valid. In
  // browse mode the window is then filled forward and backward to use the new slots.
  if (count > buffer_count_) {
    for (int i = buffer_count_; i < count; ++i) buffers_.push_back(AllocRecordBuffer());
    buffer_count_ = count;
    if (Active() && record_count_ > 0 && (state_ == dsBrowse)) {
      UpdateCursorPos();
      GetNextRecords();
      GetPriorRecords();
    }
    return;
  }
  // Shrinking keeps the active record in the window, dropping records from
  // the front first when it lies beyond the new size.
  if (active_record_ >= count) {
    // Example: shrinking from 5 to 2 with active_record_ 3 drops 2 records from the front. Active
    // becomes 1 and the count becomes 3, then 2; buffers are popped from the back until 3 remain,
    // the last one being the spare.
    const int drop = active_record_ - count + 1;
    for (int i = 0; i < drop; ++i) MoveBuffer(0, static_cast<int>(buffers_.size()) - 1);
    active_record_ -= drop;
    record_count_ -= drop;
  }
  if (record_count_ > count) record_count_ = count;
  while (static_cast<int>(buffers_.size()) > count + 1) {
    TRecordBuffer b = buffers_.back();
    buffers_.pop_back();
    FreeRecordBuffer(b);
  }
  buffer_count_ = count;
  // The cursor's place relative to the rearranged window is no longer known.
  current_record_ = -1;
  // Records cut off the end may still follow, so the window is not at EOF.
  if (record_count_ > 0) eof_ = false;
}

void TDataSet::MoveBuffer(int cur_index, int new_index) {
  // Erases then inserts, so new_index counts after the removal. For example, MoveBuffer(0, 3) on
  // [a,b,c,d] gives [b,c,d,a].
  if (cur_index == new_index) return;
  TRecordBuffer b = buffers_[static_cast<size_t>(cur_index)];
  buffers_.erase(buffers_.begin() + cur_index);
  buffers_.insert(buffers_.begin() + new_index, b);
}

void TDataSet::SetCurrentRecord(int index) {
  // Skips work when the cursor already stands on that buffer; current_record_ -1 forces
  // repositioning. Posted and inserted buffers are found by bookmark, and BOF/EOF crack buffers by
  // moving to the cursor's edge.
  if (current_record_ == index) return;
  TRecordBuffer b = buffers_[static_cast<size_t>(index)];
  switch (GetBookmarkFlag(b)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(b);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  current_record_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (record_count_ > 0) SetCurrentRecord(active_record_);
}

int TDataSet::SetActiveRecordIndex(int index) {
  const int old = active_record_;
  // Out-of-range indexes are ignored. Index 0 is accepted on an empty window because of the max
  // with 1. The old index is returned so callers can restore it.
  if (index >= 0 && index < std::max(record_count_, 1)) active_record_ = index;
  return old;
}

bool TDataSet::FetchInto(TRecordBuffer buffer, TGetMode mode, bool do_check) {
  // AcceptRecord sets calculated_for_filter_ when a filter accepted this very buffer after
  // computing its calc fields, so they are not computed twice. The pointer is cleared before and
  // after, so no other fetch can match a stale value.
  calculated_for_filter_ = nullptr;
  const bool got = GetRecord(buffer, mode, do_check) == grOK;
  const bool calculated = calculated_for_filter_ == buffer;
  calculated_for_filter_ = nullptr;
  if (!got) return false;
  if (!calculated) GetCalcFields(buffer);
  return true;
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (record_count_ > 0) {
    // The cursor is put on the window's last record before fetching the one after it.
    SetCurrentRecord(record_count_ - 1);
    // An inserted record not yet posted stands before the cursor's record.
    if (state_ == dsInsert && current_record_ == active_record_ && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  // The record is fetched into the spare buffer at index record_count_; on failure the window is
  // left unchanged.
  if (!FetchInto(buffers_[static_cast<size_t>(record_count_)], mode, true)) {
    CursorPosChanged();
    return false;
  }
  // An empty window becomes one record and a window with room grows by one. A full window rotates
  // its oldest buffer to the end: [a,b,c] with spare s becomes [b,c,s], and a is the new spare.
  if (record_count_ == 0) {
    ActivateBuffers();
  } else if (record_count_ < buffer_count_) {
    ++record_count_;
  } else {
    MoveBuffer(0, record_count_);
  }
  current_record_ = record_count_ - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  CheckBiDirectional();
  // The mirror of GetNextRecord: the cursor stands on the first record and the fetched spare moves
  // to the front. When the window is full, its last buffer becomes the spare.
  if (record_count_ > 0) SetCurrentRecord(0);
  if (!FetchInto(buffers_[static_cast<size_t>(record_count_)], gmPrior, true)) {
    CursorPosChanged();
    return false;
  }
  if (record_count_ == 0) {
    ActivateBuffers();
  } else {
    MoveBuffer(record_count_, 0);
    if (record_count_ < buffer_count_) {
      ++record_count_;
      // A growing window shifts every record down by one, so active_record_ is raised to keep
      // naming the same record.
      ++active_record_;
    }
  }
  current_record_ = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int n = 0;
  while (record_count_ < buffer_count_ && GetNextRecord()) ++n;
  return n;
}

int TDataSet::GetPriorRecords() {
  int n = 0;
  // Unidirectional datasets get 0 here instead of the error that GetPriorRecord would raise.
  if (IsUniDirectional()) return 0;
  while (record_count_ < buffer_count_ && GetPriorRecord()) ++n;
  return n;
}

void TDataSet::Resync(TResyncMode mode) {
  if (!Active() || buffers_.empty()) return;
  // Rebuilds the window around the cursor's record, fetched into the spare. With rmExact, that
  // record must still exist; otherwise the current, next or prior record is tried, and if all fail
  // the window is emptied.
  TRecordBuffer spare = buffers_[static_cast<size_t>(record_count_)];
  if (mode & rmExact) {
    CursorPosChanged();
    if (!FetchInto(spare, gmCurrent, true))
      DatabaseError(QStringLiteral("Record not found or changed by another user"), this);
  } else {
    if (!FetchInto(spare, gmCurrent, false) && !FetchInto(spare, gmNext, false) && !FetchInto(spare, gmPrior, false)) {
      ClearBuffers();
      DataEvent(deDataSetChange);
      return;
    }
  }
  // With rmCenter, about half the window is kept above the record; for example, buffer_count_ 10
  // gives 4. Otherwise the record keeps its old index in the window.
  int before = (mode & rmCenter) ? (buffer_count_ - 1) / 2 : active_record_;
  MoveBuffer(record_count_, 0);
  ActivateBuffers();
  while (before > 0 && GetPriorRecord()) --before;
  GetNextRecords();
  GetPriorRecords();
  DataEvent(deDataSetChange);
}

// ---- bookmarks ------------------------------------------------------------------------

void TDataSet::GetBookmarkData(TRecordBuffer buffer, TBookmark &data) const {
  // A null buffer gives an empty bookmark, and GetBookmarkFlag below treats it as bfCurrent.
  data = buffer ? buffer->Bookmark : TBookmark();
}

void TDataSet::SetBookmarkData(TRecordBuffer buffer, const TBookmark &data) {
  if (buffer) buffer->Bookmark = data;
}

TBookmarkFlag TDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
  return buffer ? buffer->BookmarkFlag : bfCurrent;
}

void TDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  if (buffer) buffer->BookmarkFlag = flag;
}

void TDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  TBookmark b;
  GetBookmarkData(buffer, b);
  InternalGotoBookmark(b);
}

TBookmark TDataSet::GetBookmark() {
  // No bookmark is given unless a posted record is under the cursor, so closed, empty, inserting
  // and crack states give an empty bookmark.
  if (!Active() || record_count_ == 0 || state_ == dsInsert) return TBookmark();
  TRecordBuffer b = ActiveBuffer();
  if (GetBookmarkFlag(b) != bfCurrent) return TBookmark();
  TBookmark data;
  GetBookmarkData(b, data);
  return data;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark) {
  // An empty bookmark is ignored. Otherwise the cursor moves first and the window is rebuilt
  // centred on it; rmExact raises if the record has gone.
  if (bookmark.isEmpty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark);
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

// Checks only that the bookmark is non-empty and the dataset active, not that the record still
// exists.
bool TDataSet::BookmarkValid(const TBookmark &bookmark) { return !bookmark.isEmpty() && Active(); }

int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) {
  // An empty bookmark sorts before a non-empty one, and two empty ones are equal. Different
  // lengths order by length, e.g. 4 bytes before 8; equal lengths compare byte by byte.
  if (a.isEmpty() || b.isEmpty()) return (a.isEmpty() ? 0 : 1) - (b.isEmpty() ? 0 : 1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = std::memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size()));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- navigation ----------------------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  FillFromEnd(false);
}

void TDataSet::Last() {
  CheckBiDirectional();
  CheckBrowseMode();
  FillFromEnd(true);
}

void TDataSet::FillFromEnd(bool last) {
  DoBeforeScroll();
  ClearBuffers();
  // Whatever happens, the window now starts (or ends) at the cursor's edge.
  bool &at_edge = last ? eof_ : bof_;
  try {
    if (last) {
      InternalLast();
      // From the end, the first prior fetch activates the window and each later one raises
      // active_record_, so the last record ends up active. Going forward, the first record stays
      // at index 0.
      GetPriorRecord();
      GetPriorRecords();
    } else {
      InternalFirst();
      GetNextRecord();
      GetNextRecords();
    }
  } catch (...) {
    at_edge = true;
    DataEvent(deDataSetChange);
    throw;
  }
  at_edge = true;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
  // Moves inside the window where it can and fetches only at its edges. The signed count actually
  // moved is returned; it is shorter than asked when an edge is hit, which sets eof_ or bof_.
  CheckBrowseMode();
  int moved = 0;
  DoBeforeScroll();
  // Moving toward an edge the dataset is already on moves nothing and returns 0, but both scroll
  // events still fire.
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    bof_ = false;
    eof_ = false;
    const int old_count = record_count_;
    // scrolled counts records pushed out of a full window: negative going forward, positive going
    // back.
    int scrolled = 0;
    bool changed_all = false;
    try {
      while (distance > 0) {
        if (active_record_ < record_count_ - 1) {
          ++active_record_;
        } else {
          const bool grows = record_count_ < buffer_count_;
          if (!GetNextRecord()) {
            eof_ = true;
            break;
          }
          if (!grows) --scrolled;
          active_record_ = record_count_ - 1;
        }
        --distance;
        ++moved;
      }
      while (distance < 0) {
        if (active_record_ > 0) {
          --active_record_;
        } else {
          const bool grows = record_count_ < buffer_count_;
          if (!GetPriorRecord()) {
            bof_ = true;
            break;
          }
          if (!grows) ++scrolled;
          active_record_ = 0;
        }
        ++distance;
        --moved;
      }
    } catch (...) {
      changed_all = true;
      DataEvent(deDataSetChange);
      throw;
    }
    if (!changed_all) {
      // Links get a cheap scroll event unless the window changed size or scrolled entirely. For
      // example, buffer_count_ 3 with active at 2 and MoveBy(2) makes two rotating fetches, and
      // the links get deDataSetScroll with -2.
      if (record_count_ != old_count || std::abs(scrolled) >= buffer_count_)
        DataEvent(deDataSetChange);
      else
        DataEvent(deDataSetScroll, scrolled);
    }
  }
  DoAfterScroll();
  return moved;
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  if (BeforeRefresh) BeforeRefresh(this);
  // The cursor is put on the active record first, so Resync(0) rebuilds around it, or around a
  // neighbour if it has gone.
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
  if (AfterRefresh) AfterRefresh(this);
}

// The base dataset cannot count or number records; -1 means unknown.
int TDataSet::RecordCount() { return -1; }
int TDataSet::RecNo() { return -1; }
void TDataSet::SetRecNo(int) {}

bool TDataSet::GetCurrentRecord(TRecordBuffer) { return false; }

TRecordBuffer TDataSet::GetActiveRecordBuffer() const {
  // Picks the buffer that field reads and writes go to for the current state. Browsing gives the
  // active record, or null when empty; editing states give the active buffer; calculating states
  // give the buffer being calculated; filtering gives the buffer under test.
  switch (state_) {
    case dsBrowse:
    case dsBlockRead:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsOldValue:
    case dsCurValue:
      return ActiveBuffer();
    case dsCalcFields:
    case dsInternalCalc:
      return calc_buffer_;
    case dsFilter:
      return filter_buffer_;
    default:
      return nullptr;
  }
}

// ---- field data -------------------------------------------------------------------------

bool TDataSet::GetFieldData(TField *field, rtl::Variant *value) {
  // The base class serves only values held in calc slots. An empty or null slot counts as no data,
  // and value may be null to just test for data.
  TRecordBuffer b = GetActiveRecordBuffer();
  if (!b || field->Offset() < 0) return false;
  const size_t slot = static_cast<size_t>(field->Offset());
  if (slot >= b->CalcValues.size()) return false;
  const rtl::Variant &v = b->CalcValues[slot];
  if (v.IsEmptyOrNull()) return false;
  if (value) *value = v;
  return true;
}

void TDataSet::SetFieldData(TField *field, const rtl::Variant &value) {
  // Data fields belong to the concrete dataset, so they cannot be written here.
  if (field->FieldKind() == fkData)
    DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->DisplayName()), this);
  TRecordBuffer b = GetActiveRecordBuffer();
  if (!b || field->Offset() < 0) return;
  const size_t slot = static_cast<size_t>(field->Offset());
  // A short slot list is sized to calc_field_count_. An offset still beyond that stores nothing,
  // and empty values are stored as Null.
  if (b->CalcValues.size() <= slot) b->CalcValues.resize(static_cast<size_t>(calc_field_count_));
  if (slot < b->CalcValues.size()) {
    if (value.IsEmpty())
      b->CalcValues[slot] = rtl::Variant::Null();
    else
      b->CalcValues[slot] = value;
  }
  if (NotifiesFieldChange()) DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

bool TDataSet::NotifiesFieldChange() const {
  // Writes made while calculating, filtering or reading new values are not user changes, so they
  // send no deFieldChange, leave modified_ alone and trigger no recalculation.
  return state_ != dsCalcFields && state_ != dsFilter && state_ != dsNewValue && state_ != dsInternalCalc;
}

std::unique_ptr<rtl::TStream> TDataSet::CreateBlobStream(TField *, TBlobStreamMode) { return nullptr; }

int TDataSet::Translate(const QByteArray &src, QByteArray &dest, bool) {
  // The base translation is an identity copy that returns the byte length; copying onto itself is
  // skipped.
  if (&src != &dest) dest = src;
  return static_cast<int>(dest.size());
}

void TDataSet::ClearCalcFields(TRecordBuffer buffer) {
  if (!buffer) return;
  // Sizes the slots to the current calc_field_count_, all Null.
  buffer->CalcValues.assign(static_cast<size_t>(calc_field_count_), rtl::Variant::Null());
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  // bfInserted makes SetCurrentRecord locate this buffer by its bookmark.
  SetBookmarkFlag(buffer, bfInserted);
}

// ---- calculated fields -----------------------------------------------------------------

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  // calc_buffer_ is saved and restored, so a nested call keeps the outer buffer. Slots are cleared
  // first, so the handler starts from all-Null values.
  if (calc_field_count_ == 0 || !buffer) return;
  TRecordBuffer saved = calc_buffer_;
  calc_buffer_ = buffer;
  try {
    TempStateScope scope(state_, dsCalcFields);
    ClearCalcFields(buffer);
    CalculateFields(buffer);
  } catch (...) {
    calc_buffer_ = saved;
    throw;
  }
  calc_buffer_ = saved;
}

void TDataSet::CalculateFields(TRecordBuffer) {
  for (size_t i = 0; i < fields_.items_.size(); ++i) {
    TField *f = fields_.items_[i];
    // Lookup fields are filled before OnCalcFields, so the handler can read them.
    if (f->FieldKind() == fkLookup) f->SetData(LookupFieldValue(f));
  }
  // The handler is skipped only in dsInternalCalc with AutoCalcFields off; from GetCalcFields the
  // state is dsCalcFields, so it runs.
  if (auto_calc_fields_ || state_ != dsInternalCalc) {
    if (OnCalcFields) OnCalcFields(this);
  }
}

rtl::Variant TDataSet::LookupFieldValue(TField *field) {
  TDataSet *lookup = field->LookupDataSet();
  // Null results unless the lookup dataset is open and both the lookup keys and the result field
  // are named. A compound key becomes an array in KeyFields order.
  if (!lookup || !lookup->Active() || field->LookupKeyFields().isEmpty() || field->LookupResultField().isEmpty())
    return rtl::Variant::Null();
  const std::vector<TField *> keys = GetFieldList(field->KeyFields());
  if (keys.empty()) return rtl::Variant::Null();
  rtl::Variant key;
  if (keys.size() == 1) {
    key = keys[0]->Value();
  } else {
    std::vector<rtl::Variant> items;
    for (TField *k : keys) items.push_back(k->Value());
    key = rtl::Variant(std::move(items));
  }
  QString cache_key;
  if (field->LookupCache()) {
    if (key.IsArray()) {
      // Parts are joined with QChar(1), so ("ab","c") and ("a","bc") get different cache keys.
      for (int i = 0; i < key.ArrayCount(); ++i) cache_key += rtl::VarToStr(key[i]) + QChar(1);
    } else {
      cache_key = rtl::VarToStr(key);
    }
    auto &cache = field->LookupCacheValues();
    auto it = cache.find(cache_key);
    // Cached answers are returned before the null check. A key with any null part gives Null
    // without querying or caching, while null results from the query are cached.
    if (it != cache.end()) return it->second;
  }
  for (int i = 0; i < (key.IsArray() ? key.ArrayCount() : 1); ++i) {
    if ((key.IsArray() ? key[i] : key).IsEmptyOrNull()) return rtl::Variant::Null();
  }
  rtl::Variant result = lookup->Lookup(field->LookupKeyFields(), key, field->LookupResultField());
  if (field->LookupCache()) field->LookupCacheValues()[cache_key] = result;
  return result;
}

// ---- filter ----------------------------------------------------------------------------

bool TDataSet::AcceptRecord(TRecordBuffer buffer) {
  // Calc fields are computed before the state turns dsFilter, so they run as a normal calculation
  // and the handler can read them. Field reads in the handler then go to filter_buffer_.
  if (!FilterEventActive()) return true;
  TRecordBuffer saved = filter_buffer_;
  filter_buffer_ = buffer;
  bool accept = true;
  try {
    GetCalcFields(buffer);
    TempStateScope scope(state_, dsFilter);
    OnFilterRecord(this, accept);
    // The record goes to its fetch as the filter saw it.
    calculated_for_filter_ = accept ? buffer : nullptr;
  } catch (...) {
    filter_buffer_ = saved;
    throw;
  }
  filter_buffer_ = saved;
  return accept;
}

void TDataSet::SetFiltered(bool value) {
  if (filtered_ == value) return;
  filtered_ = value;
  // Re-reading from the first record leaves only accepted records in the window.
  if (Active()) First();
}

void TDataSet::SetFilterText(const QString &value) {
  filter_text_ = value;
  // Changing the filter text re-reads only while filtering is on.
  if (Active() && filtered_) First();
}

void TDataSet::SetOnFilterRecord(const TFilterRecordEvent &handler) {
  OnFilterRecord = handler;
  if (Active() && filtered_) First();
}

// ---- states ----------------------------------------------------------------------------

void TDataSet::SetState(TDataSetState state) {
  // Each real change clears modified_ and tells the links.
  if (state_ == state) return;
  state_ = state;
  modified_ = false;
  DataEvent(deUpdateState);
}

TDataSetState TDataSet::SetTempState(TDataSetState state) {
  // Neither notifies nor clears modified_. Pair it with RestoreState, passing back the value it
  // returned.
  const TDataSetState old = state_;
  state_ = state;
  return old;
}

void TDataSet::RestoreState(TDataSetState state) { state_ = state; }

// ---- searching --------------------------------------------------------------------------------

namespace {
bool ValueMatches(TField *field, const rtl::Variant &key, TLocateOptions options) {
  // A null key matches only a null field. Non-text keys without loPartialKey compare as variants,
  // and a failed conversion counts as no match. Text and partial keys compare as strings, so "Sm"
  // with loPartialKey matches "Smith", and "sm" does too with loCaseInsensitive.
  if (key.IsEmptyOrNull()) return field->IsNull();
  if (field->IsNull()) return false;
  const bool textual = field->DataType() == ftString || field->DataType() == ftMemo ||
                       field->DataType() == ftFixedChar || field->DataType() == ftWideString;
  if (!textual && !(options & loPartialKey)) {
    try {
      return rtl::Variant::Compare(field->Value(), key) == 0;
    } catch (const rtl::Exception &) {
      return false;
    }
  }
  QString have = field->AsString();
  QString want = rtl::VarToStr(key);
  const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  if (options & loPartialKey) return have.startsWith(want, cs);
  return have.compare(want, cs) == 0;
}
}  // namespace

bool TDataSet::Locate(const QString &key_fields, const rtl::Variant &key_values, TLocateOptions options) {
  // Scans forward from the first record and stays on the first match; without a match it returns
  // to where it started. Several key fields need an array with one element per field, and a single
  // field given an array uses element 0.
  CheckBrowseMode();
  const std::vector<TField *> keys = GetFieldList(key_fields);
  if (keys.empty()) return false;
  if (keys.size() > 1 && (!key_values.IsArray() || key_values.ArrayCount() != static_cast<int>(keys.size())))
    DatabaseError(QStringLiteral("Number of elements in the KeyValues array must be equal to the number of fields."),
                  this);
  auto matches = [&] {
    for (size_t i = 0; i < keys.size(); ++i) {
      const rtl::Variant &key =
          keys.size() == 1 && !key_values.IsArray() ? key_values : key_values[static_cast<int>(i)];
      if (!ValueMatches(keys[i], key, options)) return false;
    }
    return true;
  };
  // The key check comes first, so a mismatched array raises even on an empty dataset.
  if (IsEmpty()) return false;
  const TBookmark start = GetBookmark();
  bool found = false;
  DisableControls();
  try {
    // Scroll events belong to the caller's move only, not to the scan.
    TDataSetNotifyEvent before = BeforeScroll, after = AfterScroll;
    BeforeScroll = nullptr;
    AfterScroll = nullptr;
    try {
      First();
      while (!eof_) {
        if (matches()) {
          found = true;
          break;
        }
        Next();
      }
      if (!found && !start.isEmpty()) GotoBookmark(start);
    } catch (...) {
      BeforeScroll = before;
      AfterScroll = after;
      throw;
    }
    BeforeScroll = before;
    AfterScroll = after;
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  if (found) {
    // The caller sees one scroll for the whole move, and only when it found a record.
    DoBeforeScroll();
    DoAfterScroll();
  }
  return found;
}

rtl::Variant TDataSet::Lookup(const QString &key_fields, const rtl::Variant &key_values, const QString &result_fields) {
  // Uses Locate with no options, so the match is exact and case-sensitive. A single result field
  // gives its value; several give an array in list order.
  if (!Active() || IsEmpty()) return rtl::Variant::Null();
  // The scan moves the cursor, and moving would post or drop a record the
  // user is editing: such a dataset is left alone and nothing is found.
  if (state_ != dsBrowse) return rtl::Variant::Null();
  const std::vector<TField *> results = GetFieldList(result_fields);
  const TBookmark start = GetBookmark();
  rtl::Variant out = rtl::Variant::Null();
  DisableControls();
  // Nulling the handlers also silences the scroll events Locate fires on success.
  TDataSetNotifyEvent before = BeforeScroll, after = AfterScroll;
  BeforeScroll = nullptr;
  AfterScroll = nullptr;
  try {
    if (Locate(key_fields, key_values, 0)) {
      if (results.size() == 1) {
        out = results[0]->Value();
      } else {
        std::vector<rtl::Variant> items;
        for (TField *f : results) items.push_back(f->Value());
        out = rtl::Variant(std::move(items));
      }
    }
    // The dataset returns to the starting bookmark whether or not a match was found, so a lookup
    // leaves the position where it was.
    if (!start.isEmpty()) GotoBookmark(start);
  } catch (...) {
    BeforeScroll = before;
    AfterScroll = after;
    EnableControls();
    throw;
  }
  BeforeScroll = before;
  AfterScroll = after;
  EnableControls();
  return out;
}

// The base dataset cannot search, so no record is ever found.
bool TDataSet::FindRecord(bool, bool) { return false; }

// ---- controls and links ----------------------------------------------------------------------

void TDataSet::DisableControls() {
  // Calls nest. The outermost call records the state and clears the pending flags, which the
  // matching last EnableControls flushes.
  if (disable_count_ == 0) {
    disable_state_ = state_;
    pending_change_ = false;
    pending_layout_ = false;
  }
  ++disable_count_;
}

void TDataSet::EnableControls() {
  // Extra calls beyond the count are ignored. The last call sends deUpdateState if the state
  // changed, then a single layout change, which takes precedence over a dataset change, or else a
  // dataset change.
  if (disable_count_ == 0) return;
  if (--disable_count_ != 0) return;
  if (disable_state_ != state_) DataEvent(deUpdateState);
  if (pending_layout_)
    DataEvent(deLayoutChange);
  else if (pending_change_ || disable_state_ != state_)
    DataEvent(deDataSetChange);
  pending_change_ = false;
  pending_layout_ = false;
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
  // Only data and internal-calc fields mark the record modified. While editing or inserting, calc
  // fields are recomputed from the changed value.
  if (event == deFieldChange) {
    TField *field = reinterpret_cast<TField *>(info);
    if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)) modified_ = true;
    if (state_ != dsSetKey && calc_field_count_ > 0 && auto_calc_fields_ && (state_ == dsEdit || state_ == dsInsert))
      GetCalcFields(ActiveBuffer());
    if (field) field->Change();
  } else if (event == dePropertyChange) {
    // Field property changes reach the links as a layout change.
    event = deLayoutChange;
  }
  // While disabled, events collapse into the two pending flags. State, browse-check, record-update
  // and focus events are dropped; the state is re-sent on enable if it changed.
  if (disable_count_ != 0) {
    switch (event) {
      case deLayoutChange:
      case deFieldListChange:
        pending_layout_ = true;
        break;
      case deUpdateState:
      case deCheckBrowseMode:
      case deUpdateRecord:
      case deFocusControl:
        break;
      default:
        pending_change_ = true;
        break;
    }
    return;
  }
  // Walks a copy, so a source that detaches itself during dispatch cannot disturb the loop.
  for (TDataSource *source : std::vector<TDataSource *>(data_sources_)) source->DataEvent(event, info);
}

void TDataSet::AddDataSource(TDataSource *source) {
  data_sources_.push_back(source);
  // The new source's links may want more buffers, so the window size is recomputed when open.
  if (Active()) UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource *source) {
  data_sources_.erase(std::remove(data_sources_.begin(), data_sources_.end(), source), data_sources_.end());
  if (Active() && !IsDestroying()) UpdateBufferCount();
}

bool TDataSet::IsLinkedTo(const TDataSource *source) const {
  // Follows the master chain, each dataset's source and then that source's dataset, and reports
  // whether the given source is on it. The seen set stops cycles.
  if (!source) return false;
  QSet<const TDataSet *> seen;
  const TDataSet *ds = this;
  while (ds && !seen.contains(ds)) {
    seen.insert(ds);
    const TDataSource *master = ds->GetDataSource();
    if (master == source) return true;
    ds = master ? master->DataSet() : nullptr;
  }
  return false;
}

// ---- published properties ----------------------------------------------------------------------

ORBISCA_PUBLISHED(TDataSet, TComponent) {
  // Active defaults to false and is stored only when true; setting it during loading is deferred
  // to Loaded.
  p.Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false);
  p.Property("AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields).Default(true);
  p.Property("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered).Default(false);
  p.Property("Filter", &TDataSet::Filter, &TDataSet::SetFilterText);
  for (auto [name, member] : std::initializer_list<std::pair<const char *, TDataSetNotifyEvent TDataSet::*>>{
           {"BeforeOpen", &TDataSet::BeforeOpen},       {"AfterOpen", &TDataSet::AfterOpen},
           {"BeforeClose", &TDataSet::BeforeClose},     {"AfterClose", &TDataSet::AfterClose},
           {"BeforeInsert", &TDataSet::BeforeInsert},   {"AfterInsert", &TDataSet::AfterInsert},
           {"BeforeEdit", &TDataSet::BeforeEdit},       {"AfterEdit", &TDataSet::AfterEdit},
           {"BeforePost", &TDataSet::BeforePost},       {"AfterPost", &TDataSet::AfterPost},
           {"BeforeCancel", &TDataSet::BeforeCancel},   {"AfterCancel", &TDataSet::AfterCancel},
           {"BeforeDelete", &TDataSet::BeforeDelete},   {"AfterDelete", &TDataSet::AfterDelete},
           {"BeforeScroll", &TDataSet::BeforeScroll},   {"AfterScroll", &TDataSet::AfterScroll},
           {"BeforeRefresh", &TDataSet::BeforeRefresh}, {"AfterRefresh", &TDataSet::AfterRefresh},
           {"OnNewRecord", &TDataSet::OnNewRecord},     {"OnCalcFields", &TDataSet::OnCalcFields}})
    p.Event(QString::fromLatin1(name), member);
  p.Event("OnFilterRecord", &TDataSet::OnFilterRecord);
  p.Event("OnEditError", &TDataSet::OnEditError);
  p.Event("OnPostError", &TDataSet::OnPostError);
  p.Event("OnDeleteError", &TDataSet::OnDeleteError);
}

}  // namespace vcl
