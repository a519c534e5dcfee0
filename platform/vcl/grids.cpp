// The string grid (see grids.h) over Qt's table widget.
#include "platform/vcl/grids.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "platform/vcl/ctrlsupport.h"

namespace vcl {

namespace {
constexpr int kDefaultColWidth = 64;
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 120;
}  // namespace

// A new grid has kDefaultCount rows and columns of empty texts, each column kDefaultColWidth wide.
// From here on, every row of cells_ and col_widths_ have exactly col_count_ entries.
TStringGrid::TStringGrid(TComponent *owner) : TWinControl(owner) {
  SetTabStop(true);
  SetBounds(0, 0, kDefaultWidth, kDefaultHeight);
  cells_.assign(kDefaultCount, std::vector<QString>(kDefaultCount));
  col_widths_.assign(kDefaultCount, kDefaultColWidth);
}

QWidget *TStringGrid::CreateWidget(QWidget *parent_widget) {
  auto *t = new TControlWidget<QTableWidget>(this, parent_widget);
  // The grid is read-only: a click chooses one whole row, and no cell can be edited.
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  // Qt's row numbers are hidden; row 0 of cells_ is shown as the horizontal header instead.
  t->verticalHeader()->setVisible(false);
  return t;
}

QTableWidget *TStringGrid::Table() const { return static_cast<QTableWidget *>(widget_); }

void TStringGrid::InitWidget() {
  TWinControl::InitWidget();
  ShowCells();
}

void TStringGrid::SetColCount(int count) {
  // Counts below 1 become 1. New columns are empty and kDefaultColWidth wide; shrinking drops the
  // texts of the removed columns.
  col_count_ = std::max(count, 1);
  for (auto &row : cells_) row.resize(static_cast<size_t>(col_count_));
  col_widths_.resize(static_cast<size_t>(col_count_), kDefaultColWidth);
  ShowCells();
}

void TStringGrid::SetRowCount(int count) {
  // At least the heading row stays, so the widget's row count RowCount() - 1 is never negative.
  // New rows get col_count_ empty texts.
  cells_.resize(static_cast<size_t>(std::max(count, 1)), std::vector<QString>(static_cast<size_t>(col_count_)));
  ShowCells();
}

QString TStringGrid::Cells(int col, int row) const {
  // For example, Cells(7, 0) on a 5-column grid gives an empty text.
  if (col < 0 || col >= col_count_ || row < 0 || row >= RowCount()) return {};
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TStringGrid::SetCells(int col, int row, const QString &text) {
  // Positions outside the grid are ignored. A valid one rebuilds the whole table.
  if (col < 0 || col >= col_count_ || row < 0 || row >= RowCount()) return;
  cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
  ShowCells();
}

int TStringGrid::ColWidths(int col) const {
  return col >= 0 && col < col_count_ ? col_widths_[static_cast<size_t>(col)] : 0;
}

void TStringGrid::SetColWidths(int col, int width) {
  if (col < 0 || col >= col_count_) return;
  col_widths_[static_cast<size_t>(col)] = width;
  ShowCells();
}

// Row 0 reads the header item; row r reads the widget's row r - 1.
QString TStringGrid::ShownCell(int col, int row) const {
  if (widget_ == nullptr) return {};
  if (row == 0) {
    const QTableWidgetItem *h = Table()->horizontalHeaderItem(col);
    return h != nullptr ? h->text() : QString();
  }
  const QTableWidgetItem *item = Table()->item(row - 1, col);
  return item != nullptr ? item->text() : QString();
}

// Rebuilds the widget from cells_ and does nothing before the widget exists. With RowCount 5, the
// table gets 4 rows, and cells row 3 goes to table row 2. Fresh items are made on every call, so
// each setter costs one pass over every cell.
void TStringGrid::ShowCells() {
  if (widget_ == nullptr) return;
  QTableWidget *t = Table();
  t->setColumnCount(col_count_);
  t->setRowCount(RowCount() - 1);
  for (int c = 0; c < col_count_; ++c) {
    t->setHorizontalHeaderItem(c, new QTableWidgetItem(Cells(c, 0)));
    t->setColumnWidth(c, col_widths_[static_cast<size_t>(c)]);
    for (int r = 1; r < RowCount(); ++r) t->setItem(r - 1, c, new QTableWidgetItem(Cells(c, r)));
  }
}

}  // namespace vcl
