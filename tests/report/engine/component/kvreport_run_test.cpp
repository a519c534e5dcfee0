// Preparing and showing: the progress window's labels in one and two
// passes, the error text instead of the preview, cancelling, interleaved
// pages, the composite report and the previews the engine opens.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>

#include "report/engine/component/kvprogr.h"
#include "report/engine/component/kvslots.h"
#include "tests/report/engine/component/report_fixture.h"

namespace {

using namespace report;
using namespace report::testing;

// The labels the progress window showed, in order and without repeats.
class ProgressLabels {
 public:
  explicit ProgressLabels(TkvReport *report) {
    // The collector replaces the report's ProcessMessages pump, so it must be built before
    // PrepareReport. It captures this, so it must outlive the preparation. Calls made while the
    // window is hidden are ignored.
    report->ProcessMessages = [this] {
      TProgressForm *form = KvSharedProgressForm();
      if (!form->Visible()) return;
      const QString text = form->Label()->Caption();
      // The pump runs many times per label, so a label is added only when it differs from the last
      // one kept.
      if (labels.isEmpty() || labels.last() != text) labels << text;
      // Captions go in a set, so a caption shown at every step counts once.
      captions.insert(form->Caption());
    };
  }
  QStringList labels;
  QSet<QString> captions;
};

// A function of the program's own, CONTA(x), that gives x back and counts
// its calls in `calls`.
TFunctionEvent CountingCalls(int &calls) {
  // calls is captured by reference and must outlive the report's use of the function. Any other
  // name returns without touching result.
  return [&calls](const QString &name, const rtl::Variant &p1, const rtl::Variant &, const rtl::Variant &,
                  rtl::Variant &result) {
    // The name is matched without regard to case, so conta and CONTA both count.
    if (name.compare(QStringLiteral("CONTA"), Qt::CaseInsensitive) != 0) return;
    ++calls;
    result = p1;
  };
}

// A report of `pages` pages of four rows, each with its page footer.
void FourRowsAPage(vcl::TComponent *owner, TkvReport *report, int pages, const QString &footer) {
  Rows(owner, "Righe", pages * 4);
  TkvPage *page = report->Pages().Page(0);
  ListPage(page, "Righe", "Riga", 4);
  // The last view ListPage added is the page footer, which here takes the given text in place of
  // its own.
  SetMemoText(page->Views.back().get(), footer);
}

TEST_F(ComponentTest, OnePassShowsThePagesBeingBuilt) {
  FourRowsAPage(&owner, report, 3, "Pagina [PAGE#]");
  report->SetTitle("Giacenze");
  ProgressLabels progress(report);
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  EXPECT_EQ(report->EMFPages().Count(), 3);
  // In one pass the label gives the page number alone, with no total. The caption adds the
  // report's title.
  EXPECT_TRUE(progress.labels.contains("Pagina in costruzione:  2")) << progress.labels.join("|").toStdString();
  EXPECT_EQ(progress.captions, QSet<QString>{"Report in preparazione - Giacenze"});
  EXPECT_FALSE(KvSharedProgressForm()->Visible());
}

TEST_F(ComponentTest, DoublePassGivesTheTotalAndCountsAgainstIt) {
  FourRowsAPage(&owner, report, 5, "Pagina [PAGE#] di [TOTALPAGES]");
  report->SetDoublePass(true);
  ProgressLabels progress(report);
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  ASSERT_EQ(report->EMFPages().Count(), 5);
  for (int i = 0; i < 5; ++i) {
    // Finished pages are kept deflated and read back whole.
    EXPECT_TRUE(report->EMFPages().Page(i)->Picture->Compacted()) << "page " << i + 1;
    // [TOTALPAGES] is resolved to 5 on every page, once the first pass has counted the pages.
    EXPECT_TRUE(report->EMFPages().Page(i)->Texts().contains(QStringLiteral("Pagina %1 di 5").arg(i + 1)));
  }
  // The first pass shows its own label. The second counts against the total the first found, as in
  // 3 di 5.
  EXPECT_TRUE(progress.labels.contains(QString::fromUtf8("Esecuzione 1° passo:  2")))
      << progress.labels.join("|").toStdString();
  EXPECT_TRUE(progress.labels.contains("Pagina in costruzione:  3 di 5")) << progress.labels.join("|").toStdString();
  // The option is as it was, and stays so when a pass fails.
  EXPECT_TRUE(report->DoublePass());
  // A pump that throws lets the exception out of PrepareReport. The double pass option still reads
  // true afterwards, and the progress window is hidden.
  report->ProcessMessages = [] { throw std::runtime_error("guasto"); };
  EXPECT_THROW(report->PrepareReport(), std::runtime_error);
  EXPECT_TRUE(report->DoublePass());
  EXPECT_FALSE(KvSharedProgressForm()->Visible());
}

// The first of two passes records no drawing but lays out as the second:
// the same pages, with the same texts on each, as one pass gives, for
// plain rows, a memo split over pages and wrapped memos that stretch.
TEST_F(ComponentTest, TwoPassesGiveThePagesOfOne) {
  struct Layout {
    const char *name;
    std::function<void(TkvPage *)> build;
  };
  const QString long_text =
      QStringLiteral("Il giornale arriva in edicola il martedi e torna indietro dopo trenta giorni");
  // Four layouts are each prepared once with one pass and once with two, on the same 12 rows, and
  // their page texts are compared.
  const std::vector<Layout> layouts = {
      {"righe", [](TkvPage *) {}},
      {"divisa",
       [](TkvPage *page) {
         TkvBandView *band = page->AddBand(btReportSummary, 300, 420);
         // flBandBreaked lets the summary band split across pages. Its 20-line memo is nearly as
         // tall as the band, so it cannot fit below the rows of one page.
         band->Flags |= flBandBreaked;
         QStringList lines;
         for (int i = 1; i <= 20; ++i) lines << QStringLiteral("Parte %1").arg(i);
         AddMemo(page, 40, 300, 200, 410, lines.join(u'\n'));
       }},
      {"adattata",
       [&long_text](TkvPage *page) {
         // The master band is marked stretched so each row grows to the height of its wrapped
         // memo.
         for (auto &v : page->Views)
           if (v->FrameTyp == btMasterData && dynamic_cast<TkvBandView *>(v.get()) != nullptr) v->Flags |= flStretched;
         TkvMemoView *memo = AddMemo(page, 300, 40, 90, 20, long_text + QStringLiteral(" [LINE#]"));
         memo->Flags |= flStretched | flWordWrap;
         memo->FrameTyp = frAll;
       }},
      // A running sum makes the row taller and taller: the first pass
      // needs the sums to count the pages.
      {"somma",
       [](TkvPage *page) {
         for (auto &v : page->Views)
           if (v->FrameTyp == btMasterData && dynamic_cast<TkvBandView *>(v.get()) != nullptr) v->Flags |= flStretched;
         // FILLSTR repeats its text as many times as the running sum says. The sum grows 1, 3, 6,
         // ..., so each row wraps to more lines than the last, and page breaks depend on the sums.
         TkvMemoView *memo = AddMemo(page, 300, 40, 90, 20, QStringLiteral("[FILLSTR(SUM(LINE#), 'ab ')]"));
         memo->Flags |= flStretched | flWordWrap;
       }},
  };
  Rows(&owner, "Righe", 12);
  for (const Layout &layout : layouts) {
    // ClearReport empties the template, so each layout starts from a fresh page. The 12 rows of
    // Righe stay.
    report->ClearReport();
    TkvPage *page = report->Pages().Page(0);
    ListPage(page, "Righe", "Riga", 4);
    SetMemoText(page->Views.back().get(), "Pagina [PAGE#] di [TOTALPAGES]");
    layout.build(page);
    report->SetShowProgress(false);
    ASSERT_TRUE(report->PrepareReport()) << layout.name << report->ErrorText().toStdString();
    const std::vector<QStringList> one = PageTexts();
    report->SetDoublePass(true);
    ASSERT_TRUE(report->PrepareReport()) << layout.name;
    const std::vector<QStringList> two = PageTexts();
    ASSERT_EQ(two.size(), one.size()) << layout.name;
    // At least three pages, so the comparison covers page breaks.
    EXPECT_GE(one.size(), 3U) << layout.name;
    for (size_t i = 0; i < one.size(); ++i) {
      QStringList expected = one[i];
      // One pass prints [TOTALPAGES] as 0. With 3 pages, "Pagina 2 di 0" becomes "Pagina 2 di 3",
      // which is what the second pass must print.
      expected.replaceInStrings(QStringLiteral(" di 0"), QStringLiteral(" di %1").arg(one.size()));
      EXPECT_EQ(two[i], expected) << layout.name << " " << i;
    }
  }
}

// The first of two passes leaves the texts that place nothing to the
// second, unless the program's own functions are called from them: a text
// that fails ends the preparation with the message one pass gives, and a
// function of the program sees the calls of both passes.
TEST_F(ComponentTest, TheFirstOfTwoPassesLeavesTheTextsThatPlaceNothing) {
  Rows(&owner, "Righe", 12);
  TkvPage *page = report->Pages().Page(0);
  ListPage(page, "Righe", "Riga", 4);
  report->SetShowProgress(false);
  // Prepares with one or two passes, expects a failure, and gives back the error text it left.
  auto error_of = [this](bool two) {
    report->SetDoublePass(two);
    EXPECT_FALSE(report->PrepareReport());
    return report->ErrorText();
  };
  TkvView *row = page->Views[1].get();
  // Every row divides by zero. The two-pass run must fail with exactly the one-pass message.
  SetMemoText(row, "Riga [LINE# / 0]");
  const QString one_pass = error_of(false);
  EXPECT_TRUE(one_pass.contains(QStringLiteral("Divisione per zero"))) << one_pass.toStdString();
  EXPECT_EQ(error_of(true), one_pass);

  SetMemoText(row, "Riga [CONTA(LINE#)]");
  int calls = 0;
  report->OnUserFunction = CountingCalls(calls);
  report->SetDoublePass(false);
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  const int one = calls;
  EXPECT_EQ(one, 12 + 1);  // the rows, and the look for aggregates before them
  calls = 0;
  report->SetDoublePass(true);
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  // Both passes call the program's function, so two passes give 26 calls.
  EXPECT_EQ(calls, 2 * one);
  // Page(2) is the third page, rows 9 to 12, and CONTA gave its argument back.
  EXPECT_TRUE(report->EMFPages().Page(2)->Texts().contains(QStringLiteral("Riga 12")));
}

TEST_F(ComponentTest, ACancelInTheFirstOfTwoPassesEndsThePreparation) {
  FourRowsAPage(&owner, report, 5, "Pagina [PAGE#]");
  report->SetDoublePass(true);
  int passes = 0;
  // OnBeginDoc fires once per pass, so a count of 1 shows the second pass never started.
  report->OnBeginDoc = [&] { ++passes; };
  int rows = 0;
  report->ProcessMessages = [&] {
    // The sixth pump falls within the first pass, on its second page of four rows.
    if (++rows == 6) KvSharedProgressForm()->CancelButton()->Click();
  };
  EXPECT_FALSE(report->PrepareReport());
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(report->DoublePass());
  EXPECT_EQ(KvSharedProgressForm()->ModalResult(), vcl::mrCancel);
  // Without the window, a cancel in a single pass is false too.
  report->SetDoublePass(false);
  report->SetShowProgress(false);
  rows = 0;
  report->ProcessMessages = [&] {
    // With no window to click, SetTerminated(true) is the cancel.
    if (++rows == 6) report->SetTerminated(true);
  };
  EXPECT_FALSE(report->PrepareReport());
}

TEST_F(ComponentTest, EventsComeInTheirPlaces) {
  Rows(&owner, "Righe", 2);
  ListPage(report->Pages().Page(0), "Righe", "Riga", 10);
  ListPage(report->Pages().AddPage(), "Righe", "Altra", 10);
  report->SetShowProgress(false);
  QStringList log;
  report->OnBeginDoc = [&] { log << "BeginDoc"; };
  report->OnEndDoc = [&] { log << "EndDoc"; };
  report->OnBeginPage = [&](int pg) { log << QStringLiteral("BeginPage %1").arg(pg); };
  report->OnEndPage = [&](int pg) { log << QStringLiteral("EndPage %1").arg(pg); };
  report->OnProgress = [&](int n, bool page) {
    if (page) log << QStringLiteral("Progress %1").arg(n);
  };
  int drawn = 0;
  report->OnDrawObject = [&](TkvView *) { ++drawn; };
  ASSERT_TRUE(report->PrepareReport());
  // The numbers each event passes are recorded as given: BeginPage 0 then 1, EndPage 1 both times,
  // page progress 1, 1, 2.
  EXPECT_EQ(log, QStringList({"BeginDoc", "Progress 1", "BeginPage 0", "EndPage 1", "Progress 1", "BeginPage 1",
                              "EndPage 1", "Progress 2", "EndDoc"}));
  EXPECT_EQ(drawn, 6);  // two rows and a footer on each page
}

TEST_F(ComponentTest, UserFunctionsAndValuesComeFromTheEvents) {
  AddMemo(report->Pages().Page(0), 10, 10, 200, 20, "[DOPPIO(21)] [Cliente]");
  report->SetShowProgress(false);
  // The name is added to the report's values so that [Cliente] is asked of OnGetValue. DOPPIO(21)
  // gives 21 * 2 = 42.
  report->Values()->AddValue("Cliente");
  report->OnUserFunction = [](const QString &name, const rtl::Variant &p1, const rtl::Variant &, const rtl::Variant &,
                              rtl::Variant &val) {
    if (name.compare("DOPPIO", Qt::CaseInsensitive) == 0) val = rtl::Variant(p1.AsInteger() * 2);
  };
  report->OnGetValue = [](const QString &name, rtl::Variant &value) {
    if (name == "Cliente") value = rtl::Variant(QStringLiteral("Rossi"));
  };
  ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
  EXPECT_EQ(report->EMFPages().Page(0)->Texts(), QStringList({"42 Rossi"}));
}

// ---- errors and showing -----------------------------------------------------------------

// A preview that notes it was made and closes at once.
class NotedPreview : public TkvPreview {
 public:
  // Each construction adds one to *made. The OnShow handler closes a modal preview at once with
  // mrOk, so ShowReport returns without anyone clicking.
  explicit NotedPreview(int *made) : TkvPreview(nullptr) {
    ++*made;
    OnShow = [this](rtl::TObject *) {
      if (ShownModal()) SetModalResult(vcl::mrOk);
    };
  }
  // Drawing is left empty; these tests look only at which report the preview holds and how it
  // closes.
  void DrawPage(QPainter *, int, const QRect &) override {}
};

class Showing : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    // Every preview the engine opens in these tests is a NotedPreview, and last points at the
    // newest.
    KvPreviewFormClass() = [this](vcl::TComponent *) -> TkvPreview * {
      auto *p = new NotedPreview(&previews_made);
      last = p;
      return p;
    };
  }
  void TearDown() override {
    // The factory is cleared so later tests run with no preview class, as the print tests expect.
    KvPreviewFormClass() = nullptr;
    ComponentTest::TearDown();
  }
  int previews_made = 0;
  TkvPreview *last = nullptr;
};

