// The data grid (see dbgrids.h).
#include "platform/vcl/dbctrls/dbgrids.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cstdlib>

#include "platform/rtl/ignorefailure.h"
#include "platform/vcl/ctrlsupport.h"
#include "platform/vcl/dbctrls/dbctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/reportfailures.h"

namespace vcl {

class TDBGrid::GridLink : public TDataLink {
 public:
  // Only the grid is kept, not owned; each dataset notification is forwarded to the grid method
  // that rebuilds, resizes or repaints what it affects.
  explicit GridLink(TDBGrid *grid) : grid_(grid) {}

 protected:
  // Activation and layout changes rebuild the columns from the dataset's visible fields, while
  // data, scroll, record and editing changes only resync bars, buffer and editor.
  void ActiveChanged() override { grid_->LinkActiveChanged(); }
  void LayoutChanged() override { grid_->LinkLayoutChanged(); }
  void DataSetChanged() override { grid_->LinkDataChanged(); }
  void DataSetScrolled(int) override { grid_->LinkScrolled(); }
  void RecordChanged(TField *) override { grid_->LinkDataChanged(); }
  void EditingChanged() override { grid_->LinkDataChanged(); }
  // The dataset is about to post (or to move and post): the editor's text
  // goes into its field first.
  void UpdateData() override { grid_->LinkUpdateData(); }

 private:
  TDBGrid *grid_;
};

// A column not yet attached to a grid only stores the title; an attached one makes the grid redo
// its layout and repaint.
void TColumn::SetTitle(const QString &title) {
  title_ = title;
  if (grid_ == nullptr) return;
  grid_->LayoutChanged();
  grid_->Invalidate();
}

void TColumn::SetWidth(int width) {
  // Negative widths are stored as 0.
  width_ = std::max(width, 0);
  if (grid_ == nullptr) return;
  // The columns may now be wider than the grid, or no longer.
  grid_->LayoutChanged();
  grid_->UpdateScrollBar();
  grid_->Invalidate();
}

// The link is created first, so SetDataSource and the notification handlers can always dereference
// link_.
TDBGrid::TDBGrid(TComponent *owner) : TCustomControl(owner), link_(std::make_unique<GridLink>(this)) {
  // Paint fills the whole client rect itself, so the control is marked opaque.
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
  SetParentColor(false);
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 320, 120);
}

// Detaching the link first stops data-source notifications from reaching the grid while its
// columns are being destroyed.
TDBGrid::~TDBGrid() {
  link_->SetDataSource(nullptr);
  columns_.clear();
}

QWidget *TDBGrid::CreateWidget(QWidget *parent_widget) {
  QWidget *w = TCustomControl::CreateWidget(parent_widget);
  // Both bars are children of the grid's widget and take no focus, so keyboard input stays with
  // the grid; they start hidden and UpdateScrollBar decides visibility.
  hbar_ = new QScrollBar(Qt::Horizontal, w);
  hbar_->setFocusPolicy(Qt::NoFocus);
  hbar_->hide();
  // The comparison skips values the grid already shows; failures from the move go through
  // ReportFailures instead of leaving the Qt slot.
  QObject::connect(hbar_, &QScrollBar::valueChanged, w, [this](int v) {
    if (v != left_col_) ReportFailures(this, [this, v] { SetLeftCol(v); });
  });
  vbar_ = new QScrollBar(Qt::Vertical, w);
  vbar_->setFocusPolicy(Qt::NoFocus);
  vbar_->hide();
  QObject::connect(vbar_, &QScrollBar::valueChanged, w,
                   [this](int v) { ReportFailures(this, [this, v] { VertBarMoved(v); }); });
  return w;
}

// Columns built (or widened) before the widget existed may already need
// the scroll bar.
void TDBGrid::InitWidget() {
  // The base class must build the widget state before the bars can be measured and placed.
  TCustomControl::InitWidget();
  UpdateScrollBar();
}

TDataSource *TDBGrid::DataSource() const { return link_->DataSource(); }

TDataLink *TDBGrid::DataLink() const { return link_.get(); }

