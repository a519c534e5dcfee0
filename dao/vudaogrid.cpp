// The DAO library's data grid (see vudaogrid.h).
#include "dao/vudaogrid.h"

#include "dao/vudaogrid_private.h"

#include <QFontMetrics>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "dao/textwidths.h"
#include "dao/vudaodatetime.h"
#include "dao/vudaodlgs.h"
#include "dao/vudaoexpdlg.h"
#include "dao/vudaoexport.h"
#include "dao/vudaotable.h"
#include "platform/jet/jetconst.h"
#include "platform/rtl/cp1252.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/ignorefailure.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/dbctrls/dbctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/graphics.h"

namespace dao {

using grid_private::GoBack;
using grid_private::QuietGrid;

using vcl::TField;

namespace {
// Each callback captures the raw grid pointer, so the column dialogs read and change the live
// grid's columns. The grid must outlive the returned object. Hiding and showing go through
// SetColumnVisible, so remembered widths are kept.
TGridColumns ColumnsOf(TVuDaoDBGrid *grid) {
  TGridColumns columns;
  columns.Count = [grid] { return grid->ColumnCount(); };
  columns.Title = [grid](int i) { return grid->Columns(i)->Title(); };
  columns.Visible = [grid](int i) { return grid->ColumnVisible(i); };
  columns.SetVisible = [grid](int i, bool v) { grid->SetColumnVisible(i, v); };
  return columns;
}
}  // namespace

// The library's own table dialogs and exports are the defaults; a program
// may put others in their place.
TVuDaoGridServices &GridServices() {
  // A function-local static is built once, on the first call, and every later call returns the
  // same object. A program may overwrite any member through the returned reference. Every caller
  // in this file checks that its callback is set before calling it, so an emptied member turns its
  // menu item into a no-op.
  static TVuDaoGridServices services = [] {
    TVuDaoGridServices s;
    // The dialog works on a copy of the index name, and the table takes the new name only when the
    // dialog is accepted. A cancelled dialog returns false and leaves the table's index as it was.
    s.SelectIndex = [](TVuDaoTable *table) {
      TVuDaoSelectIndex dialog;
      QString name = table->IndexName();
      if (!dialog.Execute(table, name)) return false;
      table->SetIndexName(name);
      return true;
    };
    // sorted_by is both the starting list and the result. SortDialog applies it and reopens the
    // recordset only when this returns true.
    s.Sort = [](TVuDaoTable *table, QStringList &sorted_by) {
      TVuDaoSortByDialog dialog;
      return dialog.Execute(table->GetFieldNames(), sorted_by, table->UseBrackets());
    };
    // state belongs to the grid (filter_state_), so the dialog reopens as the user left it. filter
    // comes back empty when the user clears the filter.
    s.Filter = [](TVuDaoTable *table, QStringList &state, QString &filter) {
      TVuDaoFilterBy dialog;
      return dialog.Execute(table, filter, state);
    };
    // Find and Seek share one dialog class; the second argument chooses seeking on the index
    // instead of finding.
    s.Find = [](TVuDaoTable *table) {
      TVudaoFindSeekDialog dialog;
      return dialog.Execute(table, false);
    };
    s.Seek = [](TVuDaoTable *table) {
      TVudaoFindSeekDialog dialog;
      return dialog.Execute(table, true);
    };
    // field must not be null. QuickFindDialog checks SelectedField before calling this.
    s.QuickFind = [](TVuDaoTable *table, vcl::TField *field) {
      TQFS dialog;
      return dialog.Execute(table, false, field->FieldName());
    };
    s.QuickSeek = [](TVuDaoTable *table) {
      TQFS dialog;
      return dialog.Execute(table, true, QString());
    };
    s.ChooseColumns = [](TVuDaoDBGrid *grid) {
      TCVC dialog;
      dialog.Execute(ColumnsOf(grid));
    };
    // columns is a local whose callbacks point at the grid. The pointer handed to the dialog is
    // valid only while Execute runs.
    s.SaveAs = [](TVuDaoTable *table, TVuDaoDBGrid *grid, const QString &dir) {
      TSAS dialog;
      dialog.SetDefaultExportDir(dir);
      const TGridColumns columns = ColumnsOf(grid);
      dialog.Execute(table, &columns);
    };
    s.ExportExcel = [](TVuDaoTable *table, const QString &file, const QString &sheet) {
      ExportToExcel(table, file, sheet, true, false, 8);
    };
    s.ExportHTML = [](TVuDaoTable *table, const QString &file) { ExportToHTML(table, file, true, false); };
    return s;
  }();
  return services;
}

// A title's position in this list is the menu index that the mi constants name. Loaded pairs
// titles and items one for one and falls back to this list when the lengths differ. "-" titles are
// separators, and the text after a tab shows the item's shortcut.
QStringList TVuDaoDBGrid::DefaultMenuTitles() {
  return {QStringLiteral("Select Index\tCtrl+I"),
          QStringLiteral("Sort"),
          QStringLiteral("Filter"),
          QStringLiteral("-"),
          QStringLiteral("Find"),
          QStringLiteral("Seek"),
          QStringLiteral("Quick Find"),
          QStringLiteral("Quick Seek"),
          QStringLiteral("-"),
          QStringLiteral("Fast Lookup\tCtrl+L"),
          QStringLiteral("Show Memos\tCtrl+M"),
          QStringLiteral("Show GUID's\tCtrl+G"),
          QStringLiteral("Frame Index Fields\tCtrl+R"),
          QStringLiteral("Auto Size Columns\tCtrl+Z"),
          QStringLiteral("Choose Visible Columns\tCtrl+O"),
          QStringLiteral("-"),
          QStringLiteral("Save as - export\tCtrl+S"),
          QStringLiteral("Mail as XLS/HTML\tCtrl+T"),
          QStringLiteral("-"),
          QStringLiteral("Select All\tCtrl+A"),
          QStringLiteral("Deselect All\tCtrl+N"),
          QStringLiteral("Cut\tCtrl+X"),
          QStringLiteral("Copy\tCtrl+C"),
          QStringLiteral("Paste\tCtrl+V"),
          QStringLiteral("Office-compatible Clipboard")};
}

// The string list behind the MenuTitles property reports its changes through OnChange.
// syncing_titles_ keeps this hook from copying back the list that SyncTitlesList is still
// refilling. Without the flag, its Clear would reach this hook and empty menu_titles_ halfway
// through.
TVuDaoDBGrid::TVuDaoDBGrid(vcl::TComponent *owner)
    : vcl::TDBGrid(owner), menu_titles_(DefaultMenuTitles()), titles_list_(std::make_unique<rtl::TStringList>()) {
  titles_list_->OnChange = [this](rtl::TObject *) {
    if (syncing_titles_) return;
    menu_titles_ = titles_list_->ToStringList();
    // While a form is loading, Loaded runs once at the end anyway, so the titles are applied only
    // outside loading.
    if (!ComponentState().Contains(vcl::csLoading)) Loaded();
  };
  SetOptions(Options() + vcl::TDBGridOptions{vcl::dgEditing});
  menu_ = new vcl::TPopupMenu(this);
  menu_->SetName(QStringLiteral("OptionsMenu"));
  for (int i = 0; i < kMenuItemCount; ++i) {
    auto *item = new vcl::TMenuItem(menu_);
    // Each item captures its own index, so a click runs the action at the same position as its
    // title.
    item->OnClick = [this, i](rtl::TObject *) { RunItem(i); };
    menu_->Items()->Add(item);
  }
  // A grid made in code is never loaded: its items get their titles now.
  Loaded();
}

TVuDaoDBGrid::~TVuDaoDBGrid() = default;

// Item captions come from menu_titles_ by position. A leading '!' hides an item without taking its
// slot, so "!Sort" gives a hidden item captioned "Sort". The automatic widths are applied again
// because loading may have set AutoSizeColumns before any table was open.
void TVuDaoDBGrid::Loaded() {
  vcl::TDBGrid::Loaded();
  if (menu_titles_.size() != kMenuItemCount) menu_titles_ = DefaultMenuTitles();
  SyncTitlesList();
  for (int i = 0; i < kMenuItemCount; ++i) {
    QString title = menu_titles_[i];
    const bool hidden = title.startsWith(QLatin1Char('!'));
    if (hidden) title.remove(0, 1);
    menu_->Items()->Items(i)->SetCaption(title);
    menu_->Items()->Items(i)->SetVisible(!hidden);
  }
  if (AutoSizeColumns()) ApplyAutoSize();
}

// Any list is accepted here. Loaded replaces one of the wrong length with the defaults, whether
// now or at the end of loading.
void TVuDaoDBGrid::SetMenuTitles(const QStringList &titles) {
  menu_titles_ = titles;
  SyncTitlesList();
  if (!ComponentState().Contains(vcl::csLoading)) Loaded();
}

// A null list clears the titles. Loaded then puts the defaults back wherever the length does not
// match kMenuItemCount.
void TVuDaoDBGrid::SetMenuTitlesStrings(const rtl::TStrings *titles) {
  SetMenuTitles(titles != nullptr ? titles->ToStringList() : QStringList());
}

// The early return keeps an unchanged list from firing OnChange at all. Otherwise every Loaded
// would refill the list and notify its listeners.
void TVuDaoDBGrid::SyncTitlesList() {
  if (titles_list_ == nullptr || titles_list_->ToStringList() == menu_titles_) return;
  syncing_titles_ = true;
  titles_list_->Clear();
  titles_list_->AddStrings(menu_titles_);
  syncing_titles_ = false;
}

// The corner glyph and the corner's mouse handling depend on this flag, so the grid is repainted.
void TVuDaoDBGrid::SetShowGridMenu(bool value) {
  show_grid_menu_ = value;
  Invalidate();
}

void TVuDaoDBGrid::SetShowCheckBoxes(bool value) {
  const bool was = show_check_boxes_;
  show_check_boxes_ = value;
  if (!ComponentState().Contains(vcl::csLoading) && was && Options().Contains(vcl::dgTitles) &&
      !Options().Contains(vcl::dgEditing))
    SetOptions(Options() + vcl::TDBGridOptions{vcl::dgEditing});
  Invalidate();
}

// The menu's check mark follows the flag whether it was set in code, from the property or from the
// menu.
void TVuDaoDBGrid::SetFrameIndexFields(bool value) {
  frame_index_fields_ = value;
  menu_->Items()->Items(miFrameIndexFields)->SetChecked(value);
  Invalidate();
}

// Only the flag and its check mark change; nothing on screen shows this option, so no repaint is
// needed.
void TVuDaoDBGrid::SetOfficeClipboardFormat(bool value) {
  office_clipboard_format_ = value;
  menu_->Items()->Items(miOfficeClipboard)->SetChecked(value);
}

// Returning early on an unchanged value keeps a second "on" from overwriting the remembered widths
// with automatic ones. While loading, only the flag and mark are set; Loaded sizes the columns
// later. The grid is hidden while widths change so that it repaints once. For example, a Name
// column of 80 pixels sized to 140 goes back to 80 when the option is switched off.
void TVuDaoDBGrid::SetAutoSizeColumns(bool value) {
  if (value == auto_size_columns_) return;
  auto_size_columns_ = value;
  menu_->Items()->Items(miAutoSizeColumns)->SetChecked(value);
  if (ComponentState().Contains(vcl::csLoading)) return;
  const bool was_visible = Visible();
  SetVisible(false);
  if (value) {
    // Widths are remembered by field name for columns bound to a field, and the previous set is
    // discarded first.
    remembered_widths_.clear();
    for (int i = 0; i < ColumnCount(); ++i)
      if (Columns(i)->Field() != nullptr) remembered_widths_.emplace_back(Columns(i)->FieldName(), Columns(i)->Width());
    ApplyAutoSize();
  } else {
    for (int i = 0; i < ColumnCount(); ++i) {
      vcl::TColumn *col = Columns(i);
      auto it = std::find_if(remembered_widths_.begin(), remembered_widths_.end(),
                             [&](const auto &w) { return w.first == col->FieldName(); });
      // A column that was not remembered, such as one added since, keeps its width and is recorded
      // at it.
      if (it != remembered_widths_.end())
        col->SetWidth(it->second);
      else
        remembered_widths_.emplace_back(col->FieldName(), col->Width());
    }
  }
  // Only a grid that was visible before is shown again, so a hidden grid stays hidden.
  if (was_visible) SetVisible(true);
}

// The indicator width depends on exoSelectCheckBoxes, so it is updated even while loading or
// without a table. Switching row sizing off forgets the user's height (-1 means none) and returns
// the rows to the font's line height plus 4, for example 16 + 4 = 20 pixels.
void TVuDaoDBGrid::SetExOptions(ExOptionsSet value) {
  const bool sizing_was = ex_options_.Contains(exoRowSizing);
  ex_options_ = value;
  UpdateIndicatorWidth();
  if (ComponentState().Contains(vcl::csLoading) || BrowsingTable() == nullptr) return;
  if (sizing_was && !value.Contains(exoRowSizing)) {
    saved_row_height_ = -1;
    SetDefaultRowHeight(TextHeightOfI() + 4);
  }
  ApplyExOptions();
}

int TVuDaoDBGrid::TextHeightOfI() const { return QFontMetrics(Font()->ToQFont()).height(); }

// saved_row_height_ is restored only when positive, so -1 keeps the grid's own default. Row sizing
// is set before the title height is measured.
void TVuDaoDBGrid::ApplyExOptions() {
  SetRowSizing(ex_options_.Contains(exoRowSizing));
  if (ex_options_.Contains(exoRowSizing) && saved_row_height_ > 0) SetDefaultRowHeight(saved_row_height_);
  UpdateTitleHeight();
  ApplyLoadAll();
  Invalidate();
}

// One row more than the table counts is asked for, so that loading meets
// the table's end and the table knows its count from then on.
void TVuDaoDBGrid::ApplyLoadAll() {
  // With the option off, a count of 0 is passed instead of a row count.
  if (!ex_options_.Contains(exoLoadAllRecords)) {
    SetLoadedRowCount(0);
    return;
  }
  TVuDaoTable *table = BrowsingTable();
  if (table == nullptr) return;
  // If RecordCount fails, count stays -1 and becomes 0, as for an empty table. For example, 120
  // records give 121 and 0 records give 0.
  int count = -1;
  rtl::IgnoreFailure("a table that cannot count its records shows the rows that fit",
                     [&] { count = table->RecordCount(); });
  SetLoadedRowCount(count > 0 ? count + 1 : 0);
}

// Appended and deleted records change what every record is; an option
// switched off while a record was edited takes effect once it is posted.
void TVuDaoDBGrid::LinkDataChanged() {
  // std::exchange reads and clears the pending flag together, so sizing deferred by ColumnsBuilt
  // runs once, on the first data change. A nonzero LoadedRowCount with the option off is the case
  // the comment above names: SetExOptions found no browsing table during the edit, and
  // ApplyLoadAll now resets the count to 0. The base class is told last, after the widths and
  // count are settled.
  if (std::exchange(auto_size_pending_, false) && auto_size_columns_ && BrowsingTable() != nullptr) ApplyAutoSize();
  if ((ex_options_.Contains(exoLoadAllRecords) || LoadedRowCount() > 0) && !ComponentState().Contains(vcl::csLoading) &&
      BrowsingTable() != nullptr)
    ApplyLoadAll();
  vcl::TDBGrid::LinkDataChanged();
}

// The height the user dragged the rows to is kept so that ApplyExOptions can restore it when the
// table is opened again.
void TVuDaoDBGrid::RowHeightsChanged() {
  if (ex_options_.Contains(exoRowSizing)) saved_row_height_ = DefaultRowHeight();
  UpdateTitleHeight();
}

// Only the width limits the rectangle, 2 pixels narrower than the column and at least 1. The
// height of 0 lets boundingRect grow with the wrapped lines.
int TVuDaoDBGrid::WrappedTitleHeight(int column) const {
  const QRect room(0, 0, std::max(1, Columns(column)->Width() - 2), 0);
  return QFontMetrics(Font()->ToQFont())
      .boundingRect(room, Qt::TextWordWrap | Qt::TextExpandTabs, Columns(column)->Title())
      .height();
}

// A change of layout can change column widths and so the number of wrapped lines.
void TVuDaoDBGrid::LayoutChanged() { UpdateTitleHeight(); }

// The title row is as tall as the tallest wrapped title plus 4 pixels. For example, a title
// wrapping to two 15-pixel lines gives 34.
void TVuDaoDBGrid::UpdateTitleHeight() {
  if (!ex_options_.Contains(exoWrapTitles)) {
    SetTitleRowHeight(0);
    return;
  }
  int tallest = 0;
  for (int i = 0; i < ColumnCount(); ++i) tallest = std::max(tallest, WrappedTitleHeight(i));
  SetTitleRowHeight(tallest + 4);
}

// Switching multi-select off drops every selected bookmark, so a later switch back on starts
// empty. The indicator is resized because selection check boxes need multi-select.
void TVuDaoDBGrid::SetMultiSelect(bool value) {
  if (value)
    SetOptions(Options() + vcl::TDBGridOptions{vcl::dgMultiSelect});
  else {
    SetOptions(Options() - vcl::TDBGridOptions{vcl::dgMultiSelect});
    selected_rows_.clear();
  }
  UpdateIndicatorWidth();
}

// A column is hidden by giving it width 0, and its width is remembered by field name. The early
// return keeps hiding an already hidden column from overwriting the remembered width with 0.
// Showing a column with no remembered width, or a remembered width of 0, gives 64 pixels.
void TVuDaoDBGrid::SetColumnVisible(int index, bool visible) {
  vcl::TColumn *col = Columns(index);
  if (visible == ColumnVisible(index)) return;
  auto it = std::find_if(hidden_widths_.begin(), hidden_widths_.end(),
                         [&](const auto &w) { return w.first == col->FieldName(); });
  if (!visible) {
    if (it != hidden_widths_.end())
      it->second = col->Width();
    else
      hidden_widths_.emplace_back(col->FieldName(), col->Width());
    col->SetWidth(0);
  } else {
    col->SetWidth(it != hidden_widths_.end() && it->second > 0 ? it->second : 64);
  }
}

// A linear search comparing bookmarks by equality; the list holds each bookmark at most once.
bool TVuDaoDBGrid::RowSelected(const vcl::TBookmark &bookmark) const {
  return std::find(selected_rows_.begin(), selected_rows_.end(), bookmark) != selected_rows_.end();
}

// An empty bookmark (no current record) is ignored. A duplicate add or a removal of an unselected
// row changes nothing.
void TVuDaoDBGrid::SetRowSelected(const vcl::TBookmark &bookmark, bool selected) {
  if (bookmark.isEmpty()) return;
  auto it = std::find(selected_rows_.begin(), selected_rows_.end(), bookmark);
  if (selected && it == selected_rows_.end()) selected_rows_.push_back(bookmark);
  if (!selected && it != selected_rows_.end()) selected_rows_.erase(it);
  Invalidate();
}

void TVuDaoDBGrid::ClearSelection() {
  selected_rows_.clear();
  Invalidate();
}

// Returns null unless the data source's dataset is a TVuDaoTable that is open and browsing. While
// a record is edited or inserted, the menu, shortcuts, toggles and automatic widths therefore do
// nothing.
TVuDaoTable *TVuDaoDBGrid::BrowsingTable() const {
  vcl::TDataSource *source = DataSource();
  auto *table = source != nullptr ? dynamic_cast<TVuDaoTable *>(source->DataSet()) : nullptr;
  if (table == nullptr || !table->Active() || table->State() != vcl::dsBrowse) return nullptr;
  return table;
}

// The width is measured in pixels with the grid's current font.
int TVuDaoDBGrid::TextWidth(const QString &text) const {
  return QFontMetrics(Font()->ToQFont()).horizontalAdvance(text);
}

// --- the link and the menu ----------------------------------------------------------------

void TVuDaoDBGrid::LinkActiveChanged() {
  // A closed table holds no records; the next one opens with the rows that
  // fit until the options say more.
  if (!DataLink()->Active()) SetLoadedRowCount(0);
  // Bookmarks belong to the recordset that was open, so the selection is dropped whenever the link
  // opens or closes. The check marks and extended options are applied only once a table is
  // browsing.
  vcl::TDBGrid::LinkActiveChanged();
  selected_rows_.clear();
  if (BrowsingTable() != nullptr) {
    SetCheckMarks();
    if (!ex_options_.Empty()) ApplyExOptions();
  }
}

// Whatever made the columns anew (the table bound to an open grid, opened,
// closed, its fields changed) gave them their plain widths: the sort mark's
// room and the automatic widths go on top each time.
void TVuDaoDBGrid::ColumnsBuilt() {
  // The table is taken directly rather than through BrowsingTable, so columns get room for the
  // sort mark even while the table is still opening. For example, a 64-pixel column becomes 64 +
  // kSortMarkWidth. When rows are already there, sizing happens now and the pending flag is
  // cleared, so LinkDataChanged does not size the columns twice.
  vcl::TDataSource *source = DataSource();
  auto *table = source != nullptr ? dynamic_cast<TVuDaoTable *>(source->DataSet()) : nullptr;
  if (table == nullptr) return;
  if (table->TableType() == jet::dbOpenTable)
    for (int i = 0; i < ColumnCount(); ++i) Columns(i)->SetWidth(Columns(i)->Width() + kSortMarkWidth);
  // A table that is opening tells its grids before it reads its first rows:
  // the widths wait for the rows (LinkDataChanged).
  auto_size_pending_ = auto_size_columns_ && !ComponentState().Contains(vcl::csLoading) && BrowsingTable() != nullptr;
  if (auto_size_pending_ && !table->IsEmpty()) {
    auto_size_pending_ = false;
    ApplyAutoSize();
  }
}

// The table's flags can change outside this grid, so the marks are read from the table before each
// popup and on each open.
void TVuDaoDBGrid::SetCheckMarks() {
  TVuDaoTable *table = BrowsingTable();
  if (table == nullptr) return;
  menu_->Items()->Items(miShowMemos)->SetChecked(table->CacheMemos());
  menu_->Items()->Items(miShowGUIDs)->SetChecked(table->ShowGUID());
  menu_->Items()->Items(miAutoSizeColumns)->SetChecked(auto_size_columns_);
  menu_->Items()->Items(miOfficeClipboard)->SetChecked(office_clipboard_format_);
}

// Every item is enabled first and then switched off by state, so nothing from an earlier popup
// lingers. A table-type recordset offers no sort, filter or find, and it offers seek only with an
// index. Other recordsets have no index to select or seek on. QStringList::value gives an empty
// title past the list's end, so such items stay visible.
void TVuDaoDBGrid::PrepareMenu() {
  TVuDaoTable *table = BrowsingTable();
  if (table == nullptr) return;
  auto item = [&](int i) { return menu_->Items()->Items(i); };
  for (int i = 0; i < kMenuItemCount; ++i) item(i)->SetEnabled(true);
  if (table->TableType() == jet::dbOpenTable) {
    for (int i : {miSort, miFilter, miFind, miQuickFind}) item(i)->SetEnabled(false);
    if (table->IndexFieldCount() == 0)
      for (int i : {miSeek, miQuickSeek, miFrameIndexFields}) item(i)->SetEnabled(false);
  } else {
    for (int i : {miSelectIndex, miSeek, miQuickSeek, miFrameIndexFields}) item(i)->SetEnabled(false);
  }
  SetCheckMarks();
  if (table->IsEmpty())
    for (int i : {miSaveAs, miSelectAll, miDeselectAll, miCut, miCopy}) item(i)->SetEnabled(false);
  if (!table->CanModify() || ReadOnly())
    for (int i : {miCut, miCopy}) item(i)->SetEnabled(false);
  for (int i = 0; i < kMenuItemCount; ++i) item(i)->SetVisible(!menu_titles_.value(i).startsWith(QLatin1Char('!')));
}

void TVuDaoDBGrid::PopupGridMenu() {
  if (!show_grid_menu_ || BrowsingTable() == nullptr) return;
  PrepareMenu();
  // The menu opens at the lower left corner of the corner cell, converted to screen coordinates.
  const vcl::TRect corner = vcl::Rect(0, 0, IndicatorWidth(), TitleHeight());
  const vcl::TPoint at = ClientToScreen(vcl::Point(corner.Left, corner.Bottom));
  menu_->Popup(at.X, at.Y);
}

// Shortcuts use the enabled and visible states as the last PrepareMenu left them; CommandKey does
// not call PrepareMenu itself.
bool TVuDaoDBGrid::ItemUsable(int index) const {
  const vcl::TMenuItem *item = menu_->Items()->Items(index);
  return item->Visible() && item->Enabled();
}

// Indexes with no action, such as separators, fall through to the default case and do nothing.
void TVuDaoDBGrid::RunItem(int index) {
  switch (index) {
    case miSelectIndex:
      SelectIndex();
      break;
    case miSort:
      SortDialog();
      break;
    case miFilter:
      FilterDialog();
      break;
    case miFind:
      FindDialog();
      break;
    case miSeek:
      SeekDialog();
      break;
    case miQuickFind:
      QuickFindDialog();
      break;
    case miQuickSeek:
      QuickSeekDialog();
      break;
    case miFastLookup:
      ToggleFastLookup();
      break;
    case miShowMemos:
      ToggleShowMemos();
      break;
    case miShowGUIDs:
      ToggleShowGUIDs();
      break;
    case miFrameIndexFields:
      ToggleFrameIndexFields();
      break;
    case miAutoSizeColumns:
      ToggleAutoSizeColumns();
      break;
    case miChooseColumns:
      ChooseVisibleColumns();
      break;
    case miSaveAs:
      SaveAsExport();
      break;
    case miMail:
      MailAsXlsHtml();
      break;
    case miSelectAll:
      SelectAll();
      break;
    case miDeselectAll:
      DeselectAll();
      break;
    case miCut:
      CutRecords();
      break;
    case miCopy:
      CopyRecords();
      break;
    case miPaste:
      PasteRecords();
      break;
    case miOfficeClipboard:
      ToggleOfficeClipboard();
      break;
    default:
      break;
  }
}

// --- keys and the mouse -------------------------------------------------------------------------

void TVuDaoDBGrid::KeyDown(int &key, vcl::TShiftState shift) {
  // CommandKey zeroes the key when it takes it as a command, and key_taken_ records that. A key
  // that was already 0 on entry is never counted as taken.
  const int pressed = key;
  CommandKey(key, shift);
  // The character of a key taken as a command must not be typed as well.
  key_taken_ = pressed != 0 && key == 0;
}

// A key whose press gave no character (an arrow, F2) must not take the
// character of a later key with it.
void TVuDaoDBGrid::KeyUp(int &key, vcl::TShiftState shift) {
  key_taken_ = false;
  vcl::TDBGrid::KeyUp(key, shift);
}

void TVuDaoDBGrid::KeyPress(QChar &key) {
  // std::exchange clears the flag, so only the one character that follows a command key is
  // swallowed.
  if (std::exchange(key_taken_, false)) {
    key = QChar();
    return;
  }
  vcl::TDBGrid::KeyPress(key);
}

void TVuDaoDBGrid::CommandKey(int &key, vcl::TShiftState shift) {
  // Ctrl+Delete deletes the selected records (or the current one), after
  // asking, instead of the platform grid's current record alone.
  if (key == vcl::VK_DELETE && shift.Contains(vcl::ssCtrl)) {
    TVuDaoTable *table = BrowsingTable();
    if (table != nullptr && !table->IsEmpty() && !ReadOnly() && table->CanModify()) {
      // More than one selected row asks the plural question, and a single or no selected row asks
      // the library's single-record one. Deleting follows only on OK.
      const QString question = selected_rows_.size() > 1 ? QStringLiteral("Cancellare i record selezionati?")
                                                         : QString::fromUtf8(vcl::kDeleteRecordQuestion);
      if (vcl::MessageDlg(question, vcl::mtConfirmation, vcl::TMsgDlgButtons{vcl::mbOK, vcl::mbCancel}) == vcl::mrOk)
        DeleteSelected();
    }
    // The key is zeroed even when nothing was deleted, so the base grid never acts on Ctrl+Delete.
    key = 0;
    return;
  }
  // The base grid handles the key first; a key it zeroed is not treated as a command here.
  vcl::TDBGrid::KeyDown(key, shift);
  TVuDaoTable *table = BrowsingTable();
  if (key == 0 || table == nullptr) return;
  if (shift.Contains(vcl::ssCtrl)) {
    static const std::pair<int, int> kKeys[] = {{'A', miSelectAll},
                                                {'N', miDeselectAll},
                                                {'I', miSelectIndex},
                                                {'L', miFastLookup},
                                                {'M', miShowMemos},
                                                {'G', miShowGUIDs},
                                                {'R', miFrameIndexFields},
                                                {'Z', miAutoSizeColumns},
                                                {'O', miChooseColumns},
                                                {'S', miSaveAs},
                                                {'T', miMail},
                                                {'X', miCut},
                                                {'C', miCopy},
                                                {'V', miPaste}};
    // The key is zeroed before the usability check, so a shortcut to a hidden or disabled item
    // neither runs nor types its letter. Focus comes back to the grid after a dialog.
    for (const auto &[letter, item] : kKeys)
      if (key == letter) {
        key = 0;
        if (!ItemUsable(item)) return;
        RunItem(item);
        if (CanFocus()) SetFocus();
        return;
      }
    return;
  }
  // Space, Enter or F2 on a check-box cell toggles the value instead of opening an editor. Zeroing
  // the key also makes KeyPress swallow its character.
  if (key == vcl::VK_SPACE || key == vcl::VK_RETURN || key == vcl::VK_F2) {
    TField *field = SelectedField();
    if (CanToggle(field)) {
      key = 0;
      ToggleBoolean(field);
    }
  }
}

bool TVuDaoDBGrid::CheckBoxColumn(TField *field) const {
  return show_check_boxes_ && field != nullptr && field->DataType() == vcl::ftBoolean;
}

// Check-box cells never get an in-place editor; they change only by toggling.
bool TVuDaoDBGrid::CanEditShow() const { return !CheckBoxColumn(SelectedField()) && vcl::TDBGrid::CanEditShow(); }

// Toggling needs a modifiable table, a writable grid and field, and a focused cell. With
// dgRowSelect on there is no single cell, so toggling is off.
bool TVuDaoDBGrid::CanToggle(TField *field) const {
  TVuDaoTable *table = BrowsingTable();
  return table != nullptr && CheckBoxColumn(field) && Options().Contains(vcl::dgEditing) &&
         !Options().Contains(vcl::dgRowSelect) && table->CanModify() && !ReadOnly() && !field->ReadOnly();
}

// Edit, change and Post run as one step. An rtl::Exception at any point cancels the edit, and a
// failing Cancel is ignored. Exceptions of other types propagate.
void TVuDaoDBGrid::ToggleBoolean(TField *field) {
  vcl::TDataSet *ds = field->DataSet();
  try {
    ds->Edit();
    field->SetAsBoolean(!field->AsBoolean());
    ds->Post();
  } catch (const rtl::Exception &) {
    // a refused change leaves the record as the dataset has it
    try {
      ds->Cancel();
    } catch (const rtl::Exception &) {
    }
  }
  Invalidate();
}

void TVuDaoDBGrid::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  // A left press in the corner only marks it pressed and redraws it sunken; the menu opens on
  // release in MouseUp.
  const bool in_corner = x < IndicatorWidth() && y < TitleHeight() && Options().Contains(vcl::dgTitles) &&
                         Options().Contains(vcl::dgIndicator);
  if (button == vcl::mbLeft && in_corner && show_grid_menu_ && BrowsingTable() != nullptr) {
    corner_pressed_ = true;
    Invalidate();
    return;
  }
  // A press on a row's bottom line starts sizing the rows: it selects nothing.
  if (button == vcl::mbLeft && RowLineAt(x, y) >= 0) {
    vcl::TDBGrid::MouseDown(button, shift, x, y);
    return;
  }
  // With selection check boxes, a click in the indicator column acts as a plain Ctrl+click, with
  // Shift and Alt removed, so it toggles that one row.
  if (ex_options_.Contains(exoSelectCheckBoxes) && MultiSelect() && x < IndicatorWidth())
    shift = (shift - vcl::TShiftState{vcl::ssShift, vcl::ssAlt}) + vcl::TShiftState{vcl::ssCtrl};
  vcl::TDBGrid::MouseDown(button, shift, x, y);
  // Ctrl+click adds the clicked record to the selection (or takes it out).
  TVuDaoTable *table = BrowsingTable();
  // The base grid has already moved to the clicked record, so its bookmark is the clicked row.
  // Clicks in the title row are left out.
  if (button == vcl::mbLeft && MultiSelect() && table != nullptr && shift.Contains(vcl::ssCtrl) && y >= TitleHeight()) {
    const vcl::TBookmark bookmark = table->GetBookmark();
    SetRowSelected(bookmark, !RowSelected(bookmark));
  }
}

