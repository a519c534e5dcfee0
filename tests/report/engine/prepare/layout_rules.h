// The rules a person checks on the printed pages of a report, for the
// preparation tests and the preparation fuzz target alike.
//
// LayoutRules watches a report while it prepares: each object drawn is noted
// with its finished page, its column, its band and where it stands. After the
// pass, Broken() lists every rule the pages break:
// - no object of a band stands below the top of the page footer (the bottom
//   limit of the bands) or past the printable bottom, unless its band alone
//   is taller than an empty page (then it prints at the top anyway);
// - no two printings of bands overlap on a page, within a column;
// - no two objects of one printing of a band overlap when they did not on
//   the design: an object that a stretched memo pushes down stays below
//   it, on every part of a split band (what the push leaves in place, or
//   moves by a memo that does not push its neighbour, may meet it, as may a
//   memo that grows across);
// - a page header prints at most once a page, a column header at most once
//   a column;
// - every master row prints once (all of them when the caller says how
//   many there are);
// - a group footer's, master footer's or summary's total equals the sum of
//   what it totals over the rows printed since that band last printed;
// - a cross table's column summary equals the sum of its column's cells
//   printed since that summary last printed, and the table total the sum
//   of every column's cells since it last printed (that is, of the column
//   summaries it totals).
// It needs no test framework: the fuzz target aborts on what it returns.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "report/engine/component/kvreport.h"
#include "report/engine/model/kvglobals.h"
#include "report/engine/prepare/kvpass.h"

namespace report::testing {

class LayoutRules {
 public:
  // A group total: the template text of the memos that print it, and what
  // each master row adds to it (read while the row's source stands on it).
  struct Total {
    QString text;
    std::function<double()> row_value;
  };
  // A cross table's totals: the template texts of the memos of its table
  // data band that print a cell and a column summary, and of the memo of
  // its table footer band that prints the total (empty: none).
  struct Table {
    QString cell, column, total;
  };
  struct Options {
    int rows = -1;  // master rows each master data band must print; -1: not checked
    std::vector<Total> totals;
    Table table;
  };

  // The rows and totals are those of the report's first template page.
  LayoutRules(TkvReport *report, Options options)
      : report_(report), options_(std::move(options)), first_(report->Pages().Page(0)) {
    // Where each object stands on the design, to tell the objects of a band
    // that printed over one another from those designed so.
    for (int i = 0; i < report->Pages().Count(); ++i)
      for (const auto &v : report->Pages().Page(i)->Views) {
        const auto *memo = dynamic_cast<const TkvMemoView *>(v.get());
        design_[v.get()] = {v->x,
                            v->y,
                            v->dx,
                            v->dy,
                            memo != nullptr && (v->Flags & flStretched) != 0,
                            (v->Flags & flAutoWidth) != 0 && memo != nullptr};
      }
    previous_ = report->OnDrawObject;
    report->OnDrawObject = [this](TkvView *view) {
      if (previous_) previous_(view);
      Note(view);
    };
  }
  LayoutRules(const LayoutRules &) = delete;
  LayoutRules &operator=(const LayoutRules &) = delete;

  // The rules broken, one line each; empty when the pages hold.
  QStringList Broken() {
    ReadLastText();
    QStringList out;
    CheckPlaces(out);
    CheckObjects(out);
    CheckHeaders(out);
    CheckRows(out);
    CheckTotals(out);
    CheckTable(out);
    return out;
  }

 private:
  struct Drawn {
    int page, column, printing;
    int batch;              // the band of sub-reports it printed in (0: the page's own)
    const void *band;       // identity only: the band may be gone
    const void *template_;  // the template page of the band
    int type;
    bool top;    // a band of the template page being formed (not a sub-report's)
    bool first;  // a band of the first template page
    bool cross;  // a table column drawn across a band
    bool split;
    int left, top_y, right, bottom;
    int band_y, limit, page_top;
    int band_bottom;  // where the band ends, whatever its objects
    const TkvView *view;
    bool stretched;                        // the band grows with its memos
    std::vector<const TkvView *> pushers;  // the stretched memos that push it down
    int row;                               // master data: the rows printed before this one
    QString total_text;                    // template text, when it prints a group total
    QString table_text;                    // template text, when it prints a table cell or total
    int table_column = 0;                  // the table column it printed in (COLUMN#)
    int master_row = -1;                   // the master row a table cell printed with
    QString printed;                       // the text it printed, read after it drew
    std::vector<double> values;            // master data: what its row adds to each total
  };

