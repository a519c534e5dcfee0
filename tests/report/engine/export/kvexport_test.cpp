// Exporting finished pages: the order and fonts in which the walk hands
// texts to a filter, the text grid and the RTF document byte for byte, and
// export to a file that is replaced only by a finished export.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

#include "platform/rtl/cp1252.h"
#include "report/engine/component/kvexport.h"
#include "report/engine/component/kvprogr.h"
#include "report/engine/component/kvreport.h"
#include "report/engine/export/kvexpdlg.h"
#include "report/engine/export/kvrtfexp.h"
#include "report/engine/export/kvtxtexp.h"
#include "report/engine/expr/kvfunclib.h"
#include "report/engine/model/kvglobals.h"

namespace {

using namespace report;

// Seen is one OnText call as a filter received it: the position, the text, and the font's face,
// height, bold and italic flags and colour.
struct Seen {
  int x, y;
  QString text, face;
  int height;
  bool bold, italic;
  vcl::TColor color;
};

// Recorder logs each page's start with its size, each page's end and the document's end, and keeps
// every text, so tests can check the order and fonts the walk delivers.
class Recorder : public TkvExportFilter {
 public:
  using TkvExportFilter::TkvExportFilter;
  void OnBeginPage(int w, int h) override { log << QString("page %1x%2").arg(w).arg(h); }
  void OnEndPage() override { log << "end page"; }
  void OnEndDoc() override { log << "end doc"; }
  void OnText(int x, int y, const QString &text, vcl::TFont *f) override {
    // The font's values are copied during the call, so the record does not depend on f once OnText
    // returns.
    seen.push_back({x, y, text, f->Name(), f->Height(), f->Style().Contains(vcl::fsBold),
                    f->Style().Contains(vcl::fsItalic), f->Color()});
  }
  QStringList log;
  std::vector<Seen> seen;
};

// The report belongs to owner. out is the memory stream every filter in these tests writes to.
class ExportTest : public ::testing::Test {
 protected:
  vcl::TComponent owner{nullptr};
  TkvReport *report = new TkvReport(&owner);
  rtl::TMemoryStream out;

  // KvExportCancelled is one shared flag. Clearing it before each test keeps a cancel from another
  // test from cutting this walk short.
  void SetUp() override { KvExportCancelled() = false; }

