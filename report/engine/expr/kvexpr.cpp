// The expression parser; see kvexpr.h.
#include "report/engine/expr/kvexpr.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#include "platform/rtl/numbers.h"
#include "platform/rtl/sysutils.h"
#include "report/engine/model/kvbybuffer.h"
#include "report/engine/model/kvglobals.h"

namespace report {

using rtl::Variant;
using rtl::VarType;

namespace {

const QString kBracketError = QStringLiteral("Numero errato di parentesi nell'espressione : ");
const QString kUnknownError = QStringLiteral("Identificatore sconosciuto: ");
const QString kTypeError = QStringLiteral("Tipo di dati incompatibili nell'espressione: ");
const QString kZeroError = QStringLiteral("Divisione per zero nell'espressione: ");
const QString kOperatorError = QStringLiteral("Operatore non riconosciuto nell'espressione: ");
const QString kDepthError = QStringLiteral("Espressione troppo annidata: ");

// Brackets and names that call each other through the resolver (a variable
// whose expression names itself) would otherwise exhaust the stack.
constexpr int kMaxNesting = 100;
constexpr int kMaxEvaluateDepth = 32;

bool IsBlank(QChar c) { return c.unicode() <= 32; }
bool IsNameStart(QChar c) { return c == u'"' || c == u'#' || c == u'_' || c.isLetter(); }
bool IsNameChar(QChar c) { return c == u'#' || c == u'.' || c == u'_' || c.isLetterOrNumber(); }

// A number as the arithmetic sees it; dates stay dates through + and -.
struct Number {
  bool is_int = true;
  bool is_date = false;
  std::int64_t i = 0;
  double d = 0;
  double Real() const { return is_int ? static_cast<double>(i) : d; }
};

bool ToNumber(const Variant &v, Number &n) {
  switch (v.Type()) {
    case VarType::Empty:
      n = Number{};
      return true;
    case VarType::Boolean:
      n = Number{};
      n.i = v.AsBoolean() ? 1 : 0;
      return true;
    case VarType::Integer:
    case VarType::Int64:
      n = Number{};
      n.i = v.AsInt64();
      return true;
    case VarType::Double:
    case VarType::Currency:
      n = Number{};
      n.is_int = false;
      n.d = v.AsDouble();
      return true;
    case VarType::Date:
      n = Number{};
      n.is_int = false;
      n.is_date = true;
      n.d = v.AsDateTime();
      return true;
    case VarType::String: {
      const QString s = rtl::Trim(v.AsString());
      std::int64_t i = 0;
      double d = 0;
      n = Number{};
      if (s.isEmpty()) return true;
      if (rtl::TryStrToInt64(s, i) && !s.startsWith(u'$') && !s.contains(u'x', Qt::CaseInsensitive)) {
        n.i = i;
        return true;
      }
      if (rtl::TryStrToFloat(s, d)) {
        n.is_int = false;
        n.d = d;
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

Variant FromReal(double d, bool date) { return date ? Variant::FromDate(d) : Variant(d); }

// Whether `v == Variant(1)`: the comparisons and the logical operators
// give the Integer 1 or 0, told without comparing variants.
bool IsOne(const Variant &v) {
  static const Variant kOne(1);
  return v.Type() == VarType::Integer ? v.AsInteger() == 1 : v == kOne;
}

bool ToInteger(const Number &n, std::int64_t &out) {
  if (n.is_int) {
    out = n.i;
    return true;
  }
  if (!std::isfinite(n.d) || std::fabs(n.d) > 9.2e18) return false;
  out = rtl::Round(n.d);
  return true;
}

}  // namespace

Variant KvIntegerVariant(std::int64_t i) {
  if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) return Variant(static_cast<int>(i));
  return Variant(static_cast<long long>(i));
}

bool KvIsTrue(const Variant &v) {
  if (v.Type() == VarType::Boolean) return v.AsBoolean();
  if (v.Type() == VarType::String) {
    bool b = false;
    if (rtl::TryStrToBool(v.AsString(), b)) return b;
  }
  Number n;
  if (!ToNumber(v, n)) return false;
  return n.Real() != 0;
}

Variant TkvExpr::Apply(int op, const Variant &left, const Variant &right, const QString &context) {
  auto type_error = [&]() -> Variant {
    last_error_ = kTypeError + context;
    if (mode_ == emRegistration) return Variant(0);
    throw EkvExprError(last_error_);
  };
  auto zero_error = [&]() -> Variant {
    last_error_ = kZeroError + context;
    if (mode_ == emRegistration) return Variant(0);
    throw EkvExprError(last_error_);
  };

  if (op / 10 == 1) {
    // A Null (a field without a value) compares as the evaluator shows and
    // adds it: an empty text against a text, zero against anything else.
    auto compared = [](const Variant &v, const Variant &other) -> const Variant & {
      static const Variant kEmptyText{QString()};
      static const Variant kZero{0};
      if (!v.IsNull()) return v;
      return other.Type() == VarType::String ? kEmptyText : kZero;
    };
    int c = 0;
    try {
      c = Variant::Compare(compared(left, right), compared(right, left));
    } catch (const rtl::Exception &) {
      return type_error();
    }
    bool r = false;
    switch (op) {
      case opEqual:
        r = c == 0;
        break;
      case opGreaterEqual:
        r = c >= 0;
        break;
      case opGreater:
        r = c > 0;
        break;
      case opLessEqual:
        r = c <= 0;
        break;
      case opDifferent:
        r = c != 0;
        break;
      case opLess:
        r = c < 0;
        break;
      default:
        break;
    }
    return Variant(r ? 1 : 0);
  }

  if (op == opAdd && (left.Type() == VarType::String || right.Type() == VarType::String)) {
    const bool both_text =
        (left.Type() == VarType::String || left.IsEmpty()) && (right.Type() == VarType::String || right.IsEmpty());
    if (both_text) return Variant(rtl::VarToStr(left) + rtl::VarToStr(right));
  }
  if (left.IsNull() || right.IsNull()) return Variant::Null();

  if ((op == opAnd || op == opOr) && left.Type() == VarType::Boolean && right.Type() == VarType::Boolean) {
    const bool r = op == opAnd ? (left.AsBoolean() && right.AsBoolean()) : (left.AsBoolean() || right.AsBoolean());
    return Variant(r ? 1 : 0);
  }

  Number a, b;
  if (!ToNumber(left, a) || !ToNumber(right, b)) return type_error();

  switch (op) {
    case opAdd:
    case opSubtract: {
      if (a.is_int && b.is_int) {
        std::int64_t r = 0;
        const bool overflow = op == opAdd ? __builtin_add_overflow(a.i, b.i, &r) : __builtin_sub_overflow(a.i, b.i, &r);
        if (!overflow) return KvIntegerVariant(r);
      }
      const double r = op == opAdd ? a.Real() + b.Real() : a.Real() - b.Real();
      // A date moved by a number of days stays a date; two dates give days.
      const bool date = (a.is_date != b.is_date) && (op == opAdd || a.is_date);
      return FromReal(r, date);
    }
    case opMultiply: {
      if (a.is_int && b.is_int) {
        std::int64_t r = 0;
        if (!__builtin_mul_overflow(a.i, b.i, &r)) return KvIntegerVariant(r);
      }
      return Variant(a.Real() * b.Real());
    }
    case opDivide:
      if (b.Real() == 0) return zero_error();
      return Variant(a.Real() / b.Real());
    case opPower: {
      const double r = std::pow(a.Real(), b.Real());
      if (!std::isfinite(r)) return type_error();
      return Variant(r);
    }
    case opDiv:
    case opMod: {
      std::int64_t x = 0, y = 0;
      if (!ToInteger(a, x) || !ToInteger(b, y)) return type_error();
      if (y == 0) return zero_error();
      if (x == std::numeric_limits<std::int64_t>::min() && y == -1) return op == opDiv ? type_error() : Variant(0);
      return KvIntegerVariant(op == opDiv ? x / y : x % y);
    }
    case opAnd:
    case opOr: {
      std::int64_t x = 0, y = 0;
      if (!ToInteger(a, x) || !ToInteger(b, y)) return type_error();
      return KvIntegerVariant(op == opAnd ? (x & y) : (x | y));
    }
    default:
      return type_error();
  }
}

// An expression text read once: the steps its evaluation takes, in the
// order the left-to-right reading meets them (operands resolved, operators
// applied as soon as the next operator shows they bind tighter). A fault
// of the text itself becomes a step that raises, placed where the reading
// met it, so that the names before it are still resolved as before.
struct TkvExprProgram {
  // kApplyValue applies an operator whose right operand is the step's
  // literal (a push followed at once by its operator, read as one step:
  // "[Tipo] = 'C'" pushes no copy of the text).
  enum Kind : unsigned char { kPush, kVariable, kName, kApply, kApplyValue, kNegate, kNot, kRaise };
  struct Step {
    Kind kind = kPush;
    int op = opNone;
    Variant value;       // kPush, kApplyValue
    QString name;        // kVariable, kName
    QStringList args;    // kName
    bool is_if = false;  // kName: IF with its three arguments read ahead
    // kName: each argument read as its own text would be (none where the
    // calls nest too deep to read them ahead).
    std::vector<std::shared_ptr<const TkvExprProgram>> arg_programs;
    QString message;  // kVariable, kName (an unknown name), kRaise
  };
  std::vector<Step> steps;
  std::size_t max_stack = 1;
  // Made of literals, operators and names without arguments only: what it
  // gives depends on nothing but what those names give.
  bool names_and_operators = true;
  // What it gave in the SameRow round `kept_round`, where every name it
  // read was answered with a field of the row.
  mutable std::uint64_t kept_round = 0;
  mutable Variant kept;
};

// Texts already read, by text: the evaluator's, and the arguments of the
// calls in them, so that equal texts share one reading.
class TkvExprCache {
 public:
  // The reading of a text evaluated on its own.
  std::shared_ptr<const TkvExprProgram> Get(const QString &text);
  // The reading of `text`, read as an argument of `calls` nested calls
  // when it is new.
  std::shared_ptr<const TkvExprProgram> Kept(const QString &text, int calls);

 private:
  std::unordered_map<QString, std::shared_ptr<const TkvExprProgram>> programs_;
  TkvByBuffer<std::shared_ptr<const TkvExprProgram>> by_buffer_;
};

namespace {

// Reads a text into its steps; nothing is resolved or computed here.
class TkvExprCompiler {
 public:
  TkvExprCompiler(TkvExprProgram &out, const QString &text, TkvExprCache &cache, int calls)
      : out_(out), s_(text), cache_(cache), calls_(calls) {}

  void Run() {
    try {
      CheckBrackets();
      Expression(0);
    } catch (const EkvExprError &e) {
      Step step;
      step.kind = TkvExprProgram::kRaise;
      step.message = e.Message();
      out_.steps.push_back(std::move(step));
    }
  }

 private:
  using Step = TkvExprProgram::Step;
  TkvExprProgram &out_;
  const QString &s_;
  TkvExprCache &cache_;  // where the arguments' readings are shared
  int calls_;            // the calls this text is an argument of
  int pos_ = 0;
  std::size_t stack_ = 0;

  void Emit(Step step) {
    if (step.kind == TkvExprProgram::kRaise || !step.args.isEmpty()) out_.names_and_operators = false;
    switch (step.kind) {
      case TkvExprProgram::kPush:
      case TkvExprProgram::kVariable:
      case TkvExprProgram::kName:
        if (++stack_ > out_.max_stack) out_.max_stack = stack_;
        break;
      case TkvExprProgram::kApply:
        --stack_;
        break;
      default:
        break;
    }
    out_.steps.push_back(std::move(step));
  }
  void Push(Variant v) {
    Step step;
    step.value = std::move(v);
    Emit(std::move(step));
  }
  void Apply(int op) {
    if (!out_.steps.empty() && out_.steps.back().kind == TkvExprProgram::kPush) {
      out_.steps.back().kind = TkvExprProgram::kApplyValue;
      out_.steps.back().op = op;
      --stack_;
      return;
    }
    Step step;
    step.kind = TkvExprProgram::kApply;
    step.op = op;
    Emit(std::move(step));
  }

  bool AtEnd() const { return pos_ >= s_.size(); }
  QChar Cur() const { return pos_ < s_.size() ? s_[pos_] : QChar(); }
  void SkipBlanks() {
    while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
  }

  void CheckBrackets() const {
    int open = 0, close = 0;
    QChar quote;
    bool variable = false;
    for (QChar c : s_) {
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
      } else if (variable) {
        // A variable name may hold an apostrophe: [Prezzo d'acquisto].
        if (c == u']') variable = false;
      } else if (c == u'[') {
        variable = true;
      } else if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == u'(') {
        ++open;
      } else if (c == u')') {
        ++close;
      }
    }
    if (open != close) throw EkvExprError(kBracketError + s_);
  }

  static int Level(int op) { return op / 10; }

  // Until the end of the text or the ")" closing this level (consumed).
  void Expression(int nesting) {
    if (nesting > kMaxNesting) throw EkvExprError(kDepthError + s_);
    const int start = pos_;
    std::vector<int> ops;
    auto reduce = [&]() {
      Apply(ops.back());
      ops.pop_back();
    };

    Operand(start, nesting, true);
    for (;;) {
      SkipBlanks();
      if (AtEnd()) {
        if (nesting > 0) throw EkvExprError(kBracketError + s_);
        break;
      }
      if (Cur() == u')') {
        if (nesting == 0) throw EkvExprError(kBracketError + s_);
        ++pos_;
        break;
      }
      const int op = ReadOperator();
      if (op == opNone) throw EkvExprError(kOperatorError + s_.mid(start));
      while (!ops.empty() && Level(ops.back()) >= Level(op)) reduce();
      ops.push_back(op);
      Operand(start, nesting, false);
    }
    while (!ops.empty()) reduce();
  }

  int ReadOperator() {
    SkipBlanks();
    if (AtEnd()) return opNone;
    const QChar c = Cur();
    const QChar next = pos_ + 1 < s_.size() ? s_[pos_ + 1] : QChar();
    switch (c.unicode()) {
      case '*':
        ++pos_;
        return opMultiply;
      case '+':
        ++pos_;
        return opAdd;
      case '-':
        ++pos_;
        return opSubtract;
      case '/':
        ++pos_;
        return opDivide;
      case '=':
        ++pos_;
        return opEqual;
      case '^':
        ++pos_;
        return opPower;
      case '<':
        if (next == u'=') {
          pos_ += 2;
          return opLessEqual;
        }
        if (next == u'>') {
          pos_ += 2;
          return opDifferent;
        }
        ++pos_;
        return opLess;
      case '>':
        if (next == u'=') {
          pos_ += 2;
          return opGreaterEqual;
        }
        ++pos_;
        return opGreater;
      default:
        break;
    }
    static const struct {
      const char *word;
      int op;
    } kWords[] = {{"AND", opAnd}, {"DIV", opDiv}, {"MOD", opMod}, {"OR", opOr}};
    for (const auto &w : kWords) {
      const int len = static_cast<int>(qstrlen(w.word));
      if (s_.mid(pos_, len).compare(QLatin1String(w.word), Qt::CaseInsensitive) != 0) continue;
      // The word must stand alone: "ORDINE" after an operand is no OR.
      if (pos_ + len < s_.size() && IsNameChar(s_[pos_ + len])) continue;
      pos_ += len;
      return w.op;
    }
    return opNone;
  }

  // `first`: the operand opens its level, where a sign reads as "0 - x";
  // after an operator ("2*-3") the sign belongs to the next operand.
  void Operand(int level_start, int nesting, bool first) {
    SkipBlanks();
    if (AtEnd()) throw EkvExprError(kUnknownError + s_.mid(level_start));
    const QChar c = Cur();
    if (c == u'(') {
      ++pos_;
      Expression(nesting + 1);
      return;
    }
    if (c.isDigit() || c == u'.') {
      NumberLiteral();
      return;
    }
    if (c == u'[') {
      const int close = s_.indexOf(u']', pos_ + 1);
      if (close < 0) throw EkvExprError(kUnknownError + s_.mid(level_start));
      Step step;
      step.kind = TkvExprProgram::kVariable;
      step.name = s_.mid(pos_ + 1, close - pos_ - 1);
      step.message = kUnknownError + s_.mid(level_start);
      pos_ = close + 1;
      Emit(std::move(step));
      return;
    }
    if (c == u'\'') {
      StringLiteral(level_start);
      return;
    }
    if (s_.mid(pos_, 3).compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0 &&
        (pos_ + 3 >= s_.size() || !(IsNameChar(s_[pos_ + 3]) || s_[pos_ + 3] == u'"'))) {
      pos_ += 3;
      if (nesting > kMaxNesting) throw EkvExprError(kDepthError + s_);
      Operand(level_start, nesting + 1, false);
      Step step;
      step.kind = TkvExprProgram::kNot;
      Emit(std::move(step));
      return;
    }
    if (IsNameStart(c)) {
      NameOperand(level_start);
      return;
    }
    if (c == u'-' || c == u'+') {
      if (first) {  // "-x" reads as 0 - x
        Push(Variant(0));
        return;
      }
      ++pos_;
      if (nesting > kMaxNesting) throw EkvExprError(kDepthError + s_);
      Operand(level_start, nesting + 1, false);
      if (c == u'-') {
        Step step;
        step.kind = TkvExprProgram::kNegate;
        Emit(std::move(step));
      }
      return;
    }
    throw EkvExprError(kUnknownError + s_.mid(level_start));
  }

  void NumberLiteral() {
    const int start = pos_;
    while (!AtEnd() && (Cur().isDigit() || Cur() == u'.')) ++pos_;
    bool ok = false;
    // The text's points are decimal points whatever the locale says.
    const double d = QLocale::c().toDouble(s_.mid(start, pos_ - start), &ok);
    if (!ok) throw EkvExprError(kUnknownError + s_.mid(start));
    Push(Variant(d));
  }

  void StringLiteral(int level_start) {
    QString out;
    ++pos_;
    for (;;) {
      if (AtEnd()) throw EkvExprError(kUnknownError + s_.mid(level_start));
      const QChar c = s_[pos_++];
      if (c == u'\'') {
        if (!AtEnd() && Cur() == u'\'') {
          out += u'\'';
          ++pos_;
          continue;
        }
        break;
      }
      out += c;
    }
    Push(Variant(out));
  }

  void NameOperand(int level_start) {
    const int start = pos_;
    while (!AtEnd()) {
      if (Cur() == u'"') {
        const int close = s_.indexOf(u'"', pos_ + 1);
        pos_ = close < 0 ? s_.size() : close + 1;
      } else if (IsNameChar(Cur())) {
        ++pos_;
      } else {
        break;
      }
    }
    Step step;
    step.kind = TkvExprProgram::kName;
    step.name = s_.mid(start, pos_ - start);
    const int after_name = pos_;
    SkipBlanks();
    if (!AtEnd() && Cur() == u'(') {
      step.args = Arguments();
      if (calls_ < kMaxEvaluateDepth) {
        for (const QString &arg : step.args) step.arg_programs.push_back(cache_.Kept(arg, calls_ + 1));
      }
      step.is_if = step.arg_programs.size() == 3 && step.name.compare(u"IF", Qt::CaseInsensitive) == 0;
    } else {
      pos_ = after_name;
    }
    step.message = kUnknownError + s_.mid(level_start);
    Emit(std::move(step));
  }

  // From "(" to its ")": texts split at the list's own commas, outside
  // quotes and square brackets; empty arguments are dropped.
  QStringList Arguments() {
    QStringList out;
    ++pos_;
    int depth = 0, square = 0;
    QChar quote;
    QString cur;
    auto flush = [&]() {
      if (!rtl::Trim(cur).isEmpty()) out << cur;
      cur.clear();
    };
    while (!AtEnd()) {
      const QChar c = s_[pos_++];
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
        cur += c;
        continue;
      }
      if (square > 0) {
        if (c == u'[') ++square;
        if (c == u']') --square;
      } else if (c == u'\'' || c == u'"') {
        quote = c;
      } else if (c == u'[') {
        ++square;
      } else if (c == u'(') {
        ++depth;
      } else if (c == u')') {
        if (depth == 0) {
          flush();
          return out;
        }
        --depth;
      } else if (depth == 0 && c == u',') {
        flush();
        continue;
      }
      cur += c;
    }
    throw EkvExprError(kBracketError + s_);
  }
};

// Texts read so far. Reports evaluate the same few texts on every row; a
// text never met before is read once and kept. The kept readings do not
// depend on the report, its variables or its data (names are resolved when
// the steps run, and a value kept with a reading holds for its SameRow
// round alone), so nothing has to be forgotten when those change; the
// store is only emptied when it grows past any report's needs, as texts
// built from data could otherwise fill it.
constexpr std::size_t kMaxKeptPrograms = 8192;

}  // namespace

std::shared_ptr<const TkvExprProgram> TkvExprCache::Get(const QString &text) {
  if (const auto *kept = by_buffer_.Find(text)) return *kept;
  std::shared_ptr<const TkvExprProgram> program = Kept(text, 0);
  by_buffer_.Put(text, program);
  return program;
}

std::shared_ptr<const TkvExprProgram> TkvExprCache::Kept(const QString &text, int calls) {
  const auto it = programs_.find(text);
  if (it != programs_.end()) return it->second;
  auto read = std::make_shared<TkvExprProgram>();
  TkvExprCompiler(*read, text, *this, calls).Run();
  if (programs_.size() >= kMaxKeptPrograms) programs_.clear();
  programs_.emplace(text, read);
  return read;
}

Variant TkvExpr::Run(const TkvExprProgram &program, const QString &text, bool *row_fields) {
  // One stack per nesting depth, kept from run to run (RunNested counts
  // the depth and keeps it within the stacks made here).
  if (stacks_.empty()) stacks_.resize(kMaxEvaluateDepth + 1);
  std::vector<Variant> &stack = stacks_[static_cast<std::size_t>(std::clamp(depth_, 0, kMaxEvaluateDepth))];
  stack.clear();
  stack.reserve(program.max_stack);
  // Asked by the caller: whether every name so far came from the row.
  bool from_row = row_fields != nullptr && program.names_and_operators;
  for (const TkvExprProgram::Step &step : program.steps) {
    switch (step.kind) {
      case TkvExprProgram::kPush:
        stack.push_back(step.value);
        break;
      case TkvExprProgram::kVariable:
      case TkvExprProgram::kName: {
        Variant v;
        if (step.is_if && runs_if_) v = RunIf(step.args, step.arg_programs);
        if (v.IsEmpty() && resolver_) {
          const bool call = step.kind == TkvExprProgram::kName;
          // The call's own arguments for EvaluateArgument, until it returns.
          struct CallScope {
            TCall &current;
            TCall saved;
            CallScope(TCall &c, TCall next) : current(c), saved(c) { current = next; }
            ~CallScope() { current = saved; }
            CallScope(const CallScope &) = delete;
            CallScope &operator=(const CallScope &) = delete;
          } scope(call_, call ? TCall{&step.args, &step.arg_programs} : call_);
          // Only this very step counts as answered by a field: a name the
          // resolver answers by evaluating other texts is not answered by
          // the fields those read.
          if (from_row) kvEngine().RowFieldName = nullptr;
          v = resolver_(step.name, call ? &step.args : nullptr);
          if (from_row) from_row = kvEngine().RowFieldName == &step.name;
        }
        if (v.IsEmpty()) throw EkvExprError(step.message);
        stack.push_back(std::move(v));
        break;
      }
      case TkvExprProgram::kApply: {
        Variant right = std::move(stack.back());
        stack.pop_back();
        stack.back() = Apply(step.op, stack.back(), right, text);
        break;
      }
      case TkvExprProgram::kApplyValue:
        stack.back() = Apply(step.op, stack.back(), step.value, text);
        break;
      case TkvExprProgram::kNegate:
        stack.back() = Apply(opSubtract, Variant(0), stack.back(), text);
        break;
      case TkvExprProgram::kNot:
        stack.back() = Variant(KvIsTrue(stack.back()) ? 0 : 1);
        break;
      case TkvExprProgram::kRaise:
        throw EkvExprError(step.message);
    }
  }
  Variant result = std::move(stack.front());
  stack.clear();
  if (row_fields != nullptr) *row_fields = from_row;
  return result;
}

Variant TkvExpr::RunNested(const TkvExprProgram &program, const QString &text) {
  if (depth_ >= kMaxEvaluateDepth) throw EkvExprError(kDepthError + text);
  struct DepthScope {
    int &d;
    explicit DepthScope(int &depth) : d(depth) { ++d; }
    ~DepthScope() { --d; }
  } scope(depth_);
  // The running totals of one row (TkvEngineState::SameRow) share texts
  // such as [Tipo]='C' and [Quantita] between their arguments: one that
  // reads nothing but fields of the row is evaluated once a round.
  const TkvEngineState &engine = kvEngine();
  const std::uint64_t round = engine.SameRow;
  const bool keep = round != 0 && program.names_and_operators && mode_ == emNormal && engine.ErrorText.isEmpty();
  if (keep && program.kept_round == round) return program.kept;
  bool from_row = false;
  Variant v = Run(program, text, keep ? &from_row : nullptr);
  if (v.Type() == VarType::Boolean) v = Variant(v.AsBoolean() ? 1 : 0);
  if (from_row) {
    program.kept_round = round;
    program.kept = v;
  }
  return v;
}

Variant TkvExpr::RunIf(const QStringList &args, const std::vector<std::shared_ptr<const TkvExprProgram>> &programs) {
  if (!kvEngine().ErrorText.isEmpty()) return Variant();
  Variant v;
  try {
    const bool yes = IsOne(RunNested(*programs[0], args.at(0)));
    v = RunNested(*programs[yes ? 1 : 2], args.at(yes ? 1 : 2));
  } catch (const rtl::Exception &) {
    // The resolver evaluates the call again and reports what failed, as it
    // does for every call of its own.
    return Variant();
  }
  if (!kvEngine().ErrorText.isEmpty()) return Variant();
  return v;
}

std::shared_ptr<const TkvExprProgram> TkvExpr::Read(const QString &text) {
  if (!cache_) cache_ = std::make_shared<TkvExprCache>();
  return cache_->Get(text);
}

Variant TkvExpr::Evaluate(const QString &text) {
  // Held for the run: a name's resolution may evaluate other texts, and
  // those may empty the store.
  const std::shared_ptr<const TkvExprProgram> program = Read(text);
  return RunNested(*program, text);
}

Variant TkvExpr::EvaluateArgument(const QStringList &args, int i) {
  if (call_.args != &args || i < 0 || i >= static_cast<int>(call_.programs->size())) return Evaluate(args.at(i));
  // The step holding the call is kept by the program running it.
  return RunNested(*(*call_.programs)[static_cast<std::size_t>(i)], args.at(i));
}

TkvExpr &Expr() {
  static TkvExpr expr;
  return expr;
}

}  // namespace report