void TDBGrid::SetDataSource(TDataSource *source) {
  // The old source stops notifying this grid about its destruction, since the grid no longer
  // refers to it.
  if (TDataSource *old = link_->DataSource()) old->RemoveFreeNotification(this);
  const bool was_active = link_->Active();
  link_->SetDataSource(source);
  // FreeNotification lets Notification clear the link if the source is destroyed while still
  // assigned.
  if (source != nullptr) source->FreeNotification(this);
  // A link that became active or inactive with the source has built the
  // columns already (LinkActiveChanged): building them costs a grid with
  // automatic widths a pass over its records.
  if (link_->Active() == was_active) BuildColumns();
  UpdateBufferCount();
  Invalidate();
}

void TDBGrid::Notification(TComponent *component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  // link_ is checked because notifications can arrive while the grid is being torn down.
  if (operation == opRemove && link_ != nullptr && component == link_->DataSource()) {
    link_->SetDataSource(nullptr);
    BuildColumns();
  }
}

void TDBGrid::SetOptions(TDBGridOptions options) {
  options_ = options;
  UpdateBufferCount();
  Invalidate();
}

void TDBGrid::SetDefaultRowHeight(int value) {
  row_height_ = std::max(value, 4);
  UpdateBufferCount();
  Invalidate();
}

TColumn *TDBGrid::Columns(int index) const {
  if (index < 0 || index >= ColumnCount()) rtl::ListIndexError(index);
  return columns_[static_cast<size_t>(index)].get();
}

void TDBGrid::SetSelectedIndex(int index) {
  if (columns_.empty()) return;
  index = std::clamp(index, 0, ColumnCount() - 1);
  // Leaving a column while editing first writes the editor's text into its field, then closes the
  // editor, so the typed value is not lost.
  if (index != selected_ && EditorMode()) {
    // The text typed in the column left goes into its field.
    WriteEditor();
    HideEditor();
  }
  selected_ = index;
  // The selected column comes into view.
  if (selected_ < left_col_) {
    SetLeftCol(selected_);
  } else {
    int left = left_col_;
    // Room is the client width left after the indicator and vertical bar; LeftCol moves right
    // until the span from it to the selected column fits. Example: room 150, widths 80, 60, 70 and
    // selected 2: span(0,2) is 213, span(1,2) is 132, so LeftCol becomes 1.
    const int room = ClientWidth() - IndicatorWidth() - VertBarWidth();
    const auto span = [this](int from, int to) {
      int w = 0;
      // Each column counts one extra pixel for its grid line.
      for (int i = from; i <= to; ++i) w += columns_[static_cast<size_t>(i)]->width_ + 1;
      return w;
    };
    while (left < selected_ && span(left, selected_) > room) ++left;
    if (left != left_col_) SetLeftCol(left);
  }
  PlaceEditor();
  Invalidate();
}

int TDBGrid::ColumnsWidth() const {
  int w = 0;
  for (const auto &c : columns_) w += c->width_ + 1;
  return w;
}

QScrollBar *TDBGrid::VertScrollBar() const { return vbar_; }

bool TDBGrid::HorzScrollBarVisible() const {
  return ColumnsWidth() > ClientWidth() - IndicatorWidth() - VertBarWidth();
}

int TDBGrid::VertBarWidth() const {
  return vbar_ != nullptr && vbar_shown_ ? vbar_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
}

void TDBGrid::SetLeftCol(int column) {
  // The upper bound is at least 0, so a grid with no columns clamps any value to column 0.
  column = std::clamp(column, 0, std::max(0, ColumnCount() - 1));
  if (column == left_col_) return;
  left_col_ = column;
  UpdateScrollBar();
  PlaceEditor();
  Invalidate();
}

