// The formats whose readers are not written yet: refused by name.
#include "platform/jet/isamreaders.h"
#include "platform/jet/jeterror.h"

namespace jet::isam {

namespace {
[[noreturn]] void NotRead(const QString &format) {
  detail::Raise(kErrIsamNotFound, QStringLiteral("Il formato «%1» non si può leggere.").arg(format));
}
}  // namespace

ExternalTable ReadParadox(const QString &, const QString &format) { NotRead(format); }

}  // namespace jet::isam