void TVuDaoDBGrid::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  // Any release after a corner press opens the menu, wherever the mouse is released.
  if (corner_pressed_) {
    corner_pressed_ = false;
    Invalidate();
    PopupGridMenu();
    return;
  }
  vcl::TDBGrid::MouseUp(button, shift, x, y);
}

void TVuDaoDBGrid::DblClick() {
  TField *field = SelectedField();
  // Only a double click toggles a check box: a stray single click on it
  // changes nothing.
  if (CanToggle(field)) ToggleBoolean(field);
  // The base class still handles the double click after the toggle.
  vcl::TDBGrid::DblClick();
}

// --- drawing ----------------------------------------------------------------------------------------------

void TVuDaoDBGrid::DrawColumnCell(const vcl::TRect &rect, int row, int column, bool highlighted) {
  TField *field = Columns(column)->Field();
  vcl::TCanvas *c = Canvas();
  if (CheckBoxColumn(field)) {
    // The value is read for the row being drawn, which may not be the current record. A value that
    // fails to convert draws unchecked.
    const rtl::Variant value = CellValue(row, column);
    bool checked = false;
    try {
      checked = !value.IsNull() && value.AsBoolean();
    } catch (const rtl::Exception &) {
    }
    DrawCheckBox(rect, checked, highlighted ? vcl::clHighlight : Color());
  } else {
    vcl::TDBGrid::DrawColumnCell(rect, row, column, highlighted);
  }
  TVuDaoTable *table = BrowsingTable();
  // A cell gets a red frame when its field matches any field of the table's current index,
  // ignoring case. The brush goes back to solid so later drawing fills normally.
  if (frame_index_fields_ && table != nullptr && field != nullptr) {
    for (int i = 0; i < table->IndexFieldCount(); ++i) {
      TField *index_field = table->IndexField(i);
      if (index_field != nullptr && index_field->FieldName().compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
        c->Pen()->SetColor(vcl::clRed);
        c->Brush()->SetStyle(vcl::bsClear);
        c->Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
        c->Brush()->SetStyle(vcl::bsSolid);
        break;
      }
    }
  }
}

