// Preparing reports into finished pages: a stock list over the program's
// own table with groups, totals and page numbers; bands that grow with their
// text; page breaks; empty loops; errors; and cancelling a pass.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <array>
#include <map>
#include <memory>
#include <set>

#include "platform/vcl/consts.h"
#include "report/engine/component/kvprogr.h"
#include "report/engine/component/kvreport.h"
#include "report/engine/data/kvdset.h"
#include "report/engine/model/kvglobals.h"
#include "tests/report/engine/prepare/layout_rules.h"
#include "tests/report/engine/prepare/prepare_fixture.h"
#include "tests/report/engine/prepare/stock_report.h"

namespace {

using namespace report;
using namespace report::testing;

// ---- the stock list over the program's table --------------------------------------

class StockList : public report::testing::StockReport {
 protected:
  void SetUp() override {
    StockReport::SetUp();
    MakeReport({"[Testata] ASC", "[Barcode18] ASC"});

    // Page header, group header by title, the rows, the group total and the
    // page number, each band 24 pixels high.
    page->AddBand(btPageHeader, 0, 30);
    AddMemo(page, 40, 2, 300, 24, "Elenco giacenze");
    page->AddBand(btGroupHeader, 40, 24)->FormatStr = "Testata";
    AddMemo(page, 40, 40, 300, 24, "Testata: [Testata]");
    page->AddBand(btMasterData, 70, 24)->FormatStr = "Righe";
    AddMemo(page, 60, 70, 200, 24, "[Testata]");
    AddMemo(page, 300, 70, 80, 24, "[Giacenza]");
    page->AddBand(btGroupFooter, 100, 24);
    AddMemo(page, 60, 100, 300, 24, "Totale [SUM([Giacenza])]");
    page->AddBand(btPageFooter, 200, 24);
    AddMemo(page, 40, 200, 200, 24, "Pagina [PAGE#]");
  }
};

TEST_F(StockList, OnePageWithGroupsTotalsAndPageNumber) {
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 1);
  EXPECT_EQ(report->EMFPages().Page(0)->Texts(),
            QStringList({"Elenco giacenze",   "Testata: Bianchi",   "Bianchi",   "0",        "Totale 0",
                         "Testata: Corriere", "Corriere",           "3",         "Corriere", "10",
                         "Totale 13",         "Testata: Rossi Uno", "Rossi Uno", "2",        "Totale 2",
                         "Testata: Topolino", "Topolino",           "5",         "Totale 5", "Pagina 1"}));
  // The table is left as the program had it.
  EXPECT_FALSE(static_cast<vcl::TDataSet *>(owner.FindComponent("Giacenza"))->Active());
}

// The list's title raised to 18 points in its 24-pixel memo: the designer
// shows it cut at the memo's edge, and so it prints, not left out.
TEST_F(StockList, TitleInAFontTallerThanItsMemoPrintsCutAtTheMemosEdge) {
  auto *title = static_cast<TkvMemoView *>(page->Views[1].get());
  ASSERT_EQ(title->Memo.Strings(0), "Elenco giacenze");
  title->Font.SetSize(18);
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 1);
  const TkvEMFPage *p = report->EMFPages().Page(0);
  EXPECT_EQ(p->Texts().count("Elenco giacenze"), 1);
  // Where the page header's memo stands, above the first group's title.
  EXPECT_LT(YOf(p, "Elenco giacenze"), YOf(p, "Testata: Bianchi"));
}

TEST_F(StockList, SummaryTotalsCoverEveryGroupWhileGroupFootersCoverTheirOwn) {
  page->AddBand(btReportSummary, 150, 24);
  AddMemo(page, 40, 150, 400, 24, "Generale [SUM([Giacenza])] media [AVG([Giacenza])] righe [COUNT]");
  page->AddBand(btMasterFooter, 130, 24);
  AddMemo(page, 40, 130, 300, 24, "Righe [COUNT] media [AVG([Giacenza])]");
  // Room for the page header and eight 24-pixel bands: the totals run on
  // across the page break.
  page->Margins[3] = BottomMarginFor(*page, 30 + 8 * 24, 24);
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  QStringList texts;
  for (int i = 0; i < report->EMFPages().Count(); ++i) texts << report->EMFPages().Page(i)->Texts();
  EXPECT_EQ(texts, QStringList({"Elenco giacenze",
                                "Testata: Bianchi",
                                "Bianchi",
                                "0",
                                "Righe 1 media 0",
                                "Totale 0",
                                "Testata: Corriere",
                                "Corriere",
                                "3",
                                "Corriere",
                                "10",
                                "Righe 2 media 6,5",
                                "Pagina 1",
                                "Elenco giacenze",
                                "Totale 13",
                                "Testata: Rossi Uno",
                                "Rossi Uno",
                                "2",
                                "Righe 1 media 2",
                                "Totale 2",
                                "Testata: Topolino",
                                "Topolino",
                                "5",
                                "Righe 1 media 5",
                                "Pagina 2",
                                "Elenco giacenze",
                                "Totale 5",
                                "Generale 20 media 4 righe 5",
                                "Pagina 3"}));
}

TEST_F(StockList, BandsThatDoNotFitGoToTheNextPage) {
  // Room for the page header and six 24-pixel bands.
  page->Margins[3] = BottomMarginFor(*page, 30 + 6 * 24, 24);
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 3);
  EXPECT_EQ(report->EMFPages().Page(0)->Texts(),
            QStringList({"Elenco giacenze", "Testata: Bianchi", "Bianchi", "0", "Totale 0", "Testata: Corriere",
                         "Corriere", "3", "Corriere", "10", "Pagina 1"}));
  // The group total that did not fit shows the last row of its group.
  EXPECT_EQ(report->EMFPages().Page(1)->Texts(),
            QStringList({"Elenco giacenze", "Totale 13", "Testata: Rossi Uno", "Rossi Uno", "2", "Totale 2",
                         "Testata: Topolino", "Topolino", "5", "Pagina 2"}));
  EXPECT_EQ(report->EMFPages().Page(2)->Texts(), QStringList({"Elenco giacenze", "Totale 5", "Pagina 3"}));
  // The page footer sits at the bottom limit of every page.
  EXPECT_EQ(YOf(report->EMFPages().Page(0), "Pagina 1"), YOf(report->EMFPages().Page(2), "Pagina 3"));
}

TEST_F(StockList, FooterOnLastPageCanBeLeftOut) {
  page->FooterOnLastPage = 0;
  page->Margins[3] = BottomMarginFor(*page, 30 + 6 * 24, 24);
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages().Count(), 3);
  EXPECT_TRUE(report->EMFPages().Page(1)->Texts().contains("Pagina 2"));
  EXPECT_FALSE(report->EMFPages().Page(2)->Texts().contains("Pagina 3"));
}

TEST_F(StockList, DataSetWorkIsReported) {
  QStringList work;
  const QString band = page->Views[4]->Name;
  report->OnDataSetWork = [&](const QString &name, vcl::TDataSet *ds, int &, TkvDataSetOperation op) {
    if (op != opNext && op != opPrior) work << name + ":" + QString::number(op) + (ds != nullptr ? "" : "?");
  };
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(work, QStringList({band + ":0", band + ":2", band + ":1"}));
}

// ---- growing bands, breaks, loops --------------------------------------------------

