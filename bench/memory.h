// The memory a benchmark reports: the resident memory now, at its peak
// since the peak was last reset (Linux's VmRSS and VmHWM), and what stays
// once the heap has given back what earlier runs freed; and the bytes of a
// prepared report's finished pages, which the memory beyond them is
// weighed against.
#pragma once

#include <malloc.h>

#include <fstream>
#include <string>

#include "report/engine/component/kvreport.h"

namespace bench {

inline constexpr double kMiB = 1024.0 * 1024.0;

// A value of /proc/self/status, in bytes.
inline double StatusBytes(const char *key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) * 1024.0;
  }
  return 0;
}
inline double PeakMemory() { return StatusBytes("VmHWM"); }
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
inline double SettledMemory() {
  malloc_trim(0);
  return StatusBytes("VmRSS");
}

// The finished pages' bytes as their recorded pictures keep them in memory.
inline double FinishedPageBytes(report::TkvReport &report) {
  double bytes = 0;
  for (int i = 0; i < report.EMFPages().Count(); ++i) {
    const report::TkvEMFPage *page = report.EMFPages().Page(i);
    if (page->Picture) bytes += double(page->Picture->KeptBytes());
  }
  return bytes;
}

}  // namespace bench