  void ReadLastText() {
    if (last_memo_ == nullptr || drawn_.empty()) return;
    QStringList lines;
    for (int i = 0; i < last_memo_->DisplayLines.Count(); ++i) lines << last_memo_->DisplayLines.Strings(i);
    // A number that word wrap broke over lines reads whole again.
    drawn_.back().printed = lines.join(QString());
    last_memo_ = nullptr;
  }

  void Note(TkvView *view) {
    TkvEngineState &engine = kvEngine();
    if (engine.Counting) return;
    ReadLastText();
    TkvBand *band = engine.CurBand;
    TkvPreparePass *pass = report_->Pass();
    if (band == nullptr || pass == nullptr) return;
    if (dynamic_cast<TkvSubReportView *>(view) != nullptr) {
      // The sub-reports of a band run after its objects, so what they print
      // next belongs to this one; two shown by views apart in the design
      // may well print over one another.
      if (last_sub_ == nullptr || last_sub_->Parent != view->Parent) ++sub_batch_;
      last_sub_ = view;
      return;
    }
    TkvPage *host = report_->Pages().Page(pass->TemplatePage);
    const TkvPageLimits l = host->Limits();
    Drawn d;
    d.page = pass->CurPageIndex;
    // A sub-report's own columns lie within the host's column.
    d.column = host->ColumnIndex + (band->Page != host ? kSubColumn * (1 + band->Page->ColumnIndex) : 0);
    d.band = band;
    d.template_ = band->Page;
    d.type = band->Typ;
    d.top = band->Page == host;
    d.batch = d.top ? 0 : sub_batch_;
    d.first = band->Page == first_;
    d.cross = IsVerticalBandType(band->Typ);
    d.split = band->Split;
    d.left = view->x;
    d.top_y = view->y;
    d.right = view->x + view->dx;
    d.bottom = view->y + view->dy;
    d.band_y = band->y;
    d.band_bottom = band->y + std::max(band->dy, band->CalculatedHeight);
    d.view = view;
    d.stretched = band->Stretched;
    if (d.stretched && !d.cross) d.pushers = Pushers(band, view);
    d.limit = std::min(l.Bottom, band->Typ == btPageFooter ? band->Page->Limits().Bottom : band->Page->CurBottomY);
    d.page_top = l.Top;
    d.row = band->Typ == btMasterData && band->DataSource != nullptr ? band->RowThrough : -1;
    if (d.row >= 0 && d.first)
      for (const Total &t : options_.totals) d.values.push_back(t.row_value ? t.row_value() : 0.0);
    if (auto *memo = dynamic_cast<TkvMemoView *>(view)) {
      last_memo_ = memo;
      const QString text = memo->Memo.Count() > 0 ? memo->Memo.Strings(0) : QString();
      const bool totals = band->Typ == btGroupFooter || band->Typ == btMasterFooter || band->Typ == btReportSummary;
      for (const Total &t : options_.totals)
        if (totals && d.first && text == t.text) d.total_text = text;
      const Table &table = options_.table;
      if (d.first &&
          ((band->Typ == btTableData && (text == table.cell || text == table.column)) ||
           (band->Typ == btTableFooter && text == table.total)) &&
          !text.isEmpty()) {
        d.table_text = text;
        d.table_column = band->Page->ColumnNumber;
        const TkvBand *master = band->Page->Band(btMasterData);
        if (master != nullptr) d.master_row = master->RowThrough;
      }
    }
    // A printing is one band drawn at one place: a new one starts with
    // another band, page or place, or when an object drawn already comes
    // again.
    const bool same = !drawn_.empty() && drawn_.back().band == d.band && drawn_.back().band_y == d.band_y &&
                      drawn_.back().page == d.page && drawn_.back().column == d.column && seen_.count(view) == 0;
    if (!same) {
      ++printing_;
      seen_.clear();
    }
    seen_.insert(view);
    d.printing = printing_;
    drawn_.push_back(d);
  }

  static QString Where(const Drawn &d) {
    return QStringLiteral("pagina %1, colonna %2, banda %3").arg(d.page + 1).arg(d.column + 1).arg(d.type);
  }

