// The data loops of a template page: master, detail and subdetail rows with
// their headers and footers, the groups of the master loop, and the totals
// accumulated row by row.
#include <algorithm>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "report/engine/prepare/kvpreparation.h"

namespace report {

void TkvPreparation::DoLoop(int level) {
  const int base = btMasterHeader + 3 * (level - 1);
  Loop loop{level, p_.Band(base), p_.Band(base + 2), {}};
  if (level == 1 && groups_)
    for (TkvBand *g = p_.Band(btGroupHeader); g != nullptr; g = g->Next) loop.groups.push_back(g);
  const int saved_level = s_.DataLevel;
  s_.DataLevel = level;
  for (TkvBand *band = p_.Band(base + 1); band != nullptr && band->DataSource != nullptr && !Stopped();
       band = band->Next) {
    if (!RunDataBand(loop, band)) break;
  }
  s_.DataLevel = saved_level;
}

// The rows of one data band of the loop; false when the loop must stop.
bool TkvPreparation::RunDataBand(Loop &loop, TkvBand *band) {
  TkvDataset *source = band->DataSource;
  E().CurBand = band;
  if (!Move(band, opFirst)) return false;
  loop.droppable = loop.level < levels_ && !band->PrintIfEmpty;
  // Empty rows before the first print right below the group headers, as
  // when every row prints.
  loop.defer = loop.droppable && !loop.groups.empty() && source->SkipOnBegin() <= 0;
  loop.saved = loop.droppable ? std::make_shared<TkvAggregates>() : nullptr;
  Later([band, groups = loop.groups, saved = loop.saved] {
    band->Aggregates.Reset(0);
    band->RowNumber = 1;
    for (TkvBand *g : groups) g->RowNumber = 0;
    if (!band->DataSource->Eof()) Accumulate(band, saved);
  });
  if (source->Eof()) return true;

  loop.queue_base = queue_.size();
  loop.segment_rows = 0;
  loop.group_rows.assign(loop.groups.size(), 0);
  OpenGroups(loop);
  queue_.push_back(loop.header);
  for (int i = 0; i < source->SkipOnBegin() && !Failed(); ++i) {
    band->EmptyRow = true;
    PrintBand(band);
    band->EmptyRow = false;
  }

  loop.footer_printed = loop.filled = loop.any_row = false;
  while (!Stopped()) {
    r_.PumpMessages();
    if (Stopped() || source->Eof()) break;
    const bool printed = PrintRow(loop, band);
    if (Failed()) break;
    loop.any_row = loop.any_row || printed;
    if (printed) {
      ++loop.segment_rows;
      for (int &n : loop.group_rows) ++n;
    } else if (loop.saved != nullptr) {
      // The totals count the rows that printed.
      Later([band, saved = loop.saved] { band->Aggregates = *saved; });
    }

    if (!loop.groups.empty()) Later([this, groups = loop.groups] { ExpandGroupFooters(groups); });
    if (!Move(band, opNext)) break;
    const bool at_end = source->Eof();
    bool accumulated = false;
    if (!loop.groups.empty() && !BreakGroups(loop, band, at_end, accumulated)) break;
    Later([this, band, accumulated, at_end, printed, saved = loop.saved] {
      if (!accumulated && !at_end) Accumulate(band, saved);
      if (printed) {
        ++p_.LineNumber;
        ++band->RowNumber;
        ++band->RowThrough;
      }
    });
    if (printed && !at_end && band->ForceNewPage) NewPage();
  }
  if (Failed()) return false;
  CloseDataBand(loop, band);
  return true;
}

// A row into the band's totals; when the row may print nothing, what they
// were before it is kept first.
void TkvPreparation::Accumulate(TkvBand *band, const std::shared_ptr<TkvAggregates> &saved) {
  if (saved != nullptr) *saved = band->Aggregates;
  band->Aggregates.Accumulate(Expr(), false);
}

// The group headers that open a loop's first row (waiting for it in the
// queue when it may print nothing); their footers start with no expansion.
void TkvPreparation::OpenGroups(Loop &loop) {
  const std::vector<TkvBand *> &groups = loop.groups;
  Later([groups] {
    for (TkvBand *g : groups) {
      if (g->GroupFooter == nullptr) continue;
      g->GroupFooter->ExpandFlags.clear();
      g->GroupFooter->ExpandCount = 0;
    }
  });
  for (TkvBand *g : groups) {
    if (!EvaluateGroup(g, g->GroupValue)) break;
    ShowGroupHeader(loop, g);
  }
}

void TkvPreparation::ShowGroupHeader(const Loop &loop, TkvBand *g) {
  if (loop.defer) {
    queue_.push_back(g);
    return;
  }
  PrintBand(g);
  Later([g] {
    ++g->RowNumber;
    ++g->RowThrough;
  });
}

// A group break in a loop whose rows may print nothing: the headers still
// waiting for a row (the level's and those of the groups from
// `first_group` in) leave the queue; the outer groups' stay.
void TkvPreparation::DropPending(const Loop &loop, size_t first_group) {
  std::vector<TkvBand *> kept;
  for (size_t q = loop.queue_base; q < queue_.size(); ++q) {
    TkvBand *b = queue_[q];
    const auto from = loop.groups.begin() + std::ptrdiff_t(first_group);
    if (b != loop.header && std::find(from, loop.groups.end(), b) == loop.groups.end()) kept.push_back(b);
  }
  queue_.resize(loop.queue_base);
  queue_.insert(queue_.end(), kept.begin(), kept.end());
}

// The memos of the group footers are expanded with the row that is still
// current, before the source moves on. A footer prints on its group's last
// row (the source steps back to it) and expands again there, so the texts
// made ahead are only seen by a report that watches its bands before they
// print; for any other the memos are not expanded ahead, which on a long
// list of short groups was a large share of the work.
void TkvPreparation::ExpandGroupFooters(const std::vector<TkvBand *> &groups) {
  TkvEngineState &engine = E();
  const bool ahead = r_.WatchesBands();
  for (TkvBand *g : groups) {
    TkvBand *footer = g->GroupFooter;
    if (footer == nullptr || !footer->HasObjects() || Failed()) continue;
    engine.CurBand = footer;
    if (!ahead) {
      // Nothing of the report's own watches the memos being expanded: the
      // flags are set at once.
      footer_names_.clear();
      for (TkvView *v : footer->Objects) {
        const TkvMemoView *memo = v->AsMemo();
        if (memo != nullptr && memo->Parent == footer) footer_names_.push_back(&memo->Name);
      }
      footer->MarkExpandedOnly(footer_names_);
      ++footer->ExpandCount;
      continue;
    }
    footer->ResetExpandFlags();
    for (TkvView *v : footer->Objects) {
      TkvMemoView *memo = v->AsMemo();
      if (memo == nullptr || memo->Parent != footer) continue;
      engine.CurView = memo;
      const std::int16_t highlight = memo->HighlightOn;
      memo->ExpandMemo();
      memo->HighlightOn = highlight;
      footer->MarkExpanded(memo->Name);
    }
    ++footer->ExpandCount;
  }
}

// One row: the band waits in the queue with the headers before it; the
// innermost level prints them, an outer one runs the next level first and
// prints (or drops) its row by whether that printed. True when it printed.
bool TkvPreparation::PrintRow(Loop &loop, TkvBand *band) {
  queue_.push_back(band);
  if (loop.level == levels_) {
    PrintQueue();
    return true;
  }
  DoLoop(loop.level + 1);
  s_.DataLevel = loop.level;
  E().CurBand = band;
  if (queue_.empty()) return true;
  if (band->PrintIfEmpty) {
    PrintQueue();
    return true;
  }
  queue_.pop_back();
  return false;
}

// After a row, the groups whose value changed (or all, at the end of the
// source) close with their footers, from the inside out, and open again.
// False when evaluating a group failed.
bool TkvPreparation::BreakGroups(Loop &loop, TkvBand *band, bool at_end, bool &accumulated) {
  const std::vector<TkvBand *> &groups = loop.groups;
  int breaking = -1;
  std::vector<rtl::Variant> values(groups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    if (groups[i]->GroupCondition.trimmed().isEmpty()) break;
    if (at_end) {
      breaking = int(i);
      break;
    }
    if (!EvaluateGroup(groups[i], values[i])) break;
    if (values[i] != groups[i]->GroupValue) {
      breaking = int(i);
      break;
    }
  }
  if (Failed()) return false;
  if (breaking < 0) return true;

  const auto first = static_cast<size_t>(breaking);
  TkvBand *broken = groups[first];
  // A footer closes rows that printed (always, unless rows may print
  // nothing).
  const bool rows = !loop.defer || loop.segment_rows > 0;
  auto shown = [&loop](size_t i) { return !loop.defer || loop.group_rows[i] > 0; };
  if (band->FillEmptyRows && rows) {
    int reserved = FooterHeight(loop.footer);
    for (size_t i = groups.size(); i-- > first;) reserved += FooterHeight(groups[i]->GroupFooter);
    FillEmptyRows(band, reserved);
    loop.filled = at_end;
  }
  if (rows) PrintBand(loop.footer);
  loop.footer_printed = at_end;
  for (size_t i = groups.size(); i-- > first;) {
    TkvBand *g = groups[i];
    if (shown(i)) PrintBand(g->GroupFooter);
    Later([g] { g->RowNumber = 0; });
  }
  if (loop.defer) DropPending(loop, first);
  if (!at_end) {
    // A group that printed nothing left the page as it found it.
    if (broken->ForceNewPage && shown(first)) NewPage();
    for (size_t i = first; i < groups.size(); ++i) {
      TkvBand *g = groups[i];
      if (i == first || EvaluateGroup(g, values[i])) g->GroupValue = values[i];
      loop.group_rows[i] = 0;
      ShowGroupHeader(loop, g);
    }
    Later([band, level = broken->Level, saved = loop.saved] {
      band->Aggregates.ResetGroups(level);
      Accumulate(band, saved);
    });
    accumulated = true;
    loop.segment_rows = 0;
    if (loop.defer) {
      queue_.push_back(loop.header);
    } else {
      PrintBand(loop.header);
    }
  }
  Later([band] { band->RowNumber = 0; });
  return true;
}

// The end of a data band's rows: its footer, after the empty rows that
// fill the page when asked.
void TkvPreparation::CloseDataBand(Loop &loop, TkvBand *band) {
  if (!loop.any_row || queue_.size() > loop.queue_base) {
    // No row of this level printed (since its last group opened): its
    // headers wait in the queue and neither they nor the footer print.
    if (queue_.size() > loop.queue_base) queue_.resize(loop.queue_base);
    return;
  }
  if (loop.footer_printed) return;
  if (band->FillEmptyRows && !loop.filled) {
    // Room stays for the footers of this loop and of the loops around it.
    int reserved = 0;
    for (int l = 1; l <= loop.level; ++l) reserved += FooterHeight(p_.Band(btMasterFooter + 3 * (l - 1)));
    FillEmptyRows(band, reserved);
  }
  PrintBand(loop.footer);
}

}  // namespace report