TEST_F(Showing, AnErrorOnTheSecondPageIsShownInsteadOfThePreview) {
  Rows(&owner, "Righe", 2);
  ListPage(report->Pages().Page(0), "Righe", "Riga", 10);
  TkvPage *second = report->Pages().AddPage();
  second->AddBand(btReportTitle, 10, 20);
  // The malformed expression on the second template page is named, so the error box can report the
  // object, its band and the page.
  AddMemo(second, 10, 10, 100, 20, "[1 +]")->Name = "Conto";
  report->ShowReport();
  EXPECT_EQ(previews_made, 0);
  ASSERT_EQ(requests.size(), 1u);
  const vcl::TDialogRequest &box = requests[0];
  EXPECT_EQ(box.type, vcl::mtError);
  EXPECT_EQ(box.caption, "Errore");
  EXPECT_TRUE(box.text.startsWith(QString::fromUtf8("Si è verificato un errore durante la fase di preparazione\n")))
      << box.text.toStdString();
  EXPECT_TRUE(box.text.contains("\nOggetto: Conto\nBanda: Titolo report\n")) << box.text.toStdString();
  EXPECT_TRUE(box.text.endsWith("\nPagina: 2")) << box.text.toStdString();
  // The report is ready for the next run.
  EXPECT_EQ(report->EMFPages().Count(), 0);
  EXPECT_EQ(report->ErrorText(), QString());
}

