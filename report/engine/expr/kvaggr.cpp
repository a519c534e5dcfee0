// The running aggregates of the data bands (see kvaggr.h).
#include "report/engine/expr/kvaggr.h"

#include <algorithm>

#include "report/engine/model/kvclass.h"
#include "report/engine/model/kvglobals.h"

namespace report {

using rtl::Variant;
using rtl::VarType;

// Builds the key in one pass: for SUM, argument "x", memo "Memo1" and level 2 it yields
// "SUM(x)Memo1" followed by QChar(5) and QChar(2); the reserve's +4 covers the two parentheses and
// the two trailing characters.
QString KvAggregateKey(const QString &function, const QString &argument, const QString &memo_name, int level,
                       bool table_key) {
  // Made on every total printed: in one buffer of its size.
  const QString upper = function.toUpper();
  QString key;
  key.reserve(upper.size() + argument.size() + memo_name.size() + 4);
  key.append(upper).append(u'(').append(argument).append(u')').append(memo_name);
  // The memo length is kept to 16 bits and the level to 8, so kvLoopAggregateLevel (0xFF) survives
  // as a level character.
  key.append(QChar(static_cast<char16_t>(memo_name.size() & 0xFFFF)));
  if (!table_key) key.append(QChar(static_cast<char16_t>(level & 0xFF)));
  return key;
}

namespace {
// Reads the memo-name length from the last character of a table key, or the second to last of a
// normal key; -1 when the key is too short to hold it.
int MemoNameLength(const QString &key, bool table_key) {
  const int at = key.size() - (table_key ? 1 : 2);
  return at >= 0 ? key[at].unicode() : -1;
}
}  // namespace

// The function name is taken as the first three characters, which fits SUM, AVG, MIN and MAX; a
// key shorter than four characters gives an empty name.
QString KvAggregateFunction(const QString &key) { return key.size() >= 4 ? key.left(3) : QString(); }

QString KvAggregateArgument(const QString &key, bool table_key) {
  const int name_len = MemoNameLength(key, table_key);
  // 6 counts "XXX(", ")" and the length character, and 7 adds the level character:
  // "SUM(x)Memo1"+QChar(5)+QChar(2) has size 13, so 13-5-7 = 1 and mid(4, 1) gives "x".
  const int len = key.size() - name_len - (table_key ? 6 : 7);
  if (name_len < 0 || len < 0) return QString();
  return key.mid(4, len);
}

// Any other name, an empty one included, is kNone, which Register rejects.
TkvAggregateKind KvAggregateKindOf(const QString &function) {
  if (function == u"SUM") return TkvAggregateKind::kSum;
  if (function == u"AVG") return TkvAggregateKind::kAvg;
  if (function == u"MIN") return TkvAggregateKind::kMin;
  if (function == u"MAX") return TkvAggregateKind::kMax;
  return TkvAggregateKind::kNone;
}

Variant KvAggregateStart(TkvAggregateKind kind) {
  if (kind == TkvAggregateKind::kMin) return Variant(1e200);
  if (kind == TkvAggregateKind::kMax) return Variant(-1e200);
  return Variant(0);
}

Variant KvAggregateCombine(TkvAggregateKind kind, const QString &function, const Variant &v, const Variant &x,
                           int count) {
  TkvExpr &e = Expr();
  // An empty text, and a Null, count as 0 in a sum and are no candidate for
  // a minimum or maximum.
  static const Variant kZero(0);
  const bool blank = x.IsEmptyOrNull() || (x.Type() == VarType::String && x.StringView().isEmpty());
  const Variant &value = blank ? kZero : x;
  switch (kind) {
    case TkvAggregateKind::kSum:
      return e.Apply(opAdd, v, value, function);
    case TkvAggregateKind::kAvg: {
      // Running mean: the old mean times the count of earlier values, plus the new one, over
      // count+1; v=10, count=2, x=16 gives (20+16)/3 = 12.
      const Variant total = e.Apply(opAdd, e.Apply(opMultiply, v, Variant(count), function), value, function);
      return e.Apply(opDivide, total, Variant(count + 1), function);
    }
    case TkvAggregateKind::kMin:
    case TkvAggregateKind::kMax:
      break;
    case TkvAggregateKind::kNone:
      return v;
  }
  // A blank value leaves a minimum or maximum as it was.
  if (blank) return v;
  int c = 0;
  try {
    c = Variant::Compare(x, v);
  } catch (const rtl::Exception &) {
    // Reached when Compare throws for values it cannot order; opLess then raises the error under
    // the function's name.
    return e.Apply(opLess, x, v, function);  // reports the type error
  }
  if (kind == TkvAggregateKind::kMin) return c < 0 ? x : v;
  return c > 0 ? x : v;
}

// Linear search; indices stay valid because texts are only appended until Clear.
std::size_t TkvAggregates::ArgumentIndex(const QString &argument) {
  const auto it = std::find(arguments_.begin(), arguments_.end(), argument);
  if (it != arguments_.end()) return std::size_t(it - arguments_.begin());
  arguments_.push_back(argument);
  return arguments_.size() - 1;
}

bool TkvAggregates::Register(const QString &key, bool table_key) {
  const QString function = KvAggregateFunction(key);
  const TkvAggregateKind kind = KvAggregateKindOf(function);
  if (kind == TkvAggregateKind::kNone) return false;
  if (table_key) {
    // Only the first registration of a table key records its argument index; its column list
    // starts empty.
    if (columns_.try_emplace(key).second) column_arguments_[key] = ArgumentIndex(KvAggregateArgument(key, true));
  } else if (values_.count(key) == 0) {
    // The level is read from the key's last character; an empty key gets level 0.
    values_.emplace(key, TKey{Variant(0), kind, function, ArgumentIndex(KvAggregateArgument(key, false)),
                              key.isEmpty() ? 0 : int(key.back().unicode())});
  }
  return true;
}

int KvAggregateLevel(int band_type, int band_level) {
  const bool loop = band_type == btReportSummary || band_type == btPageFooter || band_type == btColumnFooter;
  return loop ? kvLoopAggregateLevel : band_level;
}

namespace {
// Only meaningful for normal keys, whose last character is the level.
bool IsLoopKey(const QString &key) { return !key.isEmpty() && key.back().unicode() == kvLoopAggregateLevel; }
}  // namespace

void TkvAggregates::Reset(int level) { ResetKeys(level, true); }

int TkvAggregates::RowCount(int level) const {
  if (level == kvLoopAggregateLevel) return loop_rows_;
  // The level is clamped to 0..7, so a deeper level reads the counter of level 7 and a negative
  // one reads level 0.
  return level_rows_[static_cast<size_t>(std::clamp(level, 0, int(level_rows_.size()) - 1))];
}

void TkvAggregates::ResetGroups(int level) { ResetKeys(level, false); }

void TkvAggregates::ResetKeys(int level, bool loop_keys_too) {
  if (kvEngine().Calculating) return;  // a layout pass must not count rows
  for (auto &[key, entry] : values_) {
    const bool loop_key = IsLoopKey(key);
    // A loop key starts again only from Reset; any other key only when its level is not above
    // `level`.
    if (key.isEmpty() || (loop_key ? !loop_keys_too : key.back().unicode() > level)) continue;
    entry.value = KvAggregateStart(entry.kind);
  }
  if (loop_keys_too) loop_rows_ = 0;
  // Counters of levels 0..level are zeroed; deeper ones keep counting.
  for (size_t l = 0; l < level_rows_.size() && int(l) <= level; ++l) level_rows_[l] = 0;
  rows_ = 0;
  ++resets_;
}

void TkvAggregates::Accumulate(TkvExpr &expr, bool table_too) {
  const TkvEngineState &engine = kvEngine();
  if (engine.Calculating) return;
  // The counting pass counts the rows of values nothing there shows.
  if (!engine.CountingSkipsTexts() || shown_while_counting_ || table_too) Combine(expr, table_too);
  ++rows_;
  ++loop_rows_;
  for (int &n : level_rows_) ++n;
  // max_columns_ keeps the largest column count any master row has reached.
  if (table_too && rows_ > max_columns_) max_columns_ = rows_;
}

void TkvAggregates::Combine(TkvExpr &expr, bool table_too) {
  // The arguments read one row: when nothing of the program's own can move
  // or change it meanwhile, each field is read from it once.
  TkvEngineState &engine = kvEngine();
  // The guard puts SameRow back on every exit from Combine, an exception included.
  struct SameRow {
    TkvEngineState &engine;
    std::uint64_t saved;
    ~SameRow() { engine.SameRow = saved; }
  } same_row{engine, engine.SameRow};
  static std::uint64_t rounds = 0;
  // A fresh round number marks this row, so fields read under it may be reused within it.
  if (!engine.TextsCallTheProgram) engine.SameRow = ++rounds;
  // Keys share arguments (SUM and AVG of one field): each text once a row,
  // when a key first needs it, into vectors kept from row to row.
  seen_.resize(arguments_.size());
  // done_ is cleared each row, while seen_ and programs_ keep their size and compiled programs.
  done_.assign(arguments_.size(), false);
  programs_.resize(arguments_.size());
  auto value_of = [&](std::size_t argument) -> const Variant & {
    if (!done_[argument]) {
      std::shared_ptr<const TkvExprProgram> &program = programs_[argument];
      if (!program) program = expr.Read(arguments_[argument]);
      seen_[argument] = expr.Evaluate(*program, arguments_[argument]);
      done_[argument] = true;
    }
    return seen_[argument];
  };
  for (auto &[key, entry] : values_) {
    const int count = RowCount(entry.level);
    entry.value = KvAggregateCombine(entry.kind, entry.function, entry.value, value_of(entry.argument), count);
  }
  if (table_too) {
    // rows_ is read before Accumulate increments it, so the first row after a reset fills column
    // 0.
    const size_t column = static_cast<size_t>(rows_);
    // Each reset starts another pass over the columns, so resets_-1 values already sit in each
    // column; AVG uses it as its count.
    const int rows_before = resets_ > 0 ? resets_ - 1 : 0;
    for (auto &[key, list] : columns_) {
      const QString function = KvAggregateFunction(key);
      const TkvAggregateKind kind = KvAggregateKindOf(function);
      if (list.size() <= column) list.resize(column + 1, KvAggregateStart(kind));
      list[column] = KvAggregateCombine(kind, function, list[column], value_of(column_arguments_[key]), rows_before);
    }
  }
}

void TkvAggregates::Step(int operation, TkvExpr &expr, bool table_too) {
  // Any operation other than 2 or 3 does nothing.
  if (operation == 2) Reset(0);
  if (operation == 3) Accumulate(expr, table_too);
}

Variant TkvAggregates::Value(const QString &key) const {
  auto it = values_.find(key);
  return it == values_.end() ? Variant() : it->second.value;
}

std::vector<Variant> TkvAggregates::Columns(const QString &key) const {
  auto it = columns_.find(key);
  return it == columns_.end() ? std::vector<Variant>() : it->second;
}

Variant TkvAggregates::TableTotal(const QString &key, int count) const {
  auto it = columns_.find(key);
  // A count of 0 on a known key returns the function's start value, e.g. 1e200 for MIN.
  if (it == columns_.end() || count < 0 || static_cast<int>(it->second.size()) < count) return Variant();
  const QString function = KvAggregateFunction(key);
  const TkvAggregateKind kind = KvAggregateKindOf(function);
  TkvExpr &e = Expr();
  Variant v = KvAggregateStart(kind);
  for (int i = 0; i < count; ++i) {
    const Variant &x = it->second[static_cast<size_t>(i)];
    // AVG sums plainly here and divides once after the loop instead of keeping a running mean.
    v = kind == TkvAggregateKind::kAvg ? e.Apply(opAdd, v, x, function) : KvAggregateCombine(kind, function, v, x, i);
  }
  if (kind == TkvAggregateKind::kAvg && count > 0) v = e.Apply(opDivide, v, Variant(count), function);
  return v;
}

void TkvAggregates::Clear() {
  values_.clear();
  columns_.clear();
  column_arguments_.clear();
  arguments_.clear();
  programs_.clear();
  seen_.clear();
  // The shown-while-counting flag is left as it was.
  rows_ = loop_rows_ = resets_ = max_columns_ = 0;
  level_rows_.fill(0);
}

}  // namespace report
