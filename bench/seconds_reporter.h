#pragma once
// Console output as usual, plus each benchmark's seconds per iteration, for
// the comparisons and budgets a benchmark prints at the end of its run: of
// the wall clock and of the processor (on a shared machine the wall clock
// counts the other processes' turns as well).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class SecondsReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
      {
        const double unit = benchmark::GetTimeUnitMultiplier(r.time_unit);
        seconds_[r.benchmark_name()] = r.GetAdjustedRealTime() / unit;
        cpuSeconds_[r.benchmark_name()] = r.GetAdjustedCPUTime() / unit;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  // Seconds per iteration of `name`, or 0 when it did not run.
  double Seconds(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? 0.0 : it->second;
  }
  // Processor seconds per iteration of `name`, or 0 when it did not run.
  double CpuSeconds(const std::string& name) const {
    const auto it = cpuSeconds_.find(name);
    return it == cpuSeconds_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, double> cpuSeconds_;
};
