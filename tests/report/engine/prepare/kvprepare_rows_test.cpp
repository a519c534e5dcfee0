// Rows as they print: a split row keeps what its grown memo pushes below the
// memo's remainder on every page it crosses, and the totals count the rows
// that printed, not the ones a master-detail list left out.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <memory>

#include "report/engine/component/kvreport.h"
#include "tests/report/engine/prepare/layout_rules.h"
#include "tests/report/engine/prepare/prepare_fixture.h"

namespace {

using namespace report;
using namespace report::testing;

// A stretched split row: a word-wrapped memo of fifteen lines that ends with
// "Fine n", and "Sotton" designed just below the memo's top, which the memo
// pushes down. Each row goes over a page; on every page the memo's remainder
// ends above "Sotto", whatever room the page leaves it.
TEST_F(ReportTest, SplitRowKeepsWhatItsGrownMemoPushesBelowTheMemo) {
  constexpr int kRows = 37;
  Rows(&owner, "Righe", kRows);
  for (int room : {160, 170, 181, 500}) {
    SCOPED_TRACE(room);
    auto rep = std::make_unique<TkvReport>(&owner);
    TkvPage *pg = rep->Pages().Page(0);
    pg->Margins[3] = BottomMarginFor(*pg, room, 20);
    TkvBandView *band = pg->AddBand(btMasterData, 100, 60);
    band->FormatStr = "Righe";
    band->Flags |= flStretched | flBandBreaked;
    QStringList lines;
    for (int i = 1; i < 15; ++i) lines << QString("Testo %1").arg(i);
    lines << "Fine [LINETHROUGH#]";
    TkvMemoView *memo = AddMemo(pg, 40, 100, 90, 18, lines.join('\n'));
    memo->Flags |= flStretched | flWordWrap;
    AddMemo(pg, 40, 120, 90, 18, "Sotto[LINETHROUGH#]");
    pg->AddBand(btPageFooter, 300, 20);
    AddMemo(pg, 40, 300, 90, 18, "Pagina [PAGE#]");
    LayoutRules rules(rep.get(), {kRows, {}, {}});
    ASSERT_TRUE(rep->PrepareReport()) << rep->ErrorText().toStdString();
    int below = 0;
    for (int i = 0; i < rep->EMFPages().Count(); ++i) {
      const TkvEMFPage *p = rep->EMFPages().Page(i);
      for (const Piece &sotto : PiecesOf(p, "Sotto")) {
        const QString end = "Fine " + sotto.text.mid(5);
        // The row's memo ends on this page or an earlier one.
        const std::vector<Piece> fine = PiecesOf(p, end);
        if (fine.empty()) continue;
        EXPECT_GE(sotto.y, fine.front().y + 14) << sotto.text.toStdString() << ", pagina " << i + 1;
        ++below;
      }
    }
    EXPECT_GT(below, 0);
    QStringList all;
    for (int i = 0; i < rep->EMFPages().Count(); ++i) all << rep->EMFPages().Page(i)->Texts();
    EXPECT_EQ(all.filter(QRegularExpression("^Sotto")), Numbered("Sotto", 0, kRows - 1));
    EXPECT_EQ(rules.Broken().join(u'\n').toStdString(), "");
    if (HasFailure()) return;
  }
}

// Master rows over details that are all empty never print without
// "Stampa se i dettagli sono vuoti": nothing counts them, no total, no
// master footer, no group; the rows that do print are counted once.
TEST_F(ReportTest, TotalsCountOnlyTheMasterRowsThatPrinted) {
  Rows(&owner, "Tre", 3);
  Rows(&owner, "Nessuno", 0);
  Rows(&owner, "Due", 2);
  for (const char *details : {"Nessuno", "Due"}) {
    for (bool grouped : {false, true}) {
      SCOPED_TRACE(QString("%1, gruppi %2").arg(details).arg(grouped).toStdString());
      auto rep = std::make_unique<TkvReport>(&owner);
      // The value of a master row: its number from 1.
      auto *masters = static_cast<TkvDataset *>(owner.FindComponent("Tre"));
      rep->OnUserFunction = [=](const QString &name, const rtl::Variant &, const rtl::Variant &, const rtl::Variant &,
                                rtl::Variant &v) {
        if (name == "MV") v = rtl::Variant(masters->Position() + 1);
      };
      TkvPage *pg = rep->Pages().Page(0);
      if (grouped) {
        pg->AddBand(btGroupHeader, 20, 20)->FormatStr = "[MV] div 2";
        AddMemo(pg, 40, 20, 100, 20, "GH");
      }
      pg->AddBand(btMasterHeader, 40, 20);
      AddMemo(pg, 40, 40, 100, 20, "MH");
      pg->AddBand(btMasterData, 60, 20)->FormatStr = "Tre";
      AddMemo(pg, 40, 60, 100, 20, "M [MV]");
      pg->AddBand(btDetailData, 80, 20)->FormatStr = details;
      AddMemo(pg, 40, 80, 100, 20, "D [LINE#]");
      pg->AddBand(btMasterFooter, 100, 20);
      AddMemo(pg, 40, 100, 100, 20, "MF [SUM(MV)]");
      if (grouped) {
        pg->AddBand(btGroupFooter, 120, 20);
        AddMemo(pg, 40, 120, 100, 20, "GF1 [SUM(MV)]");
      }
      pg->AddBand(btReportSummary, 140, 20);
      AddMemo(pg, 40, 140, 100, 20, "SUMM [SUM(MV)]");
      AddMemo(pg, 150, 140, 100, 20, "N [COUNT]");
      LayoutRules rules(rep.get(), {-1,
                                    {{"MF [SUM(MV)]", [=] { return masters->Position() + 1.0; }},
                                     {"GF1 [SUM(MV)]", [=] { return masters->Position() + 1.0; }},
                                     {"SUMM [SUM(MV)]", [=] { return masters->Position() + 1.0; }}},
                                    {}});
      ASSERT_TRUE(rep->PrepareReport()) << rep->ErrorText().toStdString();
      QStringList all;
      for (int i = 0; i < rep->EMFPages().Count(); ++i) all << rep->EMFPages().Page(i)->Texts();
      if (QString(details) == "Nessuno") {
        EXPECT_EQ(all, QStringList({"SUMM 0", "N 0"}));
      } else if (!grouped) {
        EXPECT_EQ(all, QStringList({"MH", "M 1", "D 1", "D 2", "M 2", "D 1", "D 2", "M 3", "D 1", "D 2", "MF 6",
                                    "SUMM 6", "N 3"}));
      } else {
        EXPECT_EQ(all, QStringList({"GH", "MH", "M 1", "D 1", "D 2", "MF 1", "GF1 1", "GH", "MH", "M 2", "D 1", "D 2",
                                    "M 3", "D 1", "D 2", "MF 5", "GF1 5", "SUMM 6", "N 3"}));
      }
      EXPECT_EQ(rules.Broken().join(u'\n').toStdString(), "");
    }
  }
}

// A row taller than what a page holds below a page header whose band is
// taller than its objects prints at the top of each column anyway, past the
// bottom: the layout rules take the header's band, not its objects, as
// what the row had room below.
TEST_F(ReportTest, RowTallerThanTheRoomBelowATallPageHeaderPrintsInEachColumn) {
  Rows(&owner, "Sei", 6);
  page->Columns = 3;
  page->Margins[3] = BottomMarginFor(*page, 400, 0);
  page->AddBand(btPageHeader, 0, 100);
  AddMemo(page, 40, 0, 100, 10, "PH");
  page->AddBand(btMasterData, 120, 350)->FormatStr = "Sei";
  AddMemo(page, 10, 120, 100, 20, "R[LINE#]");
  AddMemo(page, 10, 440, 100, 20, "Fondo[LINE#]");
  LayoutRules rules(report, {6, {}, {}});
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 2);
  EXPECT_EQ(AllTexts().filter("Fondo"), Numbered("Fondo", 1, 6));
  EXPECT_EQ(rules.Broken().join(u'\n').toStdString(), "");
}

}  // namespace
