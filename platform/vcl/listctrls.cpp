// List box and combo box (see listctrls.h).
#include "platform/vcl/listctrls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <algorithm>

#include "platform/vcl/ctrlsupport.h"
#include "platform/vcl/reportfailures.h"

namespace vcl {

// --- TListBox -----------------------------------------------------------------------------------

namespace {

// The list's rows lie on the scroll area's viewport, which the control's
// message path never sees: a double click there is the list's own.
class ListDoubleClicks : public QObject {
 public:
  // The filter is a child of the viewport, so it is deleted with the viewport.
  ListDoubleClicks(QWidget *viewport, TListBox *list) : QObject(viewport), list_(list) {}
  // Only left double clicks on the viewport count, and only when csDoubleClicks is in the control
  // style. DblClick runs inside ReportFailures.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == parent() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && list_->ControlStyle().Contains(csDoubleClicks))
      ReportFailures(list_, [this] { list_->DblClick(); });
    return false;  // the list goes on to choose the row
  }

 private:
  // The list box that receives DblClick.
  TListBox *list_;
};

}  // namespace

// items_ is owned by the list, and every change to it runs ItemsChanged.
TListBox::TListBox(TComponent *owner) : TWinControl(owner), items_(std::make_unique<rtl::TStringList>()) {
  SetBounds(0, 0, 121, 97);
  // OnClick means a new choice, not any click.
  SetControlStyle(ControlStyle() - TControlStyle{csClickEvents});
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  items_->OnChange = [this](rtl::TObject *) { ItemsChanged(); };
}

// items_ is destroyed after this body. Clearing the handler stops it from calling ItemsChanged on
// this list from then on.
TListBox::~TListBox() { items_->OnChange = nullptr; }

QListWidget *TListBox::List() const { return static_cast<QListWidget *>(widget_); }

QWidget *TListBox::CreateWidget(QWidget *parent_widget) {
  auto *w = new TControlWidget<QListWidget>(this, parent_widget);
  w->viewport()->installEventFilter(new ListDoubleClicks(w->viewport(), this));
  // The selection, not the current row: Qt makes a row current when the
  // list merely gets the focus, which is no choice of the user's.
  QObject::connect(w, &QListWidget::itemSelectionChanged, w, [this] {
    // updating_ is set while this code fills or selects rows itself. Only the user's changes get
    // past it.
    if (updating_) return;
    // With multi-select, each row's state is copied into selected_, up to the smaller of the two
    // counts. No Click follows.
    if (multi_select_) {
      for (int i = 0; i < Count() && i < List()->count(); ++i)
        selected_[static_cast<size_t>(i)] = List()->item(i)->isSelected();
      return;
    }
    // With single selection, the first selected row goes to UserSelected. UserSelected ignores a
    // row that is already chosen.
    const QList<QListWidgetItem *> chosen = List()->selectedItems();
    if (!chosen.isEmpty()) {
      const int row = List()->row(chosen.first());
      ReportFailures(this, [this, row] { UserSelected(row); });
    }
  });
  return w;
}

void TListBox::InitWidget() {
  TWinControl::InitWidget();
  // The widget is made when the list is first shown: it takes the lines
  // and the selection set before, which stay as they were.
  FillWidget();
}

