// Spreadsheets of versions 3, 4, 5 and 8, bare or inside a compound
// document (the input's table file; the companion is unused): see
// isam_fuzz.h.
#include "tests/fuzz/isam_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  isamfuzz::Input in;
  if (!isamfuzz::Split(data, size, &in)) return 0;
  const QString file = isamfuzz::Files({{QStringLiteral("t.xls"), in.table}});
  isamfuzz::ReadAndJudge([&] { return jet::isam::ReadWorkbook(file, QStringLiteral("Excel 8.0")); });
  return 0;
}