TEST_F(Showing, AModalPreviewShowsTheReportItself) {
  Rows(&owner, "Righe", 2);
  ListPage(report->Pages().Page(0), "Righe", "Riga", 10);
  report->SetTitle("Resi");
  TkvReport *shown = nullptr;
  QString caption;
  // This test's own factory checks, while the preview is shown, that it holds the report itself,
  // has the titled caption and is the one open preview.
  KvPreviewFormClass() = [&](vcl::TComponent *) -> TkvPreview * {
    auto *p = new NotedPreview(&previews_made);
    p->OnShow = [p, &shown, &caption](rtl::TObject *) {
      shown = p->Report();
      caption = p->Caption();
      EXPECT_EQ(KvOpenPreviews().size(), 1u);
      p->SetModalResult(vcl::mrOk);
    };
    return p;
  };
  report->ShowReport();
  EXPECT_EQ(previews_made, 1);
  EXPECT_EQ(shown, report);
  EXPECT_EQ(caption, "Anteprima - Resi");
  // A modal preview leaves the open list once it closes.
  EXPECT_TRUE(KvOpenPreviews().empty());
  EXPECT_TRUE(requests.empty());
}

TEST_F(Showing, ClosingANonModalPreviewFreesOnlyItsCopy) {
  Rows(&owner, "Righe", 6);
  ListPage(report->Pages().Page(0), "Righe", "Riga", 4);
  // A non-modal preview is given a copy of the report, shown on top. Closing it frees only the
  // copy, while the report keeps its two pages.
  report->SetModalPreview(false);
  ASSERT_TRUE(report->PrepareReport());
  report->ShowPreparedReport();
  ASSERT_EQ(previews_made, 1);
  TkvReport *copy = last->Report();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, report);
  EXPECT_EQ(copy->EMFPages().Count(), 2);
  EXPECT_EQ(copy->EMFPages().Page(1)->Texts(), report->EMFPages().Page(1)->Texts());
  EXPECT_EQ(last->FormStyle(), vcl::fsStayOnTop);
  bool copy_freed = false;
  struct Watch : vcl::TComponent {
    bool *flag;
    explicit Watch(bool *f) : flag(f) {}
    void Notification(vcl::TComponent *c, vcl::TOperation op) override {
      vcl::TComponent::Notification(c, op);
      if (op == vcl::opRemove) *flag = true;
    }
  } watch(&copy_freed);
  // Watch sets its flag when the copy sends opRemove on being freed.
  copy->FreeNotification(&watch);
  last->Close();
  EXPECT_TRUE(copy_freed);
  EXPECT_TRUE(KvOpenPreviews().empty());
  // Queued events are run so anything deferred by the close has happened before the report is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(report->EMFPages().Count(), 2);
  EXPECT_EQ(report->EMFPages().Page(0)->Texts().first(), "Riga 1");
}

