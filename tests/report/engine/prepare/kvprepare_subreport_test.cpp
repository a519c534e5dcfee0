// Sub-reports: an embedded page formed inside its host's band, side by
// side with others, inside one another, across the host's pages, and in
// the bands every page prints itself.
#include <gtest/gtest.h>

#include <QSet>
#include <memory>

#include "report/engine/component/kvreport.h"
#include "tests/report/engine/prepare/layout_rules.h"
#include "tests/report/engine/prepare/prepare_fixture.h"

namespace {

using namespace report;
using namespace report::testing;

TEST_F(ReportTest, SubReportFormsItsPageInsideTheHostBand) {
  Rows(&owner, "Due", 2);
  Rows(&owner, "Tre", 3);
  TkvPage *inner = InnerPage("Tre");

  page->AddBand(btMasterData, 100, 30)->FormatStr = "Due";
  AddMemo(page, 40, 100, 100, 20, "Cliente [LINE#]");
  TkvSubReportView *sub = page->Add<TkvSubReportView>(200, 100, 200, 20);
  sub->PageIndex = 1;
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 1);
  const TkvEMFPage *p = report->EMFPages().Page(0);
  EXPECT_EQ(p->Texts(),
            QStringList({"Cliente 1", "Voce 1", "Voce 2", "Voce 3", "Cliente 2", "Voce 1", "Voce 2", "Voce 3"}));
  const std::vector<Piece> pieces = Pieces(p);
  EXPECT_EQ(pieces[1].y, pieces[0].y);        // the sub-report starts at the view's top
  EXPECT_EQ(pieces[1].x - pieces[0].x, 170);  // at the view's x plus its own objects' x
  EXPECT_EQ(pieces[4].y - pieces[3].y, 20);   // the host goes on below the last row
  // The inner page was made only for the sub-report and is free again.
  EXPECT_FALSE(inner->Prepared);
  EXPECT_TRUE(inner->IsSubReportPage);
}

TEST_F(ReportTest, SubReportThatDoesNotFitBreaksTheHostPage) {
  Rows(&owner, "Una", 1);
  Rows(&owner, "Dieci", 10);
  page->Margins[3] = page->HeightPixels() - page->Margins[1] - 30 - 100;
  page->AddBand(btPageHeader, 0, 30);
  AddMemo(page, 40, 0, 100, 20, "Intestazione");
  InnerPage("Dieci");
  page->AddBand(btMasterData, 100, 20)->FormatStr = "Una";
  page->Add<TkvSubReportView>(200, 100, 200, 20)->PageIndex = 1;
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 2);
  EXPECT_EQ(report->EMFPages().Page(0)->Texts(),
            QStringList({"Intestazione", "Voce 1", "Voce 2", "Voce 3", "Voce 4", "Voce 5"}));
  EXPECT_EQ(report->EMFPages().Page(1)->Texts(),
            QStringList({"Intestazione", "Voce 6", "Voce 7", "Voce 8", "Voce 9", "Voce 10"}));
}

TEST_F(ReportTest, TwoSubReportsOfOneBandRunSideBySideAcrossPages) {
  Rows(&owner, "A", 80);
  Rows(&owner, "B", 80);
  // Room for 50 rows of 20 pixels on the first page, which the title
  // opens; further pages have a page header.
  page->Margins[3] = BottomMarginFor(*page, 50 * 20, 0);
  page->HeaderOnFirstPage = 0;
  page->AddBand(btPageHeader, 0, 30);
  AddMemo(page, 40, 0, 200, 20, "Pagina [PAGE#]");
  page->AddBand(btReportTitle, 100, 20);
  page->Add<TkvSubReportView>(40, 100, 200, 20)->PageIndex = 1;
  page->Add<TkvSubReportView>(300, 100, 200, 20)->PageIndex = 2;
  page->AddBand(btReportSummary, 200, 20);
  AddMemo(page, 40, 200, 200, 20, "Fine");
  for (const char *source : {"A", "B"}) {
    TkvPage *inner = report->Pages().AddPage();
    inner->AddBand(btMasterData, 50, 20)->FormatStr = source;
    AddMemo(inner, 10, 50, 100, 20, QString(source) + "[LINE#]");
  }

  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 2);
  const TkvEMFPage *one = report->EMFPages().Page(0);
  const TkvEMFPage *two = report->EMFPages().Page(1);
  EXPECT_EQ(TextsOf(PiecesOf(one, "A")), Numbered("A", 1, 50));
  EXPECT_EQ(TextsOf(PiecesOf(one, "B")), Numbered("B", 1, 50));
  EXPECT_EQ(TextsOf(PiecesOf(two, "A")), Numbered("A", 51, 80));
  EXPECT_EQ(TextsOf(PiecesOf(two, "B")), Numbered("B", 51, 80));
  // Each in its own column, row beside row, from the band's top (the top
  // of the page) on the first page and below the page header on the next.
  const std::vector<Piece> first = PiecesOf(one, "A"), second = PiecesOf(one, "B");
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].y, second[i].y) << i;
    EXPECT_EQ(second[i].x - first[i].x, 260) << i;
  }
  EXPECT_EQ(first[0].y, YOf(two, "Pagina 2"));
  EXPECT_EQ(PiecesOf(two, "A")[0].y, YOf(two, "Pagina 2") + 30);
  // The summary follows the longer of the two.
  EXPECT_EQ(YOf(two, "Fine"), PiecesOf(two, "A").back().y + 20);
}