void TDBGrid::UpdateScrollBar() {
  // updating_bars_ keeps a nested call from re-entering while the bars are being measured and
  // placed.
  if (hbar_ == nullptr || vbar_ == nullptr || updating_bars_) return;
  updating_bars_ = true;
  // The vertical bar first: the rows that fit count the horizontal bar
  // the columns need at the full width; once shown, the vertical bar
  // narrows the columns' room, which may bring the horizontal one.
  TDataSet *ds = link_->Active() ? link_->DataSet() : nullptr;
  int records = -1;
  int position = -1;
  if (ds != nullptr)
    rtl::IgnoreFailure("a dataset that cannot count its records shows no vertical bar", [&] {
      records = ds->RecordCount();
      position = ds->RecNo();
    });
  // Reset before computing: VisibleRowCount reads DataHeight, which asks HorzScrollBarVisible,
  // which reads VertBarWidth from vbar_shown_, so the rows must be counted as if the vertical bar
  // were absent.
  vbar_shown_ = false;
  vbar_shown_ = records > VisibleRowCount();
  const bool show = HorzScrollBarVisible();
  // Without a horizontal bar every column fits, so a scrolled grid snaps back to the first column.
  if (!show && left_col_ != 0) {
    left_col_ = 0;
    Invalidate();
  }
  const int h = hbar_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  hbar_->setGeometry(0, ClientHeight() - h, ClientWidth() - VertBarWidth(), h);
  {
    // Blocking signals keeps setRange and setValue from firing valueChanged, which would call
    // SetLeftCol or move the dataset.
    const QSignalBlocker block(hbar_);
    hbar_->setRange(0, std::max(0, ColumnCount() - 1));
    hbar_->setPageStep(1);
    hbar_->setValue(left_col_);
  }
  hbar_->setVisible(show);
  vbar_->setGeometry(ClientWidth() - h, 0, h, ClientHeight() - (show ? h : 0));
  {
    const QSignalBlocker block(vbar_);
    // RecNo is 1-based and the bar 0-based: with 50 records and RecNo 10 the range is 0 to 49 and
    // the value 9.
    vbar_->setRange(0, std::max(0, records - 1));
    vbar_->setPageStep(std::max(1, VisibleRowCount()));
    vbar_->setValue(std::max(0, position - 1));
  }
  vbar_->setVisible(vbar_shown_);
  updating_bars_ = false;
}

void TDBGrid::VertBarMoved(int value) {
  TDataSet *ds = link_->Active() ? link_->DataSet() : nullptr;
  if (ds == nullptr) return;
  const int current = ds->RecNo();
  // The ends go through First and Last; other values move relative to RecNo. Example: value 19
  // with RecNo 10 gives MoveBy(10), landing on record 20. A RecNo of 0 or less leaves the dataset
  // where it is.
  if (value == 0)
    ds->First();
  else if (value >= vbar_->maximum())
    ds->Last();
  else if (current > 0)
    ds->MoveBy(value + 1 - current);
  // The bar is resynced to where the dataset actually landed, which may differ from the dragged
  // value.
  UpdateScrollBar();
}

bool TDBGrid::DoMouseWheel(TShiftState shift, int delta, const TPoint &pos) {
  if (TCustomControl::DoMouseWheel(shift, delta, pos)) return true;
  TDataSet *ds = link_->Active() ? link_->DataSet() : nullptr;
  if (ds == nullptr || delta == 0) return false;
  // One record per notch, as the arrow keys move.
  const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
  ds->MoveBy(-notches);
  return true;
}

int TDBGrid::DataHeight() const {
  int h = ClientHeight();
  // Rows end above the horizontal bar when it is shown.
  if (hbar_ != nullptr && HorzScrollBarVisible()) h -= hbar_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return std::max(0, h);
}

TField *TDBGrid::SelectedField() const {
  // With no columns, selected_ is 0 and not below ColumnCount, so the result is nullptr.
  return selected_ < ColumnCount() ? columns_[static_cast<size_t>(selected_)]->field_ : nullptr;
}