TEST_F(ReportTest, StretchedMemoPushesWhatLiesBelowIt) {
  new TkvDataset(&owner);
  Rows(&owner, "Due", 2);
  TkvBandView *data = page->AddBand(btMasterData, 100, 60);
  data->FormatStr = "Due";
  data->Flags |= flStretched;
  TkvMemoView *memo = AddMemo(page, 40, 100, 120, 24,
                              "Il giornale arriva in edicola il martedi con un allegato e torna indietro "
                              "dopo trenta giorni se nessuno lo compra [LINE#]");
  memo->Flags |= flStretched | flWordWrap;
  AddMemo(page, 60, 130, 100, 24, "Sotto [LINE#]");     // below the memo: pushed
  AddMemo(page, 300, 130, 100, 24, "Accanto [LINE#]");  // beside it: stays
  page->AddBand(btReportSummary, 200, 24);
  AddMemo(page, 40, 200, 100, 24, "Fine");

  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 1);
  const TkvEMFPage *p = report->EMFPages().Page(0);
  std::vector<Piece> pieces = Pieces(p);
  // The wrapped memo ends with the row number on a line of its own.
  const int last_line_1 = YOf(p, "1");
  const int top = page->Limits().Top;
  // The memo needed more lines than its band had room for.
  EXPECT_GT(last_line_1, top + 60);
  EXPECT_GT(YOf(p, "Sotto 1"), last_line_1);
  EXPECT_LT(YOf(p, "Accanto 1"), last_line_1);
  // The second row starts below the grown first one, the summary below both.
  EXPECT_GT(YOf(p, "Accanto 2"), YOf(p, "Sotto 1"));
  EXPECT_GT(YOf(p, "Fine"), YOf(p, "Sotto 2"));
  // The designed geometry is back after preparation.
  EXPECT_EQ(memo->y, 100);
  EXPECT_EQ(memo->dy, 24);
}

TEST_F(ReportTest, BandTallerThanThePagePrintsOnceOnEachPage) {
  Rows(&owner, "Tre", 3);
  page->Margins[3] = BottomMarginFor(*page, 100, 0);
  page->AddBand(btMasterData, 100, 150)->FormatStr = "Tre";
  AddMemo(page, 40, 100, 100, 24, "Riga [LINE#]");
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages().Count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(report->EMFPages().Page(i)->Texts(), QStringList({QString("Riga %1").arg(i + 1)}));
}

TEST_F(ReportTest, TwoColumnsFillTheFirstBeforeTheSecond) {
  Rows(&owner, "Cinque", 5);
  page->Columns = 2;
  page->Margins[3] = BottomMarginFor(*page, 24 + 3 * 20, 0);
  page->AddBand(btColumnHeader, 50, 24);
  AddMemo(page, 40, 50, 100, 24, "Colonna");
  page->AddBand(btMasterData, 100, 20)->FormatStr = "Cinque";
  AddMemo(page, 40, 100, 100, 20, "N [LINE#]");
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages().Count(), 1);
  const TkvEMFPage *p = report->EMFPages().Page(0);
  std::vector<Piece> pieces = Pieces(p);
  ASSERT_EQ(pieces.size(), 7u);
  auto at = [&](const QString &t) {
    for (const Piece &piece : pieces)
      if (piece.text == t) return piece;
    return Piece{-1, -1, {}};
  };
  EXPECT_EQ(at("N 4").y, at("N 1").y);  // the second column starts at the column top
  EXPECT_GT(at("N 4").x, at("N 3").x + 200);
  EXPECT_EQ(at("N 5").x, at("N 4").x);
}