  // Printings that may run past the bottom: taller than what an empty page
  // or column holds below its headers.
  std::set<int> TooTall() const {
    std::map<std::pair<int, int>, int> opened;  // page and column: below the headers
    std::map<int, int> page_opened;             // page: below its page header, in every column
    for (const Drawn &d : drawn_) {
      if (!d.top || (d.type != btPageHeader && d.type != btColumnHeader)) continue;
      // The headers take their bands' height, below their lowest object too.
      int &y = d.type == btPageHeader ? page_opened.try_emplace(d.page, d.page_top).first->second
                                      : opened.try_emplace({d.page, d.column}, d.page_top).first->second;
      y = std::max({y, d.bottom, d.band_bottom});
    }
    std::map<int, std::pair<int, int>> extent;  // printing: top and bottom
    std::map<int, const Drawn *> first;
    for (const Drawn &d : drawn_) {
      const int from = d.split || d.cross ? d.top_y : std::min(d.band_y, d.top_y);
      auto [it, added] = extent.try_emplace(d.printing, from, d.bottom);
      if (!added) it->second = {std::min(it->second.first, from), std::max(it->second.second, d.bottom)};
      first.try_emplace(d.printing, &d);
    }
    std::set<int> out;
    for (const auto &[printing, span] : extent) {
      const Drawn &d = *first[printing];
      auto it = opened.find({d.page, d.column});
      auto page_it = page_opened.find(d.page);
      const int below = std::max({d.page_top, it != opened.end() ? it->second : d.page_top,
                                  page_it != page_opened.end() ? page_it->second : d.page_top});
      const int room = d.limit - below;
      if (span.second - span.first > room) out.insert(printing);
    }
    return out;
  }

  void CheckPlaces(QStringList &out) const {
    const std::set<int> tall = TooTall();
    for (size_t i = 0; i < drawn_.size(); ++i) {
      const Drawn &a = drawn_[i];
      if (a.type == btOverlay || a.type == btNone || tall.count(a.printing) != 0) continue;
      if (a.bottom > a.limit)
        out << QStringLiteral("%1: oggetto fino a y %2 oltre il limite %3").arg(Where(a)).arg(a.bottom).arg(a.limit);
      if (a.cross || a.right <= a.left || a.bottom <= a.top_y) continue;
      for (size_t j = i + 1; j < drawn_.size(); ++j) {
        const Drawn &b = drawn_[j];
        if (b.page != a.page || b.column != a.column || b.printing == a.printing || b.template_ != a.template_ ||
            b.batch != a.batch)
          continue;
        if (b.cross || b.type == btOverlay || b.type == btNone) continue;
        if (tall.count(b.printing) != 0 || b.right <= b.left || b.bottom <= b.top_y) continue;
        if (a.left < b.right && b.left < a.right && a.top_y < b.bottom && b.top_y < a.bottom)
          out << QStringLiteral("%1: oggetto su quello della banda %2 (y %3-%4 e %5-%6)")
                     .arg(Where(a))
                     .arg(b.type)
                     .arg(a.top_y)
                     .arg(a.bottom)
                     .arg(b.top_y)
                     .arg(b.bottom);
      }
    }
  }

  struct Design {
    int x, y, dx, dy;
    bool stretches;   // a stretched memo: grows with its text, pushing what lies below
    bool auto_width;  // a memo as wide as its text
  };

  // Whether `memo` (a stretched memo) pushes `o` down as its band grows:
  // `o` lies below the memo's designed bottom with an edge within its span.
  static bool Pushes(const Design &memo, const Design &o) {
    const auto within = [&](int x) { return x >= memo.x && x <= memo.x + memo.dx; };
    return o.y >= memo.y + memo.dy && (within(o.x) || within(o.x + o.dx));
  }