void TDBGrid::BuildColumns() {
  columns_.clear();
  TDataSet *ds = link_->Active() ? link_->DataSet() : nullptr;
  if (ds != nullptr) {
    // Widths as the grid's font measures them, also before anything is painted.
    const QFontMetrics metrics(Font()->ToQFont());
    // The width of '0' is the unit for DisplayWidth; at least 1 so widths never collapse to 0.
    const int char_width = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    for (int i = 0; i < ds->FieldCount(); ++i) {
      TField *f = ds->Fields()[i];
      if (!f->Visible()) continue;
      auto col = std::make_unique<TColumn>();
      col->grid_ = this;
      col->field_name_ = f->FieldName();
      col->field_ = f;
      col->title_ = f->DisplayLabel();
      // Wide enough for the field's display width or its title.
      col->width_ = std::max(f->DisplayWidth() * char_width, metrics.horizontalAdvance(col->title_)) + 4;
      col->alignment_ = f->Alignment();
      col->index_ = static_cast<int>(columns_.size());
      columns_.push_back(std::move(col));
    }
  }
  // Selection and LeftCol are pulled back into the new column range, so later indexing into
  // columns_ stays valid.
  if (selected_ >= ColumnCount()) selected_ = std::max(0, ColumnCount() - 1);
  if (left_col_ >= ColumnCount()) left_col_ = 0;
  ColumnsBuilt();
  LayoutChanged();
  UpdateScrollBar();
}

int TDBGrid::TitleHeight() const {
  if (!options_.Contains(dgTitles)) return 0;
  // A title height of 0 means the title row is as tall as a data row.
  return title_height_ > 0 ? title_height_ : row_height_;
}

void TDBGrid::SetTitleRowHeight(int height) {
  height = std::max(height, 0);
  if (height == title_height_) return;
  title_height_ = height;
  UpdateBufferCount();
  PlaceEditor();
  Invalidate();
}

void TDBGrid::SetRowSizing(bool on) {
  row_sizing_ = on;
  sizing_top_ = -1;
  // Tracking lets MouseMove run without a button pressed, so the cursor can change over a row
  // line.
  if (widget_ != nullptr && on) widget_->setMouseTracking(true);
}

int TDBGrid::RowLineAt(int x, int y) const {
  if (!row_sizing_ || x < 0 || x >= IndicatorWidth() || y < TitleHeight()) return -1;
  // Within two pixels of the line that ends the row.
  const int row = (y - TitleHeight() + 2) / row_height_ - 1;
  const int line = TitleHeight() + (row + 1) * row_height_ - 1;
  return row >= 0 && std::abs(y - line) <= 2 ? row : -1;
}