// Every band type, alone beside the master rows and all together, in one
// and two columns, over none, one and many rows, with and without page and
// column headers and footers, split bands and groups, and the band tried
// plain, with a new page after it (and empty rows filling the list), taller
// than a page, holding a sub-report of two rows or of more than the room
// beside a row, stretched (and split) around a memo that grows over another,
// or with the master rows over empty details (so that none prints): each
// report prepares within a page limit, prints every master row once, puts
// the headers and footers where they belong and keeps the layout rules of a
// printed page, its totals those of the rows printed.
TEST_F(ReportTest, EveryBandTypePreparesInEveryLayout) {
  const int kRows[] = {0, 1, 300};
  for (int rows : kRows) Rows(&owner, QString("Righe%1").arg(rows), rows);
  Rows(&owner, "Dettaglio", 2);
  Rows(&owner, "Sotto", 2);
  // Cross tables also over no column, one and more than a page holds.
  const QString kTables[] = {"Tabella", "Tabella0", "Tabella1", "Tabella30"};
  for (int i = 0; i < 4; ++i) Rows(&owner, kTables[i], std::array{3, 0, 1, 30}[i]);
  Rows(&owner, "Voci", 2);
  Rows(&owner, "VociLunghe", 60);
  Rows(&owner, "Vuoto", 0);
  constexpr int kAll = kvBandTypeCount;  // every band type at once
  constexpr int kPageLimit = 200;
  constexpr int kTall = 1300;  // more than an A4 page holds
  // How the band tried is built beyond its plain form; a further trial
  // joins before kExtras, with its setup where the bands are added.
  enum Extra { kPlain, kNewPageAndFill, kTaller, kSubReport, kLongSubReport, kStretched, kEmptyDetails, kExtras };
  int prepared = 0;
  for (int tested = 0; tested <= kAll; ++tested) {
    for (int columns : {1, 2}) {
      for (int rows : kRows) {
        for (int frame = 0; frame < 16 * kExtras; ++frame) {
          const bool page_frame = frame & 1, column_frame = frame & 2, split = frame & 4, grouped = frame & 8;
          const int extra = frame / 16;
          SCOPED_TRACE(QString("banda %1, %2 colonne, %3 righe, pagina %4, colonna %5, divisa %6, gruppi %7, prova %8")
                           .arg(tested)
                           .arg(columns)
                           .arg(rows)
                           .arg(page_frame)
                           .arg(column_frame)
                           .arg(split)
                           .arg(grouped)
                           .arg(extra)
                           .toStdString());
          std::set<int> types{btMasterData};
          auto add_if = [&](bool on, std::initializer_list<int> list) {
            if (on) types.insert(list);
          };
          if (tested == kAll)
            for (int t = 0; t < kAll; ++t) types.insert(t);
          else
            types.insert(tested);
          add_if(page_frame, {btPageHeader, btPageFooter});
          add_if(column_frame, {btColumnHeader, btColumnFooter});
          add_if(grouped, {btGroupHeader, btGroupFooter});
          add_if(types.count(btSubDetailData) != 0 || extra == kEmptyDetails, {btDetailData});
          add_if(types.count(btTableData) != 0, {btReportSummary, btTableFooter});  // the table's totals

          // The band the extra goes to; bands printed once a row, or on
          // every page, stay within the page limit.
          const int target = tested == kAll ? int(btReportTitle) : tested;
          const bool per_row = target == btMasterData || (target >= btDetailHeader && target <= btSubDetailFooter);
          const bool few = rows <= 1 || !per_row;
          const bool every_page = target == btPageHeader || target == btPageFooter || target == btOverlay ||
                                  target == btColumnHeader || target == btColumnFooter;
          const bool new_page = extra == kNewPageAndFill && few && BandOptionApplies(target, flBandNewPage);
          const bool tall = extra == kTaller && few && !every_page && !IsVerticalBandType(target) && target != btNone;
          // (A band of every page stops a longer one at the page's end, where
          // the page has no room left: SubReportInABandOfEveryPageStopsAtThePageEnd.)
          const bool sub =
              (extra == kSubReport || (extra == kLongSubReport && few && !every_page)) && !IsVerticalBandType(target);
          // A memo growing over another, which it pushes down; the bands
          // of every page keep their designed height.
          const bool stretch = extra == kStretched && !every_page && !IsVerticalBandType(target) && target != btNone;
          // The master rows that print: none over empty details.
          const int shown = extra == kEmptyDetails ? 0 : rows;

          auto rep = std::make_unique<TkvReport>(&owner);
          // A table cell: 21 in the first column, 22 in the next, and more down the rows.
          const QString table = kTables[rows > 1 && frame % 4 == 3 ? 0 : frame % 4];
          auto *cells = static_cast<TkvDataset *>(owner.FindComponent(table));
          auto *masters = static_cast<TkvDataset *>(owner.FindComponent(QString("Righe%1").arg(rows)));
          rep->OnUserFunction = [=](const QString &name, const rtl::Variant &, const rtl::Variant &,
                                    const rtl::Variant &, rtl::Variant &v) {
            if (name == "CV") v = rtl::Variant(21 + cells->Position() + masters->Position() % 3);
          };
          TkvPage *pg = rep->Pages().Page(0);
          pg->Columns = columns;
          // The bands one below the other, each as tall as it is tried.
          std::map<int, int> top;
          int y = 40;
          for (int t : types) {
            if (IsVerticalBandType(t) || t == btNone) continue;
            top[t] = y;
            y += (t == target && tall ? kTall : t == target && (sub || stretch) ? 40 : 20) + 10;
          }
          const int master_y = top[btMasterData];
          TkvPage *inner = nullptr;
          if (sub) {
            inner = rep->Pages().AddPage();
            inner->AddBand(btMasterData, 50, 20)->FormatStr = extra == kLongSubReport ? "VociLunghe" : "Voci";
            AddMemo(inner, 10, 50, 100, 20, "Voce [LINE#]");
          }
          for (int t : types) {
            if (t == btNone) {
              AddMemo(pg, 40, y, 100, 20, "B21");  // below every band
              if (sub && t == target) pg->Add<TkvSubReportView>(200, y, 100, 20)->PageIndex = 1;
              continue;
            }
            const int dy = t == target && tall ? kTall : t == target && (sub || stretch) ? 40 : 20;
            TkvBandView *band = pg->AddBand(t, IsVerticalBandType(t) ? 0 : top[t], dy);
            if (split) band->Flags |= flBandBreaked;
            if (IsVerticalBandType(t)) {
              // Across the master row: its object is a cross object.
              band->x = 300 + 30 * (t - btTableHeader);
              band->dx = 25;
              band->dy = y;
              AddMemo(pg, band->x + 2, master_y, 20, 20,
                      t == btTableData ? QString("B19 [CV]") : QString("B%1").arg(t));
              // The columns' sums and the table total in the summary.
              if (types.count(btReportSummary) != 0 && t != btTableHeader)
                AddMemo(pg, band->x + 2, top[btReportSummary], 20, 20, t == btTableData ? "[SUM(CV)]" : "T [SUM(CV)]");
              // Thirty columns over many rows run past the page limit.
              if (t == btTableData) band->FormatStr = table;
              continue;
            }
            if (t == target && new_page) band->Flags |= flBandNewPage;
            // Each group fills its page: many groups, many pages.
            if (t == btMasterData && extra == kNewPageAndFill && (types.count(btGroupHeader) == 0 || rows <= 1))
              band->Flags |= flBandFillEmpty;
            if (t == btMasterData) band->FormatStr = QString("Righe%1").arg(rows);
            if (t == btDetailData) band->FormatStr = extra == kEmptyDetails ? "Vuoto" : "Dettaglio";
            if (t == btSubDetailData) band->FormatStr = "Sotto";
            if (t == btGroupHeader) band->FormatStr = "[CURRENT#] div 7";
            const QString text = t == btMasterData    ? QString("Riga [LINETHROUGH#]")
                                 : t == btGroupFooter ? QString("B17 [COUNT]")
                                                      : QString("B%1").arg(t);
            AddMemo(pg, 40, band->y, 100, 20, text)->SetAllFrames();
            if (t == target && tall) AddMemo(pg, 40, band->y + kTall - 20, 100, 20, QString("B%1 basso").arg(t));
            if (t == target && sub) pg->Add<TkvSubReportView>(200, band->y, 100, 20)->PageIndex = 1;
            if (t == target && stretch) {
              if (BandOptionApplies(t, flStretched)) band->Flags |= flStretched;
              AddMemo(pg, 255, band->y, 40, 10, "linea\nlinea\nlinea\nlinea\nlinea\nlinea")->Flags |=
                  flStretched | flWordWrap;
              AddMemo(pg, 255, band->y + 20, 40, 10, "sotto");
            }
            // What the master footer and the summary count.
            if (t == btMasterFooter || t == btReportSummary) AddMemo(pg, 150, band->y, 45, 20, "N [COUNT]");
            // A font taller than its memo prints cut, as the designer shows it.
            if (t == btMasterData) AddMemo(pg, 150, band->y, 100, 12, "Alta [LINETHROUGH#]")->Font.SetSize(18);
          }
          LayoutRules rules(rep.get(), {shown,
                                        {{"B17 [COUNT]", [] { return 1.0; }}, {"N [COUNT]", [] { return 1.0; }}},
                                        {"B19 [CV]", "[SUM(CV)]", "T [SUM(CV)]"}});
          rep->OnProgress = [&](int n, bool is_page) {
            if (is_page && n > kPageLimit) rep->SetTerminated(true);
          };
          ASSERT_TRUE(rep->PrepareReport()) << rep->ErrorText().toStdString();
          ++prepared;
          const TkvEMFPages &pages = rep->EMFPages();
          ASSERT_GE(pages.Count(), 1);
          ASSERT_LT(pages.Count(), kPageLimit);

          QStringList all;
          for (int i = 0; i < pages.Count(); ++i) {
            const TkvEMFPage *p = pages.Page(i);
            const QStringList texts = p->Texts();
            all << texts;
            // A title on a page of its own (or filling it) prints before
            // the page header.
            const bool title_alone =
                i == 0 && (new_page || tall || (sub && extra == kLongSubReport)) && target == btReportTitle;
            if (!title_alone) {
              EXPECT_EQ(texts.count("B2"), types.count(btPageHeader)) << "pagina " << i + 1;
            }
            EXPECT_EQ(texts.count("B3"), types.count(btPageFooter)) << "pagina " << i + 1;
            // Each column that holds rows opens with one column header
            // above them and closes with one column footer below them, at
            // its own x.
            const std::vector<Piece> pieces = Pieces(p);
            std::set<int> row_columns;
            for (const Piece &row : pieces)
              if (row.text.startsWith("Riga ")) row_columns.insert(row.x);
            for (const auto &[band, text] : {std::pair{btColumnHeader, "B14"}, {btColumnFooter, "B15"}}) {
              if (types.count(band) == 0) continue;
              for (int x : row_columns) {
                int found = 0;
                for (const Piece &piece : pieces) {
                  if (piece.text != text || piece.x != x) continue;
                  ++found;
                  for (const Piece &row : pieces) {
                    if (!row.text.startsWith("Riga ") || row.x != x) continue;
                    if (band == btColumnHeader) {
                      EXPECT_GT(row.y, piece.y) << "pagina " << i + 1;
                    } else {
                      EXPECT_LT(row.y, piece.y) << "pagina " << i + 1;
                    }
                  }
                }
                EXPECT_EQ(found, 1) << text << ", pagina " << i + 1 << ", colonna a x " << x;
              }
            }
            if (types.count(btColumnFooter) == 0) continue;
            // A page with rows, or the only one, has a column footer (pages
            // that only hold table columns or the summary may have none),
            // never more than its columns.
            const int footers = int(texts.count("B15"));
            if (!texts.filter(QRegularExpression("^Riga ")).isEmpty() || pages.Count() == 1) {
              EXPECT_GE(footers, 1) << "pagina " << i + 1;
            }
            EXPECT_LE(footers, columns) << "pagina " << i + 1;
            if (types.count(btColumnHeader) != 0 && !title_alone) {
              EXPECT_LE(footers, texts.count("B14")) << "pagina " << i + 1;
            }
          }
          // The continuous row count runs from 0.
          for (int n = 0; n < shown; ++n) {
            EXPECT_EQ(all.count(QString("Riga %1").arg(n)), 1) << "riga " << n;
          }
          EXPECT_EQ(all.filter(QRegularExpression("^Riga ")).size(), shown);
          EXPECT_EQ(all.filter(QRegularExpression("^Alta ")).size(), shown);
          if (types.count(btReportTitle) != 0) {
            EXPECT_EQ(all.count("B0"), 1);
          }
          if (types.count(btReportSummary) != 0) {
            EXPECT_EQ(all.count("B1"), 1);
          }
          // With groups the master header and footer print again at each
          // group, once without.
          const qsizetype groups = types.count(btGroupHeader) != 0 ? all.count("B16") : 1;
          if (types.count(btMasterHeader) != 0) {
            EXPECT_EQ(all.count("B4"), shown > 0 ? groups : 0);
          }
          if (types.count(btMasterFooter) != 0) {
            EXPECT_EQ(all.count("B6"), shown > 0 ? groups : 0);
          }
          if (types.count(btDetailData) != 0) {
            EXPECT_EQ(all.count("B8"), 2 * shown);
          }
          if (types.count(btSubDetailData) != 0) {
            EXPECT_EQ(all.count("B11"), 4 * shown);
          }
          if (types.count(btGroupHeader) != 0 && types.count(btGroupFooter) != 0) {
            EXPECT_EQ(all.count("B16"), all.filter(QRegularExpression("^B17 [0-9]")).size());
            EXPECT_EQ(all.count("B16") > 0, shown > 0);
          }
          // The printings of the band tried: a taller one shows its bottom
          // memo each time, one holding a sub-report its two rows.
          const qsizetype tops = target == btMasterData
                                     ? shown
                                     : all.filter(QRegularExpression(QString("^B%1( [0-9]+)?$").arg(target))).size();
          if (sub) {
            EXPECT_EQ(all.count("Voce 1") > 0, tops > 0);
            EXPECT_EQ(all.count("Voce 1"), all.count("Voce 2"));
          }
          if (stretch) {
            EXPECT_EQ(all.count("sotto"), tops);
          }
          if (tall) {
            EXPECT_EQ(all.count(QString("B%1 basso").arg(target)), tops);
          }
          EXPECT_EQ(rules.Broken().join(u'\n').toStdString(), "");
          if (HasFailure()) return;
        }
      }
    }
  }
  EXPECT_EQ(prepared, (kAll + 1) * 2 * 3 * 16 * kExtras);
}