TEST_F(ReportTest, SubReportOfDifferentLengthsEndsBelowTheLonger) {
  Rows(&owner, "Una", 1);
  Rows(&owner, "Tre", 3);
  Rows(&owner, "Due", 2);
  page->AddBand(btMasterData, 100, 20)->FormatStr = "Una";
  page->Add<TkvSubReportView>(40, 100, 200, 20)->PageIndex = 1;
  page->Add<TkvSubReportView>(300, 100, 200, 20)->PageIndex = 2;
  page->AddBand(btReportSummary, 200, 20);
  AddMemo(page, 40, 200, 200, 20, "Fine");
  for (const char *source : {"Tre", "Due"}) {
    TkvPage *inner = report->Pages().AddPage();
    inner->AddBand(btMasterHeader, 20, 20);
    AddMemo(inner, 10, 20, 100, 20, QString(source) + " inizio");
    inner->AddBand(btMasterData, 50, 20)->FormatStr = source;
    AddMemo(inner, 10, 50, 100, 20, QString(source) + " [LINE#] di [COUNT]");
    inner->AddBand(btMasterFooter, 80, 20);
    AddMemo(inner, 10, 80, 100, 20, QString(source) + " righe [COUNT]");
  }
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 1);
  const TkvEMFPage *p = report->EMFPages().Page(0);
  EXPECT_EQ(TextsOf(PiecesOf(p, "Tre")),
            QStringList({"Tre inizio", "Tre 1 di 1", "Tre 2 di 2", "Tre 3 di 3", "Tre righe 3"}));
  EXPECT_EQ(TextsOf(PiecesOf(p, "Due")), QStringList({"Due inizio", "Due 1 di 1", "Due 2 di 2", "Due righe 2"}));
  EXPECT_EQ(YOf(p, "Due inizio"), YOf(p, "Tre inizio"));
  EXPECT_EQ(YOf(p, "Fine"), YOf(p, "Tre righe 3") + 20);
}

TEST_F(ReportTest, SubReportInsideASubReportPagePrints) {
  Rows(&owner, "Clienti", 2);
  Rows(&owner, "Ordini", 2);
  Rows(&owner, "Righe", 3);
  // A client, its orders below it, each order's lines beside the order.
  page->AddBand(btMasterData, 100, 40)->FormatStr = "Clienti";
  AddMemo(page, 40, 100, 100, 20, "Cliente [LINE#]");
  page->Add<TkvSubReportView>(40, 120, 200, 20)->PageIndex = 1;
  TkvPage *orders = report->Pages().AddPage();
  orders->AddBand(btMasterData, 50, 20)->FormatStr = "Ordini";
  AddMemo(orders, 20, 50, 100, 20, "Ordine [LINE#]");
  orders->Add<TkvSubReportView>(150, 50, 100, 20)->PageIndex = 2;
  TkvPage *lines = report->Pages().AddPage();
  lines->AddBand(btMasterData, 50, 20)->FormatStr = "Righe";
  AddMemo(lines, 0, 50, 100, 20, "Riga [LINE#]");

  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 1);
  const TkvEMFPage *p = report->EMFPages().Page(0);
  const QStringList order_block = {"Ordine 1", "Riga 1", "Riga 2", "Riga 3", "Ordine 2", "Riga 1", "Riga 2", "Riga 3"};
  EXPECT_EQ(p->Texts(), QStringList({"Cliente 1"}) + order_block + QStringList({"Cliente 2"}) + order_block);
  const std::vector<Piece> pieces = Pieces(p);
  // An order's lines start beside it and the next order follows the last.
  EXPECT_EQ(pieces[2].y, pieces[1].y);
  EXPECT_EQ(pieces[2].x - pieces[1].x, 130);
  EXPECT_EQ(pieces[5].y, pieces[4].y + 20);
  EXPECT_EQ(pieces[6].y, pieces[4].y + 20);
  EXPECT_FALSE(lines->Prepared);
}

