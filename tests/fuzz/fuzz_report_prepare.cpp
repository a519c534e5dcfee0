// Prepares reports built from the bytes: a template page with random
// columns and margins, bands of every type with random places, heights and
// options, and memos with random texts over a dataset in memory of a random
// number of rows, two nested levels of it and a table across; then shapes,
// empty pictures and sub-reports, whose page has random bands of its own;
// then (from the bytes after those) a stretched, often split master band
// whose word-wrapped memo grows over one below it, a sub-report in the
// master row over a column footer, memos whose font is taller than
// themselves, and the table's cells across the master rows with its column
// sums and total across the summary, over a column source of random size.
// The details are often empty: their master rows then print nothing.
// Preparation stops at a page limit. Only a preparation error may come out;
// when the report prepared, every page it made is drawn, and the pages keep
// the rules a person checks on paper (tests/report/engine/prepare/
// layout_rules.h): each object lies within its band as designed, so any
// object out of its place, over another band or another object of its
// band, a header twice, a row lost or twice, a group, master, summary or
// table total that does not add up, or a memo in a font taller than itself
// that prints nothing is the preparation's.
// Run with ASAN_OPTIONS=detect_leaks=0: the font database keeps its caches
// to the end.
#include <QApplication>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/vcl/dialogs.h"
#include "report/engine/component/kvreport.h"
#include "report/engine/data/kvdset.h"
#include "report/engine/model/kvglobals.h"
#include "report/engine/objects/kvshape.h"
#include "report/engine/prepare/kvpages.h"
#include "tests/platform/vcl/db/memdataset.cpp"
#include "tests/report/engine/prepare/layout_rules.h"

