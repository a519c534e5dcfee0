// Printing finished pages with no printer installed but the PDF one: what
// reaches the file (read back with the poppler tools), copies and collation,
// ranges that print nothing, paper changes within one job, the fonts the
// template names, cancelling, and choosing a printer that cannot be used.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "report/engine/component/kvprogr.h"
#include "report/engine/component/kvslots.h"
#include "tests/platform/vcl/private_spooler.h"
#include "tests/report/engine/component/report_fixture.h"
#include "tests/report/engine/pdf_support.h"

namespace {

using namespace report;
using namespace report::testing;

// Each test prints into a file named stampa.pdf inside its own temporary directory. Tests that
// must print nothing check that this file was never made.
class Printing : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    // SetUp stops here if the temporary directory could not be made, so no test prints to a path
    // outside it.
    ASSERT_TRUE(dir.isValid());
    file = dir.filePath("stampa.pdf");
    // The printer is pointed at the file before any report is built, so every job a test opens
    // lands in this one file and the next job replaces it.
    printer.PrintTo(file);
  }

  // A report of `pages` pages of four rows each.
  void Pages(int pages) {
    // Rows makes pages * 4 rows and ListPage puts four on a page. For example, Pages(3) gives 12
    // rows on 3 pages, and the count is asserted so every test starts from a known number of
    // prepared pages.
    Rows(&owner, "Righe", pages * 4);
    ListPage(report->Pages().Page(0), "Righe", "Riga", 4);
    report->SetShowProgress(false);
    ASSERT_TRUE(report->PrepareReport()) << report->ErrorText().toStdString();
    ASSERT_EQ(report->EMFPages().Count(), pages);
  }

  // The footer of every printed page.
  QStringList PrintedFooters() {
    QStringList out;
    // A PDF page with no text gives an empty string. The list therefore keeps one entry per
    // printed page, and its length counts the sheets.
    for (const QStringList &page : PdfPages(file)) out << (page.isEmpty() ? QString() : page.last());
    return out;
  }

  QTemporaryDir dir;
  QString file;
  PdfPrinterScope printer;
};

TEST_F(Printing, EachPageReachesThePdfAsTextOnItsOwnPage) {
  ASSERT_NO_FATAL_FAILURE(Pages(3));
  report->SetTitle("Giacenze");
  // No preview in this program: printing needs none.
  ASSERT_FALSE(static_cast<bool>(KvPreviewFormClass()));
  int after = 0;
  report->OnAfterPrint = [&] { ++after; };
  // The arguments are first page, last page, copies and collate, as PrintFirst, PrintLast,
  // PrintCopies and PrintCollate read them back in the next test.
  report->PrintPreparedReport(1, 3, 1, false);
  EXPECT_EQ(after, 1);
  const std::vector<QStringList> pages = PdfPages(file);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], QStringList({"Riga 1", "Riga 2", "Riga 3", "Riga 4", "Pagina 1"}));
  EXPECT_EQ(pages[1], QStringList({"Riga 5", "Riga 6", "Riga 7", "Riga 8", "Pagina 2"}));
  EXPECT_EQ(pages[2], QStringList({"Riga 9", "Riga 10", "Riga 11", "Riga 12", "Pagina 3"}));
  // 595 x 842 points is A4 (210 x 297 mm at 72 points to the inch) for each of the three pages.
  EXPECT_EQ(PdfPageSizes(file, 3), QStringList({"595 x 842", "595 x 842", "595 x 842"}));
  // pdfinfo reads the title from the document information, where the report's title comes after a
  // prefix.
  EXPECT_TRUE(RunTool("pdfinfo", {file}).contains("Tarvenquill: Giacenze"));
}