TEST_F(ReportTest, EmptyLoopsPrintNeitherHeaderNorFooter) {
  Rows(&owner, "Vuoto", 0);
  Rows(&owner, "Due", 2);
  page->AddBand(btMasterHeader, 40, 20);
  AddMemo(page, 40, 40, 100, 20, "Testa");
  page->AddBand(btMasterData, 70, 20)->FormatStr = "Vuoto";
  AddMemo(page, 40, 70, 100, 20, "Riga");
  page->AddBand(btMasterFooter, 100, 20);
  AddMemo(page, 40, 100, 100, 20, "Piede");
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(AllTexts(), QStringList());

  // Master rows whose detail is empty print nothing without PrintIfEmpty.
  page->Views.clear();
  page->AddBand(btMasterHeader, 40, 20);
  AddMemo(page, 40, 40, 100, 20, "Testa");
  page->AddBand(btMasterData, 70, 20)->FormatStr = "Due";
  AddMemo(page, 40, 70, 100, 20, "Riga [LINE#]");
  page->AddBand(btMasterFooter, 100, 20);
  AddMemo(page, 40, 100, 100, 20, "Piede");
  page->AddBand(btDetailData, 130, 20)->FormatStr = "Vuoto";
  AddMemo(page, 40, 130, 100, 20, "Dettaglio");
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(AllTexts(), QStringList());

  page->Views[2]->Flags |= flBandPrintIfEmpty;
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(AllTexts(), QStringList({"Testa", "Riga 1", "Riga 2", "Piede"}));
}

TEST_F(ReportTest, SkipOnBeginDrawsFramedEmptyRowsFirst) {
  TkvDataset *rows = Rows(&owner, "Due", 2);
  rows->SetSkipOnBegin(2);
  page->AddBand(btMasterData, 70, 20)->FormatStr = "Due";
  AddMemo(page, 40, 70, 100, 20, "Riga [LINE#]")->SetAllFrames();
  ASSERT_TRUE(report->PrepareReport());
  const TkvEMFPage *p = report->EMFPages().Page(0);
  EXPECT_EQ(YOf(p, "Riga 1") - YOf(p, "Riga 2"), -20);
  EXPECT_GE(YOf(p, "Riga 1"), page->Limits().Top + 40);
  int lines = 0;
  p->Picture->Enumerate([&](const vcl::TEmfRecord &r) {
    lines += r.Type == vcl::EMR_RECTANGLE;  // frame lines are thin fills
    return true;
  });
  EXPECT_GE(lines, 16);  // four frames of four lines
}

// ---- errors and cancelling -----------------------------------------------------------

