#pragma once
// The end of a view or picture benchmark: each measured step against its
// budget in milliseconds and against libavcodec decoding one picture, of the
// wall clock and of the processor.

#include <cstdio>
#include <string>

#include "bench/seconds_reporter.h"

struct BudgetLine {
  std::string name;  // the benchmark's name
  std::string what;  // how the line names it
  double budgetMs;
};

// One line for `line` when its benchmark ran; `decodeMs`/`decodeCpuMs` are
// libavcodec's milliseconds for one picture (0: no ratio).
inline void PrintBudgetLine(const SecondsReporter& r, const BudgetLine& line, double decodeMs, double decodeCpuMs,
                            int width = 26) {
  const double ms = r.Seconds(line.name) * 1e3, cpu = r.CpuSeconds(line.name) * 1e3;
  if (ms <= 0) return;
  std::printf("  %-*s %7.3f ms (goal <= %4.1f ms) %-6s ratio to decoding %5.2f; processor %7.3f ms %-6s ratio %5.2f\n",
              width, line.what.c_str(), ms, line.budgetMs, ms <= line.budgetMs ? "met" : "MISSED",
              decodeMs > 0 ? ms / decodeMs : 0.0, cpu, cpu <= line.budgetMs ? "met" : "MISSED",
              decodeCpuMs > 0 ? cpu / decodeCpuMs : 0.0);
}