TEST_F(Printing, CopiesComePageByPageOrCollated) {
  ASSERT_NO_FATAL_FAILURE(Pages(5));
  std::vector<int> percent;
  report->OnProgress = [&](int n, bool page) {
    if (!page) percent.push_back(n);
  };
  // Page 99 lies past the last page, so pages 2 to 5 print, two copies each, and without collation
  // each page comes twice in a row. The eight sheets step the percent by 100 / 8 = 12.5, cut to
  // whole numbers: 12, 25, 37, ... 100.
  report->PrintPreparedReport(2, 99, 2, false);
  EXPECT_EQ(PrintedFooters(), QStringList({"Pagina 2", "Pagina 2", "Pagina 3", "Pagina 3", "Pagina 4", "Pagina 4",
                                           "Pagina 5", "Pagina 5"}));
  EXPECT_EQ(percent, std::vector<int>({12, 25, 37, 50, 62, 75, 87, 100}));
  report->PrintPreparedReport(2, 99, 2, true);
  EXPECT_EQ(PrintedFooters(), QStringList({"Pagina 2", "Pagina 3", "Pagina 4", "Pagina 5", "Pagina 2", "Pagina 3",
                                           "Pagina 4", "Pagina 5"}));
  // The range is kept as it was asked for, with 99 and not the 5 actually printed.
  EXPECT_EQ(report->PrintFirst(), 2);
  EXPECT_EQ(report->PrintLast(), 99);
  EXPECT_EQ(report->PrintCopies(), 2);
  EXPECT_TRUE(report->PrintCollate());
}

TEST_F(Printing, AnEmptyRangeOrNoCopiesOpensNoJob) {
  ASSERT_NO_FATAL_FAILURE(Pages(2));
  int before = 0;
  report->OnBeforePrint = [&](bool &) { ++before; };
  // Three requests that print nothing: first page after last, zero copies, and a range starting
  // past the last page.
  report->PrintPreparedReport(3, 2, 1, false);
  report->PrintPreparedReport(1, 2, 0, true);
  report->PrintPreparedReport(5, 9, 1, false);
  EXPECT_FALSE(QFile::exists(file));
  // A refusal before printing opens none either.
  report->OnBeforePrint = [](bool &go_on) { go_on = false; };
  report->PrintPreparedReport(1, 2, 1, false);
  EXPECT_FALSE(QFile::exists(file));
  // OnBeforePrint still fired for each of the three empty requests. The refusal ran its own
  // handler, not the counter.
  EXPECT_EQ(before, 3);
}

TEST_F(Printing, APaperChangeStaysInTheSameFile) {
  Rows(&owner, "Righe", 2);
  ListPage(report->Pages().Page(0), "Righe", "A4", 10);
  TkvPage *small = report->Pages().AddPage();
  // PaperWidth and PaperHeight are in tenths of a millimetre, 148 x 210 mm. The check below
  // expects this page 595 wide and 420 high, laid on its side.
  small->PaperSize = 11;  // A5
  small->PaperWidth = 1480;
  small->PaperHeight = 2100;
  small->Orientation = 1;
  ListPage(small, "Righe", "A5", 4);
  TkvPage *again = report->Pages().AddPage();
  ListPage(again, "Righe", "Di nuovo", 10);
  report->SetShowProgress(false);
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages().Count(), 3);
  report->PrintPreparedReport(1, 3, 1, false);
  // One file holds all three sizes, so the A5 page changes paper within the same job and does not
  // open a second one.
  EXPECT_EQ(PdfPageSizes(file, 3), QStringList({"595 x 842", "595 x 420", "595 x 842"}));
  const std::vector<QStringList> pages = PdfPages(file);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].first(), "A4 1");
  EXPECT_EQ(pages[1].first(), "A5 1");
  EXPECT_EQ(pages[2].first(), "Di nuovo 1");
}

TEST_F(Printing, TextIsSetInTheMetricTwinsOfTheTemplatesFonts) {
  TkvPage *page = report->Pages().Page(0);
  page->AddBand(btReportTitle, 40, 120);
  // This memo keeps the default font. The checks below expect Liberation Sans, Serif and Mono in
  // the file for the three memos.
  AddMemo(page, 40, 40, 300, 30, "Testo in Arial");
  auto *serif = AddMemo(page, 40, 80, 300, 30, "Testo in Times");
  serif->Font.SetName("Times New Roman");
  auto *mono = AddMemo(page, 40, 120, 300, 30, "Testo in Courier");
  mono->Font.SetName("Courier New");
  report->SetShowProgress(false);
  ASSERT_TRUE(report->PrepareReport());
  report->PrintPreparedReport(1, 1, 1, false);
  const QString fonts = PdfFonts(file);
  EXPECT_TRUE(fonts.contains("LiberationSans")) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains("LiberationSerif")) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains("LiberationMono")) << fonts.toStdString();
  EXPECT_EQ(PdfPages(file)[0], QStringList({"Testo in Arial", "Testo in Times", "Testo in Courier"}));
}