// A sub-report outside every band prints once, where it stands on the first
// page, as the other loose objects: down to the page's end, under the page's
// own bands, which go on from the top as on every page.
TEST_F(ReportTest, SubReportOutsideEveryBandPrintsWhereItStandsOnTheFirstPage) {
  Rows(&owner, "Ottanta", 80);
  Rows(&owner, "Sessanta", 60);
  page->Margins[3] = BottomMarginFor(*page, 30 + 50 * 20, 0);
  page->AddBand(btPageHeader, 0, 30);
  AddMemo(page, 40, 0, 100, 20, "PH [PAGE#]");
  page->AddBand(btMasterData, 40, 20)->FormatStr = "Sessanta";
  AddMemo(page, 40, 40, 100, 20, "Riga [LINE#]");
  page->Add<TkvSubReportView>(300, 400, 200, 20)->PageIndex = 1;  // in no band
  InnerPage("Ottanta");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 2);
  const TkvEMFPage *first = report->EMFPages().Page(0);
  for (int i = 0; i < 2; ++i) {
    const QStringList texts = report->EMFPages().Page(i)->Texts();
    EXPECT_EQ(texts.filter("PH "), QStringList({QString("PH %1").arg(i + 1)})) << i;
  }
  EXPECT_EQ(YOf(first, "Riga 1"), YOf(first, "PH 1") + 30);
  EXPECT_EQ(AllTexts().filter("Riga "), Numbered("Riga ", 1, 60));
  // From y 400 of the page to its end.
  const QStringList rows = TextsOf(PiecesOf(first, "Voce "));
  EXPECT_EQ(rows, Numbered("Voce ", 1, int(rows.size())));
  EXPECT_GE(rows.size(), 30);
  EXPECT_TRUE(report->EMFPages().Page(1)->Texts().filter("Voce ").isEmpty());
}

TEST_F(ReportTest, SubReportInColumnsEndsTheHostRowBelowItsLongestColumn) {
  Rows(&owner, "Due", 2);
  Rows(&owner, "Otto", 8);
  page->Margins[3] = BottomMarginFor(*page, 100, 0);
  page->AddBand(btMasterData, 40, 20)->FormatStr = "Due";
  AddMemo(page, 40, 40, 100, 20, "Riga [LINE#]");
  page->Add<TkvSubReportView>(200, 40, 100, 20)->PageIndex = 1;
  InnerPage("Otto")->Columns = 2;
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 2);
  // Five rows fill the first column, three go on in the second: the next
  // host row has no room left below the first column and opens a page.
  for (int i = 0; i < 2; ++i) {
    const TkvEMFPage *p = report->EMFPages().Page(i);
    EXPECT_EQ(TextsOf(PiecesOf(p, "Riga ")), QStringList({QString("Riga %1").arg(i + 1)})) << i;
    EXPECT_EQ(TextsOf(PiecesOf(p, "Voce ")), Numbered("Voce ", 1, 8)) << i;
    EXPECT_EQ(YOf(p, "Voce 6"), YOf(p, "Voce 1")) << i;
  }

  // A host row with no room left below it for one row of its sub-report:
  // the rows go on at the top of the next page, not in a second column at
  // the same height past the bottom.
  page->Views.clear();
  Rows(&owner, "Una", 1);
  page->AddBand(btReportTitle, 0, 85);
  AddMemo(page, 40, 0, 100, 20, "Titolo");
  page->AddBand(btMasterData, 100, 10)->FormatStr = "Una";
  page->Add<TkvSubReportView>(200, 100, 100, 10)->PageIndex = 1;
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 2);
  EXPECT_TRUE(PiecesOf(report->EMFPages().Page(0), "Voce ").empty());
  EXPECT_EQ(TextsOf(PiecesOf(report->EMFPages().Page(1), "Voce ")), Numbered("Voce ", 1, 8));
}