  // A finished page to draw texts on.
  vcl::TCanvas *NewPage() {
    // NewPage adds a finished page built from the report's first template page and sets 13-pixel
    // Arial as its starting font.
    TkvEMFPage *page = report->EMFPages().Add(*report->Pages().Page(0));
    page->Canvas->Font()->SetName("Arial");
    page->Canvas->Font()->SetHeight(-13);
    return page->Canvas.get();
  }
  // Tests call Finish after drawing and before exporting.
  void Finish() { report->EMFPages().CloseFrom(0); }
  // Bytes copies the whole of the stream's contents.
  QByteArray Bytes() { return QByteArray(static_cast<const char *>(out.Memory()), int(out.Size())); }
};

// The three texts on page 1 are drawn out of order. The walk sorts them by y and then by x:
// "sopra" at y 20 comes first, then "sinistra" at x 10 and "destra" at x 200 on y 100.
TEST_F(ExportTest, WalkHandsTextsTopToBottomThenLeftToRightWithTheirFonts) {
  vcl::TCanvas *c = NewPage();
  c->TextOut(200, 100, "destra");
  c->Font()->SetStyle(vcl::TFontStyles() + vcl::fsBold + vcl::fsItalic);
  c->Font()->SetColor(vcl::clRed);
  c->TextOut(10, 100, "sinistra");
  c->Font()->SetStyle(vcl::TFontStyles());
  c->Font()->SetColor(vcl::clBlack);
  c->Font()->SetName("Courier New");
  c->TextOut(400, 20, "sopra");
  NewPage()->TextOut(0, 0, "seconda");
  Finish();

  Recorder filter(&out);
  std::vector<int> progress;
  KvExportPages(report->EMFPages(), filter, [&](int n) { progress.push_back(n); });

  ASSERT_EQ(filter.seen.size(), 4u);
  EXPECT_EQ(filter.seen[0].text, "sopra");
  EXPECT_EQ(filter.seen[1].text, "sinistra");
  EXPECT_EQ(filter.seen[2].text, "destra");
  EXPECT_EQ(filter.seen[3].text, "seconda");
  EXPECT_EQ(filter.seen[1].x, 10);
  EXPECT_EQ(filter.seen[1].y, filter.seen[2].y);
  // The recorded face is the one the drawing got (a metric twin may stand
  // in for the named one); the two faces stay apart.
  EXPECT_NE(filter.seen[0].face, filter.seen[2].face);
  EXPECT_EQ(filter.seen[1].face, filter.seen[2].face);
  EXPECT_TRUE(filter.seen[1].bold);
  EXPECT_TRUE(filter.seen[1].italic);
  EXPECT_EQ(vcl::ColorToRGB(filter.seen[1].color), vcl::ColorToRGB(vcl::clRed));
  EXPECT_FALSE(filter.seen[2].face.isEmpty());
  EXPECT_FALSE(filter.seen[2].bold);
  EXPECT_EQ(filter.seen[2].height, -13);
  const int w = report->EMFPages().Page(0)->Picture->Width();
  const int h = report->EMFPages().Page(0)->Picture->Height();
  const QString size = QString("page %1x%2").arg(w).arg(h);
  // Every page is bracketed by its begin and end entries, and the document's end comes once, after
  // the last page.
  EXPECT_EQ(filter.log, QStringList({size, "end page", size, "end page", "end doc"}));
  // The progress callback receives the 1-based number of each page the walk has finished.
  EXPECT_EQ(progress, std::vector<int>({1, 2}));
}

// The callback cancels after page 1, so page 2 is never walked. The document is still ended, and
// the flag is cleared for the tests that follow.
TEST_F(ExportTest, CancelledWalkStopsBeforeTheNextPageAndStillEndsTheDocument) {
  NewPage()->TextOut(0, 0, "uno");
  NewPage()->TextOut(0, 0, "due");
  Finish();
  Recorder filter(&out);
  KvExportPages(report->EMFPages(), filter, [](int) { KvExportCancelled() = true; });
  ASSERT_EQ(filter.seen.size(), 1u);
  EXPECT_EQ(filter.log.last(), "end doc");
  KvExportCancelled() = false;
}

// Filters are found by their description. Registering an already listed class under a new mask is
// refused, and so is registering without a class.
TEST(ExportFilterRegistry, TextAndRichFiltersAreListedOnceWithTheirMasks) {
  const TkvExportFilterInfo *text = KvFindExportFilter("File di testo ASCII (*.txt)");
  const TkvExportFilterInfo *rich = KvFindExportFilter("File RTF - Word compatibile (*.rtf)");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(rich, nullptr);
  EXPECT_EQ(text->FilterExt, "*.txt");
  EXPECT_EQ(rich->FilterExt, "*.rtf");
  EXPECT_FALSE(KvRegisterExportFilter(text->FilterClass, text->FilterDesc, "*.doc"));
  EXPECT_FALSE(KvRegisterExportFilter({}, "Senza classe", "*.x"));
  EXPECT_LE(static_cast<int>(KvExportFilters().size()), kvMaxExportFilters);
}

// ---- text ------------------------------------------------------------------

TEST_F(ExportTest, TextAtTheCornerIsTheFirstLineAndTheOnlyOne) {
  NewPage()->TextOut(0, 0, "Totale");
  Finish();
  TkvTextExportFilter filter(&out);
  // With these options, a text at the page's corner gives one line with no padding, no blank lines
  // and no form feed.
  filter.Options = {false, false, false, false, 132};
  KvExportPages(report->EMFPages(), filter);
  EXPECT_EQ(Bytes(), QByteArray("Totale\r\n"));
}

TEST_F(ExportTest, TextGridKeepsColumnsLinesAndPageBreaks) {
  // 794 / 132 pixels a column: x 100 is column 17, x 200 column 33.
  vcl::TCanvas *c = NewPage();
  // "Prezzo" is drawn before "Testata", but on a shared line texts are placed by column, not by
  // drawing order.
  c->TextOut(200, 40, "Prezzo");
  c->TextOut(100, 40, "Testata");
  c->TextOut(100, 70, "Città €");  // two lines of 15 pixels further down
  NewPage()->TextOut(100, 10, "Fine");
  Finish();
  TkvTextExportFilter filter(&out);
  KvExportPages(report->EMFPages(), filter);
  const QByteArray pad(16, ' ');
  // "Testata" fills columns 17 to 23, so 33 - 17 - 7 = 9 spaces bring "Prezzo" to column 33. Each
  // page ends with a form feed between CRLFs, and the line is written in code page 1252.
  QByteArray expected = pad + "Testata" + QByteArray(33 - 17 - 7, ' ') + "Prezzo\r\n\r\n" + pad +
                        rtl::ToCp1252("Città €") + "\r\n\f\r\n" + pad + "Fine\r\n\f\r\n";
  EXPECT_EQ(Bytes(), expected);

  // Without the left margin the page starts at its leftmost text; with the
  // top margin the space above the first text becomes blank lines.
  out.Clear();
  // Without the left margin, "Testata" moves to column 1 and "Prezzo" keeps its nine-space gap.
  // "Testata" sits at y 40, three blank lines down. Page 2 follows with no form feed and one blank
  // line before "Fine" at y 10.
  filter.Options = {false, false, true, false, 132};
  KvExportPages(report->EMFPages(), filter);
  expected = "\r\n\r\n\r\nTestata" + QByteArray(33 - 17 - 7, ' ') + "Prezzo\r\n\r\n" + rtl::ToCp1252("Città €") +
             "\r\n\r\nFine\r\n";
  EXPECT_EQ(Bytes(), expected);
}

// Here the line is 200 columns wide. The 300 x's starting at x 700 do not widen it, and texts
// beyond the right edge or far below the page are dropped.
TEST_F(ExportTest, TextOutsideTheGridIsLeftOutWithoutHarm) {
  vcl::TCanvas *c = NewPage();
  c->TextOut(-50, 0, "Margine");
  c->TextOut(2000, 0, "Fuori");
  c->TextOut(700, 0, QString(300, 'x'));
  c->TextOut(0, 100000, "Lontano");
  Finish();
  TkvTextExportFilter filter(&out);
  filter.Options = {false, true, false, true, 132};
  KvExportPages(report->EMFPages(), filter);
  const QList<QByteArray> lines = Bytes().split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("Margine"));
  EXPECT_EQ(lines[0].size(), 200 + 1);  // the grid's width and the carriage return
  EXPECT_FALSE(Bytes().contains("Lontano"));
  EXPECT_FALSE(Bytes().contains("Fuori"));
}