// Arrow keys and characters stay with the list instead of moving the dialog's focus.
void TListBox::WMGetDlgCode(TMessage &m) { m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

void TListBox::ItemsChanged() {
  // A change of the lines keeps the chosen line only while it exists.
  selected_.assign(static_cast<size_t>(Count()), false);
  if (item_index_ >= Count()) item_index_ = -1;
  if (item_index_ >= 0 && !multi_select_) selected_[static_cast<size_t>(item_index_)] = true;
  // LinesChanged runs before FillWidget so that per-line state of a subclass has Count entries
  // before DecorateItem indexes it.
  LinesChanged();
  FillWidget();
}

// Clears the widget and adds every line again, decorating each one. Then the model's selection is
// pushed into the widget.
void TListBox::FillWidget() {
  if (widget_ == nullptr) return;
  updating_ = true;
  List()->clear();
  for (int i = 0; i < Count(); ++i) {
    List()->addItem(items_->Get(i));
    DecorateItem(List()->item(i), i);
  }
  updating_ = false;
  SyncSelection();
}

void TListBox::RedecorateItem(int index) {
  // updating_ also keeps the item changes made by DecorateItem away from subclass handlers that
  // check Updating().
  if (widget_ == nullptr || index < 0 || index >= List()->count()) return;
  updating_ = true;
  DecorateItem(List()->item(index), index);
  updating_ = false;
}

// This goes one way only, from item_index_ and selected_ into the widget. An index of -1 leaves no
// current row.
void TListBox::SyncSelection() {
  if (widget_ == nullptr) return;
  updating_ = true;
  List()->setSelectionMode(multi_select_ ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  List()->setCurrentRow(item_index_);
  for (int i = 0; i < Count() && i < List()->count(); ++i)
    List()->item(i)->setSelected(selected_[static_cast<size_t>(i)]);
  updating_ = false;
}

void TListBox::SetItemIndex(int value) {
  // Out-of-range values become -1. With single selection, selected_ then marks only that line.
  // With multi-select, only the index changes. No Click is fired; only UserSelected fires it.
  if (value < 0 || value >= Count()) value = -1;
  item_index_ = value;
  if (!multi_select_) {
    std::fill(selected_.begin(), selected_.end(), false);
    if (value >= 0) selected_[static_cast<size_t>(value)] = true;
  }
  SyncSelection();
}

void TListBox::SetMultiSelect(bool value) {
  multi_select_ = value;
  SyncSelection();
}

bool TListBox::Selected(int index) const {
  if (index < 0 || index >= Count()) rtl::ListIndexError(index);
  return selected_[static_cast<size_t>(index)];
}

void TListBox::SetSelected(int index, bool value) {
  if (index < 0 || index >= Count()) rtl::ListIndexError(index);
  if (!multi_select_) {
    // With single selection this maps onto the item index. For example, with item_index_ 2,
    // SetSelected(2, false) gives -1, while SetSelected(4, false) leaves 2.
    SetItemIndex(value ? index : (index == item_index_ ? -1 : item_index_));
    return;
  }
  selected_[static_cast<size_t>(index)] = value;
  SyncSelection();
}

int TListBox::SelCount() const {
  if (!multi_select_) return -1;  // as the platform answers for single selection
  return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

// A row that is out of range or already chosen changes nothing, so Click means a new choice. The
// model is updated before Click runs, so handlers read the new ItemIndex.
void TListBox::UserSelected(int row) {
  if (row < 0 || row >= Count() || row == item_index_) return;
  item_index_ = row;
  if (!multi_select_) {
    std::fill(selected_.begin(), selected_.end(), false);
    selected_[static_cast<size_t>(row)] = true;
  }
  Click();
}

// --- TCheckListBox -------------------------------------------------------------------------------

TCheckListBox::TCheckListBox(TComponent *owner) : TListBox(owner) {}

QWidget *TCheckListBox::CreateWidget(QWidget *parent_widget) {
  QWidget *w = TListBox::CreateWidget(parent_widget);
  // Changes made while the list is updating, rows outside checked_, and changes that leave the
  // check state as it was are all ignored. Only a real toggle by the user reaches OnClickCheck.
  QObject::connect(static_cast<QListWidget *>(w), &QListWidget::itemChanged, w, [this](QListWidgetItem *item) {
    if (Updating()) return;
    const int row = List()->row(item);
    if (row < 0 || row >= static_cast<int>(checked_.size())) return;
    const bool now = item->checkState() == Qt::Checked;
    if (checked_[static_cast<size_t>(row)] == now) return;
    checked_[static_cast<size_t>(row)] = now;
    ReportFailures(this, [this] {
      if (OnClickCheck) OnClickCheck(this);
    });
  });
  return w;
}

// Existing marks stay with their positions, and new lines start unchecked.
void TCheckListBox::LinesChanged() { checked_.resize(static_cast<size_t>(Count()), false); }

void TCheckListBox::DecorateItem(QListWidgetItem *item, int index) {
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  // The index is in range because LinesChanged sized checked_ before FillWidget decorated the
  // lines.
  item->setCheckState(checked_[static_cast<size_t>(index)] ? Qt::Checked : Qt::Unchecked);
}

bool TCheckListBox::Checked(int index) const {
  if (index < 0 || index >= Count()) rtl::ListIndexError(index);
  return checked_[static_cast<size_t>(index)];
}

void TCheckListBox::SetChecked(int index, bool value) {
  if (index < 0 || index >= Count()) rtl::ListIndexError(index);
  // RedecorateItem runs with updating_ set, so setting a check from code never fires OnClickCheck.
  checked_[static_cast<size_t>(index)] = value;
  RedecorateItem(index);
}

int TCheckListBox::CheckedCount() const { return static_cast<int>(std::count(checked_.begin(), checked_.end(), true)); }

// --- TComboBox ------------------------------------------------------------------------------------

TComboBox::TComboBox(TComponent *owner) : TWinControl(owner), items_(std::make_unique<rtl::TStringList>()) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  items_->OnChange = [this](rtl::TObject *) { ItemsChanged(); };
}

// As in TListBox, the string list can no longer call ItemsChanged once this body has run.
TComboBox::~TComboBox() { items_->OnChange = nullptr; }

QComboBox *TComboBox::Combo() const { return static_cast<QComboBox *>(widget_); }

QWidget *TComboBox::CreateWidget(QWidget *parent_widget) {
  auto *w = new TControlWidget<QComboBox>(this, parent_widget);
  // csDropDown and csSimple get an editable line; csDropDownList can only choose an item.
  w->setEditable(style_ == csDropDown || style_ == csSimple);
  // Pressing Enter in the edit never adds the typed text to the items, so the widget's items
  // always match items_.
  w->setInsertPolicy(QComboBox::NoInsert);
  // Typed text stays as typed: no completion from the items.
  if (w->isEditable()) w->setCompleter(nullptr);
  QObject::connect(w, QOverload<int>::of(&QComboBox::activated), w, [this](int index) {
    if (!updating_) ReportFailures(this, [this, index] { UserChose(index); });
  });
  if (QLineEdit *edit = w->lineEdit()) {
    // textEdited comes only from typing, not from setEditText, so this code's own text changes
    // never reach UserEdited.
    QObject::connect(edit, &QLineEdit::textEdited, w, [this](const QString &text) {
      if (!updating_) ReportFailures(this, [this, text] { UserEdited(text); });
    });
  }
  return w;
}

void TComboBox::InitWidget() {
  TWinControl::InitWidget();
  if (QLineEdit *edit = Combo()->lineEdit()) RouteEventsToControl(edit, this);
  // Items, index and text set before the widget existed are shown now.
  ItemsChanged();
}

void TComboBox::WMGetDlgCode(TMessage &m) { m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

void TComboBox::SetStyle(TComboBoxStyle value) {
  if (value == style_) return;
  style_ = value;
  // Changing editability replaces or removes Qt's line edit, so the text handler and the max
  // length are attached again to the new one.
  if (widget_ != nullptr) {
    updating_ = true;
    Combo()->setEditable(value == csDropDown || value == csSimple);
    if (value == csDropDown || value == csSimple) Combo()->setCompleter(nullptr);
    if (QLineEdit *edit = Combo()->lineEdit()) {
      RouteEventsToControl(edit, this);
      QObject::connect(edit, &QLineEdit::textEdited, widget_, [this](const QString &text) {
        if (!updating_) ReportFailures(this, [this, text] { UserEdited(text); });
      });
      if (max_length_ > 0) edit->setMaxLength(max_length_);
    }
    updating_ = false;
  }
  // Switching to csDropDownList leaves the chosen item's text, or an empty text when none is
  // chosen.
  if (value == csDropDownList) text_ = item_index_ >= 0 ? items_->Get(item_index_) : QString();
  ItemsChanged();
}

void TComboBox::ItemsChanged() {
  // An index past the end becomes -1, even without a widget.
  if (item_index_ >= items_->Count()) item_index_ = -1;
  if (widget_ == nullptr) return;
  updating_ = true;
  Combo()->clear();
  for (int i = 0; i < items_->Count(); ++i) Combo()->addItem(items_->Get(i));
  Combo()->setMaxVisibleItems(std::max(1, drop_down_count_));
  Combo()->setCurrentIndex(item_index_);
  // clear and setCurrentIndex overwrite the edit line, so the stored text is put back afterwards.
  if (Combo()->isEditable()) Combo()->setEditText(text_);
  updating_ = false;
}

void TComboBox::SetItemIndex(int value) {
  if (value < 0 || value >= items_->Count()) value = -1;
  item_index_ = value;
  // Together with the next line, index -1 clears the text in every style. No Change event is
  // fired.
  text_ = value >= 0 ? items_->Get(value) : (style_ == csDropDownList ? QString() : text_);
  if (value < 0 && style_ != csDropDownList) text_.clear();
  if (widget_ != nullptr) {
    updating_ = true;
    Combo()->setCurrentIndex(value);
    if (Combo()->isEditable()) Combo()->setEditText(text_);
    updating_ = false;
  }
}

QString TComboBox::GetText() const {
  // A drop-down list reports its chosen item. An editable widget reports the live edit line, and
  // otherwise the stored text is returned.
  if (style_ == csDropDownList) return item_index_ >= 0 ? items_->Get(item_index_) : QString();
  if (widget_ != nullptr && Combo()->isEditable()) return Combo()->currentText();
  return text_;
}

// The widget is updated in CMTextChanged, which also picks the matching item.
void TComboBox::SetTextInWidget(const QString &) {}

void TComboBox::CMTextChanged(TMessage &m) {
  // The text chooses the item it names (exactly, as typed).
  const int found = [this] {
    for (int i = 0; i < items_->Count(); ++i)
      if (items_->Get(i) == text_) return i;
    return -1;
  }();
  item_index_ = found;
  // In a drop-down list, a text naming no item is dropped.
  if (style_ == csDropDownList && found < 0) text_.clear();
  if (widget_ != nullptr) {
    updating_ = true;
    Combo()->setCurrentIndex(found);
    if (Combo()->isEditable()) Combo()->setEditText(text_);
    updating_ = false;
  }
  TWinControl::CMTextChanged(m);
}

void TComboBox::SetDropDownCount(int value) {
  drop_down_count_ = value;
  // The stored value is kept as given; the widget shows at least one row.
  if (widget_ != nullptr) Combo()->setMaxVisibleItems(std::max(1, value));
}

void TComboBox::SetMaxLength(int value) {
  // Negative values become 0, which means no limit; the widget then gets 32767.
  max_length_ = std::max(0, value);
  if (widget_ != nullptr && Combo()->lineEdit() != nullptr)
    Combo()->lineEdit()->setMaxLength(max_length_ > 0 ? max_length_ : 32767);
}

bool TComboBox::DroppedDown() const {
  return widget_ != nullptr && Combo()->view() != nullptr && Combo()->view()->isVisible();
}

// Without a widget nothing happens and no event fires. OnDropDown runs before the popup opens, so
// its handler can change the items first.
void TComboBox::SetDroppedDown(bool value) {
  if (widget_ == nullptr) return;
  if (value) {
    if (OnDropDown) OnDropDown(this);
    Combo()->showPopup();
  } else {
    Combo()->hidePopup();
  }
}

void TComboBox::Clear() {
  items_->Clear();
  // SetItemIndex(-1) also clears the text; the edit line is emptied here as well.
  SetItemIndex(-1);
  text_.clear();
  if (widget_ != nullptr && Combo()->isEditable()) Combo()->setEditText(QString());
}

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TComboBox::UserChose(int index) {
  if (index < 0 || index >= items_->Count()) return;
  // Change also fires when the same item is chosen again over a text that differs from it.
  const bool changed = index != item_index_ || text_ != items_->Get(index);
  item_index_ = index;
  text_ = items_->Get(index);
  if (changed) Change();
}

// Change fires on every edit. The loop has no break, so with duplicate items the last match
// becomes the item index.
void TComboBox::UserEdited(const QString &text) {
  text_ = text;
  item_index_ = -1;
  for (int i = 0; i < items_->Count(); ++i)
    if (items_->Get(i) == text) item_index_ = i;
  Change();
}

// The defaults given here match the constructors' values.
ORBISCA_PUBLISHED(TListBox, TWinControl) {
  p.Property("Items", &TListBox::Items, &TListBox::SetItems);
  p.Property("ItemIndex", &TListBox::ItemIndex, &TListBox::SetItemIndex).Default(-1);
  p.Property("MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect).Default(false);
  p.Property("Sorted", &TListBox::Sorted, &TListBox::SetSorted).Default(false);
}

ORBISCA_PUBLISHED(TCheckListBox, TListBox) { p.Event("OnClickCheck", &TCheckListBox::OnClickCheck); }

ORBISCA_PUBLISHED(TComboBox, TWinControl) {
  p.Property("Items", &TComboBox::Items, &TComboBox::SetItems);
  p.Property("Style", &TComboBox::Style, &TComboBox::SetStyle).Default(csDropDown);
  p.Property("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex).Default(-1);
  p.Property("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount).Default(8);
  p.Property("MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength).Default(0);
  p.Property("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted).Default(false);
  p.Property("Text", &TComboBox::Text, &TComboBox::SetText);
  p.Event("OnChange", &TComboBox::OnChange);
}

namespace {
// Registration runs once during static initialisation, before any form is read.
[[maybe_unused]] const bool kListClassesRegistered = [] {
  RegisterClass<TListBox>();
  RegisterClass<TCheckListBox>();
  RegisterClass<TComboBox>();
  return true;
}();
}  // namespace

}  // namespace vcl