TEST_F(ReportTest, SubReportInThePageFooterPrintsOnEveryPage) {
  Rows(&owner, "Sessanta", 60);
  Rows(&owner, "Due", 2);
  page->AddBand(btMasterData, 40, 20)->FormatStr = "Sessanta";
  AddMemo(page, 40, 40, 100, 20, "Riga [LINE#]");
  page->AddBand(btPageFooter, 100, 60);
  AddMemo(page, 40, 100, 100, 20, "PFMEMO");
  page->Add<TkvSubReportView>(200, 100, 200, 20)->PageIndex = 1;
  InnerPage("Due");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TkvEMFPage *p = report->EMFPages().Page(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(TextsOf(PiecesOf(p, "Voce ")), QStringList({"Voce 1", "Voce 2"}));
    EXPECT_EQ(YOf(p, "Voce 1"), YOf(p, "PFMEMO"));
    EXPECT_EQ(YOf(p, "Voce 2"), YOf(p, "PFMEMO") + 20);
  }
}

// A sub-report longer than the page in a band that every new page or
// column prints itself (directly, or inside the page of a sub-report
// there) stops where the page ends instead of asking for a new page, which
// would print the band and its sub-report again, page after page. The rows
// around it print once each, one page and one column after the other.
TEST_F(ReportTest, SubReportInABandOfEveryPageStopsAtThePageEnd) {
  Rows(&owner, "Righe", 120);
  Rows(&owner, "Voci", 80);
  Rows(&owner, "Mezzo", 2);
  const struct {
    int band;
    int columns;
    bool nested;
  } cases[] = {{btPageHeader, 1, false},   {btPageHeader, 1, true},    {btOverlay, 1, false},
               {btPageFooter, 1, false},   {btColumnHeader, 2, false}, {btColumnFooter, 1, false},
               {btColumnFooter, 2, false}, {btColumnFooter, 2, true}};
  constexpr int kPageLimit = 300;
  for (const auto &c : cases) {
    SCOPED_TRACE(
        QString("banda %1, %2 colonne%3").arg(c.band).arg(c.columns).arg(c.nested ? ", annidato" : "").toStdString());
    auto rep = std::make_unique<TkvReport>(&owner);
    TkvPage *pg = rep->Pages().Page(0);
    pg->Columns = c.columns;
    pg->Margins[3] = BottomMarginFor(*pg, 50 * 20, c.band == btPageFooter ? 20 : 0);
    pg->AddBand(c.band, 100, 20);
    AddMemo(pg, 40, 100, 100, 20, "Banda");
    pg->Add<TkvSubReportView>(160, 100, 100, 20)->PageIndex = 1;
    pg->AddBand(btMasterData, 300, 20)->FormatStr = "Righe";
    AddMemo(pg, 40, 300, 100, 20, "Riga [LINE#]");
    TkvPage *inner = rep->Pages().AddPage();
    inner->AddBand(btMasterData, 50, 20)->FormatStr = c.nested ? "Mezzo" : "Voci";
    AddMemo(inner, 0, 50, 50, 20, "Voce [LINE#]");
    if (c.nested) {
      inner->Add<TkvSubReportView>(60, 50, 50, 20)->PageIndex = 2;
      TkvPage *deeper = rep->Pages().AddPage();
      deeper->AddBand(btMasterData, 50, 20)->FormatStr = "Voci";
      AddMemo(deeper, 0, 50, 50, 20, "Voce [LINE#]");
    }
    rep->OnProgress = [&](int n, bool is_page) {
      if (is_page && n > kPageLimit) rep->SetTerminated(true);
    };
    ASSERT_TRUE(rep->PrepareReport()) << rep->ErrorText().toStdString();
    const TkvEMFPages &pages = rep->EMFPages();
    ASSERT_LE(pages.Count(), 120);
    QStringList rows;
    int bands = 0;
    for (int i = 0; i < pages.Count(); ++i) {
      rows << TextsOf(PiecesOf(pages.Page(i), "Riga "));
      bands += int(pages.Page(i)->Texts().count("Banda"));
    }
    EXPECT_EQ(rows.size(), 120);
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), 120);
    EXPECT_GE(bands, pages.Count());
    if (c.band != btPageFooter) {
      EXPECT_FALSE(PiecesOf(pages.Page(0), "Voce ").empty());
    }
    if (HasFailure()) return;
  }
}