// ---- rich text -------------------------------------------------------------

TEST_F(ExportTest, RichTextDocumentByteForByte) {
  vcl::TCanvas *c = NewPage();
  // A 10-point font is written as \fs20, because RTF sizes are in half points.
  c->Font()->SetSize(10);
  // Braces in the text are escaped as \{ and \} so they are not read as RTF groups.
  c->TextOut(100, 38, "Testata {1}");
  c->Font()->SetColor(vcl::clWhite);
  c->Font()->SetStyle(vcl::TFontStyles() + vcl::fsBold);
  c->TextOut(300, 38, "Bianco");
  c->Font()->SetColor(vcl::clBlack);
  c->Font()->SetStyle(vcl::TFontStyles());
  c->TextOut(100, 80, "Sotto");
  NewPage()->TextOut(0, 38, "Due");
  Finish();
  {
    TkvRichExportFilter filter(&out);
    // PageBreak puts \page between the pages.
    filter.Options.PageBreak = true;
    // Each filter lives in its own block, so it is gone before the stream is read.
    KvExportPages(report->EMFPages(), filter);
  }
  // The face the pages recorded: "Arial" itself or a metric twin, which
  // then joins the font table after "Arial".
  Recorder faces(&out);
  // A second walk with a Recorder shows which face the pages actually drew with, because the
  // expected font table depends on it.
  KvExportPages(report->EMFPages(), faces);
  const QByteArray face = rtl::ToCp1252(faces.seen[0].face);
  // If that face is not Arial, it is entry 1 in the font table, and texts refer to \f1.
  const QByteArray f = face == "Arial" ? "\\f0" : "\\f1";
  const QByteArray table = face == "Arial" ? "{\\f0 Arial}" : "{\\f0 Arial}{\\f1 " + face + "}";

  // Texts are placed by their base line, about 11 pixels below the top
  // drawn at 38: 11 pixels below the 10 mm (37.8 pixel) top margin give
  // one 11-pixel filler above the first line of each page. The next line 42 pixels below is 42 - 15 = 27 pixels
  // of fillers (16 + 11). 100 pixels less the 10 mm left margin gives a
  // tab stop at 1500 - 567 twips.
  const QByteArray expected =
      "{\\rtf1\\ansi\r\n\\margl567\\margr567\\margt567\\margb850\r\n"
      "{\\fonttbl" +
      table +
      "}\r\n{\\colortbl;\\red0\\green0\\blue0;}\r\n"
      "{\\f0\\fs14 \\par}\r\n"
      "\\pard\\tx933\\tx3932{{\\tab" +
      f +
      "\\fs20\\cf1 Testata \\{1\\}}"
      "{\\tab" +
      f +
      "\\fs20\\b\\cf1 Bianco}\\par}\r\n"
      "{\\f0\\fs20 \\par}\r\n{\\f0\\fs14 \\par}\r\n"
      "\\pard\\tx933{{\\tab" +
      f +
      "\\fs20\\cf1 Sotto}\\par}\r\n"
      "\\page\r\n{\\f0\\fs14 \\par}\r\n"
      "\\pard\\tx-567{{\\tab" +
      f + "\\fs20\\cf1 Due}\\par}\\par}";
  // Comparing as std::string makes a failure print both documents.
  EXPECT_EQ(Bytes().toStdString(), expected.toStdString());
}

