// The main of a benchmark that needs Qt's widgets: the offscreen platform,
// then Google Benchmark's run.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <functional>

#include "platform/vcl/forms.h"

namespace bench {

inline int RunWithQt(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The same with the program's application object made, for benchmarks
// that show forms; `after` runs once the benchmarks are done, while Qt
// still runs. A platform named by the caller's environment is kept when
// `keep_platform` says so.
inline int RunWithApplication(int argc, char **argv, bool keep_platform = false,
                              const std::function<void()> &after = {}) {
  setenv("QT_QPA_PLATFORM", "offscreen", keep_platform ? 0 : 1);
  QApplication app(argc, argv);
  vcl::InitApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (after) after();
  return 0;
}

}  // namespace bench