void TDBGrid::MouseMove(TShiftState shift, int x, int y) {
  if (sizing_top_ >= 0) {
    // sizing_top_ is the top of the row being dragged, so the new height is the distance to the
    // pointer plus one; SetDefaultRowHeight keeps it at 4 or more. Example: top 36, y 60 gives 25.
    SetDefaultRowHeight(y - sizing_top_ + 1);
  } else if (widget_ != nullptr && row_sizing_) {
    if (RowLineAt(x, y) >= 0)
      widget_->setCursor(Qt::SplitVCursor);
    else
      SetCursor(Cursor());
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TDBGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (sizing_top_ >= 0 && button == mbLeft) {
    // Ending the drag clears sizing_top_ so later moves no longer resize.
    sizing_top_ = -1;
    SetCursor(Cursor());
    RowHeightsChanged();
  }
  TCustomControl::MouseUp(button, shift, x, y);
}
int TDBGrid::IndicatorWidth() const { return options_.Contains(dgIndicator) ? indicator_width_ : 0; }

void TDBGrid::SetIndicatorWidth(int width) {
  // The indicator is kept at least 1 pixel wide; an unchanged width skips the relayout.
  width = std::max(width, 1);
  if (width == indicator_width_) return;
  indicator_width_ = width;
  UpdateScrollBar();
  PlaceEditor();
  Invalidate();
}

void TDBGrid::DrawCornerCell(const TRect &r) {
  TCanvas *c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(r);
}

void TDBGrid::DrawIndicatorCell(const TRect &r, int, bool current) {
  TCanvas *c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(r);
  if (!current) return;
  // The arrow of the current record.
  c->Brush()->SetColor(clBtnText);
  c->Pen()->SetColor(clBtnText);
  const int cy = r.Top + (r.Bottom - r.Top) / 2;
  // A right-pointing triangle, 4 pixels wide and 8 tall, centred on the row's midline.
  c->Polygon({Point(r.Left + 3, cy - 4), Point(r.Left + 7, cy), Point(r.Left + 3, cy + 4)});
}

// At least one row even when the grid is shorter than its title. Example: data height 120, title
// 18, row 18 gives 5.
int TDBGrid::VisibleRowCount() const { return std::max(1, (DataHeight() - TitleHeight()) / row_height_); }

void TDBGrid::UpdateBufferCount() {
  // The link buffers at least the rows that fit, or more when a larger loaded-row window is set.
  link_->SetBufferCount(std::max(VisibleRowCount(), loaded_rows_));
  ShowCurrentRow();
}

void TDBGrid::SetLoadedRowCount(int rows) {
  rows = std::max(rows, 0);
  if (rows == loaded_rows_) return;
  TDataSet *ds = link_->Active() ? link_->DataSet() : nullptr;
  if (rows < loaded_rows_ && ds != nullptr && ds->State() == dsBrowse && CurrentRow() >= 0) {
    // The dataset keeps the records up to its active one when its window
    // shrinks: the last shown row stands in for the current record for the
    // moment, so the shown records stay in the window.
    const int last = ShownRowsEnd() - 1;
    // Example: rows 2 to 9 shown and current 5 gives last 9 and after_current 4; after the shrink
    // the active record is moved back by 4 from where the dataset left the old last row, so the
    // same record is current again.
    const int after_current = last - CurrentRow();
    loaded_rows_ = rows;
    link_->SetActiveRecord(last);
    UpdateBufferCount();
    link_->SetActiveRecord(link_->ActiveRecord() - after_current);
  }
  loaded_rows_ = rows;
  UpdateBufferCount();
  UpdateScrollBar();
  PlaceEditor();
  Invalidate();
}

void TDBGrid::ShowCurrentRow() {
  // With no loaded-row window every buffered row is drawn, so there is nothing to scroll.
  if (loaded_rows_ == 0) {
    top_row_ = 0;
    return;
  }
  const int visible = VisibleRowCount();
  // top_row_ is clamped first so a shrunken buffer cannot leave it past the last full page.
  top_row_ = std::clamp(top_row_, 0, std::max(0, RowCount() - visible));
  const int current = CurrentRow();
  if (current < 0) return;
  // The window moves just far enough to include the current row, at its top or its bottom.
  if (current < top_row_)
    top_row_ = current;
  else if (current >= top_row_ + visible)
    top_row_ = current - visible + 1;
}

int TDBGrid::ShownRowsEnd() const {
  // Without a window all buffered rows are shown; with one, at most a page starting at top_row_.
  return loaded_rows_ > 0 ? std::min(RowCount(), top_row_ + VisibleRowCount()) : RowCount();
}

int TDBGrid::RowAt(int y) const {
  if (y < TitleHeight() || y >= DataHeight()) return -1;
  const int row = top_row_ + (y - TitleHeight()) / row_height_;
  // Rows below the last shown record are not hit, even if the grid is taller.
  return row < ShownRowsEnd() ? row : -1;
}

int TDBGrid::RowCount() const { return link_->Active() ? link_->RecordCount() : 0; }

int TDBGrid::CurrentRow() const {
  // -1 marks no current row when the link is inactive or the buffer is empty.
  if (!link_->Active() || RowCount() == 0) return -1;
  return link_->ActiveRecord();
}

// Columns left of LeftCol lie before the indicator (they are not drawn).
int TDBGrid::ColumnLeft(int column) const {
  int x = IndicatorWidth();
  // Columns left of LeftCol get positions left of the indicator. Example: indicator 12, widths 50
  // and 60, LeftCol 1: ColumnLeft(0) is 12 - 51 = -39 and ColumnLeft(2) is 12 + 61 = 73.
  for (int i = left_col_; i < column && i < ColumnCount(); ++i) x += columns_[static_cast<size_t>(i)]->width_ + 1;
  for (int i = column; i < left_col_ && i < ColumnCount(); ++i) x -= columns_[static_cast<size_t>(i)]->width_ + 1;
  return x;
}

TRect TDBGrid::CellRect(int row, int column) const {
  // Row -1 is the title row at the top; data rows are offset by top_row_.
  const int top = row < 0 ? 0 : TitleHeight() + (row - top_row_) * row_height_;
  const int left = ColumnLeft(column);
  const int width = column < ColumnCount() ? columns_[static_cast<size_t>(column)]->width_ : 0;
  return Bounds(left, top, width, row < 0 ? TitleHeight() : row_height_);
}

QString TDBGrid::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return QString();
  TField *f = columns_[static_cast<size_t>(column)]->field_;
  if (f == nullptr) return QString();
  // The fields read the link's active record: show row `row` for a moment.
  const int saved = link_->ActiveRecord();
  link_->SetActiveRecord(row);
  QString text;
  // A field whose text cannot be produced shows an empty cell instead of aborting the paint.
  try {
    text = f->DisplayText();
  } catch (const rtl::Exception &) {
    text.clear();
  }
  link_->SetActiveRecord(saved);
  return text;
}

