// Bands printed in parts: a split band, part by part down the columns and
// pages, and the sub-reports of a band, whose pages are formed ahead in
// delayed mode and replayed side by side within the host's room.
#include <algorithm>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "report/engine/prepare/kvpreparation.h"

namespace report {

bool TkvPreparation::InHostChain(const TkvPage *page) const {
  for (const TkvPreparation *h = this; h != nullptr; h = h->host_)
    if (&h->p_ == page) return true;
  return false;
}

// The band's sub-reports print side by side: each page is formed ahead in
// delayed mode below its view, at the host's column plus the view's x; then
// the queues are replayed together, each from where it stopped. When some
// wait for room, they go on in their page's next column or, with none left,
// at the top of the host's next page; the host goes on below the lowest end.
void TkvPreparation::RunSubReports(TkvBand *band, int bottom) {
  TkvEngineState &engine = E();
  struct Sub {
    TkvSubReportView *view;
    TkvPage *page;
    bool built;
    std::unique_ptr<TkvPreparation> prep;
    bool done = false;
  };
  std::vector<Sub> subs;
  const bool outer_may_break = subs_may_break_;
  const bool opens_or_closes = band->Typ == btPageHeader || band->Typ == btPageFooter || band->Typ == btOverlay ||
                               band->Typ == btColumnHeader || band->Typ == btColumnFooter || band->Typ == btNone;
  subs_may_break_ = (host_ == nullptr || host_->subs_may_break_) && !opens_or_closes;
  const int outer_running = running_bottom_, outer_reserve = subs_reserve_;
  running_bottom_ = bottom;
  // The column footer keeps its room below the rows of the sub-reports.
  subs_reserve_ = band->Typ == btColumnFooter ? 0 : ColumnFooterHeight();
  for (TkvSubReportView *view : subs_) {
    if (Failed()) break;
    if (view->PageIndex < 0 || view->PageIndex >= r_.Pages().Count()) continue;
    TkvPage *page = r_.Pages().Page(view->PageIndex);
    // No page inside itself, nor twice in one band.
    if (InHostChain(page) || std::any_of(subs.begin(), subs.end(), [&](const Sub &s) { return s.page == page; }))
      continue;
    engine.CurPage = page;
    const bool built = page->Prepared;
    if (!built) page->BuildBands(s_);
    subs.push_back({view, page, built, std::make_unique<TkvPreparation>(*page, s_, this)});
    if (Failed()) break;
    page->CurY = band->y + view->y;
    // At its own place (the page footer) a band has room to the paper's end.
    const bool own_place = band->Typ == btPageFooter || band->Typ == btOverlay || band->Typ == btNone;
    page->CurBottomY = own_place ? p_.Limits().Bottom : SubsBottom();
    page->ColumnIndex = p_.ColumnIndex;
    page->ColumnX = p_.ColumnX + view->x;
    subs.back().prep->RunEmbedded();
  }
  subs_.clear();

  int top = -1;  // where the sub-reports began on a further page
  while (!subs.empty() && !Stopped()) {
    bool waiting = false, printed = false;
    for (Sub &sub : subs) {
      if (sub.done || Stopped()) continue;
      const int finished_page = s_.CurPageIndex, y = sub.page->CurY;
      engine.CurPage = sub.page;
      sub.done = sub.prep->Replay();
      engine.CurPage = &p_;
      running_bottom_ = std::max(running_bottom_, sub.page->CurY);
      waiting = waiting || !sub.done;
      printed = printed || sub.page->CurY != y;
      if (s_.CurPageIndex != finished_page) {
        // A sub-report inside this one moved on to a further page: the
        // others go on at the top of it too.
        sub_broke_ = true;
        sub_end_ = -1;
        top = p_.CurY;
        for (Sub &other : subs) {
          if (&other == &sub) continue;
          other.page->CurY = p_.CurY;
          other.page->CurBottomY = SubsBottom();
          other.prep->restart_y_ = p_.CurY;
        }
      }
    }
    if (!waiting || Stopped() || !subs_may_break_) break;
    const TkvPage *first = subs.front().page;
    // A further column (same height) is of use when this one held a row.
    if (first->ColumnIndex < first->Columns - 1 && printed) {
      for (Sub &sub : subs) {
        if (sub.done) continue;
        sub_end_ = std::max(sub_end_, sub.page->CurY);  // the host goes on below the column left
        ++sub.page->ColumnIndex;
        sub.page->ColumnX += sub.page->ColumnWidth + sub.page->ColumnGap;
        sub.page->CurY = top >= 0 ? top : band->y + sub.view->y;
        sub.prep->restart_y_ = sub.page->CurY;
      }
      continue;
    }
    engine.CurBand = band;
    NewPage();
    sub_broke_ = true;
    sub_end_ = -1;
    top = p_.CurY;
    for (Sub &sub : subs) {
      sub.page->CurY = p_.CurY;
      sub.page->CurBottomY = SubsBottom();
      if (sub.done) continue;
      sub.page->ColumnIndex = 0;
      sub.page->ColumnX = p_.ColumnX + sub.view->x;
      sub.prep->restart_y_ = p_.CurY;
    }
  }

  for (Sub &sub : subs) {
    sub_end_ = std::max(sub_end_, sub.page->CurY);
    engine.CurPage = sub.page;
    if (!sub.built) sub.page->FreeBands();
  }
  subs_may_break_ = outer_may_break;
  running_bottom_ = outer_running;
  subs_reserve_ = outer_reserve;
  engine.CurPage = &p_;
  engine.CurBand = band;
}

// Forms a sub-report's page ahead: its data loops fill the queue.
void TkvPreparation::RunEmbedded() {
  delayed_ = true;
  levels_ = 0;
  for (int level = 1; level <= 3; ++level)
    if (p_.Band(btMasterData + 3 * (level - 1))->HasObjects()) levels_ = level;
  groups_ = p_.Band(btGroupHeader)->HasObjects();
  fresh_y_ = -1;
  if (levels_ > 0) DoLoop(1);
}

void TkvPreparation::Later(std::function<void()> action) {
  if (delayed_ && !replaying_) {
    entries_.push_back({nullptr, false, std::move(action)});
  } else {
    action();
  }
}

// Whether a queued band has room where the replay stands; at the place the
// replay began after a break it has, however tall it is.
bool TkvPreparation::Fits(TkvBand *band, bool empty_row) {
  if (p_.CurY == restart_y_ || !band->HasObjects()) return true;
  if (band->Typ == btPageFooter || band->Typ == btOverlay || band->Typ == btNone) return true;
  int height = band->dy;
  if (!empty_row) {
    height = MeasureBand(band, false);
    if (band->IsDataBand())
      for (TkvBand *n = band->Next; n != nullptr && n->DataSource == nullptr; n = n->Next)
        height += MeasureBand(n, false);
  }
  return !CheckPageBreak(p_.CurY, height, true);
}

bool TkvPreparation::Replay() {
  replaying_ = true;
  while (replay_at_ < entries_.size() && !Stopped()) {
    Entry &entry = entries_[replay_at_];
    if (entry.band == nullptr) {
      entry.action();
      ++replay_at_;
      continue;
    }
    if (!Fits(entry.band, entry.empty_row)) break;
    entry.band->EmptyRow = entry.empty_row;
    PrintBand(entry.band);
    entry.band->EmptyRow = false;
    ++replay_at_;
  }
  replaying_ = false;
  return replay_at_ >= entries_.size() || Stopped();
}

// A band with the split option that does not fit prints in parts, one per
// column or page: what fits in the free height draws, a memo that reaches
// past it draws the whole lines that fit and goes on from the next line in
// the next part, everything else waits for the next part.
void TkvPreparation::SplitBand(TkvBand *band) {
  struct Item {
    TkvView *view;
    int y, dy;  // band-relative, what is left of the object
    bool started = false;
    bool done = false;
    int stuck = -1;  // 0 when it began the part and could not fit in it
  };
  std::vector<Item> items;
  int height = 0;
  for (TkvView *v : band->Objects) {
    if (v->Parent != band) continue;
    items.push_back({v, v->y, v->dy});
    height = std::max(height, v->y + v->dy);
  }
  int top = 0;                                            // band-relative start of the part being printed
  std::vector<std::pair<int, int>> before(items.size());  // each item's y and dy as the part began
  for (;;) {
    const int free = p_.CurBottomY - ColumnFooterHeight() - p_.CurY;
    bool pending = false;
    bool progress = false;
    int bottom = 0;
    for (size_t i = 0; i < items.size(); ++i) before[i] = {items[i].y, items[i].dy};
    for (Item &item : items) {
      item.stuck = -1;
      if (item.done || Failed()) continue;
      const int ry = std::max(0, item.y - top);
      if (ry >= free) {
        pending = true;
        continue;
      }
      auto *memo = dynamic_cast<TkvMemoView *>(item.view);
      const int saved_dy = item.view->dy;
      if (ry + item.dy <= free || (memo == nullptr && ry == 0 && p_.CurY == fresh_y_)) {
        // Fits (or cannot fit anywhere and starts this part): draws whole.
        item.view->dy = item.dy;
        DrawObject(band, item.view, p_.CurY + ry,
                   item.started ? TkvCustomMemoView::dmDrawContinuation
                                : (band->Stretched ? TkvCustomMemoView::dmDrawPrepared : TkvCustomMemoView::dmDraw));
        item.view->dy = saved_dy;
        item.done = progress = true;
        bottom = std::max(bottom, ry + item.dy);
        continue;
      }
      pending = true;
      if (memo == nullptr) {
        if (ry == 0) item.stuck = 0;
        item.y = std::max(item.y, top + free);
        continue;
      }
      if (!item.started && !band->Stretched) {
        // Lay the lines out once, so that each part goes on where the last
        // one stopped.
        memo->DrawMode = TkvCustomMemoView::dmMeasure;
        const bool calc = E().Calculating;
        E().Calculating = true;
        memo->Draw(Current() != nullptr ? Current()->Canvas.get() : nullptr);
        E().Calculating = calc;
        memo->DrawMode = TkvCustomMemoView::dmDraw;
      }
      const int lh = std::max(1, memo->LineHeight());
      const int lines = (free - ry - 2 * memo->gy - 1) / lh;
      if (lines < 1) {
        if (ry == 0) item.stuck = 0;
        item.y = std::max(item.y, top + free);
        continue;
      }
      item.view->dy = lines * lh + 2 * memo->gy + 1;
      DrawObject(band, item.view, p_.CurY + ry,
                 item.started ? TkvCustomMemoView::dmDrawContinuation : TkvCustomMemoView::dmDrawPrepared);
      item.view->dy = saved_dy;
      progress = true;
      item.started = true;
      const int left = std::max(0, memo->DisplayLines.Count() - memo->FirstLine);
      if (left == 0) {
        item.done = true;
        bottom = std::max(bottom, ry + lines * lh + 2 * memo->gy + 1);
        continue;
      }
      bottom = free;
      item.y = top + free;
      item.dy = left * lh + 2 * memo->gy + 1;
    }
    if (!progress && p_.CurY == fresh_y_) {
      // What begins this part and fits no empty page (all, when it has no
      // room) prints whole past the end; the rest waits for its own part.
      pending = false;
      for (Item &item : items) {
        const int ry = free > 0 ? item.stuck : std::max(0, item.y - top);
        if (item.done || ry < 0 || Failed()) {
          pending = pending || !item.done;
          continue;
        }
        std::swap(item.view->dy, item.dy);
        DrawObject(band, item.view, p_.CurY + ry,
                   item.started ? TkvCustomMemoView::dmDrawContinuation : TkvCustomMemoView::dmDraw);
        std::swap(item.view->dy, item.dy);
        item.done = true;
        bottom = std::max(bottom, ry + item.dy);
      }
    }
    if (!pending || Failed()) {
      p_.CurY += bottom;
      break;
    }
    top += free;
    KeepBelow(items, before);
    // The column footer closes the part drawn, right below it.
    p_.CurY += bottom;
    ForceBreak();
  }
  band->CalculatedHeight = height;
}

// What went on to the next part, or ends lower there than it would have
// (a memo's remainder starts at the part's top, below the room its last
// line left over), takes down what lies below it on the design and overlaps
// it across: the band keeps its objects apart as designed on every part.
template <typename Item>
void TkvPreparation::KeepBelow(std::vector<Item> &items, const std::vector<std::pair<int, int>> &before) {
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return before[a].first < before[b].first; });
  std::vector<int> moved(items.size(), 0);
  for (size_t n = 0; n < order.size(); ++n) {
    const size_t i = order[n];
    Item &item = items[i];
    if (item.done) continue;
    const TkvView *v = item.view;
    for (size_t m = 0; m < n; ++m) {
      const size_t j = order[m];
      const TkvView *above = items[j].view;
      const bool below = before[i].first >= before[j].first + before[j].second;
      const bool across = v->x < above->x + above->dx && above->x < v->x + v->dx;
      if (moved[j] > 0 && below && across) item.y = std::max(item.y, before[i].first + moved[j]);
    }
    moved[i] = item.y + item.dy - (before[i].first + before[i].second);
  }
}

}  // namespace report
