// The lookup controls and the record search they share; see mwlookup.h.
// The list and its popup form are in mwlookuplist.cpp.
#include "controls/extended/mwlookup.h"

#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

#include "controls/extended/clipicon.h"
#include "controls/extended/timers.h"
#include "controls/extended/tooledit.h"
#include "controls/extended/utils.h"
#include "platform/rtl/cp1252.h"
#include "platform/rtl/ignorefailure.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"

namespace ext {

using namespace vcl;

namespace {
// One time stamp for every lookup control: typing into one and then another
// within two seconds goes on with the same search.
long long g_last_search_key = -100000;
// Cap on the typed search text: once the buffer holds this many characters, further characters are
// refused and the selection stays where it is.
constexpr int kMaxSearch = 32;
}  // namespace

// --- TLocateObject --------------------------------------------------------------------------------

bool TLocateObject::MatchesCurrent() const {
  // Compares the current record's field text with value_. An exact search needs equality. A
  // partial search needs only a prefix: value "ab" matches "Abc" when case-insensitive, because
  // left(2) gives "Ab".
  const QString text = field_->AsString();
  const Qt::CaseSensitivity cs = case_sensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive;
  if (exact_) return text.compare(value_, cs) == 0;
  return text.left(value_.length()).compare(value_, cs) == 0;
}

// Only data and internal-calc fields are handed to the dataset's own Locate; any other kind of
// field is matched by the record-by-record scan.
bool TLocateObject::UseLocate() const {
  return field_ != nullptr && (field_->FieldKind() == fkData || field_->FieldKind() == fkInternalCalc);
}

// Maps exact_ and case_sensitive_ onto the engine's options, so a partial, case-insensitive search
// sets both loPartialKey and loCaseInsensitive.
bool TLocateObject::LocateFilter() {
  TLocateOptions options = 0;
  if (!case_sensitive_) options |= loCaseInsensitive;
  if (!exact_) options |= loPartialKey;
  // The engine's search may take a while on a large table.
  const TCursor saved = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  try {
    const bool found = dataset_->Locate(field_->FieldName(), rtl::Variant(value_), options);
    // The cursor is restored on both the normal and the exception path before the result or
    // exception leaves.
    Screen->SetCursor(saved);
    return found;
  } catch (...) {
    Screen->SetCursor(saved);
    throw;
  }
}

// Scans from the first record and stops on the first match. When nothing matches, the dataset is
// left at Eof and Locate moves it back to the saved bookmark.
bool TLocateObject::LocateFull() {
  dataset_->First();
  while (!dataset_->Eof()) {
    if (MatchesCurrent()) return true;
    dataset_->Next();
  }
  return false;
}

// Returns false without moving the dataset when there is no open dataset, no such field, or
// CheckFieldType rejects the field. Otherwise the record found stays current, and a failed search
// goes back to the starting record.
bool TLocateObject::Locate(const QString &field_name, const QString &value, bool exact, bool case_sensitive) {
  if (dataset_ == nullptr || !dataset_->Active()) return false;
  // Brings the dataset to browse state before its cursor is moved by the search.
  dataset_->CheckBrowseMode();
  field_ = dataset_->FindField(field_name);
  if (field_ == nullptr) return false;
  value_ = value;
  exact_ = exact;
  // Case is ignored only for string fields; every other field type is compared case-sensitively.
  case_sensitive_ = case_sensitive || field_->DataType() != ftString;
  try {
    // A field type the search cannot handle gives a plain false instead of an exception.
    CheckFieldType(field_);
  } catch (const rtl::Exception &) {
    return false;
  }
  // The bookmark is taken before any cursor move, so that a failed search can return here.
  const TBookmark bookmark = dataset_->GetBookmark();
  // Bound controls stay still while the search walks records; EnableControls below ends this on
  // every path that reaches it.
  dataset_->DisableControls();
  bool found = false;
  try {
    // Tries the current record first, so a key that is already current is found without moving. On
    // Bof or Eof, the record is checked only when the dataset is not empty.
    found = !dataset_->Eof() && !dataset_->Bof() ? MatchesCurrent() : (dataset_->RecordCount() > 0 && MatchesCurrent());
    if (!found) {
      // Three strategies in order: UseKey/LocateKey, then the engine's Locate for data fields,
      // then the full scan.
      if (UseKey())
        found = LocateKey();
      else if (UseLocate())
        found = LocateFilter();
      else
        found = LocateFull();
    }
  } catch (const rtl::Exception &) {
    // Any rtl::Exception raised during the search counts as not found, so the bookmark is restored
    // below.
    found = false;
  }
  if (!found) {
    // Restores only a non-empty bookmark that the dataset still accepts; a failure here is
    // swallowed.
    rtl::IgnoreFailure("a bookmark that no longer leads anywhere leaves the record where the search left it", [&] {
      if (dataset_->Active() && !bookmark.isEmpty() && dataset_->BookmarkValid(bookmark))
        dataset_->GotoBookmark(bookmark);
    });
  }
  dataset_->EnableControls();
  return found;
}

// --- the lookup source's link -------------------------------------------------------------------

class TLookupSourceLink : public TDataLink {
 public:
  // Forwards the lookup dataset's notices to the control it was built for.
  explicit TLookupSourceLink(TMwLookupControl *control) : control_(control) {}
  bool IsDataLink() const override { return false; }

 protected:
  // Opening, closing or relinking the lookup dataset rebuilds the control's key and display
  // fields.
  void ActiveChanged() override { control_->LookupActiveChanged(); }
  void LayoutChanged() override { control_->LookupLayoutChanged(); }
  void DataSetChanged() override { control_->LookupDataChanged(); }
  // Scrolls, dataset changes and record edits all reach LookupDataChanged the same way.
  void DataSetScrolled(int) override { control_->LookupDataChanged(); }
  void RecordChanged(TField *) override { control_->LookupDataChanged(); }