// Returns 1 for an ascending index field, -1 for a descending one and 0 otherwise. Only table-type
// recordsets with a named index get marks. The field lists are split on ';' and compared with
// case, so an index on "Name;Date" with DescFields "Date" gives Name 1 and Date -1.
int TVuDaoDBGrid::SortMark(int column) const {
  TVuDaoTable *table = BrowsingTable();
  if (table == nullptr || table->TableType() != jet::dbOpenTable || table->IndexName().isEmpty()) return 0;
  if (column < 0 || column >= ColumnCount() || Columns(column)->Field() == nullptr) return 0;
  const vcl::TIndexDef *index = table->IndexDefs().Find(table->IndexName());
  if (index == nullptr) return 0;
  const QString name = Columns(column)->FieldName();
  if (!index->Fields().split(QLatin1Char(';')).contains(name)) return 0;
  return index->DescFields().split(QLatin1Char(';')).contains(name) ? -1 : 1;
}

void TVuDaoDBGrid::DrawTitleCell(const vcl::TRect &rect, int column) {
  // Wrapped titles are drawn here in full: face colour, a raised edge when columns are lined, and
  // the column's alignment. DT_NOPREFIX shows '&' as written.
  if (ex_options_.Contains(exoWrapTitles)) {
    // The title word-wrapped, in a raised cell when the columns are lined.
    vcl::TCanvas *c = Canvas();
    c->Brush()->SetStyle(vcl::bsSolid);
    c->Brush()->SetColor(vcl::clBtnFace);
    c->FillRect(rect);
    vcl::TRect r = rect;
    vcl::InflateRect(r, -1, -1);
    if (Options().Contains(vcl::dgColLines)) {
      vcl::TRect edge = r;
      vcl::DrawEdge(c, edge, vcl::BDR_RAISEDINNER, vcl::BF_RECT);
    }
    c->SetFont(Font());
    c->Font()->SetColor(vcl::clBtnText);
    c->Brush()->SetStyle(vcl::bsClear);
    unsigned format = vcl::DT_WORDBREAK | vcl::DT_NOPREFIX | vcl::DT_EXPANDTABS;
    const vcl::TAlignment align = Columns(column)->Alignment();
    if (align == vcl::taRightJustify) format |= vcl::DT_RIGHT;
    if (align == vcl::taCenter) format |= vcl::DT_CENTER;
    vcl::TRect text = r;
    vcl::InflateRect(text, -1, -1);
    vcl::DrawText(c, Columns(column)->Title(), text, format);
    c->Brush()->SetStyle(vcl::bsSolid);
  } else {
    vcl::TDBGrid::DrawTitleCell(rect, column);
  }
  // The sort mark is drawn on top of either kind of title.
  const int mark = SortMark(column);
  if (mark == 0) return;
  vcl::TRect r = rect;
  // In a lined grid the mark is pulled in from the raised edge.
  if (Options().Contains(vcl::dgColLines)) vcl::InflateRect(r, -4, -2);
  // A small triangle at the top right: point up for ascending.
  vcl::TCanvas *c = Canvas();
  // The triangle fits a 7 by 5 box. For example, right 100 and top 10 give the ascending points
  // (93,15), (99,15) and (96,11).
  const int right = r.Right - 1, top = r.Top + 1;
  c->Pen()->SetColor(vcl::clBtnShadow);
  c->Brush()->SetColor(vcl::clBtnShadow);
  if (mark > 0)
    c->Polygon({vcl::Point(right - 7, top + 5), vcl::Point(right - 1, top + 5), vcl::Point(right - 4, top + 1)});
  else
    c->Polygon({vcl::Point(right - 7, top + 1), vcl::Point(right - 1, top + 1), vcl::Point(right - 4, top + 5)});
}

