// The report engine's expression evaluator.
//
// Every bracketed part of a memo, every highlight, group and filter
// condition and every argument of a built-in function is an expression
// text. The evaluator itself knows only literals, brackets and operators:
// each name, "[variable]" and call is handed to the resolver that the
// report installs (kvvars.h), which calls the evaluator back for arguments.
// Results are rtl::Variant values; comparisons and the logical operators
// give the integers 1 and 0, so a condition is true when it is 1.
//
// A report evaluates the same texts on every row: each text is read once
// into the steps its evaluation takes and kept by the evaluator, so later
// evaluations only resolve names and apply operators.
//
// Precedence, tightest first: "^" "*" "/" AND MOD DIV, then "+" "-" OR,
// then the comparisons; operators of one level apply left to right.
//
// The aggregates the evaluator's callers keep are in kvaggr.h.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/variant.h"

namespace report {

// Raised for unbalanced brackets, unknown operands and (outside
// registration) operands an operator cannot combine.
using rtl::Exception;
ORBISCA_EXCEPTION(EkvExprError, Exception)

// Called for each name the evaluator meets. `args` is null for a bracketed
// "[variable]"; for identifiers and calls it lists the argument texts,
// unevaluated (an identifier without brackets gets an empty list). An
// Empty result means the name is unknown.
using TkvResolver = std::function<rtl::Variant(const QString &name, const QStringList *args)>;

// Operator codes; code / 10 is the precedence level.
enum TkvOperator {
  opNone = 0,
  opEqual = 10,
  opGreaterEqual = 11,
  opGreater = 12,
  opLessEqual = 13,
  opDifferent = 14,
  opLess = 15,
  opAdd = 100,
  opSubtract = 101,
  opOr = 102,
  opPower = 1000,
  opMultiply = 1001,
  opDivide = 1002,
  opAnd = 1003,
  opMod = 1004,
  opDiv = 1005,
};

struct TkvExprProgram;
class TkvExprCache;

class TkvExpr {
 public:
  enum TMode : unsigned char { emNormal = 0, emRegistration = 1 };

  // Evaluates `text`; raises EkvExprError.
  rtl::Variant Evaluate(const QString &text);
  // The same in two halves, for a caller that evaluates one text over and
  // over: `text` read into its steps once, and those steps evaluated.
  std::shared_ptr<const TkvExprProgram> Read(const QString &text);
  rtl::Variant Evaluate(const TkvExprProgram &program, const QString &text) { return RunNested(program, text); }
  // Evaluates argument `i` of `args`, the argument list the evaluator has
  // just handed to the resolver: read with the expression that holds it,
  // it is not looked up again by its text. Any other list is evaluated as
  // Evaluate(args.at(i)) would.
  rtl::Variant EvaluateArgument(const QStringList &args, int i);

  const TkvResolver &Resolver() const { return resolver_; }
  // `runs_if`: the resolver's IF(c; a; b) gives a when c is 1 and b
  // otherwise, each argument evaluated as EvaluateArgument would, and
  // nothing more: the evaluator then runs such calls itself (a list calls
  // it for every row), and hands them to the resolver only when one fails
  // or an error is pending, for the resolver to report.
  void SetResolver(TkvResolver resolver, bool runs_if = false) {
    resolver_ = std::move(resolver);
    runs_if_ = resolver_ && runs_if;
  }

  // In registration mode (the page pre-scan) a type error yields 0 and
  // evaluation goes on, because the rows are not there yet.
  TMode Mode() const { return mode_; }
  void SetMode(TMode mode) { mode_ = mode; }

  // The last type error met, also in registration mode.
  const QString &LastError() const { return last_error_; }
  void ClearLastError() { last_error_.clear(); }

  // Applies one operator to two values as the evaluator does; raises
  // EkvExprError naming `context` when they do not combine.
  rtl::Variant Apply(int op, const rtl::Variant &left, const rtl::Variant &right, const QString &context);

 private:
  // `row_fields`, when given, learns whether every name the program read
  // was answered with a field of the band's row (TkvEngineState::RowFieldName)
  // and the program holds nothing else but literals and operators.
  rtl::Variant Run(const TkvExprProgram &program, const QString &text, bool *row_fields = nullptr);
  // Run one level deeper; in a SameRow round, a program that reads only
  // fields of the row gives what it gave in the round.
  rtl::Variant RunNested(const TkvExprProgram &program, const QString &text);
  // IF(c; a; b) run by the evaluator (see SetResolver); Empty when the
  // resolver has to answer it.
  rtl::Variant RunIf(const QStringList &args, const std::vector<std::shared_ptr<const TkvExprProgram>> &programs);

  // The call whose arguments the resolver is being asked for.
  struct TCall {
    const QStringList *args = nullptr;
    const std::vector<std::shared_ptr<const TkvExprProgram>> *programs = nullptr;
  };

  TkvResolver resolver_;
  TCall call_;
  std::vector<std::vector<rtl::Variant>> stacks_;  // Run's, by depth
  std::shared_ptr<TkvExprCache> cache_;            // texts already read, by text
  TMode mode_ = emNormal;
  bool runs_if_ = false;
  QString last_error_;
  int depth_ = 0;  // nested Evaluate calls through the resolver
};

// The engine-wide evaluator, created on first use.
TkvExpr &Expr();

// Puts the evaluator in registration mode for a scope.
class TkvRegistrationScope {
 public:
  TkvRegistrationScope() : saved_(Expr().Mode()) { Expr().SetMode(TkvExpr::emRegistration); }
  ~TkvRegistrationScope() { Expr().SetMode(saved_); }
  TkvRegistrationScope(const TkvRegistrationScope &) = delete;
  TkvRegistrationScope &operator=(const TkvRegistrationScope &) = delete;

 private:
  TkvExpr::TMode saved_;
};

// An integer result: Integer when it fits 32 bits, else Int64.
rtl::Variant KvIntegerVariant(std::int64_t value);

// True when `v` counts as true in a condition: a number other than 0, a
// true Boolean, or a text that reads as one of those.
bool KvIsTrue(const rtl::Variant &v);

}  // namespace report
