// The running aggregates of the data bands.
//
// The aggregates (SUM, AVG, MIN, MAX) live in a TkvAggregates store owned
// by each run-time data band. The page pre-scan registers their keys while
// the evaluator is in registration mode; the data loop resets and
// accumulates them (each argument text evaluated once per row); the
// resolver reads their values.
#pragma once

#include <QString>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/variant.h"
#include "report/engine/expr/kvexpr.h"

namespace report {

// "SUM(" arg ")" memo QChar(len(memo)) [QChar(level)]: the key under which
// a memo's aggregate is kept; table keys carry no level. The level is the
// holding band's group level, or kvLoopAggregateLevel for a band whose
// totals run over the whole data loop (KvAggregateLevel).
QString KvAggregateKey(const QString &function, const QString &argument, const QString &memo_name, int level,
                       bool table_key);
// The function name and argument text stored in a key; empty for a key that
// is too short to be one.
QString KvAggregateFunction(const QString &key);
QString KvAggregateArgument(const QString &key, bool table_key);

// The functions a key may name, told apart once when the key is registered
// rather than by its name on every row.
enum class TkvAggregateKind : unsigned char { kNone, kSum, kAvg, kMin, kMax };
TkvAggregateKind KvAggregateKindOf(const QString &function);

// The level of the keys of the summary, page footer and column footer:
// their totals cover every row of the loop, so they share no level with a
// group (whose innermost footer is level 0 too) and no group break starts
// them again; only the start of the loop does.
constexpr int kvLoopAggregateLevel = 0xFF;
// The level a memo's key carries in a band of this type and group level.
int KvAggregateLevel(int band_type, int band_level);

// The running values of one data band.
class TkvAggregates {
 public:
  // Adds the key unless present (normal keys start at 0, table keys with no
  // column). Returns false when the function is not SUM, AVG, MIN or MAX.
  bool Register(const QString &key, bool table_key);

  // The start of the band's rows: every normal key whose level is not above
  // `level`, and every loop key, starts again (SUM and AVG 0, MIN 1e200,
  // MAX -1e200); both row counters become 0 and the reset counter grows.
  // Nothing happens in the engine's calculation state.
  void Reset(int level);
  // A group break: the same for the keys whose level is not above `level`
  // and the group's row counter; the loop keys run on.
  void ResetGroups(int level);

  // One printed row: each key's argument is evaluated with `expr` and
  // combined. With `table_too` (the master row is printing and its source
  // is not at its end) the table keys take the value into the column of
  // the current row counter. Nothing happens in the calculation state; the
  // caller skips this when the band's source is at its end.
  void Accumulate(TkvExpr &expr, bool table_too);

  // The data loop's combined step: 2 resets the keys of level 0 (and every
  // key lower), 3 accumulates.
  void Step(int operation, TkvExpr &expr, bool table_too = false);

  bool HasKey(const QString &key) const { return values_.count(key) != 0; }
  bool HasTableKey(const QString &key) const { return columns_.count(key) != 0; }
  // The running value; Empty when the key is unknown.
  rtl::Variant Value(const QString &key) const;
  // The table key's column values (empty when unknown).
  std::vector<rtl::Variant> Columns(const QString &key) const;
  // The table key's total over its first `count` columns combined with its
  // own function (AVG: their mean); Empty when fewer values exist.
  rtl::Variant TableTotal(const QString &key, int count) const;

  int Count() const { return static_cast<int>(values_.size()); }
  int TableCount() const { return static_cast<int>(columns_.size()); }
  // Rows accumulated since the last reset, and since the last Reset (the
  // count of the loop keys).
  int RowCount() const { return rows_; }
  int LoopRowCount() const { return loop_rows_; }
  // Rows accumulated since the keys of group level `level` last started
  // again: what COUNT shows in a footer of that level (an outer group's
  // rows run on over the breaks of the groups inside it).
  int RowCount(int level) const;
  int ResetCount() const { return resets_; }
  int MaxColumns() const { return max_columns_; }
  void Clear();

  // Whether anything shows the running values in the counting pass of a
  // double pass. When nothing does and that pass leaves the texts alone
  // (TkvEngineState::CountingSkipsTexts), it counts the rows and combines
  // no values: the final pass starts them again.
  void SetShownWhileCounting(bool shown) { shown_while_counting_ = shown; }

 private:
  void ResetKeys(int level, bool loop_keys_too);
  // The row's values into the running ones (Accumulate counts the row).
  void Combine(TkvExpr &expr, bool table_too);

  // A key's running value, with its function and argument read from the
  // key once: each row combines every key.
  struct TKey {
    rtl::Variant value;
    TkvAggregateKind kind = TkvAggregateKind::kSum;
    QString function;          // names the key in an error
    std::size_t argument = 0;  // into arguments_
    int level = 0;             // the key's last character
  };
  std::size_t ArgumentIndex(const QString &argument);

  std::map<QString, TKey> values_;
  std::map<QString, std::vector<rtl::Variant>> columns_;
  std::map<QString, std::size_t> column_arguments_;
  // The argument texts of the keys, each once: evaluated once a row, into
  // the values of the row being combined.
  std::vector<QString> arguments_;
  std::vector<std::shared_ptr<const TkvExprProgram>> programs_;  // their steps, read at their first row
  std::vector<rtl::Variant> seen_;
  std::vector<bool> done_;
  bool shown_while_counting_ = true;
  int rows_ = 0;
  int loop_rows_ = 0;
  // Rows per group level (deeper levels than the last share its count).
  static constexpr int kCountedLevels = 8;
  std::array<int, kCountedLevels> level_rows_{};
  int resets_ = 0;
  int max_columns_ = 0;
};

// The start value of an aggregate function (0, 1e200 for MIN, -1e200 for
// MAX) and one combining step with `count` values already in `v`; an error
// names `function`.
rtl::Variant KvAggregateStart(TkvAggregateKind kind);
rtl::Variant KvAggregateCombine(TkvAggregateKind kind, const QString &function, const rtl::Variant &v,
                                const rtl::Variant &x, int count);

}  // namespace report