// A system-like check box centred in `cell`, which is filled with `back`.
void TVuDaoDBGrid::DrawCheckBox(const vcl::TRect &cell, bool checked, vcl::TColor back) {
  // The box's side is at most kCheckBoxSize and never larger than the cell, and the box is
  // centred. For example, a cell from 0 to 30 and a side of 13 give left (0 + 30 - 13) / 2 = 8.
  // The tick is two lines through three points inside the box.
  vcl::TCanvas *c = Canvas();
  c->Brush()->SetStyle(vcl::bsSolid);
  c->Brush()->SetColor(back);
  c->FillRect(cell);
  const int side = std::min({kCheckBoxSize, cell.Right - cell.Left, cell.Bottom - cell.Top});
  const int left = (cell.Left + cell.Right - side) / 2, top = (cell.Top + cell.Bottom - side) / 2;
  const vcl::TRect box = vcl::Rect(left, top, left + side, top + side);
  c->Brush()->SetColor(vcl::clWindow);
  c->FillRect(box);
  c->Pen()->SetColor(vcl::clBtnShadow);
  c->Brush()->SetStyle(vcl::bsClear);
  c->Rectangle(box.Left, box.Top, box.Right, box.Bottom);
  if (checked) {
    c->Pen()->SetColor(vcl::clWindowText);
    c->MoveTo(box.Left + 3, box.Top + side / 2);
    c->LineTo(box.Left + side / 2 - 1, box.Bottom - 4);
    c->LineTo(box.Right - 3, box.Top + 3);
  }
  c->Brush()->SetStyle(vcl::bsSolid);
}

