// dBase and FoxPro tables with their memo files (.dbt when the variant's
// low bit is clear, .fpt when set): see isam_fuzz.h.
#include "tests/fuzz/isam_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  isamfuzz::Input in;
  if (!isamfuzz::Split(data, size, &in)) return 0;
  const QString memo = (in.variant & 1) != 0 ? QStringLiteral("t.fpt") : QStringLiteral("t.dbt");
  const QString file = isamfuzz::Files({{QStringLiteral("t.dbf"), in.table}, {memo, in.companion}});
  const QString format = (in.variant & 2) != 0 ? QStringLiteral("FoxPro 2.6") : QStringLiteral("dBase IV");
  isamfuzz::ReadAndJudge([&] { return std::vector{jet::isam::ReadDbf(file, format)}; });
  return 0;
}