TEST_F(Showing, PreviewsStillOpenAreFreedAtTheEnd) {
  Rows(&owner, "Righe", 2);
  ListPage(report->Pages().Page(0), "Righe", "Riga", 4);
  report->SetModalPreview(false);
  ASSERT_TRUE(report->PrepareReport());
  report->ShowPreparedReport();
  report->ShowPreparedReport();
  ASSERT_EQ(KvOpenPreviews().size(), 2u);
  // KvFreeOpenPreviews frees both previews still open. The report keeps its single page of two
  // rows.
  KvFreeOpenPreviews();
  EXPECT_TRUE(KvOpenPreviews().empty());
  EXPECT_EQ(report->EMFPages().Count(), 1);
}

TEST_F(Showing, WithoutAPreviewNothingIsShown) {
  KvPreviewFormClass() = nullptr;
  Rows(&owner, "Righe", 2);
  ListPage(report->Pages().Page(0), "Righe", "Riga", 4);
  // With no preview class, ShowReport shows nothing and opens no dialog.
  report->ShowReport();
  EXPECT_TRUE(requests.empty());
}

// ---- interleaving and composites ------------------------------------------------------

TEST_F(ComponentTest, InterleavedPagesTakeTurnsBetweenTemplatePages) {
  Rows(&owner, "Prime", 12);
  Rows(&owner, "Seconde", 8);
  ListPage(report->Pages().Page(0), "Prime", "Prima", 4);
  ListPage(report->Pages().AddPage(), "Seconde", "Seconda", 4);
  // Prime fills 3 pages and Seconde 2, and with interleaving the two template pages take turns.
  // Footers keep the number each page had in building order: 1 to 3 for the first template, 4 and
  // 5 for the second, printed as 1, 4, 2, 5, 3.
  report->SetInterleavePages(true);
  report->SetShowProgress(false);
  ASSERT_TRUE(report->PrepareReport());
  QStringList footers;
  for (const QStringList &texts : PageTexts()) footers << texts.last();
  EXPECT_EQ(footers, QStringList({"Pagina 1", "Pagina 4", "Pagina 2", "Pagina 5", "Pagina 3"}));

  // Renumbered in two passes, the footers follow the printed order.
  report->SetRenumberInterleaved(true);
  report->SetDoublePass(true);
  ASSERT_TRUE(report->PrepareReport());
  footers.clear();
  QStringList firsts;
  for (const QStringList &texts : PageTexts()) {
    footers << texts.last();
    firsts << texts.first();
  }
  EXPECT_EQ(footers, QStringList({"Pagina 1", "Pagina 2", "Pagina 3", "Pagina 4", "Pagina 5"}));
  // The first row of each page shows the turns: rows 1, 5 and 9 of Prime, and rows 1 and 5 of
  // Seconde.
  EXPECT_EQ(firsts, QStringList({"Prima 1", "Seconda 1", "Prima 5", "Seconda 5", "Prima 9"}));
}