// A sub-report's row whose stretched memo pushes another below it is as
// tall as it prints: a row with no room for that goes on to the next page,
// never past the page's bottom, whatever room the page leaves.
TEST_F(ReportTest, SubReportRowPushedByAGrownMemoStaysAboveThePageBottom) {
  Rows(&owner, "Uno", 1);
  Rows(&owner, "Dieci", 10);
  for (int room = 280; room < 340; room += 4) {
    SCOPED_TRACE(room);
    auto rep = std::make_unique<TkvReport>(&owner);
    TkvPage *host = rep->Pages().Page(0);
    host->Margins[3] = BottomMarginFor(*host, room, 0);
    host->AddBand(btMasterData, 40, 20)->FormatStr = "Uno";
    host->Add<TkvSubReportView>(200, 40, 100, 20)->PageIndex = 1;
    TkvPage *inner = rep->Pages().AddPage();
    TkvBandView *rows = inner->AddBand(btMasterData, 50, 40);
    rows->FormatStr = "Dieci";
    rows->Flags |= flStretched;
    AddMemo(inner, 10, 50, 100, 1, "Voce [LINE#]")->Flags |= flStretched;  // grows to its line
    AddMemo(inner, 10, 60, 100, 30, "Sotto [LINE#]");                      // and pushes this down
    LayoutRules rules(rep.get(), {});
    ASSERT_TRUE(rep->PrepareReport()) << rep->ErrorText().toStdString();
    QStringList all;
    for (int i = 0; i < rep->EMFPages().Count(); ++i) all << rep->EMFPages().Page(i)->Texts();
    EXPECT_EQ(all.filter("Sotto "), Numbered("Sotto ", 1, 10));
    EXPECT_EQ(rules.Broken().join(u'\n').toStdString(), "");
  }
}

// A master row whose sub-report runs past the bottom of its column goes on
// in the next column or page; the column footer closes each column below
// everything printed in it, the row and its sub-report's rows alike, in one
// and in three columns, with and without groups.
TEST_F(ReportTest, ColumnFooterStandsBelowARowWhoseSubReportBreaks) {
  Rows(&owner, "Righe", 7);
  Rows(&owner, "Tre", 3);
  for (int columns : {1, 3}) {
    for (bool grouped : {false, true}) {
      SCOPED_TRACE(QString("%1 colonne, gruppi %2").arg(columns).arg(grouped).toStdString());
      auto rep = std::make_unique<TkvReport>(&owner);
      TkvPage *pg = rep->Pages().Page(0);
      pg->Columns = columns;
      pg->Margins[3] = BottomMarginFor(*pg, 100, 0);
      if (grouped) {
        pg->AddBand(btGroupHeader, 20, 20)->FormatStr = "[LINETHROUGH#] div 2";
        AddMemo(pg, 10, 20, 60, 20, "G");
        pg->AddBand(btGroupFooter, 80, 20);
        AddMemo(pg, 10, 80, 60, 20, "GF");
      }
      pg->AddBand(btMasterData, 50, 20)->FormatStr = "Righe";
      AddMemo(pg, 10, 50, 60, 20, "R[LINE#]");
      pg->Add<TkvSubReportView>(80, 50, 100, 20)->PageIndex = 1;
      pg->AddBand(btColumnFooter, 200, 20);
      AddMemo(pg, 10, 200, 60, 20, "CF");
      TkvPage *inner = rep->Pages().AddPage();
      inner->AddBand(btMasterData, 50, 18)->FormatStr = "Tre";
      AddMemo(inner, 0, 50, 60, 18, "I[LINE#]");
      LayoutRules rules(rep.get(), {7, {}, {}});
      rep->OnProgress = [&](int n, bool is_page) {
        if (is_page && n > 50) rep->SetTerminated(true);
      };
      ASSERT_TRUE(rep->PrepareReport()) << rep->ErrorText().toStdString();
      ASSERT_LT(rep->EMFPages().Count(), 20);
      QStringList rows;
      for (int i = 0; i < rep->EMFPages().Count(); ++i) {
        const TkvEMFPage *p = rep->EMFPages().Page(i);
        rows << TextsOf(PiecesOf(p, "R"));
        // Each column footer stands below whatever its column printed.
        for (const Piece &cf : PiecesOf(p, "CF"))
          for (const Piece &other : Pieces(p))
            if (other.x == cf.x && other.text != "CF" && other.text != "G" && other.text != "GF") {
              EXPECT_LT(other.y, cf.y) << other.text.toStdString() << ", pagina " << i + 1;
            }
      }
      EXPECT_EQ(rows, Numbered("R", 1, 7));
      EXPECT_EQ(rules.Broken().join(u'\n').toStdString(), "");
      if (HasFailure()) return;
    }
  }
}