TEST_F(ReportTest, MissingRecordSourceStopsWithWhereItHappened) {
  page->AddBand(btMasterData, 70, 20)->FormatStr = "Manca";
  AddMemo(page, 40, 70, 100, 20, "Riga");
  EXPECT_FALSE(report->PrepareReport());
  EXPECT_TRUE(report->Terminated());
  const QString text = report->ErrorText();
  EXPECT_TRUE(
      text.startsWith("Si è verificato un errore durante la fase di preparazione\r"
                      "Non è stato trovato il kvDataset: Manca"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("\rBanda: ")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("\rPagina: 1")) << text.toStdString();
}

TEST_F(ReportTest, BadExpressionIsTheFirstErrorOnly) {
  Rows(&owner, "Tre", 3);
  page->AddBand(btMasterData, 70, 20)->FormatStr = "Tre";
  TkvMemoView *memo = AddMemo(page, 40, 70, 100, 20, "[1 +]");
  memo->Name = "Conto";
  EXPECT_FALSE(report->PrepareReport());
  const QString text = report->ErrorText();
  EXPECT_TRUE(text.contains("\rOggetto: Conto")) << text.toStdString();
  EXPECT_EQ(text.count("Si è verificato"), 1);
}

TEST_F(ReportTest, CancelStopsTheDataLoop) {
  Rows(&owner, "Molte", 100000);
  page->AddBand(btMasterData, 70, 20)->FormatStr = "Molte";
  AddMemo(page, 40, 70, 100, 20, "[LINE#]");
  int moves = 0;
  report->OnDataSetWork = [&](const QString &, vcl::TDataSet *, int &, TkvDataSetOperation op) {
    if (op == opNext && ++moves == 29) report->SetTerminated(true);
  };
  EXPECT_FALSE(report->PrepareReport());
  EXPECT_EQ(report->ErrorText(), QString());
  int printed = 0;
  for (const QString &t : AllTexts()) printed += !t.isEmpty();
  EXPECT_EQ(printed, 29);
}

// A failure that is no report error (here from the program's own event)
// leaves the pass; everything the pass took is given back on the way out.
TEST_F(ReportTest, FailureLeavingThePassGivesTheEngineAndTheSourcesBack) {
  Rows(&owner, "Tre", 3);
  page->AddBand(btMasterData, 70, 20)->FormatStr = "Tre";
  AddMemo(page, 40, 70, 100, 20, "[LINE#]");
  int opened = 0, closed = 0;
  report->OnDataSetWork = [&](const QString &, vcl::TDataSet *, int &, TkvDataSetOperation op) {
    opened += op == opInit;
    closed += op == opExit;
  };
  report->ProcessMessages = [&] {
    if (opened > 0) throw std::runtime_error("guasto");
  };
  EXPECT_THROW(report->PrepareReport(), std::runtime_error);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(page->Prepared);
  EXPECT_EQ(report->Pass(), nullptr);
  EXPECT_EQ(report->EMFPages().Page(0)->Canvas, nullptr);
  const TkvEngineState &engine = kvEngine();
  EXPECT_EQ(engine.CurReport, nullptr);
  EXPECT_EQ(engine.CurPage, nullptr);
  EXPECT_EQ(engine.CurBand, nullptr);
  EXPECT_EQ(engine.CurView, nullptr);
  EXPECT_EQ(engine.DrawMode, kvDrawDesign);
  EXPECT_FALSE(static_cast<bool>(engine.ExpandBracket));
  EXPECT_FALSE(static_cast<bool>(engine.FormatError));

  // The report prepares again as if nothing had happened.
  report->ProcessMessages = [] {};
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  EXPECT_EQ(AllTexts(), QStringList({"1", "2", "3"}));
}

TEST_F(ReportTest, ProgressWindowCancelsThePass) {
  Rows(&owner, "Molte", 100000);
  page->AddBand(btMasterData, 70, 20)->FormatStr = "Molte";
  AddMemo(page, 40, 70, 100, 20, "[LINE#]");
  TProgressForm form;
  EXPECT_EQ(form.CancelButton()->Caption(), "&Annulla");
  bool prepared = true;
  int rows = 0;
  report->ProcessMessages = [&] {
    if (++rows == 10) form.CancelButton()->Click();
  };
  form.OnWork = [&](TProgressForm *f) {
    prepared = report->PrepareReport();
    if (f->ModalResult() == vcl::mrNone) f->SetModalResult(vcl::mrOk);
  };
  EXPECT_EQ(form.Run(report), vcl::mrCancel);
  EXPECT_FALSE(prepared);
  EXPECT_LT(AllTexts().size(), 20);
}

TEST_F(ReportTest, ProgressWindowEndsWithOkWhenTheWorkEnds) {
  Rows(&owner, "Due", 2);
  page->AddBand(btMasterData, 70, 20)->FormatStr = "Due";
  AddMemo(page, 40, 70, 100, 20, "[LINE#]");
  TProgressForm form;
  form.OnWork = [&](TProgressForm *f) {
    f->Label()->SetCaption("Pagina 1");
    f->SetModalResult(report->PrepareReport() ? vcl::mrOk : vcl::mrCancel);
  };
  EXPECT_EQ(form.Run(report), vcl::mrOk);
  EXPECT_EQ(AllTexts(), QStringList({"1", "2"}));
}

TEST(ProgressFilterForm, CancelRaisesTheExportFlagAndShowsTheShare) {
  KvExportCancelled() = false;
  TProgressFilterForm form;
  EXPECT_EQ(form.Caption(), "Esportazione...");
  form.SetProgressMax(4);
  form.SetProgress(3);
  EXPECT_EQ(form.Label()->Caption(), "75 %");
  form.SetProgress(9);
  EXPECT_EQ(form.Progress(), 4);
  form.OnWork = [](TProgressFilterForm *f) { f->CancelButton()->Click(); };
  EXPECT_EQ(form.Run(), vcl::mrCancel);
  EXPECT_TRUE(KvExportCancelled());
  KvExportCancelled() = false;
}

TEST_F(ReportTest, SplitMemoGoesOnAtTheTopOfTheNextPageWithoutCuttingLines) {
  Rows(&owner, "Una", 1);
  page->Margins[3] = page->HeightPixels() - page->Margins[1] - 100;
  TkvBandView *band = page->AddBand(btMasterData, 100, 420);
  band->FormatStr = "Una";
  band->Flags |= flBandBreaked;
  QStringList lines;
  for (int i = 1; i <= 20; ++i) lines << QString("Riga %1").arg(i);
  AddMemo(page, 40, 100, 200, 410, lines.join("\n"));
  page->AddBand(btReportSummary, 600, 20);
  AddMemo(page, 40, 600, 100, 20, "Fine");

  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_GE(report->EMFPages().Count(), 3);
  QStringList all;
  const int top = page->Limits().Top;
  for (int i = 0; i < report->EMFPages().Count(); ++i) {
    const TkvEMFPage *p = report->EMFPages().Page(i);
    all << p->Texts();
    p->Picture->Enumerate([&](const vcl::TEmfRecord &r) {
      if (r.Type == vcl::EMR_EXTTEXTOUTW) {
        EXPECT_GE(r.TextPoint().Y, top);
        EXPECT_LE(r.TextPoint().Y, top + 100) << r.Text().toStdString();
      }
      return true;
    });
    if (i > 0) {
      // Each further part begins at the top of its page.
      const QStringList texts = p->Texts();
      ASSERT_FALSE(texts.isEmpty());
      int first_y = 100000;
      p->Picture->Enumerate([&](const vcl::TEmfRecord &r) {
        if (r.Type == vcl::EMR_EXTTEXTOUTW) first_y = std::min(first_y, r.TextPoint().Y);
        return true;
      });
      EXPECT_LT(first_y, top + 20);
    }
  }
  EXPECT_EQ(all, lines + QStringList({"Fine"}));
}

void Memo(TkvPage *page, int y, int dy, const QString &text) { AddMemo(page, 40, y, 100, dy, text); }

TEST_F(ReportTest, EmptyRowsFillThePageDownToTheFooter) {
  Rows(&owner, "Due", 2);
  page->Margins[3] = page->HeightPixels() - page->Margins[1] - 200;
  TkvBandView *data = page->AddBand(btMasterData, 100, 20);
  data->FormatStr = "Due";
  data->Flags |= flBandFillEmpty;
  AddMemo(page, 40, 100, 100, 20, "[LINE#]")->SetAllFrames();
  page->AddBand(btMasterFooter, 200, 30);
  Memo(page, 200, 30, "Piede");
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages().Count(), 1);
  const TkvEMFPage *p = report->EMFPages().Page(0);
  EXPECT_EQ(p->Texts(), QStringList({"1", "2", "Piede"}));
  int frames = 0, footer_y = 0;
  p->Picture->Enumerate([&](const vcl::TEmfRecord &r) {
    frames += r.Type == vcl::EMR_RECTANGLE;
    if (r.Type == vcl::EMR_EXTTEXTOUTW && r.Text() == "Piede") footer_y = r.TextPoint().Y;
    return true;
  });
  // (200 - 30) / 20 = 8 framed rows in all, the footer right below them.
  EXPECT_EQ(frames, 8 * 4);
  EXPECT_GE(footer_y, page->Limits().Top + 160);
}