namespace {

// Past this many pages the pass is cancelled: a layout that opens pages
// without end shows as a time-out, not as a report that never ends.
constexpr int kPageLimit = 40;
// Rows of the sub-reports' source.
constexpr int kvSubRows = 7;
// The tallest object outside every band, and a y below all of them.
constexpr int kvLooseHeight = 200;
constexpr int kvBelowLoose = 64 * 16 + kvLooseHeight + 8;
// The text of a memo in a font taller than itself.
const char kTallText[] = "Alta";

class Bytes {
 public:
  Bytes(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  int Next(int below) { return below <= 0 || Empty() ? 0 : data_[at_++] % below; }

 private:
  const std::uint8_t *data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

const char *const kTexts[] = {
    "[LINE#]",         "[Nome]",          "[Valore]",  "[SUM([Valore])]", "[COUNT]",          "Pagina [PAGE#]",
    "[LINETHROUGH#]",  "[CURRENT#]",      "[COLUMN#]", "[TOTALPAGES]",    "riga\nriga\nriga", "[AVG([Valore])]",
    "[MAX([Valore])]", "[Dettagli.Nome]", "testo",     "[Nome] [Valore]"};

testdb::TMemDataSet *Table(vcl::TComponent *owner, const QString &name, int rows) {
  auto *table = new testdb::TMemDataSet(owner);
  table->SetName(name);
  table->AddColumn(QStringLiteral("Nome"), vcl::ftString, 20);
  table->AddColumn(QStringLiteral("Valore"), vcl::ftInteger);
  for (int i = 0; i < rows; ++i) table->AddRow({QStringLiteral("Gruppo %1").arg(i / 3), i % 7});
  table->Open();
  return table;
}

void Source(vcl::TComponent *owner, const QString &name, vcl::TDataSet *table) {
  auto *source = new report::TkvDBDataSet(owner);
  source->SetName(name);
  source->SetDataSet(table);
}

// An object whose top lies in a band of the page ends within that band.
void KeepInItsBand(const report::TkvPage *page, report::TkvView *view) {
  for (const auto &v : page->Views) {
    const auto *band = dynamic_cast<const report::TkvBandView *>(v.get());
    if (band == nullptr || report::IsVerticalBandType(band->GetBandType())) continue;
    if (view->y >= band->y && view->y < band->y + band->dy - 1)
      view->dy = std::min(view->dy, band->y + band->dy - view->y);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  vcl::SetDialogResponder([](vcl::TDialogRequest &) { return vcl::mrOk; });
  report::RegisterShapeObject();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace report;
  Bytes in(data, size);
  TkvEngineStateGuard engine;
  vcl::TComponent owner(nullptr);
  const int rows = in.Next(256);
  testdb::TMemDataSet *righe = Table(&owner, QStringLiteral("Tabella"), rows);
  Source(&owner, QStringLiteral("Righe"), righe);
  Source(&owner, QStringLiteral("Dettagli"), Table(&owner, QStringLiteral("Dettaglio"), in.Next(5)));
  // The sub-reports' page reads sources of its own: a host row whose
  // sub-report moved the host's own source would print what no one designed.
  Source(&owner, QStringLiteral("Voci"), Table(&owner, QStringLiteral("Voce"), kvSubRows));
  Source(&owner, QStringLiteral("VociDettagli"), Table(&owner, QStringLiteral("VoceDettaglio"), 2));
  testdb::TMemDataSet *colonne = Table(&owner, QStringLiteral("Colonna"), in.Next(5));
  Source(&owner, QStringLiteral("Colonne"), colonne);

  auto *r = new TkvReport(&owner);
  r->SetShowProgress(false);
  r->OnProgress = [r](int n, bool is_page) {
    if (is_page && n > kPageLimit) r->SetTerminated(true);
  };
  TkvPage *page = r->Pages().Page(0);
  page->Columns = in.Next(4);
  page->ColumnGap = in.Next(40);
  for (int &margin : page->Margins) margin = in.Next(300);
  page->HeaderOnFirstPage = in.Next(2) != 0 ? -1 : 0;
  page->FooterOnLastPage = in.Next(2) != 0 ? -1 : 0;
  page->RepeatTableHeader = in.Next(2) != 0 ? -1 : 0;
  page->UseMargins = in.Next(4) != 0 ? -1 : 0;

  auto add_memo = [&](TkvPage *on, int memo_y, int room) {
    TkvMemoView *memo =
        on->Add<TkvMemoView>(in.Next(64) * 12, memo_y, 1 + in.Next(300), std::min(room, 1 + in.Next(200)));
    memo->Flags = in.Next(256);
    SetMemoText(memo, QString::fromUtf8(kTexts[in.Next(std::size(kTexts))]));
  };
  // Bands lie one below the other on the template, each with its own
  // memos; a few memos go anywhere (in no band, across table bands).
  auto add_bands = [&](TkvPage *on, int bands, const QString &rows_source, const QString &details_source) {
    int y = 0;
    for (int i = 0; i < bands && !in.Empty(); ++i) {
      const int type = in.Next(kvBandTypeCount - 1);
      const int dy = 1 + in.Next(120);
      TkvBandView *band = on->AddBand(type, y, dy);
      band->Flags = in.Next(32);
      if (IsVerticalBandType(type)) {
        band->x = in.Next(64) * 12;
        band->dx = 1 + in.Next(200);
      } else {
        y += dy + in.Next(3) * 8;
      }
      switch (type) {
        case btMasterData:
          band->FormatStr = rows_source;
          break;
        case btDetailData:
        case btSubDetailData:
          band->FormatStr = details_source;
          break;
        case btTableData:
          band->FormatStr = QStringLiteral("Colonne");
          break;
        case btGroupHeader:
          band->FormatStr = in.Next(2) != 0 ? QStringLiteral("[Nome]") : QStringLiteral("[Valore] div 3");
          break;
        default:
          break;
      }
      const int memos = IsVerticalBandType(type) ? 0 : in.Next(3);
      for (int m = 0; m < memos; ++m) {
        const int at = in.Next(dy);
        add_memo(on, band->y + at, dy - at);
      }
    }
  };
  add_bands(page, in.Next(24), QStringLiteral("Righe"), QStringLiteral("Dettagli"));
  const int loose = in.Next(4);
  for (int i = 0; i < loose && !in.Empty(); ++i) add_memo(page, in.Next(64) * 16, kvLooseHeight);

  // Other objects anywhere on the first page: shapes, pictures without a
  // picture and sub-reports showing the second page (made with the first
  // of them, in columns of its own), the first page itself or none.
  const int others = in.Next(6);
  for (int i = 0; i < others && !in.Empty(); ++i) {
    const int x = in.Next(64) * 12, y = in.Next(64) * 16, dx = 1 + in.Next(300), dy = 1 + in.Next(200);
    switch (in.Next(3)) {
      case 0:
        page->Add<TkvShapeView>(x, y, dx, dy)->ShapeType = std::uint8_t(in.Next(5));
        break;
      case 1:
        page->Add<TkvPictureView>(x, y, dx, dy);
        break;
      default: {
        if (r->Pages().Count() < 2) {
          TkvPage *inner = r->Pages().AddPage();
          inner->Columns = in.Next(3);
          add_bands(inner, in.Next(8), QStringLiteral("Voci"), QStringLiteral("VociDettagli"));
        }
        page->Add<TkvSubReportView>(x, y, dx, dy)->PageIndex = in.Next(3);
        break;
      }
    }
  }

  for (const auto &v : page->Views)
    if (dynamic_cast<TkvBandView *>(v.get()) == nullptr) KeepInItsBand(page, v.get());

  // The bands that hold what the bytes after the report's own add.
  std::vector<TkvBandView *> unsplit;
  TkvBandView *table = nullptr, *table_footer = nullptr, *summary = nullptr;
  for (const auto &v : page->Views) {
    auto *band = dynamic_cast<TkvBandView *>(v.get());
    if (band == nullptr) continue;
    const int type = band->GetBandType();
    if (!IsVerticalBandType(type) && type != btOverlay && (band->Flags & flBandBreaked) == 0 && band->dy >= 2)
      unsplit.push_back(band);
    if (type == btTableData && table == nullptr) table = band;
    if (type == btTableFooter && table_footer == nullptr) table_footer = band;
    if (type == btReportSummary && (summary == nullptr || band->y < summary->y)) summary = band;
  }
  // Memos whose font is taller than themselves print their first line cut
  // at their edge, as the designer shows them.
  std::vector<const TkvView *> tall;
  const int talls = in.Next(4);
  for (int i = 0; i < talls && !unsplit.empty() && !in.Empty(); ++i) {
    TkvBandView *band = unsplit[size_t(in.Next(int(unsplit.size())))];
    const int at = in.Next(band->dy - 1);
    TkvMemoView *memo = page->Add<TkvMemoView>(in.Next(64) * 12, band->y + at, 1 + in.Next(300),
                                               1 + in.Next(std::max(1, std::min(band->dy - at, 20))));
    memo->Font.SetSize(18 + in.Next(40));
    SetMemoText(memo, QString::fromLatin1(kTallText));
    tall.push_back(memo);
  }

  // Every master row prints when the first page has one data level: a
  // memo in the first master band counts them; group footers then total
  // them.
  TkvBandView *master = nullptr;
  int masters = 0;
  bool deeper = false, table_at_left = false;
  for (const auto &v : page->Views) {
    auto *band = dynamic_cast<TkvBandView *>(v.get());
    if (band == nullptr) continue;
    const int type = band->GetBandType();
    if (type == btMasterData && (master == nullptr || band->y < master->y)) master = band;
    masters += type == btMasterData;
    deeper = deeper || type == btDetailData || type == btSubDetailData;
    table_at_left = table_at_left || (IsVerticalBandType(type) && band->x == 0);
  }
  // (A band holds objects whose top lies above its last pixel.)
  const bool counted = master != nullptr && master->dy >= 2 && !table_at_left;
  if (counted) {
    TkvMemoView *memo = page->Add<TkvMemoView>(0, master->y, 1, master->dy - 1);
    SetMemoText(memo, QStringLiteral("[LINETHROUGH#]"));
  }
  // A cross table's cells across the master rows, its column sums and
  // total across the summary: a cell holds its column's number plus its
  // row's value.
  const bool crossed = table != nullptr && master != nullptr && master->dy >= 2 && in.Next(2) != 0;
  if (crossed) {
    SetMemoText(page->Add<TkvMemoView>(table->x, master->y, table->dx, master->dy - 1), QStringLiteral("[CV]"));
    if (summary != nullptr && summary->dy >= 2) {
      SetMemoText(page->Add<TkvMemoView>(table->x, summary->y, table->dx, summary->dy - 1),
                  QStringLiteral("[SUM(CV)]"));
      if (table_footer != nullptr)
        SetMemoText(page->Add<TkvMemoView>(table_footer->x, summary->y, table_footer->dx, summary->dy - 1),
                    QStringLiteral("T [SUM(CV)]"));
    }
    vcl::TField *valore = righe->FieldByName(QStringLiteral("Valore"));
    r->OnUserFunction = [colonne, valore](const QString &name, const rtl::Variant &, const rtl::Variant &,
                                          const rtl::Variant &, rtl::Variant &v) {
      if (name.compare(QStringLiteral("CV"), Qt::CaseInsensitive) == 0)
        v = rtl::Variant(colonne->RecNo() + (valore->IsNull() ? 0 : valore->AsInteger()));
    };
  }
  // From the bytes after those, the shapes that once printed wrong: the
  // first master band, stretched and often split (unless it holds a memo
  // in a font taller than itself), whose word-wrapped memo grows over
  // another below it, which it pushes down; a sub-report beside the master
  // row's memos over a column footer.
  TkvBandView *first_master = master;
  int bottom = kvBelowLoose;  // below every band and every loose object
  for (const auto &v : page->Views) {
    auto *band = dynamic_cast<TkvBandView *>(v.get());
    if (band != nullptr && !IsVerticalBandType(band->GetBandType())) bottom = std::max(bottom, band->y + band->dy + 8);
  }
  const bool holds_tall = first_master != nullptr && std::any_of(tall.begin(), tall.end(), [&](const TkvView *t) {
                            return t->y >= first_master->y && t->y < first_master->y + first_master->dy;
                          });
  if (first_master != nullptr && first_master->dy >= 8 && !holds_tall && in.Next(2) != 0) {
    first_master->Flags |= flStretched | (in.Next(2) != 0 ? flBandBreaked : 0);
    const int half = first_master->dy / 2;
    const int x = in.Next(64) * 12;
    TkvMemoView *grows = page->Add<TkvMemoView>(x, first_master->y, 1 + in.Next(200), 1 + in.Next(half - 1));
    grows->Flags = flStretched | flWordWrap;
    QStringList lines;
    for (int i = in.Next(30); i >= 0; --i) lines << QStringLiteral("riga %1 [LINE#]").arg(i);
    SetMemoText(grows, lines.join(u'\n'));
    const int below = first_master->y + half + in.Next(half - 1);
    SetMemoText(page->Add<TkvMemoView>(std::max(0, x + in.Next(9) * 12 - 48), below, 1 + in.Next(200),
                                       1 + in.Next(first_master->y + first_master->dy - below - 1)),
                QStringLiteral("[Nome]"));
  }
  if (first_master != nullptr && first_master->dy >= 2 && in.Next(2) != 0) {
    if (r->Pages().Count() < 2) {
      TkvPage *inner = r->Pages().AddPage();
      inner->Columns = in.Next(3);
      add_bands(inner, in.Next(8), QStringLiteral("Voci"), QStringLiteral("VociDettagli"));
    }
    const int at = in.Next(first_master->dy - 1);
    page->Add<TkvSubReportView>(in.Next(64) * 12, first_master->y + at, 1 + in.Next(300),
                                1 + in.Next(first_master->dy - at))
        ->PageIndex = 1;
    const auto has_footer = std::any_of(page->Views.begin(), page->Views.end(), [](const auto &v) {
      const auto *band = dynamic_cast<const TkvBandView *>(v.get());
      return band != nullptr && band->GetBandType() == btColumnFooter;
    });
    if (!has_footer) {
      const int dy = 1 + in.Next(60);
      page->AddBand(btColumnFooter, bottom, dy);
      SetMemoText(page->Add<TkvMemoView>(in.Next(64) * 12, bottom, 1 + in.Next(300), dy), QStringLiteral("CF"));
    }
  }

  const bool every_row = counted && !deeper;
  report::testing::LayoutRules::Options options;
  // The totals count the master rows that printed, also when details left
  // out some of them.
  if (counted && masters == 1) {
    vcl::TField *valore = righe->FieldByName(QStringLiteral("Valore"));
    options.totals = {{QStringLiteral("[SUM([Valore])]"), [valore] { return double(valore->AsInteger()); }},
                      {QStringLiteral("[COUNT]"), [] { return 1.0; }}};
  }
  options.rows = every_row ? rows : -1;
  // (A second master band over the same rows runs the table's sums again.)
  if (crossed && masters == 1)
    options.table = {QStringLiteral("[CV]"), QStringLiteral("[SUM(CV)]"), QStringLiteral("T [SUM(CV)]")};
  // Each printing of a tall memo (its band is never split) shows its text.
  int tall_drawn = 0;
  r->OnDrawObject = [&tall_drawn, &tall](TkvView *view) {
    if (!kvEngine().Counting && std::find(tall.begin(), tall.end(), view) != tall.end()) ++tall_drawn;
  };
  report::testing::LayoutRules rules(r, options);

  const bool prepared = r->PrepareReport();

  // Cancelling stops the data loops; the bands of the row being printed,
  // the footers and the summary may still take a few pages.
  if (r->EMFPages().Count() > 2 * kPageLimit) std::abort();
  if (prepared && r->EMFPages().Count() == 0) std::abort();
  for (int i = 0; prepared && i < r->EMFPages().Count(); ++i) r->EMFPages().Page(i)->Texts();
  if (prepared && !r->Terminated()) {
    QStringList broken = rules.Broken();
    qsizetype tall_printed = 0;
    for (int i = 0; i < r->EMFPages().Count(); ++i)
      tall_printed += r->EMFPages().Page(i)->Texts().count(QString::fromLatin1(kTallText));
    if (tall_printed != tall_drawn)
      broken << QStringLiteral("memo alto stampato %1 volte su %2").arg(tall_printed).arg(tall_drawn);
    if (!broken.isEmpty()) {
      std::fprintf(stderr, "%s\n", qPrintable(broken.join(u'\n')));
      std::abort();
    }
  }
  return 0;
}