// The corner is always filled, and the glyph and edge appear only when the grid menu is on. The
// edge is sunken while the corner is pressed.
void TVuDaoDBGrid::DrawCornerCell(const vcl::TRect &rect) {
  vcl::TCanvas *c = Canvas();
  c->Brush()->SetStyle(vcl::bsSolid);
  c->Brush()->SetColor(vcl::clBtnFace);
  c->FillRect(rect);
  if (!show_grid_menu_) return;
  const bool lined = Options().Contains(vcl::dgColLines);
  if (lined) {
    vcl::TRect edge = rect;
    vcl::DrawEdge(c, edge, corner_pressed_ ? vcl::BDR_SUNKENOUTER : vcl::BDR_RAISEDINNER, vcl::BF_RECT);
  }
  // The menu glyph: a bar over a triangle pointing down, centred, one
  // pixel lower and to the right while pressed.
  const int shift = corner_pressed_ ? 1 : 0;
  // The glyph is kept at least 2 pixels narrower than the cell.
  const int w = std::min(kMenuGlyphWidth, rect.Right - rect.Left - 2);
  const int left = (rect.Left + rect.Right - w) / 2 + shift;
  const int top = (rect.Top + rect.Bottom - kMenuGlyphHeight) / 2 + shift;
  c->Pen()->SetColor(vcl::clBtnText);
  c->Brush()->SetColor(vcl::clBtnText);
  c->FillRect(vcl::Rect(left, top, left + w, top + 1));
  c->Polygon({vcl::Point(left, top + 2), vcl::Point(left + w - 1, top + 2),
              vcl::Point(left + (w - 1) / 2, top + kMenuGlyphHeight - 1)});
}