// "Uno" and "Due" are 62 pixels apart, so filler paragraphs fill the gap. With RemoveLineSpacing,
// none of them is written.
TEST_F(ExportTest, RichTextFillsTheSpaceBetweenLinesUnlessAskedNotTo) {
  vcl::TCanvas *c = NewPage();
  c->TextOut(0, 38, "Uno");
  c->TextOut(0, 100, "Due");
  Finish();
  {
    TkvRichExportFilter filter(&out);
    KvExportPages(report->EMFPages(), filter);
  }
  EXPECT_TRUE(Bytes().contains("{\\f0\\fs20 \\par}"));
  out.Clear();
  {
    TkvRichExportFilter filter(&out);
    filter.Options.RemoveLineSpacing = true;
    KvExportPages(report->EMFPages(), filter);
  }
  EXPECT_FALSE(Bytes().contains(" \\par}")) << Bytes().toStdString();
}

// Letters beyond ASCII travel as escapes, so that a reader that knows
// nothing of the writer's code page (here unrtf, reading the file as any
// word processor would) shows every one of them.
TEST_F(ExportTest, RichTextKeepsEveryLetterBeyondAscii) {
  const QString text = "Perché € Quantità Ωμέγα 日本 {x}";
  NewPage()->TextOut(0, 38, text);
  Finish();
  {
    TkvRichExportFilter filter(&out);
    KvExportPages(report->EMFPages(), filter);
  }
  const QByteArray rtf = Bytes();
  // The page may hand the text over in pieces, one per font that draws it.
  for (const char *escaped :
       {"Perch\\'e9 \\'80 Quantit\\'e0", "\\u937?\\u956?\\u941?\\u947?\\u945?", "\\u26085?\\u26412?"})
    EXPECT_TRUE(rtf.contains(escaped)) << escaped << "\n" << rtf.toStdString();
  // No byte of the document is above 0x7F.
  for (const char c : rtf) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << rtf.toStdString();

  QTemporaryDir dir;
  QFile file(dir.filePath("elenco.rtf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(rtf);
  file.close();
  QProcess unrtf;
  // unrtf renders the file as HTML. The plain text of that HTML is compared with whitespace
  // removed, since the text may arrive in pieces with different spacing.
  unrtf.start("unrtf", {"--html", file.fileName()});
  ASSERT_TRUE(unrtf.waitForFinished(30000)) << "unrtf is needed (scripts/setup installs it)";
  ASSERT_EQ(unrtf.exitCode(), 0);
  const QString shown = QTextDocumentFragment::fromHtml(QString::fromUtf8(unrtf.readAllStandardOutput())).toPlainText();
  const QRegularExpression blanks("\\s+");
  EXPECT_TRUE(QString(shown).remove(blanks).contains(QString(text).remove(blanks))) << shown.toStdString();
}

// ---- export to a file ------------------------------------------------------

// The options dialogs are modal; these answer for them.
class Refusing : public TkvTextExportFilter {
 public:
  using TkvTextExportFilter::TkvTextExportFilter;
  // ShowOptions stands in for the modal dialog. Returning false refuses the export.
  bool ShowOptions() override { return false; }
};
class Accepting : public TkvTextExportFilter {
 public:
  using TkvTextExportFilter::TkvTextExportFilter;
  bool ShowOptions() override { return true; }
};

TEST_F(ExportTest, ExportReplacesTheFileOnlyWhenItFinishes) {
  QTemporaryDir dir;
  const QString name = dir.filePath("elenco.txt");
  {
    QFile old(name);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("vecchio");
  }
  TkvPage *page = report->Pages().Page(0);
  page->AddBand(btReportTitle, 40, 20);
  SetMemoText(page->Add<TkvMemoView>(0, 40, 200, 20), "Elenco giacenze");

  // A refused export returns false, leaves the old file's contents as they were and leaves no
  // other file behind.
  EXPECT_FALSE(KvExportTo(
      report, [](rtl::TStream *s) { return std::make_unique<Refusing>(s); }, name));
  QFile kept(name);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "vecchio");
  kept.close();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

  // An accepted export prepares the report's one page and replaces the file with its text, which
  // ends in a form feed. The folder still holds only that file.
  ASSERT_TRUE(KvExportTo(
      report, [](rtl::TStream *s) { return std::make_unique<Accepting>(s); }, name, TkvTextExportFilter::kDescription));
  EXPECT_EQ(report->EMFPages().Count(), 1);
  QFile done(name);
  ASSERT_TRUE(done.open(QIODevice::ReadOnly));
  const QByteArray text = done.readAll();
  EXPECT_TRUE(text.contains("Elenco giacenze\r\n")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("\f\r\n"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

class PlainRich : public TkvRichExportFilter {
 public:
  using TkvRichExportFilter::TkvRichExportFilter;
  bool ShowOptions() override { return true; }
};

TEST_F(ExportTest, RichTextNamesTheTemplatesFontsNotTheirStandIns) {
  QTemporaryDir dir;
  const QString name = dir.filePath("elenco.rtf");
  TkvPage *page = report->Pages().Page(0);
  page->AddBand(btReportTitle, 40, 100);
  // Each memo is a 300 by 20 row of the title band, placed at y with its own font face.
  auto memo = [&](int y, const QString &face, const QString &text) {
    auto *m = page->Add<TkvMemoView>(0, y, 300, 20);
    m->Font.SetName(face);
    SetMemoText(m, text);
  };
  memo(40, "Arial", "Elenco giacenze");
  memo(60, "Courier New", "Codice");
  memo(80, "Times New Roman", "Nota");
  ASSERT_TRUE(KvExportTo(
      report, [](rtl::TStream *s) { return std::make_unique<PlainRich>(s); }, name, TkvRichExportFilter::kDescription,
      false));
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray rtf = file.readAll();
  // The font table lists the faces the template named, in the order they were used.
  EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0 Arial}{\\f1 Courier New}{\\f2 Times New Roman}}")) << rtf.toStdString();
  EXPECT_FALSE(rtf.contains("Liberation")) << rtf.toStdString();
}

}  // namespace

namespace {

using namespace report;

// Store returns an error text, or an empty one on success. While any field is refused, nothing is
// stored, so the unchecked PageBreak and the 39 columns are both ignored.
TEST(ExportOptionsForms, FieldsStoreOnlyWhenEveryNumberHolds) {
  TTextFilterForm text;
  EXPECT_EQ(text.Caption(), "Esportazione in formato testo.");
  EXPECT_EQ(text.Columns->Text(), "132");
  EXPECT_TRUE(text.PageBreak->Checked());
  EXPECT_TRUE(text.LeftMargin->Checked());
  EXPECT_FALSE(text.TopMargin->Checked());
  TkvTextExportOptions options;
  text.Columns->SetText("39");
  text.PageBreak->SetChecked(false);
  EXPECT_FALSE(text.Store(options).isEmpty());
  EXPECT_TRUE(options.PageBreak);  // a refused field changes nothing
  EXPECT_EQ(options.Columns, 132);
  text.Columns->SetText("80");
  EXPECT_TRUE(text.Store(options).isEmpty());
  EXPECT_EQ(options.Columns, 80);
  EXPECT_FALSE(options.PageBreak);

  // The arrows step the number typed, within the field's range.
  // A click on the upper arrow steps up, on the lower one down.
  auto press = [](vcl::TUpDown *arrows, const char *which) {
    // A click at a quarter of the arrows' height hits the upper arrow, and one at three quarters
    // hits the lower.
    const bool up = QLatin1String(which) == QLatin1String("up");
    const int y = up ? arrows->Height() / 4 : arrows->Height() * 3 / 4;
    QTest::mouseClick(arrows->Handle(), Qt::LeftButton, Qt::NoModifier, QPoint(arrows->Width() / 2, y));
  };
  text.Columns->SetText("132");
  press(text.ColumnsUpDown, "up");
  // 132 is the column count's upper bound, so the up arrow leaves it unchanged.
  EXPECT_EQ(text.Columns->Text(), "132");
  press(text.ColumnsUpDown, "down");
  EXPECT_EQ(text.Columns->Text(), "131");
  text.Columns->SetText("12");
  press(text.ColumnsUpDown, "down");
  // Stepping down from 12, which is below the range, gives the lower bound of 40.
  EXPECT_EQ(text.Columns->Text(), "40");
  EXPECT_EQ(text.ColumnsUpDown->Left(), text.Columns->Left() + text.Columns->Width());

  TRichFilterForm rich;
  EXPECT_EQ(rich.Caption(), "Esportazione in formato RTF.");
  // The fourth margin, shown as 15, steps up to 16. At 0 the down arrow does nothing.
  press(rich.MarginUpDowns[3], "up");
  EXPECT_EQ(rich.Margins[3]->Text(), "16");
  rich.Margins[3]->SetText("0");
  press(rich.MarginUpDowns[3], "down");
  EXPECT_EQ(rich.Margins[3]->Text(), "0");
  rich.Margins[3]->SetText("15");
  EXPECT_EQ(rich.Margins[3]->Text(), "15");
  TkvRichExportOptions twips;
  rich.Margins[0]->SetText("dieci");
  EXPECT_FALSE(rich.Store(twips).isEmpty());
  rich.Margins[0]->SetText("20");
  rich.RemoveLineSpacing->SetChecked(true);
  EXPECT_TRUE(rich.Store(twips).isEmpty());
  // Margins are typed in millimetres and stored in twips: 20 mm × 56.7 = 1134, 10 mm gives 567,
  // and 15 mm gives 850.5.
  EXPECT_EQ(twips.LeftMargin, 1134);
  EXPECT_EQ(twips.TopMargin, 567);
  EXPECT_EQ(twips.BottomMargin, 850);  // 850.5 rounds to even
  EXPECT_TRUE(twips.RemoveLineSpacing);
}

}  // namespace

namespace {

// Doubler answers to two names. Its result is the first argument times 2 for "doppio", or 3 for
// "Triplo", times the factor the library was built with.
class Doubler : public report::TkvFunctionLibrary {
 public:
  explicit Doubler(int factor) : factor_(factor) { SetNames({"Triplo", "doppio"}); }
  void DoFunction(int index, const rtl::Variant &p1, const rtl::Variant &, const rtl::Variant &,
                  rtl::Variant &result) override {
    // index is the position of the called name in Names, so the name picks the multiplier.
    result = rtl::Variant(p1.AsInteger() * (Names()[index] == "doppio" ? 2 : 3) * factor_);
  }

 private:
  int factor_;
};

// The factor-1 library was added first, so it answers: "DOPPIO" with 4 × 2 = 8 and "triplo" with 4
// × 3 = 12. A name that no library knows returns false.
TEST(FunctionLibraries, FirstLibraryThatKnowsTheNameIgnoringCaseAnswers) {
  report::KvClearFunctionLibraries();
  ASSERT_TRUE(report::KvAddFunctionLibrary(std::make_unique<Doubler>(1)));
  ASSERT_TRUE(report::KvAddFunctionLibrary(std::make_unique<Doubler>(10)));
  rtl::Variant result;
  ASSERT_TRUE(report::KvCallLibraryFunction("DOPPIO", rtl::Variant(4), {}, {}, result));
  EXPECT_EQ(result.AsInteger(), 8);
  ASSERT_TRUE(report::KvCallLibraryFunction("triplo", rtl::Variant(4), {}, {}, result));
  EXPECT_EQ(result.AsInteger(), 12);
  EXPECT_FALSE(report::KvCallLibraryFunction("Quadruplo", rtl::Variant(4), {}, {}, result));
  // Libraries can be added up to kvMaxFunctionLibraries, and one more is refused. The list is
  // cleared at the start and end so no other test sees these libraries.
  for (int i = 2; i < report::kvMaxFunctionLibraries; ++i)
    EXPECT_TRUE(report::KvAddFunctionLibrary(std::make_unique<Doubler>(i)));
  EXPECT_FALSE(report::KvAddFunctionLibrary(std::make_unique<Doubler>(99)));
  report::KvClearFunctionLibraries();
  EXPECT_FALSE(report::KvCallLibraryFunction("doppio", rtl::Variant(4), {}, {}, result));
}

}  // namespace
