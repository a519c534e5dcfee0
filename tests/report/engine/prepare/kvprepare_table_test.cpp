// Cross tables: the sums printed under a table's columns and under its
// footer, and where the columns stand on the page.
#include <gtest/gtest.h>

#include <memory>

#include "report/engine/component/kvreport.h"
#include "tests/report/engine/prepare/prepare_fixture.h"

namespace {

using namespace report;
using namespace report::testing;

// A cross table with totals in the summary: under each column the sum of
// its value over the master rows, under the table footer the sum of those
// columns; a column source without rows prints no columns and a total of
// nothing rather than refusing the report; so do the sums over no master
// row, under every column. A title and a page header that print the table
// across too add nothing to its sums: only the master rows do.
TEST_F(ReportTest, CrossTableTotalsSumTheirColumns) {
  Rows(&owner, "Righe0", 0);
  Rows(&owner, "Righe3", 3);
  for (bool headed : {false, true})
    for (int masters : {0, 3})
      for (int columns : {0, 1, 3, 30}) {
        SCOPED_TRACE(QString("%1 righe, %2 colonne, titolo %3").arg(masters).arg(columns).arg(headed).toStdString());
        TkvDataset *source = Rows(&owner, QString("Colonne%1_%2_%3").arg(masters).arg(columns).arg(headed), columns);
        auto rep = std::make_unique<TkvReport>(&owner);
        // The column's value: 21 in the first column, 22 in the second, ...
        rep->OnUserFunction = [&](const QString &name, const rtl::Variant &, const rtl::Variant &, const rtl::Variant &,
                                  rtl::Variant &v) {
          if (name.compare("CV", Qt::CaseInsensitive) == 0) v = rtl::Variant(21 + source->Position());
        };
        TkvPage *pg = rep->Pages().Page(0);
        AddTableBand(pg, btTableHeader, 40, 60);
        AddTableBand(pg, btTableData, 100, 15, source->Name());
        AddTableBand(pg, btTableFooter, 115, 60);
        if (headed) {
          pg->AddBand(btReportTitle, 40, 20);
          AddMemo(pg, 100, 40, 15, 20, "[CV]");
          pg->AddBand(btPageHeader, 70, 20);
          AddMemo(pg, 100, 70, 15, 20, "[CV]");
        }
        pg->AddBand(btMasterData, 100, 20)->FormatStr = QString("Righe%1").arg(masters);
        AddMemo(pg, 40, 100, 60, 20, "Riga");
        AddMemo(pg, 100, 100, 15, 20, "[CV]");
        pg->AddBand(btReportSummary, 200, 20);
        AddMemo(pg, 40, 200, 60, 20, "Totali");
        AddMemo(pg, 100, 200, 15, 20, "[SUM(CV)]");
        AddMemo(pg, 115, 200, 60, 20, "T [SUM(CV)]");
        ASSERT_TRUE(rep->PrepareReport()) << rep->ErrorText().toStdString();
        QStringList all;
        for (int i = 0; i < rep->EMFPages().Count(); ++i) all << rep->EMFPages().Page(i)->Texts();
        const int first = all.indexOf("Totali");
        ASSERT_GE(first, 0);
        QStringList expected{"Totali"};
        int total = 0;
        for (int c = 0; c < columns; ++c) {
          expected << QString::number(masters * (21 + c));
          total += masters * (21 + c);
        }
        expected << QString("T %1").arg(total);  // nothing to add up gives 0
        EXPECT_EQ(all.mid(first), expected);
        EXPECT_EQ(all.count("Riga"), masters);
      }
}

// ---- where table columns stand ---------------------------------------------------------

// Every x at which `text` is drawn on `page`, left to right.
std::vector<int> XsOf(const TkvEMFPage *page, const QString &text) {
  std::vector<int> out;
  for (const Piece &p : Pieces(page))
    if (p.text == text) out.push_back(p.x);
  std::sort(out.begin(), out.end());
  return out;
}

// A master band at y 100 of `rows` rows holding a table: a header "Testa"
// at x 40 (60 wide), one column "C[COLUMN#]" per row of `columns` at x 100
// (120 wide), the header repeated on further pages. A page header names the
// left limit, so a page x can be told from the text drawn there.
void AddTableRows(TkvPage *page, const QString &rows, const QString &columns) {
  page->RepeatTableHeader = -1;
  page->AddBand(btPageHeader, 0, 30);
  AddMemo(page, page->Limits().Left, 0, 100, 20, "Sinistra");
  AddTableBand(page, btTableHeader, 40, 60);
  AddTableBand(page, btTableData, 100, 120, columns);
  page->AddBand(btMasterData, 100, 20)->FormatStr = rows;
  AddMemo(page, 40, 100, 60, 20, "Testa");
  AddMemo(page, 100, 100, 120, 20, "C[COLUMN#]");
}

TEST_F(ReportTest, TableBeginsAtItsDesignAndGoesOnAtTheLeftLimit) {
  Rows(&owner, "Una", 1);
  Rows(&owner, "Sei", 6);
  AddTableRows(page, "Una", "Sei");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 2);
  const TkvEMFPage *first = report->EMFPages().Page(0);
  const TkvEMFPage *second = report->EMFPages().Page(1);
  const int left = page->Limits().Left;
  // Text drawn at page x `x`.
  auto at = [&](int x) { return std::vector<int>{XOf(first, "Sinistra") - left + x}; };
  EXPECT_EQ(XsOf(first, "Testa"), at(40));
  EXPECT_EQ(XsOf(first, "C1"), at(100));
  EXPECT_EQ(XsOf(first, "C5"), at(580));
  // The sixth column passes the right limit: the header again, then the
  // column, from the left limit.
  EXPECT_EQ(XsOf(second, "Testa"), at(left));
  EXPECT_EQ(XsOf(second, "C6"), at(left + 60));
  EXPECT_EQ(YOf(second, "C6"), YOf(first, "C1"));
}

