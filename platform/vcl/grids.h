// The string grid: a table of texts in columns and rows, the first row the
// columns' headings (one fixed row), shown for reading and choosing a row.
#pragma once

#include <QString>
#include <vector>

#include "platform/vcl/controls.h"

class QTableWidget;

namespace vcl {

class TStringGrid : public TWinControl {
  ORBISCA_CLASS(TStringGrid, TWinControl)

 public:
  explicit TStringGrid(TComponent *owner);

  // Counts include the heading row.
  int ColCount() const { return col_count_; }
  void SetColCount(int count);
  int RowCount() const { return static_cast<int>(cells_.size()); }
  void SetRowCount(int count);
  // Row 0 holds the headings; empty outside the grid.
  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString &text);
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  // The text shown in a cell of the widget (tests read the screen's side).
  QString ShownCell(int col, int row) const;

 protected:
  QWidget *CreateWidget(QWidget *parent_widget) override;
  void InitWidget() override;
  Qt::FocusPolicy WidgetFocusPolicy() const override { return Qt::StrongFocus; }

 private:
  QTableWidget *Table() const;
  void ShowCells();
  static constexpr int kDefaultCount = 5;  // rows and columns of a new grid
  int col_count_ = kDefaultCount;
  std::vector<std::vector<QString>> cells_;
  std::vector<int> col_widths_;
};

}  // namespace vcl
