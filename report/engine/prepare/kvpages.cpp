// Template pages: paper, limits and the page list.
#include "report/engine/prepare/kvpages.h"

#include <algorithm>
#include <cmath>

#include "report/engine/data/kvdset.h"

namespace report {

namespace {

// Converts tenths of a millimetre to 96-per-inch pixels, at 254 tenths per inch: 2100 gives
// lround(793.7) = 794.
int TenthsToPixels(int tenths) { return int(std::lround(tenths * 96.0 / 254.0)); }

}  // namespace

// The first PaperSizes row whose Code matches sets width and height. An unknown code leaves both
// at their default of 0.
TkvPage::TkvPage(TkvReport *report, int paper_size) : Report(report), PaperSize(paper_size) {
  for (const TPaperSizeRow &row : PaperSizes()) {
    if (row.Code != paper_size) continue;
    PaperWidth = row.Width;
    PaperHeight = row.Height;
    break;
  }
}

TkvPage::~TkvPage() { FreeBands(); }

// The band spans the full page width from x = 0.
TkvBandView *TkvPage::AddBand(int type, int y, int dy) {
  TkvBandView *band = Add<TkvBandView>(0, y, WidthPixels(), dy);
  band->SetBandType(type);
  return band;
}

int TkvPage::WidthPixels() const {
  // With Orientation 1 the paper's height becomes the page width.
  const int w = TenthsToPixels(Orientation == 1 ? PaperHeight : PaperWidth);
  // The size is divided by the scale, so ScaleX 50 doubles the pixels: 794 becomes 1588. max(1, …)
  // keeps a zero or negative scale from dividing by zero.
  return int(std::lround(w * 100.0 / std::max(1, ScaleX)));
}

int TkvPage::HeightPixels() const {
  const int h = TenthsToPixels(Orientation == 1 ? PaperWidth : PaperHeight);
  return int(std::lround(h * 100.0 / std::max(1, ScaleY)));
}

namespace {

// The layout printer's borders, for a page whose printer told none.
constexpr int kLayoutBorder = 18;

}  // namespace

// A nonzero left margin wins over the printer's offset. An all-default geometry means the 18-pixel
// layout border. Limits takes its Left from here, so both agree.
int TkvPage::LeftLimit() const {
  if (!UseMargins) return 0;
  if (Margins[0] != 0) return Margins[0];
  return PrinterGeometry == TPageGeometry{} ? kLayoutBorder : PrinterGeometry.OffsetLeft96;
}

// A nonzero margin overrides its side. Right and bottom margins count from the paper edge: w 794
// with Margins[2] 38 gives Right 756. Otherwise the printer area is used; with an empty geometry,
// Right is 18 + (794 − 36) = 776.
TkvPageLimits TkvPage::Limits() const {
  const int w = WidthPixels(), h = HeightPixels();
  if (!UseMargins) return {0, 0, w, h};
  TPageGeometry g = PrinterGeometry;
  if (g == TPageGeometry{}) {
    // No printer told us its borders: the layout printer's 18 pixels.
    g.OffsetLeft96 = g.OffsetTop96 = kLayoutBorder;
    // max(0, …) keeps paper narrower than both borders from giving a negative print area.
    g.PrintWidth96 = std::max(0, w - 2 * kLayoutBorder);
    g.PrintHeight96 = std::max(0, h - 2 * kLayoutBorder);
  }
  TkvPageLimits l;
  l.Left = LeftLimit();
  l.Top = Margins[1] != 0 ? Margins[1] : g.OffsetTop96;
  l.Right = Margins[2] != 0 ? w - Margins[2] : g.OffsetLeft96 + g.PrintWidth96;
  l.Bottom = Margins[3] != 0 ? h - Margins[3] : g.OffsetTop96 + g.PrintHeight96;
  return l;
}

int TkvPage::BottomLimit() const {
  const TkvBand *footer = Bands[btPageFooter];
  // The footer's height is kept free only when it has objects: Bottom 1066 with a footer dy of 40
  // gives 1026.
  return Limits().Bottom - (footer != nullptr && footer->HasObjects() ? footer->dy : 0);
}

TkvBand *TkvPage::DataBandOf(const TkvBand *band) const {
  // A data band further down a chain keeps its own counters and totals; one
  // without a source prints with the band before it and reads that one's.
  if (band != nullptr && (band->IsDataBand() || band->Typ == btTableData)) {
    const TkvBand *b = band;
    while (b->DataSource == nullptr && b->Prev != nullptr) b = b->Prev;
    return const_cast<TkvBand *>(b);
  }
  // Any other band type, or a null band, maps to btNone, so the result may be null.
  int type = btNone;
  if (band != nullptr) {
    switch (band->Typ) {
      case btReportSummary:
      case btPageFooter:
      case btMasterData:
      case btMasterFooter:
      case btColumnFooter:
      case btGroupFooter:
        type = btMasterData;
        break;
      case btDetailData:
      case btDetailFooter:
        type = btDetailData;
        break;
      case btSubDetailData:
      case btSubDetailFooter:
        type = btSubDetailData;
        break;
      case btTableData:
      case btTableFooter:
        type = btTableData;
        break;
      default:
        break;
    }
  }
  return Bands[static_cast<size_t>(type)];
}

// ---- lists ---------------------------------------------------------------------

TkvPage *TkvPages::AddPage() {
  // New pages use paper code 9, the same default as TkvPage's constructor.
  pages_.push_back(std::make_unique<TkvPage>(report_, 9));
  return pages_.back().get();
}

TkvPages::~TkvPages() { Clear(); }

TkvPages &TkvPages::operator=(TkvPages &&other) noexcept {
  if (this == &other) return *this;
  // The pages replaced by the move are destroyed while `keep` exists.
  TkvKeepSources keep;
  report_ = other.report_;
  pages_ = std::move(other.pages_);
  return *this;
}

void TkvPages::Clear() {
  TkvKeepSources keep;
  // Moving the pages into `gone`, declared after `keep`, destroys them at return before `keep`
  // ends. The clear leaves the list surely empty.
  auto gone = std::move(pages_);
  pages_.clear();
}

void TkvPages::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // The page is destroyed at return, after it has left the list. An out-of-range index changes
  // nothing.
  std::unique_ptr<TkvPage> gone = std::move(pages_[size_t(index)]);
  pages_.erase(pages_.begin() + index);
}

void TkvPages::Reorder(const std::vector<int> &order) {
  // Every index is checked before any page moves: a wrong size, a duplicate or an out-of-range
  // index returns with no page lost. With order {2,0,1}, new page 0 is old page 2.
  if (static_cast<int>(order.size()) != Count()) return;
  std::vector<bool> taken(order.size(), false);
  for (int old : order) {
    if (old < 0 || old >= Count() || taken[size_t(old)]) return;
    taken[size_t(old)] = true;
  }
  std::vector<std::unique_ptr<TkvPage>> reordered;
  for (int old : order) reordered.push_back(std::move(pages_[size_t(old)]));
  pages_ = std::move(reordered);
}

}  // namespace report