TEST_F(ReportTest, TableInALaterColumnBeginsThereAndGoesOnAtTheLeftLimit) {
  Rows(&owner, "Quattro", 4);
  Rows(&owner, "Tre", 3);
  page->Columns = 2;
  // Two rows a column: rows 1 and 2 in the first column, 3 and 4 in the
  // second.
  page->Margins[3] = BottomMarginFor(*page, 75, 0);
  AddTableRows(page, "Quattro", "Tre");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 2);
  const TkvEMFPage *first = report->EMFPages().Page(0);
  const TkvEMFPage *second = report->EMFPages().Page(1);
  const int left = page->Limits().Left;
  const int shift = page->ColumnWidth + page->ColumnGap;
  ASSERT_GT(shift, 0);
  auto at = [&](int x) { return XOf(first, "Sinistra") - left + x; };
  auto twice = [&](int a, int b) { return std::vector<int>{at(a), at(b)}; };
  // The first column's tables fit; the second column's begin shifted by
  // the column, like their rows, and their third column passes the right
  // limit.
  EXPECT_EQ(XsOf(first, "Testa"), std::vector<int>({at(40), at(40), at(40 + shift), at(40 + shift)}));
  EXPECT_EQ(XsOf(first, "C1"), std::vector<int>({at(100), at(100), at(100 + shift), at(100 + shift)}));
  EXPECT_EQ(XsOf(first, "C2"), std::vector<int>({at(220), at(220), at(220 + shift), at(220 + shift)}));
  EXPECT_EQ(XsOf(first, "C3"), twice(340, 340));
  // On the further page they go on from the left limit, not from the
  // second column's edge, at the height of their rows.
  EXPECT_EQ(XsOf(second, "Testa"), twice(left, left));
  EXPECT_EQ(XsOf(second, "C3"), twice(left + 60, left + 60));
  EXPECT_EQ(second->Texts().count("C1"), 0);
  std::vector<int> ys;
  for (const Piece &p : Pieces(second))
    if (p.text == "C3") ys.push_back(p.y);
  ASSERT_EQ(ys.size(), 2u);
  EXPECT_EQ(ys[1] - ys[0], 20);
  EXPECT_EQ(ys[0], YOf(first, "C1"));
}

}  // namespace