 private:
  TMwLookupControl *control_;
};

// --- the edited record's link ------------------------------------------------------------------

// In lookup-field mode the key is written into the edited dataset's key
// field, not into the (calculated) lookup field the control is bound to, so
// the link must also follow changes of that key field.
class TLookupFieldLink : public TFieldDataLink {
 public:
  explicit TLookupFieldLink(TMwLookupControl *control) : control_(control) {}

 protected:
  // A change to the master key field, when that is not the bound field, re-reads the control's
  // value and skips the base handling. Every other field goes the usual way.
  void RecordChanged(TField *field) override {
    if (field != nullptr && field != Field() && field == control_->master_field_) {
      control_->MasterDataChanged();
      return;
    }
    TFieldDataLink::RecordChanged(field);
  }
  // A layout change can turn the bound field into a lookup field or back, so the mode and value
  // are re-read after the base update.
  void LayoutChanged() override {
    TFieldDataLink::LayoutChanged();
    control_->MasterDataChanged();
  }

 private:
  TMwLookupControl *control_;
};

// --- TMwLookupControl -----------------------------------------------------------------------------

TMwLookupControl::TMwLookupControl(TComponent *owner)
    : TCustomControl(owner),
      lookup_link_(std::make_unique<TLookupSourceLink>(this)),
      data_link_(std::make_unique<TLookupFieldLink>(this)) {
  // Both a data change and an activation change of the edited record re-read the value through
  // MasterDataChanged.
  data_link_->SetControl(this);
  data_link_->OnDataChange = [this](rtl::TObject *) { MasterDataChanged(); };
  data_link_->OnActiveChange = [this](rtl::TObject *) { MasterDataChanged(); };
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
}

// Both links are released here in the body while the control they call back into still exists; the
// edited record's link goes first.
TMwLookupControl::~TMwLookupControl() {
  data_link_.reset();
  lookup_link_.reset();
}

namespace {
// Raises when both sources wrap the same dataset, because moving the lookup dataset during a
// search would then move the edited record too.
void CheckNotCircular(TDataSource *a, TDataSource *b) {
  if (a != nullptr && b != nullptr && a->DataSet() != nullptr && a->DataSet() == b->DataSet())
    DatabaseError(QStringLiteral("Circular datalinks are not allowed"));
}
}  // namespace

void TMwLookupControl::SetDataSource(TDataSource *source) {
  // In lookup mode the lookup source is the control's own, so it is left out of the check.
  if (!lookup_mode_) CheckNotCircular(source, LookupSource());
  data_link_->SetDataSource(source);
  MasterDataChanged();
}

TDataSource *TMwLookupControl::DataSource() const { return data_link_->DataSource(); }
QString TMwLookupControl::DataField() const { return data_link_->FieldName(); }

void TMwLookupControl::SetDataField(const QString &name) {
  data_link_->SetFieldName(name);
  MasterDataChanged();
}

// In lookup mode the key field of the edited dataset, otherwise the bound field itself.
TField *TMwLookupControl::MasterField() const { return lookup_mode_ ? master_field_ : data_link_->Field(); }

// Guards the lookup properties: lookup mode defines them from the field, and data_source_fixed_
// forbids changing them.
void TMwLookupControl::CheckNotFixed() const {
  if (lookup_mode_) DatabaseError(QStringLiteral("Property already defined by lookup field"));
  if (data_source_fixed_) DatabaseError(QStringLiteral("Operation not allowed in a DBCtrlGrid"));
}

// Switches lookup mode on when the bound field is a lookup field with a dataset, copying its key
// field, lookup dataset, key and result field names. Leaving the mode clears them again.
void TMwLookupControl::UpdateLookupMode() {
  TField *f = data_link_->Field();
  const bool mode = f != nullptr && f->FieldKind() == fkLookup && f->DataSet() != nullptr;
  if (mode) {
    TField *master = f->DataSet()->FindField(f->KeyFields());
    TDataSet *lookup = f->LookupDataSet();
    // Nothing has changed since the last call, so the rebuild and re-search in LookupActiveChanged
    // are skipped.
    if (lookup_mode_ && master == master_field_ && mode_source_ && mode_source_->DataSet() == lookup &&
        lookup_field_ == f->LookupKeyFields() && lookup_display_ == f->LookupResultField())
      return;
    lookup_mode_ = true;
    master_field_ = master;
    // The data source is made once and reused; only its dataset is reassigned.
    if (!mode_source_) mode_source_ = std::make_unique<TDataSource>();
    mode_source_->SetDataSet(lookup);
    lookup_field_ = f->LookupKeyFields();
    lookup_display_ = f->LookupResultField();
    // Starts again at the first result field.
    lookup_display_index_ = 0;
    lookup_link_->SetDataSource(mode_source_.get());
    LookupActiveChanged();
  } else if (lookup_mode_) {
    // Leaving the mode drops what the field had defined.
    lookup_mode_ = false;
    master_field_ = nullptr;
    lookup_link_->SetDataSource(nullptr);
    mode_source_.reset();
    lookup_field_.clear();
    lookup_display_.clear();
    LookupActiveChanged();
  }
}

bool TMwLookupControl::EditMaster() {
  // A lookup field cannot be modified itself: the edit goes through the
  // link's data source for the key field's sake.
  if (lookup_mode_) return data_link_->TDataLink::Edit();
  return data_link_->Edit();
}

// Null or missing master field reads as empty_value_. ValueChanged runs on every call to place the
// lookup dataset, but OnChange fires only when the text differs.
void TMwLookupControl::MasterDataChanged() {
  UpdateLookupMode();
  // Without a data source the control keeps its own value, so there is no field to read.
  if (DataSource() == nullptr) return;
  TField *f = MasterField();
  const QString v = f != nullptr && !f->IsNull() ? f->AsString() : empty_value_;
  const bool changed = v != value_;
  value_ = v;
  ValueChanged();
  if (changed && OnChange) OnChange(this);
}

TDataSource *TMwLookupControl::LookupSource() const { return lookup_link_->DataSource(); }

void TMwLookupControl::SetLookupSource(TDataSource *source) {
  // Refuses the change in lookup mode or when the source is fixed, then refuses a source that
  // shares the edited dataset.
  CheckNotFixed();
  CheckNotCircular(source, DataSource());
  lookup_link_->SetDataSource(source);
  LookupActiveChanged();
}

void TMwLookupControl::SetLookupField(const QString &value) {
  CheckNotFixed();
  lookup_field_ = value;
  LookupActiveChanged();
}

void TMwLookupControl::SetLookupDisplay(const QString &value) {
  lookup_display_ = value;
  LookupActiveChanged();
}

void TMwLookupControl::SetLookupDisplayIndex(int value) {
  lookup_display_index_ = value;
  LookupActiveChanged();
}

// A control showing the old empty value moves to the new one. For example, with the empty value ""
// and value "", setting "0" makes the value "0" too, so the control still reads as empty.
void TMwLookupControl::SetEmptyValue(const QString &value) {
  if (value_ == empty_value_) value_ = value;
  empty_value_ = value;
  ValueChanged();
}

void TMwLookupControl::SetDisplayEmpty(const QString &value) {
  if (display_empty_ == value) return;
  display_empty_ = value;
  LookupLayoutChanged();
  Invalidate();
}

bool TMwLookupControl::ReadOnly() const { return data_link_->ReadOnly(); }

void TMwLookupControl::SetReadOnly(bool value) {
  data_link_->SetReadOnly(value);
  Invalidate();
}

// Measures with the control's font on a private 1×1 image canvas, so no painting canvas of the
// control is needed.
TSize TMwLookupControl::MeasureText(const QString &text) const {
  TCanvas c;
  QImage img(1, 1, QImage::Format_RGB32);
  c.SetImage(&img);
  c.Font()->Assign(Font());
  return c.TextExtent(text);
}

// Never below the font's text height. For example, a text height of 16 with item_height_ 12 gives
// 16.
int TMwLookupControl::ItemHeight() const { return std::max(MeasureText(QStringLiteral("Xy")).cy, item_height_); }

// Stored only when it exceeds the text height, which is the only case where it changes the result
// of ItemHeight.
bool TMwLookupControl::ItemHeightStored() const { return item_height_ > MeasureText(QStringLiteral("Xy")).cy; }

void TMwLookupControl::SetItemHeight(int value) {
  item_height_ = value;
  Invalidate();
}

// Needs an active list and no read-only flag. Unbound, the control holds its own value and may
// change it. Bound, the master field must exist and accept edits.
bool TMwLookupControl::CanModify() const {
  if (!list_active_ || ReadOnly()) return false;
  if (DataSource() == nullptr) return true;
  TField *master = MasterField();
  return master != nullptr && !data_link_->ReadOnly() && master->CanModify();
}

rtl::Variant TMwLookupControl::SelectedKeyVariant() const {
  // The empty value stands for no key and comes out as Null.
  if (value_ == empty_value_) return rtl::Variant::Null();
  return rtl::Variant(value_);
}

QString TMwLookupControl::FieldText(TField *field) const {
  if (field == nullptr) return QString();
  return field->DisplayText();
}

// Rebuilds key_field_, display_field_ and list_fields_ from the names. For example, LookupDisplay
// "Name; Code" gives two fields; index 1 shows Code, and index 5 falls back to Name. Names not in
// the dataset are skipped. The list is active only with both a key and a display field.
void TMwLookupControl::LookupActiveChanged() {
  key_field_ = nullptr;
  display_field_ = nullptr;
  list_fields_.clear();
  TDataSet *ds = lookup_link_->DataSet();
  list_active_ = false;
  if (ds != nullptr && ds->Active() && lookup_link_->Active()) {
    key_field_ = ds->FindField(lookup_field_);
    for (const QString &name : lookup_display_.split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (TField *f = ds->FindField(name.trimmed())) list_fields_.push_back(f);
    if (!list_fields_.empty()) {
      int i = lookup_display_index_;
      if (i < 0 || i >= int(list_fields_.size())) i = 0;
      display_field_ = list_fields_[size_t(i)];
    }
    list_active_ = key_field_ != nullptr && display_field_ != nullptr;
  }
  // The search object is attached to the dataset only while the list is active.
  locate_.SetDataSet(list_active_ ? ds : nullptr);
  if (list_active_) locate_.ActiveChanged();
  // Re-searches the current key against the rebuilt fields.
  ValueChanged();
}

// The empty value is never searched for. The control's ignore_case_ becomes the opposite
// case_sensitive flag, and any search exception gives false.
bool TMwLookupControl::Locate(TField *field, const QString &value, bool exact) {
  if (field == nullptr || value == empty_value_) return false;
  locate_.IndexSwitch = index_switch_;
  try {
    return locate_.Locate(field->FieldName(), value, exact, !ignore_case_);
  } catch (const rtl::Exception &) {
    return false;
  }
}

// On success the display text is read from the record the search landed on.
bool TMwLookupControl::LocateKey() {
  if (value_ == empty_value_) return false;
  const bool found = Locate(key_field_, value_, true);
  if (found) display_value_ = FieldText(display_field_);
  return found;
}

// Reverse direction: finds display_value_ exactly and takes the key from that record.
bool TMwLookupControl::LocateDisplay() {
  const bool found = Locate(display_field_, display_value_, true);
  if (found) value_ = FieldText(key_field_);
  return found;
}

// A key that cannot be found in the lookup dataset becomes empty_value_ silently, without
// OnChange.
void TMwLookupControl::ValueChanged() {
  if (!list_active_) {
    display_value_.clear();
    Invalidate();
    return;
  }
  if (!LocateKey()) {
    value_ = empty_value_;
    display_value_.clear();
  }
  Invalidate();
}

void TMwLookupControl::SetValueInternal(const QString &value) {
  // OnChange fires only for a different key; it runs after the search, so a key that was not found
  // reports empty_value_ as the value.
  const bool changed = value != value_;
  value_ = value;
  // Run the search even for an unchanged key: the shared lookup dataset
  // must end on this key's record whatever another control did meanwhile.
  ValueChanged();
  if (changed && OnChange) OnChange(this);
}

void TMwLookupControl::SetSelectedKey(const QString &value) {
  // Bound and editable, the key is written into the master field. When the key equals the current
  // value, ValueChanged runs directly so the lookup dataset still returns to its record.
  if (CanModify() && DataSource() != nullptr && EditMaster()) {
    // The record-change notice brings the value back here.
    MasterField()->SetAsString(value);
    if (value == value_) ValueChanged();
    return;
  }
  // Unbound, read-only, or the edit was refused: the value is set on the control alone.
  SetValueInternal(value);
}

void TMwLookupControl::SelectKeyValue(const QString &key) {
  // Bound controls do not set value_ themselves; when the edit cannot be started, the value stays
  // as it was.
  if (DataSource() != nullptr) {
    if (CanModify() && EditMaster()) MasterField()->SetAsString(key);
    if (key == value_) ValueChanged();
  } else {
    SetValueInternal(key);
  }
  Invalidate();
  // Selection ends with Click for every path, bound or not.
  Click();
}

// An empty empty_value_ clears the field to null, while any other empty value is written as text.
// A bound control that cannot be modified leaves everything unchanged.
void TMwLookupControl::ClearValue() {
  if (DataSource() != nullptr) {
    if (!CanModify()) return;
    if (EditMaster()) {
      if (empty_value_.isEmpty())
        MasterField()->Clear();
      else
        MasterField()->SetAsString(empty_value_);
    }
  }
  SetValueInternal(empty_value_);
  display_value_.clear();
  Invalidate();
  Click();
}

// Incremental search on the display field. Tab and Escape drop the search text, and Backspace
// removes a character. Characters of the 8-bit code page from the blank upward extend the search.
void TMwLookupControl::ProcessSearchKey(QChar key) {
  if (display_field_ == nullptr) return;
  const ushort k = key.unicode();
  if (k == 9 || k == 27) {
    search_text_.clear();
    return;
  }
  // The typed characters are those of the 8-bit code page from the blank
  // on: the euro sign among them, characters it cannot hold not.
  const bool printable =
      k != 8 && rtl::IsCp1252(QString(key)) && static_cast<unsigned char>(rtl::ToCp1252Char(key)) >= 32;
  if (!(k == 8 || printable) || !CanModify()) return;
  // The popup list keeps its search text. The combo starts over after a pause of more than two
  // seconds since the last key typed into any lookup control.
  if (!IsPopupList() && TickCount() - g_last_search_key > 2000) search_text_.clear();
  g_last_search_key = TickCount();
  QString candidate;
  if (k == 8) {
    // Backspace on "ab" gives "a"; on empty text it stays empty.
    candidate = search_text_.left(std::max(0, int(search_text_.length()) - 1));
  } else {
    // A full buffer refuses the character and leaves the selection alone.
    if (search_text_.length() >= kMaxSearch) return;
    candidate = search_text_ + key;
  }
  TDataSet *ds = lookup_link_->DataSet();
  // Erasing the last character selects the first record.
  if (candidate.isEmpty()) {
    ds->First();
    search_text_.clear();
    SelectKeyValue(FieldText(key_field_));
    return;
  }
  // Partial search on the candidate. The search text takes the found record's own prefix, so
  // typing "sm" onto "Smith" leaves "Sm". A failed search keeps the old text, which drops the
  // typed character.
  if (Locate(display_field_, candidate, false)) {
    search_text_ = FieldText(display_field_).left(candidate.length());
    SelectKeyValue(FieldText(key_field_));
  }
}

// The base class may consume the key by nulling it, in which case no search runs.
void TMwLookupControl::KeyPress(QChar &key) {
  TCustomControl::KeyPress(key);
  if (!key.isNull()) ProcessSearchKey(key);
}

// Asks for arrow keys and characters so KeyDown and KeyPress see them.
void TMwLookupControl::WMGetDlgCode(TMessage &m) { m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

// --- row painting ---------------------------------------------------------------------------------

std::vector<TRowColumn> TMwLookupControl::RowColumns(bool is_empty) const {
  // One column per list field with its DisplayWidth and alignment. The empty row shows
  // display_empty_ only in the first column, and with no fields it gets one zero-width column.
  std::vector<TRowColumn> columns;
  for (size_t i = 0; i < list_fields_.size(); ++i) {
    TField *f = list_fields_[i];
    if (is_empty)
      columns.push_back({i == 0 ? display_empty_ : QString(), f->DisplayWidth(), taLeftJustify});
    else
      columns.push_back({FieldText(f), f->DisplayWidth(), f->Alignment()});
  }
  if (is_empty && columns.empty()) columns.push_back({display_empty_, 0, taLeftJustify});
  return columns;
}

// OnGetImage supplies a margin and a graphic. With no handler, no graphic, an empty graphic or a
// margin of 0, nothing is drawn and 0 is returned, so the text starts at its usual offset.
int TMwLookupControl::DrawRowImage(TCanvas *c, const TRect &r, bool is_empty) {
  if (!OnGetImage) return 0;
  int margin = 0;
  TGraphic *graphic = nullptr;
  OnGetImage(this, is_empty, margin, graphic);
  if (graphic == nullptr || graphic->Empty() || margin <= 0) return 0;
  // Drawing is clipped to the row so an oversized image cannot spill outside it; the clip is reset
  // at the end.
  c->IntersectClipRect(r);
  if (auto *icon = dynamic_cast<TIcon *>(graphic)) {
    // At the size of the handle made for the display, masked.
    rtl::IgnoreFailure("a damaged icon leaves its margin blank rather than stop the painting", [&] {
      HICON handle = CreateRealSizeIcon(icon);
      const TSize size = IconHandleSize(handle.get());
      QImage image = handle->color.isNull() ? icon->ToImage() : handle->color.convertToFormat(QImage::Format_ARGB32);
      // Where the icon's mask is light (grey above 127), the pixel is set to 0, which is fully
      // transparent in ARGB32.
      if (!handle->color.isNull() && handle->mask.size() == image.size()) {
        const QImage mask = handle->mask.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
          for (int x = 0; x < image.width(); ++x)
            if (qGray(mask.pixel(x, y)) > 127) image.setPixel(x, y, 0);
      }
      // Centres the image in the margin and the row. For example, a margin of 20 and an icon 16
      // wide place it 2 pixels in.
      const int x = r.Left + (margin - size.cx) / 2, y = r.Top + (r.Height() - size.cy) / 2;
      if (QPainter *painter = c->Painter()) painter->drawImage(QRect(x, y, size.cx, size.cy), image);
    });
  } else {
    const int x = r.Left + (margin - graphic->Width()) / 2, y = r.Top + (r.Height() - graphic->Height()) / 2;
    // Bitmaps are drawn with their transparent colour masked out; other graphics are drawn as they
    // are.
    if (auto *bitmap = dynamic_cast<TBitmap *>(graphic))
      DrawBitmapMasked(c, x, y, bitmap, bitmap->TransparentColor());
    else
      c->Draw(x, y, graphic);
  }
  c->ResetClip();
  return margin;
}

void TMwLookupControl::DrawRowText(TCanvas *c, const TRect &r, const std::vector<TRowColumn> &columns) {
  c->Brush()->SetStyle(bsClear);
  // Delimited style joins columns with the delimiter and a space, as in "Smith, 12", left-aligned
  // 2 pixels in.
  if (list_style_ == lsDelimited) {
    QStringList parts;
    for (const TRowColumn &col : columns) parts << col.text;
    const QString text = parts.join(QString(fields_delimiter_) + ' ');
    c->TextRect(r, r.Left + 2, r.Top + (r.Height() - c->TextHeight(QStringLiteral("Xy"))) / 2, text);
    return;
  }
  // The width of "M" is the unit for DisplayWidth.
  const int m = c->TextWidth(QStringLiteral("M"));
  const int th = c->TextHeight(QStringLiteral("Xy"));
  int x = r.Left;
  for (size_t i = 0; i < columns.size() && x < r.Right; ++i) {
    const TRowColumn &col = columns[i];
    const bool last = i + 1 == columns.size();
    // Each column gets DisplayWidth × width of "M" + 4, clipped to the row, and the last column
    // takes whatever is left. For example, 10 × 8 + 4 = 84 pixels.
    const int w = last ? r.Right - x : std::min(col.display_width * m + 4, r.Right - x);
    const int tw = c->TextWidth(col.text);
    int tx = 2;
    // Left text sits 2 pixels in, right text ends 3 pixels before the edge, and centred text is
    // halved.
    if (col.alignment == taRightJustify) tx = w - tw - 3;
    if (col.alignment == taCenter) tx = (w - tw) / 2;
    c->TextRect(Rect(x, r.Top, x + w, r.Bottom), x + tx, r.Top + (r.Height() - th) / 2, col.text);
    if (!last) {
      // The separator is drawn in clBtnFace on a clBtnFace control, otherwise in clBtnShadow.
      c->Pen()->SetColor(Color() == clBtnFace ? clBtnFace : clBtnShadow);
      c->MoveTo(x + w - 1, r.Top);
      c->LineTo(x + w - 1, r.Bottom);
    }
    x += w;
  }
}

// Scroll bar width plus every column's width as in DrawRowText, capped at the screen width.
int TMwLookupControl::FullColumnsWidth() {
  const int m = MeasureText(QStringLiteral("M")).cx;
  int width = VScrollBarWidth();
  for (TField *f : list_fields_) width += f->DisplayWidth() * m + 4;
  return std::min(width, ScreenRect().Width());
}

// --- TMwDBLookupCombo --------------------------------------------------------------------------------

TMwDBLookupCombo::TMwDBLookupCombo(TComponent *owner) : TMwLookupControl(owner) {
  // Height 21 is raised to MinHeight by the SetBounds override.
  SetBounds(0, 0, 145, 21);
  SetEscapeClear(true);
  SetIgnoreCase(true);
  // The popup list reports its closing through CloseUp, with accept telling whether the choice is
  // taken.
  data_list_ = new TMwPopupDataList(this);
  data_list_->OnCloseUp = [this](bool accept) { CloseUp(accept); };
}

TMwDBLookupCombo::~TMwDBLookupCombo() {
  // The open list may follow the data source this combo made for a lookup
  // field, which goes before the owner frees the list.
  if (data_list_ != nullptr) {
    // Stops tracking and detaches the list's lookup source before the combo's own data source goes
    // away.
    data_list_->StopTracking();
    data_list_->SetLookupSource(nullptr);
  }
}

int TMwDBLookupCombo::ButtonWidth() const { return VScrollBarWidth(); }

// For example, a text height of 13 gives 13 + 4 + 3 = 20 pixels.
int TMwDBLookupCombo::MinHeight() {
  const int border = 4;  // the sunken client edge, both sides
  return MeasureText(QStringLiteral("Xy")).cy + border + 3;
}

void TMwDBLookupCombo::SetBounds(int left, int top, int width, int height) {
  // Every resize keeps at least MinHeight, so the text never gets clipped vertically.
  TMwLookupControl::SetBounds(left, top, width, std::max(height, MinHeight()));
}

// The button is the right-hand strip, as wide as a vertical scroll bar.
bool TMwDBLookupCombo::InButton(int x, int y) const {
  return x >= Width() - ButtonWidth() && x < Width() && y >= 0 && y < Height();
}

// columns_ is rebuilt on every value change. In lookup mode the text comes from the lookup field
// itself, and only the search runs against the lookup dataset.
void TMwDBLookupCombo::ValueChanged() {
  columns_.clear();
  if (LookupMode()) {
    // The field knows its own text; the lookup dataset is still put on the
    // key's record for whoever reads it next.
    if (list_active_ && value_ != EmptyValue()) Locate(key_field_, value_, true);
    TField *f = data_link_->Field();
    display_value_ = f != nullptr ? f->DisplayText() : QString();
    Invalidate();
    return;
  }
  TMwLookupControl::ValueChanged();
  // Kept, not read at paint time: another control may move the dataset.
  if (list_active_ && value_ != EmptyValue()) columns_ = RowColumns(false);
}

// While the list is open, shows its search text, or failing that its current display value.
// Closed, shows DisplayEmpty for the empty key, the joined columns when all fields are displayed,
// and the display value otherwise.
QString TMwDBLookupCombo::ShownText() const {
  if (list_visible_) {
    if (!data_list_->SearchText().isEmpty()) return data_list_->SearchText();
    return data_list_->DisplayValue();
  }
  if (!list_active_ && !LookupMode()) return QString();
  if (value_ == EmptyValue()) return DisplayEmpty();
  if (DisplayAllFields()) {
    QStringList parts;
    for (const TRowColumn &col : columns_) parts << col.text;
    return parts.join(QString(FieldsDelimiter()) + ' ');
  }
  return display_value_;
}

// Copies the combo's settings to the list on every opening and attaches the lookup source only
// while it is open. A positive DropDownWidth is used as is, a negative one fits all columns but no
// narrower than the combo, and 0 keeps the combo's width.
void TMwDBLookupCombo::DropDown() {
  if (list_visible_ || !CanModify()) return;
  if (OnDropDown) OnDropDown(this);
  data_list_->SetColor(Color());
  data_list_->Font()->Assign(Font());
  data_list_->SetItemHeight(ItemHeight());
  data_list_->SetReadOnly(!CanModify());
  data_list_->SetEmptyValue(EmptyValue());
  data_list_->SetDisplayEmpty(DisplayEmpty());
  data_list_->SetEmptyItemColor(EmptyItemColor());
  data_list_->SetListStyle(ListStyle());
  data_list_->SetFieldsDelimiter(FieldsDelimiter());
  data_list_->SetIgnoreCase(IgnoreCase());
  data_list_->SetIndexSwitch(IndexSwitch());
  data_list_->OnGetImage = OnGetImage;
  data_list_->SetLookupField(LookupField());
  data_list_->SetLookupDisplay(LookupDisplay());
  data_list_->SetLookupDisplayIndex(LookupDisplayIndex());
  data_list_->SetLookupSource(LookupSource());
  data_list_->SetRowCount(drop_down_count_);
  data_list_->SetSelectedKey(value_);
  int w = Width();
  if (drop_down_width_ > 0) w = drop_down_width_;
  if (drop_down_width_ < 0) w = std::max(Width(), data_list_->FullColumnsWidth());
  const TRect screen = ScreenRect();
  const TPoint p = ClientToScreen({0, 0});
  int y = p.Y + Height();
  // Opens upward when the list would pass the screen bottom.
  if (y + data_list_->Height() > screen.Bottom) y = p.Y - data_list_->Height();
  int x = p.X;
  if (drop_down_align_ == daRight) x = p.X + Width() - w;
  if (drop_down_align_ == daCenter) x = p.X + (Width() - w) / 2;
  // Keeps the list on screen horizontally. For example, a list 300 wide starting at 1800 on a
  // screen ending at 1920 moves to 1620.
  if (x + w > screen.Right) x = screen.Right - w;
  if (x < screen.Left) x = screen.Left;
  data_list_->SetBounds(x, y, w, data_list_->Height());
  data_list_->Show();
  data_list_->Handle()->show();
  list_visible_ = true;
  Invalidate();
}

// Releases mouse capture only when this combo holds it, then clears both tracking flags and
// repaints a pressed button raised.
void TMwDBLookupCombo::StopTracking() {
  if (tracking_ || list_tracking_) {
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
  }
  tracking_ = false;
  list_tracking_ = false;
  if (pressed_) {
    pressed_ = false;
    Invalidate();
  }
}

void TMwDBLookupCombo::CloseUp(bool accept) {
  if (!list_visible_) return;
  StopTracking();
  if (GetCaptureControl() != nullptr) SetCaptureControl(nullptr);
  data_list_->StopTracking();
  // The key is read before the list loses its lookup source.
  const QString value = data_list_->SelectedKey();
  data_list_->Hide();
  if (data_list_->HandleAllocated()) data_list_->Handle()->hide();
  data_list_->SetLookupSource(nullptr);
  data_list_->ClearSearch();
  search_text_.clear();
  list_visible_ = false;
  // Accepting a different key selects it. In every other case ValueChanged returns the shared
  // lookup dataset to the combo's own key, which the list may have moved.
  if (accept && CanModify()) {
    if (value != value_) {
      SelectKeyValue(value);
    } else {
      ValueChanged();
    }
  } else {
    ValueChanged();  // back on the combo's own record
  }
  if (CanFocus()) SetFocus();
  Invalidate();
  if (OnCloseUp) OnCloseUp(this);
}

void TMwDBLookupCombo::KeyDown(int &key, TShiftState shift) {
  TMwLookupControl::KeyDown(key, shift);
  if (key == 0) return;
  // Alt+Up or Alt+Down toggles the list, accepting on close.
  if ((key == VK_UP || key == VK_DOWN) && shift.Contains(ssAlt)) {
    list_visible_ ? CloseUp(true) : DropDown();
    key = 0;
    return;
  }
  if (list_visible_) {
    // While the list is open every key goes to it, and the combo consumes the key.
    int k = key;
    data_list_->KeyDown(k, shift);
    key = 0;
    Invalidate();
    return;
  }
  if ((key == VK_UP || key == VK_DOWN) && CanModify()) {
    TDataSet *ds = lookup_link_->DataSet();
    search_text_.clear();
    // Up or Down steps through the lookup dataset. From the empty key, or a key that is not found,
    // it starts at the first record; at either end MoveBy stays on the last record reached.
    if (value_ == EmptyValue() || !LocateKey()) {
      ds->First();
    } else {
      ds->MoveBy(key == VK_UP ? -1 : 1);
    }
    SelectKeyValue(FieldText(key_field_));
    key = 0;
  }
}

void TMwDBLookupCombo::KeyPress(QChar &key) {
  const ushort k = key.unicode();
  if (list_visible_) {
    // With the list open, Enter accepts, Escape cancels, and any other key feeds the list's
    // search.
    if (k == 13 || k == 27) {
      CloseUp(k == 13);
    } else {
      data_list_->ProcessSearchKey(key);
    }
    key = QChar();
    Invalidate();
    return;
  }
  // A printable key on a closed combo opens the list and starts its search with that character.
  if (k >= 32 && CanModify()) {
    DropDown();
    data_list_->ProcessSearchKey(key);
    key = QChar();
    Invalidate();
    return;
  }
  // Escape clears a non-empty value when EscapeClear is set and the value can be changed.
  if (k == 27 && escape_clear_ && value_ != EmptyValue() && CanModify()) {
    ClearValue();
    key = QChar();
    return;
  }
  if (k == 13 || k == 27) {
    // Remaining Enter and Escape keys are passed to the form as dialog keys, since WMGetDlgCode
    // claims all keys.
    if (TCustomForm *form = GetParentForm()) form->Perform(CM_DIALOGKEY, k, 0);
    key = QChar();
    return;
  }
  TCustomControl::KeyPress(key);
}

// Also claims Enter, Escape and Tab so KeyPress sees them.
void TMwDBLookupCombo::WMGetDlgCode(TMessage &m) { m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS; }

// Losing focus closes the list without accepting.
void TMwDBLookupCombo::WMKillFocus(TMessage &m) {
  CloseUp(false);
  TMwLookupControl::WMKillFocus(m);
  Invalidate();
}

void TMwDBLookupCombo::Dispatch(TMessage &m) {
  if (m.Msg == CM_CANCELMODE) {
    // Any other control entering a modal state closes the list.
    auto *sender = reinterpret_cast<TControl *>(m.LParam);
    // Closes the list unless the combo or its own list sent the notice, whose sender is carried in
    // LParam.
    if (sender != this && sender != data_list_) CloseUp(false);
    return;
  }
  TMwLookupControl::Dispatch(m);
}

// A left click closes an open list without accepting. Otherwise it opens the list and starts
// tracking, and the button looks pressed only when the click hit it.
void TMwDBLookupCombo::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TMwLookupControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  if (CanFocus()) SetFocus();
  if (list_visible_) {
    CloseUp(false);
    return;
  }
  DropDown();
  tracking_ = true;
  pressed_ = InButton(x, y);
  Invalidate();
}

void TMwDBLookupCombo::MouseMove(TShiftState shift, int x, int y) {
  TMwLookupControl::MouseMove(shift, x, y);
  // Shows the arrow cursor over the button and the control's own cursor elsewhere.
  if (HandleAllocated()) {
    // The button keeps the standard arrow whatever the control's cursor.
    if (InButton(x, y))
      Handle()->setCursor(Qt::ArrowCursor);
    else
      Handle()->unsetCursor();
  }
  // Once the press belongs to the list, moves are translated into the list's coordinates.
  if (list_tracking_) {
    const TPoint p = data_list_->ScreenToClient(ClientToScreen({x, y}));
    data_list_->MouseMove(shift, p.X, p.Y);
    return;
  }
  if (!tracking_) return;
  const bool pressed = InButton(x, y);
  if (pressed != pressed_) {
    pressed_ = pressed;
    Invalidate();
  }
  if (list_visible_) {
    // Dragging into the open list hands the press over to it.
    const TPoint p = data_list_->ScreenToClient(ClientToScreen({x, y}));
    // Dragging into the open list ends the combo's tracking and starts a press inside the list.
    if (p.X >= 0 && p.Y >= 0 && p.X < data_list_->Width() && p.Y < data_list_->Height()) {
      tracking_ = false;
      pressed_ = false;
      list_tracking_ = true;
      data_list_->MouseDown(mbLeft, shift, p.X, p.Y);
      Invalidate();
    }
  }
}

void TMwDBLookupCombo::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // A left release during list tracking goes to the list in its coordinates; any other release
  // just stops the combo's tracking.
  if (list_tracking_ && button == mbLeft) {
    list_tracking_ = false;
    const TPoint p = data_list_->ScreenToClient(ClientToScreen({x, y}));
    data_list_->MouseUp(button, shift, p.X, p.Y);  // closes, accepting inside the list
  } else {
    StopTracking();
  }
  TMwLookupControl::MouseUp(button, shift, x, y);
}

// The text area excludes the button and a 1-pixel frame. A focused combo with the list closed
// paints in highlight colours.
void TMwDBLookupCombo::Paint() {
  TCanvas *c = Canvas();
  c->Font()->Assign(Font());
  const TRect client = ClientRect();
  const int bw = ButtonWidth();
  const TRect area = Rect(1, 1, client.Right - bw - 1, client.Bottom - 1);
  c->Brush()->SetStyle(bsSolid);
  const bool hot = Focused() && !list_visible_;
  c->Brush()->SetColor(hot ? clHighlight : Color());
  c->FillRect(area);
  c->Font()->SetColor(!DrawsEnabled() ? clGrayText : hot ? clHighlightText : Font()->Color());
  const bool is_empty = value_ == EmptyValue();
  const int margin = DrawRowImage(c, area, is_empty);
  const QString text = ShownText();
  c->Brush()->SetStyle(bsClear);
  // Fixed columns are painted only for a found key with the list closed; every other case paints
  // the single ShownText.
  if (DisplayAllFields() && ListStyle() == lsFixed && !is_empty && !list_visible_) {
    DrawRowText(c, Rect(area.Left + margin, area.Top, area.Right, area.Bottom), columns_);
  } else {
    int x = margin > 0 ? margin + 1 : 2;
    if (display_field_ != nullptr && !is_empty && !DisplayAllFields()) {
      const int width = area.Width();
      // Right-aligned display text ends 6 pixels before the area edge, and centred text also
      // accounts for the image margin.
      if (display_field_->Alignment() == taRightJustify) x = width - c->TextWidth(text) - 6;
      if (display_field_->Alignment() == taCenter) x = (width + margin - c->TextWidth(text)) / 2;
    }
    c->TextRect(area, area.Left + x, (client.Height() - c->TextHeight(text)) / 2, text);
  }
  if (Focused()) c->DrawFocusRect(area);
  TRect br = Rect(client.Right - bw, 0, client.Right, client.Bottom);
  // The button looks disabled without an active list, when the control is disabled, or when it is
  // read-only, and then it never looks pressed.
  const bool inactive = !list_active_ || !Enabled() || ReadOnly();
  if (pressed_ && !inactive)
    DrawEdge(c, br, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_FLAT);
  else
    DrawEdge(c, br, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  c->Pen()->SetColor(inactive ? clGrayText : clBtnText);
  const int shift = pressed_ && !inactive ? 1 : 0;
  const int ax = br.Left + (bw - 7) / 2 + shift, ay = client.Height() / 2 - 2 + shift;
  // Four rows 7, 5, 3 and 1 pixels wide form the drop-down arrow, shifted one pixel while pressed.
  for (int r = 0; r < 4; ++r) {
    c->MoveTo(ax + r, ay + r);
    c->LineTo(ax + 7 - r, ay + r);
  }
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clWindowFrame);
  c->FrameRect(client);
  TMwLookupControl::Paint();
}

// Published properties with their stored defaults. ItemHeight is written only when it exceeds the
// font's text height.
ORBISCA_PUBLISHED(TMwLookupControl, TCustomControl) {
  p.Property("DataSource", &TMwLookupControl::DataSource, &TMwLookupControl::SetDataSource);
  p.Property("DataField", &TMwLookupControl::DataField, &TMwLookupControl::SetDataField);
  p.Property("LookupSource", &TMwLookupControl::LookupSource, &TMwLookupControl::SetLookupSource);
  p.Property("LookupField", &TMwLookupControl::LookupField, &TMwLookupControl::SetLookupField);
  p.Property("LookupDisplay", &TMwLookupControl::LookupDisplay, &TMwLookupControl::SetLookupDisplay);
  p.Property("LookupDisplayIndex", &TMwLookupControl::LookupDisplayIndex, &TMwLookupControl::SetLookupDisplayIndex)
      .Default(0);
  p.Property("ListStyle", &TMwLookupControl::ListStyle, &TMwLookupControl::SetListStyle).Default(lsFixed);
  p.Property("FieldsDelimiter", &TMwLookupControl::FieldsDelimiter, &TMwLookupControl::SetFieldsDelimiter).Default(',');
  p.Property("EmptyValue", &TMwLookupControl::EmptyValue, &TMwLookupControl::SetEmptyValue);
  p.Property("DisplayEmpty", &TMwLookupControl::DisplayEmpty, &TMwLookupControl::SetDisplayEmpty);
  p.Property("EmptyItemColor", &TMwLookupControl::EmptyItemColor, &TMwLookupControl::SetEmptyItemColor)
      .Default(vcl::clWindow);
  p.Property("IgnoreCase", &TMwLookupControl::IgnoreCase, &TMwLookupControl::SetIgnoreCase).Default(true);
  p.Property("IndexSwitch", &TMwLookupControl::IndexSwitch, &TMwLookupControl::SetIndexSwitch).Default(true);
  p.Property("ItemHeight", &TMwLookupControl::ItemHeight, &TMwLookupControl::SetItemHeight)
      .StoredIf([](const rtl::TObject *o) { return static_cast<const TMwLookupControl *>(o)->ItemHeightStored(); });
  p.Property("ReadOnly", &TMwLookupControl::ReadOnly, &TMwLookupControl::SetReadOnly).Default(false);
  p.Event("OnChange", &TMwLookupControl::OnChange);
  p.Event("OnGetImage", &TMwLookupControl::OnGetImage);
}

// The combo's own published properties and events; a DropDownWidth of 0 means the list takes the
// combo's width.
ORBISCA_PUBLISHED(TMwDBLookupCombo, TMwLookupControl) {
  p.Property("DropDownAlign", &TMwDBLookupCombo::DropDownAlign, &TMwDBLookupCombo::SetDropDownAlign).Default(daLeft);
  p.Property("DropDownCount", &TMwDBLookupCombo::DropDownCount, &TMwDBLookupCombo::SetDropDownCount).Default(8);
  p.Property("DropDownWidth", &TMwDBLookupCombo::DropDownWidth, &TMwDBLookupCombo::SetDropDownWidth).Default(0);
  p.Property("EscapeClear", &TMwDBLookupCombo::EscapeClear, &TMwDBLookupCombo::SetEscapeClear).Default(true);
  p.Property("DisplayAllFields", &TMwDBLookupCombo::DisplayAllFields, &TMwDBLookupCombo::SetDisplayAllFields)
      .Default(false);
  p.Event("OnDropDown", &TMwDBLookupCombo::OnDropDown);
  p.Event("OnCloseUp", &TMwDBLookupCombo::OnCloseUp);
}

}  // namespace ext