  std::vector<const TkvView *> Pushers(const TkvBand *band, const TkvView *view) const {
    std::vector<const TkvView *> out;
    auto self = design_.find(view);
    if (self == design_.end()) return out;
    for (const TkvView *o : band->Objects) {
      auto it = design_.find(o);
      if (o == view || o->Parent != band || it == design_.end() || !it->second.stretches) continue;
      if (Pushes(it->second, self->second)) out.push_back(o);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Two objects of one printing of a band that did not meet on the design
  // never meet on the page; the push of stretched memos moves some and not
  // others, as designed.
  void CheckObjects(QStringList &out) const {
    std::map<int, std::vector<const Drawn *>> printings;
    for (const Drawn &d : drawn_) {
      if (d.cross || d.type == btOverlay || d.type == btNone || d.right <= d.left || d.bottom <= d.top_y) continue;
      if (design_.count(d.view) != 0) printings[d.printing].push_back(&d);
    }
    for (const auto &[printing, list] : printings) {
      for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size(); ++j) {
          const Drawn &a = *list[i], &b = *list[j];
          const Design &da = design_.at(a.view), &db = design_.at(b.view);
          const bool apart =
              da.x + da.dx <= db.x || db.x + db.dx <= da.x || da.y + da.dy <= db.y || db.y + db.dy <= da.y;
          const bool meet = a.left < b.right && b.left < a.right && a.top_y < b.bottom && b.top_y < a.bottom;
          if (!apart || !meet || da.auto_width || db.auto_width) continue;
          if (a.stretched && Pushed(a, b)) continue;
          out << QStringLiteral("%1: oggetto su un altro della stessa banda (y %2-%3 e %4-%5)")
                     .arg(Where(a))
                     .arg(a.top_y)
                     .arg(a.bottom)
                     .arg(b.top_y)
                     .arg(b.bottom);
        }
      }
    }
  }

  // Whether the stretched memos' push may put `a` and `b` over one another:
  // the upper one is moved by a memo that leaves the lower one in place,
  // or is itself a stretched memo that does not push the lower one.
  bool Pushed(const Drawn &a, const Drawn &b) const {
    const Design &da = design_.at(a.view), &db = design_.at(b.view);
    const bool a_above = da.y + da.dy <= db.y;
    const bool b_above = db.y + db.dy <= da.y;
    if (!a_above && !b_above) return false;  // side by side: the push moves nothing across
    const Drawn &upper = a_above ? a : b, &lower = a_above ? b : a;
    const Design &du = a_above ? da : db, &dl = a_above ? db : da;
    if (!std::includes(lower.pushers.begin(), lower.pushers.end(), upper.pushers.begin(), upper.pushers.end()))
      return true;
    return du.stretches && !Pushes(du, dl);
  }

  void CheckHeaders(QStringList &out) const {
    std::map<std::tuple<const void *, int, int>, std::set<int>> printings;
    for (const Drawn &d : drawn_) {
      if (!d.top || (d.type != btPageHeader && d.type != btColumnHeader)) continue;
      printings[{d.band, d.page, d.type == btColumnHeader ? d.column : 0}].insert(d.printing);
    }
    for (const auto &[key, set] : printings)
      if (set.size() > 1)
        out << QStringLiteral("pagina %1, colonna %2: intestazione stampata %3 volte")
                   .arg(std::get<1>(key) + 1)
                   .arg(std::get<2>(key) + 1)
                   .arg(set.size());
  }

  void CheckRows(QStringList &out) const {
    // Each master row: the places it printed at (a split row keeps its
    // band's place on every page it goes on to).
    std::map<const void *, std::map<int, std::set<int>>> rows;
    std::set<const void *> first;
    for (const Drawn &d : drawn_) {
      if (!d.top || d.row < 0) continue;
      rows[d.band][d.row].insert(d.band_y);
      if (d.first) first.insert(d.band);
    }
    for (const auto &[band, printed] : rows) {
      for (const auto &[row, places] : printed)
        if (places.size() > 1) out << QStringLiteral("riga %1 stampata %2 volte").arg(row + 1).arg(places.size());
      if (options_.rows < 0 || first.count(band) == 0) continue;
      if (int(printed.size()) != options_.rows || (!printed.empty() && printed.rbegin()->first != options_.rows - 1))
        out << QStringLiteral("%1 righe stampate su %2").arg(printed.size()).arg(options_.rows);
    }
    if (options_.rows > 0 && first.empty()) out << QStringLiteral("nessuna riga stampata");
  }

