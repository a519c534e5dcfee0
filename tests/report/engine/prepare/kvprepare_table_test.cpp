// Cross table totals: the sums printed under a table's columns and under
// its footer.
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

}  // namespace