// Selection check boxes need the option, multi-select and a visible indicator column all at once.
bool TVuDaoDBGrid::SelectCheckBoxes() const {
  return ex_options_.Contains(exoSelectCheckBoxes) && MultiSelect() && Options().Contains(vcl::dgIndicator);
}

void TVuDaoDBGrid::DrawIndicatorCell(const vcl::TRect &rect, int row, bool current) {
  if (!SelectCheckBoxes()) {
    vcl::TDBGrid::DrawIndicatorCell(rect, row, current);
    return;
  }
  // Each indicator cell shows whether the bookmark of the row drawn is in the selection.
  DrawCheckBox(rect, RowSelected(RowBookmark(row)), vcl::clBtnFace);
}

// Twice a check box wide while the rows show their selection boxes, the
// platform's width otherwise.
void TVuDaoDBGrid::UpdateIndicatorWidth() {
  SetIndicatorWidth(SelectCheckBoxes() ? 2 * kCheckBoxSize : kIndicatorWidth);
}

// --- automatic widths ----------------------------------------------------------------------------------

void TVuDaoDBGrid::ApplyAutoSize() {
  // Each width starts from the title plus three spaces and, for table-type recordsets, the sort
  // mark's room. Columns without a field keep that width. An empty table or a grid without columns
  // keeps its widths.
  TVuDaoTable *table = BrowsingTable();
  if (table == nullptr || table->IsEmpty() || ColumnCount() == 0) return;
  const QString pad = QStringLiteral("   ");
  const int mark = table->TableType() == jet::dbOpenTable ? kSortMarkWidth : 0;
  std::vector<int> widths;
  for (int i = 0; i < ColumnCount(); ++i) widths.push_back(TextWidth(Columns(i)->Title() + pad) + mark);
  const vcl::TBookmark here = table->GetBookmark();
  {
    QuietGrid quiet(this, table);
    // Each distinct text measured once, read below the records when the
    // table can give them so; otherwise every record is visited.
    std::vector<TField *> fields;
    for (int i = 0; i < ColumnCount(); ++i) fields.push_back(Columns(i)->Field());
    // When DistinctDisplayTexts gives a result, it is used in place of walking the records.
    const auto texts = table->DistinctDisplayTexts(fields);
    if (texts) {
      const QFont font = Font()->ToQFont();
      for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] != nullptr) widths[i] = std::max(widths[i], WidestTextWidth(font, (*texts)[i], pad));
    } else {
      table->First();
    }
    // The !texts test makes this walk run only when the table gave no distinct texts. A
    // DisplayText that fails counts as an empty text.
    while (!texts && !table->Eof()) {
      for (int i = 0; i < ColumnCount(); ++i)
        if (TField *f = Columns(i)->Field()) {
          QString text;
          try {
            text = f->DisplayText();
          } catch (const rtl::Exception &) {
          }
          widths[size_t(i)] = std::max(widths[size_t(i)], TextWidth(text + pad));
        }
      table->Next();
    }
    // The measurement may have moved the cursor, so the table goes back to the record that was
    // current before sizing began.
    table->First();
    GoBack(table, here);
  }
  for (int i = 0; i < ColumnCount(); ++i) Columns(i)->SetWidth(widths[size_t(i)]);
}

