// The designer's work on a template: pages, selection, moves, z-order,
// formatting and the inspector's rows (see kvdsgnmodel.h). The undo
// history and the clipboard are in kvundo.cpp.
#include "report/designer/kvdsgnmodel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/sysutils.h"
#include "report/designer/kvdsgncmds.h"

namespace report {

namespace {

// Size given to an object that is placed by a click instead of a drag, used when the dragged span
// is zero wide or zero high: memos get 120 by 16 and every other object 120 by 48.
constexpr int kClickMemoWidth = 120;
constexpr int kClickMemoHeight = 16;
constexpr int kClickObjectHeight = 48;
// RowValue cuts an object's name to this many characters before the inspector shows it.
constexpr int kMaxNameLength = 100;
// Starting score in Nearest. A candidate must score below it to be picked, so an object scoring
// 10000 or more is never found.
constexpr int kNoCandidate = 10000;
// Multipliers that KvUnitFactor returns to turn a pixel count into the display unit. SetCoordinate
// divides by the same factor to turn an entered value back into pixels.
constexpr double kMillimetresPerPixel = 0.26448362720403024;
constexpr double kInchesPerPixel = 0.010416666666666666;

// Messages passed to OnNotice when an inspector entry is refused, or when one more page would pass
// kvMaxPages.
const QString kInvalidValue = QString::fromUtf8("Il valore inserito non è valido.");
const QString kTooManyPages = QString::fromUtf8("Un report non può avere più di 256 pagine.");

bool IsBand(const TkvView *v) { return v->Typ == gtBand; }
// Returns null for any type code other than gtMemo, and also when a gtMemo view is not a
// TkvMemoView.
TkvMemoView *AsMemo(TkvView *v) { return v->Typ == gtMemo ? dynamic_cast<TkvMemoView *>(v) : nullptr; }
// Far edges are position plus size. With a negative size (see Normalize), the edge lies before the
// position.
int Right(const TkvView *v) { return v->x + v->dx; }
int Bottom(const TkvView *v) { return v->y + v->dy; }

// The rank of an object in the regrouped order.
int GroupRank(const TkvView *v) {
  // The ranks are: overlay bands 0, other horizontal bands 1, vertical bands 2, everything else 3.
  // RegroupBands sorts stably by rank, so non-band objects end up last in the list, and ObjectAt,
  // which searches from the end, hits them first.
  if (!IsBand(v)) return 3;
  const auto *band = static_cast<const TkvBandView *>(v);
  if (band->GetBandType() == btOverlay) return 0;
  return band->IsVertical() ? 2 : 1;
}

}  // namespace

// Builds the rectangle with a and b as opposite corners, in any order. QRect counts both corner
// points, so (10,5) and (3,8) give left 3, top 5, width 8, height 4.
QRect KvSpan(const QPoint &a, const QPoint &b) {
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// kvUnitPixels and any unknown unit keep pixels, with factor 1.
double KvUnitFactor(int unit) {
  switch (unit) {
    case kvUnitMillimetres:
      return kMillimetresPerPixel;
    case kvUnitInches:
      return kInchesPerPixel;
    default:
      return 1.0;
  }
}

TkvDesignerModel::TkvDesignerModel(TkvReport *report) : report_(report) {
  // The model always works on at least one page. Page() repeats this check for the case where
  // pages are cleared later.
  if (report_->Pages().Count() == 0) report_->Pages().AddPage();
}

TkvDesignerModel::~TkvDesignerModel() = default;

void TkvDesignerModel::Notice(const QString &text) const {
  // When no OnNotice handler is set, the message is dropped.
  if (OnNotice) OnNotice(text);
}

// ---- pages -------------------------------------------------------------------------

TkvPage *TkvDesignerModel::Page() const {
  TkvPages &pages = report_->Pages();
  if (pages.Count() == 0) pages.AddPage();
  // An out-of-range page_index_ is clamped instead of trusted, so a stale index shows the nearest
  // existing page.
  return pages.Page(std::clamp(page_index_, 0, pages.Count() - 1));
}

void TkvDesignerModel::SetPageIndex(int index) {
  ClearSelection();
  // Switching page drops the selection on every page and then regroups the new page. std::max
  // keeps the clamp bounds ordered even when PageCount() is 0.
  page_index_ = std::clamp(index, 0, std::max(0, PageCount() - 1));
  RegroupBands();
}

bool TkvDesignerModel::AddPage() {
  // The limit is checked before the page is created, so a refused call changes nothing. A new page
  // becomes the current one.
  if (PageCount() >= kvMaxPages) {
    Notice(kTooManyPages);
    return false;
  }
  TkvReport::TakePaper(*report_->Pages().AddPage());
  SetPageIndex(PageCount() - 1);
  return true;
}

void TkvDesignerModel::RemovePage() {
  ClearSelection();
  // The last remaining page is emptied of all objects instead of being deleted, so the report
  // keeps one page.
  if (PageCount() <= 1) {
    FreeViews(Page(), [](const TkvView *) { return true; });
    page_index_ = 0;
    return;
  }
  const int removed = page_index_;
  // A sub-report that shows the removed page has nothing left to show.
  for (int p = 0; p < PageCount(); ++p) {
    if (p == removed) continue;
    // Sub-reports on the other pages that point at the removed page are freed before the delete.
    // The renumbering below then never has to map the removed index.
    FreeViews(report_->Pages().Page(p), [removed](const TkvView *v) {
      const auto *sub = dynamic_cast<const TkvSubReportView *>(v);
      return sub != nullptr && sub->PageIndex == removed;
    });
  }
  report_->Pages().Delete(removed);
  std::vector<int> new_index;
  // Maps each old index to its new one over the old page count, which is PageCount() + 1 after the
  // delete. Removing page 1 of 4 maps 0,1,2,3 to 0,0,1,2; the entry for page 1 is never used.
  for (int p = 0; p <= PageCount(); ++p) new_index.push_back(p < removed ? p : p - 1);
  Renumber(new_index);
  // After removal the view shows the page that came before the removed one, or the first page.
  SetPageIndex(removed > 0 ? removed - 1 : 0);
}

// order[i] is the old index of the page that goes to position i. The whole vector is checked to be
// a permutation before anything changes; a wrong size, an out-of-range value or a repeat leaves
// everything as it was. For example, order {2,0,1} gives new_index {1,2,0}.
void TkvDesignerModel::ReorderPages(const std::vector<int> &order) {
  if (static_cast<int>(order.size()) != PageCount()) return;
  std::vector<int> new_index(order.size(), -1);
  for (size_t i = 0; i < order.size(); ++i) {
    const int old = order[i];
    if (old < 0 || old >= PageCount() || new_index[size_t(old)] >= 0) return;  // not a permutation
    new_index[size_t(old)] = static_cast<int>(i);
  }
  report_->Pages().Reorder(order);
  Renumber(new_index);
  // The current page follows its own page to its new position.
  SetPageIndex(new_index[size_t(std::clamp(page_index_, 0, PageCount() - 1))]);
}

void TkvDesignerModel::Renumber(const std::vector<int> &new_index_of_old) {
  for (int p = 0; p < PageCount(); ++p) {
    for (auto &v : report_->Pages().Page(p)->Views) {
      auto *sub = dynamic_cast<TkvSubReportView *>(v.get());
      // Sub-reports whose PageIndex lies outside the map keep their value.
      if (sub == nullptr || sub->PageIndex < 0 || sub->PageIndex >= static_cast<int>(new_index_of_old.size())) continue;
      sub->PageIndex = new_index_of_old[size_t(sub->PageIndex)];
    }
  }
}

// ---- selection ------------------------------------------------------------------------

std::vector<TkvView *> TkvDesignerModel::Views() const {
  // Returns the current page's objects in list order, which is z-order from bottom to top. The
  // page keeps ownership of them.
  std::vector<TkvView *> out;
  for (auto &v : Page()->Views) out.push_back(v.get());
  return out;
}

std::vector<TkvView *> TkvDesignerModel::Selected() const {
  std::vector<TkvView *> out;
  for (auto &v : Page()->Views)
    if (v->Selected) out.push_back(v.get());
  return out;
}

int TkvDesignerModel::SelectedCount() const { return static_cast<int>(Selected().size()); }

TkvView *TkvDesignerModel::SingleSelected() const {
  const std::vector<TkvView *> selected = Selected();
  return selected.size() == 1 ? selected.front() : nullptr;
}

// kvSelMany, kvSelBand, kvSelMemo and kvSelOther are exclusive and chosen by count and type; the
// word is 0 when nothing is selected. kvSelClipboard is ORed in whenever the designer clipboard
// holds something.
int TkvDesignerModel::SelectionWord() const {
  int word = 0;
  const std::vector<TkvView *> selected = Selected();
  if (selected.size() > 1) {
    word = kvSelMany;
  } else if (selected.size() == 1) {
    const TkvView *v = selected.front();
    word = IsBand(v) ? kvSelBand : (v->Typ == gtMemo ? kvSelMemo : kvSelOther);
  }
  if (!KvDesignerClipboard().Empty()) word |= kvSelClipboard;
  return word;
}

// Left and Top are minimums over the selection. Right and Bottom are both taken from one object:
// the one with the largest right edge, ties going to the larger bottom. That object becomes
// Reference. So A (right 100, bottom 50) with B (right 80, bottom 200) gives Right 100, Bottom 50,
// Reference A. With nothing selected, the box stays default.
TkvSelectionBox TkvDesignerModel::Box() const {
  TkvSelectionBox box;
  bool first = true;
  for (TkvView *v : Selected()) {
    if (first) {
      box.Left = v->x;
      box.Top = v->y;
    }
    box.Left = std::min(box.Left, v->x);
    box.Top = std::min(box.Top, v->y);
    if (first || Right(v) > box.Right || (Right(v) == box.Right && Bottom(v) > box.Bottom)) {
      box.Right = Right(v);
      box.Bottom = Bottom(v);
      box.Reference = v;
    }
    first = false;
  }
  return box;
}

TkvView *TkvDesignerModel::LastSelected() const {
  const std::vector<TkvView *> selected = Selected();
  // "Last" means last in list order, which is the topmost selected object, not the most recently
  // clicked one.
  return selected.empty() ? nullptr : selected.back();
}

// The clicked object is remembered by name and looked up again on the current page, ignoring case.
// The result is null once that object is renamed, deleted, or on another page.
TkvView *TkvDesignerModel::Clicked() const { return clicked_.isEmpty() ? nullptr : FindObject(clicked_); }

void TkvDesignerModel::SetClicked(const TkvView *view) { clicked_ = view != nullptr ? view->Name : QString(); }

void TkvDesignerModel::ClearSelection() {
  // Every page: the objects' pop-up items act on what is selected anywhere.
  for (int p = 0; p < PageCount(); ++p)
    for (auto &v : report_->Pages().Page(p)->Views) v->Selected = false;
}

void TkvDesignerModel::SetSelected(TkvView *view, bool selected) {
  if (view != nullptr) view->Selected = selected;
}

void TkvDesignerModel::SelectOnly(TkvView *view) {
  ClearSelection();
  SetSelected(view, true);
}

void TkvDesignerModel::SelectAll() {
  for (TkvView *v : Views()) v->Selected = true;
}

void TkvDesignerModel::SelectIn(const QPoint &a, const QPoint &b) {
  // Adds to the selection any object whose rectangle touches the span, edges included. Objects
  // already selected stay selected.
  const QRect band = KvSpan(a, b);
  for (TkvView *v : Views()) {
    const bool meets =
        v->x <= band.right() && Right(v) >= band.left() && v->y <= band.bottom() && Bottom(v) >= band.top();
    if (meets) v->Selected = true;
  }
}

TkvView *TkvDesignerModel::ObjectAt(int x, int y) const {
  const std::vector<TkvView *> views = Views();
  // Searching from the end of the list makes the topmost object under the point win.
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    if ((*it)->GetClipRegion(false).contains(QPoint(x, y))) return *it;
  }
  return nullptr;
}

TkvView *TkvDesignerModel::FindObject(const QString &name) const {
  // When names clash in letter case only, the first object in list order is returned.
  for (TkvView *v : Views())
    if (v->Name.compare(name, Qt::CaseInsensitive) == 0) return v;
  return nullptr;
}

TkvView *TkvDesignerModel::Nearest(TkvDirection direction) const {
  const TkvView *s = SingleSelected();
  if (s == nullptr) return nullptr;
  // Picks the unselected, non-band object lying next to the single selected one in the given
  // direction. The score is m, the offset across the axis (0 when r spans the whole of c..d, and
  // negative when r starts before c but ends inside), plus the distance along the axis. For
  // example, moving Right from x 10..50, y 0..20 to an object at x 60, y 5..15 gives m 5 plus 10,
  // a score of 15.
  const bool horizontal = direction == TkvDirection::Left || direction == TkvDirection::Right;
  // In the moving axis: s from a to b; across it: from c to d.
  const int a = horizontal ? s->x : s->y;
  const int b = horizontal ? Right(s) : Bottom(s);
  const int c = horizontal ? s->y : s->x;
  const int d = horizontal ? Bottom(s) : Right(s);
  const bool forward = direction == TkvDirection::Right || direction == TkvDirection::Down;
  TkvView *best = nullptr;
  int best_score = kNoCandidate;
  for (TkvView *r : Views()) {
    if (r->Selected || IsBand(r)) continue;
    const int ra = horizontal ? r->x : r->y;
    const int rb = horizontal ? Right(r) : Bottom(r);
    const int rc = horizontal ? r->y : r->x;
    const int rd = horizontal ? Bottom(r) : Right(r);
    int m;
    if (rd <= c)
      m = c - rd;
    else if (rc >= d)
      m = rc - d;
    else if (rc <= c && rd >= d)
      m = 0;
    else
      m = rc - c;
    // An object not beyond the selected one's near edge in that
    // direction is never taken, however far it lies the other way.
    if (forward ? ra <= a : rb >= b) continue;
    const int score = forward ? m + (ra > b ? ra - b : ra - a) : m + (rb < a ? a - rb : b - rb);
    if (score < best_score) {
      best_score = score;
      best = r;
    }
  }
  return best;
}

// ---- changes ----------------------------------------------------------------------------

void TkvDesignerModel::MoveSelected(int dx, int dy) {
  for (TkvView *v : Selected()) {
    v->x += dx;
    v->y += dy;
  }
}

void TkvDesignerModel::ResizeSelected(int dw, int dh) {
  for (TkvView *v : Selected()) {
    // Sizes are floored at zero instead of turning negative.
    v->dx = std::max(0, v->dx + dw);
    v->dy = std::max(0, v->dy + dh);
  }
}

// Makes a negative size positive while keeping the same span: x 50 with dx -20 becomes x 30 with
// dx 20.
void TkvDesignerModel::Normalize(TkvView *view) {
  if (view->dx < 0) {
    view->x += view->dx;
    view->dx = -view->dx;
  }
  if (view->dy < 0) {
    view->y += view->dy;
    view->dy = -view->dy;
  }
}

void TkvDesignerModel::ResizeGroup(const TkvSelectionBox &old_box, int new_width, int new_height) {
  // A box of no size has nothing to scale by on that axis; a new size is
  // never negative.
  const double kx = old_box.Width() > 0 ? double(std::max(1, new_width)) / old_box.Width() : 1.0;
  const double ky = old_box.Height() > 0 ? double(std::max(1, new_height)) / old_box.Height() : 1.0;
  // Scales each offset from the box origin and each size by new/old. Start and end are rounded
  // separately, so objects that touched before still touch. For example, with an old width of 100
  // and a new width of 150, an object at offset 20 and width 30 moves to offset 30 with width 45.
  auto scale = [](int origin, int pos, int size, double k, int &new_pos, int &new_size) {
    const double offset = (pos - origin) * k;
    const int start = int(rtl::Round(offset));
    new_pos = origin + start;
    new_size = std::max(0, int(rtl::Round(offset + size * k)) - start);
  };
  for (TkvView *v : Selected()) {
    int nx = 0, ndx = 0, ny = 0, ndy = 0;
    scale(old_box.Left, v->x, v->dx, kx, nx, ndx);
    scale(old_box.Top, v->y, v->dy, ky, ny, ndy);
    v->x = nx;
    v->dx = ndx;
    v->y = ny;
    v->dy = ndy;
  }
}

void TkvDesignerModel::FreeViews(TkvPage *page, const std::function<bool(const TkvView *)> &gone) {
  auto &views = page->Views;
  // Moves the objects to be freed to the end while the rest keep their order. The freed vector
  // takes ownership of them and destroys them when the function returns, after the list has been
  // erased.
  const auto kept = std::stable_partition(views.begin(), views.end(),
                                          [&gone](const std::unique_ptr<TkvView> &v) { return !gone(v.get()); });
  const std::vector<std::unique_ptr<TkvView>> freed(std::make_move_iterator(kept),
                                                    std::make_move_iterator(views.end()));
  views.erase(kept, views.end());
}

void TkvDesignerModel::DeleteSelected() {
  FreeViews(Page(), [](const TkvView *v) { return v->Selected; });
}

void TkvDesignerModel::BringToFront() {
  auto &views = Page()->Views;
  // Selected objects move to the top of the z-order, keeping their relative order. Regrouping
  // afterwards keeps the bands below the other objects.
  std::stable_partition(views.begin(), views.end(), [](const std::unique_ptr<TkvView> &v) { return !v->Selected; });
  RegroupBands();
}

void TkvDesignerModel::SendToBack() {
  auto &views = Page()->Views;
  std::stable_partition(views.begin(), views.end(), [](const std::unique_ptr<TkvView> &v) { return v->Selected; });
  RegroupBands();
}

void TkvDesignerModel::RegroupBands() {
  auto &views = Page()->Views;
  std::stable_sort(views.begin(), views.end(),
                   [](const std::unique_ptr<TkvView> &l, const std::unique_ptr<TkvView> &r) {
                     return GroupRank(l.get()) < GroupRank(r.get());
                   });
}

// Band objects are skipped. Frame and fill tags apply to every other selected object; font,
// alignment and rotation tags apply to memos only. Tags that are not known change nothing.
void TkvDesignerModel::ApplyFormat(int tag, const TkvFormatValue &value) {
  for (TkvView *v : Selected()) {
    if (IsBand(v)) continue;
    TkvMemoView *memo = AsMemo(v);
    switch (tag) {
      case kvTagFrameTop:
        v->SetFrameTop(value.On);
        break;
      case kvTagFrameLeft:
        v->SetFrameLeft(value.On);
        break;
      case kvTagFrameBottom:
        v->SetFrameBottom(value.On);
        break;
      case kvTagFrameRight:
        v->SetFrameRight(value.On);
        break;
      case kvTagFillColor:
        v->FillColor = value.Color;
        break;
      case kvTagFrameWidth:
        v->FrameWidth = value.Number;
        break;
      case kvTagFrameColor:
        v->FrameColor = value.Color;
        break;
      case kvTagFrameAll:
        v->SetAllFrames();
        break;
      case kvTagFrameNone:
        v->ClearAllFrames();
        break;
      default:
        break;
    }
    if (memo == nullptr) continue;
    // Adds or removes one style flag and keeps the others as they are.
    auto style = [memo](vcl::TFontStyle s, bool on) {
      vcl::TFontStyles styles = memo->Font.Style();
      styles = on ? styles + vcl::TFontStyles{s} : styles - vcl::TFontStyles{s};
      memo->Font.SetStyle(styles);
    };
    switch (tag) {
      case kvTagFontName:
        memo->Font.SetName(value.Text);
        break;
      case kvTagFontSize:
        memo->Font.SetSize(value.Number);
        break;
      case kvTagBold:
        style(vcl::fsBold, value.On);
        break;
      case kvTagItalic:
        style(vcl::fsItalic, value.On);
        break;
      case kvTagUnderline:
        style(vcl::fsUnderline, value.On);
        break;
      case kvTagAlignLeft:
        memo->SetHorzAlignment(adLeft);
        break;
      case kvTagAlignRight:
        memo->SetHorzAlignment(adRight);
        break;
      case kvTagAlignCenter:
        memo->SetHorzAlignment(adCenter);
        break;
      case kvTagJustify:
        memo->SetHorzAlignment(adJustify);
        break;
      case kvTagRotate:
        memo->SetRotated(value.On);
        break;
      case kvTagVertical:
        memo->SetVertAlignment(value.Number);
        break;
      case kvTagFontColor:
        memo->Font.SetColor(value.Color);
        break;
      default:
        break;
    }
  }
}

bool TkvDesignerModel::AllBandTypesUsed() const {
  // True only when every band type from 0 to btNone - 1 is present on the current page. Types
  // outside that range are ignored.
  std::vector<bool> used(btNone, false);
  for (TkvView *v : Views()) {
    if (!IsBand(v)) continue;
    const int type = static_cast<TkvBandView *>(v)->GetBandType();
    if (type >= 0 && type < btNone) used[size_t(type)] = true;
  }
  return std::all_of(used.begin(), used.end(), [](bool u) { return u; });
}

TkvView *TkvDesignerModel::Insert(int tag, const QPoint &a, const QPoint &b, int band_type) {
  // A sub-report needs a page of its own, so it is refused at kvMaxPages just as AddPage is.
  if (tag == gtSubReport && PageCount() >= kvMaxPages) {
    Notice(kTooManyPages);
    return nullptr;
  }
  std::unique_ptr<TkvView> view = KvNewViewOfTag(tag, report_);
  if (view == nullptr) return nullptr;
  const QRect r = KvSpan(a, b);
  int w = r.width() - 1, h = r.height() - 1;
  if (w <= 0 || h <= 0) {
    w = kClickMemoWidth;
    h = tag == gtMemo ? kClickMemoHeight : kClickObjectHeight;
  }
  view->x = r.left();
  view->y = r.top();
  view->dx = w;
  view->dy = h;
  view->FrameWidth = 1;
  if (auto *band = dynamic_cast<TkvBandView *>(view.get()))
    band->SetBandType(band_type);
  else
    view->SetAllFrames();
  if (auto *memo = AsMemo(view.get())) {
    if (!NewMemoFontName.isEmpty()) memo->Font.SetName(NewMemoFontName);
    memo->Font.SetSize(NewMemoFontSize);
  }
  // The sub-report points at the page just added, which is the last one. The current page index is
  // left unchanged.
  if (auto *sub = dynamic_cast<TkvSubReportView *>(view.get())) {
    TkvReport::TakePaper(*report_->Pages().AddPage());
    sub->PageIndex = PageCount() - 1;
  }
  // The new object becomes the only selection and is placed on top of the current page.
  ClearSelection();
  view->Selected = true;
  TkvView *raw = view.get();
  Page()->Views.push_back(std::move(view));
  if (IsBand(raw)) RegroupBands();
  return raw;
}

// ---- inspector rows ------------------------------------------------------------------------

QStringList TkvDesignerModel::RowNames() {
  return {QStringLiteral("Nome"),    QStringLiteral("X"),        QStringLiteral("Y"),    QStringLiteral("Larghezza"),
          QStringLiteral("Altezza"), QStringLiteral("Visibile"), QStringLiteral("Testo")};
}

// Unit codes outside the range from kvUnitPixels to kvUnitInches are clamped to the nearest end.
void TkvDesignerModel::SetUnit(int unit) { unit_ = std::clamp(unit, kvUnitPixels, kvUnitInches); }

QString TkvDesignerModel::InUnit(int pixels) const {
  // The "0.##" format keeps at most two decimals and drops trailing zeros.
  return rtl::FormatFloat(QStringLiteral("0.##"), pixels * KvUnitFactor(unit_));
}

// Returns an empty string unless exactly one object is selected. Sizes are shown without sign.
// Rows with no case, such as Testo, show empty.
QString TkvDesignerModel::RowValue(int row) const {
  const TkvView *v = SingleSelected();
  if (v == nullptr) return QString();
  switch (row) {
    case rowName:
      return v->Name.left(kMaxNameLength);
    case rowX:
      return InUnit(v->x);
    case rowY:
      return InUnit(v->y);
    case rowWidth:
      return InUnit(std::abs(v->dx));
    case rowHeight:
      return InUnit(std::abs(v->dy));
    case rowVisible:
      return v->Visible ? QStringLiteral("Vero") : QStringLiteral("Falso");
    default:
      return QString();
  }
}

bool TkvDesignerModel::SetCoordinate(TkvView *view, int row, const QString &text, QString &shown) {
  QString t = text.trimmed();
  // The locale's decimal separator is turned into a point before parsing. In millimetres, "10,5"
  // is 10.5, which divides to about 39.7 pixels and rounds to 40. The value is refused when it is
  // unparseable, not finite, larger in magnitude than half of int32 max, or negative for a size.
  // On refusal, shown gets the current value back.
  t.replace(rtl::FormatSettings().DecimalSeparator, QLatin1Char('.'));
  bool ok = false;
  const double value = t.toDouble(&ok);
  const double pixels = ok && std::isfinite(value) ? value / KvUnitFactor(unit_) : 0;
  const bool size_row = row == rowWidth || row == rowHeight;
  if (!ok || !std::isfinite(value) || std::abs(pixels) > std::numeric_limits<std::int32_t>::max() / 2 ||
      (size_row && pixels < 0)) {
    Notice(kInvalidValue);
    shown = RowValue(row);
    return false;
  }
  const auto px = static_cast<std::int32_t>(rtl::Round(pixels));
  switch (row) {
    case rowX:
      view->x = px;
      break;
    case rowY:
      view->y = px;
      break;
    case rowWidth:
      view->dx = px;
      break;
    // Only the height row reaches this branch, because ApplyRow sends only the four coordinate
    // rows here.
    default:
      view->dy = px;
      break;
  }
  shown = RowValue(row);
  return true;
}

bool TkvDesignerModel::ApplyRow(int row, const QString &text, QString &shown) {
  TkvView *v = SingleSelected();
  if (v == nullptr) return false;
  switch (row) {
    case rowName: {
      // The name is compared untrimmed, but SetViewName gets the trimmed text. The result is true
      // only when the rename was accepted.
      const bool renamed = text != v->Name && SetViewName(v, text.trimmed());
      shown = RowValue(row);
      return renamed;
    }
    case rowX:
    case rowY:
    case rowWidth:
    case rowHeight:
      return SetCoordinate(v, row, text, shown);
    case rowVisible: {
      const QString t = text.trimmed();
      // Visibility accepts Vero or Falso, ignoring case and surrounding spaces.
      if (t.compare(QStringLiteral("Vero"), Qt::CaseInsensitive) == 0) {
        v->Visible = true;
      } else if (t.compare(QStringLiteral("Falso"), Qt::CaseInsensitive) == 0) {
        v->Visible = false;
      } else {
        Notice(kInvalidValue);
        shown = RowValue(row);
        return false;
      }
      shown = RowValue(row);
      return true;
    }
    // Other rows cannot be edited here: the current value is shown again and false is returned.
    default:
      shown = RowValue(row);
      return false;
  }
}

}  // namespace report
