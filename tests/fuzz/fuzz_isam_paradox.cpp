// Paradox tables with their memo file (.mb): see isam_fuzz.h.
#include "tests/fuzz/isam_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  isamfuzz::Input in;
  if (!isamfuzz::Split(data, size, &in)) return 0;
  const QString file = isamfuzz::Files({{QStringLiteral("t.db"), in.table}, {QStringLiteral("t.mb"), in.companion}});
  isamfuzz::ReadAndJudge([&] { return std::vector{jet::isam::ReadParadox(file, QStringLiteral("Paradox 7.x"))}; });
  return 0;
}