TEST_F(ComponentTest, ACompositeContinuesOnThePreviousPage) {
  TkvCompositeReport composite(&owner);
  // The composite gets its own do-nothing pump, as it is not the fixture's report.
  composite.ProcessMessages = [] {};
  composite.SetShowProgress(false);
  auto *first = new TkvReport(&owner);
  auto *second = new TkvReport(&owner);
  Rows(&owner, "Poche", 2);
  ListPage(first->Pages().Page(0), "Poche", "Uno", 10);
  TkvPage *p2 = second->Pages().Page(0);
  // -1 makes the second report continue on the first one's last page. Two rows each fit on one
  // page, under the first report's footer.
  p2->PrintOnPreviousPage = -1;
  p2->AddBand(btMasterData, 40, 20)->FormatStr = "Poche";
  AddMemo(p2, 40, 40, 200, 20, "Due [LINE#]");
  composite.AddReport(first);
  composite.AddReport(second);
  ASSERT_TRUE(composite.PrepareReport()) << composite.ErrorText().toStdString();
  ASSERT_EQ(composite.EMFPages().Count(), 1);
  EXPECT_EQ(composite.EMFPages().Page(0)->Texts(), QStringList({"Uno 1", "Uno 2", "Due 1", "Due 2", "Pagina 1"}));
  // Without the option the second report starts a page of its own.
  p2->PrintOnPreviousPage = 0;
  ASSERT_TRUE(composite.PrepareReport());
  EXPECT_EQ(composite.EMFPages().Count(), 2);
  // A report's own function sees the calls of both passes of a composite
  // that has none.
  SetMemoText(first->Pages().Page(0)->Views[1].get(), "Uno [CONTA(LINE#)]");
  int calls = 0;
  first->OnUserFunction = CountingCalls(calls);
  ASSERT_TRUE(composite.PrepareReport()) << composite.ErrorText().toStdString();
  const int one = calls;
  // At least the two rows call the function, plus any look for aggregates.
  EXPECT_GE(one, 2);
  calls = 0;
  composite.SetDoublePass(true);
  ASSERT_TRUE(composite.PrepareReport()) << composite.ErrorText().toStdString();
  EXPECT_EQ(calls, 2 * one);
  composite.SetDoublePass(false);
  first->OnUserFunction = nullptr;
  SetMemoText(first->Pages().Page(0)->Views[1].get(), "Uno [LINE#]");
  // A report freed meanwhile leaves the list.
  delete second;
  EXPECT_EQ(composite.Reports().size(), 1u);
  ASSERT_TRUE(composite.PrepareReport());
  EXPECT_EQ(composite.EMFPages().Count(), 1);
}

}  // namespace