TEST_F(ReportTest, PageThatPrintsOnThePreviousOneContinuesThere) {
  TkvPage *first = report->Pages().Page(0);
  first->AddBand(btReportTitle, 0, 40);
  Memo(first, 0, 20, "Primo");
  first->AddBand(btPageFooter, 300, 20);
  Memo(first, 300, 20, "Pagina [PAGE#]");
  TkvPage *second = report->Pages().AddPage();
  second->PrintOnPreviousPage = -1;
  second->AddBand(btReportTitle, 0, 40);
  Memo(second, 0, 20, "Secondo");
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages().Count(), 1);
  EXPECT_EQ(report->EMFPages().Page(0)->Texts(), QStringList({"Primo", "Secondo", "Pagina 1"}));

  // A predecessor that ended exactly at its bottom limit leaves no room:
  // the next page starts a finished page of its own.
  first->Margins[3] = first->HeightPixels() - first->Margins[1] - 40 - 20;
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages().Count(), 2);
  EXPECT_EQ(report->EMFPages().Page(0)->Texts(), QStringList({"Primo", "Pagina 1"}));
  EXPECT_EQ(report->EMFPages().Page(1)->Texts(), QStringList({"Secondo"}));
}

TEST_F(ReportTest, TableBandsPrintAcrossEachMasterRow) {
  Rows(&owner, "Due", 2);
  Rows(&owner, "Tre", 3);
  AddTableBand(page, btTableHeader, 40, 80);
  AddTableBand(page, btTableData, 130, 50, "Tre");
  page->AddBand(btMasterData, 100, 20)->FormatStr = "Due";
  AddMemo(page, 40, 100, 80, 20, "Testa");  // the table header's cross object
  AddMemo(page, 130, 100, 50, 20, "C[COLUMN#]");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  const TkvEMFPage *p = report->EMFPages().Page(0);
  EXPECT_EQ(p->Texts(), QStringList({"Testa", "C1", "C2", "C3", "Testa", "C1", "C2", "C3"}));
  std::vector<int> xs;
  for (const Piece &piece : Pieces(p))
    if (piece.text == "C1" || piece.text == "C2") xs.push_back(piece.x);
  ASSERT_EQ(xs.size(), 4u);
  EXPECT_EQ(xs[1] - xs[0], 50);  // one column per table row, the band's width apart
}

TEST_F(ReportTest, PageHeaderTallerThanThePageDoesNotOpenPagesForever) {
  Rows(&owner, "Tre", 3);
  page->Margins[3] = page->HeightPixels() - page->Margins[1] - 100;
  page->AddBand(btPageHeader, 0, 150);
  AddMemo(page, 40, 0, 100, 20, "Testata");
  page->AddBand(btMasterData, 200, 20)->FormatStr = "Tre";
  AddMemo(page, 40, 200, 100, 20, "Riga [LINE#]");
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages().Count(), 3);
  EXPECT_EQ(report->EMFPages().Page(2)->Texts(), QStringList({"Testata", "Riga 3"}));
}

TEST_F(ReportTest, TableColumnsPastTheRightEdgeGoOnTheNextPage) {
  Rows(&owner, "Due", 2);
  Rows(&owner, "Tre", 3);
  page->RepeatTableHeader = -1;
  AddTableBand(page, btTableHeader, 40, 80);
  AddTableBand(page, btTableData, 130, 300, "Tre");
  page->AddBand(btPageHeader, 20, 30);
  AddMemo(page, 500, 20, 100, 20, "Intestazione");
  page->AddBand(btMasterData, 100, 20)->FormatStr = "Due";
  AddMemo(page, 40, 100, 80, 20, "Testa");
  AddMemo(page, 130, 100, 300, 20, "C[COLUMN#]");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 2);
  EXPECT_EQ(report->EMFPages().Page(0)->Texts(),
            QStringList({"Intestazione", "Testa", "C1", "C2", "Testa", "C1", "C2"}));
  EXPECT_EQ(report->EMFPages().Page(1)->Texts(), QStringList({"Intestazione", "Testa", "C3", "Testa", "C3"}));
  // The rows keep their height on the further page.
  EXPECT_EQ(YOf(report->EMFPages().Page(1), "C3"), YOf(report->EMFPages().Page(0), "C1"));
}

TEST_F(StockList, GroupOnANewPageEachAndItsFooterReadsItsLastRow) {
  page->Views[2]->Flags |= flBandNewPage;  // the group header
  SetMemoText(page->Views[8].get(), "Totale [SUM([Giacenza])] ultimo [Giacenza]");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 4);
  EXPECT_EQ(report->EMFPages().Page(1)->Texts(), QStringList({"Elenco giacenze", "Testata: Corriere", "Corriere", "3",
                                                              "Corriere", "10", "Totale 13 ultimo 10", "Pagina 2"}));
  EXPECT_EQ(report->EMFPages().Page(3)->Texts(),
            QStringList({"Elenco giacenze", "Testata: Topolino", "Topolino", "5", "Totale 5 ultimo 5", "Pagina 4"}));
}

TEST_F(StockList, OuterGroupCountsAndAveragesItsOwnRows) {
  // An outer group around the titles: those before "D" and the others.
  page->AddBand(btGroupHeader, 31, 8)->FormatStr = "[Testata] < 'D'";
  AddMemo(page, 40, 32, 100, 6, "Parte");
  page->AddBand(btGroupFooter, 130, 24);
  AddMemo(page, 60, 130, 400, 24, "Gruppo [COUNT] righe, somma [SUM([Giacenza])], media [AVG([Giacenza])]");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  QStringList texts;
  for (int i = 0; i < report->EMFPages().Count(); ++i) texts << report->EMFPages().Page(i)->Texts();
  const QStringList groups = texts.filter("Gruppo");
  // Bianchi 0, Corriere 3 and 10; then Rossi Uno 2 and Topolino 5.
  EXPECT_EQ(groups,
            QStringList({"Gruppo 3 righe, somma 13, media 4,33333333333333", "Gruppo 2 righe, somma 7, media 3,5"}));
  // The inner group footers still count their own rows.
  EXPECT_EQ(texts.filter("Totale"), QStringList({"Totale 0", "Totale 13", "Totale 2", "Totale 5"}));
}

TEST_F(ReportTest, InternalSourcesAreFoundByNameAndForgottenWhenFreed) {
  auto *own = new TkvDataset(nullptr);
  own->SetName("Interna");
  own->SetRangeEnd(reCount);
  own->SetRangeEndCount(2);
  auto *shared = Rows(nullptr, "Condivisa", 1);
  report->AddDataset(own);
  report->AddDataset(shared);
  page->AddBand(btMasterData, 100, 20)->FormatStr = "Interna";
  AddMemo(page, 40, 100, 100, 20, "[LINE#]");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  EXPECT_EQ(AllTexts(), QStringList({"1", "2"}));
  delete shared;
  EXPECT_EQ(report->FindDataset("Condivisa"), nullptr);
  EXPECT_EQ(report->FindDataset("Interna"), own);  // freed with the report
}