TEST_F(Printing, ACancelAbortsTheJob) {
  ASSERT_NO_FATAL_FAILURE(Pages(4));
  report->SetShowProgress(true);
  report->OnProgress = nullptr;
  int after = 0;
  report->OnAfterPrint = [&] { ++after; };
  QStringList labels;
  // ProcessMessages runs while printing with the progress window shown. The cancel is clicked on
  // its second call, after the first page has begun.
  report->ProcessMessages = [&] {
    TProgressForm *form = KvSharedProgressForm();
    labels << form->Label()->Caption();
    if (labels.size() == 2) form->CancelButton()->Click();
  };
  report->PrintPreparedReport(1, 4, 1, false);
  // A cancelled job raises no OnAfterPrint, leaves no file behind and hides the shared progress
  // window.
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_EQ(labels.first(), "Pagina in stampa:  1");
  EXPECT_FALSE(KvSharedProgressForm()->Visible());
}

// Printed to a spooler's queue and cancelled with "Annulla" in the progress
// window: the queue is given nothing. Printed to the end, it is given one
// job holding every page.
TEST_F(Printing, ACancelledPrintReachesNoSpoolerQueue) {
  orbisca::testing::PrivateSpooler spooler;
  const QString why = spooler.Start();
  // Start gives back a reason when the private spooler cannot run, and the test is skipped rather
  // than failed.
  if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
  ASSERT_NO_FATAL_FAILURE(Pages(4));
  vcl::TPrinterDevice queue;
  queue.Name = QStringLiteral("banco");
  queue.DpiX = queue.DpiY = 300;
  // Paper 9 named A4, 210 x 297 mm in tenths, is the only paper of the queue and its default.
  queue.Papers = {{9, QStringLiteral("A4"), 2100, 2970}};
  queue.DefaultMode.PaperSize = 9;
  // SetPrinter gives back the printer it replaces, the PDF one. It is kept so it can be put back
  // at the end, and the global settings are told of each change.
  std::unique_ptr<vcl::TPrinter> pdf = vcl::SetPrinter(std::make_unique<vcl::TPrinter>(std::vector{queue}));
  GlobalPrinterSettings()->SetPrinter(vcl::Printer());

  report->SetShowProgress(true);
  report->OnProgress = nullptr;
  int labels = 0;
  report->ProcessMessages = [&] {
    if (++labels == 2) KvSharedProgressForm()->CancelButton()->Click();
  };
  report->PrintPreparedReport(1, 4, 1, false);
  // The pump ran at least twice, so the cancel was clicked during the job.
  EXPECT_GE(labels, 2);
  EXPECT_TRUE(spooler.Jobs().empty());

  // A pump that does nothing lets the second print run to its end.
  report->ProcessMessages = [] {};
  report->PrintPreparedReport(1, 4, 1, false);
  const auto jobs = spooler.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  QFile received(dir.filePath(QStringLiteral("ricevuta.pdf")));
  ASSERT_TRUE(received.open(QIODevice::WriteOnly));
  // The spooled bytes are written to a file so PdfPages can read the four pages back.
  received.write(jobs[0].document);
  received.close();
  const auto pages = PdfPages(received.fileName());
  EXPECT_EQ(pages.size(), 4u);

  // The PDF printer and the settings are put back, so later tests print into their file again.
  vcl::SetPrinter(std::move(pdf));
  GlobalPrinterSettings()->SetPrinter(vcl::Printer());
}

TEST_F(Printing, APrinterThatCannotBeUsedIsReportedAndTheOldOneStays) {
  TPrinterSettings *settings = GlobalPrinterSettings();
  const int before = settings->PrinterIndex();
  // Index 99 is refused with one error box, and the printer index stays as it was.
  EXPECT_FALSE(report->SelectPrinter(before, 99));
  EXPECT_EQ(settings->PrinterIndex(), before);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].text, QString::fromUtf8("La stampante selezionata non è valida"));
  EXPECT_EQ(requests[0].caption, "Errore");
  // The layout printer can always be chosen; the pages take its paper.
  EXPECT_TRUE(report->SelectPrinter(before, settings->VirtualIndex()));
  EXPECT_TRUE(settings->IsVirtual());
  EXPECT_EQ(report->Pages().Page(0)->PrinterGeometry.OffsetLeft96, 18);
  // The old printer is chosen again so later tests start from it.
  EXPECT_TRUE(report->SelectPrinter(settings->VirtualIndex(), before));
}

}  // namespace