// --- toggles and dialogs ---------------------------------------------------------------------------------

void TVuDaoDBGrid::ToggleFastLookup() {
  // The check mark is read back from the table after the change, so it shows what the table
  // accepted.
  if (TVuDaoTable *t = BrowsingTable()) {
    t->SetCacheLookups(!t->CacheLookups());
    menu_->Items()->Items(miFastLookup)->SetChecked(t->CacheLookups());
  }
}

void TVuDaoDBGrid::ToggleShowMemos() {
  if (TVuDaoTable *t = BrowsingTable()) {
    t->SetCacheMemos(!t->CacheMemos());
    menu_->Items()->Items(miShowMemos)->SetChecked(t->CacheMemos());
    // Showing memos or GUIDs changes the cells' texts, so the automatic widths are measured again.
    if (auto_size_columns_) ApplyAutoSize();
    Invalidate();
  }
}

void TVuDaoDBGrid::ToggleShowGUIDs() {
  if (TVuDaoTable *t = BrowsingTable()) {
    t->SetShowGUID(!t->ShowGUID());
    menu_->Items()->Items(miShowGUIDs)->SetChecked(t->ShowGUID());
    if (auto_size_columns_) ApplyAutoSize();
    Invalidate();
  }
}

// These toggles act only while a table is browsing, as the menu items they back do.
void TVuDaoDBGrid::ToggleFrameIndexFields() {
  if (BrowsingTable() != nullptr) SetFrameIndexFields(!frame_index_fields_);
}

void TVuDaoDBGrid::ToggleAutoSizeColumns() {
  if (BrowsingTable() != nullptr) SetAutoSizeColumns(!auto_size_columns_);
}

void TVuDaoDBGrid::ToggleOfficeClipboard() {
  if (BrowsingTable() != nullptr) SetOfficeClipboardFormat(!office_clipboard_format_);
}

void TVuDaoDBGrid::SelectIndex() {
  TVuDaoTable *t = BrowsingTable();
  // Index selection exists only for table-type recordsets. The repaint updates sort marks and
  // index frames.
  if (t == nullptr || t->TableType() != jet::dbOpenTable || !GridServices().SelectIndex) return;
  GridServices().SelectIndex(t);
  Invalidate();
}