TEST_F(ReportTest, DataBandWithoutItsOwnSourcePrintsWithThePreviousOne) {
  Rows(&owner, "Due", 2);
  Rows(&owner, "Una", 1);
  page->AddBand(btMasterData, 100, 20)->FormatStr = "Due";
  AddMemo(page, 40, 100, 100, 20, "A[LINE#]");
  page->AddBand(btMasterData, 130, 20);
  AddMemo(page, 40, 130, 100, 20, "B[LINE#]");
  page->AddBand(btMasterData, 160, 20)->FormatStr = "Una";
  AddMemo(page, 40, 160, 100, 20, "C[LINE#]");
  ASSERT_TRUE(report->PrepareReport());
  // The chain's walk ends at the first band without a source of its own.
  EXPECT_EQ(AllTexts(), QStringList({"A1", "B1", "A2", "B2"}));

  page->Views[2]->FormatStr = "Una";
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(AllTexts(), QStringList({"A1", "A2", "B1", "C1"}));
}

// ---- band combinations that once laid out wrong -------------------------------------

TEST_F(ReportTest, TitleOnAPageOfItsOwnLeavesOneHeaderOnTheNext) {
  Rows(&owner, "Due", 2);
  page->AddBand(btReportTitle, 0, 30)->Flags |= flBandNewPage;
  Memo(page, 0, 20, "Titolo");
  page->AddBand(btPageHeader, 40, 20);
  Memo(page, 40, 20, "PH [PAGE#]");
  page->AddBand(btColumnHeader, 70, 20);
  Memo(page, 70, 20, "CH");
  page->AddBand(btMasterData, 100, 20)->FormatStr = "Due";
  Memo(page, 100, 20, "Riga [LINE#]");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 2);
  EXPECT_EQ(report->EMFPages().Page(0)->Texts(), QStringList({"Titolo"}));
  EXPECT_EQ(report->EMFPages().Page(1)->Texts(), QStringList({"PH 2", "CH", "Riga 1", "Riga 2"}));
}

TEST_F(ReportTest, EmptyRowsLeaveRoomForTheColumnFooterAndTheTotals) {
  Rows(&owner, "Cinque", 5);
  TkvBandView *data = page->AddBand(btMasterData, 100, 20);
  data->FormatStr = "Cinque";
  data->Flags |= flBandFillEmpty;
  AddMemo(page, 40, 100, 100, 20, "[LINE#]")->SetAllFrames();
  page->AddBand(btMasterFooter, 130, 20);
  Memo(page, 130, 20, "MF [COUNT]");
  page->AddBand(btColumnFooter, 160, 20);
  Memo(page, 160, 20, "CF");
  page->AddBand(btPageFooter, 190, 20);
  Memo(page, 190, 20, "PF");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 1);
  const TkvEMFPage *p = report->EMFPages().Page(0);
  EXPECT_EQ(p->Texts(), QStringList({"1", "2", "3", "4", "5", "MF 5", "CF", "PF"}));
  EXPECT_LE(YOf(p, "CF") + 20, YOf(p, "PF"));

  // In three columns, each group on a page of its own: every group footer
  // closes its rows in their column.
  page->Columns = 3;
  page->AddBand(btGroupHeader, 40, 20)->FormatStr = "[CURRENT#] div 2";
  page->Views.back()->Flags |= flBandNewPage;
  Memo(page, 40, 20, "GH");
  page->AddBand(btGroupFooter, 220, 20);
  Memo(page, 220, 20, "GF [COUNT]");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const TkvEMFPage *g = report->EMFPages().Page(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(XOf(g, "GH"), XOf(g, "CF"));
    EXPECT_EQ(PiecesOf(g, "GF")[0].x, XOf(g, "GH"));
    EXPECT_EQ(g->Texts().count("CF"), 1);
  }
  EXPECT_EQ(AllTexts().filter("GF"), QStringList({"GF 2", "GF 2", "GF 1"}));
}

// A split band taller than a page: memo "M n" every 100 pixels.
void TallSplitRow(TkvPage *page, int height) {
  TkvBandView *band = page->AddBand(btMasterData, 100, height);
  band->FormatStr = "Una";
  band->Flags |= flBandBreaked;
  for (int y = 0; y + 20 <= height; y += 100) AddMemo(page, 40, 100 + y, 100, 20, QString("M %1").arg(y / 100));
}

TEST_F(ReportTest, SplitBandGoesOnBelowTheColumnFooterOfEachPage) {
  Rows(&owner, "Una", 1);
  TallSplitRow(page, 3000);
  page->AddBand(btColumnFooter, 3200, 20);
  AddMemo(page, 40, 3200, 100, 20, "CF");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_GE(report->EMFPages().Count(), 3);
  QStringList memos;
  for (int i = 0; i < report->EMFPages().Count(); ++i) {
    const TkvEMFPage *p = report->EMFPages().Page(i);
    SCOPED_TRACE(i);
    const std::vector<Piece> parts = PiecesOf(p, "M ");
    memos << TextsOf(parts);
    ASSERT_EQ(p->Texts().count("CF"), 1);
    for (const Piece &m : parts) EXPECT_LE(m.y + 20, YOf(p, "CF")) << m.text.toStdString();
    EXPECT_LE(YOf(p, "CF") + 20, page->Limits().Bottom);
  }
  EXPECT_EQ(memos, Numbered("M ", 0, 29));
}

TEST_F(ReportTest, SplitBandWithAGapTallerThanThePageStaysAboveThePageFooter) {
  Rows(&owner, "Cinque", 5);
  TkvBandView *band = page->AddBand(btMasterData, 100, 1323);
  band->FormatStr = "Cinque";
  band->Flags |= flBandBreaked;
  AddMemo(page, 40, 100, 100, 20, "Alto [LINE#]");
  AddMemo(page, 40, 100 + 1300, 100, 20, "Basso [LINE#]");
  page->AddBand(btPageFooter, 1500, 20);
  AddMemo(page, 40, 1500, 100, 20, "PF");
  for (const bool column_footer : {false, true}) {
    SCOPED_TRACE(column_footer);
    if (column_footer) {
      page->AddBand(btColumnFooter, 1450, 20);
      AddMemo(page, 40, 1450, 100, 20, "CF");
    }
    ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
    for (int i = 0; i < report->EMFPages().Count(); ++i) {
      const TkvEMFPage *p = report->EMFPages().Page(i);
      for (const Piece &m : Pieces(p)) {
        if (m.text != "PF") {
          EXPECT_LE(m.y + 20, YOf(p, "PF")) << m.text.toStdString() << ", pagina " << i + 1;
        }
      }
    }
    EXPECT_EQ(AllTexts().filter("Basso"), Numbered("Basso ", 1, 5));
    EXPECT_EQ(AllTexts().filter("Alto"), Numbered("Alto ", 1, 5));
  }
}

// ---- the overlay and the objects outside every band ----------------------------------