// A split row holding a sub-report over an empty source prints as any split
// row does: rows one below the other, page after page, no blank page.
TEST_F(ReportTest, SplitRowHoldingASubReportMakesNoBlankPages) {
  Rows(&owner, "Righe", 37);
  Rows(&owner, "Vuoto", 0);
  Rows(&owner, "Due", 2);
  for (const char *source : {"Vuoto", "Due"}) {
    SCOPED_TRACE(source);
    auto rep = std::make_unique<TkvReport>(&owner);
    TkvPage *pg = rep->Pages().Page(0);
    pg->Margins[3] = BottomMarginFor(*pg, 490, 0);
    TkvBandView *band = pg->AddBand(btMasterData, 50, 40);
    band->FormatStr = "Righe";
    band->Flags |= flBandBreaked;
    AddMemo(pg, 10, 50, 60, 20, "A[LINE#]");
    AddMemo(pg, 10, 70, 60, 20, "B[LINE#]");
    pg->Add<TkvSubReportView>(80, 50, 100, 20)->PageIndex = 1;
    TkvPage *inner = rep->Pages().AddPage();
    inner->AddBand(btMasterData, 50, 20)->FormatStr = source;
    AddMemo(inner, 0, 50, 60, 20, "I[LINE#]");
    LayoutRules rules(rep.get(), {37, {}, {}});
    rep->OnProgress = [&](int n, bool is_page) {
      if (is_page && n > 60) rep->SetTerminated(true);
    };
    ASSERT_TRUE(rep->PrepareReport()) << rep->ErrorText().toStdString();
    // Twelve rows of 40 pixels a page; the ten pixels left hold no line.
    ASSERT_EQ(rep->EMFPages().Count(), 4);
    for (int i = 0; i < 4; ++i) {
      const TkvEMFPage *p = rep->EMFPages().Page(i);
      const int last = std::min(37, 12 * (i + 1));
      EXPECT_EQ(TextsOf(PiecesOf(p, "A")), Numbered("A", 12 * i + 1, last)) << i;
      EXPECT_EQ(TextsOf(PiecesOf(p, "B")), Numbered("B", 12 * i + 1, last)) << i;
      const std::vector<Piece> a = PiecesOf(p, "A"), b = PiecesOf(p, "B");
      for (size_t r = 1; r < a.size(); ++r) EXPECT_EQ(a[r].y - a[r - 1].y, 40) << i;
      for (size_t r = 0; r < a.size() && r < b.size(); ++r) EXPECT_EQ(b[r].y - a[r].y, 20) << i;
      EXPECT_EQ(PiecesOf(p, "I").size(), QString(source) == "Due" ? 2 * a.size() : 0u) << i;
    }
    EXPECT_EQ(rules.Broken().join(u'\n').toStdString(), "");
  }
}

// A sub-report that shows no page of the template, or the page it stands
// on, stops the print with a word of why (it printed nothing before).
TEST_F(ReportTest, SubReportShowingNoPageOrItsOwnStopsThePrintSayingWhy) {
  Rows(&owner, "Due", 2);
  page->AddBand(btMasterData, 100, 30)->FormatStr = "Due";
  AddMemo(page, 40, 100, 100, 20, "Cliente [LINE#]");
  TkvSubReportView *sub = page->Add<TkvSubReportView>(200, 100, 200, 20);
  for (const int shown : {kvNoPage, 1, 7}) {
    sub->PageIndex = shown;
    EXPECT_FALSE(report->PrepareReport());
    EXPECT_TRUE(report->ErrorText().contains(
        QStringLiteral("Il sottoreport %1 non mostra nessuna pagina del report.").arg(sub->Name)))
        << report->ErrorText().toStdString();
    EXPECT_TRUE(report->ErrorText().contains(QStringLiteral("Pagina: 1"))) << report->ErrorText().toStdString();
  }
  sub->PageIndex = 0;
  EXPECT_FALSE(report->PrepareReport());
  EXPECT_TRUE(report->ErrorText().contains(
      QStringLiteral("Il sottoreport %1 mostra la pagina in cui si trova.").arg(sub->Name)))
      << report->ErrorText().toStdString();
  // Shown on a page of its own, it prints.
  InnerPage("Due");
  sub->PageIndex = 1;
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  EXPECT_EQ(report->EMFPages().Page(0)->Texts().first(), QStringLiteral("Cliente 1"));
}

}  // namespace