void TVuDaoDBGrid::SortDialog() {
  TVuDaoTable *t = BrowsingTable();
  if (t == nullptr || !GridServices().Sort) return;
  // The dialog edits a copy. Only an accepted dialog changes the sort, and the recordset is
  // reopened so the new order takes effect.
  QStringList sorted = t->SortedBy();
  if (!GridServices().Sort(t, sorted)) return;
  t->SetSortedBy(sorted);
  t->ReopenRecordset();
}

void TVuDaoDBGrid::FilterDialog() {
  TVuDaoTable *t = BrowsingTable();
  if (t == nullptr || !GridServices().Filter) return;
  QString filter = t->Filter();
  // An empty filter switches filtering off and leaves the old filter text in the table.
  if (!GridServices().Filter(t, filter_state_, filter)) return;
  if (filter.isEmpty()) {
    t->SetFiltered(false);
  } else {
    t->SetFilterText(filter);
    t->SetFiltered(true);
  }
}

// The find family goes back to where it started when nothing was found.
void TVuDaoDBGrid::FindDialog() {
  TVuDaoTable *t = BrowsingTable();
  if (t == nullptr || !GridServices().Find) return;
  // The position is taken before the dialog so that a failed search can return to it.
  const vcl::TBookmark here = t->GetBookmark();
  if (!GridServices().Find(t)) GoBack(t, here);
}

void TVuDaoDBGrid::SeekDialog() {
  TVuDaoTable *t = BrowsingTable();
  // Seeking needs an index, as in the menu.
  if (t == nullptr || t->IndexFieldCount() == 0 || !GridServices().Seek) return;
  const vcl::TBookmark here = t->GetBookmark();
  if (!GridServices().Seek(t)) GoBack(t, here);
}

void TVuDaoDBGrid::QuickFindDialog() {
  TVuDaoTable *t = BrowsingTable();
  // Quick find searches the selected column's field, so a cell must be selected.
  if (t == nullptr || SelectedField() == nullptr || !GridServices().QuickFind) return;
  const vcl::TBookmark here = t->GetBookmark();
  if (!GridServices().QuickFind(t, SelectedField())) GoBack(t, here);
}

void TVuDaoDBGrid::QuickSeekDialog() {
  TVuDaoTable *t = BrowsingTable();
  if (t == nullptr || t->IndexFieldCount() == 0 || !GridServices().QuickSeek) return;
  const vcl::TBookmark here = t->GetBookmark();
  if (!GridServices().QuickSeek(t)) GoBack(t, here);
}

void TVuDaoDBGrid::ChooseVisibleColumns() {
  if (BrowsingTable() == nullptr || !GridServices().ChooseColumns) return;
  GridServices().ChooseColumns(this);
  Invalidate();
}

// --- selection ------------------------------------------------------------------------------------------------

void TVuDaoDBGrid::SelectAll() {
  TVuDaoTable *t = BrowsingTable();
  // A forward-only recordset cannot be walked again and back, so nothing is selected.
  if (t == nullptr || t->TableType() == jet::dbOpenForwardOnly || t->IsEmpty()) return;
  if (!MultiSelect()) {
    SetMultiSelect(true);
    // The grid remembers that SelectAll switched multi-select on, so DeselectAll switches it off
    // again only in that case.
    select_all_set_multi_ = true;
  }
  // The selection is rebuilt from scratch with each record's bookmark in table order, and the
  // cursor returns afterwards.
  selected_rows_.clear();
  const vcl::TBookmark here = t->GetBookmark();
  {
    QuietGrid quiet(this, t);
    t->First();
    while (!t->Eof()) {
      selected_rows_.push_back(t->GetBookmark());
      t->Next();
    }
    GoBack(t, here);
  }
  Invalidate();
}

void TVuDaoDBGrid::DeselectAll() {
  TVuDaoTable *t = BrowsingTable();
  if (t == nullptr || t->TableType() == jet::dbOpenForwardOnly || t->IsEmpty()) return;
  if (MultiSelect()) ClearSelection();
  if (select_all_set_multi_) {
    SetMultiSelect(false);
    select_all_set_multi_ = false;
  }
}

// With no selection, the current record is deleted. Otherwise the selection is copied and cleared
// first, so it never names deleted rows. A bookmark that is no longer valid is skipped.
void TVuDaoDBGrid::DeleteSelected() {
  TVuDaoTable *t = BrowsingTable();
  if (t == nullptr || t->IsEmpty()) return;
  if (selected_rows_.empty()) {
    t->Delete();
    return;
  }
  const std::vector<vcl::TBookmark> rows = selected_rows_;
  selected_rows_.clear();
  QuietGrid quiet(this, t);
  for (const vcl::TBookmark &b : rows) {
    if (!t->BookmarkValid(b)) continue;
    t->GotoBookmark(b);
    t->Delete();
  }
}

// Each property binds a name to a getter and a setter. Setting it from a stream goes through the
// same setters as code does.
ORBISCA_PUBLISHED(TVuDaoDBGrid, vcl::TDBGrid) {
  p.Property("AutoSizeColumns", &TVuDaoDBGrid::AutoSizeColumns, &TVuDaoDBGrid::SetAutoSizeColumns).Default(false);
  p.Property("ExOptions", &TVuDaoDBGrid::ExOptions, &TVuDaoDBGrid::SetExOptions);
  p.Property("FindFieldsOnPaste", &TVuDaoDBGrid::FindFieldsOnPaste, &TVuDaoDBGrid::SetFindFieldsOnPaste).Default(false);
  p.Property("ShowGridMenu", &TVuDaoDBGrid::ShowGridMenu, &TVuDaoDBGrid::SetShowGridMenu).Default(true);
  p.Property("ShowCheckBoxes", &TVuDaoDBGrid::ShowCheckBoxes, &TVuDaoDBGrid::SetShowCheckBoxes).Default(true);
  p.Property("OfficeClipboardFormat", &TVuDaoDBGrid::OfficeClipboardFormat, &TVuDaoDBGrid::SetOfficeClipboardFormat)
      .Default(false);
  p.Property("MenuTitles", &TVuDaoDBGrid::MenuTitlesStrings, &TVuDaoDBGrid::SetMenuTitlesStrings);
  p.Property("FrameIndexFields", &TVuDaoDBGrid::FrameIndexFields, &TVuDaoDBGrid::SetFrameIndexFields).Default(false);
  p.Property("DefaultExportDir", &TVuDaoDBGrid::DefaultExportDir, &TVuDaoDBGrid::SetDefaultExportDir);
}

namespace {
// The class is registered during static initialisation, before any form that names it is read.
[[maybe_unused]] const bool kRegistered = [] {
  vcl::RegisterClass<TVuDaoDBGrid>();
  return true;
}();
}  // namespace

}  // namespace dao
