// Text tables with the folder's "schema.ini" (the input's companion): see
// isam_fuzz.h. The variant picks the file's extension.
#include "tests/fuzz/isam_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  isamfuzz::Input in;
  if (!isamfuzz::Split(data, size, &in)) return 0;
  static const char *const kNames[] = {"t.txt", "t.csv", "t.tab", "t.asc"};
  const QString name = QLatin1String(kNames[in.variant % 4]);
  const QString file = isamfuzz::Files({{name, in.table}, {QStringLiteral("schema.ini"), in.companion}});
  isamfuzz::ReadAndJudge([&] { return std::vector{jet::isam::ReadText(file, QStringLiteral("Text"))}; }, true);
  return 0;
}
