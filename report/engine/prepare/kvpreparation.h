// The forming of one template page's finished pages, shared by the files
// that make it up: kvprepare.cpp (pages, bands, breaks, tables),
// kvprepare_parts.cpp (bands printed in parts: split bands and the
// sub-reports of a band, formed ahead and replayed) and kvprepare_loop.cpp
// (the data loops with their headers, footers and groups). Private to the
// preparation library.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "report/engine/data/kvdset.h"
#include "report/engine/expr/kvexpr.h"
#include "report/engine/model/kvglobals.h"
#include "report/engine/prepare/kvpages.h"
#include "report/engine/prepare/kvpass.h"

namespace report {

class TkvPreparation {
 public:
  TkvPreparation(TkvPage &page, TkvPreparePass &pass, TkvPreparation *host = nullptr)
      : p_(page), s_(pass), r_(pass.Report()), host_(host) {}

  void FormPage();

 private:
  static TkvEngineState &E() { return kvEngine(); }
  static bool Failed() { return !E().ErrorText.isEmpty(); }
  // A height no column holds: a page break check with it always breaks.
  static constexpr int kvForceBreakHeight = 100000;

  TkvPage &p_;
  TkvPreparePass &s_;
  TkvPrepareHost &r_;
  std::deque<TkvBand *> queue_;  // headers and data bands waiting for a row
  int levels_ = 0;
  bool groups_ = false;
  int fresh_y_ = -1;  // CurY right after a page or column began
  // Set while the bands that open a page or column print: they never break
  // (a page header taller than the page would otherwise open page after
  // page).
  bool opening_ = false;
  bool MayBreak() const { return !opening_ && !replaying_ && p_.CurY != fresh_y_; }
  // The column footer closes its column once: the summary that moves on to
  // a new page afterwards does not print it again.
  bool column_closed_ = false;
  int pages_opened_ = 0;  // by NewPage

  // Delayed mode (a sub-report's page): the data loops run ahead and leave
  // a queue of what to do (First and Next on a source, counters and
  // aggregates) and of the bands to print; replaying the queue prints
  // them, and a band that does not fit pauses the replay there until the
  // host has made room (the next column or page).
  struct Entry {
    TkvBand *band = nullptr;  // a band to print, else `action` runs
    bool empty_row = false;
    std::function<void()> action;
  };
  bool delayed_ = false;
  bool replaying_ = false;
  std::vector<Entry> entries_;
  size_t replay_at_ = 0;
  int restart_y_ = -1;  // where the replay began after a break: anything fits there
  // Runs `action` now, or in delayed mode when the replay comes to it.
  void Later(std::function<void()> action);
  bool Fits(TkvBand *band, bool empty_row);
  // True when the whole queue printed; false when a band waits.
  bool Replay();

  bool Stopped() const { return Failed() || r_.Terminated(); }
  TkvEMFPage *Current() const { return r_.EMFPages().Page(s_.CurPageIndex); }
  int ColumnFooterHeight() const {
    const TkvBand *b = p_.Band(btColumnFooter);
    return b->HasObjects() ? b->dy : 0;
  }
  void AddFinishedPage();
  void NewPage();
  bool CheckPageBreak(int y, int height, bool test_only);
  // Moves on to the next column or page whatever room is left.
  void ForceBreak() { CheckPageBreak(p_.CurY, kvForceBreakHeight, false); }
  void PrintBand(TkvBand *band);
  void PrintType(int type) { PrintBand(p_.Band(type)); }
  int MeasureBand(TkvBand *band, bool push);
  void DrawBand(TkvBand *band);
  void SplitBand(TkvBand *band);
  static bool Splits(const TkvBand *band);
  template <typename Item>
  static void KeepBelow(std::vector<Item> &items, const std::vector<std::pair<int, int>> &before);
  void PrintTable(TkvBand *band);
  void StartMasterForTable();
  void DrawCross(TkvBand *band, int table_type, int x);
  bool in_table_ = false;
  // A sub-report's page is formed inside its host's band: its breaks are
  // the host's, and the host's band ends where the lowest sub-report did.
  TkvPreparation *host_ = nullptr;
  int sub_end_ = -1;
  bool sub_broke_ = false;                // the band's sub-reports went on to a further page
  std::vector<TkvSubReportView *> subs_;  // the band's sub-reports, run after its other objects
  // Whether the sub-reports running now may start a new page when they run
  // out of room: not in a band that a new page or column prints itself
  // (nor in any sub-report inside one), which would print them again on it,
  // page after page without end, nor outside every band (before the first
  // headers). They stop where the page ends, as in the page footer.
  bool subs_may_break_ = true;
  // `bottom`: where the band's own objects end on the page.
  void RunSubReports(TkvBand *band, int bottom);
  // While a band's sub-reports run: the lowest y they and the band reached
  // on the current page (the column footer of a break goes below it), and
  // the room they leave the column footer below them.
  int running_bottom_ = -1;
  int subs_reserve_ = 0;
  int SubsBottom() const { return p_.CurBottomY - subs_reserve_; }
  bool InHostChain(const TkvPage *page) const;
  void RunEmbedded();
  void DrawObject(TkvBand *band, TkvView *v, int y, int mode);
  void DrawEmptyRow(TkvBand *band);
  void FillEmptyRows(TkvBand *band, int reserved);
  int FooterHeight(TkvBand *band) { return band != nullptr && band->HasObjects() ? MeasureBand(band, false) : 0; }
  struct Loop;
  void DoLoop(int level);
  bool RunDataBand(Loop &loop, TkvBand *band);
  void OpenGroups(Loop &loop);
  // A group header prints now, or waits in the queue with the master
  // header until a row of its group prints.
  void ShowGroupHeader(const Loop &loop, TkvBand *g);
  void ExpandGroupFooters(const std::vector<TkvBand *> &groups);
  std::vector<const QString *> footer_names_;  // ExpandGroupFooters', kept from row to row
  bool PrintRow(Loop &loop, TkvBand *band);
  bool BreakGroups(Loop &loop, TkvBand *band, bool at_end, bool &accumulated);
  void DropPending(const Loop &loop, size_t first_group);
  static void Accumulate(TkvBand *band, const std::shared_ptr<TkvAggregates> &saved);
  void CloseDataBand(Loop &loop, TkvBand *band);
  bool Move(TkvBand *band, TkvDataSetOperation op);
  void PrintQueue();
  bool EvaluateGroup(TkvBand *header, rtl::Variant &value);
  void PrintPageFooters(int from);
};

// One data loop: the chain of data bands of a level, each over its own
// source, with the loop's header and footer and (master level) the groups.
struct TkvPreparation::Loop {
  int level;
  TkvBand *header;
  TkvBand *footer;
  std::vector<TkvBand *> groups;  // outermost first; empty unless grouped
  // Per data band of the chain:
  bool footer_printed = false;  // a group break at the end printed the footer
  bool filled = false;          // empty rows already filled the page
  bool any_row = false;         // a row printed
  size_t queue_base = 0;        // the queue's length before this loop's headers
  // An outer level's row that prints only with a row of the level inside it
  // may print nothing: its totals take it back then (from `saved`, what
  // they were before it), and the headers of its groups wait in the queue
  // with the level's header (`defer`), each footer printing only after a
  // row of its own.
  bool droppable = false;
  bool defer = false;
  std::shared_ptr<TkvAggregates> saved{};
  int segment_rows = 0;           // rows printed since the level's header
  std::vector<int> group_rows{};  // per group: rows printed since it opened
};

}  // namespace report