  void CheckTotals(QStringList &out) const {
    if (options_.totals.empty()) return;
    // Per group footer band and total: the sum since it last printed.
    std::map<std::pair<const void *, size_t>, double> sums;
    std::set<const void *> footers;
    std::set<std::pair<const void *, int>> counted;   // master rows already added
    std::map<const void *, int> last_place;           // a footer's last place, until a row comes between
    std::vector<double> all(options_.totals.size());  // every row so far
    for (const Drawn &d : drawn_) {
      if (!d.first) continue;
      if (d.row >= 0) {
        if (!counted.insert({d.band, d.row}).second) continue;
        for (const void *f : footers)
          for (size_t t = 0; t < d.values.size(); ++t) sums[{f, t}] += d.values[t];
        for (size_t t = 0; t < d.values.size(); ++t) all[t] += d.values[t];
        last_place.clear();
        continue;
      }
      if (d.type != btGroupFooter && d.type != btMasterFooter && d.type != btReportSummary) continue;
      if (footers.insert(d.band).second)
        for (size_t t = 0; t < options_.totals.size(); ++t) sums[{d.band, t}] = all[t];
      if (d.total_text.isEmpty()) continue;
      auto place = last_place.find(d.band);
      const bool continued = place != last_place.end() && place->second == d.band_y;
      last_place[d.band] = d.band_y;
      if (continued) continue;
      for (size_t t = 0; t < options_.totals.size(); ++t) {
        if (options_.totals[t].text != d.total_text) continue;
        bool ok = false;
        const double value = Number(d.printed, &ok);
        const double expected = sums[{d.band, t}];
        if (!ok || std::abs(value - expected) > 1e-6)
          out << QStringLiteral("%1: totale \"%2\" invece di %3").arg(Where(d), d.printed).arg(expected);
      }
      // The footer starts again with the rows that follow.
      for (size_t t = 0; t < options_.totals.size(); ++t) sums[{d.band, t}] = 0;
    }
  }

  static double Number(const QString &printed, bool *ok) {
    static const QRegularExpression number(QStringLiteral("(-?[0-9][0-9.]*(,[0-9]+)?)\\s*$"));
    const QRegularExpressionMatch m = number.match(printed);
    QString text = m.captured(1);
    text.remove(u'.').replace(u',', u'.');
    *ok = m.hasMatch();
    return text.toDouble();
  }

  void CheckTable(QStringList &out) const {
    const Table &table = options_.table;
    if (table.cell.isEmpty()) return;
    std::map<int, double> columns;          // per column: its cells since its summary last printed
    std::map<int, double> since_total;      // per column: its cells since the total last printed
    std::set<std::pair<int, int>> counted;  // master row and column already added
    std::set<int> summed;                   // columns whose summary printed since a cell came
    std::map<int, double> summaries;        // per column: the summary last checked
    bool total_printed = false;             // since a cell came
    double last_total = 0;
    for (const Drawn &d : drawn_) {
      if (d.table_text.isEmpty()) continue;
      bool ok = false;
      const double value = Number(d.printed, &ok);
      if (d.table_text == table.cell && d.type == btTableData) {
        // A split row draws its cells again on the next page.
        if (!counted.insert({d.master_row, d.table_column}).second) continue;
        if (summed.erase(d.table_column) != 0) columns[d.table_column] = 0;
        if (total_printed) since_total.clear();
        total_printed = false;
        if (!ok) {
          out << QStringLiteral("%1: cella \"%2\" non numerica").arg(Where(d), d.printed);
          continue;
        }
        columns[d.table_column] += value;
        since_total[d.table_column] += value;
      } else if (d.table_text == table.column && d.type == btTableData) {
        // A summary printed again before another cell shows the same sum.
        const bool again = summed.count(d.table_column) != 0;
        const double expected = again ? summaries[d.table_column] : columns[d.table_column];
        summed.insert(d.table_column);
        summaries[d.table_column] = expected;
        if (!ok || std::abs(value - expected) > 1e-6)
          out << QStringLiteral("%1: somma della colonna %2 \"%3\" invece di %4")
                     .arg(Where(d))
                     .arg(d.table_column)
                     .arg(d.printed)
                     .arg(expected);
      } else if (d.table_text == table.total && d.type == btTableFooter) {
        double expected = 0;
        for (const auto &[column, sum] : since_total) expected += sum;
        if (total_printed) expected = last_total;
        total_printed = true;
        last_total = expected;
        if (!ok || std::abs(value - expected) > 1e-6)
          out << QStringLiteral("%1: totale della tabella \"%2\" invece di %3").arg(Where(d), d.printed).arg(expected);
      }
    }
  }

  static constexpr int kSubColumn = 100;
  TkvReport *report_;
  Options options_;
  const TkvPage *first_;
  TOnDrawObject previous_;
  std::vector<Drawn> drawn_;
  std::map<const TkvView *, Design> design_;
  std::set<const TkvView *> seen_;
  int printing_ = 0;
  int sub_batch_ = 0;
  const TkvView *last_sub_ = nullptr;
  TkvMemoView *last_memo_ = nullptr;
};

}  // namespace report::testing