TEST_F(ReportTest, OverlayAndLooseObjectsSitWhereDesignedOnEveryPage) {
  Rows(&owner, "Tre", 3);
  // One row a page, under a page header; the overlay, the page header and
  // an object outside every band all designed at x 200.
  page->Margins[3] = BottomMarginFor(*page, 100, 0);
  page->AddBand(btPageHeader, 0, 30);
  AddMemo(page, 200, 0, 100, 20, "Intestazione");
  page->AddBand(btOverlay, 100, 40);
  AddMemo(page, 200, 110, 100, 20, "Filigrana");
  page->AddBand(btMasterData, 200, 60)->FormatStr = "Tre";
  AddMemo(page, 40, 200, 100, 20, "Riga [LINE#]");
  AddMemo(page, 200, 400, 100, 20, "Libero");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 3);
  const TkvEMFPage *first = report->EMFPages().Page(0);
  const int x = XOf(first, "Intestazione");
  EXPECT_EQ(XOf(first, "Libero"), x);
  for (int i = 0; i < 3; ++i) {
    const TkvEMFPage *p = report->EMFPages().Page(i);
    EXPECT_EQ(XOf(p, "Filigrana"), x) << "page " << i + 1;
    EXPECT_EQ(YOf(p, "Filigrana"), YOf(first, "Filigrana")) << "page " << i + 1;
  }
  // The loose object prints once, on the first page.
  EXPECT_EQ(AllTexts().count("Libero"), 1);
}

TEST_F(ReportTest, PageMadeForTableColumnsInTheSecondColumnOpensAtTheLeftEdge) {
  Rows(&owner, "Una", 1);
  Rows(&owner, "Tre", 3);
  page->Columns = 2;
  // The title fills the first column, so the row prints in the second one
  // and its table columns run past the right edge onto a page of their own.
  page->Margins[3] = BottomMarginFor(*page, 95, 0);
  page->AddBand(btPageHeader, 0, 20);
  AddMemo(page, 40, 0, 100, 20, "Intestazione");
  page->AddBand(btReportTitle, 30, 70);
  AddMemo(page, 40, 30, 100, 20, "Titolo");
  page->AddBand(btOverlay, 110, 20);
  AddMemo(page, 40, 110, 100, 20, "Filigrana");
  AddTableBand(page, btTableData, 250, 300, "Tre");
  page->AddBand(btMasterData, 200, 20)->FormatStr = "Una";
  AddMemo(page, 250, 200, 300, 20, "C[COLUMN#]");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_GE(report->EMFPages().Count(), 2);
  const TkvEMFPage *first = report->EMFPages().Page(0);
  EXPECT_TRUE(report->EMFPages().Page(1)->Texts().contains("C2"));
  for (int i = 1; i < report->EMFPages().Count(); ++i) {
    const TkvEMFPage *p = report->EMFPages().Page(i);
    EXPECT_EQ(XOf(p, "Filigrana"), XOf(first, "Filigrana")) << "page " << i + 1;
    EXPECT_EQ(XOf(p, "Intestazione"), XOf(first, "Intestazione")) << "page " << i + 1;
  }
  EXPECT_EQ(XOf(first, "Filigrana"), XOf(first, "Intestazione"));
}

}  // namespace

TEST_F(ReportTest, TableAboveTheMasterBandRunsWhileTheMasterHasRows) {
  Rows(&owner, "Due", 2);
  Rows(&owner, "Tre", 3);
  AddTableBand(page, btTableData, 130, 50, "Tre");
  page->AddBand(btReportTitle, 40, 20);
  AddMemo(page, 130, 40, 50, 20, "C[COLUMN#]");  // the table in the title
  page->AddBand(btMasterData, 100, 20)->FormatStr = "Due";
  AddMemo(page, 40, 100, 80, 20, "Riga [LINE#]");
  // The first preparation leaves the master source at its end; the next
  // one starts it again for the title's table.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
    EXPECT_EQ(AllTexts(), QStringList({"C1", "C2", "C3", "Riga 1", "Riga 2"})) << pass;
  }
}

TEST(BandFlags, AMemosExpandedFlagIsFoundByItsNameInAnyCase) {
  // The flags a footer holds, the memo marked, and the flags then.
  struct Case {
    QStringList before;
    QString name;
    QStringList after;
  } cases[] = {
      {{}, "Totale", {"Totale=1"}},
      {{"Totale=0", "Resa=0"}, "Resa", {"Totale=0", "Resa=1"}},
      {{"TOTALE=0"}, "totale", {"totale=1"}},                    // the flag takes the name as now written
      {{"Tot=0", "Totale=0"}, "Totale", {"Tot=0", "Totale=1"}},  // a shorter name is another memo
      {{"Totale1=0"}, "Totale", {"Totale1=0", "Totale=1"}},
      {{"T@tale=0"}, "T`tale", {"T@tale=0", "T`tale=1"}},  // '@' and '`' differ by the case bit alone
      {{"Città=0"}, "CITTÀ", {"CITTÀ=1"}},                 // folded beyond ASCII too
      {{"Citta=0"}, "Città", {"Citta=0", "Città=1"}},
      {{"=0"}, "", {"=1"}},
  };
  for (const Case &c : cases) {
    TkvBand band(nullptr, btGroupFooter);
    band.ExpandFlags = c.before;
    band.MarkExpanded(c.name);
    EXPECT_EQ(band.ExpandFlags, c.after) << c.before.join(u',').toStdString() << " + " << c.name.toStdString();
  }

  // A footer's memos marked all at once, row after row, give what marking
  // each in turn gives, also after the flags were written in between.
  const QString tot = "Tot", tot_upper = "TOT", nuovo = "Nuovo";
  const std::vector<const QString *> names = {&tot, &tot_upper, &nuovo};
  TkvBand all(nullptr, btGroupFooter), each(nullptr, btGroupFooter);
  all.ExpandFlags = each.ExpandFlags = QStringList({"Altro=1", "tot=0", "senza"});
  const std::function<void(QStringList &)> writes[] = {
      [](QStringList &) {},
      [](QStringList &) {},
      [](QStringList &flags) { flags[0] = "Nuovo=0"; },
      [](QStringList &flags) { flags.removeLast(); },
      [](QStringList &flags) { flags.clear(); },
      [](QStringList &) {},
  };
  for (std::size_t row = 0; row < std::size(writes); ++row) {
    writes[row](all.ExpandFlags);
    writes[row](each.ExpandFlags);
    all.MarkExpandedOnly(names);
    each.ResetExpandFlags();
    for (const QString *name : names) each.MarkExpanded(*name);
    EXPECT_EQ(all.ExpandFlags, each.ExpandFlags) << row;
  }
}

TEST_F(StockList, GroupFootersAreExpandedOnEachRowOfTheirLoop) {
  // What the group footer holds each time it is about to print.
  QStringList seen;
  report->OnBeforeBandPrint = [&](TkvView *view) {
    if (view->FrameTyp != btGroupFooter) return;
    const TkvBand *footer = kvEngine().CurPage->Band(btGroupFooter);
    const auto *memo = static_cast<TkvMemoView *>(footer->Objects.front());
    seen << QStringLiteral("%1 %2 %3")
                .arg(footer->ExpandFlags.join(u','), QString::number(footer->ExpandCount),
                     memo->DisplayLines.Strings(0));
  };
  page->Views[8]->Name = "Totale";
  SetMemoText(page->Views[8].get(), "[Giacenza]");
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  // Rows by title: Bianchi 0; Corriere 3, 10; Rossi Uno 2; Topolino 5. The
  // footer was expanded with each row before the source moved on; the
  // counter runs over the loop.
  EXPECT_EQ(seen, QStringList({"Totale=1 1 0", "Totale=1 3 10", "Totale=1 4 2", "Totale=1 5 5"}));
}