TBookmark TDBGrid::RowBookmark(int row) const {
  // An inactive link, a row outside the buffer or a failing GetBookmark yields an empty bookmark.
  if (row < 0 || row >= RowCount() || link_->DataSet() == nullptr) return {};
  const int saved = link_->ActiveRecord();
  link_->SetActiveRecord(row);
  TBookmark bookmark;
  try {
    bookmark = link_->DataSet()->GetBookmark();
  } catch (const rtl::Exception &) {
    bookmark.clear();
  }
  link_->SetActiveRecord(saved);
  return bookmark;
}

rtl::Variant TDBGrid::CellValue(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return rtl::Variant();
  TField *f = columns_[static_cast<size_t>(column)]->field_;
  if (f == nullptr) return rtl::Variant();
  const int saved = link_->ActiveRecord();
  link_->SetActiveRecord(row);
  rtl::Variant value;
  // As in CellText, a failing read gives an empty Variant and the active record is restored.
  try {
    value = f->Value();
  } catch (const rtl::Exception &) {
    value = rtl::Variant();
  }
  link_->SetActiveRecord(saved);
  return value;
}

void TDBGrid::LinkActiveChanged() {
  // Columns are rebuilt before the buffer count, since the rebuild also updates the bars that
  // change the visible row count.
  BuildColumns();
  UpdateBufferCount();
  Invalidate();
}

void TDBGrid::LinkLayoutChanged() {
  BuildColumns();
  Invalidate();
}

void TDBGrid::LinkDataChanged() {
  UpdateScrollBar();
  UpdateBufferCount();
  PlaceEditor();
  Invalidate();
}

// The window of records follows the height, with or without a widget.
void TDBGrid::Resize() {
  TCustomControl::Resize();
  UpdateScrollBar();
  UpdateBufferCount();
  PlaceEditor();
}

void TDBGrid::Paint() {
  TCanvas *c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  c->SetFont(Font());
  // top_row_ is fixed first so the current record is among the painted rows.
  ShowCurrentRow();
  const int end = ShownRowsEnd();
  const int current = CurrentRow();
  const bool show_selection = Focused() || options_.Contains(dgAlwaysShowSelection);
  if (options_.Contains(dgTitles)) {
    if (IndicatorWidth() > 0) DrawCornerCell(Rect(0, 0, IndicatorWidth(), TitleHeight()));
    for (int col = left_col_; col < ColumnCount(); ++col) DrawTitleCell(CellRect(-1, col), col);
  }
  for (int row = top_row_; row < end; ++row) {
    if (IndicatorWidth() > 0)
      DrawIndicatorCell(Bounds(0, CellRect(row, 0).Top, IndicatorWidth(), row_height_), row, row == current);
    for (int col = left_col_; col < ColumnCount(); ++col) {
      // With dgRowSelect the whole current row is highlighted, otherwise only its selected cell;
      // neither is highlighted unless the grid is focused or dgAlwaysShowSelection is set.
      const bool highlighted = show_selection && row == current && (options_.Contains(dgRowSelect) || col == selected_);
      DrawColumnCell(CellRect(row, col), row, col, highlighted);
    }
  }
  // Grid lines.
  c->Pen()->SetColor(clBtnFace);
  // Grid lines stop below the last shown record instead of running to the bottom of the client
  // area.
  const int shown = std::max(0, end - top_row_);
  const int bottom = TitleHeight() + shown * row_height_;
  if (options_.Contains(dgColLines))
    for (int col = left_col_; col < ColumnCount(); ++col) {
      const int x = ColumnLeft(col) + columns_[static_cast<size_t>(col)]->width_;
      c->MoveTo(x, 0);
      c->LineTo(x, bottom);
    }
  if (options_.Contains(dgRowLines))
    for (int row = 0; row <= shown; ++row) {
      // One line per row boundary, including the one under the title, drawn on the row's last
      // pixel.
      const int y = TitleHeight() + row * row_height_ - 1;
      c->MoveTo(0, y);
      c->LineTo(ColumnLeft(ColumnCount()), y);
    }
}

