// The wall and processor time a piece of work takes, for the benchmarks
// that report both (a shared machine moves the first, not the second).
#pragma once

#include <chrono>
#include <ctime>

namespace bench {

struct Seconds {
  double wall = 0;
  double cpu = 0;
};

template <class Work>
Seconds Timed(Work &&work) {
  const auto begin = std::chrono::steady_clock::now();
  const std::clock_t cpu_begin = std::clock();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(),
          double(std::clock() - cpu_begin) / CLOCKS_PER_SEC};
}

}  // namespace bench
