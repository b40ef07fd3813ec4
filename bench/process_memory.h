#pragma once
// This process's memory as the benchmarks report it, in KiB.

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace bench_memory {

// Resident set now (VmRSS).
inline long CurrentRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// The largest resident set so far.
inline long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace bench_memory