void TDBGrid::DrawColumnCell(const TRect &r, int row, int column, bool highlighted) {
  TCanvas *c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(highlighted ? clHighlight : Color());
  c->FillRect(r);
  c->Font()->SetColor(highlighted ? clHighlightText : Font()->Color());
  TRect t = r;
  // Two pixels of padding keep the text off the grid lines.
  InflateRect(t, -2, 0);
  unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  const TAlignment align = columns_[static_cast<size_t>(column)]->alignment_;
  if (align == taRightJustify) flags |= DT_RIGHT;
  if (align == taCenter) flags |= DT_CENTER;
  // A clear brush lets the fill chosen above, including the highlight, show through the text.
  c->Brush()->SetStyle(bsClear);
  DrawText(c, CellText(row, column), t, flags);
  c->Brush()->SetStyle(bsSolid);
}

void TDBGrid::DrawTitleCell(const TRect &r, int column) {
  TCanvas *c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(r);
  c->Font()->SetColor(clBtnText);
  TRect t = r;
  InflateRect(t, -2, 0);
  c->Brush()->SetStyle(bsClear);
  DrawText(c, columns_[static_cast<size_t>(column)]->title_, t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  c->Brush()->SetStyle(bsSolid);
}

void TDBGrid::WMGetDlgCode(TMessage &m) {
  // The grid asks for the arrow keys and characters so the dialog does not use them for
  // navigation; Tab only with dgTabs.
  m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (options_.Contains(dgTabs)) m.Result |= DLGC_WANTTAB;
}

void TDBGrid::KeyDown(int &key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  TDataSet *ds = link_->Active() ? link_->DataSet() : nullptr;
  if (key == 0 || ds == nullptr) return;
  const bool ctrl = shift.Contains(ssCtrl);
  // Keys that change records need dgEditing, a grid not set ReadOnly and a modifiable dataset.
  const bool editing = options_.Contains(dgEditing) && !read_only_ && ds->CanModify();
  switch (key) {
    case VK_UP:
      ds->Prior();
      break;
    case VK_DOWN:
      // Down past the last record appends one to fill in; a new record
      // nobody typed into waits there.
      if (ds->State() == dsInsert && !ds->Modified()) break;
      ds->Next();
      // Append only runs once Next has reached Eof in browse state, so it adds just one blank
      // record.
      if (editing && ds->Eof() && ds->State() == dsBrowse) ds->Append();
      break;
    case VK_PRIOR:
      ds->MoveBy(-VisibleRowCount());
      break;
    case VK_NEXT:
      ds->MoveBy(VisibleRowCount());
      break;
    case VK_HOME:
      if (ctrl)
        ds->First();
      else
        SetSelectedIndex(0);
      break;
    case VK_END:
      if (ctrl)
        ds->Last();
      else
        SetSelectedIndex(ColumnCount() - 1);
      break;
    case VK_LEFT:
      SetSelectedIndex(selected_ - 1);
      break;
    case VK_RIGHT:
      SetSelectedIndex(selected_ + 1);
      break;
    case VK_TAB:
      // Returning leaves key unchanged so Tab without dgTabs, or Ctrl+Tab, stays for other
      // handlers.
      if (!options_.Contains(dgTabs) || ctrl) return;
      MoveColumn(shift.Contains(ssShift) ? selected_ - 1 : selected_ + 1);
      break;
    case VK_F2:
      if (!CanEditShow()) return;
      SetEditorMode(true);
      break;
    case VK_INSERT:
      if (!editing || shift.Contains(ssShift)) return;
      ds->Insert();
      break;
    case VK_DELETE:
      // Plain Delete is left to others; only Ctrl+Delete deletes a record, and not on an empty
      // dataset.
      if (!ctrl || !editing || ds->IsEmpty()) return;
      if (options_.Contains(dgConfirmDelete) &&
          MessageDlg(QString::fromUtf8(kDeleteRecordQuestion), mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}) != mrOk)
        break;
      ds->Delete();
      break;
    case VK_ESCAPE:
      if (ds->State() != dsEdit && ds->State() != dsInsert) return;
      ds->Cancel();
      break;
    default:
      return;
  }
  // Only handled keys are cleared; the cases that return leave key for other handlers.
  key = 0;
}

void TDBGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Clicking focuses the grid unless the editor is open.
  if (button == mbLeft && CanFocus() && !Focused() && !EditorMode()) SetFocus();
  if (const int row = button == mbLeft ? RowLineAt(x, y) : -1; row >= 0) {
    // A row's bottom line: the drag sizes the rows, it selects nothing.
    if (EditorMode()) SetEditorMode(false);
    // The drag starts from the top of the row whose bottom line was hit; MouseMove measures the
    // new height from it.
    sizing_top_ = TitleHeight() + row * row_height_;
    TCustomControl::MouseDown(button, shift, x, y);
    return;
  }
  int column = -1;
  // Each cell spans one pixel past its Right for the column line; when hits overlap, the last
  // column found wins.
  for (int col = left_col_; col < ColumnCount() && x >= IndicatorWidth(); ++col) {
    const TRect r = CellRect(0, col);
    if (x >= r.Left && x < r.Right + 1) column = col;
  }
  if (button == mbLeft && column < 0 && x < IndicatorWidth()) {
    // A row's indicator makes its record current.
    const int row = RowAt(y);
    if (row >= 0 && row != CurrentRow()) {
      if (EditorMode()) SetEditorMode(false);
      // The move is relative to the current row, so the clicked row becomes the current record.
      link_->MoveBy(row - CurrentRow());
    }
  }
  if (button == mbLeft && column >= 0) {
    if (y < TitleHeight()) {
      if (OnTitleClick) OnTitleClick(columns_[static_cast<size_t>(column)].get());
    } else {
      const int row = RowAt(y);
      if (row >= 0) {
        const bool same_cell = row == CurrentRow() && column == selected_;
        if (EditorMode() && !same_cell) SetEditorMode(false);
        SetSelectedIndex(column);
        const int distance = row - CurrentRow();
        if (distance != 0) link_->MoveBy(distance);
        if (OnCellClick) OnCellClick(columns_[static_cast<size_t>(column)].get());
        // A second click on the selected cell opens its editor.
        if (same_cell && !EditorMode() && CanEditShow() && !shift.Contains(ssDouble)) SetEditorMode(true);
      }
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TDBGrid::DoEnter() {
  Invalidate();
  TCustomControl::DoEnter();
}

void TDBGrid::DoExit() {
  Invalidate();
  TCustomControl::DoExit();
}

// DataSource and DefaultRowHeight are streamed as published properties; 18 is the stored default.
ORBISCA_PUBLISHED(TDBGrid, TWinControl) {
  p.Property("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource);
  p.Property("DefaultRowHeight", &TDBGrid::DefaultRowHeight, &TDBGrid::SetDefaultRowHeight).Default(18);
}

namespace {
// Registration runs during static initialisation, so the class is known by name before any form is
// read.
[[maybe_unused]] const bool kGridRegistered = [] {
  RegisterClass<TDBGrid>();
  return true;
}();
}  // namespace

}  // namespace vcl
